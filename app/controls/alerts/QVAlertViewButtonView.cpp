/*
 * Makes the buttons of an alert card, whose background colours are carried by tiny one-colour
 * images, and reads such a colour back from a button.
 */
#include "app/controls/alerts/QVAlertViewButtonView.h"

#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<pf::Button> qv_makeAlertButton(const pf::Color& normal, const pf::Color& highlighted) {
    auto button = pf::Button::make(pf::ButtonType::Custom);
    // One-point images stretched over the button stand for its background colours per state.
    const pf::Size pixel{1, 1};
    button->setBackgroundImage(qv_coloredImage(normal, pixel), pf::ControlStateNormal);
    button->setBackgroundImage(qv_coloredImage(highlighted, pixel), pf::ControlStateHighlighted);
    button->setBackgroundImage(qv_coloredImage(highlighted, pixel), pf::ControlStateSelected);
    button->setTitleColor(pf::Color::white(), pf::ControlStateNormal);
    button->titleLabel()->setFont(qv_alertButtonFont());
    button->titleLabel()->setTextAlignment(pf::TextAlignment::Center);
    return button;
}

std::optional<pf::Color> qv_alertButtonBackgroundColor(const pf::Button& button, std::uint32_t state) {
    auto image = button.backgroundImageForState(state);
    // Reading a pixel as Vec4b is valid only for 8-bit, four-channel data; a missing image, an
    // empty one or another format gives no colour.
    if (!image || image->mat().empty() || image->mat().type() != CV_8UC4) return std::nullopt;
    // One pixel is enough because the image has a single colour. Channels are taken in the order
    // red, green, blue, alpha and scaled to 0 to 1, so a byte of 51 becomes 0.2.
    const cv::Vec4b p = image->mat().at<cv::Vec4b>(0, 0);
    return pf::Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
}
