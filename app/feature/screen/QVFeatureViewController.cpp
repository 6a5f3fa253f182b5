#include "app/feature/screen/QVFeatureViewController.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "app/feature/screen/QVOutputOnlyProcessing.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/behaviors/QVDrawerMutexBehavior.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVSliderIndicatorBehavior.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/collections/QVFeatureBrushControlItemCollection.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/feature/views/QVSliderIndicatorView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/modules/QVFeatureModule.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/storage/playback/QVPlaybackDescriptionView.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarHidingBehavior.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutGuide.h"
#include "platform/ui/views/Window.h"

namespace {

void featureScreenUsesConstraints(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Feature screen layout: %s", s.error().debugDescription().c_str());
}

const pf::Screen& featureScreenMetricsScreen(const pf::View& view) {
    if (auto window = view.window(); window && window->screen()) return *window->screen();
    return *pf::Screen::mainScreen();
}

void postFeatureScreenGesture(std::uint64_t gesture) {
    QVEventBus::post(QVGestureEvent::gestureBegan(gesture));
    QVEventBus::post(QVGestureEvent::gestureEnded(gesture));
}

}  // namespace

QVFeatureViewController::QVFeatureViewController(std::shared_ptr<QVSession> session,
                                                 std::shared_ptr<QVNavigationState> initialNavigationState)
    : session_(std::move(session)), initialNavigationState_(std::move(initialNavigationState)) {}

QVFeatureViewController::~QVFeatureViewController() {
    // The accept's rendering uses this screen's processor: it ends before the processor goes.
    endAcceptInBackground();
    // A screen dropped without accept or reject (its owner went, or the build failed) must not
    // leave its bindings in the application's injector.
    restoreInjector();
}

