#pragma once

#include <memory>
#include <string>

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuNavigationItem.h"

namespace pf {
class Image;
class ImageView;
class Label;
}  // namespace pf
class MVImageLoader;
class QVMenuTableViewButton;

// The row of a navigation item: its title on the left and an arrow on the right, inside a button
// that fills the row. A press makes the row the screen's only selected one, posts the button
// event with the item's key path and asks the screen to show the item's target screen, loaded
// anew. The arrow follows the item's arrow mode: always shown, never, or faded in while the row
// is selected.
class QVMenuNavigationCell : public QVMenuCell {
    PF_CLASS(QVMenuNavigationCell, QVMenuCell)
public:
    static constexpr double ArrowFadeDuration = 0.25;

    explicit QVMenuNavigationCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVMenuTableViewButton>& buttonView() const { return buttonView_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<pf::ImageView>& arrowView() const { return arrowView_; }
    std::shared_ptr<QVMenuNavigationItem> navigationItem() const {
        return std::dynamic_pointer_cast<QVMenuNavigationItem>(item());
    }

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    void setSelected(bool selected) override;
    // What a press of the row does.
    virtual void buttonPressed();

    // The arrow image of a mode ("QuarvelMenuNextArrow", "QuarvelMenuSelectedArrow"); none for the
    // never mode.
    static std::optional<std::string> arrowImageName(const QVMenuNavigationArrowMode& mode);

protected:
    void setupCell() override;
    std::shared_ptr<pf::Image> imageNamed(const std::string& name) const;

private:
    void createButtonView();
    void updateTitleLabel();
    void updateArrow();

    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<QVMenuTableViewButton> buttonView_;
    std::shared_ptr<pf::Label> titleLabel_;
    std::shared_ptr<pf::ImageView> arrowView_;
};

// The row of a category item: a navigation row with a white veil (white at 0.2) over it from the
// moment a finger lands until the touch ends in any way, when it fades in a quarter second. A row
// of a disabled item shows at a quarter of full strength (its content view at half, and the
// container inside it at half again) and takes no touches.
class QVMenuCategoryCell : public QVMenuNavigationCell {
    PF_CLASS(QVMenuCategoryCell, QVMenuNavigationCell)
public:
    static constexpr double HighlightFadeDuration = 0.25;

    explicit QVMenuCategoryCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::View>& highlightingView() const { return highlightingView_; }
    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    void buttonDown();
    void buttonUp();

protected:
    void setupCell() override;

private:
    void createHighlightingView();

    std::shared_ptr<pf::View> highlightingView_;
    pf::Observation categoryEnabledObservation_;
};
