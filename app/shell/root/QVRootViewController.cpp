/*
 * Hosts one active child at a time, the first-start intro or the main screen, and cross-fades
 * between them. Loading the view builds the main screen, starts the help prefetch, then shows the
 * intro or goes straight to main; when the intro finishes, its delegate call brings main forward.
 * Two flags in storage_ keep the intro and a successful prefetch from being repeated on later
 * starts. Questions about orientation, rotation and the topmost controller are answered from
 * activeViewController_.
 */
#include "app/shell/root/QVRootViewController.h"

#include <chrono>

#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/deeplinks/QVApplicationContext.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/help/resources/QVHelpRemoteResourcesPrefetcher.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/foundation/AppFolders.h"

// Injection fills storage_ and prefetcher_ through the keys given in describe. There may be no
// default injector, so the code that starts from these members checks them for null.
QVRootViewController::QVRootViewController() {
    if (auto injector = pf::Injector::defaultInjector()) injector->injectDependencies(*this);
}

void QVRootViewController::describe(pf::ClassDescription<QVRootViewController>& d) {
    d.inject("storage", &QVRootViewController::storage_);
    d.inject("prefetcher", &QVRootViewController::prefetcher_);
}

void QVRootViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // Must come first: presentMain and introViewControllerDidFinish both use the controller made
    // here, and it is loaded even when the intro is shown before it.
    loadMain();
    prefetchHelpResourcesIfNeeded();
    if (shouldPresentIntro())
        presentIntro();
    else
        presentMain();
}

namespace {
// Shared by the whole process and off by default; it has to be turned on before the root's view
// loads to affect the first screen.
bool qvIntroAtFirstStartEnabled = false;
}  // namespace

void QVRootViewController::setIntroAtFirstStartEnabled(bool enabled) {
    qvIntroAtFirstStartEnabled = enabled;
}

bool QVRootViewController::introAtFirstStartEnabled() {
    return qvIntroAtFirstStartEnabled;
}

// True only with the flag on, storage present and no true value stored under the intro key.
bool QVRootViewController::shouldPresentIntro() const {
    if (!qvIntroAtFirstStartEnabled || !storage_) return false;
    return !storage_->objectForKeyedSubscript(qv_keyForIntroScreen()).boolValue();
}

// Call only after shouldPresentIntro has returned true, which guarantees the storage_ dereferenced
// below.
void QVRootViewController::presentIntro() {
    auto intro = QVIntroViewController::introViewControllerForIntroPresentationOnFirstStart();
    if (!intro) {
        // Logged where the presentation was refused: the user starts on the main screen.
        presentMain();
        return;
    }
    intro->setDelegate(std::static_pointer_cast<QVRootViewController>(shared_from_this()));
    setActiveViewController(intro);
    // Noted as soon as the intro is up, not when it finishes, so quitting halfway doesn't bring it
    // back. If the write fails, the intro can appear again at the next start. The refusal path
    // above writes nothing and so leaves the intro due.
    if (auto status = storage_->setObject(pf::Value(true), qv_keyForIntroScreen()); !status)
        MVLogWarning("Could not note that the intro was shown: %s", qv_errorCauseDescription(status.error()).c_str());
}

void QVRootViewController::introViewControllerDidFinish() {
    // Set before the swap, so the main screen already knows about the overlay when it becomes
    // active.
    if (mainViewController_) mainViewController_->setNeedsIntroOverlay(true);
    presentMain();
}

bool QVRootViewController::shouldPrefetchHelpResources() const {
    return !storage_ || !storage_->objectForKeyedSubscript(qv_keyForPrefetchedHelpResources()).boolValue();
}

