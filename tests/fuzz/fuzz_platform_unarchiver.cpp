// Archives come back from the application's store and from project files, so any bytes must give
// a value or an error, without crashing, hanging or throwing. Half the inputs are taken as the
// body of an archive with a correct header and checksum, so that the fuzzer reaches the parser
// behind the checksum. Whatever reads must archive again, and archiving what that reads must give
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "platform/runtime/Model.h"

namespace {

struct Extent {
    double width, height;
};

}  // namespace

template <>
struct pf::StructEncoding<Extent> {
    static constexpr std::string_view value = "{Extent=dd}";
};

namespace {

class FuzzLayer : public pf::Model {
    PF_CLASS(FuzzLayer, pf::Model)
public:
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(float, opacity, Opacity, 1.0f)
    PF_PROPERTY(Extent, extent, Extent)
    PF_PROPERTY(std::shared_ptr<FuzzLayer>, mask, Mask)
    PF_BOUNDED_PROPERTY(double, strength, Strength, 0.0, 1.0, 0.5)
    PF_READONLY_PROPERTY(pf::Set, tags, Tags)
};

class FuzzProject : public pf::Model {
    PF_CLASS(FuzzProject, pf::Model)
public:
    PF_PROPERTY(std::vector<std::shared_ptr<FuzzLayer>>, layers, Layers)
    PF_PROPERTY(pf::Value, extra, Extra)
    PF_PROPERTY(std::optional<pf::Date>, saved, Saved)
};

pf::Data forge(const std::uint8_t* body, std::size_t size) {
    pf::Data out{'P', 'F', 'K', 'A', 1, 0};
    std::uint64_t n = size;
    do {
        out.push_back(static_cast<std::uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
        n >>= 7;
    } while (n);
    out.insert(out.end(), body, body + size);
    std::uint32_t sum = pf::detail::archive::crc32(out.data(), out.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pf::registerClasses<FuzzLayer, FuzzProject>();
    if (size == 0) return 0;
    pf::Data archive = (data[0] & 1) ? forge(data + 1, size - 1) : pf::Data(data + 1, data + size);

    auto value = pf::KeyedUnarchiver::unarchive(archive);
    if (!value) {
        if (value.error().code() == 0) std::abort();
        return 0;
    }
    auto again = pf::KeyedArchiver::archivedData(*value);
    if (!again) std::abort();
    auto reread = pf::KeyedUnarchiver::unarchive(*again);
    if (!reread) std::abort();
    auto third = pf::KeyedArchiver::archivedData(*reread);
    if (!third || *third != *again) std::abort();
    return 0;
}
