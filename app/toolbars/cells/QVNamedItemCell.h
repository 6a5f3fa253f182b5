#pragma once

#include <memory>

#include "app/toolbars/cells/QVItemCell.h"
#include "platform/ui/widgets/Label.h"

// An item's localized title just below the cell's centre, in the category colour of the item's
// feature while the cell highlights and in the inactive colour otherwise.
class QVNamedItemCell : public QVItemCell {
    PF_CLASS(QVNamedItemCell, QVItemCell)
public:
    explicit QVNamedItemCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    // Distance from the container's vertical centre to the title's top, by screen height.
    static double titleLabelOffset();

    void prepareForReuse() override;
    void setFeatureItem(const QVFeatureItemPtr& item) override;
    void updateHighlighting() override;
    // A title wider than the cell breaks between words into two lines, then shrinks its font, down
    // to this share of the item title font, so that neighbouring titles never run into each other.
    static constexpr int kTitleLines = 2;
    static constexpr double kTitleMinimumScale = 0.7;
    // A single word too long for the cell even at the smallest size shrinks further, down to this
    // scale, rather than being broken across two lines.
    static constexpr double kLongWordMinimumScale = 0.5;
    static constexpr double kTitleInset = 2;
    void layoutSubviews() override;

protected:
    virtual void updateTitleColor();

private:
    void setupTitleLabel();

    std::shared_ptr<pf::Label> titleLabel_;
};