void QVFeatureViewController::describe(pf::ClassDescription<QVFeatureViewController>& d) {
    qv_describeInteraction(d);
    d.property("imageProcessorAtPassthroughState",
               [](const QVFeatureViewController& c) { return c.imageProcessorAtPassthroughState(); });
    d.property("showOriginal", [](const QVFeatureViewController& c) { return c.showOriginal(); });
    describeObjectInteraction(d);
    describeBrushControl(d);
    d.property("featureUndoBehavior", [](const QVFeatureViewController& c) { return c.featureUndoBehavior(); });
    d.property("maskBehavior", [](const QVFeatureViewController& c) { return c.maskBehavior(); });
    d.property("isMaskEnabled", [](const QVFeatureViewController& c) {
         return c.isMaskEnabled();
     }).dependentKey("isMaskEnabled", {"imageProcessorAtPassthroughState"});
    d.property("flattenedTexture", [](const QVFeatureViewController& c) { return c.flattenedTexture(); });
    d.property("imageProcessorInputTexture", [](const QVFeatureViewController& c) {
         return c.imageProcessorInputTexture();
     }).dependentKey("imageProcessorInputTexture", {"flattenedTexture"});
    d.handler("wipeSelected", [](QVFeatureViewController& c) { c.wipeSelected(); });
    d.handler("applySelected", [](QVFeatureViewController& c) { c.applySelected(); });
    d.handler("fillSelected", [](QVFeatureViewController& c) { c.fillSelected(); });
    d.handler("clearSelected", [](QVFeatureViewController& c) { c.clearSelected(); });
    d.handler("maskItemSelected:", [](QVFeatureViewController& c, const std::shared_ptr<pf::Object>& item) {
        c.maskItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
}

// --- The subclass contract.

std::filesystem::path QVFeatureViewController::modelPlistPath() const {
    MVRaiseAssertion(
        "modelPlistPath", __PRETTY_FUNCTION__, __FILE__, __LINE__,
        MVStringWithFormat("%s is an abstract method and should be implemented in a subclass.", __PRETTY_FUNCTION__));
}

std::shared_ptr<MVImageProcessor> QVFeatureViewController::createImageProcessor() {
    MVRaiseAssertion(
        "createImageProcessor", __PRETTY_FUNCTION__, __FILE__, __LINE__,
        MVStringWithFormat("%s is an abstract method and should be implemented in a subclass.", __PRETTY_FUNCTION__));
}

// --- Building.

void QVFeatureViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    try {
        runBuildOrder();
    } catch (...) {
        // A failed build is a programming error, but the application's injector outlives it.
        restoreInjector();
        throw;
    }
}

// The order carries weight: the output texture exists before the canvas is set up with it; the
// mask texture before the subclass makes its processor; the processor before the behaviours that
// read it; the initial preset is applied before the default state is computed.
void QVFeatureViewController::runBuildOrder() {
    containerBehavior_ = QVViewContainerBehavior::make(*view(), kContainerCount);
    createFeatureModel();
    createInjector();
    createHelperTextures();
    buildFeature();
    viewDidCreateFeatureViews();
    createInteractionBehavior();
    createFeatureUndoBehavior();
    createMaskTextureIfNeeded();
    createMaskBehaviorIfNeeded();
    addBrushControlCapabilitiesIfNeeded();
    createAndValidateImageProcessor();
    createProcessorUndoBehavior();
    createHelpTopicProvider();
    createHelpDrawerBehavior();
    createPhotoDrawerBehaviorIfNeeded();
    createImageProcessorBehaviors();
    createToolTipsBehavior();
    createProgressAnimationBehavior();
    if (presetBehavior_) presetBehavior_->selectInitialPreset();
    setImageProcessorAtDefaultState(imageProcessor_->defaultInputModel() == imageProcessor_->inputModel());
    createTargetObjectsObservations();
    createStateBarListeners();
    createStateBarHidingBehavior();
    createColorPickerIfNeeded();
    addObjectInteractionCapabilitiesIfNeeded();
    createDrawerMutexBehavior();
    createAvailabilityBehavior();
    createTutorialModeBehavior();
    listenForVisibleCollectionChanges();
    mvView_->setFramebufferDelegate(self<MVViewFramebufferDelegate>());
    mvView_->setNeedsDisplayContent();
    builtForTraits_ = view()->traitCollection();
}

void QVFeatureViewController::createFeatureModel() {
    const std::filesystem::path path = modelPlistPath();
    auto dictionary = pf::PropertyList::readFile(path);
    if (!dictionary.ok() || !dictionary->isDictionary())
        MVRaiseAssertion("dictionary", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                         MVStringWithFormat("Given plist path does not exist or contains invalid plist file: '%s'",
                                            path.string().c_str()));
    auto model = QVFeature::featureFromDictionary(*dictionary, path.string());
    model_ = model.ok() ? *model : nullptr;
    if (!model.ok())
        MVRaiseAssertion(
            "model", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Error deserializing feature model: %s", model.error().debugDescription().c_str()));
}

void QVFeatureViewController::createInjector() {
    injectorModules_ = {std::make_shared<QVFeatureModule>(model_)};
    qv_addModules(*pf::Injector::defaultInjector(), injectorModules_);
    injectorInstalled_ = true;
}

void QVFeatureViewController::restoreInjector() {
    if (!injectorInstalled_) return;
    injectorInstalled_ = false;
    qv_removeModules(*pf::Injector::defaultInjector(), injectorModules_);
}

void QVFeatureViewController::createHelperTextures() {
    MVAssert(session_ && session_->mainScreenTexture(), "A feature screen needs a session with a main screen texture");
    featureTexture_ = MVTexture::textureWithPropertiesOf(*session_->mainScreenTexture());
}

void QVFeatureViewController::createMaskTextureIfNeeded() {
    if (!model_->hasMaskMode()) return;
    const cv::Size2d input = imageProcessorInputTexture()->size();
    // std::round rounds halves away from zero.
    const cv::Size2d size(std::round(input.width / 2), std::round(input.height / 2));
    maskTexture_ = MVTexture::textureWithSize(size, MVGLPixelFormat(MVGLPixelFormatR8Unorm), true);
    // Full strength everywhere, as a rule: the effect shows on the whole photo until the user paints.
    const float v = initialMaskValue();
    maskTexture_->clearWithColor(MVVector4{v, v, v, v});
}

void QVFeatureViewController::createAndValidateImageProcessor() {
    setImageProcessor(createImageProcessor());
    const pf::Class* declared = model_->featureProcessorClass();
    if (!imageProcessor_ || !declared || &imageProcessor_->objectClass() != declared)
        MVRaiseParameterAssertion(
            "imageProcessor.class == model.featureProcessorClass", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat(
                "Created feature processor class %s does not equal to the class declared in the model %s",
                imageProcessor_ ? imageProcessor_->objectClass().name().c_str() : "(null)",
                model_->featureProcessorClassName().value_or("(null)").c_str()));
}

void QVFeatureViewController::setImageProcessor(std::shared_ptr<MVImageProcessor> processor) {
    imageProcessor_ = std::move(processor);
    supportsScreenProcessing_ = dynamic_cast<MVScreenProcessing*>(imageProcessor_.get()) != nullptr;
    supportsPartialProcessing_ = dynamic_cast<MVPartialProcessing*>(imageProcessor_.get()) != nullptr;
    defersFullSizeResult_ =
        supportsScreenProcessing_ && dynamic_cast<QVOutputOnlyProcessing*>(imageProcessor_.get()) != nullptr;
    if (presetBehavior_) presetBehavior_->setImageProcessor(imageProcessor_);
    if (syncBehavior_) syncBehavior_->reattachToModel();
    // Strokes draw to the screen only when the processor in use can.
    if (maskBehavior_) maskBehavior_->setUpdateScreenOnPaint(supportsScreenProcessing_);
    setupImageProcessorObservers();
    updateProcessorObjectsHandlerIfNeeded();
    if (interactionBehavior_) updateSliderIndicatorBehaviorForBehavior(interactionBehavior_->activeBehavior());
}

void QVFeatureViewController::createInteractionBehavior() {
    interactionBehavior_ = QVInteractionBehavior::make(mvView_, self<QVFeatureInteractionProvider>());
}

void QVFeatureViewController::createImageProcessorBehaviors() {
    createAdjustBehavior();
    createSliderIndicatorBehavior();
    createPresetBehavior();
    createSyncBehavior();
}

void QVFeatureViewController::createAdjustBehavior() {
    adjustBehavior_ = QVValueAdjustBehavior::make(mvView_);
    adjustBehavior_->setDelegate(self<QVValueAdjustBehaviorDelegate>());
}

void QVFeatureViewController::createSliderIndicatorBehavior() {
    sliderIndicatorView_ = QVSliderIndicatorView::make();
    qv_addSubview(sliderIndicatorView_, kBarsContainer);
    placeSliderIndicatorView();
    sliderIndicatorBehavior_ = QVSliderIndicatorBehavior::make(sliderIndicatorView_);
    sliderIndicatorBehavior_->setDelegate(std::static_pointer_cast<QVValueAdjustBehaviorDelegate>(self()));
    listenForSliderEvents();
}

void QVFeatureViewController::createPresetBehavior() {
    presetBehavior_ = std::make_shared<QVPresetBehavior>(model_, imageProcessor_);
    presetBehavior_->setDelegate(self<QVPresetBehaviorDelegate>());
    updateThumbnailRenderingParameters();
}

pf::Size QVFeatureViewController::sizeForPresetThumbnails() {
    static const pf::Dictionary sides = qv_heightTable({{480, 71}, {568, 71}, {667, 93}, {736, 85}});
    const double side = qv_floatForHeight(featureScreenMetricsScreen(*view()), sides);
    return pf::Size{side, side};
}

void QVFeatureViewController::updateThumbnailRenderingParameters() {
    if (presetBehavior_)
        presetBehavior_->setThumbnailRenderingInputTexture(imageProcessorInputTexture(), sizeForPresetThumbnails());
}

void QVFeatureViewController::createSyncBehavior() {
    syncBehavior_ = QVSyncBehavior::make(model_);
    syncBehavior_->setDelegate(self<QVSyncBehaviorDelegate>());
}

void QVFeatureViewController::createStateBarHidingBehavior() {
    stateBarHidingBehavior_ = QVStateBarHidingBehavior::make(stateBar_);
    // Strokes passing just above or below the bar count as touching it.
    stateBarHidingBehavior_->setHitAreaInsets(pf::EdgeInsets{-5, 0, -5, 0});
    // Mask strokes running under the bar hide it.
    if (maskBehavior_) maskBehavior_->attachListener(stateBarHidingBehavior_);
}

void QVFeatureViewController::createDrawerMutexBehavior() {
    // The order decides which drawer wins when two are dragged at once: the earlier.
    std::vector<std::shared_ptr<QVDrawerBehavior>> drawers;
    if (helpDrawerBehavior_) drawers.push_back(helpDrawerBehavior_);
    if (photoDrawerBehavior_) drawers.push_back(photoDrawerBehavior_);
    if (colorPicker_) drawers.push_back(colorPicker_);
    for (auto& drawer : mutuallyExclusiveDrawerBehaviors()) drawers.push_back(std::move(drawer));
    drawerMutexBehavior_ = QVDrawerMutexBehavior::make(std::move(drawers));
}

void QVFeatureViewController::createAvailabilityBehavior() {
    availabilityBehavior_ = QVAvailabilitySyncBehavior::make(shared_from_this(), model_);
    availabilityBehavior_->setDelegate(self<QVAvailabilitySyncBehaviorDelegate>());
}

// --- Views.

void QVFeatureViewController::buildFeature() {
    buildTopBar();
    buildToolbarsViewController();
    buildMVView();
    buildStateBar();
    buildTutorialBar();
    buildPlaybackDescriptionView();
}

void QVFeatureViewController::buildTopBar() {
    auto bar = QVFeatureTopBarView::make(model_->localizedTitle());
    if (auto color = qv_colorForCategory(model_->featureCategory())) bar->setColor(*color);
    setTopBar(bar);
    featureScreenUsesConstraints(*bar);
    const double height = qv_topBarHeight(featureScreenMetricsScreen(*view()));
    pf::View* barView = bar.get();
    std::shared_ptr<pf::View> root = view();
    auto guide = topLayoutGuide();
    (void)qv_makeDefaultConstraints(
        *bar,
        [barView, root, guide, height](QVConstraintMaker& make) {
            make.add(barView->topAnchor().constraintEqualTo(guide->bottomAnchor()));
            make.add(barView->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
            make.add(barView->heightAnchor().constraintEqualToConstant(height));
            make.add(barView->widthAnchor().constraintEqualTo(root->widthAnchor()));
        },
        [barView, root, height](QVConstraintMaker& make) {
            make.add(barView->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(barView->centerYAnchor().constraintEqualTo(root->centerYAnchor()));
            make.add(barView->widthAnchor().constraintEqualToConstant(height));
            make.add(barView->heightAnchor().constraintEqualTo(root->heightAnchor()));
        });
}

void QVFeatureViewController::buildToolbarsViewController() {
    setToolbarsViewController(QVToolbarsViewController::withFeature(model_));
    std::shared_ptr<pf::View> toolbars = toolbarsViewController_->view();
    featureScreenUsesConstraints(*toolbars);
    const double extent = qv_toolbarsHeight(featureScreenMetricsScreen(*view()));
    pf::View* bars = toolbars.get();
    std::shared_ptr<pf::View> root = view();
    (void)qv_makeDefaultConstraints(
        *toolbars,
        [bars, root, extent](QVConstraintMaker& make) {
            make.add(bars->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
            make.add(bars->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(bars->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(bars->heightAnchor().constraintEqualToConstant(extent));
        },
        [bars, root, extent](QVConstraintMaker& make) {
            make.add(bars->centerYAnchor().constraintEqualTo(root->centerYAnchor()));
            make.add(bars->heightAnchor().constraintEqualTo(root->heightAnchor()));
            make.add(bars->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(bars->widthAnchor().constraintEqualToConstant(extent));
        });
}

void QVFeatureViewController::buildMVView() {
    setMvView(MVView::make(pf::Rect::zero()));
    // The canvas is opaque: without a background drawn under it, a photo with alpha would show its
    // premultiplied colour as if over black. It shows over the canvas colour, as on the main screen,
    // or over a checkerboard on screens whose results are meant to be transparent.
    mvView_->setContentTransparency(true);
    mvView_->setCheckerboardPattern(displaysTransparentContent());
    mvView_->setBackgroundColor(qv_mvViewBackgroundColor());
    mvView_->setNavigationDelegate(self<MVViewNavigationDelegate>());
    featureScreenUsesConstraints(*mvView_);
    pf::View* canvas = mvView_.get();
    std::shared_ptr<pf::View> root = view(), top = topBar_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *mvView_,
        [canvas, root, top, bars](QVConstraintMaker& make) {
            make.add(canvas->topAnchor().constraintEqualTo(top->bottomAnchor()));
            make.add(canvas->bottomAnchor().constraintEqualTo(bars->topAnchor()));
            make.add(canvas->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(canvas->rightAnchor().constraintEqualTo(root->rightAnchor()));
        },
        [canvas, root, top, bars](QVConstraintMaker& make) {
            make.add(canvas->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(canvas->bottomAnchor().constraintEqualTo(root->bottomAnchor()));
            make.add(canvas->leftAnchor().constraintEqualTo(top->rightAnchor()));
            make.add(canvas->rightAnchor().constraintEqualTo(bars->leftAnchor()));
        });
}

void QVFeatureViewController::buildStateBar() {
    auto bar = QVStateBarView::make(pf::Rect::zero(), model_->featureCategory(), 0);
    bar->setBackgroundColor(pf::Color::clear());
    setStateBar(bar);
    featureScreenUsesConstraints(*bar);
    pf::View* barView = bar.get();
    std::shared_ptr<pf::View> root = view(), top = topBar_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *bar,
        [barView, root, bars](QVConstraintMaker& make) {
            make.add(barView->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(barView->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(barView->bottomAnchor().constraintEqualTo(bars->topAnchor(), -kStateBarGap));
            make.add(barView->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
        },
        [barView, root, top, bars](QVConstraintMaker& make) {
            make.add(barView->leftAnchor().constraintEqualTo(top->rightAnchor(), kStateBarGap));
            make.add(barView->rightAnchor().constraintEqualTo(bars->leftAnchor(), -kStateBarGap));
            make.add(barView->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(barView->bottomAnchor().constraintEqualTo(root->bottomAnchor(), -kStateBarGap));
        });
}

void QVFeatureViewController::buildTutorialBar() {
    auto bar = QVStateBarView::make(pf::Rect::zero(), model_->featureCategory(), 1);
    bar->setBackgroundColor(pf::Color::clear());
    setTutorialBar(bar);
    featureScreenUsesConstraints(*bar);
    pf::View* barView = bar.get();
    std::shared_ptr<pf::View> root = view(), top = topBar_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *bar,
        [barView, root, top](QVConstraintMaker& make) {
            make.add(barView->widthAnchor().constraintEqualTo(root->widthAnchor()));
            make.add(barView->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(barView->topAnchor().constraintEqualTo(top->bottomAnchor(), kStateBarGap));
            make.add(barView->centerXAnchor().constraintEqualTo(root->centerXAnchor()));
        },
        [barView, root, top, bars](QVConstraintMaker& make) {
            make.add(barView->leftAnchor().constraintEqualTo(top->rightAnchor(), kStateBarGap));
            make.add(barView->rightAnchor().constraintEqualTo(bars->leftAnchor(), -kStateBarGap));
            make.add(barView->heightAnchor().constraintEqualToConstant(kStateBarHeight));
            make.add(barView->topAnchor().constraintEqualTo(root->topAnchor(), kStateBarGap));
        });
}

// The undo integration shows the description of each step it replays in this view.
void QVFeatureViewController::buildPlaybackDescriptionView() {
    playbackDescriptionView_ = QVPlaybackDescriptionView::make(pf::Rect::zero());
    playbackDescriptionView_->setAlpha(0);
    qv_addSubview(playbackDescriptionView_, kBarsContainer);
    featureScreenUsesConstraints(*playbackDescriptionView_);
    if (pf::Status s = pf::LayoutConstraint::activate({
            playbackDescriptionView_->centerXAnchor().constraintEqualTo(mvView_->centerXAnchor()),
            playbackDescriptionView_->topAnchor().constraintEqualTo(mvView_->topAnchor(), kPlaybackDescriptionTop),
        });
        !s)
        MVLogError("Playback description layout: %s", s.error().debugDescription().c_str());
}

void QVFeatureViewController::placeSliderIndicatorView() {
    featureScreenUsesConstraints(*sliderIndicatorView_);
    const double height = qv_valueSliderHeight(featureScreenMetricsScreen(*view()));
    pf::View* slider = sliderIndicatorView_.get();
    std::shared_ptr<pf::View> root = view(), top = topBar_, bars = toolbarsViewController_->view();
    (void)qv_makeDefaultConstraints(
        *sliderIndicatorView_,
        [slider, root, top, height](QVConstraintMaker& make) {
            make.add(slider->leftAnchor().constraintEqualTo(root->leftAnchor()));
            make.add(slider->rightAnchor().constraintEqualTo(root->rightAnchor()));
            make.add(slider->topAnchor().constraintEqualTo(top->bottomAnchor()));
            make.add(slider->heightAnchor().constraintEqualToConstant(height));
        },
        [slider, root, top, bars, height](QVConstraintMaker& make) {
            make.add(slider->leftAnchor().constraintEqualTo(top->rightAnchor()));
            make.add(slider->rightAnchor().constraintEqualTo(bars->leftAnchor()));
            make.add(slider->topAnchor().constraintEqualTo(root->topAnchor()));
            make.add(slider->heightAnchor().constraintEqualToConstant(height));
        });
}

void QVFeatureViewController::setMvView(std::shared_ptr<MVView> view) {
    if (mvView_) mvView_->removeFromSuperview();
    mvView_ = std::move(view);
    if (!mvView_) return;
    mvView_->setBackgroundColor(qv_mvViewBackgroundColor());
    mvView_->setDrawDelegate(self<MVViewDrawDelegate>());
    std::optional<MVViewNavigationState> state;
    if (initialNavigationState_) state = initialNavigationState_->mvViewState();
    mvView_->setupWithContext(MVGLContext::currentContext(), featureTexture_, state);
    qv_addSubview(mvView_, kCanvasContainer);
}

void QVFeatureViewController::setStateBar(std::shared_ptr<QVStateBarView> bar) {
    if (stateBar_) stateBar_->removeFromSuperview();
    stateBar_ = std::move(bar);
    if (!stateBar_) return;
    stateBar_->setDelegate(self<QVStateBarViewDelegate>());
    qv_addSubview(stateBar_, kBarsContainer);
}

void QVFeatureViewController::setTutorialBar(std::shared_ptr<QVStateBarView> bar) {
    if (tutorialBar_) tutorialBar_->removeFromSuperview();
    tutorialBar_ = std::move(bar);
    if (!tutorialBar_) return;
    // The tutorial mode drives this bar once it exists.
    tutorialBar_->setDelegate(tutorialModeBehavior_);
    if (tutorialModeBehavior_) tutorialModeBehavior_->setTutorialBar(tutorialBar_);
    qv_addSubview(tutorialBar_, kBarsContainer);
}

void QVFeatureViewController::createTutorialModeBehavior() {
    tutorialModeBehavior_ = QVTutorialModeBehavior::make(self<QVFeatureViewController>());
    tutorialModeBehavior_->setTutorialBar(tutorialBar_);
    if (tutorialBar_) tutorialBar_->setDelegate(tutorialModeBehavior_);
}

void QVFeatureViewController::setTopBar(std::shared_ptr<QVFeatureTopBarView> bar) {
    if (topBar_) topBar_->removeFromSuperview();
    topBar_ = std::move(bar);
    if (!topBar_) return;
    topBar_->setDelegate(self<QVFeatureTopBarViewDelegate>());
    qv_addSubview(topBar_, kTopBarContainer);
}

void QVFeatureViewController::setToolbarsViewController(std::shared_ptr<QVToolbarsViewController> controller) {
    if (toolbarsViewController_) qv_removeChildViewController(toolbarsViewController_);
    toolbarsViewController_ = std::move(controller);
    if (!toolbarsViewController_) return;
    toolbarsViewController_->setDelegate(self<QVToolbarsViewControllerDelegate>());
    qv_addChildViewController(toolbarsViewController_, kToolbarsContainer);
}

void QVFeatureViewController::qv_addChildViewController(const std::shared_ptr<pf::ViewController>& child,
                                                        std::size_t toContainer) {
    containerBehavior_->addChildViewController(*this, child, toContainer);
}

void QVFeatureViewController::qv_addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) {
    containerBehavior_->addSubview(view, toContainer);
}

std::shared_ptr<QVTransparentView> QVFeatureViewController::qv_containerView(std::size_t index) const {
    return containerBehavior_->containerView(index);
}

std::shared_ptr<pf::View> QVFeatureViewController::transitionScreenView() const {
    return viewIfLoaded();
}

std::shared_ptr<pf::View> QVFeatureViewController::transitionToolbarsView() const {
    return toolbarsViewController_ ? toolbarsViewController_->viewIfLoaded() : nullptr;
}

std::shared_ptr<pf::View> QVFeatureViewController::transitionVisibleToolbarContentView() const {
    return toolbarsViewController_ ? toolbarsViewController_->visibleToolbarContentView() : nullptr;
}

std::optional<QVCategory> QVFeatureViewController::transitionFeatureCategory() const {
    return model_ ? model_->featureCategory() : std::nullopt;
}

// --- State.

void QVFeatureViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    if (!selectedCategory_ && toolbarsViewController_ && !model_->categories().empty())
        toolbarsViewController_->selectItem(model_->categories().front(), true, true);
    QVEventBus::post(QVScreenEvent::screenStarted(model_->key()));
}

void QVFeatureViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVViewController::traitCollectionDidChange(previous);
    if (isViewLoaded()) builtForTraits_ = view()->traitCollection();
}

// The screen's views and its child controllers are built before its view enters a window. When
// the window's traits differ from those they were built under, they hear of it here as they
// would of a change of the window's traits: the containers install each view's constraint set
// for the size class, and the toolbars turn sideways.
void QVFeatureViewController::viewWillLayoutSubviews() {
    QVViewController::viewWillLayoutSubviews();
    if (!builtForTraits_ || !view()->window()) return;
    const pf::TraitCollection previous = *builtForTraits_;
    if (previous == view()->traitCollection()) return;
    builtForTraits_ = view()->traitCollection();
    std::function<void(pf::View&)> tell = [&](pf::View& v) {
        v.traitCollectionDidChange(previous);
        const auto subviews = v.subviews();
        for (const auto& sub : subviews) tell(*sub);
    };
    tell(*view());
    QVViewController::traitCollectionDidChange(previous);
    // The views move in the next layout pass, not in the one under way.
    view()->setNeedsLayout();
}

std::shared_ptr<QVUserInteractionListener> QVFeatureViewController::stateBarHider() const {
    return stateBarHidingBehavior_;
}

std::shared_ptr<MVTexture> QVFeatureViewController::imageProcessorInputTexture() const {
    if (flattenedTexture_) return flattenedTexture_;
    return session_ ? session_->mainScreenTexture() : nullptr;
}

bool QVFeatureViewController::imageProcessorAtPassthroughState() const {
    return imageProcessor_ && imageProcessor_->classIsPassthroughForDefaultInputModel() &&
           imageProcessorAtDefaultState_;
}

void QVFeatureViewController::setImageProcessorAtDefaultState(bool atDefault) {
    if (atDefault == imageProcessorAtDefaultState_) return;
    changeValue("imageProcessorAtPassthroughState", [&] { imageProcessorAtDefaultState_ = atDefault; });
}

void QVFeatureViewController::setShowOriginal(bool showOriginal) {
    changeValue("showOriginal", [&] { showOriginal_ = showOriginal; });
    if (mvView_) mvView_->setNeedsDisplay();
}

std::shared_ptr<QVFeatureInteraction> QVFeatureViewController::defaultInteraction() const {
    if (!defaultInteraction_) defaultInteraction_ = QVFeatureInteraction::make(0);
    return defaultInteraction_;
}

QVFeatureItemCollectionPtr QVFeatureViewController::visibleCollection() const {
    return toolbarsViewController_ ? toolbarsViewController_->visibleCollection() : nullptr;
}

std::shared_ptr<pf::Object> QVFeatureViewController::targetObjectForFeatureItem(const QVFeatureItem& item) {
    if (const auto& keyPath = item.targetObjectKeyPath(); keyPath && !keyPath->empty()) {
        auto target = valueForKeyPath(*keyPath);
        return target.ok() ? target->objectAs<pf::Object>() : nullptr;
    }
    return imageProcessor_;
}

// --- Value drags.

namespace {
std::string featureScreenPresentableValue(const QVFeatureItem& item) {
    return item.presentableValue().value_or("");
}

// The key-named handler of a value change: "<key>ValueChangeBegan" and so on, as for item events.
bool performFeatureValueHandler(pf::Object& screen, const QVFeatureItem& item, std::string_view suffix,
                                const std::optional<pf::Value>& argument = std::nullopt) {
    if (item.key().empty()) return false;
    const std::string name = qv_selectorNameWithPrefix(item.key(), suffix);
    if (!screen.respondsTo(name)) return false;
    if (argument)
        qv_safePerformSelector(screen, name, *argument);
    else
        qv_safePerformSelector(screen, name);
    return true;
}
}  // namespace

// A drag is one undo step, opened with the value it starts from and closed with the value it ends at.
void QVFeatureViewController::itemAdjustBegan(const std::shared_ptr<QVFeatureItem>& item) {
    beginItemTransaction(playbackDescriptionForAdjustmentOfItem(item, featureScreenPresentableValue(*item)));
    performFeatureValueHandler(*this, *item, "ValueChangeBegan");
    processToScreen_ = true;
}

void QVFeatureViewController::itemAdjustedToValue(const std::shared_ptr<QVFeatureItem>& item, double value) {
    if (performFeatureValueHandler(*this, *item, "ValueChanged:", pf::Value(value))) return;
    if (!isProcessorTargetObjectForFeatureItem(*item)) return;
    // With screen processing each step only redraws: the processor draws the visible rectangle
    // straight to the screen. Otherwise the output texture is stale.
    if (supportsScreenProcessing_)
        mvView_->setNeedsDisplay();
    else
        mvView_->setNeedsDisplayContent();
}

void QVFeatureViewController::itemAdjustEnded(const std::shared_ptr<QVFeatureItem>& item) {
    // One full-resolution render brings the output texture up to what the screen showed.
    if (supportsScreenProcessing_ && isProcessorTargetObjectForFeatureItem(*item)) mvView_->setNeedsDisplayContent();
    performFeatureValueHandler(*this, *item, "ValueChangeEnded");
    processToScreen_ = false;
    endItemTransaction(playbackDescriptionForAdjustmentOfItem(item, featureScreenPresentableValue(*item)));
}

void QVFeatureViewController::presetBehaviorActivePresetChanged(QVPresetBehavior&, const QVFeaturePresetItemPtr& from,
                                                                const QVFeaturePresetItemPtr& to) {
    updateActivePresetFrom(from, to);
}

void QVFeatureViewController::updateActivePresetFrom(const QVFeaturePresetItemPtr& from,
                                                     const QVFeaturePresetItemPtr& to) {
    if (from) presetUnset(from);
    if (to) presetSet(to);
    if (!mvView_) return;
    // A drag that leaves the preset draws to the screen; its end renders the content once.
    if (processToScreen_ && supportsScreenProcessing_)
        mvView_->setNeedsDisplay();
    else
        mvView_->setNeedsDisplayContent();
}

void QVFeatureViewController::stateBarViewItemTouchedDown(QVStateBarView&, std::uint64_t item) {
    if (item != QVStateBarItemCompare) return;
    QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::ComparePress));
    setShowOriginal(true);
}

void QVFeatureViewController::stateBarViewItemTouchedUp(QVStateBarView&, std::uint64_t item) {
    if (item != QVStateBarItemCompare) return;
    setShowOriginal(false);
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::ComparePress));
}

// --- Item, category and preset events.

bool QVFeatureViewController::isSubitem(const QVFeatureItem& item) {
    auto container = item.visualContainerItem();
    return container && container->isOneOfManyCollection();
}

void QVFeatureViewController::setSelectedCategory(QVFeatureItemCollectionPtr category) {
    if (category == selectedCategory_) return;
    // Cleared before the hook so that categoryDeselected sees no selected category.
    QVFeatureItemCollectionPtr old = std::move(selectedCategory_);
    selectedCategory_ = nullptr;
    if (old) categoryDeselected(old);
    selectedCategory_ = std::move(category);
    if (selectedCategory_) categorySelected(selectedCategory_);
}

void QVFeatureViewController::beginItemTransaction(const std::optional<std::string>& undoDescription) {
    if (processorUndoBehavior_) processorUndoBehavior_->beginTransactionWithUndoDescription(undoDescription);
}

void QVFeatureViewController::endItemTransaction(const std::optional<std::string>& redoDescription) {
    if (processorUndoBehavior_) processorUndoBehavior_->endTransactionWithRedoDescription(redoDescription);
}

void QVFeatureViewController::toolbarViewControllerWillDeselectCategory(QVToolbarsViewController&,
                                                                        const QVFeatureItemCollectionPtr& category) {
    if (std::dynamic_pointer_cast<QVFeaturePhotosCategory>(category)) hidePhotoDrawer();
    setSelectedCategory(nullptr);
}

void QVFeatureViewController::toolbarViewControllerDidSelectCategory(QVToolbarsViewController&,
                                                                     const QVFeatureItemCollectionPtr& category) {
    // An item of the old category never stays selected across the change.
    QVFeatureItemPtr previous = std::move(selectedItem_);
    selectedItem_ = nullptr;
    updateFeatureInteractionForSelectedItem();
    if (previous) itemDeselected(previous);
    setSelectedCategory(category);
    if (presetBehavior_) {
        const auto& presets = presetBehavior_->presetsCategory();
        presetBehavior_->setIsPresetsCategoryActive(presets && selectedCategory_ &&
                                                    static_cast<const void*>(presets.get()) ==
                                                        static_cast<const void*>(selectedCategory_.get()));
    }
    if (std::dynamic_pointer_cast<QVFeaturePhotosCategory>(category)) showPhotoDrawer();
}

void QVFeatureViewController::toolbarViewControllerDidSelectItem(QVToolbarsViewController&,
                                                                 const QVFeatureItemPtr& item) {
    // Whatever the selection does to the processor is one undo step.
    beginItemTransaction(undoDescriptionForSelectionOfItem(item));
    selectedItem_ = item;
    updateFeatureInteractionForSelectedItem();
    itemSelected(item);
    if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item); preset && presetBehavior_)
        presetBehavior_->setActivePresetItem(preset);
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) colorItemSelected(item);
    if (std::dynamic_pointer_cast<QVFeatureItemCollection>(item)) selectedItem_ = nullptr;
    endItemTransaction(redoDescriptionForSelectionOfItem(item));
}

void QVFeatureViewController::toolbarViewControllerWillDeselectItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    selectedItem_ = nullptr;
    updateFeatureInteractionForSelectedItem();
    itemDeselected(item);
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) colorItemDeselected(item);
}

