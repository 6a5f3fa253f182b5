/*
 * Loads the bundled sharer list and reduces it to the entries whose kind is known, so callers get
 * a list object even when reading fails.
 */
#include "app/export/sharers/QVSharerViewModels.h"

#include <exception>

#include "MVKit/MVLogger.h"
#include "app/export/sharers/QVSharer.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<QVSharerViewModels> QVSharerViewModels::bundleSharerViewModels(std::shared_ptr<QVMTLLoader> loader) {
    if (!loader) {
        auto injector = pf::Injector::defaultInjector();
        loader = injector ? injector->get<QVMTLLoader>() : nullptr;
        // Covers both a missing injector and one that supplies no loader.
        if (!loader) loader = std::make_shared<QVMTLLoader>();
    }
    // The list ships with the application; one that cannot be read (edited by hand, cut short)
    // leaves the share screen without sharers rather than stopping the program.
    if (auto models = loader->modelNamed<QVSharerViewModels>("QVSharers")) return models;
    return std::make_shared<QVSharerViewModels>();
}

pf::Status QVSharerViewModels::didLoad() {
    std::vector<std::shared_ptr<QVSharerViewModel>> kept;
    for (const auto& model : models()) {
        // Relies on the entries having looked up their kinds before the list's own didLoad runs.
        if (model && model->sharerClass())
            kept.push_back(model);
        else
            MVLogError("Skipping the sharer list entry \"%s\": no registered sharer of that class",
                       model ? model->sharerClassName().c_str() : "(null)");
    }
    // The list is replaced only if something was dropped: five entries with one unknown class
    // become four, in the same order.
    if (kept.size() != models().size()) setModels(std::move(kept));
    return {};
}

std::vector<const QVSharerClass*> QVSharerViewModels::sharerClasses() const {
    std::vector<const QVSharerClass*> classes;
    // Entries without a kind are skipped here too, because a list filled through setModels need
    // not have passed didLoad. The result can then be shorter than models(), so do not match the
    // two by index.
    for (const auto& model : models())
        if (model && model->sharerClass()) classes.push_back(model->sharerClass());
    return classes;
}
