/*
 * Loads the media of help items into collection view cells and shows them over a placeholder.
 * Setting an item clears the old medium, starts the spinner and asks the resources provider for
 * the files; the completion then shows the medium or reports a failure to the delegate.
 * Completions hold the cell weakly and compare the item they were started for with the current
 * one, because cells are reused while fetches run. The clip cell also owns a temporary file for
 * what it plays. Text cells stand apart: they fetch nothing and can measure their text beforehand.
 */
#include "app/help/views/QVHelpCells.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Uuid.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {
// Text for the log; empty when a fetch succeeded but brought nothing usable, as there is no error
// to describe then.
std::string qvHelpCellsErrorText(const std::optional<pf::Error>& error) {
    return error ? error->description() : std::string();
}
}  // namespace

// --- The base.

QVHelpResourceCell::QVHelpResourceCell(const pf::Rect& frame) : pf::CollectionViewCell(frame) {
    // Runs in the base constructor, so the box exists by the time a subclass constructor calls
    // `addMediaView`.
    setup();
}

void QVHelpResourceCell::setup() {
    boxView_ = QVHelpBoxView::make(contentView()->bounds());
    boxView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    contentView()->addSubview(boxView_);
    pf::View& content = *boxView_->contentView();
    content.setBackgroundColor(qv_helpPlaceholderBackgroundColor());

    placeholderView_ = pf::ImageView::make(MVImageLoader::sharedInstance()->imageNamed("HelpPlaceholder"));
    placeholderView_->setContentMode(pf::ContentMode::ScaleAspectFit);
    content.addSubview(placeholderView_);
    activityIndicatorView_ = pf::ActivityIndicatorView::make(pf::ActivityIndicatorViewStyle::WhiteLarge);
    content.addSubview(activityIndicatorView_);
    // Both sides of the placeholder are measured from the content's width, which makes it square
    // although the content area is not.
    pf::View& placeholder = *placeholderView_;
    pf::View& spinner = *activityIndicatorView_;
    (void)placeholder.setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)spinner.setTranslatesAutoresizingMaskIntoConstraints(false);
    (void)pf::LayoutConstraint::activate({
        placeholder.centerXAnchor().constraintEqualTo(content.centerXAnchor()),
        placeholder.centerYAnchor().constraintEqualTo(content.centerYAnchor()),
        placeholder.widthAnchor().constraintEqualTo(content.widthAnchor(), kPlaceholderScale, 0),
        placeholder.heightAnchor().constraintEqualTo(content.widthAnchor(), kPlaceholderScale, 0),
        spinner.centerXAnchor().constraintEqualTo(content.centerXAnchor()),
        spinner.centerYAnchor().constraintEqualTo(content.centerYAnchor()),
    });
}

// Lays a subclass's view over the placeholder and the spinner, filling the content area. It starts
// hidden, so the placeholder shows until a medium is ready.
void QVHelpResourceCell::addMediaView(const std::shared_ptr<pf::View>& view) {
    pf::View& content = *boxView_->contentView();
    view->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    view->setFrame(content.bounds());
    view->setHidden(true);
    content.addSubview(view);
}

// Takes the receipt of a new fetch and cancels the one before it; null just cancels. The cancelled
// fetch still completes, with the cancellation error that the completions below pass over
// silently.
void QVHelpResourceCell::setFetchReceipt(std::shared_ptr<QVResourcesFetchReceipt> receipt) {
    if (fetchReceipt_) fetchReceipt_->cancel();
    fetchReceipt_ = std::move(receipt);
}

void QVHelpResourceCell::prepareForReuse() {
    pf::CollectionViewCell::prepareForReuse();
    // Stopped here because the completion of a cancelled fetch returns before it reaches the
    // spinner.
    activityIndicatorView_->stopAnimating();
    setFetchReceipt(nullptr);
}

void QVHelpResourceCell::reportFailure(const std::optional<pf::Error>& error) {
    if (auto delegate = delegate_.lock()) delegate->helpResourceCellFailedLoadingResourceWithError(*this, error);
}

