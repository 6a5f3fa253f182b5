/*
 * Turns touch callbacks into warp operations and keeps their history, the canvas and the mask tint
 * in step. Selecting a tool item makes one of three touch behaviours active, and that behaviour
 * calls back here as the gesture begins, moves and ends. The begin callback sets up the
 * processor's brush and opens an undo transaction, the steps go through the processor and then the
 * history, and the end callback closes the transaction under the tool's title. The mode stored in
 * gestureMode_ links these callbacks, so a step that arrives with no gesture under way is ignored.
 * Selection changes also drive the mask's opacity, through an animation that a later change
 * replaces.
 */
#include "app/features/retouch/QVReshapeViewController.h"

#include <algorithm>

#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVScreenPhysical.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Screen.h"

QVReshapeViewController::QVReshapeViewController(std::shared_ptr<QVSession> session,
                                                 std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVReshapeViewController::modelPlistPath() const {
    // A missing resource is not reported here: the caller receives the fallback path instead.
    return pf::Bundle::main().pathForResource("QVReshapeFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVReshapeViewController::createImageProcessor() {
    return std::make_shared<QVReshapeProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
}

std::shared_ptr<QVReshapeProcessor> QVReshapeViewController::featureProcessor() const {
    // Null when there is no image processor yet or it is of another type. The drawing and mask
    // code tests for that, while the gesture callbacks and the five operations use the result
    // directly and so need the processor to exist.
    return std::dynamic_pointer_cast<QVReshapeProcessor>(imageProcessor());
}

void QVReshapeViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();

    // The processor keeps no input model: the reshape history takes the processor provider's place.
    reshapeUndoBehavior_ = std::make_shared<QVReshapeUndoBehavior>();
    // The delegate is set before the behaviour is registered, so the undo behaviour never holds
    // this provider without one.
    reshapeUndoBehavior_->setDelegate(self<QVReshapeViewController>());
    if (auto undo = featureUndoBehavior()) {
        undo->registerProvider(reshapeUndoBehavior_);
        if (auto provider = processorUndoBehavior()) undo->unregisterProvider(provider);
        // The screen owns the observation, so the callback holds it weakly and does not prolong
        // its life. The initial call brings announcedPassthrough_ into line with a history that
        // can already be undone at load.
        std::weak_ptr<QVReshapeViewController> weakSelf = self<QVReshapeViewController>();
        canUndoObservation_ = qv_observeWithInitial(*undo, "canUndo", [weakSelf](const pf::Value&, const pf::Value&) {
            if (auto screen = weakSelf.lock()) screen->announcePassthroughStateIfChanged();
        });
    }

    // One drag behaviour serves refine, reshape and push left. It does not know which tool is
    // active; objectTranslated() tells them apart by gestureMode_.
    reshapeBehavior_ = QVObjectMovementBehavior::make(mvView(), QVObjectMovementBehaviorGestureTranslation);
    reshapeBehavior_->setDelegate(self<QVReshapeViewController>());
    bloatBehavior_ = QVObjectMovementBehavior::make(mvView(), QVObjectMovementBehaviorGestureScaling);
    bloatBehavior_->setDisableNavigationWhileActive(true);
    bloatBehavior_->setDelegate(self<QVReshapeViewController>());

    restoreBehavior_ = QVAirbrushBehavior::initWithMVView(mvView());
    restoreBehavior_->setDelegate(self<QVReshapeViewController>());

    // The selection as it stands at load.
    updateMaskAppearance();
}

// --- Passthrough state.

bool QVReshapeViewController::imageProcessorAtPassthroughState() const {
    // Derived from the undo history rather than from the processor's parameters. Without an undo
    // behaviour the answer is false, so the screen then never claims that the photo is unchanged.
    auto undo = featureUndoBehavior();
    if (!undo) return false;
    return !undo->canUndo();
}

void QVReshapeViewController::announcePassthroughStateIfChanged() {
    // canUndo may be reported again with the same value. Comparing with the last announced state
    // limits notifications to real changes: the first recorded gesture announces false, the second
    // announces nothing, and undoing both announces true.
    const bool passthrough = imageProcessorAtPassthroughState();
    if (passthrough == announcedPassthrough_) return;
    changeValue("imageProcessorAtPassthroughState", [&] { announcedPassthrough_ = passthrough; });
}

// --- Drawing.

void QVReshapeViewController::mvViewDrawOverlayAboveContentWithTransform(MVView& view,
                                                                         const pf::AffineTransform& transform) {
    // The base class draws first, so the processor's overlay lies above its drawing.
    QVFeatureViewController::mvViewDrawOverlayAboveContentWithTransform(view, transform);
    if (auto processor = featureProcessor()) {
        const cv::Size2d size = view.framebufferSize();
        const cv::Rect2d rect = view.visibleContentRect();
        processor->drawOverlayOnFramebufferWithSize(pf::Size{size.width, size.height},
                                                    pf::Rect{{rect.x, rect.y}, {rect.width, rect.height}});
    }
}

// --- Queries.

std::optional<QVReshapeMode> QVReshapeViewController::selectedMode() const {
    // Empty when nothing is selected or when the selected item carries no value, which makes all
    // the is...Selected() queries false.
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(selectedItem());
    if (!selectable) return std::nullopt;
    return selectable->value().structValue<QVReshapeMode>();
}

bool QVReshapeViewController::isModeSelected(std::uint64_t mode) const {
    const auto selected = selectedMode();
    return selected && selected->value() == mode;
}

double QVReshapeViewController::fingerSizeForCurrentMVViewState() const {
    const auto screen = pf::Screen::mainScreen();
    // The result is a physical length expressed in content pixels. With 163 points per inch, 0.63
    // inch is about 102.7 points; a native scale of 2 makes that 205.4 screen pixels, and at zoom
    // 2 it covers 102.7 content pixels. Zooming in therefore gives a finer brush under the same
    // finger. With no view, or a zoom that is not positive, the divisor is 1, which avoids a
    // division by zero.
    const double pointsPerInch = mv_pointsPerInchForPixelsPerInch(*screen, mv_pixelsPerInch(*pf::Device::currentDevice()));
    const double zoom = mvView() ? mvView()->zoomScale() : 1.0;
    return pointsPerInch * kFingerSizeInches * screen->nativeScale() / (zoom > 0 ? zoom : 1.0);
}

QVFeatureItemPtr QVReshapeViewController::itemForMode(const QVReshapeMode& mode) const {
    // Searches the categories in model order and returns the first match, so if two items shared a
    // mode the earlier one would name the undo step.
    if (!model()) return nullptr;
    for (const auto& category : model()->categories())
        for (const auto& item : category->items())
            if (auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item))
                if (selectable->value().structValue<QVReshapeMode>() == mode) return item;
    return nullptr;
}