void QVFeatureViewController::toolbarViewControllerDidLongPressItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    if (!item || std::dynamic_pointer_cast<QVFeaturePresetItem>(item)) return;
    beginItemTransaction(std::nullopt);
    itemReset(item);
    endItemTransaction(playbackDescriptionForResetOfItem(item));
    QVEventBus::post(QVButtonPressedEvent::button(item->keyPath(), QVButtonPressedEvent::Reset));
}

void QVFeatureViewController::toolbarViewControllerDidTapToggleItem(QVToolbarsViewController&,
                                                                    const QVFeatureItemPtr& item) {
    if (!item || item != selectedItem_)
        MVRaiseParameterAssertion(
            "item == selectedItem", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Can not toggle deselected item %s", item ? item->keyPath().c_str() : "(null)"));
    beginItemTransaction(std::nullopt);
    itemToggled(item);
    endItemTransaction(playbackDescriptionForToggleOfItem(item));
}

namespace {
// Calls the handler named after the item: the container's key with the subitem suffix and the
// item as argument for a subitem, the item's own key with the plain suffix otherwise.
void performFeatureItemNamedHandler(pf::Object& screen, const QVFeatureItemPtr& item, std::string_view subitemSuffix,
                                    std::string_view itemSuffix) {
    if (QVFeatureViewController::isSubitem(*item)) {
        const std::string key = item->visualContainerItem()->key();
        if (!key.empty()) qv_safePerformSelectorWithPrefix(screen, key, subitemSuffix, pf::Value(item));
    } else if (!item->key().empty()) {
        qv_safePerformSelectorWithPrefix(screen, item->key(), itemSuffix);
    }
}

bool featureItemHasValueKeyPath(const QVFeatureItem& item) {
    const auto& keyPath = item.targetObjectValueKeyPath();
    return keyPath && !keyPath->empty();
}
}  // namespace

void QVFeatureViewController::itemSelected(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(*this, item, "ItemSelected:", "Selected");
    reactOnSelectionOfItem(item);
}

void QVFeatureViewController::itemDeselected(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(*this, item, "ItemDeselected:", "Deselected");
    reactOnDeselectionOfItem(item);
}

void QVFeatureViewController::itemToggled(const QVFeatureItemPtr& item) {
    performFeatureItemNamedHandler(*this, item, "ItemToggled:", "Toggled");
}

void QVFeatureViewController::itemReset(const QVFeatureItemPtr& item) {
    if (isSubitem(*item)) {
        auto container = item->visualContainerItem();
        if (!container->key().empty()) {
            const std::string name = qv_selectorNameWithPrefix(container->key(), "ItemReset:");
            if (respondsTo(name)) {
                qv_safePerformSelector(*this, name, pf::Value(item));
                return;
            }
        }
        // A one-of-many choice resets as its collection's value.
        if (featureItemHasValueKeyPath(*container)) resetValueForItem(container);
        return;
    }
    if (!item->key().empty()) {
        const std::string name = qv_selectorNameWithPrefix(item->key(), "Reset");
        if (respondsTo(name)) {
            qv_safePerformSelector(*this, name);
            return;
        }
    }
    if (featureItemHasValueKeyPath(*item)) resetValueForItem(item);
}

void QVFeatureViewController::reactOnSelectionOfItem(const QVFeatureItemPtr& item) {
    if (std::dynamic_pointer_cast<QVFeatureBrushControlItemCollection>(item)) brushControlItemCollectionSelected();
}

void QVFeatureViewController::reactOnDeselectionOfItem(const QVFeatureItemPtr& item) {
    if (std::dynamic_pointer_cast<QVFeatureBrushControlItemCollection>(item)) brushControlItemCollectionDeselected();
}

void QVFeatureViewController::selectItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(item);
    if (!toolbarsViewController_) return;
    const auto container = item->visualContainerItem();
    const bool callDelegate =
        item != selectedItem_ &&
        static_cast<const void*>(item.get()) != static_cast<const void*>(selectedCategory_.get()) &&
        (!container || container == visibleCollection());
    toolbarsViewController_->selectItem(item, true, callDelegate);
}

