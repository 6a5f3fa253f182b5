/*
 * Checks the names of bundle images and loads the images. A name passes the form check, then the
 * bundle lookup, and only then reaches a loader, so a bad name costs no decoding. Failures come
 * back as error values with a message.
 */
#include "app/features/tone/QVToneImageAssets.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVBundle.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Injector.h"

namespace {

pf::Error toneImageError(const std::string& message) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, message);
}

}  // namespace

bool qv_isToneImageName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    // The explicit length 3 keeps the NUL in the set; without it the string would end after the
    // backslash.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    // Rejects two dots in a row anywhere, so "a..b.png" fails too.
    return name.find("..") == std::string::npos;
}

std::string qv_presetImageFilename(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // The last dot counts: "a.b.png" gives "a.bPreset.png". A leading dot is not an extension, so
    // the suffix goes at the end.
    if (dot == std::string::npos || dot == 0) return name + "Preset";
    return name.substr(0, dot) + "Preset" + name.substr(dot);
}

pf::Status qv_checkToneImageName(const std::string& name) {
    if (!qv_isToneImageName(name)) return toneImageError("\"" + name + "\" is not the name of a bundle image");
    const pf::Bundle bundle = pf::Bundle::main();
    // Any dot counts as an extension, so "Film.v2" is looked up exactly as written, while "Film"
    // is tried as png and then jpg.
    const bool hasExtension = name.find('.') != std::string::npos;
    const bool found = hasExtension ? bundle.pathForResource(name).has_value()
                                    : (bundle.pathForResource(name, "png") || bundle.pathForResource(name, "jpg"));
    // Said as every shipped file that is not there is: "“Name.png” is missing from the application's files".
    if (!found)
        return hasExtension ? mv_missingResourceError(name) : mv_missingResourceError(name + ".png", {name + ".jpg"});
    return {};
}

pf::Result<std::shared_ptr<pf::Image>> qv_loadToneImage(const std::shared_ptr<MVImageLoader>& loader,
                                                        const std::string& name) {
    if (auto checked = qv_checkToneImageName(name); !checked) return checked.error();
    auto image = (loader ? loader : MVImageLoader::sharedInstance())->imageNamed(name);
    // A file can exist and still fail to load, so this is reported separately from a missing one.
    if (!image) return toneImageError("The image \"" + name + "\" cannot be loaded");
    return image;
}

std::shared_ptr<MVImageLoader> qv_toneImageLoader() {
    std::shared_ptr<MVImageLoader> loader;
    // Either step may yield nothing, no injector or no loader from it; both end at the shared
    // loader.
    if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
    return loader ? loader : MVImageLoader::sharedInstance();
}