void QVRootViewController::prefetchHelpResourcesIfNeeded() {
    if (!shouldPrefetchHelpResources() || !prefetcher_ || !storage_) return;
    const auto start = std::chrono::steady_clock::now();
    // The completion captures this copy rather than the controller, so it can record the result
    // even if the controller is gone by then.
    auto storage = storage_;
    prefetcher_->prefetchHelpResourcesForAllFeaturesWithCompletion(
        [storage, start](bool success, const std::optional<pf::Error>& error) {
            if (error || !success) {
                // Fetched help is kept in the data folder: when the launch has said that nothing
                // can be written there, that is the cause.
                MV_LOG_AT_LEVEL(pf::AppFolders::writesRefused() ? MVLogLevelDebug : MVLogLevelWarning,
                                "Could not prefetch help resources: %s",
                                error ? qv_errorCauseDescription(*error).c_str() : "");
                // The key stays unset after a failure, so the next launch tries again.
                return;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            MVLogInfo("Successfully prefetched all help resources, took %g seconds", seconds);
            if (auto status = storage->setObject(pf::Value(true), qv_keyForPrefetchedHelpResources()); !status)
                MVLogWarning("Could not prefetch help resources: %s", qv_errorCauseDescription(status.error()).c_str());
        });
}

void QVRootViewController::loadMain() {
    // Asking for the view right away forces it to load now, not during the later swap.
    mainViewController_ = std::make_shared<QVMainViewController>();
    (void)mainViewController_->view();
}

void QVRootViewController::presentMain() {
    setActiveViewController(mainViewController_);
}

void QVRootViewController::setActiveViewController(const std::shared_ptr<pf::ViewController>& controller) {
    // Also keeps a repeated request from fading out and removing the child that is on screen.
    if (controller == activeViewController_) return;
    std::shared_ptr<pf::ViewController> previous = activeViewController_;
    std::shared_ptr<pf::View> root = view();
    pf::View::performWithoutAnimation([&] {
        // The new child goes beneath the old one, so that fading the old one reveals it. At the
        // first call there is no old view, and the child is simply added.
        if (previous && previous->viewIfLoaded())
            qv_insertChildViewControllerBelow(*this, controller, *root, *previous->viewIfLoaded());
        else
            qv_addChildViewController(*this, controller, *root);
        std::shared_ptr<pf::View> child = controller->view();
        // Must precede the constraints, or those derived from the autoresizing mask would conflict
        // with the four edge constraints.
        if (pf::Status s = child->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
            MVLogError("Root layout: %s", s.error().description().c_str());
        if (pf::Status s = pf::LayoutConstraint::activate({
                child->topAnchor().constraintEqualTo(root->topAnchor()),
                child->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
                child->leftAnchor().constraintEqualTo(root->leftAnchor()),
                child->rightAnchor().constraintEqualTo(root->rightAnchor()),
            });
            !s)
            MVLogError("Root layout: %s", s.error().description().c_str());
        // Gives the new child its final frame inside the unanimated block, so it doesn't grow into
        // place during the fade.
        root->layoutIfNeeded();
    });
    if (previous) {
        // The platform has no view transitions: the old child fades out over the new one.
        std::shared_ptr<pf::View> old = previous->viewIfLoaded();
        // The completion holds the old controller, which keeps it alive until it is removed;
        // activeViewController_ moves on below without waiting for the fade.
        pf::View::animateWithDuration(
            kChildSwapDuration,
            [old] {
                if (old) old->setAlpha(0);
            },
            [previous](bool) { qv_removeChildViewController(previous); });
    }
    activeViewController_ = controller;
}

// A child of the app's own controller type decides for itself, and another type allows all
// orientations. Before there is a child, the answer anticipates the first screen: portrait if the
// intro is due, otherwise all.
unsigned QVRootViewController::supportedInterfaceOrientations() const {
    if (auto child = std::dynamic_pointer_cast<QVViewController>(activeViewController_))
        return child->supportedInterfaceOrientations();
    if (activeViewController_) return QVInterfaceOrientationMaskAll;
    return shouldPresentIntro() ? unsigned(QVInterfaceOrientationMaskPortrait)
                                : unsigned(QVInterfaceOrientationMaskAll);
}

// Only the main screen can refuse rotation; under the intro, or before any child is active, it is
// allowed.
bool QVRootViewController::shouldAutorotate() const {
    if (auto main = std::dynamic_pointer_cast<QVMainViewController>(activeViewController_))
        return main->shouldAutorotate();
    return true;
}

std::shared_ptr<pf::ViewController> QVRootViewController::topPresentedViewController() const {
    // A child presents through its root, so what the child shows over itself hangs from here.
    std::shared_ptr<pf::ViewController> top = activeViewController_;
    // What the active child presents takes precedence over what the root presents itself. If the
    // child presents A and A presents B, the loop ends at B; with nothing presented the child is
    // returned, or null before one is active.
    std::shared_ptr<pf::ViewController> next =
        top && top->presentedViewController() ? top->presentedViewController() : presentedViewController();
    while (next) {
        top = next;
        next = next->presentedViewController();
    }
    return top;
}

// The topmost controller is looked up on each call, so the context reflects what is on screen at
// that moment.
std::shared_ptr<QVApplicationContext> QVRootViewController::applicationContext() const {
    return QVApplicationContext::applicationContextWithActiveViewController(topPresentedViewController());
}
