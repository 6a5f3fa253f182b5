/*
 * Works out which device the code runs on from its machine name, and from that its screen type and
 * pixel density. The name is matched by prefix against tables built once and then only read; the
 * resulting kind indexes one array for the screen type, which indexes another for the density.
 * Names that match no entry fall back to a family and then to an unknown kind, so each step still
 * has an answer. The idiom helpers are separate and ask the device directly.
 */
#include "MVKit/MVDeviceHardware.h"

#include <array>
#include <utility>
#include <vector>

#include "MVKit/MVAssert.h"

namespace {

// Kinds 0 to 38; kinds beyond have screen type 1.
constexpr std::array<unsigned, 39> kScreenTypeOfKind = {
    0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 2,  // phones
    3, 3, 3, 4, 4, 4,                             // pods
    5, 5, 7, 7, 7, 7, 7, 5, 6, 6, 6,              // pads
    1, 1,                                         // TVs
    1, 7,                                         // simulators
    1, 4, 7,                                      // unknown phone, pod, pad
};
// Indexed by the values of the table above, so a new screen type there needs an entry here. Kind
// 9, for instance, has type 2 and so 401 pixels per inch.
constexpr std::array<double, 8> kPixelsPerInchOfScreenType = {163, 326, 401, 163, 326, 132, 326, 264};

MVDeviceTables buildTables() {
    MVDeviceTables tables;
    // The strings are prefixes. "iPhone2" covers every variant of that number, while numbers
    // shared by several kinds are spelled out with their variant: "iPad2,1" and "iPad2,5" belong
    // to different kinds.
    const std::vector<std::pair<UIDeviceKind, std::vector<const char*>>> platforms = {
        {UIDeviceKindIPhone1, {"iPhone1,1"}},
        {UIDeviceKindIPhone3G, {"iPhone1,2"}},
        {UIDeviceKindIPhone3GS, {"iPhone2"}},
        {UIDeviceKindIPhone4, {"iPhone3"}},
        {UIDeviceKindIPhone4S, {"iPhone4"}},
        {UIDeviceKindIPhone5, {"iPhone5,1", "iPhone5,2"}},
        {UIDeviceKindIPhone5C, {"iPhone5,3", "iPhone5,4"}},
        {UIDeviceKindIPhone5S, {"iPhone6,1", "iPhone6,2"}},
        {UIDeviceKindIPhone6, {"iPhone7,2"}},
        {UIDeviceKindIPhone6Plus, {"iPhone7,1"}},
        {UIDeviceKindIPhone6S, {"iPhone8,1"}},
        {UIDeviceKindIPhone6SPlus, {"iPhone8,2"}},
        {UIDeviceKindIPhoneSE, {"iPhone8,4"}},
        {UIDeviceKindIPhone7, {"iPhone9,1", "iPhone9,3"}},
        {UIDeviceKindIPhone7Plus, {"iPhone9,2", "iPhone9,4"}},
        {UIDeviceKindIPod1G, {"iPod1"}},
        {UIDeviceKindIPod2G, {"iPod2"}},
        {UIDeviceKindIPod3G, {"iPod3"}},
        {UIDeviceKindIPod4G, {"iPod4"}},
        {UIDeviceKindIPod5G, {"iPod5"}},
        {UIDeviceKindIPod6G, {"iPod7"}},
        {UIDeviceKindIPad1G, {"iPad1"}},
        {UIDeviceKindIPad2G, {"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}},
        {UIDeviceKindIPad3G, {"iPad3,1", "iPad3,2", "iPad3,3"}},
        {UIDeviceKindIPad4G, {"iPad3,4", "iPad3,5", "iPad3,6"}},
        {UIDeviceKindIPadAir1G, {"iPad4,1", "iPad4,2", "iPad4,3"}},
        {UIDeviceKindIPadAir2G, {"iPad5,3", "iPad5,4"}},
        {UIDeviceKindIPadPro, {"iPad6,3", "iPad6,4", "iPad6,7", "iPad6,8"}},
        {UIDeviceKindIPadMini1G, {"iPad2,5", "iPad2,6", "iPad2,7"}},
        {UIDeviceKindIPadMini2G, {"iPad4,4", "iPad4,5", "iPad4,6"}},
        {UIDeviceKindIPadMini3G, {"iPad4,7", "iPad4,8", "iPad4,9"}},
        {UIDeviceKindIPadMini4G, {"iPad5,1", "iPad5,2"}},
        {UIDeviceKindAppleTV2, {"AppleTV2"}},
        {UIDeviceKindAppleTV3, {"AppleTV3"}},
        {UIDeviceKindSimulatorIPhone, {"x86_64", "i386"}},
    };
    for (const auto& [kind, names] : platforms)
        for (const char* name : names) tables.platform.emplace(name, kind);
    // Fallbacks for names that no prefix above matches.
    tables.family = {{"iPhone", UIDeviceKindUnknownIPhone},
                     {"iPod", UIDeviceKindUnknownIPod},
                     {"iPad", UIDeviceKindUnknownIPad},
                     {"AppleTV", UIDeviceKindUnknownAppleTV}};
// The macro turns each enumerator into its own spelling, so the strings that mv_deviceKindString
// returns change if an enumerator is renamed.
#define MV_DEVICE_KIND_NAME(kind) tables.name.emplace(kind, #kind);
    MV_DEVICE_KINDS(MV_DEVICE_KIND_NAME)
#undef MV_DEVICE_KIND_NAME
    return tables;
}

void requireBlock(const std::function<void()>& block) {
    MVParameterAssert(block);
}

}  // namespace

const MVDeviceTables& MVLoadDeviceTables() {
    // A function-local static is initialized once, on the first call, even with several threads.
    // It makes the tables available to other static initializers too, whatever order they run in,
    // and references into it stay valid while the program runs.
    static const MVDeviceTables tables = buildTables();
    return tables;
}

// Built before the application's entry point, as the tables are only read afterwards.
[[maybe_unused]] static const MVDeviceTables& kLoadedAtStart = MVLoadDeviceTables();

bool mv_isPadIdiom(const pf::Device& device) {
    return device.userInterfaceIdiom() == pf::UserInterfaceIdiom::Pad;
}

bool mv_isPhoneIdiom(const pf::Device& device) {
    return device.userInterfaceIdiom() == pf::UserInterfaceIdiom::Phone;
}

void mv_iPad(const pf::Device& device, const std::function<void()>& block) {
    // The block is checked before the idiom, so a null block fails on every device and not just on
    // a pad.
    requireBlock(block);
    if (mv_isPadIdiom(device)) block();
}

void mv_iPhone(const pf::Device& device, const std::function<void()>& block) {
    requireBlock(block);
    if (mv_isPhoneIdiom(device)) block();
}

void mv_iPhoneIPad(const pf::Device& device, const std::function<void()>& iPhoneBlock,
                   const std::function<void()>& iPadBlock) {
    // Both blocks are required although at most one runs; on an idiom that is neither phone nor
    // pad, neither does.
    MVParameterAssert(iPhoneBlock);
    MVParameterAssert(iPadBlock);
    if (mv_isPhoneIdiom(device))
        iPhoneBlock();
    else if (mv_isPadIdiom(device))
        iPadBlock();
}

std::string mv_platformName(const pf::Device& device) {
    return device.machineName();
}

UIDeviceKind mv_deviceKindFromPlatformName(const pf::Device& device, const std::string& platformName) {
    const MVDeviceTables& tables = MVLoadDeviceTables();
    // The first match wins, which works in any iteration order because no key in the table is a
    // prefix of another. A new key has to keep that true, or the result would depend on the order.
    for (const auto& [key, kind] : tables.platform) {
        if (!platformName.starts_with(key)) continue;
        // A simulator reports the host's processor ("x86_64") as its machine name, so only the
        // device model can tell a pad from a phone.
        if (kind == UIDeviceKindSimulatorIPhone)
            return device.model().starts_with("iPad") ? UIDeviceKindSimulatorIPad : UIDeviceKindSimulatorIPhone;
        return kind;
    }
    // Must come after the exact table: "iPhone" is also a prefix of "iPhone7,2" and would hide its
    // kind. "iPhone12,1" matches no exact key and ends here as UIDeviceKindUnknownIPhone.
    for (const auto& [key, kind] : tables.family)
        if (platformName.starts_with(key)) return kind;
    return UIDeviceKindUnknownDevice;
}

UIDeviceKind mv_deviceKind(const pf::Device& device) {
    return mv_deviceKindFromPlatformName(device, mv_platformName(device));
}

const std::string& mv_deviceKindString(const pf::Device& device) {
    const auto& names = MVLoadDeviceTables().name;
    const auto found = names.find(mv_deviceKind(device));
    // Guards the dereference below: a kind left out of MV_DEVICE_KINDS has no name. The returned
    // reference points into the static tables, so callers may keep it.
    MVAssert(found != names.end(), "No valid device type set.");
    return found->second;
}

unsigned MVScreenTypeOfDeviceKind(unsigned kind) {
    // The bound is tested before indexing; kind 50 lies past the table and gets type 1, which then
    // gives 326 pixels per inch.
    return kind < kScreenTypeOfKind.size() ? kScreenTypeOfKind[kind] : 1;
}

double MVPixelsPerInchOfScreenType(unsigned screenType) {
    // Types past the table get 326, the same density as type 1.
    return screenType < kPixelsPerInchOfScreenType.size() ? kPixelsPerInchOfScreenType[screenType] : 326;
}

unsigned mv_screenType(const pf::Device& device) {
    // The kind is looked up afresh from the machine name on each call; nothing is cached per
    // device.
    return MVScreenTypeOfDeviceKind(mv_deviceKind(device));
}

double mv_pixelsPerInch(const pf::Device& device) {
    return MVPixelsPerInchOfScreenType(mv_screenType(device));
}

std::uint64_t mv_physicalMemory(const pf::Device& device) {
    return device.physicalMemory();
}
