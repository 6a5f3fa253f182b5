#include "app/export/share/QVExportViewController.h"

#include <algorithm>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/QVExportTitles.h"
#include "app/export/sharers/QVAvailableSharerClassesCollection.h"
#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/export/sharers/QVMultipleImageSharingButton.h"
#include "app/export/sharers/QVProjectSharer.h"
#include "app/export/sharers/QVSharerProvider.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/collections/QVActiveAlbums.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/services/DocumentInteractionController.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/ProgressView.h"
#include "platform/ui/widgets/VisualEffectView.h"

namespace {

std::string qvExportLocalizedText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) return key;
    return tables->defaultTable()->localizedString(key).value_or(key);
}

void qvExportUsesConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Share screen layout: %s", s.error().debugDescription().c_str());
}

pf::Color qvExportMainColor() {
    return qv_colorForCategory(QVCategory(QVCategoryMain)).value_or(qv_backgroundColor());
}

}  // namespace

std::shared_ptr<QVExportViewController> QVExportViewController::initWithTopBarView(std::shared_ptr<pf::View> topBarView) {
    auto controller = std::make_shared<QVExportViewController>(std::move(topBarView));
    return controller;
}

QVExportViewController::QVExportViewController(std::shared_ptr<pf::View> topBarView) : topBarView_(std::move(topBarView)) {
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
    assetsToShare_.clear();
    if (assetToShare_) assetsToShare_.push_back(assetToShare_);
    updateSharersWithNewAssets();
}

void QVExportViewController::updateSharersWithNewAssets() {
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
    sharer_ = sharerProvider_->createSharer(*kind);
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
    return !(error->domain() == QVErrorDomain && error->code() == QVErrorCodeCancelled);
}

void QVExportViewController::logWithSuccess(bool success, const std::optional<pf::Error>& error) {
    if (success) {
        const std::string name = sharer_ ? sharer_->className() : std::string();
        const QVSharerClass* kind = sharer_ ? QVSharer::sharerClassForClass(sharer_->objectClass()) : nullptr;
        QVEventBus::post(QVShareEvent::shareEnded(kind ? kind->name() : name, assetsToShare_.size()));
    } else if (error && error->code() == 0) {
        MVLogWarning("Cancelled sharing");
    } else if (error) {
        MVLogError("Error while sharing: %s", error->debugDescription().c_str());
    } else {
        MVLogError("Did not share");
    }
}

// --- Presenting for the sharer.

void QVExportViewController::presentViewController(std::shared_ptr<pf::ViewController> viewController,
                                                   std::function<void()> completion) {
    MVAssert(pf::RunLoop::isMainThread(), "[NSThread isMainThread]");
    MVParameterAssert(viewController != nullptr, "viewController");
    sharerPresentedViewController_ = viewController;
    pf::ViewController::presentViewController(viewController, true, std::move(completion));
}

void QVExportViewController::presentDocumentInteractionController(
    std::shared_ptr<pf::DocumentInteractionController> controller, std::function<void(const pf::Error&)> completion) {
    MVAssert(pf::RunLoop::isMainThread(), "[NSThread isMainThread]");
    pf::Rect rect = pf::Rect::zero();
    if (sharer_) {
        const QVSharerClass* kind = QVSharer::sharerClassForClass(sharer_->objectClass());
        if (auto path = kind ? dataSource_->indexPathForSharerClass(kind) : std::nullopt)
            if (auto cell = sharersSelectorView_->cellForItemAtIndexPath(*path))
                rect = cell->convertRectToView(cell->bounds(), view().get());
    }
    const bool shown = controller && controller->presentOpenInMenuFromRect(rect, view(), true);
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
    if (sharingMultipleImages_) return;
    if (auto delegate = this->delegate()) delegate->exportViewControllerDidClose(*this);
}

// --- Metrics.

