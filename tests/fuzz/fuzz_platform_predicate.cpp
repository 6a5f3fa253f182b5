// Predicates come from bundle models; any text must parse or give a PredicateSyntax error, and
// evaluation must give a Boolean or an error, without crashing, hanging or throwing. A predicate
// that parses must parse again from its canonical text to an equal predicate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Predicate.h"

namespace {

class FuzzEvent : public pf::Object {
    PF_CLASS(FuzzEvent, pf::Object)
public:
    PF_PROPERTY(std::string, keyPath, KeyPath, "Adjust.Exposure")
    PF_PROPERTY(double, value, Value, 0.5)
    PF_PROPERTY(std::shared_ptr<FuzzEvent>, parent, Parent)
    PF_PROPERTY(pf::Array, items, Items)
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto predicate = pf::Predicate::withFormat(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!predicate) {
        if (predicate.error().code() != static_cast<long>(pf::RuntimeErrorCode::PredicateSyntax)) std::abort();
        return 0;
    }
    auto again = pf::Predicate::withFormat((*predicate)->predicateFormat());
    if (!again || !(*again)->isEqual(**predicate) || (*again)->predicateFormat() != (*predicate)->predicateFormat())
        std::abort();

    static const std::shared_ptr<FuzzEvent> event = [] {
        auto e = std::make_shared<FuzzEvent>();
        e->setParent(std::make_shared<FuzzEvent>());
        e->setItems({pf::Value(1), pf::Value("two"), pf::Value(pf::Dictionary{{"k", pf::Value(3.5)}}), pf::Value()});
        return e;
    }();
    const pf::Dictionary variables{{"x", pf::Value(2)}, {"list", pf::Value(pf::Array{pf::Value(true)})}};
    for (const pf::Value& object :
         {pf::Value(event), pf::Value(pf::Array{pf::Value(true), pf::Value(false)}), pf::Value("DemoPhoto1"),
          pf::Value(pf::Dictionary{{"a", pf::Value(1)}, {"b", pf::Value(pf::Array{pf::Value(1u)})}}), pf::Value()}) {
        auto result = (*predicate)->evaluate(object, variables);
        if (!result && result.error().code() == 0) std::abort();
    }
    return 0;
}
