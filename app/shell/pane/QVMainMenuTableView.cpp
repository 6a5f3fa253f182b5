#include "app/shell/pane/QVMainMenuTableView.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/shell/pane/QVMainMenuDataSource.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/CollectionReusableView.h"
#include "platform/ui/input/TapGestureRecognizer.h"

// What the platform table talks to: rows only for the open section, everything else passed on to
// the owner's data source and delegate, and a tap recognizer on every header.
class QVMainMenuTableView::Forwarder : public pf::TableViewDataSource, public pf::TableViewDelegate {
public:
    explicit Forwarder(QVMainMenuTableView& table) : table_(table) {}

    long numberOfSections(pf::TableView& table) override {
        auto source = table_.externalDataSource();
        return source ? source->numberOfSections(table) : 0;
    }
    long numberOfRowsInSection(pf::TableView& table, long section) override {
        auto source = table_.externalDataSource();
        return source && section == table_.openedSection_ ? source->numberOfRowsInSection(table, section) : 0;
    }
    std::shared_ptr<pf::TableViewCell> cellForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override {
        auto source = table_.externalDataSource();
        return source ? source->cellForRowAtIndexPath(table, path) : nullptr;
    }
    std::optional<std::string> titleForHeaderInSection(pf::TableView& table, long section) override {
        auto source = table_.externalDataSource();
        return source ? source->titleForHeaderInSection(table, section) : std::nullopt;
    }

    std::optional<double> heightForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override {
        auto delegate = table_.externalDelegate();
        return delegate ? delegate->heightForRowAtIndexPath(table, path) : std::nullopt;
    }
    std::optional<double> heightForHeaderInSection(pf::TableView& table, long section) override {
        auto delegate = table_.externalDelegate();
        if (!delegate) return 0.0;
        auto height = delegate->heightForHeaderInSection(table, section);
        return height ? height : std::optional<double>(0.0);
    }
    std::shared_ptr<pf::CollectionReusableView> viewForHeaderInSection(pf::TableView& table, long section) override {
        auto delegate = table_.externalDelegate();
        auto view = delegate ? delegate->viewForHeaderInSection(table, section) : nullptr;
        if (!view) return nullptr;
        for (const auto& recognizer : view->gestureRecognizers())
            if (std::dynamic_pointer_cast<pf::TapGestureRecognizer>(recognizer)) return view;
        table_.addTapGestureRecognizerToView(*view);
        view->setTag(section);
        return view;
    }
    bool shouldHighlightRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override {
        auto delegate = table_.externalDelegate();
        return !delegate || delegate->shouldHighlightRowAtIndexPath(table, path);
    }
    std::optional<pf::IndexPath> willSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override {
        auto delegate = table_.externalDelegate();
        return delegate ? delegate->willSelectRowAtIndexPath(table, path) : std::optional<pf::IndexPath>(path);
    }
    void didSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override {
        if (auto delegate = table_.externalDelegate()) delegate->didSelectRowAtIndexPath(table, path);
    }
    void didDeselectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override {
        if (auto delegate = table_.externalDelegate()) delegate->didDeselectRowAtIndexPath(table, path);
    }
    void willDisplayCell(pf::TableView& table, pf::TableViewCell& cell, pf::IndexPath path) override {
        if (auto delegate = table_.externalDelegate()) delegate->willDisplayCell(table, cell, path);
    }
    void didEndDisplayingCell(pf::TableView& table, pf::TableViewCell& cell, pf::IndexPath path) override {
        if (auto delegate = table_.externalDelegate()) delegate->didEndDisplayingCell(table, cell, path);
    }

private:
    QVMainMenuTableView& table_;
};

std::shared_ptr<QVMainMenuTableView> QVMainMenuTableView::make(const pf::Rect& frame) {
    return std::make_shared<QVMainMenuTableView>(frame);
}

QVMainMenuTableView::QVMainMenuTableView(const pf::Rect& frame)
    : pf::TableView(frame), forwarder_(std::make_shared<Forwarder>(*this)) {
    setSeparatorStyle(pf::TableViewSeparatorStyle::None);
    setBackgroundColor(pf::Color::clear());
}

QVMainMenuTableView::~QVMainMenuTableView() = default;

void QVMainMenuTableView::setExternalDelegate(const std::shared_ptr<pf::TableViewDelegate>& delegate) {
    if (delegate == externalDelegate_.lock()) return;
    externalDelegate_ = delegate;
    setDelegate(delegate ? std::shared_ptr<pf::TableViewDelegate>(forwarder_) : nullptr);
}

void QVMainMenuTableView::setExternalDataSource(const std::shared_ptr<pf::TableViewDataSource>& dataSource) {
    if (dataSource == externalDataSource_.lock()) return;
    openedSection_ = kNotFound;
    sectionBeingToggled_ = kNotFound;
    externalDataSource_ = dataSource;
    setDataSource(dataSource ? std::shared_ptr<pf::TableViewDataSource>(forwarder_) : nullptr);
}

