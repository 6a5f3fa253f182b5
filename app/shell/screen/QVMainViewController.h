#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "app/export/share/QVExportViewController.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/views/QVContainerViewController.h"
#include "app/foundation/views/QVViewController.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/tutorials/catalog/QVTutorialsProvider.h"
#include "app/tutorials/screens/QVTutorialHostController.h"
#include "app/tutorials/screens/QVTutorialModeBehavior.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/screen/QVMainScreenPhotoOpening.h"
#include "app/shell/screen/QVMainScreenPresentation.h"
#include "app/shell/screen/QVMainViewControllerEditing.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/UserNotifications.h"
#include "platform/ui/controllers/AlertController.h"

namespace pf {
class InjectorModule;
class Label;
}  // namespace pf
class QVActiveProject;
class QVAlertViewController;
class QVAppLifecycleEvent;
class QVAssetFront;
class QVFeature;
class QVToolTipsBehavior;
class QVImageRequestOperation;
class QVKeyProjects;
class QVMainProgressOverlay;
class QVMainScreenAlerts;
class QVMainScreenNoPhotoMessage;
class QVMainScreenPrompts;
class QVPhotoDrawerBehavior;
class QVProject;
class QVSavedProjects;
class QVSession;
class QVStorageManager;
class QVUnsavedProjects;
class QVUnseenTutorialsProvider;
class QVViewContainerBehavior;

