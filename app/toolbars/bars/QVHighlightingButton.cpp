/*
 * Keeps a pair of background colours and an unshrunk title font beside the state the platform
 * button already holds. Every change of a colour or of the highlighted or selected state ends in
 * applyBackgroundColorForCurrentState, which paints the colour that state calls for. Setters that
 * can change the title's size or place ask for a layout, and layoutSubviews then chooses the font
 * and places the label. Fitting starts from titleFont_ on each pass, so a title can grow again
 * when the button does.
 */
#include "app/toolbars/bars/QVHighlightingButton.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "app/foundation/views/QVTextFitting.h"

std::shared_ptr<QVHighlightingButton> QVHighlightingButton::make(const pf::Rect& frame) {
    return std::make_shared<QVHighlightingButton>(frame);
}

QVHighlightingButton::QVHighlightingButton(const pf::Rect& frame)
    : pf::Button(pf::ButtonType::Custom, frame), titleFont_(titleLabel()->font()) {
    // Both colours start as the background the base constructor left, so a press changes nothing
    // until one of them is set.
    normalBackgroundColor_ = backgroundColor();
    highlightedBackgroundColor_ = backgroundColor();
}

void QVHighlightingButton::setTitle(std::optional<std::string> title) {
    pf::Button::setTitle(std::move(title), pf::ControlStateNormal);
    setNeedsLayout();
}

void QVHighlightingButton::setTitleFont(const std::optional<pf::Font>& font) {
    MVParameterAssert(font.has_value());
    titleFont_ = *font;
    titleLabel()->setFont(*font);
    setNeedsLayout();
}

void QVHighlightingButton::setTitleColor(const std::optional<pf::Color>& color) {
    MVParameterAssert(color.has_value());
    pf::Button::setTitleColor(color, pf::ControlStateNormal);
}

void QVHighlightingButton::setTitleTransform(const pf::AffineTransform& transform) {
    titleLabel()->setTransform(transform);
    setNeedsLayout();
}

void QVHighlightingButton::setTitleFitting(int maxLines, double minimumScale) {
    // A negative count turns fitting off like 0, while the label still gets one line: -2 gives 0
    // fitting lines and 1 label line, 3 gives 3 and 3.
    fittingLines_ = std::max(0, maxLines);
    fittingScale_ = minimumScale;
    titleLabel()->setNumberOfLines(std::max(1, fittingLines_));
    setNeedsLayout();
}

void QVHighlightingButton::setNormalBackgroundColor(std::optional<pf::Color> color) {
    normalBackgroundColor_ = color;
    applyBackgroundColorForCurrentState();
}

void QVHighlightingButton::setHighlightedBackgroundColor(std::optional<pf::Color> color) {
    highlightedBackgroundColor_ = color;
    applyBackgroundColorForCurrentState();
}

void QVHighlightingButton::setBackgroundColor(std::optional<pf::Color> color) {
    pf::View::setBackgroundColor(color);
    if (isHighlighted() || isSelected())
        setHighlightedBackgroundColor(color);
    else
        setNormalBackgroundColor(color);
}

const std::optional<pf::Color>& QVHighlightingButton::backgroundColorForCurrentState() const {
    return isHighlighted() || isSelected() ? highlightedBackgroundColor_ : normalBackgroundColor_;
}

void QVHighlightingButton::applyBackgroundColorForCurrentState() {
    // The base class is named on purpose: a plain call would reach the override above, which comes
    // back here through the colour setters without end.
    pf::View::setBackgroundColor(backgroundColorForCurrentState());
}

void QVHighlightingButton::setHighlighted(bool highlighted) {
    // The base stores the new state first, because the colour is chosen by reading isHighlighted()
    // and isSelected().
    pf::Button::setHighlighted(highlighted);
    applyBackgroundColorForCurrentState();
}

void QVHighlightingButton::setSelected(bool selected) {
    pf::Button::setSelected(selected);
    applyBackgroundColorForCurrentState();
}

pf::Size QVHighlightingButton::titleAreaSize() const {
    const pf::Rect content = titleRectForContentRect(bounds().insetBy(contentEdgeInsets()));
    // A quarter-turned label is laid out along the button's long side before it is turned.
    const pf::AffineTransform& t = titleLabel()->transform();
    // In a rotation a and d are the cosine, which for 90 degrees comes out near 6e-17 rather than
    // 0, hence the tolerance. Content of 40 by 120 then gives a title area of 120 by 40.
    const bool turned = std::abs(t.a) < 1e-9 && std::abs(t.d) < 1e-9;
    return turned ? pf::Size{content.size.height, content.size.width} : content.size;
}

pf::Font QVHighlightingButton::fittedTitleFont() const {
    if (fittingLines_ <= 0) return titleFont_;
    const pf::Size size = titleAreaSize();
    // A fitted title keeps a little room from the button's ends.
    return qv_fontFittingText(title().value_or(""), titleFont_, {size.width - 2 * kFittedTitleInset, size.height},
                              fittingLines_, fittingScale_);
}

void QVHighlightingButton::setFittedTitleSizeLimit(std::optional<double> pointSize) {
    if (fittedTitleSizeLimit_ == pointSize) return;
    fittedTitleSizeLimit_ = pointSize;
    setNeedsLayout();
}

void QVHighlightingButton::layoutSubviews() {
    pf::Button::layoutSubviews();
    const pf::Rect content = titleRectForContentRect(bounds().insetBy(contentEdgeInsets()));
    const pf::Size size = titleAreaSize();
    if (fittingLines_ > 0) {
        pf::Font font = fittedTitleFont();
        // The limit can only lower the size: with a fitted size of 14, a limit of 12 gives 12 and
        // a limit of 16 leaves 14.
        if (fittedTitleSizeLimit_ && *fittedTitleSizeLimit_ < font.pointSize())
            font = titleFont_.withSize(*fittedTitleSizeLimit_);
        titleLabel()->setFont(font);
    }
    // Bounds and centre are set instead of the frame because they don't depend on the transform.
    // On 40 by 120 content, a turned label gets 120 by 40 bounds about the centre and covers the
    // content exactly once turned.
    titleLabel()->setBounds(pf::Rect::make(0, 0, size.width, size.height));
    titleLabel()->setCenter(pf::Point{content.midX(), content.midY()});
}
