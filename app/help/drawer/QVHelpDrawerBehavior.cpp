/*
 * Puts a feature screen's help drawer and a colourless overlay into the screen's layer and moves
 * them between closed and open in step with the top bar. A request or a first entrance goes
 * through openHelpDrawerWithReason, and closeHelpDrawer ends it; a drag is followed by the drawer
 * view, which reports back through the panning callbacks. Both paths have to keep the hidden flag,
 * the overlay's alpha, the bar's delegate and drawerInteractionInProgress in agreement. During
 * setup the overlay comes before the drawer, whose constraints and gestures depend on it.
 */
#include "app/help/drawer/QVHelpDrawerBehavior.h"

#include <algorithm>
#include <atomic>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/views/QVContainerViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/help/resources/QVHelpRemoteResourcesPrefetcher.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {
// Feature screens keep their help drawer above the toolbars and below the top bar.
constexpr std::size_t kHelpDrawerContainer = 7;
}  // namespace

void QVHelpDrawerBehavior::describe(pf::ClassDescription<QVHelpDrawerBehavior>& d) {
    d.property("drawerInteractionInProgress", &QVHelpDrawerBehavior::isDrawerInteractionInProgress);
}

// The object is made shared first, since the setup calls shared_from_this, and the toolbars and
// top bar are stored before setupInContainer, which reads them. The last three calls set the
// resting state: drawer hidden, interaction enabled, nothing in progress.
std::shared_ptr<QVHelpDrawerBehavior> QVHelpDrawerBehavior::initWithModel(
    std::shared_ptr<QVFeature> model, const std::shared_ptr<pf::ViewController>& containerViewController,
    std::shared_ptr<QVToolbarsViewController> toolbarsViewController, std::shared_ptr<QVFeatureTopBarView> topBar,
    std::shared_ptr<QVStorageManager> storage, std::shared_ptr<QVHelpRemoteResourcesPrefetcher> prefetcher) {
    auto behavior = std::make_shared<QVHelpDrawerBehavior>();
    auto injector = pf::Injector::defaultInjector();
    behavior->storage_ = storage ? std::move(storage) : (injector ? injector->get<QVStorageManager>() : nullptr);
    // Looks at behavior->storage_, so the store must be settled first. A prefetcher passed in is
    // kept even without a store.
    behavior->resourcesPrefetcher_ =
        prefetcher ? std::move(prefetcher)
                   // Without the store (a screen shown on its own) nothing is prefetched or recorded.
                   : (injector && behavior->storage_ ? injector->get<QVHelpRemoteResourcesPrefetcher>() : nullptr);
    behavior->model_ = std::move(model);
    behavior->helpDrawerViewController_ = QVHelpDrawerViewController::initWithModel(behavior->model_);
    behavior->helpDrawerViewController_->setDelegate(behavior);
    behavior->toolbarsViewController_ = std::move(toolbarsViewController);
    behavior->topBar_ = std::move(topBar);
    behavior->setupInContainer(containerViewController);
    behavior->setHidden(true);
    behavior->setDrawerInteractionEnabled(true);
    behavior->setDrawerInteractionInProgress(false);
    return behavior;
}

// --- Setup.

void QVHelpDrawerBehavior::setupInContainer(const std::shared_ptr<pf::ViewController>& container) {
    auto* containers = dynamic_cast<QVContainerViewController*>(container.get());
    MVParameterAssert(containers, "The help drawer needs a screen with view containers");
    MVParameterAssert(toolbarsViewController_ && topBar_, "The help drawer needs the screen's toolbars and top bar");
    auto layer = containers->qv_containerView(kHelpDrawerContainer);
    MVParameterAssert(layer, "The screen has no help drawer container");
    createCategoryBarOverlayInView(*layer);
    createHelpDrawerInContainer(container, *layer);
    setupTopBarGesturesForHelpDrawer();
    setupCategoryBarGesturesForHelpDrawer();
}

