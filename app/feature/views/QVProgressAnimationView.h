#pragma once

#include <memory>

#include "app/foundation/views/QVViewUtilities.h"

namespace pf {
class Layer;
}

// A thin progress bar: an opaque bar view anchored at the top left whose width is the progress
// times the view's width. Setting the progress inside an animation block animates the bar.
class QVProgressAnimationView : public QVTransparentView {
public:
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

    void layoutSubviews() override;
    void updateProgressBar();
    const std::shared_ptr<pf::Layer>& progressLayer() const;
    void removeProgressAnimation();

private:
    void setup();

    std::shared_ptr<pf::View> progressBar_;
    double progress_ = 0;
};
