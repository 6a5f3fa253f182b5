#include "platform/foundation/DeviceProfile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace pf {

namespace {

using JsonDocument = nlohmann::json;

Error invalid(const std::string& key, const std::string& what) {
    return Error(DeviceProfileErrorDomain, DeviceProfileErrorInvalidValue,
                 "The device profile's \"" + key + "\" " + what);
}

// Readers of one key each: they leave the target alone when the key is absent and return an
// error when it is present but unusable.
using JsonObject = JsonDocument::object_t;

std::optional<Error> refuseUnknownKeys(const JsonObject& object, std::initializer_list<const char*> known,
                                       const std::string& prefix) {
    for (const auto& [key, value] : object) {
        bool found = false;
        for (const char* name : known) found = found || key == name;
        if (!found) return invalid(prefix + key, "is not a key of device profiles");
    }
    return std::nullopt;
}

std::optional<Error> readString(const JsonObject& object, const char* key, std::string& target) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (!it->second.is_string() || it->second.get_ref<const std::string&>().empty())
        return invalid(key, "must be a non-empty string");
    target = it->second.get<std::string>();
    return std::nullopt;
}

std::optional<Error> readNumber(const JsonObject& object, const char* key, const std::string& path, double low,
                                double high, double& target) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (!it->second.is_number()) return invalid(path, "must be a number");
    double value = it->second.get<double>();
    if (!std::isfinite(value) || value < low || value > high)
        return invalid(path, "must lie between " + JsonDocument(low).dump() + " and " + JsonDocument(high).dump());
    target = value;
    return std::nullopt;
}