// Having no colour, the overlay looks the same at alpha 0 and 1. The first constraint set fits a
// category bar at the bottom of the toolbars, the second one at their right side.
void QVHelpDrawerBehavior::createCategoryBarOverlayInView(pf::View& container) {
    categoryBarOverlay_ = pf::View::make(pf::Rect::zero());
    categoryBarOverlay_->setBackgroundColor(std::nullopt);
    categoryBarOverlay_->setAlpha(0);
    container.addSubview(categoryBarOverlay_);
    pf::View& overlay = *categoryBarOverlay_;
    pf::View& toolbars = *toolbarsViewController_->view();
    QVToolbarsViewController* controller = toolbarsViewController_.get();
    (void)overlay.setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)qv_makeDefaultConstraints(
        overlay,
        [&overlay, &toolbars, controller](QVConstraintMaker& make) {
            make.add(overlay.leftAnchor().constraintEqualTo(toolbars.leftAnchor()));
            make.add(overlay.rightAnchor().constraintEqualTo(toolbars.rightAnchor()));
            make.add(overlay.bottomAnchor().constraintEqualTo(toolbars.bottomAnchor()));
            make.add(overlay.topAnchor().constraintEqualTo(controller->categoryBarTopConstraint()));
        },
        [&overlay, &toolbars, controller](QVConstraintMaker& make) {
            make.add(overlay.topAnchor().constraintEqualTo(toolbars.topAnchor()));
            make.add(overlay.bottomAnchor().constraintEqualTo(toolbars.bottomAnchor()));
            make.add(overlay.rightAnchor().constraintEqualTo(toolbars.rightAnchor()));
            make.add(overlay.leftAnchor().constraintEqualTo(controller->categoryBarLeftConstraint()));
        });
}

void QVHelpDrawerBehavior::createHelpDrawerInContainer(const std::shared_ptr<pf::ViewController>& container,
                                                       pf::View& containerView) {
    auto* containers = dynamic_cast<QVContainerViewController*>(container.get());
    containers->qv_addChildViewController(helpDrawerViewController_, kHelpDrawerContainer);
    const double handle = helpDrawerViewController_->handleHeight();
    pf::View& drawer = *helpDrawerViewController_->view();
    pf::View& overlay = *categoryBarOverlay_;
    pf::View& bar = *topBar_;
    (void)drawer.setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)qv_makeDefaultConstraints(
        drawer,
        [&](QVConstraintMaker& make) {
            make.add(drawer.leftAnchor().constraintEqualTo(containerView.leftAnchor()));
            make.add(drawer.rightAnchor().constraintEqualTo(containerView.rightAnchor()));
            // The drawer overlaps the bar by one handle height. With a bar ending at 64 and a
            // handle of 20 it starts at 44; the view controller insets the content by the same 20,
            // which puts the content at 64, right below the bar.
            make.add(drawer.topAnchor().constraintEqualTo(bar.bottomAnchor(), -handle));
            make.add(drawer.bottomAnchor().constraintEqualTo(overlay.topAnchor()));
        },
        [&](QVConstraintMaker& make) {
            make.add(drawer.topAnchor().constraintEqualTo(containerView.topAnchor()));
            make.add(drawer.bottomAnchor().constraintEqualTo(containerView.bottomAnchor()));
            make.add(drawer.leftAnchor().constraintEqualTo(bar.rightAnchor(), -handle));
            make.add(drawer.rightAnchor().constraintEqualTo(overlay.leftAnchor()));
        });
}

void QVHelpDrawerBehavior::setupTopBarGesturesForHelpDrawer() {
    // The bar's pan goes to the drawer's own pan handling. The weak pointer keeps the recognizer
    // from holding the drawer controller alive.
    std::weak_ptr<QVHelpDrawerViewController> drawer = helpDrawerViewController_;
    topPanGestureRecognizer_ = pf::PanGestureRecognizer::make([drawer](pf::GestureRecognizer& recognizer) {
        if (auto controller = drawer.lock()) controller->helpDrawerDidPan(recognizer);
    });
    topBar_->addGestureRecognizerAvoidingButtons(topPanGestureRecognizer_);
}

