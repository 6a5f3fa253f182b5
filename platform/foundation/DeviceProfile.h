#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/graphics/Size.h"

namespace pf {

// The numbers are the platform's own, which layouts and archived traits compare with.
enum class UserInterfaceIdiom : int { Phone = 0, Pad = 1 };
enum class UserInterfaceSizeClass : int { Unspecified = 0, Compact = 1, Regular = 2 };

// The hardware this process pretends to run on: Linux has no phone to ask, so the facts that the
// application reads from its device and screen come from this profile. It is read from a JSON
// file named by the environment variable QUARVEL_DEVICE_PROFILE (or given in code); without one,
// the phone default below applies.
//
// The file is one object; every key is optional and takes the phone default's value when absent:
//   { "idiom": "phone" | "pad", "model": "iPhone", "machine": "iPhone9,1",
//     "systemName": "iOS", "systemVersion": "10.3",
//     "screen": { "width": 375, "height": 667, "scale": 2, "nativeScale": 2 },
//     "sizeClasses": { "horizontal": "compact", "vertical": "regular" },
//     "physicalMemory": 2147483648, "maxTextureSize": 4096,
//     "identifierForVendor": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" }
// Screen sizes are in points, portrait; nativeScale defaults to scale. Unknown keys are refused,
// so that a misspelt key is not silently replaced by a default.
struct DeviceProfile {
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    // The device's model ("iPhone", "iPad") and its hardware machine name ("iPhone9,1"), from
    // which the kit derives the device kind.
    std::string model = "iPhone";
    std::string machine = "iPhone9,1";
    std::string systemName = "iOS";
    std::string systemVersion = "10.3";
    Size screenSize{375, 667};
    double scale = 2;
    double nativeScale = 2;
    UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::Compact;
    UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::Regular;
    std::uint64_t physicalMemory = 2ull << 30;
    // The largest texture side of the device's GPU, for code that must bound images while no GL
    // context is current.
    std::uint32_t maxTextureSize = 4096;
    static constexpr std::uint32_t MaxTextureSide = 1u << 16;
    // Upper-case canonical UUID text; empty means "derive one for this machine" (see Device).
    std::string identifierForVendor;

    bool operator==(const DeviceProfile&) const = default;

    static DeviceProfile phoneDefault() { return {}; }

    // Malformed text, wrong types and values out of range give an error naming the key.
    static Result<DeviceProfile> fromJSON(std::string_view text);
    static Result<DeviceProfile> fromFile(const std::filesystem::path& path);

    // The profile in force for the process. On first use it is read from QUARVEL_DEVICE_PROFILE,
    // when set, as reloadFromEnvironment() does. Every change of the profile in force makes a new
    // object, so holders of the old one can tell that it changed.
    static std::shared_ptr<const DeviceProfile> current();
    // Replaces the profile in force; the main screen and current device are made anew from it.
    static void setCurrent(DeviceProfile profile);
    // Reads the file and makes it the profile in force. On failure the profile in force stays.
    static Status loadCurrent(const std::filesystem::path& path);
    // Back to the phone default, then the file named by QUARVEL_DEVICE_PROFILE when it is set. A
    // file that cannot be used is reported on the standard error stream and returned; the
    // default stays in force.
    static Status reloadFromEnvironment();
};

inline constexpr const char* DeviceProfileErrorDomain = "pf.DeviceProfile";
enum DeviceProfileErrorCode : long {
    DeviceProfileErrorUnreadable = 1,
    DeviceProfileErrorMalformed = 2,
    DeviceProfileErrorInvalidValue = 3,
};

}  // namespace pf