// --- The five operations: the processor first, so the record holds the parameters it used.

void QVReshapeViewController::refineWithCenter(pf::Point center, pf::Point direction) {
    // None of the five operations asks for a redraw; the gesture callbacks do that after the call.
    // A new caller has to do the same for the change to show.
    featureProcessor()->refineWithCenter(center, direction);
    reshapeUndoBehavior_->refineWithCenter(center, direction);
}

void QVReshapeViewController::reshapeWithCenter(pf::Point center, pf::Point direction) {
    featureProcessor()->reshapeWithCenter(center, direction);
    reshapeUndoBehavior_->reshapeWithCenter(center, direction);
}

void QVReshapeViewController::bloatWithCenter(pf::Point center, double scale) {
    featureProcessor()->bloatWithCenter(center, scale);
    reshapeUndoBehavior_->bloatWithCenter(center, scale);
}

void QVReshapeViewController::pushLeftWithCenter(pf::Point center, pf::Point direction) {
    featureProcessor()->pushLeftWithCenter(center, direction);
    reshapeUndoBehavior_->pushLeftWithCenter(center, direction);
}

void QVReshapeViewController::reconstructWithCenter(pf::Point center) {
    featureProcessor()->reconstructWithCenter(center);
    reshapeUndoBehavior_->reconstructWithCenter(center);
}

// --- Tool items.

void QVReshapeViewController::activateBehavior(const std::shared_ptr<QVFeatureInteractionProvider>& behavior) {
    // Without an interaction behaviour the selection still goes through, but no touch behaviour is
    // activated.
    if (auto interaction = interactionBehavior()) interaction->setActiveBehavior(behavior);
}

