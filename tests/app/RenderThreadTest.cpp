// The drawing thread: every job and both hooks on one thread that is not the caller's, in order,
// at most one job in flight, and a job's failure reaching the main thread.

#include "app/RenderThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(RenderThreadTest, RunsHooksAndJobsInOrderOnOneOtherThreadWithOneJobInFlight) {
    std::vector<std::string> events;  // written by the drawing thread only
    std::vector<std::thread::id> threads;
    std::atomic<int> running{0}, mostRunning{0};
    {
        app::RenderThread rt(
            [&] {
                events.push_back("attach");
                threads.push_back(std::this_thread::get_id());
            },
            [&] {
                events.push_back("detach");
                threads.push_back(std::this_thread::get_id());
            });
        for (int i = 0; i < 20; ++i) {
            rt.Submit([&, i] {
                int now = ++running;
                if (now > mostRunning) mostRunning = now;
                // Slow jobs: a Submit that did not wait would overlap the next one.
                std::this_thread::sleep_for(i % 3 == 0 ? 2ms : 0ms);
                events.push_back("job" + std::to_string(i));
                threads.push_back(std::this_thread::get_id());
                --running;
            });
        }
        rt.Wait();
        // Done means done: the last job's effects are visible after Wait.
        EXPECT_EQ(events.back(), "job19");
    }
    ASSERT_EQ(events.size(), 22u);
    EXPECT_EQ(events.front(), "attach");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(events[static_cast<std::size_t>(i) + 1], "job" + std::to_string(i));
    EXPECT_EQ(events.back(), "detach");
    EXPECT_EQ(mostRunning.load(), 1);
    for (auto id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(RenderThreadTest, AFailingJobIsReportedOnceByTheNextWaitOrSubmit) {
    int ran = 0;
    app::RenderThread rt(nullptr, nullptr);
    rt.Submit([] { throw std::runtime_error("lost context"); });
    try {
        rt.Wait();
        ADD_FAILURE() << "the failure was not reported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "lost context");
    }
    EXPECT_NO_THROW(rt.Wait());
    rt.Submit([&] { ++ran; });
    rt.Wait();
    EXPECT_EQ(ran, 1);
    // Reported by Submit: the frame handed over with it is not drawn.
    rt.Submit([] { throw std::runtime_error("lost context"); });
    EXPECT_THROW(rt.Submit([&] { ran += 10; }), std::runtime_error);
    rt.Submit([&] { ++ran; });
    rt.Wait();
    EXPECT_EQ(ran, 2);
}

TEST(RenderThreadTest, AFailingAttachIsReportedAtTheFirstWait) {
    app::RenderThread rt([] { throw std::runtime_error("no context"); }, nullptr);
    EXPECT_THROW(rt.Wait(), std::runtime_error);
    EXPECT_NO_THROW(rt.Wait());
}

}  // namespace
