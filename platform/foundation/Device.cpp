#include "platform/foundation/Device.h"

#include <openssl/sha.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>

namespace pf {

namespace {

std::string uuidText(std::array<unsigned char, 16> bytes) {
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// A name-based UUID (version 5) of the machine's id, or a random one (version 4) on a machine
// without an id.
std::string machineIdentifier() {
    std::string machineId;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        if (file >> machineId && !machineId.empty()) break;
    }
    std::array<unsigned char, 16> bytes{};
    if (!machineId.empty()) {
        std::string name = "Quarvel identifierForVendor " + machineId;
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest);
        std::copy(digest, digest + 16, bytes.begin());
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x50);
    } else {
        std::random_device random;
        for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
        bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    }
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    return uuidText(bytes);
}

}  // namespace

std::shared_ptr<Device> Device::withProfile(std::shared_ptr<const DeviceProfile> profile) {
    if (!profile) profile = std::make_shared<const DeviceProfile>();
    std::string identifier = profile->identifierForVendor;
    if (identifier.empty()) {
        static const std::string derived = machineIdentifier();
        identifier = derived;
    }
    return std::shared_ptr<Device>(new Device(std::move(profile), std::move(identifier)));
}

std::shared_ptr<Device> Device::currentDevice() {
    static std::mutex mutex;
    static std::shared_ptr<Device> device;
    auto profile = DeviceProfile::current();
    std::lock_guard lock(mutex);
    if (!device || device->profile_ != profile) device = withProfile(std::move(profile));
    return device;
}

std::string Device::description() const {
    char text[48];
    std::snprintf(text, sizeof text, "<Device: %p, ", static_cast<const void*>(this));
    return text + profile_->model + " " + profile_->machine + ", " + profile_->systemName + " " +
           profile_->systemVersion + ">";
}

}  // namespace pf