bool QVHelpResourceCell::isCancellation(const pf::Error& error) {
    // Codes have a meaning only within their domain, so both are compared.
    return error.domain() == QVErrorDomain && error.code() == QVErrorCodeCancelled;
}

std::optional<pf::Url> QVHelpResourceCell::urlForResource(const std::string& name) {
    // Documents are checked for plain relative names when they load; a name that still forms no
    // URL fails the cell's fetch like a missing resource.
    return pf::Url::fromString(name);
}

// --- Pictures.

QVHelpImageCell::QVHelpImageCell(const pf::Rect& frame) : QVHelpResourceCell(frame) {
    imageView_ = pf::ImageView::make();
    addMediaView(imageView_);
}

void QVHelpImageCell::setHelpItem(const std::shared_ptr<QVHelpItem>& item) {
    // The cast yields null for an item of another kind; the assertion tells that from a null
    // passed on purpose to clear the cell.
    auto image = std::dynamic_pointer_cast<QVHelpImageItem>(item);
    MVParameterAssert(!item || image, "A picture cell shows picture items");
    setItem(std::move(image));
}

void QVHelpImageCell::setItem(std::shared_ptr<QVHelpImageItem> item) {
    // Setting the same item object again changes nothing: neither the picture nor a running fetch
    // is disturbed.
    if (item == item_) return;
    item_ = item;
    boxView()->setTitle(item ? item->title : std::nullopt);
    imageView_->setHidden(true);
    imageView_->setImage(nullptr);
    if (!item) return;

    activityIndicatorView()->startAnimating();
    const auto url = urlForResource(item->image.value_or(""));
    // Without a URL or a provider no fetch can start, so the failure is reported at once, from
    // inside this call and without an error.
    if (!url || !resourcesProvider()) {
        activityIndicatorView()->stopAnimating();
        MVLogWarning("Could not load image resource '%s': %s", item->image.value_or("").c_str(), "");
        reportFailure(std::nullopt);
        return;
    }
    // The fetch may outlive the cell; a weak reference lets the cell go and makes a late result
    // harmless to it.
    std::weak_ptr<QVHelpImageCell> weak = std::static_pointer_cast<QVHelpImageCell>(shared_from_this());
    const std::string key = url->absoluteString();
    setFetchReceipt(resourcesProvider()->fetchImages(
        {*url}, [weak, item, key](pf::Result<QVResourcesMap<std::shared_ptr<pf::Image>>> result) {
            auto self = weak.lock();
            if (!self) return;
            // A result for an item that has since been replaced by another must not appear under
            // the new title.
            if (self->item_ && self->item_ != item) return;
            // Cancelling is no failure: nothing is logged and the delegate hears nothing.
            if (!result && isCancellation(result.error())) return;
            self->activityIndicatorView()->stopAnimating();
            std::shared_ptr<pf::Image> image;
            if (result) {
                auto found = result.value().find(key);
                if (found != result.value().end()) image = found->second;
            }
            // Reached in two ways: the fetch failed, and its error is passed on, or it succeeded
            // without a picture under this key, and the error is empty.
            if (!image) {
                const std::optional<pf::Error> error = result ? std::nullopt : std::optional<pf::Error>(result.error());
                MVLogWarning("Could not load image resource '%s': %s", key.c_str(), qvHelpCellsErrorText(error).c_str());
                self->reportFailure(error);
                return;
            }
            self->imageView_->setHidden(false);
            // Made transparent before the picture is set, so the animation fades it in over the
            // placeholder.
            self->imageView_->setAlpha(0);
            self->imageView_->setImage(image);
            std::weak_ptr<pf::ImageView> imageView = self->imageView_;
            pf::View::animateWithDuration(kFadeInDuration, [imageView] {
                if (auto view = imageView.lock()) view->setAlpha(1);
            });
        }));
}

