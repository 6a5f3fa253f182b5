/*
 * Announces the window's life and geometry on the event bus. Creation is posted from the
 * constructor through setup, and each layout pass first compares the frame and split-screen mode
 * with the last ones posted. Those two fields hold the state that keeps repeated layouts quiet.
 */
#include "app/shell/root/QVWindow.h"

#include "app/foundation/appearance/QVSplitScreen.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVWindowLifecycleEvent.h"

std::shared_ptr<QVWindow> QVWindow::make(std::shared_ptr<pf::Screen> screen) {
    return std::make_shared<QVWindow>(std::move(screen));
}

QVWindow::QVWindow(std::shared_ptr<pf::Screen> screen)
    : pf::Window(std::move(screen)), lastPostedSplitScreenMode_(QVSplitScreenModeUndefined) {
    setup();
}

QVWindow::~QVWindow() {
    // Runs before the base window's destructor, so the event goes out while the platform part
    // still exists.
    QVEventBus::post(QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::Destroyed));
}

void QVWindow::setup() {
    lastPostedFrame_ = pf::Rect::zero();
    lastPostedSplitScreenMode_ = QVSplitScreenMode(QVSplitScreenModeUndefined);
    QVEventBus::post(QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::Created));
}

void QVWindow::makeKeyAndVisible() {
    pf::Window::makeKeyAndVisible();
    QVEventBus::post(QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::BecameKey));
}

void QVWindow::traitCollectionDidChange(const pf::TraitCollection& previous) {
    pf::Window::traitCollectionDidChange(previous);
    const pf::TraitCollection current = traitCollection();
    if (current != previous) QVEventBus::post(QVWindowLifecycleEvent::traitCollectionChangedEvent(current));
}

void QVWindow::layoutSubviews() {
    // Goes before the base layout, so that the events precede the placing of the subviews.
    postPreLayoutEvents();
    pf::Window::layoutSubviews();
}

void QVWindow::postPreLayoutEvents() {
    const pf::Rect current = frame();
    if (current == lastPostedFrame_) return;
    QVEventBus::post(QVWindowLifecycleEvent::frameChangedEvent(current));
    lastPostedFrame_ = current;
    const QVSplitScreenMode mode = qv_splitScreenMode(*this);
    // The mode starts as undefined, so the first frame posted is followed by a mode event unless
    // the mode is still undefined.
    if (mode != lastPostedSplitScreenMode_) {
        QVEventBus::post(QVWindowLifecycleEvent::splitScreenModeChangedEvent(mode));
        lastPostedSplitScreenMode_ = mode;
    }
}
