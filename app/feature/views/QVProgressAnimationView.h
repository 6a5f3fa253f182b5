#pragma once

#include <memory>

#include "app/foundation/views/QVViewUtilities.h"

namespace pf {
class Layer;
}

// A thin progress bar: an opaque bar view anchored at the top left whose width is the progress
// times the view's width. Setting the progress inside an animation block animates the bar.
//
// While work of unknown length goes on, a light stretch can run along the bar from left to right,
// again and again (the sweep), so that the bar moves on every frame however slowly the progress
// itself does. It stops when asked and when the view leaves its window.
class QVProgressAnimationView : public QVTransparentView {
public:
    // One run of the sweep along the view, and its length as a fraction of the view's width.
    static constexpr double kSweepDuration = 1.2;
    static constexpr double kSweepFraction = 0.2;

    using QVTransparentView::QVTransparentView;
    static std::shared_ptr<QVProgressAnimationView> make(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::View>& progressBar() const { return progressBar_; }
    double progress() const { return progress_; }
    // Clamped into 0…1.
    void setProgress(double progress);
    // The fraction shown on screen now, also in the middle of an animation.
    double presentationProgress() const;
    pf::Color progressColor() const;
    void setProgressColor(const pf::Color& color);

    // Starts the sweep after `delay` seconds (unless it runs); stopping it hides it at once.
    void startSweep(double delay = 0);
    void stopSweep();
    bool isSweeping() const { return sweeping_; }
    const std::shared_ptr<pf::View>& sweepView() const { return sweepView_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;
    void updateProgressBar();
    const std::shared_ptr<pf::Layer>& progressLayer() const;
    void removeProgressAnimation();

private:
    void setup();
    void runSweep(double delay);

    std::shared_ptr<pf::View> progressBar_;
    std::shared_ptr<pf::View> sweepView_;
    double progress_ = 0;
    bool sweeping_ = false;
    // The width the running sweep crosses; a new width starts it again across that one.
    double sweepWidth_ = 0;
};
