#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/export/sharers/QVSharer.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/foundation/views/QVView.h"
#include "app/foundation/views/QVViewController.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Size.h"

namespace pf {
class Label;
class ProgressView;
class Screen;
class VisualEffectView;
}  // namespace pf
class MVImageLoader;
class QVActiveAlbums;
class QVAssetFront;
class QVAvailableSharerClassesCollection;
class QVExportViewController;
class QVMTLLoader;
class QVMultipleImageSharingButton;
class QVSavingProgressView;
class QVSharerProvider;
class QVSharerViewModels;
class QVSharersDataSource;

// Told when the share screen wants to go; the owner then calls closeWithCompletion and removes it.
class QVExportViewControllerDelegate {
public:
    virtual ~QVExportViewControllerDelegate() = default;
    virtual void exportViewControllerDidClose(QVExportViewController& controller) = 0;
};

// The share screen over the photo being edited. It lies over the whole main screen and leaves the
// main top bar visible: a strip of sharing destinations hangs below the top bar with the "Share
// multiple photos" button under it, over a dimmed photo. The button turns it into the
// multiple-photo look (its own top bar, a photo grid above the strip at the bottom edge); choosing
// a destination that saves to the device runs the save behind a "Saving…" banner (one photo, then
// the screen asks to close) or behind the saving progress view (several photos, every cell
// disabled meanwhile). Other destinations run with the screen as their presenter.
//
// Layouts are pairs of constraint sets (default and vertical compact) switched on every change of
// traits; metrics follow the screen height. Every animation runs on the toolkit's clock.
//
// A failed share never passes as a success, and whatever the destination its cause reaches the
// user: the error shows in the application's alert (a single-photo save shows it instead of
// "Saved" and then asks to close; a multiple-photo save leaves the saving state as a finished one
// would). Only a cancellation or a failure without an error, the user's own choice, shows nothing.
//
// Made with std::make_shared (callbacks hold it weakly), once per opening. Main thread only.
class QVExportViewController : public QVViewController,
                               public QVFeatureTopBarViewDelegate,
                               public QVPhotosViewControllerDelegate,
                               public QVSelectorViewDelegate,
                               public QVSharerDelegate {
public:
    using Completion = std::function<void()>;

    // The top bar is the main screen's; only its height (in landscape its width) is used. The
    // sharer list is read now (from the bundle through the injected model loader), and the photo
    // grid is made; the views are built when the view loads.
    static std::shared_ptr<QVExportViewController> initWithTopBarView(std::shared_ptr<pf::View> topBarView);
    explicit QVExportViewController(std::shared_ptr<pf::View> topBarView);
    ~QVExportViewController() override;

    std::shared_ptr<QVExportViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVExportViewControllerDelegate>& delegate) { delegate_ = delegate; }

    // ---- photos and sharers ----
    const std::shared_ptr<QVAssetFront>& assetToShare() const { return assetToShare_; }
    void setAssetToShare(std::shared_ptr<QVAssetFront> asset);
    const QVSharerAssets& assetsToShare() const { return assetsToShare_; }
    const std::shared_ptr<QVSharerViewModels>& sharerViewModels() const { return sharerViewModels_; }
    const std::shared_ptr<QVSharerProvider>& sharerProvider() const { return sharerProvider_; }
    const std::shared_ptr<QVAvailableSharerClassesCollection>& availableSharerClassesCollection() const {
        return availableSharerClassesCollection_;
    }
    const std::shared_ptr<QVSharersDataSource>& dataSource() const { return dataSource_; }
    const std::shared_ptr<QVSharer>& sharer() const { return sharer_; }
    bool isSaveSharer() const;

    // ---- views ----
    const std::shared_ptr<pf::View>& topBarView() const { return topBarView_; }
    const std::shared_ptr<QVFeatureTopBarView>& shareTopBarView() const { return shareTopBarView_; }
    const std::shared_ptr<QVView>& visibleContainerView() const { return visibleContainerView_; }
    const std::shared_ptr<pf::VisualEffectView>& sharersSelectorBackgroundView() const {
        return sharersSelectorBackgroundView_;
    }
    const std::shared_ptr<QVSelectorView>& sharersSelectorView() const { return sharersSelectorView_; }
    const std::shared_ptr<pf::Label>& saveLabel() const { return saveLabel_; }
    const std::shared_ptr<QVMultipleImageSharingButton>& multipleImageSharingButton() const {
        return multipleImageSharingButton_;
    }
    const std::shared_ptr<pf::View>& imageOverlayView() const { return imageOverlayView_; }
    const std::shared_ptr<pf::View>& separatorView() const { return separatorView_; }
    const std::shared_ptr<QVPhotosViewController>& photosViewController() const { return photosViewController_; }
    const std::shared_ptr<QVSavingProgressView>& savingProgressView() const { return savingProgressView_; }
    const std::shared_ptr<pf::ProgressView>& shareLoadingProgressView() const { return shareLoadingProgressView_; }

    // ---- state ----
    bool sharingVisible() const { return sharingVisible_; }
    bool sharingMultipleImages() const { return sharingMultipleImages_; }
    bool closingSharingMultipleImages() const { return closingSharingMultipleImages_; }
    bool savingMultipleImages() const { return savingMultipleImages_; }

    // ---- opening and closing ----
    void openWithCompletion(Completion completion);
    void closeWithCompletion(Completion completion);
    void showMultipleImageSharing();

    // ---- metrics (by the main screen's height) ----
    pf::Size portraitSharerItemSize() const;
    pf::Size landscapeSharerItemSize() const;
    static double separatorWidth() { return 1; }
    static double multipleImageSharingButtonHeight() { return 44; }
    double savedLabelHeight() const;
    double savedLabelFontSize() const;
    static pf::Color selectorBackgroundColor();
    static pf::Color imageOverlayBackgroundColor();
    static double animationLongDelay() { return 0.4; }
    static double animationDelay() { return 0.4; }
    static double progressViewHeight() { return 3; }

    // ---- actions ----
    void buttonPressed();
    void selectSharerAtIndexPath(pf::IndexPath path);

    // ---- view controller ----
    void viewDidLoad() override;
    void didMoveToParentViewController(pf::ViewController* parent) override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void touchesBegan(const pf::TouchList& touches, pf::Event* event) override;

    // ---- QVFeatureTopBarViewDelegate ----
    void featureTopBarDidRejectChanges(QVFeatureTopBarView& bar) override;
    // ---- QVPhotosViewControllerDelegate ----
    void photosViewControllerDidSelectAsset(QVPhotosViewController& grid, const std::shared_ptr<pf::Object>& asset) override;
    void photosViewControllerDidDeselectAsset(QVPhotosViewController& grid,
                                              const std::shared_ptr<pf::Object>& asset) override;
    // ---- QVSelectorViewDelegate ----
    std::optional<bool> selectorViewShouldSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    void selectorViewDidSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    // ---- QVSharerDelegate ----
    void presentViewController(std::shared_ptr<pf::ViewController> viewController, std::function<void()> completion) override;
    void presentDocumentInteractionController(std::shared_ptr<pf::DocumentInteractionController> controller,
                                              std::function<void(const pf::Error&)> completion) override;
    void dismissSharerViewControllerWithCompletion(std::function<void()> completion) override;
    void presentSharerAlert(std::shared_ptr<QVAlertViewController> alert) override;
    bool respondsToAssetProcessed() const override { return true; }
    void assetProcessed(std::size_t index) override;

