#pragma once

#include <memory>
#include <optional>

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuSectionHeaderItem.h"
#include "platform/graphics/AttributedString.h"

namespace pf {
class Label;
}

// The header row of a section: the section's title upper-cased in the current locale and
// letter-spaced, a point below the middle of the row. Header items are never enabled, yet their
// rows show at full opacity.
class QVMenuSectionHeaderCell : public QVMenuCell {
    PF_CLASS(QVMenuSectionHeaderCell, QVMenuCell)
public:
    static constexpr double Kerning = 0.5;

    explicit QVMenuSectionHeaderCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& titleView() const { return titleView_; }
    double disabledCellOpacity() const override { return 1.0; }

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    // None without an item.
    static std::optional<pf::AttributedString> attributedTextForItem(const QVMenuSectionHeaderItem* item);

protected:
    void setupCell() override;

private:
    void createTitleView();

    std::shared_ptr<pf::Label> titleView_;
};
