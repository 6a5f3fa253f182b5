#include "app/shell/transitions/QVMainViewControllerTransition.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/icons/QVItemPictures.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/transitions/QVMainToFeatureTransitionsProvider.h"
#include "app/shell/transitions/QVTransitionAnimator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/views/Window.h"

void QVMainViewControllerTransition::presentFeatureViewController(
    const std::shared_ptr<QVFeatureViewController>& featureViewController, std::function<void(bool)> completion) {
    MVParameterAssert(featureViewController);
    pf::Application& application = pf::Application::shared();
    // A second press while a presentation runs.
    if (application.isIgnoringInteractionEvents()) {
        MVLogDebug("Feature screen %s not presented: interaction is being ignored",
                   featureViewController->objectClass().name().c_str());
        if (completion) completion(false);
        return;
    }
    auto ignoring =
        std::make_shared<std::unique_ptr<pf::Application::IgnoringScope>>(application.ignoreInteractionEvents());

    const std::shared_ptr<QVProgressAnimationBehavior> progress = transitionProgressAnimationBehavior();
    if (progress) progress->startAnimation();

    const std::shared_ptr<pf::ViewController> main = transitionMainViewController();
    MVAssert(main != nullptr, "The main screen presents feature screens");
    const std::weak_ptr<pf::ViewController> weakMain = main;
    const std::weak_ptr<QVProgressAnimationBehavior> weakProgress = progress;
    // The two things the transition waits for, the pane closed and the screen ready, and whether
    // the presentation has ended (it ends once, whichever way).
    struct Opening {
        bool paneClosed = false;
        bool screenReady = false;
        bool presenting = false;
        bool finished = false;
    };
    auto opening = std::make_shared<Opening>();
    auto finish = [weakMain, weakProgress, featureViewController, ignoring, opening,
                   completion = std::move(completion)] {
        if (opening->finished) return;
        opening->finished = true;
        if (auto behavior = weakProgress.lock()) behavior->endAnimation();
        ignoring->reset();
        const auto host = weakMain.lock();
        // A child screen presents through its window's root: the feature screen knows who
        // presents it, the main screen itself may not.
        const bool presented = host && featureViewController->presentingViewController() != nullptr;
        if (completion) completion(presented);
    };
    auto present = [weakMain, featureViewController, finish] {
        const auto host = weakMain.lock();
        auto delegate = std::dynamic_pointer_cast<pf::TransitioningDelegate>(host);
        if (!host || !delegate) {
            finish();
            return;
        }
        featureViewController->setModalPresentationStyle(pf::ModalPresentationStyle::FullScreen);
        featureViewController->setTransitioningDelegate(delegate);
        // The pane's final place and the overlay are laid out before the bars are pictured.
        if (const auto& view = host->viewIfLoaded())
            if (auto window = view->window()) window->layoutIfNeeded();
        host->presentViewController(featureViewController, true, finish);
    };
    // The transition starts on the main queue's next turn once the pane has closed and the screen
    // is ready, in whichever order the two come.
    auto presentWhenReady = [opening, present] {
        if (opening->finished || opening->presenting || !opening->paneClosed || !opening->screenReady) return;
        opening->presenting = true;
        pf::DispatchQueue::main()->async(present);
    };
    // The feature screen is built and its first picture's long work done (in the background, the
    // window drawing the pane's close and the progress meanwhile) while the pane closes.
    auto prepare = [weakMain, featureViewController, opening, presentWhenReady, finish] {
        const auto host = weakMain.lock();
        const auto view = host ? host->viewIfLoaded() : nullptr;
        if (!view || opening->finished) {
            finish();
            return;
        }
        const auto window = view->window();
        featureViewController->prepareForPresentation(window ? window->bounds() : view->bounds(),
                                                      [opening, presentWhenReady] {
                                                          opening->screenReady = true;
                                                          presentWhenReady();
                                                      });
    };
    // The screen builds its views in one turn of the run loop and lays them out in a later one, so
    // that the window draws a frame (the pane moves, the progress goes on) between the two. In
    // between, the large bundle images its toolbar's item pictures are drawn from are read in the
    // background.
    auto build = [featureViewController, opening, prepare] {
        if (opening->finished) return;
        featureViewController->loadViewIfNeeded();
        if (const auto& model = featureViewController->model())
            QVItemPictures::prepareBundleImagesOfFeature(*model, prepare);
        else
            pf::DispatchQueue::main()->after(0, prepare);
    };
    const std::shared_ptr<QVMainMenuView> pane = transitionMainMenuView();
    if (!pane) {
        opening->paneClosed = true;
    } else {
        pane->closeMenuWithCompletion([opening, presentWhenReady](bool) {
            opening->paneClosed = true;
            presentWhenReady();
        });
    }
    pf::DispatchQueue::main()->async(build);
}