void QVHelpImageCell::prepareForReuse() {
    // The base cancels the fetch and stops the spinner; clearing the item afterwards removes title
    // and picture.
    QVHelpResourceCell::prepareForReuse();
    setItem(nullptr);
}

// --- Clips.

QVHelpVideoCell::QVHelpVideoCell(const pf::Rect& frame) : QVHelpResourceCell(frame) {
    videoView_ = QVVideoView::make();
    addMediaView(videoView_);
}

QVHelpVideoCell::~QVHelpVideoCell() {
    // Deletes the temporary file still held, which would otherwise stay on disk after the cell is
    // gone.
    setVideoPath(nullptr);
}

void QVHelpVideoCell::setHelpItem(const std::shared_ptr<QVHelpItem>& item) {
    auto video = std::dynamic_pointer_cast<QVHelpVideoItem>(item);
    MVParameterAssert(!item || video, "A clip cell shows clip items");
    setItem(std::move(video));
}

std::shared_ptr<QVFilePath> QVHelpVideoCell::temporaryFilePathWithExtension(const std::string& extension) {
    // A fresh UUID names each file, so two cells showing the same clip never delete each other's
    // copy.
    const std::string name = pf::Uuid().string();
    return QVFilePath::filePathWithPrefixPathType(QVFilePath::Temporary,
                                                  extension.empty() ? name : name + "." + extension);
}

// Replaces the temporary file the cell owns and deletes the previous one from disk. Null just
// deletes.
void QVHelpVideoCell::setVideoPath(std::shared_ptr<QVFilePath> path) {
    if (videoPath_) {
        std::error_code error;
        const auto resolved = videoPath_->path();
        // `remove` returns false without an error when the file is already gone, so only a real
        // failure is logged.
        if (resolved && !std::filesystem::remove(*resolved, error) && error)
            MVLogWarning("Could not remove video file '%s': %s", resolved->c_str(), error.message().c_str());
    }
    videoPath_ = std::move(path);
}

void QVHelpVideoCell::setItem(std::shared_ptr<QVHelpVideoItem> item) {
    if (item == item_) return;
    item_ = item;
    boxView()->setTitle(item ? item->title : std::nullopt);
    videoView_->setHidden(true);
    // The view gives up its URL before the file behind it is deleted on the next line.
    videoView_->setVideoURL(std::nullopt);
    setVideoPath(nullptr);
    if (!item) return;

    activityIndicatorView()->startAnimating();
    const auto url = urlForResource(item->video.value_or(""));
    if (!url || !resourcesProvider()) {
        activityIndicatorView()->stopAnimating();
        MVLogWarning("Could not load video resource '%s': %s", item->video.value_or("").c_str(), "");
        reportFailure(std::nullopt);
        return;
    }
    std::weak_ptr<QVHelpVideoCell> weak = std::static_pointer_cast<QVHelpVideoCell>(shared_from_this());
    const std::string key = url->absoluteString();
    // The fetched file is sure to exist only while the completion runs, so `playLocalCopy` gives
    // it a second name before the completion returns.
    setFetchReceipt(resourcesProvider()->fetchResourcesAndStoreTemporarily(
        {*url}, [weak, item, key](pf::Result<QVResourcesMap<std::shared_ptr<QVFilePath>>> result) {
            auto self = weak.lock();
            if (!self) return;
            // As for pictures, a clip fetched for an item since replaced by another is dropped.
            if (self->item_ && self->item_ != item) return;
            if (!result && isCancellation(result.error())) return;
            self->activityIndicatorView()->stopAnimating();
            std::optional<std::string> local;
            if (result) {
                auto found = result.value().find(key);
                if (found != result.value().end() && found->second) local = found->second->path();
            }
            // Also covers a file entry that is null or resolves to no path; the reported error is
            // then empty.
            if (!local) {
                const std::optional<pf::Error> error = result ? std::nullopt : std::optional<pf::Error>(result.error());
                MVLogWarning("Could not load video resource '%s': %s", key.c_str(), qvHelpCellsErrorText(error).c_str());
                self->reportFailure(error);
                return;
            }
            self->playLocalCopy(*local);
        }));
}

