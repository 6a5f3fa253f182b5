#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/help/documents/QVHelpDocument.h"
#include "app/help/resources/QVResourcesProvider.h"
#include "app/help/views/QVHelpBoxView.h"
#include "app/tutorials/QVSlideshowView.h"
#include "app/tutorials/QVVideoView.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Url.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/widgets/ActivityIndicatorView.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

class QVHelpResourceCell;

// Told when a cell's media failed to load (the help view).
class QVHelpResourceCellDelegate {
public:
    virtual ~QVHelpResourceCellDelegate() = default;
    virtual void helpResourceCellFailedLoadingResourceWithError(QVHelpResourceCell& cell,
                                                                const std::optional<pf::Error>& error) = 0;
};

// A cell whose media play: the help view starts the one nearest its centre and stops the others.
class QVHelpViewAnimatableCell {
public:
    virtual ~QVHelpViewAnimatableCell() = default;
    virtual void animatableCellStartAnimation() {}
    virtual void animatableCellStopAnimation() {}
};

// The base of the help cells that show remote media in a titled box: the media come from the
// resources provider the help data source hands in; the "HelpPlaceholder" picture and a spinner
// lie under the media view, which stays hidden until its media have loaded. A cell keeps one
// fetch receipt; a new one (or reuse) cancels the previous fetch. A failed or short fetch logs one
// warning and tells the delegate; a cancelled one is silent. Main thread only.
class QVHelpResourceCell : public pf::CollectionViewCell {
    PF_CLASS(QVHelpResourceCell, pf::CollectionViewCell)
public:
    // The placeholder's side as a share of the content width.
    static constexpr double kPlaceholderScale = 0.26;

    explicit QVHelpResourceCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVHelpBoxView>& boxView() const { return boxView_; }
    const std::shared_ptr<pf::ImageView>& placeholderView() const { return placeholderView_; }
    const std::shared_ptr<pf::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
    const std::shared_ptr<QVResourcesFetchReceipt>& fetchReceipt() const { return fetchReceipt_; }
    // Cancels the receipt held before.
    void setFetchReceipt(std::shared_ptr<QVResourcesFetchReceipt> receipt);
    const std::shared_ptr<QVResourcesProvider>& resourcesProvider() const { return resourcesProvider_; }
    void setResourcesProvider(std::shared_ptr<QVResourcesProvider> provider) { resourcesProvider_ = std::move(provider); }
    std::shared_ptr<QVHelpResourceCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVHelpResourceCellDelegate>& delegate) { delegate_ = delegate; }

    // Hands the item to the subclass; an item of another kind is a parameter error.
    virtual void setHelpItem(const std::shared_ptr<QVHelpItem>& item) = 0;
    void prepareForReuse() override;

protected:
    // Adds a media view over the placeholder and the spinner, pinned to the content area, hidden.
    void addMediaView(const std::shared_ptr<pf::View>& view);
    // After a failed or short fetch: the warning is logged by the caller, the delegate told here.
    void reportFailure(const std::optional<pf::Error>& error);
    static bool isCancellation(const pf::Error& error);
    static std::optional<pf::Url> urlForResource(const std::string& name);

private:
    void setup();

    std::shared_ptr<QVHelpBoxView> boxView_;
    std::shared_ptr<pf::ImageView> placeholderView_;
    std::shared_ptr<pf::ActivityIndicatorView> activityIndicatorView_;
    std::shared_ptr<QVResourcesFetchReceipt> fetchReceipt_;
    std::shared_ptr<QVResourcesProvider> resourcesProvider_;
    std::weak_ptr<QVHelpResourceCellDelegate> delegate_;
};

// A help picture; it fades in over 0.25 s once loaded.
class QVHelpImageCell : public QVHelpResourceCell {
    PF_CLASS(QVHelpImageCell, QVHelpResourceCell)
public:
    static constexpr double kFadeInDuration = 0.25;

    explicit QVHelpImageCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVHelpImageItem>& item() const { return item_; }
    void setItem(std::shared_ptr<QVHelpImageItem> item);
    void setHelpItem(const std::shared_ptr<QVHelpItem>& item) override;
    const std::shared_ptr<pf::ImageView>& imageView() const { return imageView_; }
    void prepareForReuse() override;

private:
    std::shared_ptr<QVHelpImageItem> item_;
    std::shared_ptr<pf::ImageView> imageView_;
};

// A help clip. The provider's cached copy is never played itself: the cell plays a fresh hard link
// of it in the temporary folder (a copy where the file system refuses links), so the clip plays
// on when the provider drops its copy. That file is removed when the cell is given another item,
// is reused or goes away. The video view loops the clip; the help view starts and pauses it. A
// clip that does not play is a failure of the cell, told with the player's reason and naming the
// clip as its provider knows it (a shipped clip as damaged); the provider lets its copy go.
class QVHelpVideoCell : public QVHelpResourceCell, public QVHelpViewAnimatableCell, public QVVideoViewDelegate {
    PF_CLASS(QVHelpVideoCell, QVHelpResourceCell)
public:
    explicit QVHelpVideoCell(const pf::Rect& frame = pf::Rect::zero());
    ~QVHelpVideoCell() override;

