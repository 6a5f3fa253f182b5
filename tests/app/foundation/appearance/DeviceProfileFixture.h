#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"

// Runs a test on screens of chosen sizes, putting the profile in force back afterwards.
class DeviceProfileFixture : public ::testing::Test {
protected:
    void SetUp() override { saved_ = *pf::DeviceProfile::current(); }
    void TearDown() override { pf::DeviceProfile::setCurrent(saved_); }

    // A portrait screen of the height (the width of a phone or pad of that height), at a scale.
    static pf::DeviceProfile profile(double height, double scale = 2,
                                     pf::UserInterfaceSizeClass vertical = pf::UserInterfaceSizeClass::Regular) {
        pf::DeviceProfile p;
        const bool pad = height >= 1024;
        p.idiom = pad ? pf::UserInterfaceIdiom::Pad : pf::UserInterfaceIdiom::Phone;
        p.screenSize = {pad ? height * 0.75 : height * 0.5625, height};
        p.scale = p.nativeScale = scale;
        p.verticalSizeClass = vertical;
        p.horizontalSizeClass = pad ? pf::UserInterfaceSizeClass::Regular : pf::UserInterfaceSizeClass::Compact;
        return p;
    }
    static const pf::Screen& use(const pf::DeviceProfile& p) {
        pf::DeviceProfile::setCurrent(p);
        return *pf::Screen::mainScreen();
    }

private:
    pf::DeviceProfile saved_;
};
