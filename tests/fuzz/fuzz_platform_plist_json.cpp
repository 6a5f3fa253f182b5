// Feeds bytes to the property-list and JSON readers. Every input must give a value or an error,
// without crashing, hanging or throwing; whatever reads must write back and read again the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"

namespace {

// Equality up to what a format is documented to drop: date precision, and NaN equal to itself.
bool same(const pf::Value& a, const pf::Value& b, double dateTolerance) {
    using T = pf::Value::Type;
    if (a.isNumber() && b.isNumber()) {
        if (std::isnan(a.doubleValue()) && std::isnan(b.doubleValue())) return true;
        return a == b;
    }
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case T::Date:
            return std::abs(a.asDate()->secondsSince1970 - b.asDate()->secondsSince1970) <= dateTolerance;
        case T::Array:
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!same(a[i], b[i], dateTolerance)) return false;
            return true;
        case T::Dictionary: {
            const auto& x = a.dictionary();
            const auto& y = b.dictionary();
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
                if (!(i->first == j->first) || !same(i->second, j->second, dateTolerance)) return false;
            return true;
        }
        default:
            return a == b;
    }
}

void checkPropertyList(std::span<const std::uint8_t> bytes) {
    auto value = pf::PropertyList::read(bytes);
    if (!value) return;
    for (auto format : {pf::PropertyList::Format::Xml, pf::PropertyList::Format::Binary}) {
        // Some values that read cannot be written (a string that is not UTF-8, a scalar root in
        // binary); those are refused with an error, which is fine.
        auto written = pf::PropertyList::write(*value, format);
        if (!written) continue;
        auto again = pf::PropertyList::read(*written);
        if (!again) std::abort();
        if (!same(*value, *again, format == pf::PropertyList::Format::Xml ? 1.0 : 2e-6)) std::abort();
    }
}

void checkJson(std::string_view text) {
    auto value = pf::Json::parse(text);
    if (!value) return;
    // Everything JSON reads has a JSON form.
    auto written = pf::Json::write(*value);
    if (!written) std::abort();
    auto again = pf::Json::parse(*written);
    if (!again || !same(*value, *again, 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkPropertyList(std::span(data, size));
    checkJson(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
