/*
 * Drives the share screen: it gathers the assets to share, works out which sharers can take them,
 * runs the chosen one and reports how it ended. assetsToShare_ is the central state; after
 * construction each change to it here is followed by updateSharersWithNewAssets, which carries the
 * list to the sharer provider, the available classes and the view models. A tap in the strip
 * creates sharer_, which receives this controller as its delegate for presenting and dismissing
 * screens. The outcome passes through sharerDidFinish for logging and, if called for, an alert.
 */
#include "app/export/share/QVExportViewController.h"

#include <algorithm>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/sharers/QVAvailableSharerClassesCollection.h"
#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/export/sharers/QVProjectSharer.h"
#include "app/export/sharers/QVSharerProvider.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/collections/QVActiveAlbums.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/services/DocumentInteractionController.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ProgressView.h"

std::shared_ptr<QVExportViewController> QVExportViewController::initWithTopBarView(std::shared_ptr<pf::View> topBarView) {
    auto controller = std::make_shared<QVExportViewController>(std::move(topBarView));
    return controller;
}

QVExportViewController::QVExportViewController(std::shared_ptr<pf::View> topBarView) : topBarView_(std::move(topBarView)) {
    // Without an injector the image loader falls back to the shared one, while mtlLoader_ and
    // activeAlbums_ stay null; buildPhotoViewController checks for missing albums. The two build
    // steps read these members, so they come last.
    if (auto injector = pf::Injector::defaultInjector()) {
        imageLoader_ = injector->get<MVImageLoader>();
        mtlLoader_ = injector->get<QVMTLLoader>();
        activeAlbums_ = injector->get<QVActiveAlbums>();
    }
    if (!imageLoader_) imageLoader_ = MVImageLoader::sharedInstance();
    buildSharersData();
    buildPhotoViewController();
}

QVExportViewController::~QVExportViewController() = default;

// --- Photos and sharers.

void QVExportViewController::buildSharersData() {
    assetsToShare_.clear();
    sharerViewModels_ = QVSharerViewModels::bundleSharerViewModels(mtlLoader_);
    MVAssert(sharerViewModels_ != nullptr, "The sharer list \"QVSharers\" could not be read");
    sharerProvider_ = std::make_shared<QVSharerProvider>(sharerViewModels_->sharerClasses());
    availableSharerClassesCollection_ =
        std::make_shared<QVAvailableSharerClassesCollection>(sharerViewModels_->sharerClasses());
    dataSource_ =
        QVSharersDataSource::initWithAvailableSharerClassesCollection(availableSharerClassesCollection_, sharerViewModels_);
    dataSource_->setImageLoader(imageLoader_);
}

void QVExportViewController::buildPhotoViewController() {
    auto injector = pf::Injector::defaultInjector();
    auto saved = QVBasicAssetCollectionProvider::providerWithAssetCollection(
        injector ? std::static_pointer_cast<pf::Object>(injector->get<QVSavedProjects>()) : nullptr);
    auto unsaved = QVBasicAssetCollectionProvider::providerWithAssetCollection(
        injector ? std::static_pointer_cast<pf::Object>(injector->get<QVUnsavedProjects>()) : nullptr);
    std::vector<std::shared_ptr<pf::Object>> providers;
    // The grid takes no two equal providers: each one is listed once, the projects first.
    auto append = [&providers](const std::shared_ptr<pf::Object>& provider) {
        if (!provider) return;
        for (const auto& listed : providers)
            if (listed->isEqual(*provider)) return;
        providers.push_back(provider);
    };
    // The first pass adds the project providers, the second the active albums in their order. A
    // project provider is skipped only while it equals the album at hand, so with both project
    // collections present, active albums saved and A give unsaved, saved, A, while A alone gives
    // saved, unsaved, A. Without active albums the list stays empty, projects included.
    if (activeAlbums_) {
        for (const auto& value : activeAlbums_->activeAlbumProviders()) {
            auto active = value.asObject();
            if (!active) continue;
            if (saved->assetCollection() && !saved->isEqual(*active)) append(saved);
            if (unsaved->assetCollection() && !unsaved->isEqual(*active)) append(unsaved);
        }
        for (const auto& value : activeAlbums_->activeAlbumProviders()) append(value.asObject());
    }
    photosViewController_ = QVPhotosViewController::make(QVCategory(QVCategoryMain), std::move(providers));
    photosViewController_->setShouldDisplayHeaderForAssetSections(true);
    photosViewController_->setAllowsMultipleSelection(true);
}

