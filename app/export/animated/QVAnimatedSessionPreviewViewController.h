#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/views/QVViewController.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Size.h"

class MVImageLoader;
class QVAnimatedSessionPreviewViewController;
class QVAssetLibraryQueue;
class QVFilePath;
class QVSavingProgressView;
class QVSharerCell;
class QVVideoView;
class QVView;
namespace pf {
class ImageView;
class View;
}  // namespace pf

enum QVAnimatedSessionPreviewStatus : unsigned {
    QVAnimatedSessionPreviewStatusProcessing = 0,  // the video is being made
    QVAnimatedSessionPreviewStatusReady = 1,       // the video plays; actions are enabled
    QVAnimatedSessionPreviewStatusSharing = 2,     // an action runs
    QVAnimatedSessionPreviewStatusShared = 3,      // an action succeeded
    QVAnimatedSessionPreviewStatusRejected = 4,    // the user closed the screen
    QVAnimatedSessionPreviewStatusFailed = 5,      // an action failed
};

// Told when the preview is to be closed; it reads the screen's status and error.
class QVAnimatedSessionPreviewViewControllerDelegate {
public:
    virtual ~QVAnimatedSessionPreviewViewControllerDelegate() = default;
    virtual void previewViewControllerDidClose(QVAnimatedSessionPreviewViewController& controller) = 0;
};

// The full-screen preview of the animated session: a progress bar with "Animating Session…" while
// the sharer makes the video, then the video in a loop with an action bar of two sharer cells:
// "Save" writes the video to the camera roll, the hand-off saves it and opens it in the other
// application (enabled only when a handler for its URL scheme is registered). The screen never
// dismisses itself: on reject or at the end of an action it records a status and an error and
// tells its dismiss delegate, exactly once; a result that arrives after that (a save still
// running when the user closed the screen) is dropped.
class QVAnimatedSessionPreviewViewController : public QVViewController,
                                               public QVFeatureTopBarViewDelegate,
                                               public QVSelectorViewDataSource,
                                               public QVSelectorViewDelegate {
public:
    static std::shared_ptr<QVAnimatedSessionPreviewViewController> make();
    QVAnimatedSessionPreviewViewController();
    ~QVAnimatedSessionPreviewViewController() override;

    std::shared_ptr<QVAnimatedSessionPreviewViewControllerDelegate> dismissDelegate() const {
        return dismissDelegate_.lock();
    }
    void setDismissDelegate(const std::shared_ptr<QVAnimatedSessionPreviewViewControllerDelegate>& delegate) {
        dismissDelegate_ = delegate;
    }

    unsigned status() const { return status_; }
    // Stores the status and has the action bar configure its cells again.
    void setStatus(unsigned status);
    const std::optional<pf::Error>& error() const { return error_; }
    const std::shared_ptr<QVFilePath>& videoPath() const { return videoPath_; }
    // Whether the close has been reported to the dismiss delegate.
    bool closeReported() const { return closeReported_; }

    const std::shared_ptr<QVAssetLibraryQueue>& assetLibraryQueue() const { return assetLibraryQueue_; }
    void setAssetLibraryQueue(std::shared_ptr<QVAssetLibraryQueue> queue) { assetLibraryQueue_ = std::move(queue); }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    void setImageLoader(std::shared_ptr<MVImageLoader> loader) { imageLoader_ = std::move(loader); }

    // ---- called by the sharer ----
    // Forwarded to the progress view (0 to 1).
    void progress(double progress, std::function<void()> completion);
    // The video is ready at the path: the progress hides, then the video plays and the actions
    // enable.
    void loadAssetInPath(const std::shared_ptr<QVFilePath>& path);
    // Runs the block once no camera-roll write of this screen is running (at once when none is),
    // so that the video file is not removed under a write.
    void performWhenLibraryIdle(std::function<void()> block);

    // ---- views ----
    const std::shared_ptr<QVFeatureTopBarView>& topBarView() const { return topBarView_; }
    const std::shared_ptr<QVView>& videoContainerView() const { return videoContainerView_; }
    const std::shared_ptr<QVVideoView>& videoView() const { return videoView_; }
    const std::shared_ptr<pf::ImageView>& placeholderView() const { return placeholderView_; }
    const std::shared_ptr<pf::View>& separatorView() const { return separatorView_; }
    const std::shared_ptr<QVSelectorView>& selectorView() const { return selectorView_; }
    const std::shared_ptr<QVSavingProgressView>& progressView() const { return progressView_; }

    // ---- metrics, by screen height ----
    static pf::Size portraitActionItemSize();
    static pf::Size landscapeActionItemSize();
    static pf::Size placeholderSize();
    static double separatorWidth() { return 1; }
    static double progressViewHeight() { return 44; }
    static std::string animatingText();
    static std::string instagramTitleText() { return "#Quarvel "; }
    // The hand-off URL for a saved asset's URL.
    static std::string instagramURLForAssetURL(const std::string& assetURL);
    // Percent-encoding of everything outside the characters allowed in a URL host.
    static std::string encodedString(const std::string& text);

    // ---- view controller ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    bool prefersStatusBarHidden() const { return true; }

    // ---- top bar ----
    void featureTopBarDidRejectChanges(QVFeatureTopBarView& bar) override;

    // ---- action bar ----
    std::size_t numberOfSections() override { return 1; }
    std::size_t numberOfItemsInSection(long) override { return 2; }
    std::vector<const pf::Class*> cellClassesForSelectorView() override;
    const pf::Class& cellClassForIndexPath(pf::IndexPath path) override;
    void prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) override;
    std::optional<bool> selectorViewShouldSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;
    void selectorViewDidSelectItemAtIndexPath(QVSelectorView& view, pf::IndexPath path) override;

    // ---- actions ----
    void saveToCameraRollAndClose();
    void shareToInstagramAndClose();
    // The completion (asset URL or error) comes on the main queue on every path.
    void saveToCameraRollWithCompletion(
        std::function<void(const std::optional<std::string>& assetURL, const std::optional<pf::Error>& error)> completion);

private:
    std::weak_ptr<QVAnimatedSessionPreviewViewController> weakSelf();
    void setup();
    void setupTopBarView();
    void setupSelectorView();
    void setupSeparatorView();
    void setupVideoView();
    void setupPlaceholderView();
    void setupProgressView();
    void updateSelectorViewOrientation();
    void configureSharerCell(QVSharerCell& cell, pf::IndexPath path);
    bool isSharingEnabled() const { return status_ == QVAnimatedSessionPreviewStatusReady; }
    void finishedSharing(bool success, const std::optional<pf::Error>& error);
    void reportClose();
    void libraryWriteEnded();

    std::weak_ptr<QVAnimatedSessionPreviewViewControllerDelegate> dismissDelegate_;
    unsigned status_ = QVAnimatedSessionPreviewStatusProcessing;
    std::optional<pf::Error> error_;
    std::shared_ptr<QVFilePath> videoPath_;
    std::shared_ptr<QVAssetLibraryQueue> assetLibraryQueue_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    bool closeReported_ = false;
    int libraryWritesRunning_ = 0;
    std::vector<std::function<void()>> whenLibraryIdle_;

    std::shared_ptr<QVFeatureTopBarView> topBarView_;
    std::shared_ptr<QVView> videoContainerView_;
    std::shared_ptr<QVVideoView> videoView_;
    std::shared_ptr<pf::ImageView> placeholderView_;
    std::shared_ptr<pf::View> separatorView_;
    std::shared_ptr<QVSelectorView> selectorView_;
    std::shared_ptr<QVSavingProgressView> progressView_;
};
