#pragma once

#include <memory>

#include "app/foundation/views/QVViewController.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "platform/runtime/ClassDescription.h"

class QVApplicationContext;
class QVMainViewController;
class QVStorageManager;
class QVHelpRemoteResourcesPrefetcher;

// The window's root controller. It makes the main screen once, when its own view loads (so that
// the main screen builds itself and starts loading its first photo at once), keeps it for the
// run, and shows one child at a time: the first without a transition, a later one cross-dissolving
// over the previous in kChildSwapDuration. It answers orientation questions from the child shown
// and gives deep-link and push handlers the application context of the controller on top.
//
// At every launch until one whole run has succeeded ("PrefetchedHelpResources" is YES in the
// store) it starts the injected prefetcher of the help media, which runs in the background and
// never holds up the main thread; a failed run is logged and tried again at the next launch.
//
// The first start shows the intro (when the program enables it, see setIntroAtFirstStartEnabled):
// while the store does not hold YES under "IntroScreen" the intro is the first child, and YES is
// stored at once, so it shows on one start only even when the user quits before finishing. Until
// then only portrait is allowed. When the intro finishes, the main screen cross-dissolves in and is
// told to show its one-time overlay. A presentation that cannot be shown is logged and the main
// screen comes first.
//
// Made with std::make_shared; main thread only.
class QVRootViewController : public QVViewController, public QVIntroViewControllerDelegate {
    PF_CLASS(QVRootViewController, pf::Object)
public:
    static constexpr double kChildSwapDuration = 0.33;

    // Injects its services from the default injector.
    QVRootViewController();

    const std::shared_ptr<pf::ViewController>& activeViewController() const { return activeViewController_; }
    // Swaps the child shown; the child already shown changes nothing.
    void setActiveViewController(const std::shared_ptr<pf::ViewController>& controller);
    const std::shared_ptr<QVMainViewController>& mainViewController() const { return mainViewController_; }
    const std::shared_ptr<QVStorageManager>& storage() const { return storage_; }

    void loadMain();
    bool shouldPrefetchHelpResources() const;
    void prefetchHelpResourcesIfNeeded();
    void presentMain();
    // Whether the first-start intro is due: enabled, and "IntroScreen" not YES in the store.
    bool shouldPresentIntro() const;
    void presentIntro();
    // QVIntroViewControllerDelegate.
    void introViewControllerDidFinish() override;

    // Whether this process shows the first-start intro at all. The interactive program turns it
    // on; tests and the screenshot mode keep it off unless they ask for the intro. Main thread.
    static void setIntroAtFirstStartEnabled(bool enabled);
    static bool introAtFirstStartEnabled();

    // Starts at the child shown and follows what each controller presents to the last one.
    std::shared_ptr<pf::ViewController> topPresentedViewController() const;
    std::shared_ptr<QVApplicationContext> applicationContext() const;

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const;

    static void describe(pf::ClassDescription<QVRootViewController>& d);

private:
    std::shared_ptr<pf::ViewController> activeViewController_;
    std::shared_ptr<QVMainViewController> mainViewController_;
    std::shared_ptr<QVStorageManager> storage_;
    std::shared_ptr<QVHelpRemoteResourcesPrefetcher> prefetcher_;
};
