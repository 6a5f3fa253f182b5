/*
 * Shows progress as the width of one subview and runs a repeating highlight over it in a second
 * one. Progress changes and layout passes both end in updateProgressBar(), which derives the bar's
 * frame from the stored fraction. The sweep has its own state: a flag for whether it is wanted and
 * the width it was last started for, which layout compares to decide on a restart.
 */
#include "app/feature/views/QVProgressAnimationView.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/render/Layer.h"

// Create views here rather than through the constructor, since setup() makes the subviews that the
// other methods dereference.
std::shared_ptr<QVProgressAnimationView> QVProgressAnimationView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVProgressAnimationView>(frame);
    view->setup();
    return view;
}

void QVProgressAnimationView::setup() {
    progressBar_ = pf::View::make(pf::Rect::zero());
    progressBar_->setBackgroundColor(qv_mainScreenSecondaryColor());
    progressBar_->setOpaque(true);
    addSubview(progressBar_);
    sweepView_ = pf::View::make(pf::Rect::zero());
    sweepView_->setBackgroundColor(pf::Color::grey(1, 0.55));
    sweepView_->setUserInteractionEnabled(false);
    sweepView_->setHidden(true);
    // Added after the bar so that the highlight is drawn on top of it.
    addSubview(sweepView_);
}

void QVProgressAnimationView::layoutSubviews() {
    QVTransparentView::layoutSubviews();
    updateProgressBar();
    // Only a changed width restarts the sweep, so ordinary layout passes don't make it jump back;
    // the restart has no delay.
    if (sweeping_ && bounds().width() != sweepWidth_) runSweep(0);
}

void QVProgressAnimationView::didMoveToWindow() {
    QVTransparentView::didMoveToWindow();
    // A sweep off screen would keep frames coming for nothing.
    if (!window()) stopSweep();
}

void QVProgressAnimationView::startSweep(double delay) {
    if (sweeping_) return;
    sweeping_ = true;
    runSweep(delay);
}

void QVProgressAnimationView::runSweep(double delay) {
    const pf::Rect b = bounds();
    // Recorded before the early return below: a sweep started at width 0 sees a different width at
    // a later layout and begins then.
    sweepWidth_ = b.width();
    const double length = std::round(kSweepFraction * b.width());
    auto sweep = sweepView_;
    sweep->layer()->removeAllAnimations();
    // Keeps the jump to the start position from being animated when the caller is itself inside an
    // animation block.
    pf::View::performWithoutAnimation([&] {
        sweep->setFrame(pf::Rect::make(-length, 0, length, b.height()));
        sweep->setHidden(false);
    });
    if (b.width() <= 0) return;  // laid out later: the layout pass starts it across its width
    const double end = b.width();
    // At width 300 the stretch is 60 wide and travels from x = -60 to x = 300. Both ends lie just
    // outside the bounds, so the repeat shows no jump.
    pf::View::animateWithDuration(
        kSweepDuration, delay, pf::ViewAnimationOptionRepeat | pf::ViewAnimationOptionCurveLinear,
        [sweep, end, length, height = b.height()] { sweep->setFrame(pf::Rect::make(end, 0, length, height)); }, nullptr);
}

void QVProgressAnimationView::stopSweep() {
    if (!sweeping_) return;
    sweeping_ = false;
    sweepView_->layer()->removeAllAnimations();
    sweepView_->setHidden(true);
}

void QVProgressAnimationView::setProgress(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    updateProgressBar();
}

void QVProgressAnimationView::updateProgressBar() {
    const pf::Rect bounds = this->bounds();
    // Rounded to whole points: progress 0.333 of width 200 gives 67.
    progressBar_->setFrame(pf::Rect::make(0, 0, std::round(progress_ * bounds.size.width), bounds.size.height));
}

// Measures the layers as displayed, falling back to the layer itself when it has no presentation
// layer. A bar 50 wide in a view 200 wide gives 0.25.
double QVProgressAnimationView::presentationProgress() const {
    auto presentation = [](const std::shared_ptr<pf::Layer>& layer) {
        auto shown = layer->presentationLayer();
        return shown ? shown : layer;
    };
    const double barWidth = presentation(progressBar_->layer())->frame().size.width;
    const double viewWidth = presentation(layer())->frame().size.width;
    if (viewWidth == 0) return 0;
    return std::clamp(barWidth / viewWidth, 0.0, 1.0);
}

pf::Color QVProgressAnimationView::progressColor() const {
    return progressBar_->backgroundColor().value_or(pf::Color{});
}

void QVProgressAnimationView::setProgressColor(const pf::Color& color) {
    progressBar_->setBackgroundColor(color);
}

const std::shared_ptr<pf::Layer>& QVProgressAnimationView::progressLayer() const {
    return progressBar_->layer();
}

void QVProgressAnimationView::removeProgressAnimation() {
    // The bar then shows its last set frame at once; a running sweep is on another layer and
    // continues.
    progressBar_->layer()->removeAllAnimations();
}
