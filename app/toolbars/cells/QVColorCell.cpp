/*
 * Shows an item's colour as a bordered swatch, or a generated colour wheel while there is none.
 * Setting a feature item passes it to the base cell first, then replaces the colour observation;
 * its handler feeds each value to showColor, which switches between swatch and wheel. The cell
 * owns the observation while the handler holds the cell weakly, so neither keeps the other alive.
 */
#include "app/toolbars/cells/QVColorCell.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>

#include "MVKit/MVAssert.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/render/Layer.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVColorCell::QVColorCell(const pf::Rect& frame) : QVNamedItemCell(frame) {
    setupColorView();
}

void QVColorCell::setupColorView() {
    // The views are created once; a second call would otherwise stack another swatch and wheel in
    // the container.
    if (colorView_) return;
    colorView_ = pf::View::make(pf::Rect::zero());
    colorView_->setBackgroundColor(pf::Color::clear());
    // A light edge, so that a swatch as dark as the toolbar still shows.
    colorView_->layer()->setBorderColor(pf::Color::grey(0.75));
    colorView_->layer()->setBorderWidth(1);
    containerView()->addSubview(colorView_);
    // Until the item has a colour the swatch shows the colour wheel it opens.
    wheelView_ = std::make_shared<pf::ImageView>(pf::Rect::zero());
    wheelView_->setImage(colorWheelImage(colorHeight()));
    containerView()->addSubview(wheelView_);
    // Each step runs only if the one before succeeded, so the first error skips the remaining
    // layout and is the one logged.
    pf::Status s = colorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The bottom edge hangs from the container's centre line: with a side of 24 and an offset of
    // 2, the swatch reaches from 22 points above the centre to 2 below it.
    if (s)
        s = pf::LayoutConstraint::activate({
            colorView_->centerXAnchor().constraintEqualTo(containerView()->centerXAnchor()),
            colorView_->widthAnchor().constraintEqualToConstant(colorHeight()),
            colorView_->heightAnchor().constraintEqualToConstant(colorHeight()),
            colorView_->bottomAnchor().constraintEqualTo(containerView()->centerYAnchor(), colorOffset()),
        });
    if (s) s = wheelView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (s)
        s = pf::LayoutConstraint::activate({
            wheelView_->centerXAnchor().constraintEqualTo(colorView_->centerXAnchor()),
            wheelView_->centerYAnchor().constraintEqualTo(colorView_->centerYAnchor()),
        });
    if (!s) MVLogError("Colour cell layout: %s", s.error().description().c_str());
}

double QVColorCell::colorHeight() {
    // The table is built on the first call and kept; the screen is looked up each time. The
    // swatch's size constraints and the wheel's picture take the value at construction and don't
    // follow later changes.
    static const pf::Dictionary table = qv_heightTable(
        {{480, pf::Value(20.0)}, {568, pf::Value(20.0)}, {667, pf::Value(24.0)}, {736, pf::Value(27.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

double QVColorCell::colorOffset() {
    static const pf::Dictionary table =
        qv_heightTable({{480, pf::Value(2.0)}, {568, pf::Value(2.0)}, {667, pf::Value(2.0)}, {736, pf::Value(3.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), table);
}

// Null when the cell has no item or an item of another type, which observeColor() treats alike.
std::shared_ptr<QVFeatureColorItem> QVColorCell::colorItem() const {
    return std::dynamic_pointer_cast<QVFeatureColorItem>(featureItem());
}

std::shared_ptr<pf::Image> QVColorCell::colorWheelImage(double side) {
    const double scale = pf::Screen::mainScreen()->scale();
    // Pixels, rounded up and at least 1: a side of 24 points at scale 2 gives 48, with the ring
    // between radii 12 and 24.
    const int n = std::max(1, int(std::ceil(side * scale)));
    // A ring of every hue, fully saturated and bright, soft at its two edges.
    cv::Mat pixels(n, n, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    const double outer = n / 2.0, inner = outer * 0.5;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Measured from the pixel's centre, hence the added half, so the ring is symmetric
            // about the middle of the image.
            const double dx = x + 0.5 - outer, dy = y + 0.5 - outer, r = std::hypot(dx, dy);
            // Distance to the nearer edge, turned into a one-pixel ramp. With an outer radius of
            // 24, a pixel at 23.5 gets 1, at 24 gets 0.5, and from 24.5 on gets 0 and is skipped.
            const double coverage = std::clamp(std::min(outer - r, r - inner) + 0.5, 0.0, 1.0);
            if (coverage <= 0) continue;
            // Maps the angle from -pi..pi to 0..1: a pixel straight right of the centre gets 0.5,
            // one straight below gets 0.75. The two ends meet at the left, where hues 0 and 1 are
            // the same red, so no seam shows.
            const double hue = std::atan2(dy, dx) / (2 * std::numbers::pi) + 0.5;
            const pf::Color c = pf::Color::fromHSB(hue, 1, 1);
            // The softness goes into alpha only; the colour channels keep their full value.
            pixels.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>(255 * c.red),
                                                   cv::saturate_cast<uchar>(255 * c.green),
                                                   cv::saturate_cast<uchar>(255 * c.blue),
                                                   cv::saturate_cast<uchar>(255 * coverage));
        }
    // A failed conversion gives a null image and no error message.
    auto image = pf::Image::withMat(pixels, scale);
    return image ? image.value() : nullptr;
}

// Once this has run, exactly one of swatch and wheel is visible.
void QVColorCell::showColor(const std::optional<pf::Color>& color) {
    colorView_->setBackgroundColor(color ? *color : pf::Color::clear());
    colorView_->setHidden(!color);
    wheelView_->setHidden(color.has_value());
}

void QVColorCell::prepareForReuse() {
    QVNamedItemCell::prepareForReuse();
    showColor(std::nullopt);
}

void QVColorCell::setFeatureItem(const QVFeatureItemPtr& item) {
    // The base must take the item first, because observeColor() reads it back through colorItem().
    QVNamedItemCell::setFeatureItem(item);
    observeColor();
}

void QVColorCell::observeColor() {
    // Only colour items carry a presentable colour.
    auto item = colorItem();
    if (!item) {
        showColor(std::nullopt);
        // An empty observation ends the previous one, so the former item can no longer recolour
        // the cell.
        setColorObservation(pf::Observation());
        return;
    }
    // A strong pointer here would form a cycle, as the cell holds the observation that holds this
    // handler.
    std::weak_ptr<QVColorCell> weak = weakCell<QVColorCell>();
    // The new observation is made before the setter removes the old one, so for a moment both
    // exist.
    setColorObservation(
        qv_observeWithInitial(*item, "presentableColor", [weak](const pf::Value&, const pf::Value& now) {
            auto self = weak.lock();
            if (!self) return;
            self->showColor(now.structValue<pf::Color>());
        }));
}

void QVColorCell::setColorObservation(pf::Observation observation) {
    colorObservation_.remove();
    colorObservation_ = std::move(observation);
}