// Gives the fetched file a name of the cell's own and plays it from there. A hard link shares the
// data without copying it, and the data lives on when the provider removes its own name for the
// file.
void QVHelpVideoCell::playLocalCopy(const std::string& localPath) {
    std::string extension = std::filesystem::path(localPath).extension().string();
    // `extension()` includes the dot, which the helper adds again: "clip.mp4" gives ".mp4", then
    // "mp4", and the new file is named by a UUID followed by ".mp4".
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    auto temporary = temporaryFilePathWithExtension(extension);
    const auto target = temporary->path();
    std::error_code error;
    if (target) {
        std::filesystem::create_directories(std::filesystem::path(*target).parent_path(), error);
        // A directory that could not be created is not judged here; linking and copying into it
        // fail below and carry the reason.
        error.clear();
        std::filesystem::create_hard_link(localPath, *target, error);
        // Across file systems (or where links are refused) a copy stands in.
        if (error) {
            error.clear();
            std::filesystem::copy_file(localPath, *target, error);
        }
    } else {
        // A temporary path that does not resolve is given an error, so that it takes the same
        // failure branch as a refused copy.
        error = std::make_error_code(std::errc::invalid_argument);
    }
    if (error) {
        MVLogWarning("Could not link local copy of video '%s': %s", localPath.c_str(), error.message().c_str());
        // The file system's message is wrapped in the application's saving error, which is what
        // the delegate receives.
        reportFailure(qv_errorWithCode(QVErrorCodeSavingFailed, error.message()));
        return;
    }
    videoView_->setHidden(false);
    // Set here and not in the constructor, where `shared_from_this` is not yet usable, and before
    // the URL, so that an error raised while loading already finds its receiver.
    videoView_->setDelegate(std::static_pointer_cast<QVHelpVideoCell>(shared_from_this()));
    videoView_->setVideoURL(pf::Url::fromString(pf::fileURLStringWithPath(*target)));
    // `setItem` has already let go of the previous file, so this just takes ownership of the new
    // one.
    setVideoPath(std::move(temporary));
    play();
}

// The player could not play the clip. The error is reworded by the provider, which knows where the
// clip came from, and the cell falls back to its placeholder.
void QVHelpVideoCell::videoError(QVVideoView& view, const pf::Error& error) {
    // An error arriving after the item was cleared has no clip to name and is ignored.
    if (&view != videoView_.get() || !item_) return;
    const std::string name = item_->video.value_or("");
    const std::string cause = mv_resourceRefusalCause(error);
    const auto url = urlForResource(name);
    // Without a URL or a provider the bare cause is reported, under the same invalid-data code.
    const pf::Error refusal = url && resourcesProvider() ? resourcesProvider()->unplayableClipError(*url, cause)
                                                         : qv_errorWithCode(QVErrorCodeInvalidData, cause);
    MVLogWarning("Could not play video resource '%s': %s", name.c_str(), refusal.description().c_str());
    // The provider's copy would fail every later showing the same way: the next one fetches anew.
    if (url && resourcesProvider()) resourcesProvider()->discardUnplayableClip(*url);
    // Cleared so that moving to a window later does not start the broken clip again.
    wantsPlaying_ = false;
    videoView_->setHidden(true);
    reportFailure(refusal);
}

// Records the wish to play and starts at once only inside a window; otherwise `didMoveToWindow`
// starts the clip when the cell gets one.
void QVHelpVideoCell::play() {
    wantsPlaying_ = true;
    if (window()) videoView_->play();
}

void QVHelpVideoCell::pause() {
    wantsPlaying_ = false;
    videoView_->pause();
}

void QVHelpVideoCell::stop() {
    wantsPlaying_ = false;
    videoView_->stop();
}

