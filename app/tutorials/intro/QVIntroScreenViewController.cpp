#include "app/tutorials/intro/QVIntroScreenViewController.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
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
    MVParameterAssert(introScreen_ != nullptr, "introScreen");
}

double QVIntroScreenViewController::smoothstep(double p) {
    return p * p * (3 - 2 * p);
}

void QVIntroScreenViewController::setTransitionProgress(double progress) {
    transitionProgress_ = std::clamp(progress, 0.0, 1.0);
    if (introScreenView_) introScreenView_->setAlpha(smoothstep(transitionProgress_));
    videoPlaying_ = transitionProgress_ == 1.0;
    updatePlayback();
}

void QVIntroScreenViewController::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    buildIntroScreenView();
    buildVideoView();
    loadVideo();
}

std::shared_ptr<QVIntroScreenViewStyleModel> QVIntroScreenViewController::introScreenViewStyle() const {
    const auto& root = viewIfLoaded();
    return QVIntroScreenViewStyleModel::introStyleForViewSize(root ? root->frame().size : pf::Size{});
}

void QVIntroScreenViewController::buildIntroScreenView() {
    introScreenView_ = QVIntroScreenView::make(pf::Rect::zero(), introScreenViewStyle());
    introScreenView_->setTitle(introScreen_->title().value_or(""));
    introScreenView_->setBody(introScreen_->bodyText());
    static_cast<void>(introScreenView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    const auto& root = view();
    root->addSubview(introScreenView_);
    if (pf::Status s = pf::LayoutConstraint::activate({introScreenView_->leftAnchor().constraintEqualTo(root->leftAnchor()),
                                                       introScreenView_->rightAnchor().constraintEqualTo(root->rightAnchor()),
                                                       introScreenView_->topAnchor().constraintEqualTo(root->topAnchor()),
                                                       introScreenView_->bottomAnchor().constraintEqualTo(root->bottomAnchor())});
        !s)
        MVLogError("Intro page layout: %s", s.error().debugDescription().c_str());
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
        MVLogError("Intro page layout: %s", s.error().debugDescription().c_str());
}

void QVIntroScreenViewController::loadVideo() {
    const auto path = videoURL();
    if (!path) {
        MVLogWarning("The intro video %s is not in the bundle", introScreen_->video().value_or("").c_str());
        return;
    }
    videoView_->setVideoURL(pf::Url::fromUnescapedString("file://" + path->string()));
    updatePlayback();
}

std::optional<std::filesystem::path> QVIntroScreenViewController::videoURL() const {
    const auto [name, extension] = introScreen_->videoNameAndExtension();
    if (name.empty()) return std::nullopt;
    return pf::Bundle::main().pathForResource(name, extension);
}

void QVIntroScreenViewController::updatePlayback() {
    if (!videoView_) return;
    if (videoPlaying_)
        videoView_->play();
    else
        videoView_->pause();
}

void QVIntroScreenViewController::viewWillLayoutSubviews() {
    updateIntroScreenStyle();
    pf::ViewController::viewWillLayoutSubviews();
}

void QVIntroScreenViewController::updateIntroScreenStyle() {
    if (introScreenView_) introScreenView_->setStyle(introScreenViewStyle());
}
