#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "app/tutorials/screens/QVTutorialHostController.h"
#include "app/tutorials/screens/QVTutorialModeBehavior.h"
#include "app/controls/QVColorPickerViewController.h"
#include "app/feature/behaviors/QVAvailabilitySyncBehavior.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/feature/behaviors/QVFeatureItemObjectProvider.h"
#include "app/feature/behaviors/QVFeatureViewControllerTransition.h"
#include "app/feature/behaviors/QVPresetBehavior.h"
#include "app/feature/behaviors/QVSyncBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/screen/QVFeatureViewControllerDelegate.h"
#include "app/feature/screen/QVFeatureBrushControls.h"
#include "app/feature/screen/objects/QVObjectInteractionBehavior.h"
#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "app/feature/views/QVContainerViewController.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/help/drawer/QVHelpDrawerBehavior.h"
#include "app/help/topics/QVFeatureHelpTopicProvider.h"
#include "app/foundation/views/QVViewController.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/runtime/Observation.h"

namespace pf {
class InjectorModule;
}
class MVContextLoan;
class QVToolTipsBehavior;
class MVImageProcessor;
class MVTexture;
class QVBrushControlBehavior;
class QVMaskBehaviorBrushModelProvider;
class QVBrushControlFactory;
class QVBrushOverlayDrawer;
class QVDrawerBehavior;
class QVDrawerMutexBehavior;
class QVFeature;
class QVFeatureViewController;
class QVInteractionBehavior;
class QVFeatureColorItem;
class QVNavigationState;
class QVObjectInteractionFactory;
class QVObjectSnapIndicationView;
class QVProcessorObjectsHandler;
class QVPhotoDrawerBehavior;
class QVPhotoDrawerNavigationState;
class QVPlaybackDescriptionView;
class QVSession;
class QVSliderIndicatorBehavior;
class QVSliderIndicatorView;
class QVStateBarHidingBehavior;
class QVUserInteractionListener;
class QVViewContainerBehavior;

