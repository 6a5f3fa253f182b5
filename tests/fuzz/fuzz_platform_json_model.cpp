// Bundle models, presets and remote resources are JSON read into models, so any text must give a
// model or an error, without crashing, hanging or throwing. A model that reads must write JSON
// that reads back to an equal model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/runtime/ValueTransformerRegistry.h"

namespace {

// Reads the input into a tree of models, writes it to JSON text and reads that text again,
// aborting when the two models differ. FuzzSignal refers to itself singly and in a vector, so
// nested JSON gives nested models, and its two subclasses vary the class within the tree. Its mode
// property relies on a named transformer, which the entry point registers with the classes before
// the first read.
class FuzzSignal : public pf::Model {
    PF_CLASS(FuzzSignal, pf::Model)
public:
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(std::int32_t, count, Count)
    PF_PROPERTY(std::uint32_t, needed, Needed, 1u)
    PF_PROPERTY(bool, closed, Closed)
    PF_PROPERTY(std::optional<double>, timeout, Timeout)
    PF_PROPERTY(std::shared_ptr<FuzzSignal>, trigger, Trigger)
    PF_PROPERTY(std::vector<std::shared_ptr<FuzzSignal>>, signals, Signals)
    PF_PROPERTY(pf::Value, payload, Payload)
    PF_PROPERTY(std::vector<std::string>, names, Names)
    PF_PROPERTY(std::int32_t, mode, Mode)
    PF_BOUNDED_PROPERTY(double, level, Level, -1.0, 1.0, 0.0)
    PF_READONLY_PROPERTY(pf::Dictionary, options, Options)
    static void describe(pf::ClassDescription<FuzzSignal>& d) {
        // The transformer name must match the one registerMode sets. The count property goes by
        // "n" in JSON.
        d.jsonClassByTypeKey().jsonKey("count", "n").jsonTransformer("mode", "FuzzMode");
    }
};

class FuzzGate : public FuzzSignal {
    PF_CLASS(FuzzGate, FuzzSignal)
public:
    PF_PROPERTY(std::shared_ptr<FuzzSignal>, opener, Opener)
};

class FuzzTimeout : public FuzzSignal {
    PF_CLASS(FuzzTimeout, FuzzSignal)
public:
    PF_PROPERTY(double, seconds, Seconds)
};

// An enumeration by name, as the kit registers its own.
void registerMode() {
    // The two functions must stay inverse: "linear" reads as 1, and 1 writes as "linear". A name
    // added to only one would break the round trip.
    pf::ValueTransformerRegistry::set(
        "FuzzMode",
        pf::ValueTransformer::make(
            [](const pf::Value& v) -> pf::Result<pf::Value> {
                if (v == pf::Value("none")) return pf::Value(0);
                if (v == pf::Value("linear")) return pf::Value(1);
                if (v == pf::Value("radial")) return pf::Value(2);
                // Nil stays nil instead of failing; anything else unmatched, such as "Linear", is
                // an InvalidValue error.
                if (v.isNil()) return pf::Value();
                return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, "no such mode");
            },
            [](const pf::Value& v) -> pf::Result<pf::Value> {
                switch (v.intValue()) {
                    case 0: return pf::Value("none");
                    case 1: return pf::Value("linear");
                    case 2: return pf::Value("radial");
                    // A number outside 0 to 2 gives an empty value, not an error.
                    default: return pf::Value();
                }
            }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A local static, so registration runs once per process, on the first input.
    static const bool ready = [] {
        registerMode();
        pf::registerClasses<FuzzSignal, FuzzGate, FuzzTimeout>();
        return true;
    }();
    (void)ready;
    auto json = pf::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    auto model = pf::JsonModelAdapter::modelFromJson<FuzzSignal>(*json);
    if (!model) {
        // A failed read must carry a nonzero code.
        if (model.error().code() == 0) std::abort();
        return 0;
    }
    auto written = pf::JsonModelAdapter::jsonFromModel(**model);
    if (!written) std::abort();
    auto text = pf::Json::write(*written);
    if (!text) std::abort();
    auto again = pf::JsonModelAdapter::modelFromJson<FuzzSignal>(*pf::Json::parse(*text));
    // Models are compared, not texts, so the input's key order and spacing don't matter.
    if (!again || !(*again)->isEqual(**model)) std::abort();
    return 0;
}
