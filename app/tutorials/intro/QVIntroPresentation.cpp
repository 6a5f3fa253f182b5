/*
 * Stores the intro's texts already localized and checks a presentation before it can be used.
 * Loading goes through the model loader; the field descriptions send each text through its setter,
 * which looks up the key and stores the result inside changeValue. A presentation passes didLoad
 * with at least one page and no null page, so later code can use the pages directly.
 */
#include "app/tutorials/intro/QVIntroPresentation.h"

#include <exception>

#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/menu/model/QVMenuItem.h"

namespace {

// An absent key stays absent instead of becoming an empty text, so callers can still tell the two
// apart.
std::optional<std::string> qvIntroLocalized(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    return qv_menuLocalizedString(*key);
}

}  // namespace

// The argument is a key, while title() returns the looked-up text; passing that text back in would
// look it up again. The lookup comes before changeValue, so the change covers just the assignment.
void QVIntroScreenModel::setTitle(const std::optional<std::string>& key) {
    auto text = qvIntroLocalized(key);
    changeValue("title", [&] { title_ = std::move(text); });
}

void QVIntroScreenModel::setBodyText(const std::optional<std::string>& key) {
    auto text = qvIntroLocalized(key);
    changeValue("bodyText", [&] { bodyText_ = std::move(text); });
}

// No video gives two empty strings. "clip." gives "clip" without an extension, and ".mp4" gives an
// empty name with "mp4".
std::pair<std::string, std::string> QVIntroScreenModel::videoNameAndExtension() const {
    const std::string file = video().value_or("");
    const auto dot = file.rfind('.');
    if (dot == std::string::npos) return {file, ""};
    return {file.substr(0, dot), file.substr(dot + 1)};
}

// Both fields write through the setters, so a value assigned by field name is localized like one
// set in code.
void QVIntroScreenModel::describe(pf::ClassDescription<QVIntroScreenModel>& d) {
    d.field(
         "title", [](const QVIntroScreenModel& m) { return m.title(); },
         [](QVIntroScreenModel& m, std::optional<std::string> key) { m.setTitle(key); })
        .field(
            "bodyText", [](const QVIntroScreenModel& m) { return m.bodyText(); },
            [](QVIntroScreenModel& m, std::optional<std::string> key) { m.setBodyText(key); });
}

void QVIntroPresentation::setTitle(const std::optional<std::string>& key) {
    auto text = qvIntroLocalized(key);
    changeValue("title", [&] { title_ = std::move(text); });
}

void QVIntroPresentation::setFinishButtonText(const std::optional<std::string>& key) {
    auto text = qvIntroLocalized(key);
    changeValue("finishButtonText", [&] { finishButtonText_ = std::move(text); });
}

pf::Status QVIntroPresentation::didLoad() {
    // An empty list would pass the loop below, so it has to be refused here.
    if (screens().empty())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, std::string("The intro presentation has no screens."));
    for (const auto& screen : screens())
        if (!screen)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                             std::string("The intro presentation has a screen that is not an object."));
    return {};
}

pf::Result<std::shared_ptr<QVIntroPresentation>> QVIntroPresentation::load(const QVMTLLoader& loader) {
    // A file that cannot be read comes back as the loader's error, naming the file and the cause.
    auto loaded = loader.loadModelNamed(ResourceName, staticClass());
    if (!loaded) return loaded.error();
    // The cast gives null for a null model as well as for one of another class, so a successful
    // result holds a real presentation.
    auto model = std::dynamic_pointer_cast<QVIntroPresentation>(std::move(loaded).value());
    if (!model)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, std::string("The intro presentation cannot be read."));
    return model;
}

void QVIntroPresentation::describe(pf::ClassDescription<QVIntroPresentation>& d) {
    d.field(
         "title", [](const QVIntroPresentation& m) { return m.title(); },
         [](QVIntroPresentation& m, std::optional<std::string> key) { m.setTitle(key); })
        .field(
            "finishButtonText", [](const QVIntroPresentation& m) { return m.finishButtonText(); },
            [](QVIntroPresentation& m, std::optional<std::string> key) { m.setFinishButtonText(key); });
}
