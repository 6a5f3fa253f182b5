#include "app/feature/views/QVProgressAnimationView.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/render/Layer.h"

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
}

void QVProgressAnimationView::layoutSubviews() {
    QVTransparentView::layoutSubviews();
    updateProgressBar();
}

void QVProgressAnimationView::setProgress(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    updateProgressBar();
}

void QVProgressAnimationView::updateProgressBar() {
    const pf::Rect bounds = this->bounds();
    progressBar_->setFrame(pf::Rect::make(0, 0, std::round(progress_ * bounds.size.width), bounds.size.height));
}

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
    progressBar_->layer()->removeAllAnimations();
}
