/*
 * Checks the hardware-type icon table: each listed code gives its icon from 1 to 9, and every
 * other code gives icon 0, including gaps, negatives and both int32 extremes.
 */
#include "HardwareIcons.h"

#include <gtest/gtest.h>

#include <utility>

TEST(HardwareTypeToImageIndex, MapsEveryListedCodeToItsIconAndAnyOtherToZero) {
    const std::pair<int32_t, int> cases[] = {
        {48, 1},
        {68, 1},
        {80, 1},
        {90, 1},
        {54, 2},
        {56, 2},
        {60, 2},
        {58, 3},
        {64, 3},
        {70, 3},
        {50, 4},
        {62, 5},
        {72, 6},
        {74, 6},
        {78, 6},
        {82, 6},
        {84, 6},
        {76, 7},
        {86, 8},
        {88, 9},
        // Unlisted codes, the gaps between listed ones and negative codes included.
        {52, 0},
        {0, 0},
        {-48, 0},
        {49, 0},
        {66, 0},
        {92, 0},
        {INT32_MIN, 0},
        {INT32_MAX, 0}};
    for (const auto &[code, icon] : cases)
        EXPECT_EQ(HardwareTypeToImageIndex(code), icon) << "hardware type " << code;
}
