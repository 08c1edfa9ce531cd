#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        return app::Main(args);
    } catch (...) {
        // Main already turns every exception into a line; this is the last guard.
        std::cerr << "brakvale: internal error\n";
        return app::kExitInternal;
    }
}