// Leaving the window pauses the view directly and leaves `wantsPlaying_` alone, so a clip that was
// playing resumes on return, while one paused through `pause` stays paused.
void QVHelpVideoCell::didMoveToWindow() {
    QVHelpResourceCell::didMoveToWindow();
    if (!window())
        videoView_->pause();
    else if (wantsPlaying_)
        videoView_->play();
}

void QVHelpVideoCell::prepareForReuse() {
    QVHelpResourceCell::prepareForReuse();
    setItem(nullptr);
}

// --- Slideshows.

QVHelpSlideshowCell::QVHelpSlideshowCell(const pf::Rect& frame) : QVHelpResourceCell(frame) {
    slideshowView_ = QVSlideshowView::make();
    addMediaView(slideshowView_);
    setTransition(0);
}

// Called from `setItem` because the constructor cannot use `shared_from_this`; the comparison
// skips the work once the delegate is in place.
void QVHelpSlideshowCell::attachSlideshowDelegate() {
    if (slideshowView_->delegate().get() != this)
        slideshowView_->setDelegate(std::static_pointer_cast<QVHelpSlideshowCell>(shared_from_this()));
}

void QVHelpSlideshowCell::setHelpItem(const std::shared_ptr<QVHelpItem>& item) {
    auto slideshow = std::dynamic_pointer_cast<QVHelpSlideshowItem>(item);
    MVParameterAssert(!item || slideshow, "A slideshow cell shows slideshow items");
    setItem(std::move(slideshow));
}

void QVHelpSlideshowCell::setTransition(unsigned transition) {
    // Any value is remembered, but only curtain and fade reach the view; with another value the
    // view keeps the transition it had.
    transition_ = transition;
    if (transition == QVSlideshowTransitionCurtain || transition == QVSlideshowTransitionFade)
        slideshowView_->setTransition(transition);
}

std::vector<pf::Url> QVHelpSlideshowCell::imageURLsFromItem(const QVHelpSlideshowItem& item) {
    std::vector<pf::Url> urls;
    if (!item.images) return urls;
    for (const auto& name : *item.images)
        if (auto url = urlForResource(name)) urls.push_back(*url);
    return urls;
}

// Puts the pictures in the order of the URLs, since the map sorts by key and holds each key once.
// For b.jpg, a.jpg, b.jpg the map has two entries, yet three pictures come back, b first and last.
std::vector<std::shared_ptr<pf::Image>> QVHelpSlideshowCell::imagesFromResources(
    const QVResourcesMap<std::shared_ptr<pf::Image>>& resources, const std::vector<pf::Url>& urls) {
    std::vector<std::shared_ptr<pf::Image>> images;
    for (const auto& url : urls) {
        auto found = resources.find(url.absoluteString());
        if (found != resources.end() && found->second) images.push_back(found->second);
    }
    return images;
}

