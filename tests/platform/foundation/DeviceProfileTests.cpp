/*
 * Checks how a device profile is parsed from JSON, read from a file, chosen through an environment
 * variable and put in force, and how the current device object follows it. The parsing tests work
 * on returned values alone, while the later ones change state shared by the whole process: the
 * environment variable and the current profile. The fixture puts both back after a test, so the
 * tests don't depend on the order they run in. Files are written to a temporary directory that
 * belongs to the fixture object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "platform/foundation/Device.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/support/TestSupport.h"

using pf::DeviceProfile;
using pf::UserInterfaceIdiom;
using pf::UserInterfaceSizeClass;

namespace {

// Three values are picked to expose shortcuts. The native scale of 2.5 differs from the scale of
// 2, so copying one to the other would show. The memory size is 2^32, which a 32-bit integer would
// cut down to 0. The identifier is in lower case although the tests expect it back in upper case.
constexpr const char* PadProfile = R"({
    "idiom": "pad", "model": "iPad", "machine": "iPad6,3",
    "systemName": "iOS", "systemVersion": "11.2",
    "screen": { "width": 768, "height": 1024, "scale": 2, "nativeScale": 2.5 },
    "sizeClasses": { "horizontal": "regular", "vertical": "regular" },
    "physicalMemory": 4294967296,
    "identifierForVendor": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"
})";

class DeviceProfileTest : public ::testing::Test {
protected:
    // GoogleTest calls this even when an ASSERT ended the test early, so neither the variable nor
    // a loaded profile leaks into the next test. CurrentDeviceFollowsTheProfileInForce counts on
    // that, as it expects to begin with the phone.
    void TearDown() override {
        unsetenv("QUARVEL_DEVICE_PROFILE");
        DeviceProfile::setCurrent(DeviceProfile::phoneDefault());
    }
    // The stream is a temporary, destroyed at the end of its statement. That flushes and closes
    // the file, so its whole text is on disk before the path is returned.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        auto path = directory.path() / name;
        std::ofstream(path) << text;
        return path;
    }
    qvtest::TemporaryDirectory directory;
};

TEST_F(DeviceProfileTest, PhoneDefaultIsASmallRetinaPhone) {
    auto profile = DeviceProfile::phoneDefault();
    EXPECT_EQ(profile.idiom, UserInterfaceIdiom::Phone);
    EXPECT_EQ(profile.model, "iPhone");
    EXPECT_EQ(profile.screenSize, (pf::Size{375, 667}));
    EXPECT_EQ(profile.scale, 2);
    EXPECT_EQ(profile.nativeScale, 2);
    EXPECT_EQ(profile.horizontalSizeClass, UserInterfaceSizeClass::Compact);
    EXPECT_EQ(profile.verticalSizeClass, UserInterfaceSizeClass::Regular);
    // Only a nonzero size is required, so the default amount can change without touching this
    // test.
    EXPECT_GT(profile.physicalMemory, 0u);
}

TEST_F(DeviceProfileTest, ReadsEveryKeyOfAFile) {
    auto profile = DeviceProfile::fromFile(write("pad.json", PadProfile));
    // An ASSERT rather than an EXPECT, because the lines after it read through the result and need
    // it to hold a profile.
    ASSERT_TRUE(profile.ok()) << profile.error().debugDescription();
    EXPECT_EQ(profile->idiom, UserInterfaceIdiom::Pad);
    EXPECT_EQ(profile->model, "iPad");
    EXPECT_EQ(profile->machine, "iPad6,3");
    EXPECT_EQ(profile->systemName, "iOS");
    EXPECT_EQ(profile->systemVersion, "11.2");
    EXPECT_EQ(profile->screenSize, (pf::Size{768, 1024}));
    EXPECT_EQ(profile->scale, 2);
    EXPECT_EQ(profile->nativeScale, 2.5);
    EXPECT_EQ(profile->horizontalSizeClass, UserInterfaceSizeClass::Regular);
    EXPECT_EQ(profile->verticalSizeClass, UserInterfaceSizeClass::Regular);
    EXPECT_EQ(profile->physicalMemory, 4294967296u);
    // The file spells the identifier in lower case; parsing must turn it into upper case.
    EXPECT_EQ(profile->identifierForVendor, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST_F(DeviceProfileTest, AbsentKeysKeepTheDefaultAndNativeScaleFollowsScale) {
    auto profile = DeviceProfile::fromJSON(R"({"screen": {"width": 414, "height": 736, "scale": 3}})");
    ASSERT_TRUE(profile.ok()) << profile.error().debugDescription();
    // Starts from a default-constructed profile and changes only what the JSON names. Comparing
    // whole objects then also catches a key that was absent but still altered a field. The native
    // scale is set to 3 as well, since without a key of its own it takes the value of the scale,
    // not the default of 2.
    DeviceProfile expected;
    expected.screenSize = {414, 736};
    expected.scale = 3;
    expected.nativeScale = 3;
    EXPECT_EQ(*profile, expected);
    EXPECT_EQ(*DeviceProfile::fromJSON("{}"), DeviceProfile::phoneDefault());
}

TEST_F(DeviceProfileTest, RefusesMalformedProfilesNamingTheFault) {
    struct Case {
        const char* text;
        long code;
        // The quotation marks are part of the searched text, so a message must name the full
        // dotted key: "screen.width" in quotes is not matched by a message that only names
        // "screen".
        const char* mentions;
    };
    // Two kinds of failure are kept apart. Text that does not parse, or whose top level is not an
    // object, is malformed; a proper object with an unknown key or an unacceptable value is an
    // invalid value and names the key. The two large widths show the border: 1e999 is beyond the
    // range of a double and fails as JSON, whereas 1e9 parses and is then refused as a width. A
    // misspelt key such as "idoim" is an error too, not silently ignored.
    const Case cases[] = {
        {"", pf::DeviceProfileErrorMalformed, "not valid JSON"},
        {R"({"idiom": "pad",)", pf::DeviceProfileErrorMalformed, "not valid JSON"},
        {R"({"screen": {"width": 1e999}})", pf::DeviceProfileErrorMalformed, "not valid JSON"},
        {"[1, 2]", pf::DeviceProfileErrorMalformed, "object"},
        {R"({"idoim": "pad"})", pf::DeviceProfileErrorInvalidValue, "\"idoim\""},
        {R"({"idiom": "watch"})", pf::DeviceProfileErrorInvalidValue, "\"idiom\""},
        {R"({"idiom": 1})", pf::DeviceProfileErrorInvalidValue, "\"idiom\""},
        {R"({"model": ""})", pf::DeviceProfileErrorInvalidValue, "\"model\""},
        {R"({"systemVersion": 11})", pf::DeviceProfileErrorInvalidValue, "\"systemVersion\""},
        {R"({"screen": [375, 667]})", pf::DeviceProfileErrorInvalidValue, "\"screen\""},
        {R"({"screen": {"width": "375"}})", pf::DeviceProfileErrorInvalidValue, "\"screen.width\""},
        {R"({"screen": {"height": -667}})", pf::DeviceProfileErrorInvalidValue, "\"screen.height\""},
        {R"({"screen": {"width": 1e9}})", pf::DeviceProfileErrorInvalidValue, "\"screen.width\""},
        {R"({"screen": {"scale": 0.5}})", pf::DeviceProfileErrorInvalidValue, "\"screen.scale\""},
        {R"({"screen": {"nativeScale": 0}})", pf::DeviceProfileErrorInvalidValue, "\"screen.nativeScale\""},
        {R"({"screen": {"depth": 3}})", pf::DeviceProfileErrorInvalidValue, "\"screen.depth\""},
        {R"({"sizeClasses": {"horizontal": "big"}})", pf::DeviceProfileErrorInvalidValue, "\"sizeClasses.horizontal\""},
        {R"({"physicalMemory": -1})", pf::DeviceProfileErrorInvalidValue, "\"physicalMemory\""},
        {R"({"physicalMemory": 1.5})", pf::DeviceProfileErrorInvalidValue, "\"physicalMemory\""},
        {R"({"physicalMemory": 0})", pf::DeviceProfileErrorInvalidValue, "\"physicalMemory\""},
        {R"({"identifierForVendor": "E621E1F8C36C495A93FC0C247A3E6E5F"})", pf::DeviceProfileErrorInvalidValue,
         "\"identifierForVendor\""},
        {R"({"identifierForVendor": "G621E1F8-C36C-495A-93FC-0C247A3E6E5F"})", pf::DeviceProfileErrorInvalidValue,
         "\"identifierForVendor\""},
    };
    for (const auto& c : cases) {
        // Adds the JSON text to any failure message below, which would otherwise not tell which
        // case it came from.
        SCOPED_TRACE(c.text);
        auto profile = DeviceProfile::fromJSON(c.text);
        ASSERT_FALSE(profile.ok());
        EXPECT_EQ(profile.error().domain(), pf::DeviceProfileErrorDomain);
        EXPECT_EQ(profile.error().code(), c.code);
        EXPECT_NE(profile.error().localizedDescription().find(c.mentions), std::string::npos)
            << profile.error().localizedDescription();
    }
}

TEST_F(DeviceProfileTest, UnreadableFileIsAnErrorWithItsPath) {
    // This name is never written, so opening it has to fail.
    auto missing = directory.path() / "missing.json";
    auto profile = DeviceProfile::fromFile(missing);
    ASSERT_FALSE(profile.ok());
    EXPECT_EQ(profile.error().code(), pf::DeviceProfileErrorUnreadable);
    EXPECT_NE(profile.error().localizedDescription().find(missing.string()), std::string::npos);
    // A directory opens but cannot be read as a file.
    EXPECT_FALSE(DeviceProfile::fromFile(directory.path()).ok());
}

TEST_F(DeviceProfileTest, EnvironmentChoosesTheProfileAndAMalformedFileLeavesTheDefault) {
    auto pad = write("pad.json", PadProfile);
    auto broken = write("broken.json", R"({"screen": {"width": 768,)");

    setenv("QUARVEL_DEVICE_PROFILE", pad.c_str(), 1);
    ASSERT_TRUE(DeviceProfile::reloadFromEnvironment().ok());
    // Both sides are dereferenced, so this compares the contents of two separately loaded
    // profiles, not their addresses.
    EXPECT_EQ(*DeviceProfile::current(), *DeviceProfile::fromFile(pad));

    // The pad profile is still in force here. Finding the phone default afterwards shows that a
    // failed reload falls back to the default instead of keeping what was there, unlike
    // loadCurrent in the next test.
    setenv("QUARVEL_DEVICE_PROFILE", broken.c_str(), 1);
    auto status = DeviceProfile::reloadFromEnvironment();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), pf::DeviceProfileErrorMalformed);
    EXPECT_NE(status.error().localizedDescription().find(broken.string()), std::string::npos);
    EXPECT_EQ(*DeviceProfile::current(), DeviceProfile::phoneDefault());

    // Without the variable, a reload succeeds and selects the default. The pad is set by hand
    // first, so that the reload has something to replace and the last check can't pass by
    // accident.
    unsetenv("QUARVEL_DEVICE_PROFILE");
    DeviceProfile::setCurrent(*DeviceProfile::fromFile(pad));
    ASSERT_TRUE(DeviceProfile::reloadFromEnvironment().ok());
    EXPECT_EQ(*DeviceProfile::current(), DeviceProfile::phoneDefault());
}

TEST_F(DeviceProfileTest, LoadingAMalformedFileKeepsTheProfileInForce) {
    ASSERT_TRUE(DeviceProfile::loadCurrent(write("pad.json", PadProfile)).ok());
    auto before = DeviceProfile::current();
    EXPECT_EQ(before->idiom, UserInterfaceIdiom::Pad);
    // This text is valid JSON with an unknown idiom, so the refusal comes from checking the value.
    // The comparison after it is on the object itself: the same profile must stay, not an equal
    // copy.
    EXPECT_FALSE(DeviceProfile::loadCurrent(write("bad.json", R"({"idiom": "tv"})")).ok());
    EXPECT_EQ(DeviceProfile::current(), before);
}

TEST_F(DeviceProfileTest, CurrentDeviceFollowsTheProfileInForce) {
    auto phone = pf::Device::currentDevice();
    EXPECT_EQ(pf::Device::currentDevice(), phone);  // one object while the profile stays
    EXPECT_EQ(phone->userInterfaceIdiom(), UserInterfaceIdiom::Phone);
    EXPECT_EQ(phone->model(), "iPhone");

    ASSERT_TRUE(DeviceProfile::loadCurrent(write("pad.json", PadProfile)).ok());
    auto pad = pf::Device::currentDevice();
    // Loading another profile yields a new device object; the one handed out earlier is not
    // updated in place.
    EXPECT_NE(pad, phone);
    EXPECT_EQ(pad->userInterfaceIdiom(), UserInterfaceIdiom::Pad);
    EXPECT_EQ(pad->model(), "iPad");
    EXPECT_EQ(pad->machineName(), "iPad6,3");
    EXPECT_EQ(pad->systemName(), "iOS");
    EXPECT_EQ(pad->systemVersion(), "11.2");
    EXPECT_EQ(pad->physicalMemory(), 4294967296u);
    EXPECT_EQ(pad->identifierForVendor(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The handed-out phone object keeps describing the phone.
    EXPECT_EQ(phone->model(), "iPhone");
}

TEST_F(DeviceProfileTest, DerivedVendorIdentifierIsAStableUUID) {
    // The two devices are built from separate but equal profiles, so equal identifiers must come
    // from the contents of the profile and not from a shared object or a fresh random number.
    auto first = pf::Device::withProfile(std::make_shared<const DeviceProfile>());
    auto second = pf::Device::withProfile(std::make_shared<const DeviceProfile>());
    // Upper-case hex only, with 4 or 5 as the version digit and 8, 9, A or B as the variant digit.
    // regex_match has to cover the whole string, so extra characters at either end fail.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[45][0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    EXPECT_TRUE(std::regex_match(first->identifierForVendor(), uuid)) << first->identifierForVendor();
    EXPECT_EQ(first->identifierForVendor(), second->identifierForVendor());
}

}  // namespace
