#pragma once

#include <memory>

#include "app/tutorials/QVSlideshowView.h"
#include "app/tutorials/catalog/QVTutorialsProvider.h"
#include "platform/ui/controllers/ViewController.h"

class QVIntroScreenView;
class QVIntroScreenViewStyleModel;

// One page of a tutorial: the slide's title and text laid out by a QVIntroScreenView with the
// tutorial-slide layout table (the nearest size to the view's, chosen again on every layout and
// size change), and in its media area a fading slideshow of the slide's pictures, taken from the
// tutorial's loaded pictures. The tutorial screen drives it by its transition progress (clamped to
// 0..1): the content's alpha is the smoothstep of it, and the slideshow plays only at exactly 1.
// A picture the dictionary lacks gives an empty slide.
class QVTutorialSlideViewController : public pf::ViewController, public QVSlideshowViewDelegate {
public:
    static constexpr double StillDuration = 1.5;
    static constexpr double TransitionDuration = 0.65;

    QVTutorialSlideViewController(QVTutorialSlideModel slide, QVTutorialImages images);

    const QVTutorialSlideModel& tutorialSlide() const { return slide_; }
    const QVTutorialImages& images() const { return images_; }
    double transitionProgress() const { return transitionProgress_; }
    void setTransitionProgress(double progress);
    bool isSlideshowPlaying() const { return playing_; }

    const std::shared_ptr<QVIntroScreenView>& introScreenView() const { return introScreenView_; }
    const std::shared_ptr<QVSlideshowView>& slideshowView() const { return slideshowView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;
    void viewWillTransitionToSize(pf::Size size, const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override;

    // QVSlideshowViewDelegate.
    std::size_t slideshowViewNumberOfSlides(QVSlideshowView& view) override;
    std::shared_ptr<pf::View> slideshowViewViewForSlideIndex(QVSlideshowView& view, std::size_t index) override;

private:
    void buildIntroScreenView();
    void buildSlideshowView();
    void updateIntroScreenStyle();

    QVTutorialSlideModel slide_;
    QVTutorialImages images_;
    double transitionProgress_ = 0;
    bool playing_ = false;
    std::shared_ptr<QVIntroScreenView> introScreenView_;
    std::shared_ptr<QVSlideshowView> slideshowView_;
};
