#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/ui/widgets/Label.h"

// A help box: a title band over a content area whose height is contentAspectRatio (10/13) of its
// width, both as wide as the box; the content sits at the bottom and the band takes what is left
// above it (the top 3/13 of a square box). The title is attributed text in the help title font,
// inactive colour, wrapped within the box less a margin on each side. Laid out by constraints;
// intrinsic size 260 × 260.
class QVHelpBoxView : public QVView {
public:
    static constexpr double kContentAspectRatio = 10.0 / 13.0;
    static constexpr double kIntrinsicSide = 260;

    static std::shared_ptr<QVHelpBoxView> make(const pf::Rect& frame = pf::Rect::zero());
    using QVView::QVView;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::shared_ptr<QVTransparentView>& contentView() const { return contentView_; }
    const std::shared_ptr<QVTransparentView>& titleView() const { return titleView_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    double contentAspectRatio() const { return kContentAspectRatio; }

    pf::TextAttributes titleTextAttributes() const;
    pf::ParagraphStyle titleParagraphStyle() const;
    // By screen height, nearest key: 736 → 15, 1024 → 20 points.
    static double titleMargin();
    // By screen height, nearest key: 736 → 0, 1024 → 3, 1366 → 7 points.
    static double titleLineSpacing();

    pf::Size intrinsicContentSize() const override { return {kIntrinsicSide, kIntrinsicSide}; }
    void layoutSubviews() override;

private:
    void setup();

    std::optional<std::string> title_;
    std::shared_ptr<QVTransparentView> contentView_;
    std::shared_ptr<QVTransparentView> titleView_;
    std::shared_ptr<pf::Label> titleLabel_;
};
