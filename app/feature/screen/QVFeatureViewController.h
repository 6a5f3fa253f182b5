#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "app/controls/QVColorPickerViewController.h"
#include "app/feature/behaviors/QVAvailabilitySyncBehavior.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/feature/behaviors/QVFeatureItemObjectProvider.h"
#include "app/feature/behaviors/QVFeatureViewControllerTransition.h"
#include "app/feature/behaviors/QVPresetBehavior.h"
#include "app/feature/behaviors/QVSyncBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/screen/QVFeatureAccept.h"
#include "app/feature/screen/QVFeatureBrushControls.h"
#include "app/feature/screen/QVFeatureColorPicking.h"
#include "app/feature/screen/QVFeatureDrawers.h"
#include "app/feature/screen/QVFeatureHelp.h"
#include "app/feature/screen/QVFeatureHistory.h"
#include "app/feature/screen/QVFeatureItems.h"
#include "app/feature/screen/QVFeatureMask.h"
#include "app/feature/screen/QVFeatureObjects.h"
#include "app/feature/screen/QVFeaturePresentation.h"
#include "app/feature/screen/QVFeatureProcessing.h"
#include "app/feature/screen/QVFeatureStateBar.h"
#include "app/feature/screen/QVFeatureValues.h"
#include "app/feature/screen/QVFeatureViewControllerDelegate.h"
#include "app/feature/screen/QVFeatureViews.h"
#include "app/feature/screen/objects/QVObjectInteractionBehavior.h"
#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "app/feature/views/QVContainerViewController.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "app/foundation/views/QVViewController.h"
#include "app/help/drawer/QVHelpDrawerBehavior.h"
#include "app/help/topics/QVFeatureHelpTopicProvider.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/tutorials/screens/QVTutorialHostController.h"
#include "app/tutorials/screens/QVTutorialModeBehavior.h"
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
    // The views and bars (QVFeatureViews).
    const std::shared_ptr<MVView>& mvView() const { return views_->mvView(); }
    const std::shared_ptr<QVStateBarView>& stateBar() const { return views_->stateBar(); }
    const std::shared_ptr<QVStateBarView>& tutorialBar() const { return views_->tutorialBar(); }
    // Shows the tutorial button on the tutorial bar while tutorial mode is on.
    const std::shared_ptr<QVTutorialModeBehavior>& tutorialModeBehavior() const {
        return views_->tutorialModeBehavior();
    }
    std::shared_ptr<QVUserInteractionListener> stateBarHider() const;
    // The flattened texture once there is one, otherwise the session's main screen texture.
    std::shared_ptr<MVTexture> imageProcessorInputTexture() const;
    virtual bool imageProcessorAtPassthroughState() const;
    bool processToScreen() const { return processing_->processToScreen(); }
    void setProcessToScreen(bool processToScreen) { processing_->setProcessToScreen(processToScreen); }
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
    bool featureTextureBehindScreen() const { return processing_->outputBehindScreen(); }
    // The same texture as it stands, without rendering it first: for handing to a processor that
    // is to draw into it.
    const std::shared_ptr<MVTexture>& featureTextureTarget() const { return processing_->outputTexture(); }
    // Renders the full-size result into featureTexture when it is behind the screen; during an
    // accept whose result renders in the background, waits for that.
    void bringFeatureTextureUpToDate() const;
    // Whether an accept's full-size result is being rendered in the background.
    bool isAcceptRenderingInBackground() const { return accept_->isRenderingInBackground(); }
    // An accept is under way from the accept button until the main screen has kept its result
    // (or the accept failed): the program's end waits for it (QVFeatureAccept).
    void acceptFinished() { accept_->finished(); }
    static constexpr double kAcceptSecondsAtExit = QVFeatureAccept::kSecondsAtExit;
    // Shows the progress of an accept: the tool tips yield to it (the tip on screen hides, no
    // other comes while it runs) and the progress animation starts. `endAcceptProgress` ends both
    // when the accept stops short of the screen's going (a failure).
    void startAcceptProgress() { accept_->startProgress(); }
    void endAcceptProgress() { accept_->endProgress(); }
    // Builds and lays out the screen over `bounds` (the window's, in points) before it is presented;
    // images its first screen pass would make from the photo are made on the GPU queue, the context
    // lent and the window drawing. `ready` follows on the main queue (at once when there are none,
    // also after a failure, the pass then making them), never once the screen has gone.
    void prepareForPresentation(const pf::Rect& bounds, std::function<void()> ready);
    bool isPreparingForPresentation() const { return presentation_->isPreparing(); }  // those images are being made
    // Shows the processor's state after the history changed it: processes it or, over a processor
    // that draws the screen itself and whose processing only draws, redraws the canvas and leaves
    // the full-size result behind the screen until it is asked for.
    void showProcessorAfterHistoryChange();
    // The screen's result, when a subclass's processor renders into a texture of its own.
    void setFeatureTexture(std::shared_ptr<MVTexture> texture) { processing_->setOutputTexture(std::move(texture)); }
    const std::shared_ptr<MVTexture>& flattenedTexture() const { return processing_->flattenedTexture(); }
    const std::shared_ptr<MVTexture>& maskTexture() const { return mask_->texture(); }
    const std::shared_ptr<MVImageProcessor>& imageProcessor() const { return processing_->processor(); }
    void setImageProcessor(std::shared_ptr<MVImageProcessor> processor);
    bool supportsScreenProcessing() const { return processing_->supportsScreenProcessing(); }
    bool supportsPartialProcessing() const { return processing_->supportsPartialProcessing(); }
    bool imageProcessorAtDefaultState() const { return processing_->atDefaultState(); }
    void setImageProcessorAtDefaultState(bool atDefault) { processing_->setAtDefaultState(atDefault); }
    bool showOriginal() const { return processing_->showOriginal(); }
    void setShowOriginal(bool showOriginal) { processing_->setShowOriginal(showOriginal); }
    const QVFeatureItemPtr& selectedItem() const { return items_->selectedItem(); }
    void setSelectedItem(QVFeatureItemPtr item) { items_->setSelectedItem(std::move(item)); }
    const QVFeatureItemCollectionPtr& selectedCategory() const { return items_->selectedCategory(); }
    // A different category: categoryDeselected with the old one, then categorySelected with the
    // new one. The same object does nothing.
    void setSelectedCategory(QVFeatureItemCollectionPtr category) { items_->setSelectedCategory(std::move(category)); }
    // Set by the undo integration; without one, item events open no transactions.
    const std::shared_ptr<QVProcessorUndoBehavior>& processorUndoBehavior() const {
        return history_->processorUndoBehavior();
    }
    void setProcessorUndoBehavior(std::shared_ptr<QVProcessorUndoBehavior> behavior) {
        history_->setProcessorUndoBehavior(std::move(behavior));
    }

    // An item shown in a one-of-many collection.
    static bool isSubitem(const QVFeatureItem& item);

    // Selecting from code. The toolbars' delegate calls (and so the item hooks) run only when the
    // item is not already selected, is not the selected category, and sits in the visible
    // collection (or in none); otherwise the item is only marked selected.
    void selectItem(const QVFeatureItemPtr& item) { items_->selectItem(item); }
    // Raises when the selected item is not in the visible collection.
    void deselectSelectedItem() { items_->deselectSelectedItem(); }
    void deselectItemInItemCollection(const QVFeatureItemCollectionPtr& c) { items_->deselectItemInItemCollection(c); }
    // Puts the item's target value back to its default inside one value adjustment; raises for an
    // item without a target value key path.
    void resetValueForItem(const QVFeatureItemPtr& item) { items_->resetValueForItem(item); }

    // The square thumbnails of the presets category, sized for the main screen's height.
    pf::Size sizeForPresetThumbnails();
    void updateThumbnailRenderingParameters() { values_->updateThumbnailRenderingParameters(); }
    const std::vector<std::shared_ptr<pf::InjectorModule>>& injectorModules() const { return injectorModules_; }
    const std::shared_ptr<QVViewContainerBehavior>& containerBehavior() const { return views_->containerBehavior(); }
    const std::shared_ptr<QVFeatureTopBarView>& topBar() const { return views_->topBar(); }
    const std::shared_ptr<QVToolbarsViewController>& toolbarsViewController() const {
        return views_->toolbarsViewController();
    }
    const std::shared_ptr<QVPlaybackDescriptionView>& playbackDescriptionView() const {
        return views_->playbackDescriptionView();
    }
    const std::shared_ptr<QVInteractionBehavior>& interactionBehavior() const { return values_->interactionBehavior(); }
    const std::shared_ptr<QVValueAdjustBehavior>& adjustBehavior() const { return values_->adjustBehavior(); }
    const std::shared_ptr<QVSliderIndicatorBehavior>& sliderIndicatorBehavior() const {
        return values_->sliderIndicatorBehavior();
    }
    const std::shared_ptr<QVSliderIndicatorView>& sliderIndicatorView() const { return views_->sliderIndicatorView(); }
    const std::shared_ptr<QVPresetBehavior>& presetBehavior() const { return values_->presetBehavior(); }
    const std::shared_ptr<QVSyncBehavior>& syncBehavior() const { return values_->syncBehavior(); }
    const std::shared_ptr<QVAvailabilitySyncBehavior>& availabilityBehavior() const {
        return values_->availabilityBehavior();
    }
    const std::shared_ptr<QVStateBarHidingBehavior>& stateBarHidingBehavior() const {
        return stateBarButtons_->hidingBehavior();
    }
    const std::shared_ptr<QVDrawerMutexBehavior>& drawerMutexBehavior() const { return drawers_->mutexBehavior(); }

    // Setting a view or bar replaces the previous one in its container.
    void setMvView(std::shared_ptr<MVView> view) { views_->setMvView(std::move(view)); }
    void setStateBar(std::shared_ptr<QVStateBarView> bar) { views_->setStateBar(std::move(bar)); }
    void setTutorialBar(std::shared_ptr<QVStateBarView> bar) { views_->setTutorialBar(std::move(bar)); }
    void setTopBar(std::shared_ptr<QVFeatureTopBarView> bar) { views_->setTopBar(std::move(bar)); }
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
    void createMaskTextureIfNeeded() { mask_->createTextureIfNeeded(); }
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
    void itemAdjustedToValue(const QVFeatureItemPtr& item, double value) override;
    void itemAdjustBegan(const std::shared_ptr<QVFeatureItem>& item) override { values_->itemAdjustBegan(item); }
    void itemAdjustEnded(const std::shared_ptr<QVFeatureItem>& item) override { values_->itemAdjustEnded(item); }

    // QVSyncBehaviorDelegate.
    void syncBehaviorSubitemSelected(QVSyncBehavior&, const std::shared_ptr<QVFeatureItem>& subitem) override {
        selectItem(subitem);
    }
    void syncBehaviorSubitemDeselectedInCollection(QVSyncBehavior& behavior,
                                                   const std::shared_ptr<QVFeatureItemCollection>& collection) override;
    void syncBehaviorProcessorValueChanged(QVSyncBehavior& behavior, const std::string& keyPath,
                                           const pf::Value& oldValue, const pf::Value& newValue) override;
    std::shared_ptr<MVImageProcessor> imageProcessorForSyncBehavior(QVSyncBehavior&) override {
        return imageProcessor();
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
    void featureTopBarDidAcceptChanges(QVFeatureTopBarView&) override { accept_->accept(); }
    // Posts the "Help" button event, then opens the help drawer.
    void featureTopBarHelpPressed(QVFeatureTopBarView&) override { help_->helpPressed(); }

    // Help (QVFeatureHelp).
    const std::shared_ptr<QVFeatureHelpTopicProvider>& helpTopicProvider() const { return help_->topicProvider(); }
    const std::shared_ptr<QVHelpDrawerBehavior>& helpDrawerBehavior() const { return help_->drawerBehavior(); }
    const std::shared_ptr<QVToolTipsBehavior>& toolTipsBehavior() const { return help_->toolTipsBehavior(); }
    // Brings the topic provider's inputs up to date with the screen.
    void updateHelpTopicProvider() { help_->updateTopicProvider(); }
    void helpDrawerBehaviorDidReleaseTopBar() override;
    void viewDidAppear(bool animated) override;

    // QVStateBarViewDelegate: the buttons' actions; holding compare shows the original.
    void stateBarViewItemPressed(QVStateBarView&, std::uint64_t item) override { stateBarButtons_->itemPressed(item); }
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

    // --- Value adjustment, target objects and synchronisation (QVFeatureValues).
    // Whether the item's target is the processor object itself.
    bool isProcessorTargetObjectForFeatureItem(const QVFeatureItem& item);
    // Never for a nonAdjustable item; a subitem through its container's value key path.
    bool isItemAdjustable(const QVFeatureItemPtr& item) const { return QVFeatureValues::isItemAdjustable(item); }
    // The container of a subitem, else the item.
    static QVFeatureItemPtr itemAffectedByAdjustableItem(const QVFeatureItemPtr& item);
    void listenForSliderEvents() { values_->listenForSliderEvents(); }
    void updateSliderIndicatorBehaviorForBehavior(const std::shared_ptr<QVFeatureInteractionProvider>& behavior);
    // The processor's default at a key path of its input model; null when there is none.
    pf::Value defaultValueForKeyPath(const std::string& keyPath) const;
    // Deselects the selected item when it is the item or lies under it.
    void deselectSelectedItemUponUnavailabilityOfItem(const QVFeatureItemPtr& item);

    // --- Undo integration (QVFeatureHistory).
    // Only for a model with undo functionality.
    const std::shared_ptr<QVFeatureUndoBehavior>& featureUndoBehavior() const {
        return history_->featureUndoBehavior();
    }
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
    bool isUsingInitialInputTexture() override { return history_->isUsingInitialInputTexture(); }

    // QVProcessorUndoBehaviorDelegate (QVFeatureHistory).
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

    // QVFeatureUndoBehaviorDelegate (QVFeatureHistory).
    void featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior&, const std::optional<std::string>&) override;
    void featureUndoBehaviorWillRedoWithDescription(QVFeatureUndoBehavior&, const std::optional<std::string>&) override;
    void featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior&,
                                                   const std::optional<std::string>& description) override;
    void featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior&,
                                                   const std::optional<std::string>& description) override;
    void featureUndoBehaviorFailed(QVFeatureUndoBehavior&) override;
    bool hasStoredAvailabilityBehaviorDelegate() const { return history_->hasStoredAvailabilityBehaviorDelegate(); }

    // --- State bar actions (QVFeatureStateBar), flatten, accept and reject.
    // The state bar items this screen never shows; none in the base.
    virtual std::vector<std::uint64_t> hiddenStateBarItems() const { return {}; }
    // Nothing for a hidden type; otherwise enables or disables the item, then shows it.
    void showStateBarItem(std::uint64_t item, bool enabled) { stateBarButtons_->showItem(item, enabled); }
    void hideStateBarItem(std::uint64_t item) { stateBarButtons_->hideItem(item); }
    void updateUndoRedoStateBarButtons() { stateBarButtons_->updateUndoRedoButtons(); }
    // A failure is logged and changes nothing.
    virtual void undoState() { history_->undo(); }
    void redoState() { history_->redo(); }
    virtual void trashPressed() {}
    virtual void addPressed() {}
    // Flattens and records the flatten as a step of the history.
    void flattenPressed();
    // The output becomes the processor's input; raises when the processor changes the size.
    void flatten();
    void resetFeature();
    void resetImageProcessor() override;
    // Whether accepting now changes the photo (QVFeatureAccept).
    bool featureMadeChanges() { return accept_->madeChanges(); }
    virtual void acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture);
    void rejectChanges();

    // --- Mask mode, photo drawer, colour picker and the drawer mutex.

    // Made in the build only when the model has mask mode, a photos category (of exactly that
    // class) or a colour picker; empty otherwise.
    const std::shared_ptr<QVMaskBehavior>& maskBehavior() const { return mask_->behavior(); }
    // Gives the mask behaviour the provider of its brushes (held weakly there: the caller keeps
    // it) and tints the preview brush made from it in the feature category's colour, as the
    // mask's first preview brush was. A screen without a mask fails an assertion.
    void useCustomMaskBehaviorBrushModelProvider(const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& provider);
    const std::shared_ptr<QVPhotoDrawerBehavior>& photoDrawerBehavior() const {
        return drawers_->photoDrawerBehavior();
    }
    // The colour items and the picker (QVFeatureColorPicking).
    QVFeatureColorPicking& colorPicking() const { return *colorPicking_; }
    const std::shared_ptr<QVColorPickerViewController>& colorPicker() const { return colorPicking_->picker(); }
    void setColorPicker(std::shared_ptr<QVColorPickerViewController> picker) {
        colorPicking_->setPicker(std::move(picker));
    }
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
    void wipeSelected() { mask_->wipeSelected(); }
    void applySelected() { mask_->applySelected(); }
    void fillSelected() { mask_->fillSelected(); }
    void clearSelected() { mask_->clearSelected(); }
    void maskItemSelected(const QVFeatureItemPtr& item) { items_->maskItemSelected(item); }

    // QVMaskBehaviorDelegate: a stroke draws straight to the screen while it lasts.
    void maskBehaviorStrokeStarted(QVMaskBehavior& behavior) override;
    void maskBehaviorStrokeEnded(QVMaskBehavior& behavior) override;

    // --- Colour items and the colour picker.

    // The selected item when it is a colour item.
    std::shared_ptr<QVFeatureColorItem> selectedColorItem() const;
    // The colour item the picker shows; empty while the picker is hidden.
    const std::shared_ptr<QVFeatureColorItem>& activeColorItem() const { return colorPicking_->activeItem(); }
    // The colour item the running colour change belongs to; empty outside a change.
    const std::shared_ptr<QVFeatureColorItem>& colorItemForCurrentChange() const {
        return colorPicking_->itemForCurrentChange();
    }

    // While the picker shows a colour item the state bar is hidden; hiding the picker brings it
    // back. Without a picker only the state bar and activeColorItem change.
    void showColorPickerForItem(const std::shared_ptr<QVFeatureColorItem>& item) { colorPicking_->show(item); }
    void hideColorPicker() { colorPicking_->hide(); }
    void toggleColorPickerForItem(const std::shared_ptr<QVFeatureColorItem>& item) { colorPicking_->toggle(item); }
    // Puts the item's colour in the picker and makes it the active item (also when empty).
    void updateColorPickerWithItem(const std::shared_ptr<QVFeatureColorItem>& item, bool animated) {
        colorPicking_->update(item, animated);
    }
    // Nil for no title, else the localized change description with the title.
    static std::optional<std::string> playbackDescriptionForColorChangeOfItemWithTitle(
        const std::optional<std::string>& title) {
        return QVFeatureColorPicking::playbackDescriptionForColorChangeOfItemWithTitle(title);
    }

    // QVColorPickerViewControllerDelegate: one colour change is one undoable step, described
    // with the title of the item it began on. Feature screens apply the colours themselves in
    // colorPickerColorChanged.
    void colorPickerColorChangeBegan(QVColorPickerViewController&) override { colorPicking_->changeBegan(); }
    void colorPickerColorChangeEnded(QVColorPickerViewController&) override { colorPicking_->changeEnded(); }

    static void describe(pf::ClassDescription<QVFeatureViewController>& d);

    // --- Object interaction: selecting, transforming and snapping objects on the canvas, for
    // models with hasObjectInteraction (QVFeatureObjects).

    // Null until the capability is added.
    const std::shared_ptr<QVObjectInteractionBehavior>& objectInteractionBehavior() const {
        return objects_->behavior();
    }
    std::shared_ptr<QVObjectHighlightingView> highlightingView() const { return objects_->highlightingView(); }
    // The behaviour itself.
    std::shared_ptr<QVObjectSelection> objectSelectionHandler() const { return objects_->behavior(); }
    const std::shared_ptr<QVObjectSnapIndicationView>& snapIndicationView() const {
        return objects_->snapIndicationView();
    }
    const std::shared_ptr<QVObjectSnapperFactory>& snapperFactory() const { return objects_->snapperFactory(); }
    // A feature's own snappers, each adopting QVObjectSnapping and QVSnapModuleDelegateProvider.
    virtual std::vector<std::shared_ptr<pf::Object>> customSnappers() const { return {}; }
    virtual std::vector<QVObjectDefaultSnapperType> defaultSnappers() const { return {}; }
    // The processor's objects handler; null without object interaction or processor. Raises when
    // the processor does not adopt QVProcessorObjectInteraction.
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const { return objects_->processorObjectsHandler(); }
    // Keeps the highlighting frame on the visible image; nothing while the canvas frame is zero.
    void updateHighlightingView() { objects_->updateHighlightingView(); }
    void objectInteractionMVViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event);

    // QVObjectTransformationValidatorProvider: none in the base screen.
    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override { return nullptr; }
    // QVObjectSnapperProvider: the custom snappers, then the default ones made over the canvas;
    // empty while the canvas frame has a zero size.
    std::vector<std::shared_ptr<pf::Object>> objectSnappers() override { return objects_->snappers(); }
    // QVObjectInteractionDelegate. A transformation gesture is one undo step; selecting an object
    // makes it the active one (a step of its own, as it changes the object order).
    void objectTransformationWillBegin() override;
    void objectTransformationEnded() override;
    void objectSelected(const std::shared_ptr<pf::Object>& object) override { objects_->objectSelected(object); }
    void objectDeselected(const std::shared_ptr<pf::Object>&) override { objects_->objectDeselected(); }
    // MVViewNavigationDelegate.
    void mvViewDidNavigateToRect(const pf::Rect&) override { updateHighlightingView(); }

    // --- Brush controls, for models with hasBrushControls or hasMaskMode: the brush items drive
    // the brush of a target object, and a panel of sample strokes shows the brush over the canvas
    // while a brush item is selected (QVFeatureBrushControls, which also declares the observable
    // properties and item handlers in the screen's class description).
    QVFeatureBrushControls& brushControls() const { return *brushControls_; }
    // An object adopting QVBrushControlProvider and QVVisualizableBrushProvider, held by the
    // brush control behaviour: it survives every rebuild of the behaviour. Observable.
    std::shared_ptr<pf::Object> brushControlTargetObject() const { return brushControls_->targetObject(); }
    void setBrushControlTargetObject(const std::shared_ptr<pf::Object>& t) { brushControls_->setTargetObject(t); }
    // Adopting QVBrushParameterAdjustModelProvider and QVBrushOverlayModelProvider; observable.
    const std::shared_ptr<pf::Object>& brushParameterAdjustModelProvider() const;
    void setBrushParameterAdjustModelProvider(std::shared_ptr<pf::Object> provider);
    const std::shared_ptr<pf::Object>& brushOverlayModelProvider() const;
    void setBrushOverlayModelProvider(std::shared_ptr<pf::Object> provider);
    const std::shared_ptr<QVBrushControlBehavior>& brushControlBehavior() const { return brushControls_->behavior(); }
    const std::shared_ptr<QVBrushOverlayDrawer>& brushOverlayDrawer() const { return brushControls_->overlayDrawer(); }
    bool shouldDrawBrushOverlay() const { return brushControls_->shouldDrawOverlay(); }
    // MVViewDrawDelegate: the canvas's overlay pass.
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;
    // Leaving a brush item: the mask mode takes the canvas back for painting here.
    virtual void brushControlItemDeselected() {}