    const std::shared_ptr<QVHelpVideoItem>& item() const { return item_; }
    void setItem(std::shared_ptr<QVHelpVideoItem> item);
    void setHelpItem(const std::shared_ptr<QVHelpItem>& item) override;
    const std::shared_ptr<QVVideoView>& videoView() const { return videoView_; }
    const std::shared_ptr<QVFilePath>& videoPath() const { return videoPath_; }
    // Removes the file of the path held before (a failure is only logged).
    void setVideoPath(std::shared_ptr<QVFilePath> path);
    // A new name in the temporary folder: a UUID, a dot and the extension (the UUID alone without).
    static std::shared_ptr<QVFilePath> temporaryFilePathWithExtension(const std::string& extension);

    // The clip plays only while the cell is in a window: one that leaves its window (the drawer
    // closing, the screen going) pauses, and plays on when it comes back if it was meant to play.
    void play();
    void pause();
    void stop();
    void animatableCellStartAnimation() override { play(); }
    void animatableCellStopAnimation() override { pause(); }
    void prepareForReuse() override;
    void didMoveToWindow() override;

    // QVVideoViewDelegate.
    void videoError(QVVideoView& view, const pf::Error& error) override;

private:
    void playLocalCopy(const std::string& localPath);

    bool wantsPlaying_ = false;

    std::shared_ptr<QVHelpVideoItem> item_;
    std::shared_ptr<QVVideoView> videoView_;
    std::shared_ptr<QVFilePath> videoPath_;
};

// A help slideshow of remote pictures. Its fetch is not cancelled on reuse: a late result for an
// item the cell no longer shows is dropped. A fetch that brings fewer pictures than it asked for
// counts as failed.
class QVHelpSlideshowCell : public QVHelpResourceCell,
                            public QVSlideshowViewDelegate,
                            public QVHelpViewAnimatableCell {
    PF_CLASS(QVHelpSlideshowCell, QVHelpResourceCell)
public:
    explicit QVHelpSlideshowCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVHelpSlideshowItem>& item() const { return item_; }
    void setItem(std::shared_ptr<QVHelpSlideshowItem> item);
    void setHelpItem(const std::shared_ptr<QVHelpItem>& item) override;
    const std::shared_ptr<QVSlideshowView>& slideshowView() const { return slideshowView_; }
    const std::vector<std::shared_ptr<pf::Image>>& images() const { return images_; }
    unsigned transition() const { return transition_; }
    // 0 (curtain) and 1 (fade) reach the slideshow view; other values leave it as it was.
    void setTransition(unsigned transition);

    static std::vector<pf::Url> imageURLsFromItem(const QVHelpSlideshowItem& item);
    // The images of the URLs in URL order, missing ones skipped.
    static std::vector<std::shared_ptr<pf::Image>> imagesFromResources(
        const QVResourcesMap<std::shared_ptr<pf::Image>>& resources, const std::vector<pf::Url>& urls);

    void prepareForReuse() override;
    void didMoveToSuperview() override;

    std::size_t slideshowViewNumberOfSlides(QVSlideshowView&) override { return images_.size(); }
    std::shared_ptr<pf::View> slideshowViewViewForSlideIndex(QVSlideshowView&, std::size_t index) override;
    void animatableCellStartAnimation() override { slideshowView_->play(); }
    void animatableCellStopAnimation() override { slideshowView_->pause(); }

private:
    void attachSlideshowDelegate();

    std::shared_ptr<QVHelpSlideshowItem> item_;
    std::shared_ptr<QVSlideshowView> slideshowView_;
    std::vector<std::shared_ptr<pf::Image>> images_;
    unsigned transition_ = 0;
};

// A plain text of the help, without a box: white text in the default label font, any number of
// lines. Every item set replaces the text, also the same item again.
class QVHelpTextCell : public pf::CollectionViewCell {
    PF_CLASS(QVHelpTextCell, pf::CollectionViewCell)
public:
    // The size of a label's default font.
    static constexpr double kTextFontSize = 17;
    explicit QVHelpTextCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVHelpTextItem>& item() const { return item_; }
    void setItem(std::shared_ptr<QVHelpTextItem> item);
    const std::shared_ptr<pf::Label>& label() const { return label_; }
    // The height of the text's lines in the cell's label at the width, in whole points.
    static double heightOfText(const std::string& text, double width);

private:
    std::shared_ptr<QVHelpTextItem> item_;
    std::shared_ptr<pf::Label> label_;
};
