#pragma once

#include <cstdint>
#include <memory>

#include "app/library/assets/QVAsset.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/Observation.h"

class QVEventBus;
class QVKeyProjectEvent;
class QVKeyProjects;
class QVProjectEvent;
class QVSavedProjects;

// A photo as the application passes it around: the asset the user picked (the source asset) and
// the asset that stands for it now (the representative asset): the photo's key project, else an
// edited project itself, else (for a project without edits) the photo it was made from, else the
// source asset. Image requests go to the representative asset.
//
// `hasEdits`, `isUnsavedProject`, `version` and `representativeAsset` are observable: `version`
// grows when a project becomes representative and whenever that project's own version changes,
// so views showing the front reload then. Stored as its source asset alone; everything else is
// worked out again when it is read back. A front equals (and hashes like) its representative asset.
//
// Fronts live on the main thread, where projects change and events are posted.
class QVAssetFront : public pf::Model, public QVAsset {
    PF_CLASS(QVAssetFront, pf::Model)
public:
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Object>, sourceAsset, SourceAsset)

    QVAssetFront() = default;
    ~QVAssetFront() override;

    // A front over the asset (a front given is replaced by its source asset). Services not given
    // come from the default injector (the event bus: the shared bus).
    static std::shared_ptr<QVAssetFront> frontWithSourceAsset(std::shared_ptr<pf::Object> sourceAsset,
                                                              std::shared_ptr<QVKeyProjects> keyProjects = nullptr,
                                                              std::shared_ptr<QVSavedProjects> savedProjects = nullptr,
                                                              std::shared_ptr<QVEventBus> bus = nullptr);

    const std::shared_ptr<pf::Object>& representativeAsset() const { return representativeAsset_; }
    bool hasEdits() const { return hasEdits_; }
    bool isUnsavedProject() const { return isUnsavedProject_; }
    std::uint64_t version() const { return version_; }
    const std::shared_ptr<QVKeyProjects>& keyProjects() const { return keyProjects_; }
    const std::shared_ptr<QVSavedProjects>& savedProjects() const { return savedProjects_; }

    std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(pf::Size size, QVImageRequestSuccessBlock success,
                                                                    QVImageRequestFailureBlock failure) const override;
    std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(
        double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const override;
    // The source asset's identifier.
    pf::Value assetIdentifier() const override;
    pf::Value availableThumbnailSizes() const override;
    std::optional<std::uint64_t> assetVersion() const override { return version_; }

    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;
    // A stored front without a source asset fails to load; one that loads is set up afresh.
    pf::Status didLoad() override;

    static void describe(pf::ClassDescription<QVAssetFront>& d);

    void keyProjectChanged(const std::shared_ptr<QVKeyProjectEvent>& event);
    void projectsChanged(const std::shared_ptr<QVProjectEvent>& event);

private:
    void assignSourceAsset(std::shared_ptr<pf::Object> asset);
    void setup();
    void updateRepresentativeAsset();
    void setRepresentativeAsset(std::shared_ptr<pf::Object> asset);
    void observeVersionUpdatesForAsset(const std::shared_ptr<pf::Object>& asset);
    void observeProjectHasEdits();
    void updateHasEdits();
    void setHasEdits(bool hasEdits);
    void setIsUnsavedProject(bool unsaved);
    void incrementVersion();
    const QVAsset* representative() const;

    std::shared_ptr<QVKeyProjects> keyProjects_;
    std::shared_ptr<QVSavedProjects> savedProjects_;
    std::shared_ptr<QVEventBus> bus_;
    std::shared_ptr<pf::Object> representativeAsset_;
    bool hasEdits_ = false;
    bool isUnsavedProject_ = false;
    std::uint64_t version_ = 0;
    pf::Observation projectVersionObservation_;
    pf::Observation sourceHasEditsObservation_;
    bool sourceHadEdits_ = false;
};