void QVHelpDrawerBehavior::setupCategoryBarGesturesForHelpDrawer() {
    std::weak_ptr<QVHelpDrawerViewController> drawer = helpDrawerViewController_;
    bottomPanGestureRecognizer_ = pf::PanGestureRecognizer::make([drawer](pf::GestureRecognizer& recognizer) {
        if (auto controller = drawer.lock()) controller->helpDrawerDidPan(recognizer);
    });
    categoryBarOverlay_->addGestureRecognizer(bottomPanGestureRecognizer_);
    // Weak, since this object owns the recognizer and the recognizer owns the block; a strong
    // pointer would keep both alive for ever.
    std::weak_ptr<QVHelpDrawerBehavior> weak = std::static_pointer_cast<QVHelpDrawerBehavior>(shared_from_this());
    bottomTapGestureRecognizer_ = pf::TapGestureRecognizer::make([weak](pf::GestureRecognizer&) {
        if (auto self = weak.lock()) self->didTapCategoryOverlay();
    });
    categoryBarOverlay_->addGestureRecognizer(bottomTapGestureRecognizer_);
}

// --- Opening and closing.

bool QVHelpDrawerBehavior::isHelpVisible() const {
    return helpDrawerViewController_->drawerState() == QVDrawerViewStateOpened;
}

void QVHelpDrawerBehavior::openHelpDrawer() {
    // Checked here because openHelpDrawerWithReason does not look at the flag itself.
    if (!drawerInteractionEnabled_) return;
    openHelpDrawerWithReason(QVHelpDrawerOpeningReasonUserRequest);
}

namespace {
std::atomic<bool> qvHelpOpensOnFirstEntrance{false};
}  // namespace

void QVHelpDrawerBehavior::setOpensOnFirstEntrance(bool enabled) {
    qvHelpOpensOnFirstEntrance = enabled;
}

bool QVHelpDrawerBehavior::opensOnFirstEntrance() {
    return qvHelpOpensOnFirstEntrance;
}

void QVHelpDrawerBehavior::openHelpDrawerOnEntranceIfNeeded() {
    // Evaluated left to right, so the store is read only when the flags and the prefetcher agree.
    // The opening records the feature, and once that is stored didShowHelpForFeature stops the
    // next entrance.
    if (opensOnFirstEntrance() && drawerInteractionEnabled_ && didPrefetchHelpResourcesForFeature() && !didShowHelpForFeature())
        openHelpDrawerWithReason(QVHelpDrawerOpeningReasonFirstEntrance);
}

void QVHelpDrawerBehavior::fadeTopBarTo(double alpha, double delay, pf::ViewAnimationOptions options,
                                        pf::View::Completion completion) {
    std::weak_ptr<QVFeatureTopBarView> bar = topBar_;
    pf::View::animateWithDuration(
        kTopBarFadeDuration, delay, options,
        [bar, alpha] {
            if (auto view = bar.lock()) {
                view->setAcceptAlpha(alpha);
                view->setArrowAlpha(alpha);
            }
        },
        std::move(completion));
}

// The drawer must be unhidden before it slides, or the slide would not be seen. The topic is set
// before prepareToOpenHelpDrawer, so the help content is created and laid out for the right topic
// before the animation begins.
void QVHelpDrawerBehavior::openHelpDrawerWithReason(QVHelpDrawerOpeningReason reason) {
    cancelAndEnableGestures();
    setDrawerInteractionInProgress(true);
    aquireTopBar();
    setHidden(false);
    updateHelpTopicForReason(reason);
    helpDrawerViewController_->prepareToOpenHelpDrawer();
    helpDrawerViewController_->openHelpDrawer();
    categoryBarOverlay_->setAlpha(1);
    // The bar takes no touches during the fade. The completion ignores its argument because the
    // bar must answer again even after an interrupted fade.
    setAnimating(true);
    std::weak_ptr<QVHelpDrawerBehavior> weak = std::static_pointer_cast<QVHelpDrawerBehavior>(shared_from_this());
    fadeTopBarTo(0, 0, pf::ViewAnimationOptionCurveEaseInOut, [weak](bool) {
        if (auto self = weak.lock()) self->setAnimating(false);
    });
    QVEventBus::post(QVVisibilityChangedEvent::itemShown(reason == QVHelpDrawerOpeningReasonFirstEntrance
                                                             ? QVVisibilityChangedEvent::HelpFirstUse
                                                             : QVVisibilityChangedEvent::Help));
    // Recorded when the opening starts, so a drawer that is closed at once still counts as shown.
    markThatDidShowHelpForFeature();
}

