/*
 * Chooses the asset that stands for a picked photo and keeps that choice current. setup() fills in
 * the services, makes the first choice, then subscribes to key-project and project events and, for
 * a project source, to that project's version. Key-project events and version changes lead back to
 * updateRepresentativeAsset(), whose result goes through setRepresentativeAsset() to a fresh
 * version observation; project events touch only the unsaved flag. Image requests go to the
 * current choice.
 */
#include "app/library/assets/QVAssetFront.h"

#include <algorithm>

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVKeyProjectEvent.h"
#include "app/foundation/events/QVProjectEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "platform/runtime/Injector.h"

void QVAssetFront::describe(pf::ClassDescription<QVAssetFront>& d) {
    d.property("representativeAsset", &QVAssetFront::representativeAsset)
        .property("hasEdits", &QVAssetFront::hasEdits)
        .property("isUnsavedProject", &QVAssetFront::isUnsavedProject)
        .property("version", &QVAssetFront::version);
}

QVAssetFront::~QVAssetFront() {
    projectVersionObservation_.remove();
    sourceHasEditsObservation_.remove();
    if (bus_) bus_->removeObserverForClass(this, nullptr);
}

std::shared_ptr<QVAssetFront> QVAssetFront::frontWithSourceAsset(std::shared_ptr<pf::Object> sourceAsset,
                                                                 std::shared_ptr<QVKeyProjects> keyProjects,
                                                                 std::shared_ptr<QVSavedProjects> savedProjects,
                                                                 std::shared_ptr<QVEventBus> bus) {
    auto front = std::make_shared<QVAssetFront>();
    front->keyProjects_ = std::move(keyProjects);
    front->savedProjects_ = std::move(savedProjects);
    front->bus_ = std::move(bus);
    front->assignSourceAsset(std::move(sourceAsset));
    // Runs only once make_shared owns the front, because setup() calls shared_from_this(), which
    // throws inside a constructor. The services set above are kept; setup() fills in the null
    // ones.
    front->setup();
    return front;
}

void QVAssetFront::assignSourceAsset(std::shared_ptr<pf::Object> asset) {
    // Fronts never nest.
    if (auto front = std::dynamic_pointer_cast<QVAssetFront>(asset)) asset = front->sourceAsset();
    setSourceAsset(std::move(asset));
}

pf::Status QVAssetFront::didLoad() {
    if (!sourceAsset() || !dynamic_cast<const QVAsset*>(sourceAsset().get()))
        return qv_errorWithCode(QVErrorCodeInvalidData, "A stored photo has no source asset");
    // A stored front is itself a QVAsset and passes the check above, so the loaded value goes
    // through assignSourceAsset() to be unwrapped.
    assignSourceAsset(sourceAsset());
    setup();
    return {};
}

void QVAssetFront::setup() {
    auto injector = pf::Injector::defaultInjector();
    if (!keyProjects_) keyProjects_ = injector->get<QVKeyProjects>();
    if (!savedProjects_) savedProjects_ = injector->get<QVSavedProjects>();
    if (!bus_) bus_ = QVEventBus::instance();

    // Comes before the unsaved flag, which is judged by the representative asset.
    updateRepresentativeAsset();
    auto self = std::static_pointer_cast<QVAssetFront>(shared_from_this());
    bus_->observeClass(&QVKeyProjectEvent::staticClass(), self, "keyProjectChanged:", &QVAssetFront::keyProjectChanged);
    auto* project = dynamic_cast<const QVProject*>(representativeAsset_.get());
    // True for everything but a project in savedProjects_, so a plain photo gives true as well.
    setIsUnsavedProject(!(project && savedProjects_ && savedProjects_->contains(*project)));
    bus_->observeClass(&QVProjectEvent::staticClass(), self, "projectsChanged:", &QVAssetFront::projectsChanged);
    observeProjectHasEdits();
}

// Needed beside projectVersionObservation_, which follows the representative only. Say project P,
// made from photo A, has no edits and no key project: A represents it. When a version change
// brings edits, sourceHadEdits_ goes from false to true and P is picked; further edits leave the
// flag true and are skipped here.
void QVAssetFront::observeProjectHasEdits() {
    auto project = std::dynamic_pointer_cast<QVProject>(sourceAsset());
    if (!project) return;
    // A project's edits change only with its version; the front acts when they really change.
    sourceHadEdits_ = project->hasEdits();
    std::weak_ptr<QVAssetFront> weakSelf = std::static_pointer_cast<QVAssetFront>(shared_from_this());
    std::weak_ptr<QVProject> weakProject = project;
    sourceHasEditsObservation_ =
        project->observe("version", pf::ObservingOptions::None, [weakSelf, weakProject](const pf::KeyValueChange&) {
            auto self = weakSelf.lock();
            auto source = weakProject.lock();
            if (!self || !source) return;
            const bool hasEdits = source->hasEdits();
            if (hasEdits == self->sourceHadEdits_) return;
            self->sourceHadEdits_ = hasEdits;
            self->updateRepresentativeAsset();
        });
}

void QVAssetFront::keyProjectChanged(const std::shared_ptr<QVKeyProjectEvent>& event) {
    // Matched against the source asset because key projects are looked up by it; the
    // representative may already be another project.
    if (!event || !event->asset() || !sourceAsset() || !event->asset()->isEqual(*sourceAsset())) return;
    updateRepresentativeAsset();
}

void QVAssetFront::projectsChanged(const std::shared_ptr<QVProjectEvent>& event) {
    if (!event || !event->project() || !representativeAsset_ || !savedProjects_) return;
    if (!event->project()->isEqual(*representativeAsset_)) return;
    if (event->assetCollection().get() != savedProjects_.get()) return;
    if (event->type() == QVProjectEvent::Removed)
        setIsUnsavedProject(true);
    else if (event->type() == QVProjectEvent::Added)
        setIsUnsavedProject(false);
}

