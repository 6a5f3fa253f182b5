#pragma once

#include <memory>

#include "platform/ui/containers/CollectionViewCell.h"

namespace pf {

class Label;

// The platform's values.
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

// A row of a table view: a text label (made on first use) inset from the left, a grey background
// while selected or highlighted (unless the selection style is None), and a hairline at the
// bottom when the table draws separators. The height a table with automatic row heights gives the
// row is what sizeThatFits answers for the table's width: the fitting size of the content view's
// constraints at that width when it has any, else the text label's wrapped text with padding,
// else the bottom of the lowest subview of the content view; cells with other content override it.
class TableViewCell : public CollectionViewCell {
    PF_CLASS(TableViewCell, CollectionViewCell)

public:
    static constexpr double TextInset = 15;
    static constexpr double VerticalPadding = 11;
    static constexpr double MinimumHeight = 44;

    explicit TableViewCell(const Rect& frame = Rect::zero());

    const std::shared_ptr<Label>& textLabel();
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    void setSeparatorVisible(bool visible);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<View> separator_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
};

}  // namespace pf
