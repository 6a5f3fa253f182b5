/*
 * Shows one intro page with its video and ties both to the progress of the transition between
 * pages. Loading the view builds the page view, puts the video view in its square content area and
 * then looks for the file in the main bundle. The progress sets the page's opacity and whether the
 * video should play; that wish is kept in a flag, so it can be given before the video view exists.
 * Each layout pass first picks the style for the current view size.
 */
#include "app/tutorials/intro/QVIntroScreenViewController.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/models/QVLayoutModelInventory.h"
#include "app/tutorials/QVVideoView.h"
#include "app/tutorials/intro/QVIntroScreenView.h"
#include "app/tutorials/intro/QVIntroScreenViewStyleModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Url.h"
#include "platform/ui/layout/LayoutConstraint.h"

std::shared_ptr<QVIntroScreenViewController> QVIntroScreenViewController::make(
    std::shared_ptr<QVIntroScreenModel> introScreen, std::uint32_t mode) {
    return std::make_shared<QVIntroScreenViewController>(std::move(introScreen), mode);
}

QVIntroScreenViewController::QVIntroScreenViewController(std::shared_ptr<QVIntroScreenModel> introScreen,
                                                         std::uint32_t mode)
    : introScreen_(std::move(introScreen)), mode_(mode) {
    // The methods below use the page without checking it again.
    MVParameterAssert(introScreen_ != nullptr, "introScreen");
}

// Eases in and out: 0, 0.5 and 1 map to themselves, 0.25 gives about 0.16 and 0.75 about 0.84. It
// expects a value within 0..1, which setTransitionProgress() ensures by clamping.
double QVIntroScreenViewController::smoothstep(double p) {
    return p * p * (3 - 2 * p);
}

void QVIntroScreenViewController::setTransitionProgress(double progress) {
    transitionProgress_ = std::clamp(progress, 0.0, 1.0);
    if (introScreenView_) introScreenView_->setAlpha(smoothstep(transitionProgress_));
    // The exact comparison works because clamping turns any progress of 1 or more into exactly
    // 1.0. At 0.99 the video is still paused, so it plays on a fully arrived page.
    videoPlaying_ = transitionProgress_ == 1.0;
    updatePlayback();
}

void QVIntroScreenViewController::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    // The order matters: the video view goes into the page view's content area, and loadVideo()
    // needs the video view.
    buildIntroScreenView();
    buildVideoView();
    loadVideo();
}

std::shared_ptr<QVIntroScreenViewStyleModel> QVIntroScreenViewController::introScreenViewStyle() const {
    const auto& root = viewIfLoaded();
    // Before the root view is loaded, the style is chosen for a zero size.
    return QVIntroScreenViewStyleModel::introStyleForViewSize(root ? root->frame().size : pf::Size{});
}

void QVIntroScreenViewController::buildIntroScreenView() {
    introScreenView_ = QVIntroScreenView::make(pf::Rect::zero(), introScreenViewStyle());
    // A missing title becomes an empty one, while a missing body is passed on as missing and
    // clears its label.
    introScreenView_->setTitle(introScreen_->title().value_or(""));
    introScreenView_->setBody(introScreen_->bodyText());
    static_cast<void>(introScreenView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    const auto& root = view();
    // Added before the constraints are activated, so that they join views of one tree.
    root->addSubview(introScreenView_);
    if (pf::Status s = pf::LayoutConstraint::activate({introScreenView_->leftAnchor().constraintEqualTo(root->leftAnchor()),
                                                       introScreenView_->rightAnchor().constraintEqualTo(root->rightAnchor()),
                                                       introScreenView_->topAnchor().constraintEqualTo(root->topAnchor()),
                                                       introScreenView_->bottomAnchor().constraintEqualTo(root->bottomAnchor())});
        !s)
        MVLogError("Intro page layout: %s", s.error().description().c_str());
}

void QVIntroScreenViewController::buildVideoView() {
    videoView_ = QVVideoView::make();
    static_cast<void>(videoView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    const auto& content = introScreenView_->contentView();
    content->addSubview(videoView_);
    if (pf::Status s = pf::LayoutConstraint::activate({videoView_->leftAnchor().constraintEqualTo(content->leftAnchor()),
                                                       videoView_->rightAnchor().constraintEqualTo(content->rightAnchor()),
                                                       videoView_->topAnchor().constraintEqualTo(content->topAnchor()),
                                                       videoView_->bottomAnchor().constraintEqualTo(content->bottomAnchor())});
        !s)
        MVLogError("Intro page layout: %s", s.error().description().c_str());
}

namespace {

// The page's video file that fails to play is refused as every shipped file is, with the player's
// reason.
class QVIntroVideoRefusals : public QVVideoViewDelegate {
public:
    explicit QVIntroVideoRefusals(std::filesystem::path path) : path_(std::move(path)) {}
    void videoError(QVVideoView&, const pf::Error& error) override {
        mv_logRefusedResource(mv_damagedResourceError(path_, mv_resourceRefusalCause(error)));
    }

private:
    // Kept here because the callback brings the view and the error but not the file's path.
    std::filesystem::path path_;
};

}  // namespace

void QVIntroScreenViewController::loadVideo() {
    const auto path = videoURL();
    // No path has two meanings: the page names no video, which is not logged, or the bundle lacks
    // the named file, which is. The name is put together again for the message, with a dot only if
    // there is an extension.
    if (!path) {
        const auto [name, extension] = introScreen_->videoNameAndExtension();
        if (!name.empty())
            mv_logRefusedResource(mv_missingResourceError(name + (extension.empty() ? "" : ".") + extension));
        return;
    }
    // Held by the controller, so the delegate's life does not depend on how the video view refers
    // to it. It is set before the address so that an error raised while the address is being set
    // can reach it.
    videoRefusals_ = std::make_shared<QVIntroVideoRefusals>(*path);
    videoView_->setDelegate(videoRefusals_);
    videoView_->setVideoURL(pf::Url::fromUnescapedString("file://" + path->string()));
    // The page may have fully arrived before its view was loaded; this applies the flag stored
    // then.
    updatePlayback();
}

std::optional<std::filesystem::path> QVIntroScreenViewController::videoURL() const {
    const auto [name, extension] = introScreen_->videoNameAndExtension();
    if (name.empty()) return std::nullopt;
    return pf::Bundle::main().pathForResource(name, extension);
}

// Does nothing until the video view exists; videoPlaying_ holds the wish until loadVideo() calls
// this again.
void QVIntroScreenViewController::updatePlayback() {
    if (!videoView_) return;
    if (videoPlaying_)
        videoView_->play();
    else
        videoView_->pause();
}

void QVIntroScreenViewController::viewWillLayoutSubviews() {
    // Comes before the layout itself, so a changed size, as after a rotation, gets its constraints
    // in the same pass.
    updateIntroScreenStyle();
    pf::ViewController::viewWillLayoutSubviews();
}

void QVIntroScreenViewController::updateIntroScreenStyle() {
    if (introScreenView_) introScreenView_->setStyle(introScreenViewStyle());
}
