#include <gtest/gtest.h>

#include "engine/log/Log.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Tests read log lines through LogCapture; keep their output readable.
    engine::Log::SetStderr(false);
    return RUN_ALL_TESTS();
}
