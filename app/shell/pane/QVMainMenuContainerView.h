#pragma once

#include <memory>

#include "app/feature/model/QVFeatureType.h"
#include "app/foundation/views/QVView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/containers/TableView.h"

namespace pf {
class VisualEffectView;
}
class QVMainMenuContainerView;
class QVMainMenuDataSource;
class QVMainMenuTableView;

class QVMainMenuContainerViewDelegate {
public:
    virtual ~QVMainMenuContainerViewDelegate() = default;
    // An enabled feature row was pressed.
    virtual void mainMenuContainer(QVMainMenuContainerView& container, QVFeatureType featurePressed) = 0;
};

// The moving content of the features pane: a blurred, tinted background that reaches 200 points
// past the docking edge (it fills the gap the rubber band opens there) and, above it, the list of
// categories and features. Pressing an enabled feature tells the delegate; a disabled one only
// deselects. Made with make(), which builds the content once; main thread only.
class QVMainMenuContainerView : public QVView, public pf::TableViewDelegate {
public:
    static constexpr double kWiderBackgroundExtent = 200;
    static constexpr double kTintAlpha = 0.85;

    // Loads the pane's model from the bundle (the main bundle when none is given).
    static std::shared_ptr<QVMainMenuContainerView> make(const pf::Rect& frame = pf::Rect::zero(),
                                                         std::optional<pf::Bundle> bundle = std::nullopt);
    explicit QVMainMenuContainerView(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVMainMenuContainerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVMainMenuContainerViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<pf::View>& widerBackgroundView() const { return widerBackgroundView_; }
    const std::shared_ptr<pf::VisualEffectView>& blurEffectView() const { return blurEffectView_; }
    const std::shared_ptr<pf::View>& tintView() const { return tintView_; }
    const std::shared_ptr<QVMainMenuTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<QVMainMenuDataSource>& dataSource() const { return dataSource_; }

    std::optional<double> heightForRowAtIndexPath(pf::TableView&, pf::IndexPath) override;
    std::optional<double> heightForHeaderInSection(pf::TableView&, long section) override;
    std::shared_ptr<pf::CollectionReusableView> viewForHeaderInSection(pf::TableView&, long section) override;
    void didSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;

    void layoutSubviews() override;

private:
    // The height of a header and of a row in the list: the screen's cell height, or less where the
    // pane is too short for every category.
    static double cellHeight(const pf::TableView& table);
    static constexpr double kSmallestCellHeight = 44;

    void setup(std::optional<pf::Bundle> bundle);
    void createWiderBackgroundView();
    void createBlurEffect();
    void createMenuTableView(std::optional<pf::Bundle> bundle);

    std::weak_ptr<QVMainMenuContainerViewDelegate> delegate_;
    std::shared_ptr<pf::View> widerBackgroundView_;
    std::shared_ptr<pf::VisualEffectView> blurEffectView_;
    std::shared_ptr<pf::View> tintView_;
    std::shared_ptr<QVMainMenuTableView> tableView_;
    std::shared_ptr<QVMainMenuDataSource> dataSource_;
};
