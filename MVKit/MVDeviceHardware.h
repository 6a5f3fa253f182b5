#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/foundation/Device.h"

// The device kinds. The numbers are fixed, order included: the application compares kinds by
// number (the low-performance kinds 4, 19, 22, 23 and 24; camera-model names by kind).
#define MV_DEVICE_KINDS(X)         \
    X(UIDeviceKindIPhone1)         \
    X(UIDeviceKindIPhone3G)        \
    X(UIDeviceKindIPhone3GS)       \
    X(UIDeviceKindIPhone4)         \
    X(UIDeviceKindIPhone4S)        \
    X(UIDeviceKindIPhone5)         \
    X(UIDeviceKindIPhone5C)        \
    X(UIDeviceKindIPhone5S)        \
    X(UIDeviceKindIPhone6)         \
    X(UIDeviceKindIPhone6Plus)     \
    X(UIDeviceKindIPhone6S)        \
    X(UIDeviceKindIPhone6SPlus)    \
    X(UIDeviceKindIPhoneSE)        \
    X(UIDeviceKindIPhone7)         \
    X(UIDeviceKindIPhone7Plus)     \
    X(UIDeviceKindIPod1G)          \
    X(UIDeviceKindIPod2G)          \
    X(UIDeviceKindIPod3G)          \
    X(UIDeviceKindIPod4G)          \
    X(UIDeviceKindIPod5G)          \
    X(UIDeviceKindIPod6G)          \
    X(UIDeviceKindIPad1G)          \
    X(UIDeviceKindIPad2G)          \
    X(UIDeviceKindIPad3G)          \
    X(UIDeviceKindIPad4G)          \
    X(UIDeviceKindIPadAir1G)       \
    X(UIDeviceKindIPadAir2G)       \
    X(UIDeviceKindIPadPro)         \
    X(UIDeviceKindIPadMini1G)      \
    X(UIDeviceKindIPadMini2G)      \
    X(UIDeviceKindIPadMini3G)      \
    X(UIDeviceKindIPadMini4G)      \
    X(UIDeviceKindAppleTV2)        \
    X(UIDeviceKindAppleTV3)        \
    X(UIDeviceKindSimulatorIPhone) \
    X(UIDeviceKindSimulatorIPad)   \
    X(UIDeviceKindUnknownIPhone)   \
    X(UIDeviceKindUnknownIPod)     \
    X(UIDeviceKindUnknownIPad)     \
    X(UIDeviceKindUnknownAppleTV)  \
    X(UIDeviceKindUnknownDevice)

#define MV_DEVICE_KIND_ENUMERATOR(name) name,
enum UIDeviceKind : unsigned { MV_DEVICE_KINDS(MV_DEVICE_KIND_ENUMERATOR) };
#undef MV_DEVICE_KIND_ENUMERATOR

// The tables behind the device facts, built once and only read afterwards.
struct MVDeviceTables {
    // Hardware names (matched as prefixes) to kinds 0 to 34.
    std::map<std::string, UIDeviceKind> platform;
    // Families (matched as prefixes) to the unknown kinds 36 to 39.
    std::map<std::string, UIDeviceKind> family;
    // Every kind to its name ("UIDeviceKindIPhone1").
    std::map<UIDeviceKind, std::string> name;
};
const MVDeviceTables& MVLoadDeviceTables();

// Facts of a device (the current device when none is given), as the device profile describes it.
bool mv_isPadIdiom(const pf::Device& device);
bool mv_isPhoneIdiom(const pf::Device& device);
// Run the block now on a matching idiom. Null blocks fail a parameter assertion, both of them in
// the two-block form even where only one would run.
void mv_iPad(const pf::Device& device, const std::function<void()>& block);
void mv_iPhone(const pf::Device& device, const std::function<void()>& block);
void mv_iPhoneIPad(const pf::Device& device, const std::function<void()>& iPhoneBlock,
                   const std::function<void()>& iPadBlock);

// The hardware machine name ("iPhone9,1"): the profile's, since Linux has no phone to ask.
std::string mv_platformName(const pf::Device& device);
// By the platform table's prefixes, then the families', else UIDeviceKindUnknownDevice; a
// simulator is a pad simulator when the device's model begins with "iPad".
UIDeviceKind mv_deviceKindFromPlatformName(const pf::Device& device, const std::string& platformName);
UIDeviceKind mv_deviceKind(const pf::Device& device);
const std::string& mv_deviceKindString(const pf::Device& device);
// Screen types 0 to 7; 1 for the kinds past the table.
unsigned mv_screenType(const pf::Device& device);
// Of the screen type; 326 for a type past the table.
double mv_pixelsPerInch(const pf::Device& device);
std::uint64_t mv_physicalMemory(const pf::Device& device);

// Table look-ups behind the facts above.
unsigned MVScreenTypeOfDeviceKind(unsigned kind);
double MVPixelsPerInchOfScreenType(unsigned screenType);