void QVExportViewController::setAssetToShare(std::shared_ptr<QVAssetFront> asset) {
    assetToShare_ = std::move(asset);
    // Starts the list over: photos picked earlier are dropped from it, and a null asset leaves it
    // empty.
    assetsToShare_.clear();
    if (assetToShare_) assetsToShare_.push_back(assetToShare_);
    updateSharersWithNewAssets();
}

void QVExportViewController::updateSharersWithNewAssets() {
    // The order matters: the provider must know the new assets before it is asked for its classes,
    // and updateSharerViewModels reads both the assets and the available classes.
    sharerProvider_->setAssets(assetsToShare_);
    availableSharerClassesCollection_->updateAvailableSharerClasses(sharerProvider_->availableSharerClasses());
    updateSharerViewModels();
}

void QVExportViewController::updateSharerViewModels() {
    const auto& available = availableSharerClassesCollection_->availableSharerClasses();
    std::vector<std::shared_ptr<QVSharerViewModel>> changed;
    for (const auto& model : sharerViewModels_->models()) {
        const QVSharerClass* kind = model->sharerClass();
        const bool enabled = kind && kind->isEnabledForAssets(sharerProvider_->assets());
        // Compared with the old state before setEnabled overwrites it. A model whose class is not
        // available now gets its new state without a reload, and a model without a class counts as
        // disabled.
        if (enabled != model->enabled() && std::find(available.begin(), available.end(), kind) != available.end())
            changed.push_back(model);
        model->setEnabled(enabled);
    }
    if (!changed.empty()) dataSource_->reloadDataForSharerViewModels(changed);
}

bool QVExportViewController::isSaveSharer() const {
    return std::dynamic_pointer_cast<QVCameraRollSharer>(sharer_) || std::dynamic_pointer_cast<QVProjectSharer>(sharer_);
}

bool QVExportViewController::assetToShareContainedInPhotosViewController() const {
    if (!assetToShare_) return false;
    for (const auto& asset : photosViewController_->allAssets()) {
        if (!asset) continue;
        if (asset->isEqual(*assetToShare_)) return true;
        // The asset may be a front over a photo of the grid, so its source is compared as well as
        // the asset itself.
        if (assetToShare_->sourceAsset() && asset->isEqual(*assetToShare_->sourceAsset())) return true;
    }
    return false;
}

void QVExportViewController::photosViewControllerDidSelectAsset(QVPhotosViewController&,
                                                                const std::shared_ptr<pf::Object>& asset) {
    if (!asset) return;
    assetsToShare_.push_back(QVAssetFront::frontWithSourceAsset(asset));
    updateSharersWithNewAssets();
}

void QVExportViewController::photosViewControllerDidDeselectAsset(QVPhotosViewController&,
                                                                  const std::shared_ptr<pf::Object>& asset) {
    if (!asset) return;
    // This front is obtained anew, so the listed one is found with isEqual rather than by pointer.
    // Every equal entry goes, the asset given by setAssetToShare included.
    auto front = QVAssetFront::frontWithSourceAsset(asset);
    std::erase_if(assetsToShare_, [&front](const std::shared_ptr<QVAssetFront>& listed) {
        return listed && listed->isEqual(*front);
    });
    updateSharersWithNewAssets();
}

void QVExportViewController::buttonPressed() {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Export.multipleImageSharingButton"));
    if (assetToShare_) {
        auto front = QVAssetFront::frontWithSourceAsset(assetToShare_);
        // An unedited asset that the grid does not list is taken out before several images are
        // picked, since it has no entry there to deselect. An edited one stays, and so does one
        // the grid lists. assetToShare_ itself is kept.
        if (!front->hasEdits() && !assetToShareContainedInPhotosViewController()) {
            std::erase(assetsToShare_, assetToShare_);
            updateSharersWithNewAssets();
        }
    }
    showMultipleImageSharing();
}

std::optional<bool> QVExportViewController::selectorViewShouldSelectItemAtIndexPath(QVSelectorView&,
                                                                                    pf::IndexPath path) {
    const QVSharerClass* kind = dataSource_->sharerClassAtIndexPath(path);
    // No item can be picked while several images are being saved, nor one whose sharer is missing
    // or disabled. selectSharerAtIndexPath relies on a class being there, as it asserts one for
    // the path.
    return kind && kind->isEnabledForAssets(sharerProvider_->assets()) && !savingMultipleImages_;
}

void QVExportViewController::selectorViewDidSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) {
    // The strip shows no lasting selection: each tap starts a share.
    view.deselectItemAtIndexPath(path, false);
    selectSharerAtIndexPath(path);
}

