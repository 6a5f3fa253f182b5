/*
 * Adds a close button with a drawn cross to the alert's message view. The base class still
 * measures and places the message, using the larger top inset this class supplies through its
 * override.
 */
#include "app/controls/alerts/QVAlertViewContentMessageWithDismissButtonView.h"

#include <cmath>

#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/widgets/ImageView.h"

std::shared_ptr<QVAlertViewContentMessageWithDismissButtonView> QVAlertViewContentMessageWithDismissButtonView::make() {
    return std::make_shared<QVAlertViewContentMessageWithDismissButtonView>();
}

QVAlertViewContentMessageWithDismissButtonView::QVAlertViewContentMessageWithDismissButtonView() {
    messageView()->setTextColor(pf::Color::white());
    button_ = pf::Button::make(pf::ButtonType::Custom);
    // The cross can be null when no bitmap can be made; the button then has no image but still
    // takes taps.
    if (auto cross = rejectImage()) {
        button_->setImage(qv_colorizeWithColor(*cross, qv_inactiveColor()), pf::ControlStateNormal);
        button_->setImage(qv_colorizeWithColor(*cross, qv_activeColor()), pf::ControlStateHighlighted);
    }
    // Centring keeps the 14-point cross at its own size within the 30-point button.
    button_->imageView()->setContentMode(pf::ContentMode::Center);
    addSubview(button_);
}

void QVAlertViewContentMessageWithDismissButtonView::addAction(std::function<void()> action) {
    button_->addAction([action = std::move(action)](pf::Control&, pf::Event*) { action(); },
                       pf::ControlEventTouchUpInside);
}

void QVAlertViewContentMessageWithDismissButtonView::layoutSubviews() {
    // The base class places the message; without this call the label would get no frame.
    QVAlertViewContentMessageView::layoutSubviews();
    const pf::Rect b = bounds();
    // The button covers 7 to 37 points from the top, clear of the message, which starts at 48.
    button_->setFrame(pf::Rect::make(b.minX() + kButtonOffset, b.minY() + kButtonOffset, kButtonSide, kButtonSide));
}

std::shared_ptr<pf::Image> QVAlertViewContentMessageWithDismissButtonView::rejectImage() {
    // The top bar's reject glyph: a thin cross, 14 points wide, drawn at the screen's scale.
    constexpr double side = 14, line = 1.5;
    const double scale = pf::Screen::mainScreen()->scale();
    // Rounded up so that a fractional scale does not crop the drawing: at scale 1.25, 17.5 becomes
    // 18 pixels.
    const int pixels = static_cast<int>(std::ceil(side * scale));
    auto context = pf::BitmapContext::make(pixels, pixels, pf::BitmapFormat::RGBA8);
    if (!context) return nullptr;
    pf::BitmapContext& c = **context;
    // From here on coordinates are in points, whatever the screen's scale.
    c.scaleCTM(scale, scale);
    c.setStrokeColor(pf::Color::white());
    c.setLineWidth(line);
    c.setLineCap(pf::LineCap::Round);
    pf::Path cross;
    // The ends sit 1.5 points inside the edges; the round caps reach 0.75 further, so they are not
    // clipped.
    cross.moveTo({line, line});
    cross.lineTo({side - line, side - line});
    cross.moveTo({side - line, line});
    cross.lineTo({line, side - line});
    c.strokePath(cross);
    c.flush();
    auto image = pf::Image::withMat(c.makeImage()->mat(), scale);
    return image ? *image : nullptr;
}