// The provider is held weakly; when it is gone, a request opens without a topic. The first
// entrance clears the topic explicitly, because the drawer controller keeps the one set by an
// earlier opening.
void QVHelpDrawerBehavior::updateHelpTopicForReason(QVHelpDrawerOpeningReason reason) {
    if (reason == QVHelpDrawerOpeningReasonUserRequest) {
        auto provider = helpTopicProvider_.lock();
        helpDrawerViewController_->setHelpTopic(provider ? provider->helpTopic() : std::nullopt);
    } else if (reason == QVHelpDrawerOpeningReasonFirstEntrance) {
        helpDrawerViewController_->setHelpTopic(std::nullopt);
    }
}

void QVHelpDrawerBehavior::closeHelpDrawer() {
    helpDrawerViewController_->closeHelpDrawer();
    cancelAndEnableGestures();
    categoryBarOverlay_->setAlpha(0);
    setAnimating(true);
    // Lets the fade end together with the slide: with a slide of 0.4 s the 0.15 s fade waits 0.25
    // s, while a slide of 0.1 s would give a negative delay, which is raised to 0.
    const double delay = std::max(0.0, helpDrawerViewController_->helpDrawerSlidingAnimationDuration() - kTopBarFadeDuration);
    std::weak_ptr<QVHelpDrawerBehavior> weak = std::static_pointer_cast<QVHelpDrawerBehavior>(shared_from_this());
    fadeTopBarTo(1, delay, pf::ViewAnimationOptionCurveEaseIn, [weak](bool finished) {
        auto self = weak.lock();
        if (!self) return;
        // Hidden only after a completed fade, as hiding at once would cut off the slide. When the
        // fade is interrupted the drawer is not hidden here, but the bar gets its touches back
        // either way.
        if (finished) self->setHidden(true);
        self->setAnimating(false);
    });
    // The screen is told at once, before the fade has ended; until then setAnimating keeps touches
    // off the bar.
    releaseTopBar();
    setDrawerInteractionInProgress(false);
    QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::Help));
}

void QVHelpDrawerBehavior::didTapCategoryOverlay() {
    closeHelpDrawer();
}

// --- Drags.

void QVHelpDrawerBehavior::helpDrawerDidBeginPanning() {
    setDrawerInteractionInProgress(true);
    setHidden(false);
    animateForOpening();
    // Only a drag from the closed state asks the provider for a topic; a drag on an open drawer
    // leaves the topic being read as it is.
    if (helpDrawerViewController_->drawerState() == QVDrawerViewStateClosed)
        updateHelpTopicForReason(QVHelpDrawerOpeningReasonUserRequest);
    QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::HelpDrawerPan));
}

void QVHelpDrawerBehavior::helpDrawerDidEndPanning() {
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::HelpDrawerPan));
}

void QVHelpDrawerBehavior::helpDrawerDidEndPanningAnimation() {
    // The drag may have ended either way, so the drawer's state decides. In a state other than
    // these two nothing changes and the interaction stays marked as in progress.
    const auto state = helpDrawerViewController_->drawerState();
    if (state == QVDrawerViewStateOpened) {
        animateForOpening();
        markThatDidShowHelpForFeature();
        QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::Help));
    } else if (state == QVDrawerViewStateClosed) {
        animateForClosing();
        // The drawer has already slid away, so it is hidden without waiting for the fade, unlike
        // in closeHelpDrawer.
        setHidden(true);
        setDrawerInteractionInProgress(false);
        QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::Help));
    }
}

// Unlike openHelpDrawerWithReason this does not call setAnimating, so the bar, where the drag may
// have begun, keeps taking touches during the fade.
void QVHelpDrawerBehavior::animateForOpening() {
    aquireTopBar();
    categoryBarOverlay_->setAlpha(1);
    fadeTopBarTo(0, 0, pf::ViewAnimationOptionCurveEaseInOut, {});
}

void QVHelpDrawerBehavior::animateForClosing() {
    categoryBarOverlay_->setAlpha(0);
    fadeTopBarTo(1, 0, pf::ViewAnimationOptionCurveEaseInOut, {});
    releaseTopBar();
}

// --- The top bar, gestures and flags.

void QVHelpDrawerBehavior::aquireTopBar() {
    topBar_->setDelegate(std::static_pointer_cast<QVHelpDrawerBehavior>(shared_from_this()));
}

void QVHelpDrawerBehavior::releaseTopBar() {
    // Does not change the bar's delegate itself: the listener has to take the bar back in this
    // callback.
    if (auto delegate = delegate_.lock()) delegate->helpDrawerBehaviorDidReleaseTopBar();
}