void QVMainViewControllerTransition::dismissFeatureViewController(const std::shared_ptr<QVFeatureViewController>&,
                                                                  std::function<void()> completion) {
    const std::shared_ptr<pf::ViewController> main = transitionMainViewController();
    MVAssert(main != nullptr, "The main screen dismisses feature screens");
    const std::weak_ptr<QVMainMenuView> pane = transitionMainMenuView();
    main->dismissViewController(true, [pane, completion = std::move(completion)] {
        // Closed for the presentation, the pane goes back to the state it was closed from.
        if (auto menu = pane.lock()) menu->toggleStateWithCompletion();
        if (completion) completion();
    });
}

std::shared_ptr<pf::AnimatedTransitioning> QVMainViewControllerTransition::animationControllerForPresentedController(
    const std::shared_ptr<pf::ViewController>& presented, const std::shared_ptr<pf::ViewController>&,
    const std::shared_ptr<pf::ViewController>& source) {
    const std::shared_ptr<pf::ViewController> main = transitionMainViewController();
    auto feature = std::dynamic_pointer_cast<QVFeatureViewController>(presented);
    auto self = std::dynamic_pointer_cast<QVMainViewControllerTransition>(main);
    if (!main || source != main || !feature || !self) return nullptr;
    auto animator =
        std::make_shared<QVTransitionAnimator>(std::make_shared<QVMainToFeatureTransitionsProvider>(self, feature));
    animator->setDuration(kFeatureTransitionDuration);
    animator->setIsReversed(false);
    return animator;
}

std::shared_ptr<pf::AnimatedTransitioning> QVMainViewControllerTransition::animationControllerForDismissedController(
    const std::shared_ptr<pf::ViewController>& dismissed) {
    auto feature = std::dynamic_pointer_cast<QVFeatureViewController>(dismissed);
    auto self = std::dynamic_pointer_cast<QVMainViewControllerTransition>(transitionMainViewController());
    if (!feature || !self) return nullptr;
    auto animator =
        std::make_shared<QVTransitionAnimator>(std::make_shared<QVMainToFeatureTransitionsProvider>(self, feature));
    animator->setIsReversed(true);
    animator->setDuration(kFeatureTransitionDuration);
    return animator;
}

pf::Result<std::shared_ptr<pf::View>> QVMainViewControllerTransition::topBarSnapshotForTransitionAnimation() const {
    const std::shared_ptr<pf::View> topBar = transitionTopBar();
    MVAssert(topBar != nullptr, "A snapshot of the top bar needs the top bar");
    const std::shared_ptr<pf::ViewController> main = transitionMainViewController();
    return qv_snapshotFramedInView(*topBar, main ? main->viewIfLoaded().get() : nullptr);
}

pf::Result<std::shared_ptr<pf::View>> QVMainViewControllerTransition::toolbarSnapshotForTransitionAnimation() const {
    const std::shared_ptr<pf::View> content = transitionVisibleToolbarContentView();
    MVAssert(content != nullptr, "A snapshot of the toolbars needs their visible content view");
    const std::shared_ptr<pf::ViewController> main = transitionMainViewController();
    return qv_snapshotFramedInView(*content, main ? main->viewIfLoaded().get() : nullptr);
}