void QVReshapeViewController::refineSelected() { activateBehavior(reshapeBehavior_); }
void QVReshapeViewController::reshapeSelected() { activateBehavior(reshapeBehavior_); }
void QVReshapeViewController::pushLeftSelected() { activateBehavior(reshapeBehavior_); }
void QVReshapeViewController::bloatSelected() { activateBehavior(bloatBehavior_); }
void QVReshapeViewController::restoreSelected() { activateBehavior(restoreBehavior_); }
// Cancelling on deselection keeps a running drag from continuing under the next tool. This matters
// most between refine, reshape and push left, which share the behaviour and would otherwise carry
// the same gesture on.
void QVReshapeViewController::refineDeselected() { reshapeBehavior_->cancelActiveGestures(); }
void QVReshapeViewController::reshapeDeselected() { reshapeBehavior_->cancelActiveGestures(); }
void QVReshapeViewController::pushLeftDeselected() { reshapeBehavior_->cancelActiveGestures(); }
void QVReshapeViewController::bloatDeselected() { bloatBehavior_->cancelActiveGestures(); }
void QVReshapeViewController::restoreDeselected() { restoreBehavior_->cancelActiveStroke(); }

// Freeze items activate none of the three warp behaviours; they are handled as mask items.
void QVReshapeViewController::freezeItemSelected(const QVFeatureItemPtr& item) { maskItemSelected(item); }

void QVReshapeViewController::itemSelected(const QVFeatureItemPtr& item) {
    // The base class handles the change first, so updateMaskAppearance() reads the selection after
    // that handling. The three overrides below keep the same order.
    QVFeatureViewController::itemSelected(item);
    updateMaskAppearance();
}

void QVReshapeViewController::itemDeselected(const QVFeatureItemPtr& item) {
    QVFeatureViewController::itemDeselected(item);
    updateMaskAppearance();
}

void QVReshapeViewController::categorySelected(const QVFeatureItemCollectionPtr& category) {
    QVFeatureViewController::categorySelected(category);
    updateMaskAppearance();
}

void QVReshapeViewController::categoryDeselected(const QVFeatureItemCollectionPtr& category) {
    QVFeatureViewController::categoryDeselected(category);
    updateMaskAppearance();
}

// --- Gestures.

void QVReshapeViewController::beginGesture() {
    // From here until endGesture() the steps are drawn by the screen pass, which spares rendering
    // the output for each movement.
    setProcessToScreen(true);
    // The mode is fixed for the whole gesture, whatever is selected later. It is dereferenced on
    // the next line, so a tool must be selected; the begin callbacks assert this before they call.
    gestureMode_ = selectedMode();
    reshapeUndoBehavior_->beginTransactionWithReshapeMode(*gestureMode_);
}

// The step is named after the tool it was recorded with: a gesture cancelled by choosing another
// tool ends after the selection has moved on.
void QVReshapeViewController::endGesture() {
    // Leaving the screen pass comes before the content redraw, so that the redraw renders the
    // finished warp into the output.
    setProcessToScreen(false);
    mvView()->setNeedsDisplayContent();
    std::optional<std::string> title;
    // The title stays empty when the model has no item for the mode, and the transaction is still
    // closed.
    if (gestureMode_)
        if (auto item = itemForMode(*gestureMode_)) title = item->localizedTitle();
    // Cleared before the transaction closes, so a step that arrives late finds no mode and cannot
    // be added to a finished record.
    gestureMode_.reset();
    // The check makes a second end, or an end without a begin, harmless to the history.
    if (reshapeUndoBehavior_->isInTransaction()) reshapeUndoBehavior_->endTransactionWithLocalizedTitle(title);
}

void QVReshapeViewController::objectTranslationBeganAtLocation(pf::Point) {
    MVParameterAssert(isRefineSelected() || isReshapeSelected() || isPushLeftSelected(),
                      "self.isRefineSelected || self.isReshapeSelected || self.isPushLeftSelected");
    auto processor = featureProcessor();
    // Set once for the drag. Navigation stays possible meanwhile, but a change of zoom does not
    // resize the brush until the next drag begins.
    processor->setBaseDiameter(fingerSizeForCurrentMVViewState());
    processor->setBaseDensity(processor->defaultBaseDensity());
    processor->setBasePressure(processor->defaultBasePressure());
    beginGesture();
}

