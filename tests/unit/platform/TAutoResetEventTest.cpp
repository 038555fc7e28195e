// The auto-reset event: each signal releases exactly one wait, and a wait with no time to wait
// only looks.
#include "TAutoResetEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using TWaitResult = TAutoResetEvent::TWaitResult;

TEST(TAutoResetEventTest, EachSignalReleasesOneWait) {
    for (const auto timeout : {0ms, 1ms}) {
        SCOPED_TRACE(timeout.count());
        TAutoResetEvent event;
        EXPECT_EQ(event.Wait(timeout), TWaitResult::Timeout); // starts unsignalled
        event.Set();
        event.Set(); // a second signal before a wait is not counted
        EXPECT_EQ(event.Wait(timeout), TWaitResult::Signaled);
        EXPECT_EQ(event.Wait(timeout), TWaitResult::Timeout);
    }
}

TEST(TAutoResetEventTest, WaitEndsWithTheSignalOfAnotherThread) {
    TAutoResetEvent event;
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        event.Set();
    });
    EXPECT_EQ(event.Wait(10s), TWaitResult::Signaled);
    setter.join();
    EXPECT_EQ(event.Wait(0ms), TWaitResult::Timeout);
}

TEST(TAutoResetEventTest, ZeroTimeWaitDoesNotSleep) {
    // The programming loop looks at the worker's done signal this way before every piece of
    // output it joins. A timed sleep, even one whose deadline has passed, lasts the thread's
    // timer slack (about 50 us); 1,000 of them would take longer than ten sleeps of 1 ms.
    TAutoResetEvent event;
    const auto sleeps = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(event.Wait(1ms), TWaitResult::Timeout);
    const auto looks = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(event.Wait(0ms), TWaitResult::Timeout);
    const auto end = std::chrono::steady_clock::now();
    EXPECT_LT(end - looks, looks - sleeps);
}
