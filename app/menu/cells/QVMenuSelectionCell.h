#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/menu/cells/QVMenuNavigationCell.h"
#include "app/menu/model/QVMenuSelectionItem.h"

// The row of a selection item: a navigation row that also shows the value in force as text,
// right-aligned just before its arrow (tinted in the description colour), and follows every change
// of the value while it shows the item, without a reload of the table.
class QVMenuSelectionCell : public QVMenuNavigationCell {
    PF_CLASS(QVMenuSelectionCell, QVMenuNavigationCell)
public:
    static constexpr double ValueSpacing = 10;

    explicit QVMenuSelectionCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& valueLabel() const { return valueLabel_; }
    std::shared_ptr<QVMenuSelectionItem> selectionItem() const {
        return std::dynamic_pointer_cast<QVMenuSelectionItem>(item());
    }
    void setItem(const std::shared_ptr<QVMenuItem>& item) override;

    // How a value reads on the row: a string as it is, a number in decimal, nothing as nothing.
    static std::string valueDescription(const pf::Value& value);

protected:
    void setupCell() override;

private:
    void createValueLabel();
    void updateValue();
    void updateValueObservation();
    void updateArrowView();

    std::shared_ptr<pf::Label> valueLabel_;
    pf::Observation valueObservation_;
};

// The row of one option of an options screen: its title on the left and a checkmark on the right,
// shown exactly while the setting holds the option's value. Touching an enabled option chooses it
// at once, before the finger lifts: the option's value goes into its `itemValue`, which the
// screen's binding carries to the setting (and so to every other option, whose checkmarks go).
// A disabled option changes nothing, not even its highlight.
class QVMenuSelectionOptionCell : public QVMenuCell {
    PF_CLASS(QVMenuSelectionOptionCell, QVMenuCell)
public:
    explicit QVMenuSelectionOptionCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<pf::ImageView>& checkmarkView() const { return checkmarkView_; }
    std::shared_ptr<QVMenuSelectionOptionItem> optionItem() const {
        return std::dynamic_pointer_cast<QVMenuSelectionOptionItem>(item());
    }

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;

protected:
    void setupCell() override;

private:
    void createTitleLabel();
    void createCheckmarkView();
    void updateTitle();
    void updateValueObservation();
    void choose();

    std::shared_ptr<pf::Label> titleLabel_;
    std::shared_ptr<pf::ImageView> checkmarkView_;
    pf::Observation valueObservation_;
};

// The row of an action item: a button filling the row with the item's title, centred or at the
// left. A press posts the button event with the item's key path and then either asks the screen
// to present the item's confirmation or, without one, runs the action at once. Rows of other
// items that act on a press derive from it and say what they show and what a press does.
class QVMenuActionCell : public QVMenuCell {
    PF_CLASS(QVMenuActionCell, QVMenuCell)
public:
    explicit QVMenuActionCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVMenuTableViewButton>& buttonView() const { return buttonView_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    // Without an item nothing; otherwise the button event with the item's key path, then
    // performAction().
    void buttonPressed();

protected:
    void setupCell() override;
    // Shows the item: its title, colour and alignment.
    virtual void updateButtonView();
    // What a press does once its event is posted.
    virtual void performAction();
    // The title in the item's font, in the colour when there is one, centred or at the left.
    void showTitle(const std::optional<std::string>& title, const std::optional<pf::Color>& color, bool centred);

private:
    void createButtonView();

    std::shared_ptr<QVMenuTableViewButton> buttonView_;
    std::shared_ptr<pf::Label> titleLabel_;
    std::shared_ptr<pf::LayoutConstraint> leftAligned_, centred_;
};
