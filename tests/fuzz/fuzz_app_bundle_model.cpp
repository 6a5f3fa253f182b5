// Bundle models are JSON or property lists with muxers resolved per device, screen height and
// split-screen mode before they are mapped onto model classes. Any bytes must give a model or a
// refusal: an unparsable file, a malformed muxer or a value of the wrong kind fails with the
// loader's assertion (an MVException) and nothing else; no crash, hang or other exception. The
// first byte picks the format and the device profile the muxers are resolved for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "MVKit/MVException.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Injector.h"

namespace {

class FuzzPanel : public pf::Model {
    PF_CLASS(FuzzPanel, pf::Model)
public:
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(double, height, Height)
    PF_PROPERTY(std::vector<std::string>, items, Items)
    PF_PROPERTY(std::shared_ptr<FuzzPanel>, child, Child)
    PF_PROPERTY(std::vector<std::shared_ptr<FuzzPanel>>, children, Children)
    PF_PROPERTY(pf::Value, extras, Extras)
};

const pf::DeviceProfile& profileFor(std::uint8_t selector) {
    static const std::array<pf::DeviceProfile, 4> profiles = [] {
        pf::DeviceProfile phone, small, pad, large;
        small.screenSize = {320, 568};
        pad.idiom = large.idiom = pf::UserInterfaceIdiom::Pad;
        pad.screenSize = {768, 1024};
        large.screenSize = {1024, 1366};
        return std::array<pf::DeviceProfile, 4>{phone, small, pad, large};
    }();
    return profiles[selector % 4];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>()}));
        FuzzPanel::staticClass();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    pf::DeviceProfile::setCurrent(profileFor(selector >> 1));

    auto parsed = (selector & 1) ? pf::PropertyList::read(text) : pf::Json::parse(text);
    if (!parsed || !parsed->isDictionary()) return 0;
    try {
        QVMTLLoader loader;
        auto model = loader.modelFromDictionary(*parsed, FuzzPanel::staticClass());
        if (!model || !model->isKindOfClass(FuzzPanel::staticClass())) __builtin_trap();
    } catch (const MVException&) {
        // A refusal of the loader.
    }
    return 0;
}