std::vector<pf::IndexPath> QVMainMenuTableView::indexPathsForRowsInSection(long section) const {
    std::vector<pf::IndexPath> paths;
    auto source = externalDataSource();
    if (section == kNotFound || !source) return paths;
    const long count = source->numberOfRowsInSection(const_cast<QVMainMenuTableView&>(*this), section);
    for (long row = 0; row < count; ++row) paths.push_back(pf::IndexPath{section, row});
    return paths;
}

bool QVMainMenuTableView::toggleSection(long section, bool animated) {
    MVParameterAssert(0 <= section && section < numberOfSections(), "0 <= section && section < self.numberOfSections");
    if (sectionBeingToggled_ != kNotFound && sectionBeingToggled_ != section) return false;
    sectionBeingToggled_ = section;
    std::weak_ptr<pf::Object> weakSelf = weak_from_this();
    auto done = [this, weakSelf](bool) {
        if (weakSelf.lock()) sectionBeingToggled_ = kNotFound;
    };
    if (section == openedSection_)
        closeSection(section, animated, done);
    else
        openSection(section, animated, done);
    if (!animated) sectionBeingToggled_ = kNotFound;
    return true;
}

void QVMainMenuTableView::closeSection(long section, bool animated, std::function<void(bool)> completion) {
    openedSection_ = kNotFound;
    const auto paths = indexPathsForRowsInSection(section);
    const auto animation = animated ? pf::TableViewRowAnimation::Fade : pf::TableViewRowAnimation::None;
    auto update = [&] { performBatchUpdates([&] { deleteRows(paths, animation); }, std::move(completion)); };
    if (animated)
        update();
    else
        pf::View::performWithoutAnimation(update);
}

void QVMainMenuTableView::openSection(long section, bool animated, std::function<void(bool)> completion) {
    const auto oldPaths = indexPathsForRowsInSection(openedSection_);
    const auto newPaths = indexPathsForRowsInSection(section);
    openedSection_ = section;
    const auto animation = animated ? pf::TableViewRowAnimation::Fade : pf::TableViewRowAnimation::None;
    auto update = [&] {
        performBatchUpdates(
            [&] {
                insertRows(newPaths, animation);
                deleteRows(oldPaths, animation);
            },
            std::move(completion));
    };
    if (animated)
        update();
    else
        pf::View::performWithoutAnimation(update);
    // A category whose rows run past the visible area scrolls up to show its last row.
    if (!newPaths.empty()) {
        layoutIfNeeded();
        const pf::Rect sectionRect = rectForHeaderInSection(section).unionWith(rectForRowAtIndexPath(newPaths.back()));
        const pf::Rect visible = bounds();
        if (!visible.contains(sectionRect))
            setContentOffset({contentOffset().x, rectForRowAtIndexPath(newPaths.back()).maxY() - visible.size.height},
                             true);
    }
}

void QVMainMenuTableView::addTapGestureRecognizerToView(pf::View& view) {
    auto recognizer = pf::TapGestureRecognizer::make();
    recognizer->setNumberOfTapsRequired(1);
    recognizer->setNumberOfTouchesRequired(1);
    recognizer->addTarget(shared_from_this(), [this](pf::GestureRecognizer& tap) {
        if (auto header = tap.view()) headerTapped(header->tag());
    });
    view.addGestureRecognizer(recognizer);
}

void QVMainMenuTableView::headerTapped(long section) {
    if (!toggleSection(section, true)) return;
    if (auto source = std::dynamic_pointer_cast<QVMainMenuDataSource>(externalDataSource()))
        QVEventBus::post(QVButtonPressedEvent::button("Menu." + source->nameForSection(section), 2));
}

void QVMainMenuTableView::layoutSubviews() {
    const double padding = qv_mainMenuPadding(*pf::Screen::mainScreen());
    const double width = bounds().size.width;
    if (padding != padding_ || width != paddedWidth_) {
        // The blank bands above the first and below the last category are insets of the content;
        // a list not scrolled into its categories shows the whole top band.
        padding_ = padding;
        paddedWidth_ = width;
        pf::EdgeInsets inset = contentInset();
        inset.top = padding;
        inset.bottom = padding;
        setContentInset(inset);
        if (contentOffset().y <= 0) setContentOffset({contentOffset().x, -padding});
    }
    // The cells' height follows the list's own height (see the container's cellHeight).
    if (bounds().size.height != laidOutHeight_) {
        laidOutHeight_ = bounds().size.height;
        collectionViewLayout()->invalidateLayout();
    }
    pf::TableView::layoutSubviews();
}
