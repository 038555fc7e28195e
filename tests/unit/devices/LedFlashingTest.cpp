/*
 * Checks that FlashLeds initialises the library and works through the channels in the order given.
 * For each channel it opens, blinks and closes; at the end it unloads. Pauses go through the
 * injected wait.
 */
#include "LedFlashing.h"

#include "TFakeCanLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Five rounds per channel of LED state 0 then 1, each lasting 300 ms and followed by a 300 ms
// pause.
std::vector<std::string> BlinkCalls(int handle) {
    std::vector<std::string> calls;
    for (int i = 0; i < 5; ++i) {
        calls.push_back("zqFlashLeds(" + std::to_string(handle) + ", 0, 300)");
        calls.push_back("pause 300");
        calls.push_back("zqFlashLeds(" + std::to_string(handle) + ", 1, 300)");
        calls.push_back("pause 300");
    }
    return calls;
}

struct LedFlashingTest : testing::Test {
    TFakeCanLibrary Can;
    std::vector<std::string> Run(const std::vector<int32_t> &channels) {
        // Logging pauses into the call log interleaves waits with library calls.
        FlashLeds(Can, channels, [this](int ms) { Can.Log.Add("pause " + std::to_string(ms)); });
        return Can.Calls();
    }
};

} // namespace

TEST_F(LedFlashingTest, BlinksEachChannelInTurnBetweenInitialisingAndUnloading) {
    // Handles 102 and 100 are what the fake gives channels 2 and 0.
    std::vector<std::string> expected = {"canInitializeLibrary()", "canOpenChannel(2, 0)"};
    for (const auto &call : BlinkCalls(102))
        expected.push_back(call);
    expected.push_back("canClose(102)");
    expected.push_back("canOpenChannel(0, 0)");
    for (const auto &call : BlinkCalls(100))
        expected.push_back(call);
    expected.push_back("canClose(100)");
    expected.push_back("canUnloadLibrary()");
    EXPECT_EQ(Run({2, 0}), expected);
}

TEST_F(LedFlashingTest, WithoutChannelsOnlyInitialisesAndUnloads) {
    EXPECT_EQ(Run({}), (std::vector<std::string>{"canInitializeLibrary()", "canUnloadLibrary()"}));
}