// The main screen: the canvas with the open photo, the main top bar, the toolbars with the photo
// strip, the state bar, the tutorial bar, the features pane and the photo drawer, built like a
// feature screen from the feature model "QVMainFeature" in eleven stacked containers. It opens
// the remembered project or a random demo photo as an editing session when its view loads, loads
// every photo picked in the strip, and hands the open session to a feature screen when a feature
// is pressed in the pane. It keeps the delegate roles of its bars, pane, canvas and the screens it
// presents, and hands the work behind each to a part that owns its state: opening photos
// (QVMainScreenPhotoOpening), alerts (QVMainScreenAlerts), the share screen, settings menu and
// hint (QVMainScreenPresentation), the prompts and badge (QVMainScreenPrompts), the message shown
// when no photo opens (QVMainScreenNoPhotoMessage), the round trip to the feature screens with
// the state bar's undo, redo and compare (QVMainScreenEditing) and the pane's gestures
// (QVMainScreenPaneGestures). The last two are held by its base QVMainViewControllerEditing,
// which declares the editing roles, and whose hooks this class answers from its views and module.
//
// Its injection module (a QVFeatureModule of the main model) is in the default injector whenever
// the main screen is the screen in use: it leaves before a feature screen is made and comes back
// on every way out of it, including a presentation that could not run.
//
// The top bar's share button toggles the share screen; the product button opens the settings
// menu, or only closes the share screen while that is open.
//
// Tutorials: the screen hosts tutorial mode (its tutorial bar shows the tutorial button while a
// tutorial is active) and fetches the tutorials catalog at launch and on every return to the
// foreground for the unseen-tutorials counter, whose count shows as the product button's badge.
//
// Created once with std::make_shared (behaviours and callbacks hold it weakly) and kept for the
// run. Main thread only, with the application's shared GL context current.
class QVMainViewController : public QVViewController,
                             public QVContainerViewController,
                             public QVMainTopBarViewDelegate,
                             public QVToolbarsViewControllerDelegate,
                             public QVMainViewControllerEditing,
                             public QVExportViewControllerDelegate,
                             public QVMenuTopViewControllerDelegate,
                             public QVTutorialHostController,
                             private QVMainScreenPresentation::Host,
                             private QVMainScreenPhotoOpening::Host {
    PF_CLASS(QVMainViewController, pf::Object)
public:
    static constexpr std::size_t kContainerCount = 11;
    static constexpr std::size_t kCanvasContainer = 0;
    static constexpr std::size_t kBarsContainer = 2;
    static constexpr std::size_t kMenuContainer = 3;
    static constexpr std::size_t kProgressContainer = 4;
    static constexpr std::size_t kToolbarsContainer = 6;
    static constexpr std::size_t kTopBarContainer = 8;
    static constexpr double kStateBarHeight = 44;
    static constexpr double kStateBarGap = 5;
    static constexpr double kCompactMenuWidth = 140;
    // The strip's collection in the main model.
    static constexpr const char* kPhotosKey = "Photos";
    static constexpr const char* kDemoPhotoPrefix = QVMainScreenPhotoOpening::kDemoPhotoPrefix;

    // Injects its services from the default injector.
    QVMainViewController();
    ~QVMainViewController() override;
    QVMainViewController(const QVMainViewController&) = delete;
    QVMainViewController& operator=(const QVMainViewController&) = delete;

    // State.
    bool needsIntroOverlay() const { return needsIntroOverlay_; }
    void setNeedsIntroOverlay(bool needs) { needsIntroOverlay_ = needs; }
    // The one-time hint at the product button, presented over everything by the screen's
    // presentation (QVMainScreenPresentation; each appearance runs it while needsIntroOverlay is
    // set, clearing the flag first).
    void presentIntroOverlay();
    const std::shared_ptr<QVFeature>& model() const { return model_; }
    // The photo being opened or shown, and the opening's state, kept by the screen's photo
    // opening (QVMainScreenPhotoOpening).
    const std::shared_ptr<pf::Object>& activeAsset() const { return photoOpening_->activeAsset(); }
    // The asset of the most recent load that failed (cancelled loads aside) and why; none before
    // one does.
    const std::shared_ptr<pf::Object>& lastFailedAsset() const { return photoOpening_->lastFailedAsset(); }
    const std::optional<pf::Error>& lastLoadError() const { return photoOpening_->lastLoadError(); }
    const std::shared_ptr<QVImageRequestOperation>& activeImageRequestOperation() const {
        return photoOpening_->activeImageRequestOperation();
    }
    bool disableMainScreenInteraction() const { return photoOpening_->disableMainScreenInteraction(); }
    void setDisableMainScreenInteraction(bool disable);
    const std::vector<std::shared_ptr<pf::InjectorModule>>& injectorModules() const { return injectorModules_; }
    bool areModulesInInjector() const { return modulesInInjector_; }

    // Injected services.
    const std::shared_ptr<QVStorageManager>& storage() const { return storage_; }
    const std::shared_ptr<QVActiveProject>& activeProject() const { return activeProject_; }
    const std::shared_ptr<QVKeyProjects>& keyProjects() const { return keyProjects_; }
    const std::shared_ptr<QVUnsavedProjects>& unsavedProjects() const { return unsavedProjects_; }
    const std::shared_ptr<QVSavedProjects>& savedProjects() const { return savedProjects_; }

    // Views and behaviours (built in viewDidLoad).
    const std::shared_ptr<QVViewContainerBehavior>& containerBehavior() const { return containerBehavior_; }
    const std::shared_ptr<QVMainTopBarView>& topBarView() const { return topBarView_; }
    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<QVToolbarsViewController>& toolbarsViewController() const { return toolbarsViewController_; }
    const std::shared_ptr<QVStateBarView>& stateBar() const { return stateBar_; }
    const std::shared_ptr<QVStateBarView>& tutorialBar() const { return tutorialBar_; }
    const std::shared_ptr<QVTutorialModeBehavior>& tutorialModeBehavior() const { return tutorialModeBehavior_; }
    const std::shared_ptr<QVUnseenTutorialsProvider>& unseenTutorialsProvider() const { return unseenTutorialsProvider_; }
    const std::shared_ptr<QVMainMenuView>& mainMenu() const { return mainMenu_; }
    const std::shared_ptr<QVToolTipsBehavior>& toolTipsBehavior() const { return toolTipsBehavior_; }
    const std::shared_ptr<QVPhotoDrawerBehavior>& photoDrawerBehavior() const { return photoDrawerBehavior_; }
    const std::shared_ptr<QVMainProgressOverlay>& progressOverlay() const { return progressOverlay_; }
    // Shown over the dimmed canvas when no photo could be opened at all.
    std::shared_ptr<pf::Label> noPhotoMessageLabel() const;

    // Injection.
    void addModulesToInjector() override;
    void removeModulesFromInjector() override;

    // The workflow, run by the screen's photo opening.
    void loadInitialPhoto();
    void loadRandomDemoPhoto();
    // The demo photo file names at the top level of the main bundle, in listing order.
    static std::vector<std::string> demoPhotos();
    // A QVAsset, a QVProject or a QVAssetFront (its representative asset is loaded).
    void loadAsset(const std::shared_ptr<pf::Object>& asset, bool showAlertOnFailure);
    bool startScreenSizedPreview(const std::shared_ptr<pf::Object>& asset);
    void startFullSizeLoadAfterPreview();
    void showScreenSizedPreview(const std::shared_ptr<pf::Object>& asset, const std::shared_ptr<pf::Image>& image);
    void cancelScreenSizedPreview();
    void showLoadFailedError();
    std::string loadFailureMessage() const;
    // Shows the session's main screen texture; the first photo shown also installs the canvas's
    // tap and the pane's edge drag.
    void updateMVViewWithMainScreenTexture() override;
    void selectAndScrollToCurrentPhoto(bool scroll);
    // The messages of the screen's alerts (QVMainScreenAlerts), which wait their turn behind
    // whatever screen is up.
    void showUnsavedSessionsMessageIfNeeded();
    void showStorageNoticeIfNeeded();
    void showUnsavedSessionsIntroMessageWithCompletion(std::function<void()> completion);
    void showUnsavedSessionsReminderMessageWithCompletion(std::function<void()> completion);
    const std::shared_ptr<QVMainScreenAlerts>& alerts() const { return alerts_; }
    void showSessionActionSheetIfNeeded(const std::shared_ptr<QVAssetFront>& assetFront);
    pf::AlertControllerStyle preferredStyle() const;
    void deleteProject(const std::shared_ptr<QVProject>& project);
    void unlinkProject(const std::shared_ptr<QVProject>& project);

    // The features pane's accessor hides the pane delegate's method of the same name otherwise.
    using QVMainViewControllerEditing::mainMenu;

    // The permission prompts of every appearance and the unseen tutorials' badge, asked and
    // counted by the screen's prompts (QVMainScreenPrompts).
    static void setAsksPushQuestion(bool asks);
    static bool asksPushQuestion();
    void requestPushNotificationPermission();
    std::shared_ptr<QVAlertViewController> pushNotificationsAlertVC();
    void registerPushNotificationIfAllowed();
    void setupPushNotifications();
    static pf::UserNotificationSettings pushNotificationSettings();
    void checkPhotosAuthorization();
    void showPhotosAuthorizationError();
    void showPhotosRestrictedError();
    void handleLifecycleEvent(const std::shared_ptr<QVAppLifecycleEvent>& event);

    void observeUnseenTutorialsCount();
    void updateUnseenTutorials();

    // pf::ViewController.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void placeNoPhotoMessage();
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void viewWillTransitionToSize(pf::Size size,
                                  const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override;
    bool prefersStatusBarHidden() const { return true; }
    bool shouldAutorotate() const;

    // QVContainerViewController.
    void qv_addChildViewController(const std::shared_ptr<pf::ViewController>& child, std::size_t toContainer) override;
    void qv_addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) override;
    std::shared_ptr<QVTransparentView> qv_containerView(std::size_t index) const override;

    // QVMainTopBarViewDelegate.
    void mainTopBarView(QVMainTopBarView& view, QVMainTopBarButton buttonPressed) override;

    // The share screen and the settings menu, presented by the screen's presentation
    // (QVMainScreenPresentation).
    const std::shared_ptr<QVExportViewController>& exportViewController() const {
        return presentation_->exportViewController();
    }
    void toggleQuarvelExport();
    void buildExportViewController();
    void showExportViewController();
    void closeExportViewController();
    void exportViewControllerDidClose(QVExportViewController& controller) override;

    void openQuarvelMenu();
    void closeMenuAndPresentViewController(const std::shared_ptr<pf::ViewController>& controller, bool animated);
    // QVMenuTopViewControllerDelegate: dismisses the menu; the pane returns to its saved state.
    void menuViewControllerDidClose(QVMenuTopViewController& controller) override;
    // However the menu was dismissed, the pane returns to the state it had before.
    void menuViewControllerWasDismissed(QVMenuTopViewController& controller) override;

    // QVToolbarsViewControllerDelegate.
    void toolbarViewControllerDidSelectItem(QVToolbarsViewController& controller,
                                            const QVFeatureItemPtr& item) override;
    // A feature tile of the toolbar opens its feature, as the features pane's row does.
    void openFeatureOfTile(QVToolbarsViewController& toolbars, const QVFeatureItem& item);
    // The photo drawer belongs to the photo strip: its handle lies over the top of the pane, so
    // it shows only while the photos category is selected (as on feature screens).
    void toolbarViewControllerWillDeselectCategory(QVToolbarsViewController& controller,
                                                   const QVFeatureItemCollectionPtr& category) override;
    void toolbarViewControllerDidSelectCategory(QVToolbarsViewController& controller,
                                                const QVFeatureItemCollectionPtr& category) override;
    void toolbarViewControllerDidLongPressItem(QVToolbarsViewController& controller,
                                               const QVFeatureItemPtr& item) override;
    void toolbarViewControllerDidChangeItemCollectionContent(QVToolbarsViewController& controller,
                                                             const QVFeatureItemCollectionPtr& collection) override;

    // QVMainViewControllerTransition.
    std::shared_ptr<pf::ViewController> transitionMainViewController() const override;
    std::shared_ptr<QVMainMenuView> transitionMainMenuView() const override { return mainMenu_; }
    std::shared_ptr<QVProgressAnimationBehavior> transitionProgressAnimationBehavior() const override;
    std::shared_ptr<pf::View> transitionTopBar() const override { return topBarView_; }
    std::shared_ptr<pf::View> transitionVisibleToolbarContentView() const override;

    // QVMainViewControllerEditing.
    std::shared_ptr<MVView> editingMVView() const override { return mvView_; }
    std::shared_ptr<QVStateBarView> editingStateBar() const override { return stateBar_; }
    std::shared_ptr<QVPhotoDrawerBehavior> editingPhotoDrawerBehavior() const override { return photoDrawerBehavior_; }
    // The message waits its turn behind whatever screen is up, as every alert of the main screen.
    void reportUnopenedFeature(const std::string& cause) override;
    // Said once for the run, with the launch's notice of a store or folder that takes no writes.
    void reportEditsKeptInMemoryOnly(const std::string& cause) override;

    static void describe(pf::ClassDescription<QVMainViewController>& d);

private:
    template <class T = QVMainViewController>
    std::shared_ptr<T> self() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

    // A view placed by constraints.
    static void usesConstraints(pf::View& view);

    void loadModel();
    void buildViews();
    void buildTopBar();
    void buildMVView();
    void buildToolbar();
    void buildStateBar();
    void buildTutorialBar();
    void buildTutorialModeBehavior();
    void buildMenu();
    void buildPhotoDrawer();
    void buildNoPhotoMessage();
    // The screen's tool tips, presented in the toolbars' container.
    void createToolTipsBehavior();
    void createProgressAnimationBehavior();
    void selectFirstCategory();
    void showNoPhotoMessage(bool shown);
    void observeLifecycleEventsForPrompts();

    // QVMainScreenPresentation::Host.
    std::shared_ptr<pf::ViewController> presentationScreen() override;
    std::shared_ptr<QVExportViewControllerDelegate> presentationShareDelegate() override;
    std::shared_ptr<QVMenuTopViewControllerDelegate> presentationMenuDelegate() override;
    std::shared_ptr<QVMainTopBarView> presentationTopBar() const override { return topBarView_; }
    std::shared_ptr<QVMainMenuView> presentationPane() const override { return mainMenu_; }
    std::shared_ptr<pf::Object> presentationAssetToShare() const override;
    std::shared_ptr<QVSession> presentationSession() const override { return session(); }
    void presentationAddShareScreen(const std::shared_ptr<QVExportViewController>& share) override;

    // QVMainScreenPhotoOpening::Host.
    void openingSetSession(std::shared_ptr<QVSession> session) override { setSession(std::move(session)); }
    std::shared_ptr<QVSession> openingSession() const override { return session(); }
    std::shared_ptr<MVView> openingCanvas() const override { return mvView_; }
    std::shared_ptr<QVMainProgressOverlay> openingProgressOverlay() const override { return progressOverlay_; }
    std::shared_ptr<QVMainTopBarView> openingTopBar() const override { return topBarView_; }
    void openingShowSession() override { updateMVViewWithMainScreenTexture(); }
    void openingSelectCurrentPhoto(bool scroll) override { selectAndScrollToCurrentPhoto(scroll); }
    void openingShowNoPhotoMessage(bool shown) override { showNoPhotoMessage(shown); }
    std::optional<QVCategory> openingFeatureCategory() const override;

    bool needsIntroOverlay_ = false;
    std::vector<std::shared_ptr<pf::InjectorModule>> injectorModules_;
    bool modulesInInjector_ = false;
    std::shared_ptr<QVFeature> model_;

    std::shared_ptr<QVStorageManager> storage_;
    std::shared_ptr<QVActiveProject> activeProject_;
    std::shared_ptr<QVKeyProjects> keyProjects_;
    std::shared_ptr<QVUnsavedProjects> unsavedProjects_;
    std::shared_ptr<QVSavedProjects> savedProjects_;

    std::shared_ptr<QVViewContainerBehavior> containerBehavior_;
    std::shared_ptr<QVMainTopBarView> topBarView_;
    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<QVToolbarsViewController> toolbarsViewController_;
    std::shared_ptr<QVStateBarView> stateBar_;
    std::shared_ptr<QVStateBarView> tutorialBar_;
    std::shared_ptr<QVTutorialModeBehavior> tutorialModeBehavior_;
    std::shared_ptr<QVTutorialsProvider> tutorialsProvider_;
    std::shared_ptr<QVUnseenTutorialsProvider> unseenTutorialsProvider_;
    std::shared_ptr<QVMainMenuView> mainMenu_;
    std::shared_ptr<QVToolTipsBehavior> toolTipsBehavior_;
    std::shared_ptr<QVPhotoDrawerBehavior> photoDrawerBehavior_;
    std::shared_ptr<QVMainProgressOverlay> progressOverlay_;
    std::unique_ptr<QVMainScreenNoPhotoMessage> noPhotoMessage_;
    // The canvas's tap and the pane's edge drag are installed with the first photo shown.
    bool canvasGesturesInstalled_ = false;

    // The screen's parts, made with it.
    std::shared_ptr<QVMainScreenAlerts> alerts_;
    std::shared_ptr<QVMainScreenPrompts> prompts_;
    std::shared_ptr<QVMainScreenPresentation> presentation_;
    std::shared_ptr<QVMainScreenPhotoOpening> photoOpening_;
};
