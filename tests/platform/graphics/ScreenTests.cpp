/*
 * Checks that the main screen reports the current device profile's size, scales and size classes,
 * and that setting another profile yields a different screen object.
 */
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"

using pf::DeviceProfile;
using pf::Screen;

namespace {

TEST(ScreenTest, MainScreenDescribesTheProfileInForce) {
    DeviceProfile::setCurrent(DeviceProfile::phoneDefault());
    auto phone = Screen::mainScreen();
    EXPECT_EQ(Screen::mainScreen(), phone);  // one object while the profile stays
    EXPECT_EQ(phone->boundsSize(), (pf::Size{375, 667}));
    EXPECT_EQ(phone->scale(), 2);
    EXPECT_EQ(phone->nativeScale(), 2);
    EXPECT_EQ(phone->verticalSizeClass(), pf::UserInterfaceSizeClass::Regular);

    // Here the two scales differ, 3 against 2.608, so mixing them up would show; the phone profile
    // has 2 for both.
    auto plus = *DeviceProfile::fromJSON(
        R"({"screen": {"width": 414, "height": 736, "scale": 3, "nativeScale": 2.608},
            "sizeClasses": {"horizontal": "regular", "vertical": "compact"}})");
    DeviceProfile::setCurrent(plus);
    auto screen = Screen::mainScreen();
    EXPECT_NE(screen, phone);
    EXPECT_EQ(screen->boundsSize(), (pf::Size{414, 736}));
    EXPECT_EQ(screen->scale(), 3);
    EXPECT_EQ(screen->nativeScale(), 2.608);
    EXPECT_EQ(screen->horizontalSizeClass(), pf::UserInterfaceSizeClass::Regular);
    EXPECT_EQ(screen->verticalSizeClass(), pf::UserInterfaceSizeClass::Compact);
    // The screen obtained earlier still answers with its own profile's scale after the switch.
    EXPECT_EQ(phone->scale(), 2);
    // The current profile outlives this test, so later tests in the process would otherwise start
    // from the 414 by 736 one.
    DeviceProfile::setCurrent(DeviceProfile::phoneDefault());
}

}  // namespace