protected:
    friend class QVFeatureAccept;
    friend class QVFeatureBrushControls;
    friend class QVFeatureColorPicking;
    friend class QVFeatureDrawers;
    friend class QVFeatureHelp;
    friend class QVFeatureHistory;
    friend class QVFeatureItems;
    friend class QVFeatureMask;
    friend class QVFeatureObjects;
    friend class QVFeaturePresentation;
    friend class QVFeatureProcessing;
    friend class QVFeatureStateBar;
    friend class QVFeatureValues;
    friend class QVFeatureViews;
    // The brushes subsystem's factory, from the application's injector.
    virtual std::shared_ptr<QVBrushControlFactory> brushControlFactory() const;
    // Tints the mask's preview brush in the feature category's colour.
    void tintMaskPreviewBrush() { mask_->tintPreviewBrush(); }

protected:
    enum class QVUndoTransactionBoundary { Begin, End };
    // Where object interaction records its undo steps: the begin and the end of one processor
    // undo transaction with the description. Without a processor undo behaviour nothing is
    // recorded.
    virtual void objectInteractionUndoTransaction(QVUndoTransactionBoundary boundary, const std::string& description);
    // The object interaction subsystem's factory, from the application's injector.
    virtual std::shared_ptr<QVObjectInteractionFactory> objectInteractionFactory() const;