void QVHelpSlideshowCell::setItem(std::shared_ptr<QVHelpSlideshowItem> item) {
    if (item == item_) return;
    attachSlideshowDelegate();
    item_ = item;
    // Emptied before the slides are reloaded, so the view is not handed pictures of the previous
    // item.
    images_.clear();
    boxView()->setTitle(item ? item->title : std::nullopt);
    if (item) {
        setTransition(static_cast<unsigned>(item->transition));
        slideshowView_->setStillDuration(item->stillDuration);
        slideshowView_->setTransitionDuration(item->transitionDuration);
    }
    slideshowView_->setHidden(true);
    slideshowView_->reloadSlides();
    if (!item) return;

    activityIndicatorView()->startAnimating();
    const auto urls = imageURLsFromItem(*item);
    // Counts the names in the item, not the URLs made from them: with three names of which one
    // forms no URL, two pictures arrive, 2 differs from 3, and the slideshow fails as a whole.
    const std::size_t expected = item->images ? item->images->size() : 0;
    std::string names;
    for (const auto& url : urls) names += (names.empty() ? "" : ", ") + url.absoluteString();
    if (!resourcesProvider()) {
        activityIndicatorView()->stopAnimating();
        MVLogWarning("Could not load slideshow resources: '%s': %s", names.c_str(), "");
        reportFailure(std::nullopt);
        return;
    }
    std::weak_ptr<QVHelpSlideshowCell> weak = std::static_pointer_cast<QVHelpSlideshowCell>(shared_from_this());
    // The receipt is not kept: reuse lets the fetch run, and its result is dropped below.
    (void)resourcesProvider()->fetchImages(
        urls, [weak, item, urls, expected, names](pf::Result<QVResourcesMap<std::shared_ptr<pf::Image>>> result) {
            auto self = weak.lock();
            if (!self) return;
            if (self->item_ && self->item_ != item) return;
            if (!result && isCancellation(result.error())) return;
            self->activityIndicatorView()->stopAnimating();
            std::vector<std::shared_ptr<pf::Image>> images;
            if (result) images = imagesFromResources(result.value(), urls);
            // The check for emptiness is needed besides the count: an item without pictures
            // expects 0 and gets 0, which would otherwise pass as a success.
            if (!result || images.size() != expected || images.empty()) {
                const std::optional<pf::Error> error = result ? std::nullopt : std::optional<pf::Error>(result.error());
                MVLogWarning("Could not load slideshow resources: '%s': %s", names.c_str(),
                             qvHelpCellsErrorText(error).c_str());
                self->reportFailure(error);
                return;
            }
            // The pictures must be in place before the reload, as the delegate method below takes
            // them from `images_` by index.
            self->images_ = std::move(images);
            self->slideshowView_->setHidden(false);
            self->slideshowView_->reloadSlides();
            self->slideshowView_->play();
        });
}

std::shared_ptr<pf::View> QVHelpSlideshowCell::slideshowViewViewForSlideIndex(QVSlideshowView&, std::size_t index) {
    MVParameterAssert(index < images_.size(), "index < self.images.count");
    // A new view is made on each call, while the picture itself is shared.
    return pf::ImageView::make(images_[index]);
}

void QVHelpSlideshowCell::prepareForReuse() {
    QVHelpResourceCell::prepareForReuse();
    // Running animations are removed before clearing the item takes their slides away.
    slideshowView_->pauseAndRemoveOngoingAnimations();
    setItem(nullptr);
}

void QVHelpSlideshowCell::didMoveToSuperview() {
    QVHelpResourceCell::didMoveToSuperview();
    // Called for adding and removing alike; a missing superview marks the removal.
    if (!superview()) slideshowView_->pause();
}

// --- Texts.

QVHelpTextCell::QVHelpTextCell(const pf::Rect& frame) : pf::CollectionViewCell(frame) {
    label_ = pf::Label::make();
    label_->setNumberOfLines(0);
    // The application's own font at the label's default size, as every other text of the screen.
    label_->setFont(qv_standardFontWithSize(kTextFontSize));
    label_->setTextColor(pf::Color::white());
    label_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    label_->setFrame(contentView()->bounds());
    contentView()->addSubview(label_);
}

// Measures with the same font and size as the label, so a cell given this height at this width
// fits its text. Changing the font in one place requires changing it in the other.
double QVHelpTextCell::heightOfText(const std::string& text, double width) {
    // As the label lays it out: every line, broken at the width.
    pf::TextAttributes attributes;
    attributes.font = qv_standardFontWithSize(kTextFontSize);
    const pf::TextLayout layout(pf::AttributedString(text, attributes), width);
    // Rounded up so that the last line is not cut: 33.2 becomes 34. Empty text takes no height at
    // all.
    return text.empty() ? 0 : std::ceil(layout.size().height);
}

void QVHelpTextCell::setItem(std::shared_ptr<QVHelpTextItem> item) {
    item_ = std::move(item);
    // A null item and an item without text both leave the label empty, so a reused cell keeps no
    // old text.
    label_->setText(item_ ? item_->text.value_or("") : std::string());
}
