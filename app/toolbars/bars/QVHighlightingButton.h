#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Font.h"
#include "platform/ui/widgets/Button.h"

// A button that paints its background in one colour while normal and in another while
// highlighted or selected. The title label always spans the whole content area, so a turned
// title (the category bar's column) stays centred on the button.
class QVHighlightingButton : public pf::Button {
public:
    static std::shared_ptr<QVHighlightingButton> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVHighlightingButton(const pf::Rect& frame = pf::Rect::zero());

    std::optional<std::string> title() const { return titleForState(pf::ControlStateNormal); }
    void setTitle(std::optional<std::string> title);
    // The title's own font; a fitted title may show in a smaller size of it.
    const pf::Font& titleFont() const { return titleFont_; }
    void setTitleFont(const std::optional<pf::Font>& font);
    std::optional<pf::Color> titleColor() const { return titleColorForState(pf::ControlStateNormal); }
    void setTitleColor(const std::optional<pf::Color>& color);
    pf::TextAlignment titleAlignment() const { return titleLabel()->textAlignment(); }
    void setTitleAlignment(pf::TextAlignment alignment) { titleLabel()->setTextAlignment(alignment); }
    const pf::AffineTransform& titleTransform() const { return titleLabel()->transform(); }
    void setTitleTransform(const pf::AffineTransform& transform);
    // A title too long for the button breaks between words into up to `maxLines` lines and then
    // shrinks its font, down to `minimumScale` times the title font (qv_fontFittingText); with
    // maxLines 0 (the default) the title keeps its font and one line.
    void setTitleFitting(int maxLines, double minimumScale);
    // The font a fitted title takes in the button's present bounds when nothing else limits it.
    pf::Font fittedTitleFont() const;
    // A fitted title never shows larger than this size, so that buttons of one bar can share the
    // size the longest of their titles fits at; none lets each title take its own fitted size.
    void setFittedTitleSizeLimit(std::optional<double> pointSize);
    const std::optional<double>& fittedTitleSizeLimit() const { return fittedTitleSizeLimit_; }
    static constexpr double kFittedTitleInset = 2;

    const std::optional<pf::Color>& normalBackgroundColor() const { return normalBackgroundColor_; }
    void setNormalBackgroundColor(std::optional<pf::Color> color);
    const std::optional<pf::Color>& highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
    void setHighlightedBackgroundColor(std::optional<pf::Color> color);

    // Shows the colour at once and keeps it as the colour of the state the button is in now.
    void setBackgroundColor(std::optional<pf::Color> color) override;
    void applyBackgroundColorForCurrentState();
    const std::optional<pf::Color>& backgroundColorForCurrentState() const;

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;

    // The whole content rectangle.
    pf::Rect titleRectForContentRect(const pf::Rect& contentRect) const { return contentRect; }
    void layoutSubviews() override;

private:
    std::optional<pf::Color> normalBackgroundColor_, highlightedBackgroundColor_;
    pf::Font titleFont_;
    int fittingLines_ = 0;
    double fittingScale_ = 1;
    std::optional<double> fittedTitleSizeLimit_;

    // The title's room: the content rectangle, along the long side for a quarter-turned title.
    pf::Size titleAreaSize() const;
};