void QVExportViewController::selectSharerAtIndexPath(pf::IndexPath path) {
    const QVSharerClass* kind = dataSource_->sharerClassAtIndexPath(path);
    MVParameterAssert(kind != nullptr, "sharerClass");
    // Kept in a member because the share can outlast this call, and the later logging and the
    // placing of the document menu ask it for its class. It must be set before isSaveSharer looks
    // at it.
    sharer_ = sharerProvider_->createSharer(*kind);
    // A share that fails or is cancelled leaves this event without a matching end, which
    // logWithSuccess posts only on success.
    QVEventBus::post(QVShareEvent::shareStarted(kind->name(), assetsToShare_.size()));
    if (isSaveSharer()) {
        saveToDevice();
    } else {
        shareLoadingProgressView_->setProgress(0);
        share();
    }
}

void QVExportViewController::share() {
    if (!sharer_) return;
    // The controller holds the sharer, so a strong reference in its completion could keep both
    // alive. When the screen is gone the outcome is dropped, logging included.
    auto weak = weakSelf();
    sharer_->shareWithCompletion(
        [weak](bool success, const std::optional<pf::Error>& error) {
            auto strong = weak.lock();
            if (!strong) return;
            // A save that stops before its last photo leaves the saving state as a finished one
            // would.
            if (!success && strong->savingMultipleImages_) strong->endMultipleImagesSaving();
            strong->sharerDidFinish(success, error, {});
        },
        std::dynamic_pointer_cast<QVSharerDelegate>(shared_from_this()));
}

void QVExportViewController::sharerDidFinish(bool success, const std::optional<pf::Error>& error, Completion then) {
    logWithSuccess(success, error);
    // Logging comes first for every outcome. The continuation goes to the alert when one is shown
    // and runs at once otherwise; reading *error is valid because shouldShowFailure returns false
    // without one.
    if (!success && shouldShowFailure(error)) {
        showShareFailure(*error, std::move(then));
        return;
    }
    if (then) then();
}

bool QVExportViewController::shouldShowFailure(const std::optional<pf::Error>& error) {
    // No error: the user's own choice (a mail kept as a draft, a composer closed), nothing went
    // wrong. A cancellation is the user's choice too.
    if (!error) return false;
    // Both parts are compared, as another domain may use the same number for a real failure.
    return !(error->domain() == QVErrorDomain && error->code() == QVErrorCodeCancelled);
}

void QVExportViewController::logWithSuccess(bool success, const std::optional<pf::Error>& error) {
    if (success) {
        const std::string name = sharer_ ? sharer_->className() : std::string();
        const QVSharerClass* kind = sharer_ ? QVSharer::sharerClassForClass(sharer_->objectClass()) : nullptr;
        // Falls back to the object's class name when no sharer class is found for it, and to an
        // empty name without a sharer. The count is that of the list now, not at the start.
        QVEventBus::post(QVShareEvent::shareEnded(kind ? kind->name() : name, assetsToShare_.size()));
    } else if (error && error->code() == 0) {
        MVLogWarning("Cancelled sharing");
    } else if (error) {
        MVLogError("Error while sharing: %s", qv_errorCauseDescription(*error).c_str());
    } else {
        MVLogError("Did not share");
    }
}

// --- Presenting for the sharer.

void QVExportViewController::presentViewController(std::shared_ptr<pf::ViewController> viewController,
                                                   std::function<void()> completion) {
    MVAssert(pf::RunLoop::isMainThread(), "[NSThread isMainThread]");
    MVParameterAssert(viewController != nullptr, "viewController");
    // Remembered so that dismissSharerViewControllerWithCompletion can find it, and held weakly,
    // so it does not keep a closed screen alive. A later presentation replaces it.
    sharerPresentedViewController_ = viewController;
    pf::ViewController::presentViewController(viewController, true, std::move(completion));
}

void QVExportViewController::presentDocumentInteractionController(
    std::shared_ptr<pf::DocumentInteractionController> controller, std::function<void(const pf::Error&)> completion) {
    MVAssert(pf::RunLoop::isMainThread(), "[NSThread isMainThread]");
    // The menu is anchored to the sharer's cell in this view's coordinates. The rect stays zero
    // when there is no sharer, its class has no item, or its cell is not available.
    pf::Rect rect = pf::Rect::zero();
    if (sharer_) {
        const QVSharerClass* kind = QVSharer::sharerClassForClass(sharer_->objectClass());
        if (auto path = kind ? dataSource_->indexPathForSharerClass(kind) : std::nullopt)
            if (auto cell = sharersSelectorView_->cellForItemAtIndexPath(*path))
                rect = cell->convertRectToView(cell->bounds(), view().get());
    }
    const bool shown = controller && controller->presentOpenInMenuFromRect(rect, view(), true);
    // The completion is called here only on failure; a null controller counts as one.
    if (!shown && completion) {
        pf::Dictionary info;
        info.set("document interaction", pf::Value("could not be presented."));
        completion(pf::Error(QVErrorDomain, QVErrorCodeExternalApplicationFailed, pf::Value(std::move(info))));
    }
}