// The base of every editing feature's screen. It turns a feature model property list into a
// working screen: loads the model, installs the feature's injection module, creates the output
// texture (and the mask texture of mask features), builds the bars and the canvas in eleven
// stacked containers, asks the subclass for the processor and checks its class against the model,
// and composes the behaviours that move values between the toolbar items, the canvas and the
// processor. Everything is built in viewDidLoad, in a fixed order (see the .cpp).
//
// Subclasses implement modelPlistPath() and createImageProcessor(); the rest are hooks with a
// base behaviour. Make screens with std::make_shared (the behaviours hold the screen weakly).
//
// The canvas shows the processor's output texture, refreshed lazily when the canvas asks for
// content. While processToScreen is on and the processor can draw to the screen, each frame is
// drawn by the processor straight into the canvas framebuffer for the visible rectangle, and the
// output texture is brought up to date once when the interaction ends.
//
// Main thread only, with the application's shared GL context current.
class QVFeatureViewController : public QVViewController,
                                public QVFeatureViewControllerTransition,
                                public QVContainerViewController,
                                public QVFeatureInteractionProvider,
                                public QVValueAdjustBehaviorDelegate,
                                public QVSyncBehaviorDelegate,
                                public QVAvailabilitySyncBehaviorDelegate,
                                public QVFeatureUndoBehaviorDelegate,
                                public QVProcessorUndoBehaviorDelegate,
                                public QVPresetBehaviorDelegate,
                                public QVFeatureTopBarViewDelegate,
                                public QVHelpDrawerBehaviorDelegate,
                                public QVStateBarViewDelegate,
                                public QVToolbarsViewControllerDelegate,
                                public MVViewDrawDelegate,
                                public MVViewNavigationDelegate,
                                public MVViewFramebufferDelegate,
                                public QVObjectInteractionDelegate,
                                public QVObjectTransformationValidatorProvider,
                                public QVObjectSnapperProvider,
                                public QVMaskBehaviorDelegate,
                                public QVColorPickerViewControllerDelegate,
                                public QVTutorialHostController {
    PF_CLASS(QVFeatureViewController, pf::Object)
public:
    static constexpr std::size_t kContainerCount = 11;
    static constexpr std::size_t kCanvasContainer = 0;
    static constexpr std::size_t kBarsContainer = 2;
    static constexpr std::size_t kDrawersContainer = 5;
    static constexpr std::size_t kToolbarsContainer = 6;
    static constexpr std::size_t kTopBarContainer = 8;
    static constexpr double kStateBarHeight = 44;
    static constexpr double kStateBarGap = 5;
    static constexpr double kPlaybackDescriptionTop = 10;

    explicit QVFeatureViewController(std::shared_ptr<QVSession> session,
                                     std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);
    // Takes the injection module out when the screen ends without accept or reject.
    ~QVFeatureViewController() override;
    QVFeatureViewController(const QVFeatureViewController&) = delete;
    QVFeatureViewController& operator=(const QVFeatureViewController&) = delete;

    // The subclass contract: both raise an internal inconsistency in the base.
    virtual std::filesystem::path modelPlistPath() const;
    // A new processor of exactly the model's processor class; featureTexture, maskTexture and
    // imageProcessorInputTexture exist when it is called.
    virtual std::shared_ptr<MVImageProcessor> createImageProcessor();

    // Public state.
    std::shared_ptr<QVFeatureViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVFeatureViewControllerDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<QVStateBarView>& stateBar() const { return stateBar_; }
    const std::shared_ptr<QVStateBarView>& tutorialBar() const { return tutorialBar_; }
    // Shows the tutorial button on the tutorial bar while tutorial mode is on.
    const std::shared_ptr<QVTutorialModeBehavior>& tutorialModeBehavior() const { return tutorialModeBehavior_; }
    std::shared_ptr<QVUserInteractionListener> stateBarHider() const;
    // The flattened texture once there is one, otherwise the session's main screen texture.
    std::shared_ptr<MVTexture> imageProcessorInputTexture() const;
    virtual bool imageProcessorAtPassthroughState() const;
    bool processToScreen() const { return processToScreen_; }
    void setProcessToScreen(bool processToScreen) { processToScreen_ = processToScreen; }
    virtual std::shared_ptr<QVFeatureInteraction> defaultInteraction() const;
    QVFeatureItemCollectionPtr visibleCollection() const;

    // Internal state, readable by subclasses, behaviours and tests.
    const std::shared_ptr<QVFeature>& model() const { return model_; }
    const std::shared_ptr<QVSession>& session() const { return session_; }
    const std::shared_ptr<QVNavigationState>& initialNavigationState() const { return initialNavigationState_; }
    // The screen's full-size result. While the processor draws straight to the screen, the texture
    // may fall behind what the screen shows; asking for it renders it first.
    const std::shared_ptr<MVTexture>& featureTexture() const;
    // Whether the texture is behind the screen: a content request came while the processor, one
    // whose processing only draws, could draw the screen itself, and no full-size result was
    // asked for since.
    bool featureTextureBehindScreen() const { return featureTextureBehindScreen_; }
    // The same texture as it stands, without rendering it first: for handing to a processor that
    // is to draw into it.
    const std::shared_ptr<MVTexture>& featureTextureTarget() const { return featureTexture_; }
    // Renders the full-size result into featureTexture when it is behind the screen; during an
    // accept whose result renders in the background, waits for that.
    void bringFeatureTextureUpToDate() const;
    // Whether an accept's full-size result is being rendered in the background.
    bool isAcceptRenderingInBackground() const;
    // An accept is under way from the accept button until the main screen has kept its result
    // (or the accept failed): the program's end waits for it.
    void acceptFinished() { acceptWork_.reset(); }
    static constexpr double kAcceptSecondsAtExit = 15;
    // Shows the progress of an accept: the tool tips yield to it (the tip on screen hides, no
    // other comes while it runs) and the progress animation starts. `endAcceptProgress` ends both
    // when the accept stops short of the screen's going (a failure).
    void startAcceptProgress();
    void endAcceptProgress();
    // Builds and lays out the screen over `bounds` (the window's, in points) before it is presented;
    // images its first screen pass would make from the photo are made on the GPU queue, the context
    // lent and the window drawing. `ready` follows on the main queue (at once when there are none,
    // also after a failure, the pass then making them), never once the screen has gone.
    void prepareForPresentation(const pf::Rect& bounds, std::function<void()> ready);
    bool isPreparingForPresentation() const;  // those images are being made
    // Shows the processor's state after the history changed it: processes it or, over a processor
    // that draws the screen itself and whose processing only draws, redraws the canvas and leaves
    // the full-size result behind the screen until it is asked for.
    void showProcessorAfterHistoryChange();
    // The screen's result, when a subclass's processor renders into a texture of its own.
    void setFeatureTexture(std::shared_ptr<MVTexture> texture) { featureTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& flattenedTexture() const { return flattenedTexture_; }
    const std::shared_ptr<MVTexture>& maskTexture() const { return maskTexture_; }
    const std::shared_ptr<MVImageProcessor>& imageProcessor() const { return imageProcessor_; }
    void setImageProcessor(std::shared_ptr<MVImageProcessor> processor);
    bool supportsScreenProcessing() const { return supportsScreenProcessing_; }
    bool supportsPartialProcessing() const { return supportsPartialProcessing_; }
    bool imageProcessorAtDefaultState() const { return imageProcessorAtDefaultState_; }
    void setImageProcessorAtDefaultState(bool atDefault);
    bool showOriginal() const { return showOriginal_; }
    void setShowOriginal(bool showOriginal);
    const QVFeatureItemPtr& selectedItem() const { return selectedItem_; }
    void setSelectedItem(QVFeatureItemPtr item) { selectedItem_ = std::move(item); }
    const QVFeatureItemCollectionPtr& selectedCategory() const { return selectedCategory_; }
    // A different category: categoryDeselected with the old one, then categorySelected with the
    // new one. The same object does nothing.
    void setSelectedCategory(QVFeatureItemCollectionPtr category);
    // Set by the undo integration; without one, item events open no transactions.
    const std::shared_ptr<QVProcessorUndoBehavior>& processorUndoBehavior() const { return processorUndoBehavior_; }
    void setProcessorUndoBehavior(std::shared_ptr<QVProcessorUndoBehavior> behavior) {
        processorUndoBehavior_ = std::move(behavior);
    }

    // An item shown in a one-of-many collection.
    static bool isSubitem(const QVFeatureItem& item);

    // Selecting from code. The toolbars' delegate calls (and so the item hooks) run only when the
    // item is not already selected, is not the selected category, and sits in the visible
    // collection (or in none); otherwise the item is only marked selected.
    void selectItem(const QVFeatureItemPtr& item);
    // Raises when the selected item is not in the visible collection.
    void deselectSelectedItem();
    void deselectItemInItemCollection(const QVFeatureItemCollectionPtr& collection);
    // Puts the item's target value back to its default inside one value adjustment; raises for an
    // item without a target value key path.
    void resetValueForItem(const QVFeatureItemPtr& item);

    // The square thumbnails of the presets category, sized for the main screen's height.
    pf::Size sizeForPresetThumbnails();
    void updateThumbnailRenderingParameters();
    const std::vector<std::shared_ptr<pf::InjectorModule>>& injectorModules() const { return injectorModules_; }
    const std::shared_ptr<QVViewContainerBehavior>& containerBehavior() const { return containerBehavior_; }
    const std::shared_ptr<QVFeatureTopBarView>& topBar() const { return topBar_; }
    const std::shared_ptr<QVToolbarsViewController>& toolbarsViewController() const { return toolbarsViewController_; }
    const std::shared_ptr<QVPlaybackDescriptionView>& playbackDescriptionView() const {
        return playbackDescriptionView_;
    }
    const std::shared_ptr<QVInteractionBehavior>& interactionBehavior() const { return interactionBehavior_; }
    const std::shared_ptr<QVValueAdjustBehavior>& adjustBehavior() const { return adjustBehavior_; }
    const std::shared_ptr<QVSliderIndicatorBehavior>& sliderIndicatorBehavior() const {
        return sliderIndicatorBehavior_;
    }
    const std::shared_ptr<QVSliderIndicatorView>& sliderIndicatorView() const { return sliderIndicatorView_; }
    const std::shared_ptr<QVPresetBehavior>& presetBehavior() const { return presetBehavior_; }
    const std::shared_ptr<QVSyncBehavior>& syncBehavior() const { return syncBehavior_; }
    const std::shared_ptr<QVAvailabilitySyncBehavior>& availabilityBehavior() const { return availabilityBehavior_; }
    const std::shared_ptr<QVStateBarHidingBehavior>& stateBarHidingBehavior() const { return stateBarHidingBehavior_; }
    const std::shared_ptr<QVDrawerMutexBehavior>& drawerMutexBehavior() const { return drawerMutexBehavior_; }

    // Setting a view or bar replaces the previous one in its container.
    void setMvView(std::shared_ptr<MVView> view);
    void setStateBar(std::shared_ptr<QVStateBarView> bar);
    void setTutorialBar(std::shared_ptr<QVStateBarView> bar);
    void setTopBar(std::shared_ptr<QVFeatureTopBarView> bar);
    void setToolbarsViewController(std::shared_ptr<QVToolbarsViewController> controller);

    // Loading, injection and the processor.
    void createFeatureModel();
    void createInjector();
    // Takes the injection module out of the default injector; later calls do nothing.
    void restoreInjector();
    bool isInjectorInstalled() const { return injectorInstalled_; }
    void createHelperTextures();
    // Has the GPU queue allocate, ahead of the first feature screen over the photo, the storage of
    // the screen's full-size output texture and of a masked feature's mask (which the screen then
    // takes from the pool), so that opening a screen does not wait for the renderer to allocate
    // and zero them on the main thread.
    static void reserveFeatureTextureStorage(const MVTexture& photo);
    void createMaskTextureIfNeeded();
    void createAndValidateImageProcessor();

    // Content: runs the processor over the rectangle (partial processing) or as a whole.
    void updateDisplayedContentInRect(const cv::Rect2d& rect);
    // Draws the visible rectangle straight into the bound framebuffer; false without screen
    // processing.
    bool updateDisplayedContentInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize);

    // Class-level choices.
    virtual bool displaysTransparentContent() const { return false; }
    virtual std::vector<std::shared_ptr<QVDrawerBehavior>> mutuallyExclusiveDrawerBehaviors() const { return {}; }

    // pf::ViewController.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void viewWillLayoutSubviews() override;

    // QVContainerViewController.
    void qv_addChildViewController(const std::shared_ptr<pf::ViewController>& child, std::size_t toContainer) override;
    void qv_addSubview(const std::shared_ptr<pf::View>& view, std::size_t toContainer) override;
    std::shared_ptr<QVTransparentView> qv_containerView(std::size_t index) const override;

    // QVFeatureInteractionProvider.
    std::shared_ptr<QVFeatureInteraction> interaction() const override { return defaultInteraction(); }

    // QVFeatureItemObjectProvider: the object named by the item's target key path on the screen,
    // otherwise the processor.
    std::shared_ptr<pf::Object> targetObjectForFeatureItem(const QVFeatureItem& item) override;

    // QVValueAdjustBehaviorDelegate.
    std::shared_ptr<QVFeatureItem> itemAffectedByValueAdjust() override;
    void itemAdjustedToValue(const std::shared_ptr<QVFeatureItem>& item, double value) override;
    void itemAdjustBegan(const std::shared_ptr<QVFeatureItem>& item) override;
    void itemAdjustEnded(const std::shared_ptr<QVFeatureItem>& item) override;

    // QVSyncBehaviorDelegate.
    void syncBehaviorSubitemSelected(QVSyncBehavior& behavior, const std::shared_ptr<QVFeatureItem>& subitem) override;
    void syncBehaviorSubitemDeselectedInCollection(QVSyncBehavior& behavior,
                                                   const std::shared_ptr<QVFeatureItemCollection>& collection) override;
    void syncBehaviorProcessorValueChanged(QVSyncBehavior& behavior, const std::string& keyPath,
                                           const pf::Value& oldValue, const pf::Value& newValue) override;
    std::shared_ptr<MVImageProcessor> imageProcessorForSyncBehavior(QVSyncBehavior&) override {
        return imageProcessor_;
    }

    // QVAvailabilitySyncBehaviorDelegate.
    void availabilitySyncBehaviorAvailabilityForItemChangedTo(QVAvailabilitySyncBehavior& behavior,
                                                              const std::shared_ptr<QVFeatureItem>& item,
                                                              bool available) override;

    // QVPresetBehaviorDelegate: a new preset changed the input model.
    void presetBehaviorActivePresetChanged(QVPresetBehavior& behavior, const QVFeaturePresetItemPtr& from,
                                           const QVFeaturePresetItemPtr& to) override;

    // QVFeatureTopBarViewDelegate.
    void featureTopBarDidRejectChanges(QVFeatureTopBarView& bar) override;
    void featureTopBarDidAcceptChanges(QVFeatureTopBarView& bar) override;
    // Posts the "Help" button event, then opens the help drawer.
    void featureTopBarHelpPressed(QVFeatureTopBarView& bar) override;

    // Help (QVFeatureViewControllerHelp.cpp): the topic provider follows the selected item, the
    // selected category and the active interaction behaviour; the drawer opens on its own on the
    // feature's first entrance and from the top bar's help button.
    const std::shared_ptr<QVFeatureHelpTopicProvider>& helpTopicProvider() const { return helpTopicProvider_; }
    const std::shared_ptr<QVHelpDrawerBehavior>& helpDrawerBehavior() const { return helpDrawerBehavior_; }
    const std::shared_ptr<QVToolTipsBehavior>& toolTipsBehavior() const { return toolTipsBehavior_; }
    // Brings the topic provider's inputs up to date with the screen.
    void updateHelpTopicProvider();
    void helpDrawerBehaviorDidReleaseTopBar() override;
    void viewDidAppear(bool animated) override;

    // QVStateBarViewDelegate: the buttons' actions; holding compare shows the original.
    void stateBarViewItemPressed(QVStateBarView& stateBar, std::uint64_t item) override;
    void stateBarViewItemTouchedDown(QVStateBarView& stateBar, std::uint64_t item) override;
    void stateBarViewItemTouchedUp(QVStateBarView& stateBar, std::uint64_t item) override;

    // QVToolbarsViewControllerDelegate.
    void toolbarViewControllerDidSelectItem(QVToolbarsViewController& controller,
                                            const QVFeatureItemPtr& item) override;
    void toolbarViewControllerDidSelectCategory(QVToolbarsViewController& controller,
                                                const QVFeatureItemCollectionPtr& category) override;
    void toolbarViewControllerWillDeselectCategory(QVToolbarsViewController& controller,
                                                   const QVFeatureItemCollectionPtr& category) override;
    void toolbarViewControllerWillDeselectItem(QVToolbarsViewController& controller,
                                               const QVFeatureItemPtr& item) override;
    void toolbarViewControllerDidLongPressItem(QVToolbarsViewController& controller,
                                               const QVFeatureItemPtr& item) override;
    void toolbarViewControllerDidTapToggleItem(QVToolbarsViewController& controller,
                                               const QVFeatureItemPtr& item) override;

    // MVViewDrawDelegate.
    void mvViewUpdateContentInRect(MVView& view, const cv::Rect2d& rect) override;
    bool mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                    const cv::Rect2d& visibleContentRect) override;
    std::shared_ptr<MVTexture> alternativeContentTexture() override;

    // MVViewNavigationDelegate.
    void mvViewUserPanned() override;
    void mvViewUserPinched() override;
    void mvViewUserDoubleTapped() override;

    // MVViewFramebufferDelegate.
    void mvViewFramebufferChangedToSize(MVView& view, cv::Size2d size) override;

    // --- Value adjustment, target objects and synchronisation (QVFeatureViewControllerValues.cpp).
    // Whether the item's target is the processor object itself.
    bool isProcessorTargetObjectForFeatureItem(const QVFeatureItem& item);
    // Never for a nonAdjustable item; a subitem through its container's value key path.
    bool isItemAdjustable(const QVFeatureItemPtr& item) const;
    // The container of a subitem, else the item.
    static QVFeatureItemPtr itemAffectedByAdjustableItem(const QVFeatureItemPtr& item);
    void listenForSliderEvents();
    void updateSliderIndicatorBehaviorForBehavior(const std::shared_ptr<QVFeatureInteractionProvider>& behavior);
    // The processor's default at a key path of its input model; null when there is none.
    pf::Value defaultValueForKeyPath(const std::string& keyPath) const;
    // Deselects the selected item when it is the item or lies under it.
    void deselectSelectedItemUponUnavailabilityOfItem(const QVFeatureItemPtr& item);

    // --- Undo integration (QVFeatureViewControllerUndo.cpp).
    // Only for a model with undo functionality.
    const std::shared_ptr<QVFeatureUndoBehavior>& featureUndoBehavior() const { return featureUndoBehavior_; }
    bool hasUndoFunctionality() const { return true; }
    // The texts of the steps; none when the screen has no text of its own for the edit.
    std::optional<std::string> playbackDescriptionForAdjustmentOfItem(const QVFeatureItemPtr& item,
                                                                      const std::string& presentableValue);
    virtual std::optional<std::string> playbackDescriptionForResetOfItem(const QVFeatureItemPtr& item);
    virtual std::optional<std::string> playbackDescriptionForToggleOfItem(const QVFeatureItemPtr& item);
    // Asked before the choice reaches the target object: it describes the option current before.
    virtual std::optional<std::string> undoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item);
    virtual std::optional<std::string> redoDescriptionForSelectionOfItem(const QVFeatureItemPtr& item);
    // Raises for an item that is neither empty nor a subitem.
    std::optional<std::string> playbackDescriptionForSelectionOfSubItem(const QVFeatureItemPtr& item);
    QVFeatureItemPtr currentSelectableItemForItemCollection(const QVFeatureItemCollectionPtr& collection);
    // Runs the processor so that the output holds the restored edit, then flattens it.
    void playFlattenStep(const std::shared_ptr<QVPlaybackStep>& step);
    // Whether the processor's input texture is the session's main screen texture object.
    bool isUsingInitialInputTexture() override;

    // QVProcessorUndoBehaviorDelegate.
    void playCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    void replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>& texture) override;
    void recreateImageProcessor() override { createAndValidateImageProcessor(); }
    std::shared_ptr<pf::Object> presetItemWithUniqueIdentifier(const std::optional<std::string>& identifier) override;
    std::optional<std::string> uniqueIdentifierForPresetItem(const std::shared_ptr<pf::Object>& item) override;
    pf::Dictionary imageProcessorInputModel() override;
    void setImageProcessorInputModel(const pf::Dictionary& model) override;
    std::shared_ptr<pf::Object> imageProcessorPresetItem() override;
    void setImageProcessorPresetItem(const std::shared_ptr<pf::Object>& item) override;
    double imageProcessorPresetIntensity() override;
    void setImageProcessorPresetIntensity(double intensity) override;
    std::shared_ptr<MVTexture> imageProcessorInputTexture() override;

    // QVFeatureUndoBehaviorDelegate.
    void featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                    const std::optional<std::string>& description) override;
    void featureUndoBehaviorWillRedoWithDescription(QVFeatureUndoBehavior& behavior,
                                                    const std::optional<std::string>& description) override;
    void featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                   const std::optional<std::string>& description) override;
    void featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior& behavior,
                                                   const std::optional<std::string>& description) override;
    void featureUndoBehaviorFailed(QVFeatureUndoBehavior& behavior) override;
    bool hasStoredAvailabilityBehaviorDelegate() const { return storedAvailabilityBehaviorDelegate_.has_value(); }

    // --- State bar actions, flatten, accept and reject (QVFeatureViewControllerActions.cpp).
    // The state bar items this screen never shows; none in the base.
    virtual std::vector<std::uint64_t> hiddenStateBarItems() const { return {}; }
    // Nothing for a hidden type; otherwise enables or disables the item, then shows it.
    void showStateBarItem(std::uint64_t item, bool enabled);
    void hideStateBarItem(std::uint64_t item);
    void updateUndoRedoStateBarButtons();
    // A failure is logged and changes nothing.
    virtual void undoState();
    void redoState();
    virtual void trashPressed() {}
    virtual void addPressed() {}
    // Flattens and records the flatten as a step of the history.
    void flattenPressed();
    // The output becomes the processor's input; raises when the processor changes the size.
    void flatten();
    void resetFeature();
    void resetImageProcessor() override;
    // Whether accepting now changes the photo (see the .cpp).
    bool featureMadeChanges();
    virtual void acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture);
    void rejectChanges();

    // --- Mask mode, photo drawer, colour picker and the drawer mutex.

    // Made in the build only when the model has mask mode, a photos category (of exactly that
    // class) or a colour picker; empty otherwise.
    const std::shared_ptr<QVMaskBehavior>& maskBehavior() const { return maskBehavior_; }
    // Gives the mask behaviour the provider of its brushes (held weakly there: the caller keeps
    // it) and tints the preview brush made from it in the feature category's colour, as the
    // mask's first preview brush was. A screen without a mask fails an assertion.
    void useCustomMaskBehaviorBrushModelProvider(const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& provider);
    const std::shared_ptr<QVPhotoDrawerBehavior>& photoDrawerBehavior() const { return photoDrawerBehavior_; }
    const std::shared_ptr<QVColorPickerViewController>& colorPicker() const { return colorPicker_; }
    // Puts the picker in the drawers' container with the screen as its delegate (replacing the
    // previous one).
    void setColorPicker(std::shared_ptr<QVColorPickerViewController> picker);
    // The photo drawer's state for the next screen; empty without a photo drawer.
    std::shared_ptr<QVPhotoDrawerNavigationState> photoDrawerNavigationState() const;
    // The mask takes strokes only while the feature shows an effect: observable as
    // "isMaskEnabled", which follows "imageProcessorAtPassthroughState".
    virtual bool isMaskEnabled() const { return !imageProcessorAtPassthroughState(); }
    virtual std::uint64_t applyBrushMode() const { return QVMaskBehavior::ApplyBrushMode; }
    virtual std::uint64_t wipeBrushMode() const { return QVMaskBehavior::WipeBrushMode; }
    // What the mask holds before the user paints, and after a reset: 1, the effect everywhere.
    virtual float initialMaskValue() const { return 1; }
    // A new flattened texture becomes the processor's input; observable through
    // "imageProcessorInputTexture".
    void setFlattenedTexture(std::shared_ptr<MVTexture> texture);

    // The mask category's items. Its items are choices of a one-of-many category, so the
    // toolbars reach maskItemSelected:, which passes each on to the handler named after it.
    void wipeSelected();
    void applySelected();
    void fillSelected();
    void clearSelected();
    void maskItemSelected(const QVFeatureItemPtr& item);

    // QVMaskBehaviorDelegate: a stroke draws straight to the screen while it lasts.
    void maskBehaviorStrokeStarted(QVMaskBehavior& behavior) override;
    void maskBehaviorStrokeEnded(QVMaskBehavior& behavior) override;

    // --- Colour items and the colour picker.

    // The selected item when it is a colour item.
    std::shared_ptr<QVFeatureColorItem> selectedColorItem() const;
    // The colour item the picker shows; empty while the picker is hidden.
    const std::shared_ptr<QVFeatureColorItem>& activeColorItem() const { return activeColorItem_; }
    // The colour item the running colour change belongs to; empty outside a change.
    const std::shared_ptr<QVFeatureColorItem>& colorItemForCurrentChange() const { return colorItemForCurrentChange_; }

    // While the picker shows a colour item the state bar is hidden; hiding the picker brings it
    // back. Without a picker only the state bar and activeColorItem change.
    void showColorPickerForItem(const std::shared_ptr<QVFeatureColorItem>& item);
    void hideColorPicker();
    void toggleColorPickerForItem(const std::shared_ptr<QVFeatureColorItem>& item);
    // Puts the item's colour in the picker and makes it the active item (also when empty).
    void updateColorPickerWithItem(const std::shared_ptr<QVFeatureColorItem>& item, bool animated);
    // Nil for no title, else the localized change description with the title.
    static std::optional<std::string> playbackDescriptionForColorChangeOfItemWithTitle(
        const std::optional<std::string>& title);

    // QVColorPickerViewControllerDelegate: one colour change is one undoable step, described
    // with the title of the item it began on. Feature screens apply the colours themselves in
    // colorPickerColorChanged.
    void colorPickerColorChangeBegan(QVColorPickerViewController& picker) override;
    void colorPickerColorChangeEnded(QVColorPickerViewController& picker) override;

    static void describe(pf::ClassDescription<QVFeatureViewController>& d);

    // --- Object interaction: selecting, transforming and snapping objects on the canvas, for
    // models with hasObjectInteraction (QVFeatureViewControllerObjects.cpp).

    // Null until the capability is added.
    const std::shared_ptr<QVObjectInteractionBehavior>& objectInteractionBehavior() const {
        return objectInteractionBehavior_;
    }
    std::shared_ptr<QVObjectHighlightingView> highlightingView() const;
    // The behaviour itself.
    std::shared_ptr<QVObjectSelection> objectSelectionHandler() const { return objectInteractionBehavior_; }
    const std::shared_ptr<QVObjectSnapIndicationView>& snapIndicationView() const { return snapIndicationView_; }
    const std::shared_ptr<QVObjectSnapperFactory>& snapperFactory() const { return snapperFactory_; }
    // A feature's own snappers, each adopting QVObjectSnapping and QVSnapModuleDelegateProvider.
    virtual std::vector<std::shared_ptr<pf::Object>> customSnappers() const { return {}; }
    virtual std::vector<QVObjectDefaultSnapperType> defaultSnappers() const { return {}; }
    // The processor's objects handler; null without object interaction or processor. Raises when
    // the processor does not adopt QVProcessorObjectInteraction.
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const;
    // Keeps the highlighting frame on the visible image; nothing while the canvas frame is zero.
    void updateHighlightingView();
    void objectInteractionMVViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event);

    // QVObjectTransformationValidatorProvider: none in the base screen.
    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override { return nullptr; }
    // QVObjectSnapperProvider: the custom snappers, then the default ones made over the canvas;
    // empty while the canvas frame has a zero size.
    std::vector<std::shared_ptr<pf::Object>> objectSnappers() override;
    // QVObjectInteractionDelegate. A transformation gesture is one undo step; selecting an object
    // makes it the active one (a step of its own, as it changes the object order).
    void objectTransformationWillBegin() override;
    void objectTransformationEnded() override;
    void objectSelected(const std::shared_ptr<pf::Object>& object) override;
    void objectDeselected(const std::shared_ptr<pf::Object>& object) override;
    // MVViewNavigationDelegate.
    void mvViewDidNavigateToRect(const pf::Rect& rect) override;

    // --- Brush controls, for models with hasBrushControls or hasMaskMode: the brush items drive
    // the brush of a target object, and a panel of sample strokes shows the brush over the canvas
    // while a brush item is selected (QVFeatureBrushControls; the screen describes its observable
    // properties and item handlers in QVFeatureViewControllerBrushes.cpp).
    QVFeatureBrushControls& brushControls() const { return *brushControls_; }
    // An object adopting QVBrushControlProvider and QVVisualizableBrushProvider, held by the
    // brush control behaviour: it survives every rebuild of the behaviour. Observable.
    std::shared_ptr<pf::Object> brushControlTargetObject() const;
    void setBrushControlTargetObject(const std::shared_ptr<pf::Object>& target);
    // Adopting QVBrushParameterAdjustModelProvider and QVBrushOverlayModelProvider; observable.
    const std::shared_ptr<pf::Object>& brushParameterAdjustModelProvider() const;
    void setBrushParameterAdjustModelProvider(std::shared_ptr<pf::Object> provider);
    const std::shared_ptr<pf::Object>& brushOverlayModelProvider() const;
    void setBrushOverlayModelProvider(std::shared_ptr<pf::Object> provider);
    const std::shared_ptr<QVBrushControlBehavior>& brushControlBehavior() const;
    const std::shared_ptr<QVBrushOverlayDrawer>& brushOverlayDrawer() const;
    bool shouldDrawBrushOverlay() const;
    // MVViewDrawDelegate: the canvas's overlay pass.
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;
    // Leaving a brush item: the mask mode takes the canvas back for painting here.
    virtual void brushControlItemDeselected() {}