template <class Enum, std::size_t N>
std::optional<Error> readName(const JsonObject& object, const char* key, const std::string& path,
                              const std::pair<const char*, Enum> (&names)[N], Enum& target) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    std::string allowed;
    for (const auto& [name, value] : names) {
        if (it->second.is_string() && it->second.get_ref<const std::string&>() == name) {
            target = value;
            return std::nullopt;
        }
        allowed += (allowed.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    return invalid(path, "must be one of " + allowed);
}

// Canonical 8-4-4-4-12 hexadecimal text, returned in upper case.
std::optional<std::string> canonicalUUID(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    std::string upper = text;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        char c = upper[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// Screens larger than any texture limit, or scales beyond any display's, are typing errors.
constexpr double MaxScreenPoints = 32768;
constexpr double MaxScale = 8;

const std::pair<const char*, UserInterfaceIdiom> IdiomNames[] = {{"phone", UserInterfaceIdiom::Phone},
                                                                 {"pad", UserInterfaceIdiom::Pad}};
const std::pair<const char*, UserInterfaceSizeClass> SizeClassNames[] = {
    {"unspecified", UserInterfaceSizeClass::Unspecified},
    {"compact", UserInterfaceSizeClass::Compact},
    {"regular", UserInterfaceSizeClass::Regular}};

struct CurrentProfile {
    std::mutex mutex;
    std::shared_ptr<const DeviceProfile> profile;
};

CurrentProfile& currentProfile() {
    static CurrentProfile current;
    return current;
}

}  // namespace

Result<DeviceProfile> DeviceProfile::fromJSON(std::string_view text) {
    JsonDocument json;
    try {
        json = JsonDocument::parse(text.begin(), text.end());
    } catch (const JsonDocument::exception& e) {  // syntax errors, and numbers beyond a double's range
        return Error(DeviceProfileErrorDomain, DeviceProfileErrorMalformed,
                     std::string("The device profile is not valid JSON: ") + e.what());
    }
    if (!json.is_object())
        return Error(DeviceProfileErrorDomain, DeviceProfileErrorMalformed, "The device profile must be a JSON object");
    const auto& root = json.get_ref<const JsonObject&>();

    DeviceProfile profile;
    std::optional<Error> error;
    auto check = [&](std::optional<Error> e) {
        if (!error && e) error = std::move(e);
    };
    check(refuseUnknownKeys(root,
                            {"idiom", "model", "machine", "systemName", "systemVersion", "screen", "sizeClasses",
                             "physicalMemory", "maxTextureSize", "identifierForVendor"},
                            ""));
    check(readName(root, "idiom", "idiom", IdiomNames, profile.idiom));
    check(readString(root, "model", profile.model));
    check(readString(root, "machine", profile.machine));
    check(readString(root, "systemName", profile.systemName));
    check(readString(root, "systemVersion", profile.systemVersion));

    if (auto it = root.find("screen"); it != root.end()) {
        if (!it->second.is_object()) return invalid("screen", "must be an object");
        const auto& screen = it->second.get_ref<const JsonObject&>();
        check(refuseUnknownKeys(screen, {"width", "height", "scale", "nativeScale"}, "screen."));
        check(readNumber(screen, "width", "screen.width", 1, MaxScreenPoints, profile.screenSize.width));
        check(readNumber(screen, "height", "screen.height", 1, MaxScreenPoints, profile.screenSize.height));
        check(readNumber(screen, "scale", "screen.scale", 1, MaxScale, profile.scale));
        profile.nativeScale = profile.scale;
        check(readNumber(screen, "nativeScale", "screen.nativeScale", 1, MaxScale, profile.nativeScale));
    }
    if (auto it = root.find("sizeClasses"); it != root.end()) {
        if (!it->second.is_object()) return invalid("sizeClasses", "must be an object");
        const auto& classes = it->second.get_ref<const JsonObject&>();
        check(refuseUnknownKeys(classes, {"horizontal", "vertical"}, "sizeClasses."));
        check(readName(classes, "horizontal", "sizeClasses.horizontal", SizeClassNames, profile.horizontalSizeClass));
        check(readName(classes, "vertical", "sizeClasses.vertical", SizeClassNames, profile.verticalSizeClass));
    }
    if (auto it = root.find("physicalMemory"); it != root.end()) {
        if (!it->second.is_number_unsigned() || it->second.get<std::uint64_t>() == 0)
            return invalid("physicalMemory", "must be a positive whole number of bytes");
        profile.physicalMemory = it->second.get<std::uint64_t>();
    }
    if (auto it = root.find("maxTextureSize"); it != root.end()) {
        if (!it->second.is_number_unsigned() || it->second.get<std::uint64_t>() == 0 ||
            it->second.get<std::uint64_t>() > DeviceProfile::MaxTextureSide)
            return invalid("maxTextureSize", "must be a positive whole number of pixels");
        profile.maxTextureSize = static_cast<std::uint32_t>(it->second.get<std::uint64_t>());
    }
    if (auto it = root.find("identifierForVendor"); it != root.end()) {
        std::optional<std::string> uuid;
        if (it->second.is_string()) uuid = canonicalUUID(it->second.get<std::string>());
        if (!uuid) return invalid("identifierForVendor", "must be a UUID (8-4-4-4-12 hexadecimal digits)");
        profile.identifierForVendor = *uuid;
    }
    if (error) return *error;
    return profile;
}

Result<DeviceProfile> DeviceProfile::fromFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    if (file) text << file.rdbuf();
    if (!file || file.bad())
        return Error(DeviceProfileErrorDomain, DeviceProfileErrorUnreadable,
                     "The device profile " + path.string() + " cannot be read");
    auto profile = fromJSON(text.str());
    if (!profile)
        return Error(DeviceProfileErrorDomain, profile.error().code(),
                     path.string() + ": " + profile.error().localizedDescription());
    return profile;
}

std::shared_ptr<const DeviceProfile> DeviceProfile::current() {
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        bool set;
        {
            std::lock_guard lock(currentProfile().mutex);
            set = currentProfile().profile != nullptr;
        }
        // A profile set in code before first use wins over the environment.
        if (!set) (void)reloadFromEnvironment();
    });
    std::lock_guard lock(currentProfile().mutex);
    return currentProfile().profile;
}

void DeviceProfile::setCurrent(DeviceProfile profile) {
    auto shared = std::make_shared<const DeviceProfile>(std::move(profile));
    std::lock_guard lock(currentProfile().mutex);
    currentProfile().profile = std::move(shared);
}

Status DeviceProfile::loadCurrent(const std::filesystem::path& path) {
    auto profile = fromFile(path);
    if (!profile) return profile.error();
    setCurrent(std::move(*profile));
    return {};
}

Status DeviceProfile::reloadFromEnvironment() {
    setCurrent(phoneDefault());
    const char* path = std::getenv("QUARVEL_DEVICE_PROFILE");
    if (!path || !*path) return {};
    Status status = loadCurrent(path);
    if (!status)
        std::fprintf(stderr, "Using the default phone profile: %s\n", status.error().localizedDescription().c_str());
    return status;
}

}  // namespace pf
