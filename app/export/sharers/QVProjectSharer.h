#pragma once

#include <memory>
#include <optional>

#include "app/export/sharers/QVSharer.h"

class QVProject;
class QVSavedProjects;
class QVUnsavedProjects;

// Files the projects of the shared photos among the saved projects and takes them out of the
// unsaved ones, in one call, without loading or encoding an image. Offered only when every photo
// has edits and none of their projects is saved yet. A project the store refuses to file stays
// among the unsaved ones, and the share ends with that error.
class QVProjectSharer : public QVSharer {
    PF_CLASS(QVProjectSharer, QVSharer)
public:
    using QVSharer::QVSharer;

    static std::string name() { return "Save project"; }
    static bool isAvailable() { return true; }
    // Saved projects from the default injector.
    static bool isEnabledForAssets(const QVSharerAssets& assets);
    static bool isEnabledForAssets(const QVSharerAssets& assets, const QVSavedProjects* savedProjects);
    // The asset's representative project; null for a photo without one.
    static std::shared_ptr<QVProject> projectFromAsset(const QVAssetFront& asset);

    void shareWithCompletion(QVSharerCompletion completion, const std::shared_ptr<QVSharerDelegate>& delegate) override;

    const std::shared_ptr<QVSavedProjects>& savedProjects() const { return savedProjects_; }
    const std::shared_ptr<QVUnsavedProjects>& unsavedProjects() const { return unsavedProjects_; }

    static void describe(pf::ClassDescription<QVProjectSharer>& d);

protected:
    void share() override;

private:
    std::shared_ptr<QVSavedProjects> savedProjects_;
    std::shared_ptr<QVUnsavedProjects> unsavedProjects_;
    std::optional<pf::Error> error_;
};