void QVReshapeViewController::objectTranslated(pf::Point translation, pf::Point location) {
    if (!gestureMode_) return;
    // The operations take the point where the movement started and its direction, while the
    // callback gives the point reached. A location of (120, 80) with a translation of (20, -5)
    // gives the centre (100, 85).
    const pf::Point center{location.x - translation.x, location.y - translation.y};
    switch (gestureMode_->value()) {
        case QVReshapeModeRefine:
            refineWithCenter(center, translation);
            break;
        case QVReshapeModeReshape:
            reshapeWithCenter(center, translation);
            break;
        case QVReshapeModePushLeft:
            pushLeftWithCenter(center, translation);
            break;
        // Bloat and restore have no drag operation, so nothing is applied, recorded or redrawn.
        default:
            return;
    }
    mvView()->setNeedsDisplay();
}

void QVReshapeViewController::objectTranslationEndedAtLocation(pf::Point) { endGesture(); }

void QVReshapeViewController::objectScalingBeganAtLocation(pf::Point location, double diameter) {
    MVParameterAssert(isBloatSelected(), "self.isBloatSelected");
    auto processor = featureProcessor();
    // The brush size comes from the pinch itself, not from the finger size the other tools use.
    processor->setBaseDiameter(diameter);
    processor->setBaseDensity(processor->defaultBaseDensity());
    processor->setBasePressure(processor->defaultBasePressure());
    // Kept for the whole pinch, because the steps are applied about this point rather than about
    // the location reported with them.
    bloatCenter_ = location;
    beginGesture();
}

void QVReshapeViewController::objectScaled(double scale, pf::Point) {
    // The recorded gesture's tool: a pinch cancelled by a change of tool reports no more steps.
    if (!gestureMode_ || gestureMode_->value() != QVReshapeModeBloat) return;
    // The reported location is ignored, so fingers that drift while pinching do not move the
    // centre of the effect.
    bloatWithCenter(bloatCenter_, scale);
    mvView()->setNeedsDisplay();
}

void QVReshapeViewController::objectScalingEndedAtLocation(pf::Point) { endGesture(); }

void QVReshapeViewController::airbrushBeganAtLocation(QVAirbrushBehavior&, pf::Point) {
    MVParameterAssert(isRestoreSelected(), "self.isRestoreSelected");
    auto processor = featureProcessor();
    // Density alone is set here; diameter and pressure depend on the type of sample and are chosen
    // in airbrushTouchAtLocation().
    processor->setBaseDensity(processor->defaultBaseDensity());
    beginGesture();
}

void QVReshapeViewController::airbrushTouchAtLocation(QVAirbrushBehavior&, pf::Point location, unsigned type) {
    if (!gestureMode_ || gestureMode_->value() != QVReshapeModeRestore) return;
    auto processor = featureProcessor();
    // The size is worked out anew for each sample of these two types, so it follows the zoom
    // during a stroke. With a finger size of 100, type 0 uses diameter 100 at the default pressure
    // and type 1 uses 200 at half of it. Another type would keep the values of the sample before.
    if (type == 0) {
        processor->setBaseDiameter(fingerSizeForCurrentMVViewState());
        processor->setBasePressure(processor->defaultBasePressure());
    } else if (type == 1) {
        processor->setBaseDiameter(2 * fingerSizeForCurrentMVViewState());
        processor->setBasePressure(processor->defaultBasePressure() / 2);
    }
    reconstructWithCenter(location);
    mvView()->setNeedsDisplay();
}

// The cancelled flag is not used: a cancelled stroke closes its transaction like a completed one,
// and what was already restored stays as an undoable step.
void QVReshapeViewController::airbrushEnded(QVAirbrushBehavior&, bool) { endGesture(); }

// --- Mask appearance.

