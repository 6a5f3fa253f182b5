/*
 * Routes canvas taps and two kinds of drag to the pane: a tap toggles it, while a drag from the
 * canvas's right edge or on the top bar is passed to its `didPan`. The two drags are alternatives,
 * switched by the traits. Views are looked up through `views_` when needed, and a missing one
 * makes the call do nothing.
 */
#include "app/shell/screen/QVMainScreenPaneGestures.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"

QVMainScreenPaneGestures::QVMainScreenPaneGestures(Views views) : views_(std::move(views)) {}

// Calling this again replaces the earlier recognizer, since two on one canvas would toggle the
// pane twice per tap. The object must be held by a `shared_ptr`, or `weakSelf` is empty and taps
// do nothing.
void QVMainScreenPaneGestures::addSingleTapGestureRecognizer() {
    auto canvas = views_.canvas();
    if (!canvas) return;
    if (singleTapRecognizer_) canvas->removeGestureRecognizer(singleTapRecognizer_.get());
    const std::weak_ptr<QVMainScreenPaneGestures> weakSelf = weak_from_this();
    singleTapRecognizer_ = pf::TapGestureRecognizer::make([weakSelf](pf::GestureRecognizer& recognizer) {
        auto self = weakSelf.lock();
        if (self && recognizer.state() == pf::GestureRecognizerState::Ended) self->toggleOnSingleTap();
    });
    canvas->addGestureRecognizer(singleTapRecognizer_);
    updateCanvasGestureDependencies();
}

void QVMainScreenPaneGestures::toggleOnSingleTap() {
    if (auto pane = views_.pane()) pane->toggleStateWithCompletion();
}

void QVMainScreenPaneGestures::addMenuScreenEdgeMenuGestureRecognizer() {
    auto canvas = views_.canvas();
    auto pane = views_.pane();
    if (!canvas || !pane) return;
    if (screenEdgePanRecognizer_)
        if (auto on = screenEdgePanRecognizer_->view()) on->removeGestureRecognizer(screenEdgePanRecognizer_.get());
    // The handler is bound to the pane present now, unlike the tap, which looks the pane up each
    // time. A new pane therefore needs this method called again.
    const std::weak_ptr<QVMainMenuView> weakPane = pane;
    screenEdgePanRecognizer_ =
        pf::ScreenEdgePanGestureRecognizer::make(pf::RectEdgeRight, [weakPane](pf::GestureRecognizer& recognizer) {
            if (auto menu = weakPane.lock()) menu->didPan(recognizer);
        });
    canvas->addGestureRecognizer(screenEdgePanRecognizer_);
    updateCanvasGestureDependencies();
}

// Run after either recognizer is added; each half checks that its recognizers exist, so the two
// can be added in any order. The dependencies belong to the recognizer objects, so a canvas that
// gets new ones needs this again.
void QVMainScreenPaneGestures::updateCanvasGestureDependencies() {
    auto canvas = views_.canvas();
    if (!canvas) return;
    // A double tap zooms and never also toggles the pane; a drag from the right edge moves the
    // pane and not the photo.
    if (singleTapRecognizer_ && canvas->doubleTapGestureRecognizer())
        singleTapRecognizer_->requireGestureRecognizerToFail(canvas->doubleTapGestureRecognizer());
    if (screenEdgePanRecognizer_ && canvas->panGestureRecognizer()) {
        MVLogDebug("MVView panGestureRecognizer was replaced");
        canvas->panGestureRecognizer()->requireGestureRecognizerToFail(screenEdgePanRecognizer_);
    }
}

// The edge recognizer stays attached and is only enabled or disabled, while the top bar's is made
// and removed. Call this after the edge recognizer is added: one that does not exist yet is
// skipped, and its state is not remembered for later.
void QVMainScreenPaneGestures::updateMenuGestureRecognizers(const pf::TraitCollection& traits) {
    qv_verticalRegular(
        traits,
        [this] {
            removeTopBarViewMenuGestureRecognizer();
            if (screenEdgePanRecognizer_) screenEdgePanRecognizer_->setEnabled(true);
        },
        [this] {
            addTopBarViewMenuGestureRecognizer();
            if (screenEdgePanRecognizer_) screenEdgePanRecognizer_->setEnabled(false);
        });
}

void QVMainScreenPaneGestures::addTopBarViewMenuGestureRecognizer() {
    // Repeated trait updates reach this branch again; without the removal, each would add another
    // recognizer and `didPan` would run several times per drag.
    removeTopBarViewMenuGestureRecognizer();
    auto topBar = views_.topBar();
    auto pane = views_.pane();
    if (!topBar || !pane) return;
    const std::weak_ptr<QVMainMenuView> weakPane = pane;
    topBarPanRecognizer_ = pf::PanGestureRecognizer::make([weakPane](pf::GestureRecognizer& recognizer) {
        if (auto menu = weakPane.lock()) menu->didPan(recognizer);
    });
    topBar->addGestureRecognizer(topBarPanRecognizer_);
}

void QVMainScreenPaneGestures::removeTopBarViewMenuGestureRecognizer() {
    if (!topBarPanRecognizer_) return;
    // Detached from the view it is actually on, which need not be the top bar that `views_`
    // returns now.
    if (auto on = topBarPanRecognizer_->view()) on->removeGestureRecognizer(topBarPanRecognizer_.get());
    topBarPanRecognizer_.reset();
}