void QVFeatureViewController::deselectSelectedItem() {
    if (!selectedItem_) return;
    const auto visible = visibleCollection();
    if (selectedItem_->visualContainerItem() != visible)
        MVRaiseAssertion(
            "selectedItem.visualContainerItem == visibleCollection", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat(
                "Currently selected item (%s) is expected to be contained in the currently visible collection (%s)",
                selectedItem_->keyPath().c_str(), visible ? visible->keyPath().c_str() : "(null)"));
    toolbarsViewController_->deselectSelectedSubitemInItemCollection(visible, true);
}

void QVFeatureViewController::deselectItemInItemCollection(const QVFeatureItemCollectionPtr& collection) {
    if (!toolbarsViewController_) return;
    toolbarsViewController_->deselectSelectedSubitemInItemCollection(collection, collection == visibleCollection());
}

void QVFeatureViewController::listenForVisibleCollectionChanges() {
    // The screen's visible collection is the toolbars'; their key is the one observed.
    if (!toolbarsViewController_) return;
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    visibleCollectionObservation_ = qv_observe(
        *toolbarsViewController_, "visibleCollection", [weakSelf](const pf::Value&, const pf::Value& newValue) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            screen->visibleCollectionChangedTo(newValue.isNull() ? nullptr
                                                                 : newValue.objectAs<QVFeatureItemCollection>());
        });
}