protected:
    // Parts of the state bar actions: the mask is put back to full strength on a reset, and
    // objects are deselected before a flatten.
    virtual void resetMask() { mask_->reset(); }
    virtual void deselectAllObjects() { objects_->deselectAllObjects(); }

    // Hooks.
    virtual void viewDidCreateFeatureViews() {}
    virtual void setupImageProcessorObservers() {}

    // The build order's steps, in order (see viewDidLoad).
    void buildFeature();
    virtual void buildTopBar() { views_->buildTopBar(); }
    virtual void buildToolbarsViewController() { views_->buildToolbarsViewController(); }
    virtual void buildMVView() { views_->buildMVView(); }
    virtual void buildStateBar() { views_->buildStateBar(); }
    virtual void buildTutorialBar() { views_->buildTutorialBar(); }
    virtual void buildPlaybackDescriptionView() { views_->buildPlaybackDescriptionView(); }
    void createInteractionBehavior() { values_->createInteractionBehavior(); }
    // Steps whose collaborators are not part of the application yet do nothing here; the
    // subsystems that provide them attach through these. Mask mode, the photo drawer, the colour
    // picker (QVFeatureMask, QVFeatureDrawers, QVFeatureColorPicking), brush controls and object interaction are built;
    // the last two reach their subsystems through the factories bound in the injector.
    virtual void createFeatureUndoBehavior() { history_->createFeatureUndoBehavior(); }
    virtual void createMaskBehaviorIfNeeded() { mask_->createBehaviorIfNeeded(); }
    virtual void addBrushControlCapabilitiesIfNeeded() { brushControls_->addCapabilitiesIfNeeded(); }
    virtual void createProcessorUndoBehavior() { history_->createProcessorUndoBehavior(); }
    virtual void createHelpTopicProvider() { help_->createTopicProvider(); }
    virtual void createHelpDrawerBehavior() { help_->createDrawerBehavior(); }
    virtual void createPhotoDrawerBehaviorIfNeeded() { drawers_->createPhotoDrawerBehaviorIfNeeded(); }
    void createImageProcessorBehaviors();
    void createAdjustBehavior() { values_->createAdjustBehavior(); }
    void createSliderIndicatorBehavior() {
        views_->createSliderIndicatorView();
        values_->createSliderIndicatorBehavior();
    }
    void createPresetBehavior() { values_->createPresetBehavior(); }
    void createSyncBehavior() { values_->createSyncBehavior(); }
    // The screen's tool tips, presented in the toolbars' container.
    virtual void createToolTipsBehavior() { help_->createToolTipsBehavior(); }
    virtual void createTargetObjectsObservations() { values_->createTargetObjectsObservations(); }
    virtual void createStateBarListeners() { stateBarButtons_->createListeners(); }
    void createStateBarHidingBehavior() { stateBarButtons_->createHidingBehavior(); }
    virtual void createColorPickerIfNeeded() { colorPicking_->createIfNeeded(); }
    virtual void addObjectInteractionCapabilitiesIfNeeded() { objects_->addCapabilitiesIfNeeded(); }
    void createDrawerMutexBehavior() { drawers_->createMutexBehavior(); }
    void createAvailabilityBehavior() { values_->createAvailabilityBehavior(); }
    virtual void createTutorialModeBehavior() { views_->createTutorialModeBehavior(); }
    void listenForVisibleCollectionChanges() { items_->listenForVisibleCollectionChanges(); }
    virtual void updateProcessorObjectsHandlerIfNeeded() { objects_->updateProcessorObjectsHandlerIfNeeded(); }

    // Item and category events. The key-named methods are handlers the subclass declares: for an
    // item with key "Clarity", "claritySelected", "clarityDeselected", "clarityToggled" and
    // "clarityReset"; for a subitem of the one-of-many collection "Modes", "modesItemSelected:"
    // and so on with the item as argument. Unanswered names are skipped.
    virtual void itemSelected(const QVFeatureItemPtr& item) { items_->itemSelected(item); }
    virtual void itemDeselected(const QVFeatureItemPtr& item) { items_->itemDeselected(item); }
    virtual void itemToggled(const QVFeatureItemPtr& item) { items_->itemToggled(item); }
    virtual void itemReset(const QVFeatureItemPtr& item) { items_->itemReset(item); }
    virtual void reactOnSelectionOfItem(const QVFeatureItemPtr& item);
    virtual void reactOnDeselectionOfItem(const QVFeatureItemPtr& item);
    // A mask category makes the mask behaviour the brush controls' target and the provider of
    // their adjust and overlay models; leaving it clears all three.
    virtual void categorySelected(const QVFeatureItemCollectionPtr& category) { mask_->categorySelected(category); }
    virtual void categoryDeselected(const QVFeatureItemCollectionPtr& category) { mask_->categoryDeselected(category); }
    virtual void visibleCollectionChangedTo(const QVFeatureItemCollectionPtr&) {}
    virtual void presetSet(const QVFeaturePresetItemPtr&) {}
    virtual void presetUnset(const QVFeaturePresetItemPtr&) {}
    void updateActivePresetFrom(const QVFeaturePresetItemPtr& from, const QVFeaturePresetItemPtr& to);

    // The steps of a value reset.
    virtual void preValueResetForItem(const QVFeatureItemPtr& item) { items_->preValueResetForItem(item); }
    virtual void resetValueAtKeyPath(const std::string& keyPath, pf::Object& target);
    virtual void postValueResetForItem(const QVFeatureItemPtr& item, const std::string& keyPath, pf::Object& target);

    // Item reactions. The base shows and hides the photo drawer with its category, opens the
    // colour picker for colour items and hands the canvas to the mask while brush controls
    // of the mask category are selected. The interaction of the selected item is the value
    // drag (see the value adjustment block).
    virtual void updateFeatureInteractionForSelectedItem() { values_->updateFeatureInteractionForSelectedItem(); }
    virtual void showPhotoDrawer() { drawers_->showPhotoDrawer(); }
    virtual void hidePhotoDrawer() { drawers_->hidePhotoDrawer(); }
    virtual void colorItemSelected(const QVFeatureItemPtr& item) { colorPicking_->itemSelected(item); }
    virtual void colorItemDeselected(const QVFeatureItemPtr& item) { colorPicking_->itemDeselected(item); }
    // After a colour item's reset: animated only while the picker shows with its drawer open.
    virtual void updateColorPickerWithItem(const QVFeatureItemPtr& item) { colorPicking_->updateAfterReset(item); }
    virtual void brushControlItemCollectionSelected() { mask_->brushControlItemCollectionSelected(); }
    virtual void brushControlItemCollectionDeselected() { mask_->brushControlItemCollectionDeselected(); }

    // QVFeatureViewControllerTransition.
    std::shared_ptr<pf::View> transitionScreenView() const override;
    std::shared_ptr<pf::View> transitionCanvasView() const override { return mvView(); }
    std::shared_ptr<QVViewContainerBehavior> transitionContainerBehavior() const override {
        return containerBehavior();
    }
    std::shared_ptr<pf::View> transitionTopBar() const override { return topBar(); }
    std::shared_ptr<pf::View> transitionToolbarsView() const override;
    std::shared_ptr<pf::View> transitionVisibleToolbarContentView() const override;
    std::optional<QVCategory> transitionFeatureCategory() const override;
    QVFeatureItemCollectionPtr transitionSelectedCategory() const override { return selectedCategory(); }

    // The undo step of one colour change: the processor undo behaviour's transaction while the
    // screen has one. The undo integration may route it elsewhere.
    virtual void beginColorChangeTransaction(const std::optional<std::string>& undoDescription);
    virtual void endColorChangeTransaction(const std::optional<std::string>& redoDescription);

    template <class T = QVFeatureViewController>
    std::shared_ptr<T> self() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