void QVHelpDrawerBehavior::setDrawerInteractionEnabled(bool enabled) {
    // initWithModel relies on the field starting as false; otherwise its enabling call would end
    // here and the arrow would not fade in.
    if (enabled == drawerInteractionEnabled_) return;
    drawerInteractionEnabled_ = enabled;
    std::weak_ptr<QVFeatureTopBarView> bar = topBar_;
    pf::View::animateWithDuration(kTopBarFadeDuration, [bar, enabled] {
        if (auto view = bar.lock()) view->setArrowAlpha(enabled ? 1 : 0);
    });
    setGesturesEnabled(enabled);
}

void QVHelpDrawerBehavior::setGesturesEnabled(bool enabled) {
    // The casts give the braced list one element type. The null check covers a call made before
    // the recognizers exist.
    for (const auto& recognizer : {std::static_pointer_cast<pf::GestureRecognizer>(topPanGestureRecognizer_),
                                   std::static_pointer_cast<pf::GestureRecognizer>(bottomPanGestureRecognizer_),
                                   std::static_pointer_cast<pf::GestureRecognizer>(bottomTapGestureRecognizer_)})
        if (recognizer) recognizer->setEnabled(enabled);
    helpDrawerViewController_->setHelpDrawerEnabled(enabled);
}

void QVHelpDrawerBehavior::cancelAndEnableGestures() {
    // The end state is enabled; what counts is the passage through disabled, which makes the
    // recognizers drop a drag under way before an animation moves the drawer.
    setGesturesEnabled(false);
    setGesturesEnabled(true);
}

void QVHelpDrawerBehavior::setAnimating(bool animating) {
    animating_ = animating;
    topBar_->setUserInteractionEnabled(!animating);
}

void QVHelpDrawerBehavior::setHidden(bool hidden) {
    hidden_ = hidden;
    helpDrawerViewController_->view()->setHidden(hidden);
}

void QVHelpDrawerBehavior::setDrawerInteractionInProgress(bool inProgress) {
    // Written inside changeValue so that observers are told; a plain assignment would leave them
    // with the old value. The name must match the one registered in describe.
    changeValue("drawerInteractionInProgress", [&] { drawerInteractionInProgress_ = inProgress; });
}

// --- The record.

bool QVHelpDrawerBehavior::didPrefetchHelpResourcesForFeature() const {
    // A feature without a help document counts as not prefetched, which keeps its drawer from
    // opening on entrance.
    if (!resourcesPrefetcher_ || !model_ || !model_->helpDocumentName()) return false;
    return resourcesPrefetcher_->didPrefetchHelpResourcesForHelpDocumentNamed(*model_->helpDocumentName());
}

bool QVHelpDrawerBehavior::didShowHelpForFeature() const {
    if (!storage_ || !model_) return false;
    // One dictionary serves all features, from feature key to true. With {"crop": true} stored,
    // the answer is true for "crop" and false for "tune"; a missing record, or one that is not a
    // dictionary, gives false for both.
    const pf::Value record = storage_->objectForKeyedSubscript(qv_keyForHelpDrawer());
    const pf::Dictionary* shown = record.asDictionary();
    return shown && shown->contains(pf::Value(model_->key())) && !shown->get(pf::Value(model_->key())).isNil();
}

void QVHelpDrawerBehavior::markThatDidShowHelpForFeature() {
    if (didShowHelpForFeature() || !storage_ || !model_) return;
    // The whole dictionary is copied, extended by one key and written back, since storing this
    // feature alone would erase the others: {"crop": true} becomes {"crop": true, "tune": true}.
    const pf::Value record = storage_->objectForKeyedSubscript(qv_keyForHelpDrawer());
    pf::Dictionary shown = record.asDictionary() ? *record.asDictionary() : pf::Dictionary();
    shown.set(pf::Value(model_->key()), pf::Value(true));
    // A failed write is only logged; the feature then still counts as not shown, and its help may
    // open again on a later entrance.
    auto stored = storage_->setObject(pf::Value(std::move(shown)), qv_keyForHelpDrawer());
    if (!stored) MVLogWarning("Could not record the shown help of '%s': %s", model_->key().c_str(),
                              stored.error().description().c_str());
}