void QVAssetFront::updateRepresentativeAsset() {
    std::shared_ptr<pf::Object> chosen;
    if (keyProjects_) chosen = keyProjects_->keyProjectForAsset(sourceAsset());
    if (!chosen) {
        auto project = std::dynamic_pointer_cast<QVProject>(sourceAsset());
        // A project with neither edits nor a source asset has no photo to fall back on, so it
        // represents itself.
        if (project && !project->hasEdits() && project->sourceAsset())
            chosen = project->sourceAsset();
        else
            chosen = sourceAsset();
    }
    setRepresentativeAsset(std::move(chosen));
}

void QVAssetFront::setRepresentativeAsset(std::shared_ptr<pf::Object> asset) {
    // An equal new object does not replace the held one. This return also ends the cycle through
    // observeVersionUpdatesForAsset() and updateHasEdits() back to updateRepresentativeAsset(),
    // once the repeated choice is the asset just set.
    if (asset == representativeAsset_ || (asset && representativeAsset_ && asset->isEqual(*representativeAsset_)))
        return;
    changeValue("representativeAsset", [&] { representativeAsset_ = asset; });
    // The new observation starts (and its first report is handled) before the old one ends.
    auto previous = std::move(projectVersionObservation_);
    observeVersionUpdatesForAsset(asset);
    previous.remove();
}

void QVAssetFront::observeVersionUpdatesForAsset(const std::shared_ptr<pf::Object>& asset) {
    auto project = std::dynamic_pointer_cast<QVProject>(asset);
    if (!project) {
        // Only projects have a version to follow here; switching to a photo clears hasEdits but
        // leaves the front's version as it was.
        projectVersionObservation_ = pf::Observation();
        updateHasEdits();
        return;
    }
    std::weak_ptr<QVAssetFront> weakSelf = std::static_pointer_cast<QVAssetFront>(shared_from_this());
    projectVersionObservation_ = project->observe(
        "version", pf::ObservingOptions::Initial | pf::ObservingOptions::Old | pf::ObservingOptions::New,
        [weakSelf](const pf::KeyValueChange& change) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The Initial report has no old value and counts, so a front at version 0 goes to 1 as
            // soon as a project takes over. A later report of 5 to 6 makes it 2; one of 5 to 5 is
            // dropped.
            if (!change.oldValue.isNil() && change.oldValue == change.newValue) return;
            self->incrementVersion();
            self->updateHasEdits();
        });
}

void QVAssetFront::updateHasEdits() {
    if (auto project = std::dynamic_pointer_cast<QVProject>(representativeAsset_)) {
        setHasEdits(project->hasEdits());
        // A project that has lost its edits may have to hand over to its source photo, so the
        // choice is made again after each report.
        updateRepresentativeAsset();
    } else {
        setHasEdits(false);
    }
}

void QVAssetFront::setHasEdits(bool hasEdits) {
    if (hasEdits == hasEdits_) return;
    changeValue("hasEdits", [&] { hasEdits_ = hasEdits; });
}

void QVAssetFront::setIsUnsavedProject(bool unsaved) {
    if (unsaved == isUnsavedProject_) return;
    changeValue("isUnsavedProject", [&] { isUnsavedProject_ = unsaved; });
}

void QVAssetFront::incrementVersion() {
    changeValue("version", [&] { ++version_; });
}

// The asset is held as a pf::Object, so the cast crosses to its QVAsset side. The pointer is
// borrowed: a change of representative may release the object.
const QVAsset* QVAssetFront::representative() const {
    return dynamic_cast<const QVAsset*>(representativeAsset_.get());
}

std::shared_ptr<QVImageRequestOperation> QVAssetFront::thumbnailImageWithSize(
    pf::Size size, QVImageRequestSuccessBlock success, QVImageRequestFailureBlock failure) const {
    const QVAsset* asset = representative();
    // Without a representative the caller gets null and neither block is called.
    return asset ? asset->thumbnailImageWithSize(size, std::move(success), std::move(failure)) : nullptr;
}

std::shared_ptr<QVImageRequestOperation> QVAssetFront::imageWithMaximalDimension(
    double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
    QVImageRequestFailureBlock failure) const {
    const QVAsset* asset = representative();
    return asset ? asset->imageWithMaximalDimension(maximalDimension, maximalPixelCount, std::move(success),
                                                    std::move(failure))
                 : nullptr;
}

// Taken from the source, so it stays the same when a key project takes over.
pf::Value QVAssetFront::assetIdentifier() const {
    const auto* asset = dynamic_cast<const QVAsset*>(sourceAsset().get());
    return asset ? asset->assetIdentifier() : pf::Value::null();
}

pf::Value QVAssetFront::availableThumbnailSizes() const {
    const QVAsset* asset = representative();
    return asset ? asset->availableThumbnailSizes() : pf::Value::null();
}

bool QVAssetFront::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    if (!representativeAsset_) return false;
    // Fronts over different sources are equal when equal assets represent them; a front without a
    // representative equals only itself.
    if (const auto* front = dynamic_cast<const QVAssetFront*>(&other))
        return front->representativeAsset_ && representativeAsset_->isEqual(*front->representativeAsset_);
    return representativeAsset_->isEqual(other);
}

// Built from what isEqual() compares, as equal objects need equal hashes; it can therefore change
// with the representative asset.
std::size_t QVAssetFront::hash() const {
    return representativeAsset_ ? representativeAsset_->hash() : 0;
}