void QVFeatureViewController::resetValueForItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(item);
    if (!featureItemHasValueKeyPath(*item))
        MVRaiseParameterAssertion(
            "item.targetObjectValueKeyPath", __PRETTY_FUNCTION__, __FILE__, __LINE__,
            MVStringWithFormat("Can not reset value for item: %s, no target object value attached to this item.",
                               item->keyPath().c_str()));
    const std::string keyPath = *item->targetObjectValueKeyPath();
    auto target = targetObjectForFeatureItem(*item);
    if (!target) return;
    preValueResetForItem(item);
    resetValueAtKeyPath(keyPath, *target);
    postValueResetForItem(item, keyPath, *target);
}

void QVFeatureViewController::preValueResetForItem(const QVFeatureItemPtr& item) {
    if (!item->nonAdjustable()) itemAdjustBegan(item);
}

void QVFeatureViewController::resetValueAtKeyPath(const std::string& keyPath, pf::Object& target) {
    if (auto* processor = dynamic_cast<MVImageProcessor*>(&target)) {
        processor->resetValueForKey(keyPath);
        return;
    }
    if (auto status = target.setValueForKeyPath(qv_defaultValueForKeyPath(target, keyPath), keyPath); !status.ok())
        MVLogError("Resetting %s failed: %s", keyPath.c_str(), qv_errorCauseDescription(status.error()).c_str());
}

