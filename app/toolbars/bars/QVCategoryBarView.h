#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/foundation/views/QVView.h"
#include "platform/runtime/Observation.h"

class QVCategoryBarView;
class QVHighlightingButton;

// What the owner of a category bar hears. Every method is optional: a delegate that reports the
// selection of a new category (implementsDidSelectCategory) also lets the bar post the
// button-pressed event for it.
class QVCategoryBarViewDelegate {
public:
    virtual ~QVCategoryBarViewDelegate() = default;
    virtual void categoryBarViewDidSelectCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr&) {}
    virtual void categoryBarViewWillDeselectCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr&) {}
    virtual void categoryBarViewDidSelectSelectedCategory(QVCategoryBarView&, const QVFeatureItemCollectionPtr&) {}
    virtual bool implementsDidSelectCategory() const { return false; }
};

// The strip of equally sized buttons, one per category of a feature, with which the user switches
// the bottom toolbars. A row (first category at the left) in vertically regular traits, a column
// (first category at the bottom, titles turned a quarter counter-clockwise) in vertically compact
// ones. Titles are the categories' localized titles in upper case and follow their changes.
//
// The bar's subviews are exactly its buttons, in category order; each button carries its category
// as object tag, which is how a category finds its button.
class QVCategoryBarView : public QVView {
public:
    // A title too long for its tab breaks into two lines, then shrinks down to this share of
    // the bar's font. Every tab shows its title at one size: the size the least roomy title fits.
    static constexpr int kTitleLines = 2;
    static constexpr double kTitleMinimumScale = 0.7;
    static std::shared_ptr<QVCategoryBarView> make();
    QVCategoryBarView() = default;

    const std::vector<QVFeatureItemCollectionPtr>& categories() const { return categories_; }
    // Every element must be a collection (parameter assertion). Rebuilds every button; the stored
    // selection stays, but the new buttons all start unselected.
    void setCategories(const std::vector<QVFeatureItemPtr>& categories);

    const QVFeatureItemCollectionPtr& selectedCategory() const { return selectedCategory_; }
    // Stores the category only.
    void setSelectedCategory(QVFeatureItemCollectionPtr category) { selectedCategory_ = std::move(category); }
    // With callDelegate false only stores the category. With true: pressing the selected category
    // again only tells the delegate so; another category deselects the stored one's button,
    // selects its own and is reported (and posted as a button-pressed event).
    void setSelectedCategory(const QVFeatureItemCollectionPtr& category, bool callDelegate);
    // The category's button must exist (parameter assertion).
    void setCategory(const QVFeatureItemCollectionPtr& category, bool selected);
    // The buttons' action.
    void categoryPressed(QVHighlightingButton& button);

    const std::optional<pf::Color>& highlightedCategoryColor() const { return highlightedCategoryColor_; }
    void setHighlightedCategoryColor(std::optional<pf::Color> color);
    const std::optional<pf::Color>& normalCategoryColor() const { return normalCategoryColor_; }
    void setNormalCategoryColor(std::optional<pf::Color> color);

    std::shared_ptr<QVCategoryBarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCategoryBarViewDelegate>& delegate) { delegate_ = delegate; }

    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void layoutSubviews() override;
    void updateButtonsOrientation();
    void updateTitleForCategory(const QVFeatureItemCollectionPtr& category);

private:
    std::weak_ptr<QVCategoryBarView> weakSelf() const;
    void setupCategoryButtons();
    void observeCategoriesTitles();
    std::shared_ptr<QVHighlightingButton> categoryButtonWithCategory(const QVFeatureItemCollectionPtr& category);
    void equallySizeButtons();
    void updateButtonsColor();
    void shareTitleSize();

    std::vector<QVFeatureItemCollectionPtr> categories_;
    QVFeatureItemCollectionPtr selectedCategory_;
    std::optional<pf::Color> highlightedCategoryColor_, normalCategoryColor_;
    std::weak_ptr<QVCategoryBarViewDelegate> delegate_;
    // Title observations outlive a change of categories: a title update for a category without a
    // button finds none and changes nothing.
    std::vector<pf::Observation> titleObservations_;
};
