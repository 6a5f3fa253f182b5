#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/shell/pane/QVMainMenuCellView.h"
#include "platform/ui/containers/TableViewCell.h"

// A feature row of the features pane: a QVMainMenuCellView filling the content view, no selection
// highlight and a clear background. Its icon, colour and title live in the cell view.
class QVMainMenuCell : public pf::TableViewCell {
    PF_CLASS(QVMainMenuCell, pf::TableViewCell)
public:
    explicit QVMainMenuCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVMainMenuCellView>& cellView() const { return cellView_; }

    const std::optional<std::string>& iconName() const { return cellView_->iconName(); }
    void setIconName(std::optional<std::string> name) { cellView_->setIconName(std::move(name)); }
    const std::optional<pf::Color>& iconColor() const { return cellView_->iconColor(); }
    void setIconColor(std::optional<pf::Color> color) { cellView_->setIconColor(std::move(color)); }
    const std::optional<std::string>& title() const { return cellView_->title(); }
    void setTitle(std::optional<std::string> title) { cellView_->setTitle(std::move(title)); }
    bool disabled() const { return disabled_; }
    void setDisabled(bool disabled);

    void layoutSubviews() override;

private:
    void setup();

    std::shared_ptr<QVMainMenuCellView> cellView_;
    bool disabled_ = false;
};
