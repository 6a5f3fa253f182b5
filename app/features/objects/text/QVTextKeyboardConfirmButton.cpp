/*
 * Builds the keyboard's confirm button, whose backgrounds are images of a single pixel in a
 * palette colour. The button function asks the image function for one image per state, normal and
 * highlighted.
 */
#include "app/features/objects/text/QVTextKeyboardConfirmButton.h"

#include <cmath>

#include <opencv2/core/mat.hpp>

#include "MVEngine/storage/MVImage.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/vg/text/QVTypeFeaturesText.h"
#include "platform/ui/widgets/Button.h"

std::shared_ptr<pf::Image> qv_confirmButtonImageForState(std::uint32_t state) {
    // Other states, such as disabled, fail this assertion; the choice below would treat them as
    // highlighted.
    MVParameterAssert(state == pf::ControlStateNormal || state == pf::ControlStateHighlighted,
                      "state == UIControlStateNormal || state == UIControlStateHighlighted");
    const pf::Color color = state == pf::ControlStateNormal
                                ? qv_keyboardToolbarConfirmButtonBackgroundColor()
                                : qv_keyboardToolbarConfirmButtonHighlightedBackgroundColor();
    // The fourth channel is alpha and scales the other three: a value of 200 at alpha 128 becomes
    // 100, while at alpha 255 it stays 200.
    cv::Vec4b pixel = mv_cvVector(color);
    // The engine's images hold colour premultiplied by alpha.
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uchar>(std::lround(pixel[c] * pixel[3] / 255.0));
    // One pixel is enough for a plain fill, as the background image is stretched to the button's
    // size.
    const cv::Mat mat(1, 1, CV_8UC4, cv::Scalar(pixel[0], pixel[1], pixel[2], pixel[3]));
    return MVImage::imageWithMat(mat, true)->UIImage();
}

std::shared_ptr<pf::Button> qv_confirmButtonWithSize(pf::Size size) {
    auto button = pf::Button::make(pf::ButtonType::Custom, pf::Rect::make(0, 0, size.width, size.height));
    button->setTitle(qv_typeFeaturesConfirmButtonLabel(), pf::ControlStateNormal);
    button->setTitleColor(qv_keyboardToolbarConfirmButtonTextColor(), pf::ControlStateNormal);
    button->titleLabel()->setFont(qv_keyboardToolbarButtonFont());
    button->setBackgroundImage(qv_confirmButtonImageForState(pf::ControlStateNormal), pf::ControlStateNormal);
    button->setBackgroundImage(qv_confirmButtonImageForState(pf::ControlStateHighlighted),
                               pf::ControlStateHighlighted);
    return button;
}