private:
    void runBuildOrder();
    void beginItemTransaction(const std::optional<std::string>& undoDescription);
    void endItemTransaction(const std::optional<std::string>& redoDescription);
    void setFeatureTextureBehindScreen(bool behind) const { processing_->setOutputBehindScreen(behind); }

    std::weak_ptr<QVFeatureViewControllerDelegate> delegate_;
    std::shared_ptr<QVFeature> model_;
    std::shared_ptr<QVSession> session_;
    std::shared_ptr<QVNavigationState> initialNavigationState_;
    std::vector<std::shared_ptr<pf::InjectorModule>> injectorModules_;
    bool injectorInstalled_ = false;

    // The screen's parts, each with the state of its job.
    const std::unique_ptr<QVFeatureProcessing> processing_ = std::make_unique<QVFeatureProcessing>(*this);
    const std::unique_ptr<QVFeatureViews> views_ = std::make_unique<QVFeatureViews>(*this);
    const std::unique_ptr<QVFeatureItems> items_ = std::make_unique<QVFeatureItems>(*this);
    const std::unique_ptr<QVFeatureValues> values_ = std::make_unique<QVFeatureValues>(*this);
    const std::unique_ptr<QVFeatureStateBar> stateBarButtons_ = std::make_unique<QVFeatureStateBar>(*this);
    const std::unique_ptr<QVFeatureBrushControls> brushControls_ = std::make_unique<QVFeatureBrushControls>(*this);
    const std::unique_ptr<QVFeatureColorPicking> colorPicking_ = std::make_unique<QVFeatureColorPicking>(*this);
    const std::unique_ptr<QVFeatureDrawers> drawers_ = std::make_unique<QVFeatureDrawers>(*this);
    const std::unique_ptr<QVFeatureHelp> help_ = std::make_unique<QVFeatureHelp>(*this);
    const std::unique_ptr<QVFeatureHistory> history_ = std::make_unique<QVFeatureHistory>(*this);
    const std::unique_ptr<QVFeatureMask> mask_ = std::make_unique<QVFeatureMask>(*this);
    const std::unique_ptr<QVFeatureObjects> objects_ = std::make_unique<QVFeatureObjects>(*this);
    const std::unique_ptr<QVFeaturePresentation> presentation_ = std::make_unique<QVFeaturePresentation>(*this);
    const std::unique_ptr<QVFeatureAccept> accept_ = std::make_unique<QVFeatureAccept>(*this);
};