private:
    template <class T = QVExportViewController>
    std::weak_ptr<T> weakSelf() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    const pf::Screen& metricsScreen() const;

    void buildSharersData();
    void buildPhotoViewController();
    void updateSharersWithNewAssets();
    void updateSharerViewModels();
    void share();
    // Where every sharer's end arrives, save or not: logged, and a failure that carries a cause
    // other than a cancellation shown in the application's alert; `then` runs once that is on
    // screen (or at once).
    void sharerDidFinish(bool success, const std::optional<pf::Error>& error, Completion then);
    static bool shouldShowFailure(const std::optional<pf::Error>& error);
    void logWithSuccess(bool success, const std::optional<pf::Error>& error);
    bool assetToShareContainedInPhotosViewController() const;

    void setupViews();
    void setupSharerTopBar();
    void updateSharerTopBarConstraints();
    void setupContainerView();
    void setupSharersSelectorBackgroundView();
    void setupSharersSelectorView();
    void setupSaveLabel();
    void setupMultipleImageSharingButton();
    void setupImageOverlayView();
    void setupSeparatorView();
    void setupPhotosViewController();
    void setupSavingProgressView();
    void setupShareLoadingProgressView();
    void updateSharersSelectorViewOrientation();
    void moveSelectorViewInwardWithCompletion(Completion completion);
    void moveSelectorViewOutwardWithCompletion(Completion completion);
    void animateSelectorViewWithCompletion(Completion completion, double targetAlpha, double duration);
    void updateSharerSelectorBackgroundViewConstraint();

    void saveToDevice();
    void saveSingleImageAndClose();
    void saveMultipleImagesWithProgressView();
    void disableAllSharerViewModels();
    void hideViewAndShowSaveLabelWithCompletion(Completion completion);
    void hideSaveLabelWithCompletion(Completion completion);
    // The failure of a share, with its cause, in the application's alert; `then` runs once it is
    // on screen or could not be shown.
    void showShareFailure(const pf::Error& error, Completion then);
    void endMultipleImagesSaving();

    std::shared_ptr<pf::View> topBarView_;
    std::weak_ptr<QVExportViewControllerDelegate> delegate_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<QVMTLLoader> mtlLoader_;
    std::shared_ptr<QVActiveAlbums> activeAlbums_;

    std::shared_ptr<QVAssetFront> assetToShare_;
    QVSharerAssets assetsToShare_;
    std::shared_ptr<QVSharerViewModels> sharerViewModels_;
    std::shared_ptr<QVSharerProvider> sharerProvider_;
    std::shared_ptr<QVAvailableSharerClassesCollection> availableSharerClassesCollection_;
    std::shared_ptr<QVSharersDataSource> dataSource_;
    std::shared_ptr<QVSharer> sharer_;
    // What the sharer asked the screen to present, until it asks to dismiss it.
    std::weak_ptr<pf::ViewController> sharerPresentedViewController_;

    std::shared_ptr<QVFeatureTopBarView> shareTopBarView_;
    std::shared_ptr<QVView> visibleContainerView_;
    std::shared_ptr<pf::VisualEffectView> sharersSelectorBackgroundView_;
    std::shared_ptr<QVSelectorView> sharersSelectorView_;
    std::shared_ptr<pf::Label> saveLabel_;
    std::shared_ptr<QVMultipleImageSharingButton> multipleImageSharingButton_;
    std::shared_ptr<pf::View> imageOverlayView_;
    std::shared_ptr<pf::View> separatorView_;
    std::shared_ptr<QVPhotosViewController> photosViewController_;
    std::shared_ptr<QVSavingProgressView> savingProgressView_;
    std::shared_ptr<pf::ProgressView> shareLoadingProgressView_;

    bool sharingVisible_ = false;
    bool sharingMultipleImages_ = false;
    bool closingSharingMultipleImages_ = false;
    bool savingMultipleImages_ = false;
    // The last single-photo save failed: its banner never turns to "Saved".
    bool saveFailed_ = false;
};