protected:
    friend class QVFeatureBrushControls;
    // The brushes subsystem's factory, from the application's injector.
    virtual std::shared_ptr<QVBrushControlFactory> brushControlFactory() const;
    // Tints the mask's preview brush in the feature category's colour.
    void tintMaskPreviewBrush();

protected:
    enum class QVUndoTransactionBoundary { Begin, End };
    // Where object interaction records its undo steps: the begin and the end of one processor
    // undo transaction with the description. Without a processor undo behaviour nothing is
    // recorded.
    virtual void objectInteractionUndoTransaction(QVUndoTransactionBoundary boundary, const std::string& description);
    // The object interaction subsystem's factory, from the application's injector.
    virtual std::shared_ptr<QVObjectInteractionFactory> objectInteractionFactory() const;
    void createSnapIndicationView();
    void createObjectInteractionBehavior();
    void observeObjectInteractionBehavior();
    void observeShowOriginal();
    void registerForMVViewFrameBufferSizeChangeEvents();
    void validateAndAddCustomSnappersTo(std::vector<std::shared_ptr<pf::Object>>& snappers) const;
    void validateAndAddDefaultSnappersTo(std::vector<std::shared_ptr<pf::Object>>& snappers) const;

protected:
    // Parts of the state bar actions: the mask is put back to full strength on a reset, and
    // objects are deselected before a flatten.
    virtual void resetMask();
    virtual void deselectAllObjects();

    // Hooks.
    virtual void viewDidCreateFeatureViews() {}
    virtual void setupImageProcessorObservers() {}

    // The build order's steps, in order (see viewDidLoad).
    void buildFeature();
    virtual void buildTopBar();
    virtual void buildToolbarsViewController();
    virtual void buildMVView();
    virtual void buildStateBar();
    virtual void buildTutorialBar();
    virtual void buildPlaybackDescriptionView();
    void createInteractionBehavior();
    // Steps whose collaborators are not part of the application yet do nothing here; the
    // subsystems that provide them attach through these. Mask mode, the photo drawer, the colour
    // picker (QVFeatureViewControllerMask.cpp), brush controls and object interaction are built;
    // the last two reach their subsystems through the factories bound in the injector.
    virtual void createFeatureUndoBehavior();
    virtual void createMaskBehaviorIfNeeded();
    virtual void addBrushControlCapabilitiesIfNeeded();
    virtual void createProcessorUndoBehavior();
    virtual void createHelpTopicProvider();
    virtual void createHelpDrawerBehavior();
    virtual void createPhotoDrawerBehaviorIfNeeded();
    void createImageProcessorBehaviors();
    void createAdjustBehavior();
    void createSliderIndicatorBehavior();
    void createPresetBehavior();
    void createSyncBehavior();
    // The screen's tool tips, presented in the toolbars' container.
    virtual void createToolTipsBehavior();
    virtual void createTargetObjectsObservations();
    virtual void createStateBarListeners();
    void createStateBarHidingBehavior();
    virtual void createColorPickerIfNeeded();
    virtual void addObjectInteractionCapabilitiesIfNeeded();
    void createDrawerMutexBehavior();
    void createAvailabilityBehavior();
    virtual void createTutorialModeBehavior();
    void listenForVisibleCollectionChanges();
    virtual void updateProcessorObjectsHandlerIfNeeded();

    // Item and category events. The key-named methods are handlers the subclass declares: for an
    // item with key "Clarity", "claritySelected", "clarityDeselected", "clarityToggled" and
    // "clarityReset"; for a subitem of the one-of-many collection "Modes", "modesItemSelected:"
    // and so on with the item as argument. Unanswered names are skipped.
    virtual void itemSelected(const QVFeatureItemPtr& item);
    virtual void itemDeselected(const QVFeatureItemPtr& item);
    virtual void itemToggled(const QVFeatureItemPtr& item);
    virtual void itemReset(const QVFeatureItemPtr& item);
    virtual void reactOnSelectionOfItem(const QVFeatureItemPtr& item);
    virtual void reactOnDeselectionOfItem(const QVFeatureItemPtr& item);
    // A mask category makes the mask behaviour the brush controls' target and the provider of
    // their adjust and overlay models; leaving it clears all three.
    virtual void categorySelected(const QVFeatureItemCollectionPtr& category);
    virtual void categoryDeselected(const QVFeatureItemCollectionPtr& category);
    virtual void visibleCollectionChangedTo(const QVFeatureItemCollectionPtr&) {}
    virtual void presetSet(const QVFeaturePresetItemPtr&) {}
    virtual void presetUnset(const QVFeaturePresetItemPtr&) {}
    void updateActivePresetFrom(const QVFeaturePresetItemPtr& from, const QVFeaturePresetItemPtr& to);

    // The steps of a value reset.
    virtual void preValueResetForItem(const QVFeatureItemPtr& item);
    virtual void resetValueAtKeyPath(const std::string& keyPath, pf::Object& target);
    virtual void postValueResetForItem(const QVFeatureItemPtr& item, const std::string& keyPath, pf::Object& target);

    // Item reactions. The base shows and hides the photo drawer with its category, opens the
    // colour picker for colour items and hands the canvas to the mask while brush controls
    // of the mask category are selected. The interaction of the selected item is the value
    // drag (see the value adjustment block).
    virtual void updateFeatureInteractionForSelectedItem();
    virtual void showPhotoDrawer();
    virtual void hidePhotoDrawer();
    virtual void colorItemSelected(const QVFeatureItemPtr& item);
    virtual void colorItemDeselected(const QVFeatureItemPtr& item);
    // After a colour item's reset: animated only while the picker shows with its drawer open.
    virtual void updateColorPickerWithItem(const QVFeatureItemPtr& item);
    virtual void brushControlItemCollectionSelected();
    virtual void brushControlItemCollectionDeselected();

    // QVFeatureViewControllerTransition.
    std::shared_ptr<pf::View> transitionScreenView() const override;
    std::shared_ptr<pf::View> transitionCanvasView() const override { return mvView_; }
    std::shared_ptr<QVViewContainerBehavior> transitionContainerBehavior() const override { return containerBehavior_; }
    std::shared_ptr<pf::View> transitionTopBar() const override { return topBar_; }
    std::shared_ptr<pf::View> transitionToolbarsView() const override;
    std::shared_ptr<pf::View> transitionVisibleToolbarContentView() const override;
    std::optional<QVCategory> transitionFeatureCategory() const override;
    QVFeatureItemCollectionPtr transitionSelectedCategory() const override { return selectedCategory_; }

    // Mask mode's observations (build step 10).
    void listenForMaskEdgeAvoidingTextureChanges();
    void listenForMaskEnablePropertyChanges();
    // Lays the picker's view over the canvas area beside the toolbars.
    void placeColorPickerView();

    // The undo step of one colour change: the processor undo behaviour's transaction while the
    // screen has one. The undo integration may route it elsewhere.
    virtual void beginColorChangeTransaction(const std::optional<std::string>& undoDescription);
    virtual void endColorChangeTransaction(const std::optional<std::string>& redoDescription);

    template <class T = QVFeatureViewController>
    std::shared_ptr<T> self() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

