// The ALSA tone without a usable sound device: no tone, no wait, one line on stderr once.
#include "TAlsaTone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace std::chrono_literals;

namespace {

TEST(AlsaTone, WithoutSoundDeviceReturnsAtOnceAndSaysSoOnce) {
    TAlsaTone tone("velmora_no_such_device");
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    tone.Beep(262, 2000);
    tone.Beep(523, 2000);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_LT(elapsed, 1000ms);
    EXPECT_NE(said.find("velmora_no_such_device"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