void QVFeatureViewController::postValueResetForItem(const QVFeatureItemPtr& item, const std::string& keyPath,
                                                    pf::Object& target) {
    if (item->nonAdjustable()) {
        if (mvView_) mvView_->setNeedsDisplayContent();
    } else {
        auto value = target.valueForKeyPath(keyPath);
        itemAdjustedToValue(item, value.ok() ? value->doubleValue() : 0.0);
        itemAdjustEnded(item);
    }
    if (std::dynamic_pointer_cast<QVFeatureColorItem>(item)) updateColorPickerWithItem(item);
}

// --- Canvas content.

void QVFeatureViewController::mvViewUpdateContentInRect(MVView&, const cv::Rect2d& rect) {
    updateDisplayedContentInRect(rect);
}

void QVFeatureViewController::updateDisplayedContentInRect(const cv::Rect2d& rect) {
    if (!imageProcessor_) return;
    // A processor that draws the screen itself, and whose processing only draws, renders the
    // full-size result only when someone asks for it (accept, flatten, the texture's readers): the
    // canvas shows the screen pass.
    if (defersFullSizeResult_) {
        featureTextureBehindScreen_ = true;
        return;
    }
    if (supportsPartialProcessing_)
        dynamic_cast<MVPartialProcessing&>(*imageProcessor_).processInRect(rect);
    else
        imageProcessor_->process();
}

