#include "platform/ui/widgets/VisualEffectView.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/foundation/LogSink.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace pf {

std::shared_ptr<VisualEffectView> VisualEffectView::make(std::optional<BlurEffectStyle> effect, const Rect& frame) {
    return std::make_shared<VisualEffectView>(effect, frame);
}

VisualEffectView::VisualEffectView(std::optional<BlurEffectStyle> effect, const Rect& frame)
    : View(frame), effect_(effect), content_(View::make(Rect{Point{0, 0}, frame.size})) {
    content_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(content_);
    setClipsToBounds(true);
    setNeedsDisplay();
}

Color VisualEffectView::tintColor(BlurEffectStyle style) {
    switch (style) {
        case BlurEffectStyle::ExtraLight:
            return Color::grey(0.97, 0.75);
        case BlurEffectStyle::Light:
            return Color::grey(1, 0.3);
        case BlurEffectStyle::Dark:
            return Color::grey(0.11, 0.73);
    }
    return Color::clear();
}

Color VisualEffectView::veilColor(BlurEffectStyle style) {
    switch (style) {
        case BlurEffectStyle::ExtraLight:
            return Color::grey(0.97, 0.9);
        case BlurEffectStyle::Light:
            return Color::grey(1, 0.8);
        case BlurEffectStyle::Dark:
            return Color::grey(0.11, 0.9);
    }
    return Color::clear();
}

void VisualEffectView::setEffect(std::optional<BlurEffectStyle> effect) {
    effect_ = effect;
    setNeedsDisplay();
}

void VisualEffectView::setBlursBackdrop(bool blurs) {
    blurs_ = blurs;
    setNeedsDisplay();
}

void VisualEffectView::layoutSubviews() {
    content_->setFrame(bounds());
    if (bounds().size != capturedSize_) setNeedsDisplay();
}

void VisualEffectView::didMoveToWindow() {
    if (window()) setNeedsDisplay();
}

void VisualEffectView::showVeil() {
    layer()->setContents(nullptr);
    layer()->setBackgroundColor(effect_ ? std::optional<Color>(veilColor(*effect_)) : std::nullopt);
    capturedSize_ = bounds().size;
}

bool VisualEffectView::showsIn(const Window& window) const {
    std::shared_ptr<const View> up;
    for (const View* v = this; v; up = v->superview(), v = up.get())
        if (v->isHidden() || v->alpha() <= 0) return false;
    const Rect area = convertRectToView(bounds(), nullptr);
    return area.intersects(window.bounds());
}

namespace {

// A Gaussian blur of the captured pixels with the given deviation (in pixels). A blur this wide
// keeps no detail finer than a few pixels, so it runs on a copy reduced by area averaging to about
// four pixels a deviation and is scaled back up linearly: the same picture, within a level or two,
// for a small part of the work (a full-size blur of a pane's backdrop takes over 100 ms, on the
// main thread, in the frame that first shows the pane).
cv::Mat blurredBackdrop(const cv::Mat& captured, double sigma) {
    const int factor = std::max(1, int(sigma / 4));
    cv::Mat blurred;
    if (factor == 1 || captured.cols < 2 * factor || captured.rows < 2 * factor) {
        cv::GaussianBlur(captured, blurred, cv::Size(), sigma, sigma, cv::BORDER_REFLECT);
        return blurred;
    }
    cv::Mat reduced;
    cv::resize(captured, reduced, cv::Size(captured.cols / factor, captured.rows / factor), 0, 0, cv::INTER_AREA);
    // What the reduction averaged (a box as wide as the factor) is part of the blur already.
    const double fx = double(captured.cols) / reduced.cols, fy = double(captured.rows) / reduced.rows;
    const double sx = std::sqrt(std::max(sigma * sigma - fx * fx / 12, 0.25)) / fx;
    const double sy = std::sqrt(std::max(sigma * sigma - fy * fy / 12, 0.25)) / fy;
    cv::GaussianBlur(reduced, reduced, cv::Size(), sx, sy, cv::BORDER_REFLECT);
    cv::resize(reduced, blurred, captured.size(), 0, 0, cv::INTER_LINEAR);
    return blurred;
}

}  // namespace

bool VisualEffectView::displayLayer(Layer& layer) {
    if (&layer != this->layer().get()) return false;
    auto w = window();
    if (!effect_ || !blurs_ || !w || bounds().isEmpty()) {
        showVeil();
        return true;
    }
    // Capturing and blurring a backdrop nobody sees is wasted work, and captures what lies behind
    // where it is not: it is captured once it shows.
    if (!showsIn(*w)) {
        RenderServer::shared().addDisplayAwaitingShow(this->layer());
        return false;
    }
    auto compositor = RenderServer::shared().compositor();
    if (!compositor) {
        log(LogLevel::Warning, "A blur backdrop shows a veil: " + compositor.error().localizedDescription());
        showVeil();
        return true;
    }
    // The capture reaches beyond the view by three deviations, so that its edges blur with what
    // really lies next to them.
    const double scale = w->screen()->scale();
    const double sigma = BlurRadius / 2;
    const double margin = std::ceil(3 * sigma);
    const Rect area = convertRectToView(bounds(), nullptr);
    Compositor::Frame frame;
    frame.area = area.insetBy(-margin, -margin);
    frame.scale = scale;
    frame.time = RenderServer::shared().now();
    frame.clearColor = Color::black();
    frame.stopAt = this->layer().get();
    auto behind = (*compositor)->renderImage(*w->layer(), frame);
    if (!behind) {
        log(LogLevel::Warning, "A blur backdrop shows a veil: " + behind.error().localizedDescription());
        showVeil();
        return true;
    }
    const cv::Mat blurred = blurredBackdrop((*behind)->mat(), sigma * scale);
    const int m = int(std::lround(margin * scale));
    const int width = int(std::lround(area.width() * scale)), height = int(std::lround(area.height() * scale));
    cv::Mat inside =
        blurred(cv::Rect(m, m, std::min(width, blurred.cols - m), std::min(height, blurred.rows - m))).clone();
    const Color tint = tintColor(*effect_);
    const cv::Scalar tintPixel(tint.red * 255, tint.green * 255, tint.blue * 255, 255);
    cv::Mat veil(inside.size(), inside.type(), tintPixel);
    cv::addWeighted(inside, 1 - tint.alpha, veil, tint.alpha, 0, inside);
    // The backdrop is opaque: its alpha channel is set in one pass.
    const cv::Mat opaque(inside.size(), CV_8UC1, cv::Scalar(255));
    const int alphaChannel[] = {0, 3};
    cv::mixChannels(&opaque, 1, &inside, 1, alphaChannel, 1);
    auto image = Image::withMat(inside, scale);
    if (!image) {
        showVeil();
        return true;
    }
    layer.setBackgroundColor(std::nullopt);
    layer.setContentsScale(scale);
    layer.setContentsGravity(ContentsGravity::Resize);
    layer.setContents(*image);
    capturedSize_ = bounds().size;
    return true;
}

}  // namespace pf
