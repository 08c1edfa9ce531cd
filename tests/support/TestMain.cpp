#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/log/Log.h"
#include "engine/random/Random.h"

namespace {

// Every test starts from the same random state, so a test that passes once passes every time.
// BRAKVALE_TEST_SEED picks another state, to look for tests that pass only by luck.
class SeedEachTest final : public testing::EmptyTestEventListener {
  public:
    explicit SeedEachTest(std::uint64_t seed) : seed_(seed) {}
    void OnTestStart(const testing::TestInfo&) override { engine::Random::Seed(seed_); }
    void OnTestPartResult(const testing::TestPartResult& r) override {
        if (r.failed() && !told_) {
            told_ = true;
            std::printf("(random seed of this run: %llu; set BRAKVALE_TEST_SEED to replay it)\n",
                        static_cast<unsigned long long>(seed_));
        }
    }
    void OnTestEnd(const testing::TestInfo&) override { told_ = false; }

  private:
    std::uint64_t seed_;
    bool told_ = false;
};

std::uint64_t TestSeed() {
    const char* s = std::getenv("BRAKVALE_TEST_SEED");
    if (s && *s) return std::strtoull(s, nullptr, 10);
    return 20261223;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Tests read log lines through LogCapture; keep their output readable.
    engine::Log::SetStderr(false);
    testing::UnitTest::GetInstance()->listeners().Append(new SeedEachTest(TestSeed()));
    return RUN_ALL_TESTS();
}
