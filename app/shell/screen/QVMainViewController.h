#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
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
#include "platform/runtime/Observation.h"
#include "app/shell/pane/QVMainMenuView.h"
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
// is pressed in the pane. The round trip to the feature screens, the state bar's undo, redo and
// compare, and the canvas and pane gestures are its editing part (QVMainViewControllerEditing);
// this class answers that part's hooks from its own views and module.
//
// Its injection module (a QVFeatureModule of the main model) is in the default injector whenever
// the main screen is the screen in use: it leaves before a feature screen is made and comes back
// on every way out of it, including a presentation that could not run.
//
// The top bar's share button toggles the share screen, which lies over the canvas and bars in the
// top bar's container while the features pane is closed; closing it brings the pane back as it
// was. The product button opens the settings menu (QVMenuTopViewController): the features pane
// closes and saves its state first, the menu is presented over everything, and when its exit
// button is used the menu is dismissed and the pane returns to its saved state. While the share
// screen is open, the product button only closes it; however the menu goes away (its exit, or a
// tutorial opened from it), the pane returns as it was.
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
                             public QVTutorialHostController {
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
    static constexpr const char* kDemoPhotoPrefix = "DemoPhoto";

    // Injects its services from the default injector.
    QVMainViewController();
    ~QVMainViewController() override;
    QVMainViewController(const QVMainViewController&) = delete;
    QVMainViewController& operator=(const QVMainViewController&) = delete;

    // State.
    bool needsIntroOverlay() const { return needsIntroOverlay_; }
    void setNeedsIntroOverlay(bool needs) { needsIntroOverlay_ = needs; }
    // The one-time hint at the product button, presented over everything (each appearance runs
    // it while needsIntroOverlay is set, clearing the flag first).
    void presentIntroOverlay();
    const std::shared_ptr<QVFeature>& model() const { return model_; }
    const std::shared_ptr<pf::Object>& activeAsset() const { return activeAsset_; }
    // The asset of the most recent load that failed (cancelled loads aside) and why; none before
    // one does.
    const std::shared_ptr<pf::Object>& lastFailedAsset() const { return lastFailedAsset_; }
    const std::optional<pf::Error>& lastLoadError() const { return lastLoadError_; }
    const std::shared_ptr<QVImageRequestOperation>& activeImageRequestOperation() const {
        return activeImageRequestOperation_;
    }
    bool disableMainScreenInteraction() const { return disableMainScreenInteraction_; }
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
    const std::shared_ptr<pf::Label>& noPhotoMessageLabel() const { return noPhotoMessageLabel_; }

    // Injection.
    void addModulesToInjector() override;
    void removeModulesFromInjector() override;

    // The workflow. A launch opens the remembered project, else a demo photo; a load that fails
    // with nothing on the canvas brings back what a launch opens.
    void loadInitialPhoto();
    void loadRandomDemoPhoto();
    // The demo photo file names at the top level of the main bundle, in listing order.
    static std::vector<std::string> demoPhotos();
    // A QVAsset, a QVProject or a QVAssetFront (its representative asset is loaded).
    void loadAsset(const std::shared_ptr<pf::Object>& asset, bool showAlertOnFailure);
    // Into an empty canvas, a reduced decode of the photo at the canvas's pixel size comes first
    // (a JPEG's scaled DCT decode costs a small part of the full one) and shows until the session
    // replaces it with the full-size photo; the load that ends or is replaced cancels it. The
    // full-size load starts once the reduced photo is on the canvas (or its decode failed).
    // False when no reduced decode was started (not a file's photo, or no canvas size).
    bool startScreenSizedPreview(const std::shared_ptr<pf::Object>& asset);
    // Starts the full-size load that waited for the reduced decode, if one waits.
    void startFullSizeLoadAfterPreview();
    void showScreenSizedPreview(const std::shared_ptr<pf::Object>& asset, const std::shared_ptr<pf::Image>& image);
    void cancelScreenSizedPreview();
    void showLoadFailedError();
    // What the load failure alert says: which photo failed and why, in the user's terms ("“a.jpg”
    // is not a photo Quarvel can read."), never a passing trouble when the file itself is at fault.
    std::string loadFailureMessage() const;
    // Shows the session's main screen texture; the first photo shown also installs the canvas's
    // tap and the pane's edge drag.
    void updateMVViewWithMainScreenTexture() override;
    void selectAndScrollToCurrentPhoto(bool scroll);
    void showUnsavedSessionsMessageIfNeeded();
    // Tells the user once that the store was set aside at launch, or, in every run that cannot
    // keep its changes, why.
    void showStorageNoticeIfNeeded();
    void showUnsavedSessionsIntroMessageWithCompletion(std::function<void()> completion);
    void showUnsavedSessionsReminderMessageWithCompletion(std::function<void()> completion);
    void showSessionActionSheetIfNeeded(const std::shared_ptr<QVAssetFront>& assetFront);
    pf::AlertControllerStyle preferredStyle() const;
    void deleteProject(const std::shared_ptr<QVProject>& project);
    void unlinkProject(const std::shared_ptr<QVProject>& project);

    // The features pane's accessor hides the pane delegate's method of the same name otherwise.
    using QVMainViewControllerEditing::mainMenu;

    // The permission prompts of every appearance. The push question is asked until it has been
    // answered once, and only where the process asks it (an interactive run: the screenshot mode
    // and runs without a person at them show the bare main screen and store no answer).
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

    // The unseen tutorials: the count is followed from the view's load (changes only) onto the
    // product button's badge, posting "Backstage.BadgeCount"; the catalog is fetched for it at
    // launch and on every return to the foreground.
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

    // The share screen: the share button opens it over the open photo (nothing happens without
    // one) or closes the open one; closing removes it once its animation has ended, and the
    // features pane returns to the state it had.
    const std::shared_ptr<QVExportViewController>& exportViewController() const { return exportViewController_; }
    void toggleQuarvelExport();
    void buildExportViewController();
    void showExportViewController();
    void closeExportViewController();
    void exportViewControllerDidClose(QVExportViewController& controller) override;

    // The settings menu: made and presented once the features pane has closed and saved its
    // state. A press while the application ignores interaction events is dropped, and the
    // application ignores them from the press until the menu is up.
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

    // Shared by the screen's parts: a text of the default strings table (a missing entry is the
    // key itself), a view placed by constraints, and a message with one "Got it" button that runs
    // `completion`.
    static std::string localizedText(const std::string& key);
    static void usesConstraints(pf::View& view);
    static std::shared_ptr<QVAlertViewController> gotItAlert(std::string key, std::string message,
                                                             std::function<void()> completion);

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
    void loadDemoPhotoNamed(const std::string& name);
    void finishLoad(const std::shared_ptr<pf::Object>& asset,
                    const std::shared_ptr<std::weak_ptr<QVImageRequestOperation>>& operation);
    void loadSucceeded(const std::shared_ptr<pf::Object>& asset, const std::shared_ptr<QVSession>& session);
    void loadFailed(const std::shared_ptr<pf::Object>& asset, const pf::Error& error, bool showAlertOnFailure);
    // Alerts wait their turn: one is shown once the main screen is on screen with nothing over it
    // (no intro in its place, no prompt, menu or feature screen above it, no transition running),
    // in the order they were raised; until then it waits, never dropped.
    void presentAlert(const std::shared_ptr<pf::ViewController>& alert);
    void presentWaitingAlerts();
    bool canPresentAlertNow();
    void observeLifecycleEventsForPrompts();
    void setTopBarButtonsEnabled(bool enabled);

    bool needsIntroOverlay_ = false;
    std::shared_ptr<QVExportViewController> exportViewController_;
    // The share screen is running its close animation: a second request waits for that one.
    bool exportViewControllerClosing_ = false;
    std::vector<std::shared_ptr<pf::InjectorModule>> injectorModules_;
    bool modulesInInjector_ = false;
    bool storageNoticeShown_ = false;
    std::shared_ptr<QVFeature> model_;
    std::shared_ptr<pf::Object> activeAsset_;
    std::shared_ptr<QVImageRequestOperation> activeImageRequestOperation_;
    // The screen-sized decode of the photo being loaded into an empty canvas, shown until the
    // full-size photo's session opens.
    std::shared_ptr<QVImageRequestOperation> previewImageRequestOperation_;
    // The full-size load while its screen-sized decode goes first: it starts once that decode is
    // shown or has failed, so that the two do not share the processor until the photo shows.
    std::shared_ptr<QVImageRequestOperation> fullSizeLoadAfterPreview_;
    bool disableMainScreenInteraction_ = false;
    // The demo photo being loaded, and those that failed in this run: a demo photo that fails is
    // not tried again, so a broken or missing set of demo photos ends in the empty screen.
    std::optional<std::string> loadingDemoPhoto_;
    std::set<std::string> failedDemoPhotos_;
    // The remembered project is being loaded; it failed in this run (and is not tried again).
    bool loadingRememberedProject_ = false;
    bool rememberedProjectFailed_ = false;
    std::shared_ptr<pf::Object> lastFailedAsset_;
    // The message's place across the canvas, moved beside the features pane when the pane covers
    // the canvas's far side.
    std::shared_ptr<pf::LayoutConstraint> noPhotoMessageCenterX_, noPhotoMessageWidth_;
    std::optional<pf::Error> lastLoadError_;
    std::deque<std::shared_ptr<pf::ViewController>> waitingAlerts_;
    bool waitingAlertCheckScheduled_ = false;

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
    pf::Observation unseenTutorialsObservation_;
    std::shared_ptr<QVResourcesFetchReceipt> unseenTutorialsFetchReceipt_;
    std::shared_ptr<QVMainMenuView> mainMenu_;
    std::shared_ptr<QVToolTipsBehavior> toolTipsBehavior_;
    std::shared_ptr<QVPhotoDrawerBehavior> photoDrawerBehavior_;
    std::shared_ptr<QVMainProgressOverlay> progressOverlay_;
    std::shared_ptr<pf::Label> noPhotoMessageLabel_;
    // The canvas's tap and the pane's edge drag are installed with the first photo shown.
    bool canvasGesturesInstalled_ = false;
};
