// Vector text forms arrive from JSON models and metadata files: parsing any text must be safe,
// and a parsed vector, written and read again, must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MVKit/MVVector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    std::string two = MVStringFromVector2(MVVector2FromString(text));
    if (MVStringFromVector2(MVVector2FromString(two)) != two) std::abort();
    std::string three = MVStringFromVector3(MVVector3FromString(text));
    if (MVStringFromVector3(MVVector3FromString(three)) != three) std::abort();
    std::string four = MVStringFromVector4(MVVector4FromString(text));
    if (MVStringFromVector4(MVVector4FromString(four)) != four) std::abort();
    return 0;
}