bool QVFeatureViewController::mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>&,
                                                         const cv::Rect2d& visibleContentRect) {
    if (showOriginal_ || !(processToScreen_ || featureTextureBehindScreen_)) return false;
    return updateDisplayedContentInRect(visibleContentRect, view.framebufferSize());
}

bool QVFeatureViewController::updateDisplayedContentInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) {
    if (!supportsScreenProcessing_ || !imageProcessor_) return false;
    dynamic_cast<MVScreenProcessing&>(*imageProcessor_).processToFramebufferWithSize(framebufferSize, rect);
    return true;
}

const std::shared_ptr<MVTexture>& QVFeatureViewController::featureTexture() const {
    bringFeatureTextureUpToDate();
    return featureTexture_;
}

void QVFeatureViewController::bringFeatureTextureUpToDate() const {
    // The result an accept renders in the background is ready once its work has run.
    if (acceptLoan_) acceptLoan_->waitUntilFinished();
    if (!featureTextureBehindScreen_ || !imageProcessor_) return;
    featureTextureBehindScreen_ = false;
    renderFullSizeResult();
    // The canvas shows the rendered result from now on.
    if (mvView_) mvView_->setNeedsDisplay();
}

void QVFeatureViewController::renderFullSizeResult() const {
    // The whole output, as a content request over the whole canvas would have rendered it.
    if (supportsPartialProcessing_)
        dynamic_cast<MVPartialProcessing&>(*imageProcessor_)
            .processInRect(cv::Rect2d(cv::Point2d(), featureTexture_->size()));
    else
        imageProcessor_->process();
}

bool QVFeatureViewController::isAcceptRenderingInBackground() const {
    return acceptLoan_ && acceptLoan_->isOutstanding();
}

std::shared_ptr<MVTexture> QVFeatureViewController::alternativeContentTexture() {
    return showOriginal_ && session_ ? session_->mainScreenTexture() : nullptr;
}

void QVFeatureViewController::mvViewUserPanned() {
    postFeatureScreenGesture(QVGestureEvent::Pan);
}

void QVFeatureViewController::mvViewUserPinched() {
    postFeatureScreenGesture(QVGestureEvent::Pinch);
}

void QVFeatureViewController::mvViewUserDoubleTapped() {
    postFeatureScreenGesture(QVGestureEvent::DoubleTap);
}

void QVFeatureViewController::mvViewFramebufferChangedToSize(MVView& view, cv::Size2d size) {
    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(std::static_pointer_cast<MVView>(view.shared_from_this()),
                                                          pf::Size{size.width, size.height}));
}
