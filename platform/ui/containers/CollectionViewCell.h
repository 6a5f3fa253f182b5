#pragma once

#include <memory>

#include "platform/ui/containers/CollectionReusableView.h"

namespace pf {

// A collection view's cell: the owner's views go into the content view, which fills the cell
// above an optional background view; the selected background view shows instead while the cell
// is selected or highlighted. Cells take no touches of their own: the collection view selects.
class CollectionViewCell : public CollectionReusableView {
    PF_CLASS(CollectionViewCell, CollectionReusableView)

public:
    explicit CollectionViewCell(const Rect& frame = Rect::zero());

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void refreshBackground();

    std::shared_ptr<View> contentView_, backgroundView_, selectedBackgroundView_;
    bool selected_ = false, highlighted_ = false;
};

}  // namespace pf
