#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// A count in a small rounded badge with a coloured ring, in a normal and a highlighted look. The
// badge is 22 points high and 11 points wider than the count's text; nothing shows for a count
// of 0. The single-colour setters only store: the looks are redrawn and recoloured by the
// combined setters (setTextColor with two colours, setBackgroundColors) and by setHighlighted.
//
// The badge's fill colour is its own (badgeBackgroundColor); the view's own background stays
// transparent.
class QVBadgeView : public pf::View {
public:
    static constexpr double kBackgroundStrokeWidth = 2;
    static constexpr double kBadgeSide = 22;
    static constexpr double kCapInset = 11;

    static std::shared_ptr<QVBadgeView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVBadgeView(const pf::Rect& frame = pf::Rect::zero());
    // Builds the subviews and their constraints; make() calls it.
    void setUp();

    const std::shared_ptr<pf::ImageView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<pf::ImageView> view) { backgroundView_ = std::move(view); }
    const std::shared_ptr<pf::Label>& badgeCountLabel() const { return badgeCountLabel_; }
    void setBadgeCountLabel(std::shared_ptr<pf::Label> label) { badgeCountLabel_ = std::move(label); }

    std::uint64_t badgeCount() const { return badgeCount_; }
    void setBadgeCount(std::uint64_t count);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    const std::optional<pf::Color>& textColor() const { return textColor_; }
    const std::optional<pf::Color>& highlightedTextColor() const { return highlightedTextColor_; }
    const std::optional<pf::Color>& badgeBackgroundColor() const { return backgroundColor_; }
    const std::optional<pf::Color>& highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
    const std::optional<pf::Color>& backgroundStrokeColor() const { return strokeColor_; }
    const std::optional<pf::Color>& highlightedBackgroundStrokeColor() const { return highlightedStrokeColor_; }
    void setTextColor(std::optional<pf::Color> c) { textColor_ = c; }
    void setHighlightedTextColor(std::optional<pf::Color> c) { highlightedTextColor_ = c; }
    void setBadgeBackgroundColor(std::optional<pf::Color> c) { backgroundColor_ = c; }
    void setHighlightedBackgroundColor(std::optional<pf::Color> c) { highlightedBackgroundColor_ = c; }
    void setBackgroundStrokeColor(std::optional<pf::Color> c) { strokeColor_ = c; }
    void setHighlightedBackgroundStrokeColor(std::optional<pf::Color> c) { highlightedStrokeColor_ = c; }

    void setTextColor(const pf::Color& textColor, const pf::Color& highlightedTextColor);
    void setBackgroundColors(const pf::Color& backgroundColor, const pf::Color& highlightedBackgroundColor,
                             const pf::Color& backgroundStrokeColor, const pf::Color& highlightedBackgroundStrokeColor);

    // One look of the badge drawn into `rect` (larger than the ring on both sides): the ring
    // colour fills the rounded rectangle, the fill colour the same inset by the ring's width.
    std::shared_ptr<pf::Image> backgroundImageWithRect(const pf::Rect& rect, bool highlighted) const;
    // The image of the look shown now (none before the colours are set).
    const std::shared_ptr<pf::Image>& currentBackgroundImage() const;

    void layoutSubviews() override;

private:
    void updateContentVisibility();
    void updateBadgeCountLabelTextColor();
    void setupBackgroundViewImages();
    void showImageOfLook();

    std::shared_ptr<pf::ImageView> backgroundView_;
    std::shared_ptr<pf::Label> badgeCountLabel_;
    std::optional<pf::Color> textColor_, highlightedTextColor_;
    std::optional<pf::Color> backgroundColor_, highlightedBackgroundColor_, strokeColor_, highlightedStrokeColor_;
    std::shared_ptr<pf::Image> normalImage_, highlightedImage_;
    std::uint64_t badgeCount_ = 0;
    bool highlighted_ = false;
};
