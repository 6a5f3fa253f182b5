#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/DeviceProfile.h"

// Any text gives a profile whose values lie in range, or an error; never a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto profile = pf::DeviceProfile::fromJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    if (profile.ok()) {
        if (!(profile->scale >= 1 && profile->nativeScale >= 1 && profile->screenSize.width >= 1 &&
              profile->screenSize.height >= 1 && profile->physicalMemory > 0))
            __builtin_trap();
    }
    return 0;
}