void QVReshapeViewController::updateMaskAppearance() {
    // The category is tested before the item, so an item selected inside Freeze leaves the tint at
    // full strength instead of dimming it.
    std::uint64_t appearance = kMaskAppearanceHidden;
    if (selectedCategory() && selectedCategory()->key() == "Freeze")
        appearance = kMaskAppearanceFull;
    else if (selectedItem())
        appearance = kMaskAppearanceDimmed;
    setMaskAppearance(appearance, true);
}

double QVReshapeViewController::maskOpacityForAppearance(std::uint64_t appearance) const {
    auto processor = featureProcessor();
    // The alpha of the processor's default colour is the full strength; 0.5 stands in while there
    // is no processor. An unknown appearance gets factor 0 and is treated as hidden.
    const double defaultOpacity = processor ? processor->defaultMaskColor().w : 0.5;
    const double factor = appearance == kMaskAppearanceFull ? 1.0 : appearance == kMaskAppearanceDimmed ? 0.5 : 0.0;
    return factor * defaultOpacity;
}

void QVReshapeViewController::applyMaskOpacity(double opacity) {
    auto processor = featureProcessor();
    if (!processor) return;
    // Changes alpha and leaves the tint's colour as it is.
    MVVector4 color = processor->maskColor();
    color.w = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
    processor->setMaskColor(color);
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVReshapeViewController::setMaskAppearance(std::uint64_t appearance, bool animated) {
    // Stored even when there is no processor to show it, so maskAppearance() reports the latest
    // request.
    maskAppearance_ = appearance;
    // A running fade is stopped first, or two animations would write the opacity in turn. The new
    // fade starts from the alpha reached so far, so there is no jump.
    if (maskAnimation_) {
        maskAnimation_->stopAnimation();
        maskAnimation_.reset();
    }
    auto processor = featureProcessor();
    if (!processor) return;
    const double target = maskOpacityForAppearance(appearance);
    const double start = processor->maskColor().w;
    // Compared as floats because the colour stores a float. A double such as 0.3 differs from its
    // float form, and a plain comparison would start a fade with nothing to change.
    if (static_cast<float>(target) == static_cast<float>(start)) return;
    if (!animated) {
        applyMaskOpacity(target);
        return;
    }
    // The screen holds the animation, so a strong reference in the block would keep both alive.
    std::weak_ptr<QVReshapeViewController> weakSelf = self<QVReshapeViewController>();
    maskAnimation_ = MVAnimation::animationWithBlock([weakSelf, start, target](double, double time) {
        auto screen = weakSelf.lock();
        if (!screen) return false;
        // A fade from 0.5 to 0.25 has k = 0.25 after 0.05 s, which gives 0.25 * 0.25 + 0.75 * 0.5
        // = 0.4375. The clamp makes a late last frame land exactly on the target, and the block
        // returns false from then on.
        const double k = std::clamp(time / kMaskFadeDuration, 0.0, 1.0);
        screen->applyMaskOpacity(k * target + (1 - k) * start);
        return k < 1;
    });
}

void QVReshapeViewController::describe(pf::ClassDescription<QVReshapeViewController>& d) {
    using C = QVReshapeViewController;
    // Makes the screen constructible and its item handlers callable by name. The strings have to
    // match the names used by whoever looks them up; the compiler does not check them.
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVReshapeViewController>(session, navigationState);
        });
    d.handler("refineSelected", [](C& c) { c.refineSelected(); });
    d.handler("reshapeSelected", [](C& c) { c.reshapeSelected(); });
    d.handler("pushLeftSelected", [](C& c) { c.pushLeftSelected(); });
    d.handler("bloatSelected", [](C& c) { c.bloatSelected(); });
    d.handler("restoreSelected", [](C& c) { c.restoreSelected(); });
    d.handler("refineDeselected", [](C& c) { c.refineDeselected(); });
    d.handler("reshapeDeselected", [](C& c) { c.reshapeDeselected(); });
    d.handler("pushLeftDeselected", [](C& c) { c.pushLeftDeselected(); });
    d.handler("bloatDeselected", [](C& c) { c.bloatDeselected(); });
    d.handler("restoreDeselected", [](C& c) { c.restoreDeselected(); });
    // The item arrives as a general object. One of another type becomes null in the cast and is
    // passed on as null.
    d.handler("freezeItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& item) {
        c.freezeItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
}