const pf::Screen& QVExportViewController::metricsScreen() const {
    if (auto root = viewIfLoaded())
        if (auto window = root->window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

pf::Size QVExportViewController::portraitSharerItemSize() const {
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
    static const pf::Dictionary table = qv_heightTable({{736, pf::Value(16.0)}, {1024, pf::Value(18.0)}});
    return qv_floatForHeight(metricsScreen(), table);
}

pf::Color QVExportViewController::selectorBackgroundColor() {
    return qv_backgroundColor().withAlpha(0.85);
}

pf::Color QVExportViewController::imageOverlayBackgroundColor() {
    return qv_backgroundColor().withAlpha(0.7);
}

// --- Views.

void QVExportViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setupViews();
}

void QVExportViewController::setupViews() {
    setupSharerTopBar();
    setupContainerView();
    setupSharersSelectorBackgroundView();
    setupSharersSelectorView();
    setupSaveLabel();
    setupMultipleImageSharingButton();
    setupImageOverlayView();
    setupSeparatorView();
    setupPhotosViewController();
    setupSavingProgressView();
    setupShareLoadingProgressView();
    view()->setExclusiveTouch(true);
    if (parentViewController()) updateSharerTopBarConstraints();
}

void QVExportViewController::setupSharerTopBar() {
    shareTopBarView_ = QVFeatureTopBarView::make(qvExportLocalizedText("Share"));
    shareTopBarView_->setColor(qv_inactiveColor());
    shareTopBarView_->setAcceptAlpha(0);
    shareTopBarView_->setArrowAlpha(0);
    shareTopBarView_->setAlpha(0);
    shareTopBarView_->setDelegate(std::dynamic_pointer_cast<QVFeatureTopBarViewDelegate>(shared_from_this()));
    qvExportUsesConstraints(*shareTopBarView_);
    view()->addSubview(shareTopBarView_);
}

void QVExportViewController::didMoveToParentViewController(pf::ViewController* parent) {
    QVViewController::didMoveToParentViewController(parent);
    if (parent && viewIfLoaded()) updateSharerTopBarConstraints();
}

void QVExportViewController::updateSharerTopBarConstraints() {
    if (!shareTopBarView_ || !topBarView_) return;
    qv_uninstallAllConstraints(*shareTopBarView_);
    pf::View* root = view().get();
    pf::View* mainBar = topBarView_.get();
    pf::View* bar = shareTopBarView_.get();
    (void)qv_makeDefaultConstraints(
        *bar,
        [root, mainBar, bar](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(bar->heightAnchor().constraintEqualTo(mainBar->heightAnchor()));
        },
        [root, mainBar, bar](QVConstraintMaker& make) {
            make.add(bar->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(bar->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(bar->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(bar->widthAnchor().constraintEqualTo(mainBar->widthAnchor()));
        });
}

void QVExportViewController::setupContainerView() {
    visibleContainerView_ = QVView::make();
    visibleContainerView_->setClipsToBounds(true);
    qvExportUsesConstraints(*visibleContainerView_);
    view()->addSubview(visibleContainerView_);
    pf::View* root = view().get();
    pf::View* bar = shareTopBarView_.get();
    pf::View* container = visibleContainerView_.get();
    (void)qv_makeDefaultConstraints(
        *container,
        [root, bar, container](QVConstraintMaker& make) {
            make.add(container->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(container->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(container->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(container->topAnchor().constraintEqualTo(bar->bottomAnchor()));
        },
        [root, bar, container](QVConstraintMaker& make) {
            make.add(container->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(container->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(container->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(container->leftAnchor().constraintEqualTo(bar->rightAnchor()));
        });
}

void QVExportViewController::setupSharersSelectorBackgroundView() {
    sharersSelectorBackgroundView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Light);
    sharersSelectorBackgroundView_->setHidden(true);
    qvExportUsesConstraints(*sharersSelectorBackgroundView_);
    visibleContainerView_->addSubview(sharersSelectorBackgroundView_);
    auto tint = pf::View::make();
    tint->setBackgroundColor(selectorBackgroundColor());
    qvExportUsesConstraints(*tint);
    const auto& content = sharersSelectorBackgroundView_->contentView();
    content->addSubview(tint);
    for (auto& constraint : {tint->leftAnchor().constraintEqualTo(content->leftAnchor()),
                             tint->rightAnchor().constraintEqualTo(content->rightAnchor()),
                             tint->topAnchor().constraintEqualTo(content->topAnchor()),
                             tint->bottomAnchor().constraintEqualTo(content->bottomAnchor())})
        if (pf::Status s = constraint->setActive(true); !s)
            MVLogError("Share screen layout: %s", s.error().debugDescription().c_str());
    updateSharerSelectorBackgroundViewConstraint();
}

void QVExportViewController::setupSharersSelectorView() {
    sharersSelectorView_ = QVSelectorView::make();
    sharersSelectorView_->setDelegate(std::dynamic_pointer_cast<QVSelectorViewDelegate>(shared_from_this()));
    sharersSelectorView_->setDataSource(dataSource_);
    sharersSelectorView_->setDelaysContentTouches(false);
    sharersSelectorView_->setHidden(true);
    sharersSelectorView_->setBackgroundColor(pf::Color::clear());
    updateSharersSelectorViewOrientation();
    qvExportUsesConstraints(*sharersSelectorView_);
    visibleContainerView_->addSubview(sharersSelectorView_);
    pf::View* strip = sharersSelectorView_.get();
    pf::View* backdrop = sharersSelectorBackgroundView_.get();
    auto same = [strip, backdrop](QVConstraintMaker& make) {
        make.add(strip->leftAnchor().constraintEqualTo(backdrop->leftAnchor()));
        make.add(strip->rightAnchor().constraintEqualTo(backdrop->rightAnchor()));
        make.add(strip->topAnchor().constraintEqualTo(backdrop->topAnchor()));
        make.add(strip->bottomAnchor().constraintEqualTo(backdrop->bottomAnchor()));
    };
    (void)qv_makeDefaultConstraints(*strip, same, same);
}

void QVExportViewController::setupSaveLabel() {
    saveLabel_ = pf::Label::make();
    saveLabel_->setFont(qv_lightItalicFontWithSize(savedLabelFontSize()));
    saveLabel_->setTextAlignment(pf::TextAlignment::Center);
    saveLabel_->setTextColor(pf::Color::white());
    saveLabel_->setBackgroundColor(qvExportMainColor());
    saveLabel_->setHidden(true);
    qvExportUsesConstraints(*saveLabel_);
    visibleContainerView_->addSubview(saveLabel_);
    pf::View* label = saveLabel_.get();
    pf::View* container = visibleContainerView_.get();
    const double height = savedLabelHeight();
    auto waiting = [label, container, height](QVConstraintMaker& make) {
        make.add(label->leftAnchor().constraintEqualTo(container->leftAnchor()));
        make.add(label->rightAnchor().constraintEqualTo(container->rightAnchor()));
        make.add(label->bottomAnchor().constraintEqualTo(container->topAnchor()));
        make.add(label->heightAnchor().constraintEqualToConstant(height));
    };
    (void)qv_makeDefaultConstraints(*label, waiting, waiting);
}

void QVExportViewController::setupMultipleImageSharingButton() {
    multipleImageSharingButton_ = QVMultipleImageSharingButton::make();
    multipleImageSharingButton_->setName(qvExportLocalizedText("Share multiple photos"));
    multipleImageSharingButton_->setIcon(imageLoader_ ? imageLoader_->imageNamed("ShareIconAdvanced") : nullptr);
    multipleImageSharingButton_->setBackgroundColor(qv_secondaryColorForCategory(QVCategory(QVCategoryMain)));
    auto weak = weakSelf();
    multipleImageSharingButton_->addAction(
        [weak](pf::Control&, pf::Event*) {
            if (auto strong = weak.lock()) strong->buttonPressed();
        },
        pf::ControlEventTouchUpInside);
    multipleImageSharingButton_->setHidden(true);
    qvExportUsesConstraints(*multipleImageSharingButton_);
    visibleContainerView_->addSubview(multipleImageSharingButton_);
    pf::View* button = multipleImageSharingButton_.get();
    pf::View* strip = sharersSelectorView_.get();
    const double side = multipleImageSharingButtonHeight();
    (void)qv_makeDefaultConstraints(
        *button,
        [button, strip, side](QVConstraintMaker& make) {
            make.add(button->leftAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(button->rightAnchor().constraintEqualTo(strip->rightAnchor()));
            make.add(button->topAnchor().constraintEqualTo(strip->bottomAnchor()));
            make.add(button->heightAnchor().constraintEqualToConstant(side));
        },
        [button, strip, side](QVConstraintMaker& make) {
            make.add(button->topAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(button->bottomAnchor().constraintEqualTo(strip->bottomAnchor()));
            make.add(button->leftAnchor().constraintEqualTo(strip->rightAnchor()));
            make.add(button->widthAnchor().constraintEqualToConstant(side));
        });
}

void QVExportViewController::setupImageOverlayView() {
    imageOverlayView_ = pf::View::make();
    imageOverlayView_->setBackgroundColor(imageOverlayBackgroundColor());
    imageOverlayView_->setAlpha(0);
    qvExportUsesConstraints(*imageOverlayView_);
    visibleContainerView_->addSubview(imageOverlayView_);
    pf::View* overlay = imageOverlayView_.get();
    pf::View* container = visibleContainerView_.get();
    pf::View* button = multipleImageSharingButton_.get();
    (void)qv_makeDefaultConstraints(
        *overlay,
        [overlay, container, button](QVConstraintMaker& make) {
            make.add(overlay->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(overlay->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(overlay->heightAnchor().constraintEqualTo(container->heightAnchor()));
            make.add(overlay->topAnchor().constraintEqualTo(button->bottomAnchor()));
        },
        [overlay, container, button](QVConstraintMaker& make) {
            make.add(overlay->topAnchor().constraintEqualTo(container->topAnchor()));
            make.add(overlay->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            make.add(overlay->widthAnchor().constraintEqualTo(container->widthAnchor()));
            make.add(overlay->leftAnchor().constraintEqualTo(button->rightAnchor()));
        });
}

void QVExportViewController::setupSeparatorView() {
    separatorView_ = pf::View::make();
    separatorView_->setBackgroundColor(qvExportMainColor());
    separatorView_->setHidden(true);
    qvExportUsesConstraints(*separatorView_);
    visibleContainerView_->addSubview(separatorView_);
    pf::View* separator = separatorView_.get();
    pf::View* strip = sharersSelectorView_.get();
    const double width = separatorWidth();
    (void)qv_makeDefaultConstraints(
        *separator,
        [separator, strip, width](QVConstraintMaker& make) {
            make.add(separator->leftAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(separator->rightAnchor().constraintEqualTo(strip->rightAnchor()));
            make.add(separator->bottomAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(separator->heightAnchor().constraintEqualToConstant(width));
        },
        [separator, strip, width](QVConstraintMaker& make) {
            make.add(separator->topAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(separator->bottomAnchor().constraintEqualTo(strip->bottomAnchor()));
            make.add(separator->rightAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(separator->widthAnchor().constraintEqualToConstant(width));
        });
}

void QVExportViewController::setupPhotosViewController() {
    photosViewController_->setDelegate(std::dynamic_pointer_cast<QVPhotosViewControllerDelegate>(shared_from_this()));
    const auto& grid = photosViewController_->view();
    grid->setHidden(true);
    qvExportUsesConstraints(*grid);
    qv_addChildViewController(*this, photosViewController_, *visibleContainerView_);
    pf::View* photos = grid.get();
    pf::View* container = visibleContainerView_.get();
    pf::View* separator = separatorView_.get();
    const double itemHeight = portraitSharerItemSize().height;
    const double itemWidth = landscapeSharerItemSize().width;
    const double line = separatorWidth();
    (void)qv_makeDefaultConstraints(
        *photos,
        [photos, container, separator, itemHeight, line](QVConstraintMaker& make) {
            make.add(photos->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(photos->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(photos->bottomAnchor().constraintEqualTo(separator->topAnchor()));
            make.add(photos->heightAnchor().constraintEqualTo(container->heightAnchor(), 1, -(itemHeight + line)));
        },
        [photos, container, separator, itemWidth, line](QVConstraintMaker& make) {
            make.add(photos->topAnchor().constraintEqualTo(separator->topAnchor()));
            make.add(photos->bottomAnchor().constraintEqualTo(separator->bottomAnchor()));
            make.add(photos->rightAnchor().constraintEqualTo(separator->leftAnchor()));
            make.add(photos->widthAnchor().constraintEqualTo(container->widthAnchor(), 1, -(itemWidth + line)));
        });
}

void QVExportViewController::setupSavingProgressView() {
    savingProgressView_ = QVSavingProgressView::make();
    qvExportUsesConstraints(*savingProgressView_);
    visibleContainerView_->addSubview(savingProgressView_);
    pf::View* progress = savingProgressView_.get();
    pf::View* container = visibleContainerView_.get();
    pf::View* strip = sharersSelectorView_.get();
    const double itemHeight = portraitSharerItemSize().height;
    const double itemWidth = landscapeSharerItemSize().width;
    (void)qv_makeDefaultConstraints(
        *progress,
        [progress, container, strip, itemHeight](QVConstraintMaker& make) {
            make.add(progress->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(progress->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(progress->bottomAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(progress->heightAnchor().constraintEqualTo(container->heightAnchor(), 1, itemHeight));
        },
        [progress, container, strip, itemWidth](QVConstraintMaker& make) {
            make.add(progress->topAnchor().constraintEqualTo(container->topAnchor()));
            make.add(progress->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            make.add(progress->rightAnchor().constraintEqualTo(strip->leftAnchor()));
            make.add(progress->widthAnchor().constraintEqualTo(container->widthAnchor(), 1, -itemWidth));
        });
}

void QVExportViewController::setupShareLoadingProgressView() {
    shareLoadingProgressView_ = pf::ProgressView::make(pf::ProgressViewStyle::Bar);
    shareLoadingProgressView_->setProgressTintColor(qvExportMainColor());
    shareLoadingProgressView_->setTrackTintColor(qvExportMainColor().withAlpha(0.3));
    shareLoadingProgressView_->setAlpha(0);
    qvExportUsesConstraints(*shareLoadingProgressView_);
    visibleContainerView_->addSubview(shareLoadingProgressView_);
    pf::View* bar = shareLoadingProgressView_.get();
    pf::View* container = visibleContainerView_.get();
    pf::View* strip = sharersSelectorView_.get();
    const double itemWidth = landscapeSharerItemSize().width;
    const double height = progressViewHeight();
    (void)qv_makeDefaultConstraints(
        *bar,
        [bar, container, strip, height](QVConstraintMaker& make) {
            make.add(bar->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(container->rightAnchor()));
            make.add(bar->bottomAnchor().constraintEqualTo(strip->topAnchor()));
            make.add(bar->heightAnchor().constraintEqualToConstant(height));
        },
        [bar, container, itemWidth, height](QVConstraintMaker& make) {
            make.add(bar->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            make.add(bar->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(bar->rightAnchor().constraintEqualTo(container->rightAnchor(), -itemWidth));
            make.add(bar->heightAnchor().constraintEqualToConstant(height));
        });
}

void QVExportViewController::updateSharersSelectorViewOrientation() {
    if (!sharersSelectorView_) return;
    qv_verticalRegular(
        traitCollection(),
        [this] {
            sharersSelectorView_->setScrollsVertically(false);
            sharersSelectorView_->setItemSize(portraitSharerItemSize());
        },
        [this] {
            sharersSelectorView_->setScrollsVertically(true);
            sharersSelectorView_->setItemSize(landscapeSharerItemSize());
        });
}

void QVExportViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    updateSharersSelectorViewOrientation();
}

void QVExportViewController::updateSharerSelectorBackgroundViewConstraint() {
    if (!sharersSelectorBackgroundView_) return;
    pf::View* backdrop = sharersSelectorBackgroundView_.get();
    pf::View* container = visibleContainerView_.get();
    qv_uninstallAllConstraints(*backdrop);
    const double itemHeight = portraitSharerItemSize().height;
    const double itemWidth = landscapeSharerItemSize().width;
    const double button = multipleImageSharingButtonHeight();
    enum class Place { Bottom, Top, Out };
    const Place place = sharingMultipleImages_ && !closingSharingMultipleImages_ ? Place::Bottom
                        : sharingVisible_                                     ? Place::Top
                                                                              : Place::Out;
    (void)qv_makeDefaultConstraints(
        *backdrop,
        [backdrop, container, place, itemHeight, button](QVConstraintMaker& make) {
            make.add(backdrop->leftAnchor().constraintEqualTo(container->leftAnchor()));
            make.add(backdrop->rightAnchor().constraintEqualTo(container->rightAnchor()));
            if (place == Place::Bottom)
                make.add(backdrop->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            else if (place == Place::Top)
                make.add(backdrop->topAnchor().constraintEqualTo(container->topAnchor()));
            else
                make.add(backdrop->bottomAnchor().constraintEqualTo(container->topAnchor(), -button));
            make.add(backdrop->heightAnchor().constraintEqualToConstant(itemHeight));
        },
        [backdrop, container, place, itemWidth, button](QVConstraintMaker& make) {
            make.add(backdrop->topAnchor().constraintEqualTo(container->topAnchor()));
            make.add(backdrop->bottomAnchor().constraintEqualTo(container->bottomAnchor()));
            if (place == Place::Bottom)
                make.add(backdrop->rightAnchor().constraintEqualTo(container->rightAnchor()));
            else if (place == Place::Top)
                make.add(backdrop->leftAnchor().constraintEqualTo(container->leftAnchor()));
            else
                make.add(backdrop->rightAnchor().constraintEqualTo(container->leftAnchor(), -button));
            make.add(backdrop->widthAnchor().constraintEqualToConstant(itemWidth));
        });
}

// --- Animations.

void QVExportViewController::animateSelectorViewWithCompletion(Completion completion, double targetAlpha,
                                                               double duration) {
    view()->layoutIfNeeded();
    updateSharerSelectorBackgroundViewConstraint();
    auto weak = weakSelf();
    pf::View::animateWithDuration(
        duration,
        [weak, targetAlpha] {
            auto strong = weak.lock();
            if (!strong) return;
            strong->view()->layoutIfNeeded();
            strong->imageOverlayView_->setAlpha(targetAlpha);
        },
        [completion = std::move(completion)](bool) {
            if (completion) completion();
        });
}

void QVExportViewController::openWithCompletion(Completion completion) {
    loadViewIfNeeded();
    sharingVisible_ = true;
    moveSelectorViewInwardWithCompletion(std::move(completion));
}

void QVExportViewController::moveSelectorViewInwardWithCompletion(Completion completion) {
    sharersSelectorView_->setHidden(false);
    separatorView_->setHidden(false);
    sharersSelectorBackgroundView_->setHidden(false);
    // The grid waits out of sight until the multiple-photo look: its "No photos" line is placed
    // from the top of the window and would show through the strip.
    if (sharingMultipleImages_) photosViewController_->view()->setHidden(false);
    multipleImageSharingButton_->setHidden(false);
    animateSelectorViewWithCompletion(std::move(completion), 1, qv_mainMenuAnimationDuration());
}

void QVExportViewController::moveSelectorViewOutwardWithCompletion(Completion completion) {
    animateSelectorViewWithCompletion(std::move(completion), 0, qv_mainMenuAnimationDuration());
}

void QVExportViewController::closeWithCompletion(Completion completion) {
    loadViewIfNeeded();
    sharingVisible_ = false;
    if (sharingMultipleImages_) {
        closingSharingMultipleImages_ = true;
        moveSelectorViewOutwardWithCompletion(std::move(completion));
    } else if (isSaveSharer()) {
        hideSaveLabelWithCompletion(std::move(completion));
    } else {
        moveSelectorViewOutwardWithCompletion(std::move(completion));
    }
}

void QVExportViewController::showMultipleImageSharing() {
    sharingMultipleImages_ = true;
    photosViewController_->view()->setHidden(false);
    animateSelectorViewWithCompletion({}, 1, animationLongDelay());
    std::vector<std::shared_ptr<pf::Object>> selected;
    for (const auto& front : assetsToShare_)
        if (front) selected.push_back(front->sourceAsset() ? front->sourceAsset() : front);
    photosViewController_->selectAssets(selected);
    auto weak = weakSelf();
    pf::View::animateWithDuration(qv_mainMenuAnimationDuration(), [weak] {
        auto strong = weak.lock();
        if (!strong) return;
        strong->shareTopBarView_->setAlpha(1);
        strong->sharersSelectorView_->setBackgroundColor(qv_backgroundColor());
    });
}

// --- Saving.

void QVExportViewController::saveToDevice() {
    if (sharingMultipleImages_)
        saveMultipleImagesWithProgressView();
    else
        saveSingleImageAndClose();
}

void QVExportViewController::saveSingleImageAndClose() {
    saveFailed_ = false;
    auto weak = weakSelf();
    hideViewAndShowSaveLabelWithCompletion([weak] {
        auto strong = weak.lock();
        if (!strong || !strong->sharer_) return;
        auto weakAgain = strong->weakSelf();
        strong->sharer_->shareWithCompletion(
            [weakAgain](bool success, const std::optional<pf::Error>& error) {
                auto screen = weakAgain.lock();
                if (!screen) return;
                auto close = [weakAgain] {
                    if (auto s = weakAgain.lock())
                        if (auto delegate = s->delegate()) delegate->exportViewControllerDidClose(*s);
                };
                // A failed save never reads "Saved": the user sees why, then the screen goes.
                if (!success) screen->saveFailed_ = true;
                screen->sharerDidFinish(success, error, close);
            },
            std::dynamic_pointer_cast<QVSharerDelegate>(strong->shared_from_this()));
    });
}

void QVExportViewController::showShareFailure(const pf::Error& error, Completion then) {
    const long code = isSaveSharer() ? QVErrorCodeSavingFailed : QVErrorCodeExternalApplicationFailed;
    const std::string message = qv_userFacingError(error, code).localizedDescription();
    auto model = QVAlertModel::make();
    model->setKey("share failed");
    model->setMessage(message);
    model->setButtonsText({{QVAlertButtonTop, qvExportLocalizedText("OK")}});
    model->setCategory(QVCategory(QVCategoryMain));
    auto alert = QVAlertViewController::make(model);
    auto root = viewIfLoaded();
    if (!root || !root->window()) {
        MVLogWarning("The share screen is not on screen; the failure is not shown: %s", message.c_str());
        if (then) then();
        return;
    }
    pf::ViewController::presentViewController(alert, true, {});
    if (then) then();
}

void QVExportViewController::hideViewAndShowSaveLabelWithCompletion(Completion completion) {
    sharingVisible_ = false;
    auto weak = weakSelf();
    animateSelectorViewWithCompletion(
        [weak, completion = std::move(completion)]() mutable {
            auto strong = weak.lock();
            if (!strong) return;
            strong->view()->layoutIfNeeded();
            strong->saveLabel_->setHidden(false);
            strong->saveLabel_->setText(qv_exportTitleSaving());
            pf::View* label = strong->saveLabel_.get();
            pf::View* container = strong->visibleContainerView_.get();
            pf::View* overlay = strong->imageOverlayView_.get();
            const double height = strong->savedLabelHeight();
            qv_uninstallAllConstraints(*label);
            auto shown = [label, container, height](QVConstraintMaker& make) {
                make.add(label->leftAnchor().constraintEqualTo(container->leftAnchor()));
                make.add(label->rightAnchor().constraintEqualTo(container->rightAnchor()));
                make.add(label->topAnchor().constraintEqualTo(container->topAnchor()));
                make.add(label->heightAnchor().constraintEqualToConstant(height));
            };
            (void)qv_makeDefaultConstraints(*label, shown, shown);
            qv_uninstallAllConstraints(*overlay);
            auto under = [overlay, container, label](QVConstraintMaker& make) {
                make.add(overlay->leftAnchor().constraintEqualTo(container->leftAnchor()));
                make.add(overlay->rightAnchor().constraintEqualTo(container->rightAnchor()));
                make.add(overlay->heightAnchor().constraintEqualTo(container->heightAnchor()));
                make.add(overlay->topAnchor().constraintEqualTo(label->bottomAnchor()));
            };
            (void)qv_makeDefaultConstraints(*overlay, under, under);
            pf::View::animateWithDuration(
                qv_mainMenuAnimationDuration(),
                [weak] {
                    if (auto s = weak.lock()) s->view()->layoutIfNeeded();
                },
                [completion = std::move(completion)](bool) {
                    if (completion) completion();
                });
        },
        1, qv_mainMenuAnimationDuration());
}

void QVExportViewController::hideSaveLabelWithCompletion(Completion completion) {
    auto weak = weakSelf();
    pf::View::animateWithDuration(
        qv_mainMenuAnimationDuration(), animationLongDelay(), pf::ViewAnimationOptions{},
        [weak] {
            auto strong = weak.lock();
            if (!strong) return;
            if (!strong->saveFailed_) strong->saveLabel_->setText(qv_exportTitleSaved());
            strong->saveLabel_->setAlpha(0);
            strong->imageOverlayView_->setAlpha(0);
        },
        [completion = std::move(completion)](bool) {
            if (completion) completion();
        });
}

void QVExportViewController::saveMultipleImagesWithProgressView() {
    savingMultipleImages_ = true;
    auto weak = weakSelf();
    savingProgressView_->showProgressViewAnimatedWithCompletion([weak] {
        auto strong = weak.lock();
        if (!strong) return;
        strong->disableAllSharerViewModels();
        strong->share();
    });
}

void QVExportViewController::disableAllSharerViewModels() {
    const auto& available = availableSharerClassesCollection_->availableSharerClasses();
    std::vector<std::shared_ptr<QVSharerViewModel>> changed;
    for (const auto& model : sharerViewModels_->models()) {
        if (model->enabled() &&
            std::find(available.begin(), available.end(), model->sharerClass()) != available.end())
            changed.push_back(model);
        model->setEnabled(false);
    }
    if (!changed.empty()) dataSource_->reloadDataForSharerViewModels(changed);
}

void QVExportViewController::endMultipleImagesSaving() {
    auto weak = weakSelf();
    savingProgressView_->hideProgressViewAnimatedWithCompletion([weak] {
        auto strong = weak.lock();
        if (!strong) return;
        strong->savingMultipleImages_ = false;
        strong->updateSharerViewModels();
    });
}

void QVExportViewController::assetProcessed(std::size_t index) {
    if (assetsToShare_.empty()) return;
    const double progress = std::min(1.0, static_cast<double>(index + 1) / static_cast<double>(assetsToShare_.size()));
    if (isSaveSharer()) {
        auto weak = weakSelf();
        savingProgressView_->progress(progress, [weak] {
            if (auto strong = weak.lock()) strong->endMultipleImagesSaving();
        });
    } else if (sharingMultipleImages_) {
        auto weak = weakSelf();
        pf::View::animateWithDuration(qv_mainMenuAnimationDuration(), [weak, progress] {
            auto strong = weak.lock();
            if (!strong) return;
            strong->shareLoadingProgressView_->setAlpha(1);
            strong->shareLoadingProgressView_->setProgress(static_cast<float>(progress), true);
        });
        if (index + 1 >= assetsToShare_.size()) {
            pf::View::animateWithDuration(
                qv_mainMenuAnimationDuration(), animationDelay(), pf::ViewAnimationOptions{},
                [weak] {
                    if (auto strong = weak.lock()) strong->shareLoadingProgressView_->setAlpha(0);
                },
                {});
        }
    }
}
