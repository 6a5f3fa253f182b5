/*
 * Moves the projects behind the chosen photos from the unsaved store to the saved one.
 * isEnabledForAssets decides beforehand whether the photos qualify; shareWithCompletion then
 * replaces the base's image loading with a plain loop over the assets and ends in share, which
 * reports the outcome. The completion has run by the time that call returns.
 */
#include "app/export/sharers/QVProjectSharer.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/runtime/Injector.h"
#include "app/foundation/localization/QVError.h"

void QVProjectSharer::describe(pf::ClassDescription<QVProjectSharer>& d) {
    d.inject("savedProjects", &QVProjectSharer::savedProjects_);
    d.inject("unsavedProjects", &QVProjectSharer::unsavedProjects_);
}

std::shared_ptr<QVProject> QVProjectSharer::projectFromAsset(const QVAssetFront& asset) {
    return std::dynamic_pointer_cast<QVProject>(asset.representativeAsset());
}

bool QVProjectSharer::isEnabledForAssets(const QVSharerAssets& assets) {
    auto injector = pf::Injector::defaultInjector();
    auto saved = injector ? injector->get<QVSavedProjects>() : nullptr;
    // Without an injector or a saved store the pointer is null and the already-saved test is
    // skipped; photos still need edits.
    return isEnabledForAssets(assets, saved.get());
}

bool QVProjectSharer::isEnabledForAssets(const QVSharerAssets& assets, const QVSavedProjects* savedProjects) {
    if (!QVSharer::isEnabledForAssets(assets)) return false;
    for (const auto& asset : assets) {
        if (!asset || !asset->hasEdits()) return false;
        auto project = projectFromAsset(*asset);
        if (project && savedProjects && savedProjects->contains(*project)) return false;
    }
    return true;
}

void QVProjectSharer::shareWithCompletion(QVSharerCompletion completion,
                                          const std::shared_ptr<QVSharerDelegate>& delegate) {
    beginShare(std::move(completion), delegate);
    for (std::size_t i = 0; i < assets().size(); ++i) {
        MVParameterAssert(assets()[i] && assets()[i]->hasEdits(), "Cannot save non-edited projects");
        auto project = projectFromAsset(*assets()[i]);
        if (!project) continue;
        // Adding comes before removing, so a project is never missing from both stores. This needs
        // an injected savedProjects_, whereas unsavedProjects_ may be null. With three projects
        // and the second refused, the first and third are still saved and the share ends with the
        // second's error.
        if (auto added = savedProjects_->addProject(project); !added) {
            // Still among the unsaved projects: nothing is lost.
            MVLogError("Could not save the project %s: %s", project->description().c_str(),
                       qv_errorCauseDescription(added.error()).c_str());
            if (!error_) error_ = added.error();
            continue;
        }
        if (unsavedProjects_) {
            // A failed removal is only logged: the project is saved by now, so it neither sets
            // error_ nor holds back the progress report.
            if (auto removed = unsavedProjects_->removeProject(project); !removed)
                MVLogError("Could not remove the saved project from the unsaved ones: %s",
                           qv_errorCauseDescription(removed.error()).c_str());
        }
        if (auto d = this->delegate(); d && d->respondsToAssetProcessed()) d->assetProcessed(i);
    }
    share();
}

void QVProjectSharer::share() {
    if (error_)
        callCompletion(false, error_);
    else
        callCompletion(true, std::nullopt);
}
