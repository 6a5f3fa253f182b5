#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/tutorials/intro/QVIntroPresentation.h"
#include "platform/ui/controllers/ViewController.h"

class QVIntroScreenView;
class QVVideoView;
class QVVideoViewDelegate;
class QVIntroScreenViewStyleModel;

// One intro page: a QVIntroScreenView with the page's title and body, laid out with the intro
// preset nearest to the controller's view size (chosen again before every layout pass), and the
// page's video in its content area. The pager drives it by its transition progress (kept within
// 0..1): the page's alpha is the smoothstep of it, and the video plays only at exactly 1. Until
// the first progress is set the page stays fully opaque and still.
class QVIntroScreenViewController : public pf::ViewController {
public:
    // 0: the intro runs full screen; 1: inside a navigation controller. Kept for the owner.
    enum Mode : std::uint32_t { FullScreen = 0, Embedded = 1 };

    // A missing model is a programming error (parameter assertion on "introScreen").
    static std::shared_ptr<QVIntroScreenViewController> make(std::shared_ptr<QVIntroScreenModel> introScreen,
                                                             std::uint32_t mode);
    QVIntroScreenViewController(std::shared_ptr<QVIntroScreenModel> introScreen, std::uint32_t mode);

    const std::shared_ptr<QVIntroScreenModel>& introScreen() const { return introScreen_; }
    std::uint32_t mode() const { return mode_; }
    double transitionProgress() const { return transitionProgress_; }
    void setTransitionProgress(double progress);
    // Whether the page's video is playing now.
    bool isVideoPlaying() const { return videoPlaying_; }
    // The page's video file in the main bundle; none when the bundle lacks it.
    std::optional<std::filesystem::path> videoURL() const;

    const std::shared_ptr<QVIntroScreenView>& introScreenView() const { return introScreenView_; }
    const std::shared_ptr<QVVideoView>& videoView() const { return videoView_; }

    // p·p·(3 − 2p) of a progress within 0..1.
    static double smoothstep(double progress);

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    void buildIntroScreenView();
    void buildVideoView();
    void loadVideo();
    void updateIntroScreenStyle();
    std::shared_ptr<QVIntroScreenViewStyleModel> introScreenViewStyle() const;
    void updatePlayback();

    std::shared_ptr<QVIntroScreenModel> introScreen_;
    std::uint32_t mode_;
    double transitionProgress_ = 0;
    bool videoPlaying_ = false;
    std::shared_ptr<QVIntroScreenView> introScreenView_;
    std::shared_ptr<QVVideoView> videoView_;
    // Says a video file that cannot be played, naming it; the page shows its text without it.
    std::shared_ptr<QVVideoViewDelegate> videoRefusals_;
};