void QVExportViewController::dismissSharerViewControllerWithCompletion(std::function<void()> completion) {
    MVAssert(pf::RunLoop::isMainThread(), "[NSThread isMainThread]");
    // The screen's topmost ancestor presented it: it goes from there.
    auto presented = sharerPresentedViewController_.lock();
    sharerPresentedViewController_.reset();
    // A screen already closed by other means still lets the caller go on, as the completion runs
    // at once. The same holds for a second call, since the reference was cleared above.
    if (!presented || !presented->presentingViewController()) {
        if (completion) completion();
        return;
    }
    presented->dismissViewController(true, std::move(completion));
}

void QVExportViewController::presentSharerAlert(std::shared_ptr<QVAlertViewController> alert) {
    MVAssert(pf::RunLoop::isMainThread(), "[NSThread isMainThread]");
    presentViewController(std::move(alert), {});
}

// --- Closing requests.

void QVExportViewController::featureTopBarDidRejectChanges(QVFeatureTopBarView&) {
    if (auto delegate = this->delegate()) delegate->exportViewControllerDidClose(*this);
}

void QVExportViewController::touchesBegan(const pf::TouchList&, pf::Event*) {
    // While several images are being shared a touch must not close the screen; otherwise a touch
    // that reaches this handler asks the delegate to close it.
    if (sharingMultipleImages_) return;
    if (auto delegate = this->delegate()) delegate->exportViewControllerDidClose(*this);
}

// --- Metrics.

const pf::Screen& QVExportViewController::metricsScreen() const {
    // viewIfLoaded is used so that asking for a size does not load the view; until it sits in a
    // window with a screen, the main screen is measured.
    if (auto root = viewIfLoaded())
        if (auto window = root->window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

pf::Size QVExportViewController::portraitSharerItemSize() const {
    // Keyed by screen height and built once for all controllers, as the table is a function
    // static; the entry for 667 is 69 × 85.
    static const pf::Dictionary table = qv_heightTable({{480, pf::Value::fromStruct(pf::Size{71, 85})},
                                                        {568, pf::Value::fromStruct(pf::Size{71, 85})},
                                                        {667, pf::Value::fromStruct(pf::Size{69, 85})},
                                                        {736, pf::Value::fromStruct(pf::Size{74, 100})},
                                                        {1024, pf::Value::fromStruct(pf::Size{90, 100})}});
    return qv_sizeForHeight(metricsScreen(), table);
}

pf::Size QVExportViewController::landscapeSharerItemSize() const {
    static const pf::Dictionary table = qv_heightTable({{480, pf::Value::fromStruct(pf::Size{85, 71})},
                                                        {568, pf::Value::fromStruct(pf::Size{85, 72})},
                                                        {667, pf::Value::fromStruct(pf::Size{87, 70})},
                                                        {736, pf::Value::fromStruct(pf::Size{93, 76})}});
    return qv_sizeForHeight(metricsScreen(), table);
}

double QVExportViewController::savedLabelHeight() const {
    static const pf::Dictionary table = qv_heightTable({{736, pf::Value(44.0)}, {1024, pf::Value(50.0)}});
    return qv_floatForHeight(metricsScreen(), table);
}

double QVExportViewController::savedLabelFontSize() const {
    // Uses the same two heights as savedLabelHeight, so size 16 text goes with a label 44 high and
    // size 18 with one 50 high; change the two tables together.
    static const pf::Dictionary table = qv_heightTable({{736, pf::Value(16.0)}, {1024, pf::Value(18.0)}});
    return qv_floatForHeight(metricsScreen(), table);
}

pf::Color QVExportViewController::selectorBackgroundColor() {
    return qv_backgroundColor().withAlpha(0.85);
}

pf::Color QVExportViewController::imageOverlayBackgroundColor() {
    // More transparent than the selector's 0.85, so more of what lies behind shows through.
    return qv_backgroundColor().withAlpha(0.7);
}