private:
    static void describeObjectInteraction(pf::ClassDescription<QVFeatureViewController>& d);
    static void describeBrushControl(pf::ClassDescription<QVFeatureViewController>& d);
    void runBuildOrder();
    void placeSliderIndicatorView();
    void beginItemTransaction(const std::optional<std::string>& undoDescription);
    void endItemTransaction(const std::optional<std::string>& redoDescription);
    void storeAvailabilityBehaviorDelegate();
    void restoreAvailabilityBehaviorDelegate();
    void showPlaybackDescription(const std::optional<std::string>& description);
    void presentProgressBeforeBlocking();
    // Renders the full-size result on the GPU queue's thread while the screen keeps drawing, then
    // hands it to the delegate; false when it cannot (no queue), and nothing was started.
    bool acceptWithFullSizeResultInBackground();
    void renderFullSizeResult() const;
    void endAcceptInBackground();
    void reportFailedAccept(const pf::Error& error);

    std::weak_ptr<QVFeatureViewControllerDelegate> delegate_;
    std::shared_ptr<QVFeature> model_;
    std::shared_ptr<QVSession> session_;
    std::shared_ptr<QVNavigationState> initialNavigationState_;
    std::shared_ptr<MVTexture> featureTexture_;
    std::shared_ptr<MVTexture> flattenedTexture_;
    std::shared_ptr<MVTexture> maskTexture_;
    std::shared_ptr<MVImageProcessor> imageProcessor_;
    std::vector<std::shared_ptr<pf::InjectorModule>> injectorModules_;
    bool injectorInstalled_ = false;

    std::shared_ptr<QVViewContainerBehavior> containerBehavior_;
    std::shared_ptr<QVFeatureTopBarView> topBar_;
    std::shared_ptr<QVToolbarsViewController> toolbarsViewController_;
    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<QVStateBarView> stateBar_;
    std::shared_ptr<QVStateBarView> tutorialBar_;
    std::shared_ptr<QVTutorialModeBehavior> tutorialModeBehavior_;
    std::shared_ptr<QVPlaybackDescriptionView> playbackDescriptionView_;
    std::shared_ptr<QVSliderIndicatorView> sliderIndicatorView_;

    std::shared_ptr<QVInteractionBehavior> interactionBehavior_;
    std::shared_ptr<QVValueAdjustBehavior> adjustBehavior_;
    std::shared_ptr<QVSliderIndicatorBehavior> sliderIndicatorBehavior_;
    std::shared_ptr<QVPresetBehavior> presetBehavior_;
    std::shared_ptr<QVSyncBehavior> syncBehavior_;
    std::shared_ptr<QVAvailabilitySyncBehavior> availabilityBehavior_;
    std::shared_ptr<QVStateBarHidingBehavior> stateBarHidingBehavior_;
    std::shared_ptr<QVDrawerMutexBehavior> drawerMutexBehavior_;
    std::shared_ptr<QVFeatureHelpTopicProvider> helpTopicProvider_;
    // What the help drawer asks: the provider brought up to date first.
    std::shared_ptr<QVHelpTopicProvider> helpTopicSource_;
    std::shared_ptr<QVHelpDrawerBehavior> helpDrawerBehavior_;
    std::shared_ptr<QVToolTipsBehavior> toolTipsBehavior_;
    pf::Observation helpActiveBehaviorObservation_;
    mutable std::shared_ptr<QVFeatureInteraction> defaultInteraction_;
    std::shared_ptr<QVProcessorUndoBehavior> processorUndoBehavior_;
    std::shared_ptr<QVFeatureUndoBehavior> featureUndoBehavior_;
    // Set only between a "will undo/redo" and its "did" or "failed"; it may hold an empty delegate.
    std::optional<std::weak_ptr<QVAvailabilitySyncBehaviorDelegate>> storedAvailabilityBehaviorDelegate_;
    pf::Observation visibleCollectionObservation_;
    pf::Observation sliderObservation_;
    std::vector<pf::Observation> targetObjectsObservations_;
    std::vector<pf::Observation> stateBarObservations_;

    // Mask mode, photo drawer, colour picker.
    std::shared_ptr<QVMaskBehavior> maskBehavior_;
    std::shared_ptr<QVPhotoDrawerBehavior> photoDrawerBehavior_;
    std::shared_ptr<QVColorPickerViewController> colorPicker_;
    pf::Observation maskEdgeAvoidingTextureObservation_;
    pf::Observation maskEnabledObservation_;

    // Colour items.
    std::shared_ptr<QVFeatureColorItem> activeColorItem_;
    std::shared_ptr<QVFeatureColorItem> colorItemForCurrentChange_;

    QVFeatureItemPtr selectedItem_;
    QVFeatureItemCollectionPtr selectedCategory_;
    bool supportsScreenProcessing_ = false;
    bool supportsPartialProcessing_ = false;
    bool imageProcessorAtDefaultState_ = false;
    bool processToScreen_ = false;
    // The processor draws the screen itself and its processing only draws (QVOutputOnlyProcessing).
    bool defersFullSizeResult_ = false;
    mutable bool featureTextureBehindScreen_ = false;
    // The full-size result of an accept being rendered on the GPU queue's thread, with the canvas's
    // context lent to it; touches are ignored meanwhile.
    mutable std::shared_ptr<MVContextLoan> acceptLoan_;
    bool ignoringTouchesForAccept_ = false;
    std::shared_ptr<QVWorkInFlight::Token> acceptWork_;
    std::shared_ptr<MVContextLoan> presentationLoan_;  // the loan of prepareForPresentation
    bool showOriginal_ = false;
    std::optional<pf::TraitCollection> builtForTraits_;

    // Object interaction.
    std::shared_ptr<QVObjectInteractionBehavior> objectInteractionBehavior_;
    std::shared_ptr<QVObjectSnapIndicationView> snapIndicationView_;
    std::shared_ptr<QVObjectSnapperFactory> snapperFactory_;
    pf::Observation trashUponSelectionObservation_;
    pf::Observation objectsShowOriginalObservation_;

    // Brush controls.
    const std::unique_ptr<QVFeatureBrushControls> brushControls_ = std::make_unique<QVFeatureBrushControls>(*this);
};
