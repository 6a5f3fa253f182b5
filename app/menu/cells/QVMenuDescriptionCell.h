#pragma once

#include <memory>
#include <optional>

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuDescriptionItem.h"
#include "platform/graphics/AttributedString.h"

namespace pf {
class Label;
}

// The row of a description item: a paragraph of any length, 23 points below the row's top and 22
// above its bottom, with the item's line height. The row grows with the text. When the text
// changes while the row shows, the row asks its screen to measure it again; the first display
// does not.
class QVMenuDescriptionCell : public QVMenuCell {
    PF_CLASS(QVMenuDescriptionCell, QVMenuCell)
public:
    static constexpr double TopInset = 23;
    static constexpr double BottomInset = 22;

    explicit QVMenuDescriptionCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& descriptionView() const { return descriptionView_; }
    std::shared_ptr<QVMenuDescriptionItem> descriptionItem() const {
        return std::dynamic_pointer_cast<QVMenuDescriptionItem>(item());
    }

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    // The paragraph of the current item; none for no text or an empty one.
    std::optional<pf::AttributedString> attributedDescription() const;

protected:
    void setupCell() override;

private:
    void createDescriptionView();
    void textChanged(bool hadText);

    std::shared_ptr<pf::Label> descriptionView_;
    pf::Observation textObservation_;
    const QVMenuItem* observedItem_ = nullptr;
};
