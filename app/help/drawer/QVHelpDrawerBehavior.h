#pragma once

#include <memory>

#include "app/feature/behaviors/QVDrawerBehavior.h"
#include "app/help/drawer/QVHelpDrawerViewController.h"
#include "app/help/topics/QVHelpTopicProvider.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"

class QVFeature;
class QVHelpRemoteResourcesPrefetcher;
class QVStorageManager;
class QVToolbarsViewController;
namespace pf {
class ViewController;
}

// Told when the help drawer gives the top bar back (the screen becomes its delegate again).
class QVHelpDrawerBehaviorDelegate {
public:
    virtual ~QVHelpDrawerBehaviorDelegate() = default;
    virtual void helpDrawerBehaviorDidReleaseTopBar() = 0;
};

enum QVHelpDrawerOpeningReason : unsigned {
    QVHelpDrawerOpeningReasonFirstEntrance = 0,
    QVHelpDrawerOpeningReasonUserRequest = 1,
};

// The feature screen's side of its help drawer. It puts the drawer into the screen's help layer
// (container 7) between the top bar and the category bar, lays a clear touch-catching overlay
// over the category bar while the drawer is open (a tap there closes, a drag moves the drawer),
// and lets the top bar's help area drag it. It opens the drawer by itself on a feature's first
// entrance once the feature's help media are prefetched, and records under "HelpDrawer" every
// feature whose help has shown. While the drawer is open it holds the top bar: accept and the
// arrow fade out and reject and help close the drawer. It posts the usage events of every
// opening, closing and drag, and takes part in the screen's drawer mutex through
// "drawerInteractionInProgress" (observable). Main thread only.
class QVHelpDrawerBehavior : public pf::Object,
                             public QVFeatureTopBarViewDelegate,
                             public QVHelpDrawerViewControllerDelegate,
                             public QVDrawerBehavior {
    PF_CLASS(QVHelpDrawerBehavior, pf::Object)
public:
    static constexpr double kTopBarFadeDuration = 0.15;

    // The container must adopt QVContainerViewController and have its view loaded with the top
    // bar and the toolbars in it. Store and prefetcher come from the default injector when none.
    static std::shared_ptr<QVHelpDrawerBehavior> initWithModel(
        std::shared_ptr<QVFeature> model, const std::shared_ptr<pf::ViewController>& containerViewController,
        std::shared_ptr<QVToolbarsViewController> toolbarsViewController, std::shared_ptr<QVFeatureTopBarView> topBar,
        std::shared_ptr<QVStorageManager> storage = nullptr,
        std::shared_ptr<QVHelpRemoteResourcesPrefetcher> prefetcher = nullptr);
    QVHelpDrawerBehavior() = default;

    const std::shared_ptr<QVFeature>& model() const { return model_; }
    const std::shared_ptr<QVHelpDrawerViewController>& helpDrawerViewController() const {
        return helpDrawerViewController_;
    }
    std::shared_ptr<QVHelpDrawerBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVHelpDrawerBehaviorDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<QVHelpTopicProvider> helpTopicProvider() const { return helpTopicProvider_.lock(); }
    void setHelpTopicProvider(const std::shared_ptr<QVHelpTopicProvider>& provider) { helpTopicProvider_ = provider; }
    const std::shared_ptr<QVFeatureTopBarView>& topBar() const { return topBar_; }
    const std::shared_ptr<pf::View>& categoryBarOverlay() const { return categoryBarOverlay_; }
    const std::shared_ptr<pf::PanGestureRecognizer>& topPanGestureRecognizer() const { return topPanGestureRecognizer_; }
    const std::shared_ptr<pf::PanGestureRecognizer>& bottomPanGestureRecognizer() const {
        return bottomPanGestureRecognizer_;
    }
    const std::shared_ptr<pf::TapGestureRecognizer>& bottomTapGestureRecognizer() const {
        return bottomTapGestureRecognizer_;
    }
    bool isAnimating() const { return animating_; }
    bool isHidden() const { return hidden_; }
    bool isHelpVisible() const;

    // The user asked for help: opens on the topic of the tool in use, when interaction is enabled.
    void openHelpDrawer();
    // Every appearance of the screen: opens once per feature, when its media are prefetched, where
    // the program lets it (setOpensOnFirstEntrance): a person at the window gets it, a screenshot
    // or a test walking a feature's road gets the bare screen unless it asks.
    void openHelpDrawerOnEntranceIfNeeded();
    static void setOpensOnFirstEntrance(bool enabled);
    static bool opensOnFirstEntrance();
    // Runs all its steps whatever the drawer's state.
    void closeHelpDrawer();
    void didTapCategoryOverlay();

    bool didPrefetchHelpResourcesForFeature() const;
    bool didShowHelpForFeature() const;
    void markThatDidShowHelpForFeature();

    // QVDrawerBehavior.
    bool isDrawerInteractionEnabled() const override { return drawerInteractionEnabled_; }
    void setDrawerInteractionEnabled(bool enabled) override;
    bool isDrawerInteractionInProgress() const override { return drawerInteractionInProgress_; }

    // QVFeatureTopBarViewDelegate, while the drawer holds the bar.
    void featureTopBarDidRejectChanges(QVFeatureTopBarView&) override { closeHelpDrawer(); }
    void featureTopBarHelpPressed(QVFeatureTopBarView&) override { closeHelpDrawer(); }

    // QVHelpDrawerViewControllerDelegate.
    void helpDrawerHandleTapped() override { closeHelpDrawer(); }
    void helpDrawerDidBeginPanning() override;
    void helpDrawerDidEndPanning() override;
    void helpDrawerDidEndPanningAnimation() override;

    static void describe(pf::ClassDescription<QVHelpDrawerBehavior>& d);

private:
    void setupInContainer(const std::shared_ptr<pf::ViewController>& container);
    void createCategoryBarOverlayInView(pf::View& container);
    void createHelpDrawerInContainer(const std::shared_ptr<pf::ViewController>& container, pf::View& containerView);
    void setupTopBarGesturesForHelpDrawer();
    void setupCategoryBarGesturesForHelpDrawer();
    void openHelpDrawerWithReason(QVHelpDrawerOpeningReason reason);
    void updateHelpTopicForReason(QVHelpDrawerOpeningReason reason);
    void aquireTopBar();
    void releaseTopBar();
    void animateForOpening();
    void animateForClosing();
    void setGesturesEnabled(bool enabled);
    void cancelAndEnableGestures();
    void setAnimating(bool animating);
    void setHidden(bool hidden);
    void setDrawerInteractionInProgress(bool inProgress);
    void fadeTopBarTo(double alpha, double delay, pf::ViewAnimationOptions options, pf::View::Completion completion);

    std::shared_ptr<QVFeature> model_;
    std::shared_ptr<QVHelpDrawerViewController> helpDrawerViewController_;
    std::weak_ptr<QVHelpDrawerBehaviorDelegate> delegate_;
    std::weak_ptr<QVHelpTopicProvider> helpTopicProvider_;
    std::shared_ptr<QVToolbarsViewController> toolbarsViewController_;
    std::shared_ptr<QVFeatureTopBarView> topBar_;
    std::shared_ptr<pf::View> categoryBarOverlay_;
    std::shared_ptr<pf::PanGestureRecognizer> topPanGestureRecognizer_;
    std::shared_ptr<pf::PanGestureRecognizer> bottomPanGestureRecognizer_;
    std::shared_ptr<pf::TapGestureRecognizer> bottomTapGestureRecognizer_;
    std::shared_ptr<QVStorageManager> storage_;
    std::shared_ptr<QVHelpRemoteResourcesPrefetcher> resourcesPrefetcher_;
    bool drawerInteractionEnabled_ = false;
    bool drawerInteractionInProgress_ = false;
    bool animating_ = false;
    bool hidden_ = false;
};
