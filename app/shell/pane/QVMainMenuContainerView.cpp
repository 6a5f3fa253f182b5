#include "app/shell/pane/QVMainMenuContainerView.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/shell/pane/QVMainMenuCell.h"
#include "app/shell/pane/QVMainMenuCellView.h"
#include "app/shell/pane/QVMainMenuDataSource.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/CollectionReusableView.h"
#include "platform/ui/widgets/VisualEffectView.h"

namespace {

// A category header as the table takes it: a reusable view that the header line fills.
class QVMainMenuHeaderView : public pf::CollectionReusableView {
public:
    explicit QVMainMenuHeaderView(std::shared_ptr<QVMainMenuCellView> line) : line_(std::move(line)) {
        addSubview(line_);
    }
    void layoutSubviews() override { line_->setFrame(bounds()); }

private:
    std::shared_ptr<QVMainMenuCellView> line_;
};

}  // namespace

std::shared_ptr<QVMainMenuContainerView> QVMainMenuContainerView::make(const pf::Rect& frame,
                                                                       std::optional<pf::Bundle> bundle) {
    auto container = std::make_shared<QVMainMenuContainerView>(frame);
    container->setup(std::move(bundle));
    return container;
}

QVMainMenuContainerView::QVMainMenuContainerView(const pf::Rect& frame) : QVView(frame) {}

void QVMainMenuContainerView::setup(std::optional<pf::Bundle> bundle) {
    createWiderBackgroundView();
    createBlurEffect();
    createMenuTableView(std::move(bundle));
}

void QVMainMenuContainerView::createWiderBackgroundView() {
    widerBackgroundView_ = pf::View::make();
    addSubview(widerBackgroundView_);
}

void QVMainMenuContainerView::createBlurEffect() {
    blurEffectView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Light);
    widerBackgroundView_->addSubview(blurEffectView_);
    tintView_ = pf::View::make();
    tintView_->setBackgroundColor(qv_backgroundColor().withAlpha(kTintAlpha));
    blurEffectView_->contentView()->addSubview(tintView_);
}

void QVMainMenuContainerView::createMenuTableView(std::optional<pf::Bundle> bundle) {
    dataSource_ = QVMainMenuDataSource::make(std::move(bundle));
    tableView_ = QVMainMenuTableView::make();
    tableView_->registerCellClass(QVMainMenuCell::staticClass(), kQVMainMenuCellReuseIdentifier);
    tableView_->setExternalDataSource(dataSource_);
    tableView_->setExternalDelegate(std::static_pointer_cast<QVMainMenuContainerView>(shared_from_this()));
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setShowsVerticalScrollIndicator(false);
    addSubview(tableView_);
}

void QVMainMenuContainerView::layoutSubviews() {
    QVView::layoutSubviews();
    const pf::Rect b = bounds();
    const bool dockedLeft = traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact;
    widerBackgroundView_->setFrame(pf::Rect::make(dockedLeft ? b.minX() - kWiderBackgroundExtent : b.minX(), b.minY(),
                                                  b.size.width + kWiderBackgroundExtent, b.size.height));
    blurEffectView_->setFrame(widerBackgroundView_->bounds());
    tintView_->setFrame(blurEffectView_->contentView()->bounds());
    tableView_->setFrame(b);
}

double QVMainMenuContainerView::cellHeight(const pf::TableView& table) {
    const pf::Screen& screen = *pf::Screen::mainScreen();
    const double height = qv_mainMenuCellHeight(screen);
    // Every category shows in the closed list: where the pane is shorter than the categories at the
    // screen's cell height (it ends above the state bar), the cells shrink to fit it, down to a
    // size a finger still hits; below that the list scrolls.
    const long sections = table.numberOfSections();
    const double room = table.bounds().size.height - 2 * qv_mainMenuPadding(screen);
    if (sections <= 0 || room <= 0) return height;
    return std::clamp(room / double(sections), std::min(height, kSmallestCellHeight), height);
}

std::optional<double> QVMainMenuContainerView::heightForRowAtIndexPath(pf::TableView& table, pf::IndexPath) {
    return cellHeight(table);
}

std::optional<double> QVMainMenuContainerView::heightForHeaderInSection(pf::TableView& table, long) {
    return cellHeight(table);
}

std::shared_ptr<pf::CollectionReusableView> QVMainMenuContainerView::viewForHeaderInSection(pf::TableView& table,
                                                                                            long section) {
    auto header = std::make_shared<QVMainMenuHeaderView>(dataSource_->viewForHeaderInSection(section));
    header->setFrame(pf::Rect::make(0, 0, table.bounds().size.width, cellHeight(table)));
    return header;
}

void QVMainMenuContainerView::didSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) {
    table.deselectRow(path, true);
    if (dataSource_->isItemDisabledAtIndexPath(path)) return;
    const auto featureType = dataSource_->featureTypeForIndexPath(path);
    MVAssert(featureType, "Got nil featureType from data source");
    if (auto delegate = delegate_.lock()) delegate->mainMenuContainer(*this, *featureType);
}
