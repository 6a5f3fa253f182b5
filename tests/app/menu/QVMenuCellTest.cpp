/*
 * Checks menu rows by building items in code or from JSON text, handing them to cells directly or
 * through a data source and table, and reading back frames, colours, captions and bus events. The
 * fixture replaces two process-wide settings, the device profile and the default injector, and
 * puts both back afterwards. Tests choose a screen before they make cells, because side paddings
 * and the window depend on it. Table tests register the cell classes before the data source is set
 * and then force a layout, so that rows exist to be asked for. Item changes must reach a shown
 * cell at once, and must stop reaching it after reuse.
 */
#include "app/menu/cells/QVMenuCell.h"

#include <cmath>

#include <fstream>

#include "MVKit/MVException.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/controls/QVSwitch.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/menu/cells/QVMenuDescriptionCell.h"
#include "app/menu/cells/QVMenuFlexibleCell.h"
#include "app/menu/cells/QVMenuImageCell.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "platform/ui/widgets/ImageView.h"
#include "app/menu/cells/QVMenuSliderCell.h"
#include "app/menu/cells/QVMenuSwitchCell.h"
#include "app/menu/cells/QVMenuTableViewButton.h"
#include "app/foundation/utilities/QVTimer.h"
#include "app/controls/QVSlider.h"
#include "app/menu/model/QVMenuFlexibleItem.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "app/menu/cells/QVMenuLabelCell.h"
#include "app/menu/cells/QVMenuSectionHeaderCell.h"
#include "app/menu/model/QVMenuSectionHeaderItem.h"
#include "app/menu/model/QVMenuSeparatorItem.h"
#include "platform/ui/widgets/Label.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// A plain row drawn by the base cell, with a height the file chooses.
class QVMenuTestPlainItem : public QVMenuItem {
    PF_CLASS(QVMenuTestPlainItem, QVMenuItem)
public:
    // The class is given by name, and the data source turns the name into a class. Generated
    // separator rows lead to the same cell class, as the cell class test shows.
    std::string cellClassName() const override { return "QVMenuCell"; }
};

// A row that names a class that is no menu cell.
class QVMenuTestStrayItem : public QVMenuItem {
    PF_CLASS(QVMenuTestStrayItem, QVMenuItem)
public:
    // The name belongs to a class that SetUp registers, so looking it up succeeds and the refusal
    // comes from the check that it derives from the menu cell, not from an unknown name.
    std::string cellClassName() const override { return "QVMenuTestPlainItem"; }
};

// Counts what cells ask of their screen.
struct QVMenuTestCellDelegate : QVMenuCellDelegate {
    void menuCellShouldPresentViewController(QVMenuCell&, const std::shared_ptr<pf::ViewController>&) override {}
    void menuCellShouldDismissViewController(QVMenuCell&) override {}
    // Keeps the item rather than the cell, since a cell may later show another item. The length of
    // the list is the number of reload requests, and an item appears once per request.
    void menuCellDidInvalidateLayout(QVMenuCell& cell) override { invalidated.push_back(cell.item()); }
    void menuCellShouldBeSelected(QVMenuCell&, bool) override {}
    std::vector<std::shared_ptr<QVMenuItem>> invalidated;
};

// Records the button events with the value of the watched switch item when each arrives.
class QVMenuTestBusRecorder : public pf::Object {
    PF_CLASS(QVMenuTestBusRecorder, pf::Object)
public:
    // May stay null; the events are then recorded with false.
    std::shared_ptr<QVMenuSwitchItem> watched;
    std::vector<std::pair<std::string, bool>> events;
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) {
        // The value is read while the event is being delivered, which is what lets a test tell an
        // event posted before the write from one posted after it.
        events.emplace_back(e->keyPath(), watched && watched->value());
    }
};

// Records the key paths of the button events.
class QVMenuTestKeyPathRecorder : public pf::Object {
    PF_CLASS(QVMenuTestKeyPathRecorder, pf::Object)
public:
    std::vector<std::string> keyPaths;
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) { keyPaths.push_back(e->keyPath()); }
};

// A screen whose "size" slider has captions of its own, except near the low end.
class QVMenuTestSliderScreenModel : public QVMenuModel {
    PF_CLASS(QVMenuTestSliderScreenModel, QVMenuModel)
public:
    static void describe(pf::ClassDescription<QVMenuTestSliderScreenModel>& d) {
        // The handler's name starts with the item's key, which ties it to the "size" slider alone.
        // An empty value means no caption: 0.05 gives none, 0.2 gives "Small", and 0.5 itself
        // already gives "Large".
        d.handler("sizePresentableValue:", [](QVMenuTestSliderScreenModel&, double x) {
            return x < 0.1 ? pf::Value() : pf::Value(x < 0.5 ? std::string("Small") : std::string("Large"));
        });
    }
};

// Holds what the tests share: a window on a chosen screen, a folder with the JSON screen, and the
// former profile and injector. A test calls useScreen before show, because show puts its root view
// into the window made there.
class QVMenuCellTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // Copied before any test changes the profile: useScreen builds its screens from this copy
        // and TearDown restores it.
        saved_ = *pf::DeviceProfile::current();
        QVMenuRegisterClasses();
        // JSON text names item types by string, so these classes have to be registered before load
        // is called. The slider screen model is registered along with the test items.
        pf::registerClasses<QVMenuTestPlainItem, QVMenuTestStrayItem, QVMenuTestSliderScreenModel>();
        previousInjector_ = pf::Injector::defaultInjector();
        // The former injector was saved just above. A test that needs further bindings installs an
        // injector of its own, and TearDown undoes that too, since it restores the saved one
        // whatever is current.
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>()}));
    }
    void TearDown() override {
        // The window goes first, while the test's injector and device profile are still in place
        // for anything its views do when they are released. The profile is put back last, after
        // the base fixture has finished.
        window_.reset();
        pf::Injector::setDefaultInjector(previousInjector_);
        qvtest::UITest::TearDown();
        pf::DeviceProfile::setCurrent(saved_);
    }

    // A portrait screen of that height and a key window of `widthShare` of its width.
    void useScreen(double height, double widthShare = 1) {
        // Starts from the saved profile, not the current one, so a test may call this repeatedly,
        // as the padding test does, without one screen's settings leaking into the next.
        pf::DeviceProfile p = saved_;
        // Heights from 1024 count as pads with a 3:4 screen, lower ones as phones with a 9:16
        // screen. So 1024 gives a width of 768 and 667 gives 375.1875.
        const bool pad = height >= 1024;
        p.idiom = pad ? pf::UserInterfaceIdiom::Pad : pf::UserInterfaceIdiom::Phone;
        p.screenSize = {pad ? height * 0.75 : height * 0.5625, height};
        pf::DeviceProfile::setCurrent(p);
        window_ = pf::Window::make();
        window_->makeKeyAndVisible();
        // The window may be narrower than the screen, which is how a split screen is imitated: a
        // share of 0.4 on a 768 point wide pad leaves a window 307.2 points wide.
        window_->setFrame(pf::Rect::make(0, 0, p.screenSize.width * widthShare, height));
    }

    // Model must be QVMenuModel or derive from it. The class passed to modelNamed is the one the
    // result is cast to, and the cast itself is unchecked, so the two have to stay the same.
    template <class Model = QVMenuModel>
    std::shared_ptr<Model> load(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file. A second call in one test overwrites the same file;
        // models loaded earlier have already been built.
        std::ofstream(bundle_.path() / "Screen.json") << text;
        return std::static_pointer_cast<Model>(
            QVMenuModel::modelNamed(QVMTLLoader(pf::Bundle::atPath(bundle_.path())), "Screen", Model::staticClass()).value());
    }
    // The model's rows in a phone-wide table filling the window, laid out.
    std::shared_ptr<pf::TableView> show(const std::shared_ptr<QVMenuModel>& model) {
        // Kept in a member so that it outlives this call and tests can ask it for the row of an
        // item. A later call replaces it.
        source_ = std::make_shared<QVMenuDataSource>(model);
        auto root = pf::View::make();
        window_->setRootView(root);
        auto table = pf::TableView::make(pf::Rect::make(0, 0, 375, 667));
        // Comes before the data source is set, so the table knows the cell classes by the time it
        // asks for rows. It is an EXPECT because a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(source_->registerCellClasses(*table));
        table->setDataSource(source_);
        root->addSubview(table);
        // Lays out from the window down, so the table has its rows and cells when the caller
        // receives it.
        window_->layoutIfNeeded();
        return table;
    }
    std::shared_ptr<QVMenuDataSource> source_;

    // A height of 0 makes a self-sizing row, which gets no height constraint; any other height
    // used here is fixed by one.
    static std::shared_ptr<QVMenuTestPlainItem> plainItem(double height) {
        auto item = std::make_shared<QVMenuTestPlainItem>();
        item->setHeight(height);
        return item;
    }

    // Counts constraints that give the content view a constant height. Those relating its height
    // to another view have a second item and are left out. A result above one would mean that a
    // former item's constraint was left behind.
    static std::size_t heightConstraints(const QVMenuCell& cell) {
        std::size_t n = 0;
        for (const auto& c : cell.contentView()->constraints())
            if (c->firstItem() == cell.contentView().get() && c->firstAttribute() == pf::LayoutAttribute::Height &&
                !c->secondItem())
                ++n;
        return n;
    }

    std::shared_ptr<pf::Window> window_;
    // A copy rather than a pointer, so setCurrent cannot change it.
    pf::DeviceProfile saved_;
    std::shared_ptr<pf::Injector> previousInjector_;
    qvtest::TemporaryDirectory bundle_{"quarvel-menu-cells"};
};

// The cell is 300 points wide in each case and is not put into the window, so differing insets can
// only come from the screen and its key window. The limit lies between the shares 0.5 and 0.4 of
// the 768 point pad, that is between windows of 384 and 307.2 points.
TEST_F(QVMenuCellTest, SidePaddingsFollowTheScreenAndTheSplitScreenMode) {
    struct Case {
        double height, widthShare, left, right;
    };
    // Every phone 15/15; pads 20/19 in full screen and the wide splits, 16/15 in the narrow ones.
    for (const Case& c : {Case{568, 1, 15, 15}, Case{736, 1, 15, 15}, Case{1024, 1, 20, 19}, Case{1024, 0.7, 20, 19},
                          Case{1024, 0.5, 20, 19}, Case{1024, 0.4, 16, 15}, Case{1024, 0.3, 16, 15},
                          Case{1366, 1, 20, 19}, Case{1366, 0.3, 16, 15}}) {
        SCOPED_TRACE(testing::Message() << c.height << " at " << c.widthShare);
        useScreen(c.height, c.widthShare);
        auto cell = std::make_shared<QVMenuCell>(pf::Rect::make(0, 0, 300, 44));
        EXPECT_EQ(cell->contentInsets(), (pf::EdgeInsets{0, c.left, 0, c.right}));
        cell->layoutIfNeeded();
        // The container takes what the insets leave. On a full pad screen it starts at 20 and is
        // 300 - 20 - 19 = 261 points wide; on a phone it starts at 15 and is 270 wide.
        EXPECT_EQ(cell->containerView()->frame(), pf::Rect::make(c.left, 0, 300 - c.left - c.right, 44));
    }
}

TEST_F(QVMenuCellTest, HeightConstraintFollowsTheItemAndSelfSizingRowsHaveNone) {
    useScreen(667);
    // The starting height of 10 differs from the heights of all the items used below, so a fitted
    // height of 44 can only come from the constraint.
    auto cell = std::make_shared<QVMenuCell>(pf::Rect::make(0, 0, 320, 10));
    auto selfSizing = plainItem(0), fixed = plainItem(44);
    cell->setItem(selfSizing);
    EXPECT_EQ(cell->cellHeightConstraint(), nullptr);
    EXPECT_EQ(heightConstraints(*cell), 0u);
    cell->setItem(fixed);
    ASSERT_NE(cell->cellHeightConstraint(), nullptr);
    EXPECT_EQ(heightConstraints(*cell), 1u);
    // The width of 320 is required, while the height of 0 is only a weak wish. The answer is
    // therefore the smallest height that the constraints allow, here the fixed 44.
    EXPECT_EQ(cell->systemLayoutSizeFittingSize({320, 0}, pf::LayoutPriorityRequired, pf::LayoutPriorityFittingSizeLevel)
                  .height,
              44);
    // The same item again adds nothing.
    cell->setItem(fixed);
    EXPECT_EQ(heightConstraints(*cell), 1u);
    // Moving from one fixed height to another must leave a single constraint with the new
    // constant. A leftover 44 beside the 30 would make the layout contradict itself.
    cell->setItem(plainItem(30));
    EXPECT_EQ(heightConstraints(*cell), 1u);
    EXPECT_EQ(cell->cellHeightConstraint()->constant(), 30);
    // The way back to a self-sizing row has to remove the constraint, not set it to 0, which would
    // collapse the row.
    cell->setItem(selfSizing);
    EXPECT_EQ(heightConstraints(*cell), 0u);
}

TEST_F(QVMenuCellTest, DisabledItemDimsAndStopsTouchesAndReuseDropsEverything) {
    useScreen(667);
    auto cell = std::make_shared<QVMenuCell>(pf::Rect::make(0, 0, 320, 44));
    auto item = plainItem(44);
    item->setBackgroundColor(pf::Color::rgba(1, 0, 0, 0.5));
    cell->setItem(item);
    EXPECT_EQ(cell->contentView()->backgroundColor(), pf::Color::rgba(1, 0, 0, 0.5));
    EXPECT_EQ(cell->containerView()->alpha(), 1);
    // The cell already shows the item, so the dimming has to come from its observation of the item
    // and not from setItem.
    item->setEnabled(false);
    EXPECT_DOUBLE_EQ(cell->containerView()->alpha(), 0.5);
    EXPECT_FALSE(cell->containerView()->isUserInteractionEnabled());
    // Both the container and the cell itself stop taking touches, so a row cannot be pressed
    // beside its container either.
    EXPECT_FALSE(cell->isUserInteractionEnabled());
    item->setEnabled(true);
    EXPECT_EQ(cell->containerView()->alpha(), 1);
    EXPECT_TRUE(cell->isUserInteractionEnabled());

    // An item disabled before it is shown dims at once.
    auto disabled = plainItem(44);
    disabled->setEnabled(false);
    cell->setItem(disabled);
    EXPECT_DOUBLE_EQ(cell->containerView()->alpha(), 0.5);
    // The former item no longer reaches the cell.
    item->setEnabled(false);
    // The two items are kept in opposite states, so the opacity tells which one the cell follows.
    // Here the former item is disabled and the shown one enabled, and the result must be 1.
    disabled->setEnabled(true);
    EXPECT_EQ(cell->containerView()->alpha(), 1);
    // The states are swapped, and the result must now be 0.5. Together the two checks rule out a
    // cell that follows both items or neither.
    item->setEnabled(true);
    disabled->setEnabled(false);
    EXPECT_DOUBLE_EQ(cell->containerView()->alpha(), 0.5);

    struct NoDelegate : QVMenuCellDelegate {
        void menuCellShouldPresentViewController(QVMenuCell&, const std::shared_ptr<pf::ViewController>&) override {}
        void menuCellShouldDismissViewController(QVMenuCell&) override {}
        void menuCellDidInvalidateLayout(QVMenuCell&) override {}
        void menuCellShouldBeSelected(QVMenuCell&, bool) override {}
    };
    // The test holds the delegate itself until the end, so the null delegate seen after reuse is
    // the work of prepareForReuse and not of a delegate that has gone.
    auto delegate = std::make_shared<NoDelegate>();
    cell->setDelegate(delegate);
    cell->prepareForReuse();
    EXPECT_EQ(cell->delegate(), nullptr);
    EXPECT_EQ(cell->item(), nullptr);
    EXPECT_EQ(cell->cellHeightConstraint(), nullptr);
    EXPECT_EQ(heightConstraints(*cell), 0u);
    EXPECT_FALSE(cell->contentView()->backgroundColor().has_value());
    EXPECT_FALSE(cell->observesEnabled());
    // The item is already disabled, so it is enabled first to make the second call a real change.
    // The reused cell was reset to full opacity and must stay there.
    disabled->setEnabled(true);
    disabled->setEnabled(false);
    EXPECT_EQ(cell->containerView()->alpha(), 1);
}

TEST_F(QVMenuCellTest, DataSourceRowsAreTheSectionsItemsWithTheGeneratedOnes) {
    useScreen(667);
    // Section "a" asks for a header and a footer by giving their heights, while the other two give
    // none. Section "empty" has no items, and "b" has a single one, so neither needs a separator.
    auto model = load(R"({"sections": [
        {"key": "a", "headerHeight": 20, "footerHeight": 8, "items": [
            {"type": "QVMenuTestPlainItem", "key": "one"}, {"type": "QVMenuTestPlainItem", "key": "two"},
            {"type": "QVMenuTestPlainItem", "key": "three"}]},
        {"key": "empty", "items": []},
        {"key": "b", "items": [{"type": "QVMenuTestPlainItem", "key": "four", "height": 0}]}]})");
    QVMenuDataSource source(model);
    pf::TableView& table = *pf::TableView::make();
    EXPECT_EQ(source.numberOfSections(table), 3);
    // Header, item, separator, item, separator, item, footer.
    EXPECT_EQ(source.numberOfRowsInSection(table, 0), 7);
    // A section without items and without header or footer heights has no rows, yet it still
    // counts as a section, so the indexes of the sections after it do not shift.
    EXPECT_EQ(source.numberOfRowsInSection(table, 1), 0);
    EXPECT_EQ(source.numberOfRowsInSection(table, 2), 1);
    EXPECT_EQ(source.itemAtIndexPath({0, 1})->key(), "one");
    // Generated rows take up indexes as well: header 0, "one" 1, separator 2, "two" 3, separator
    // 4, "three" 5, footer 6.
    EXPECT_EQ(source.itemAtIndexPath({0, 5})->key(), "three");
    EXPECT_EQ(source.itemAtIndexPath({2, 0})->key(), "four");

    // Every row's item leads back to the same row.
    for (long s = 0; s < 3; ++s)
        for (long r = 0; r < source.numberOfRowsInSection(table, s); ++r)
            EXPECT_EQ(source.indexPathForItem(*source.itemAtIndexPath({s, r})), (pf::IndexPath{s, r}));
    // An equal item that is another object, or an item of another screen, has no row.
    auto other = load(R"({"sections": [{"key": "a", "items": [{"type": "QVMenuTestPlainItem", "key": "one"}]}]})");
    // Items are matched by identity. The other screen's item has the same section key and item
    // key, but it is not an object of this model.
    EXPECT_FALSE(source.indexPathForItem(*other->itemWithKey("one")));

    // Paths outside the model fail.
    EXPECT_THROW(source.itemAtIndexPath({3, 0}), MVInvalidArgumentException);
    // The section exists but has no rows, so even row 0 lies outside it. The next two checks take
    // the first row past the end of section 0 and a negative row.
    EXPECT_THROW(source.itemAtIndexPath({1, 0}), MVInvalidArgumentException);
    EXPECT_THROW(source.itemAtIndexPath({0, 7}), MVInvalidArgumentException);
    EXPECT_THROW(source.itemAtIndexPath({0, -1}), MVInvalidArgumentException);
    EXPECT_THROW(QVMenuDataSource(nullptr), MVInvalidArgumentException);
}

TEST_F(QVMenuCellTest, DataSourceCellClassesAreEachReportedOnceAndMustBeMenuCells) {
    useScreen(667);
    auto model = load(R"({"sections": [
        {"key": "a", "items": [{"type": "QVMenuTestPlainItem", "key": "one"}, {"type": "QVMenuTestPlainItem"}]},
        {"key": "b", "items": [{"type": "QVMenuSeparatorItem"}]}]})");
    auto classes = QVMenuDataSource(model).cellClassesForModel();
    ASSERT_TRUE(classes) << classes.error().debugDescription();
    // Two plain rows, the separator generated between them and the separator item of section "b"
    // all lead to the same class, which must be listed only once.
    ASSERT_EQ(classes->size(), 1u);
    EXPECT_EQ(classes->front(), &QVMenuCell::staticClass());

    auto stray = load(R"({"sections": [{"key": "a", "items": [
        {"type": "QVMenuTestPlainItem"}, {"type": "QVMenuTestStrayItem", "key": "odd"}]}]})");
    auto refused = QVMenuDataSource(stray).cellClassesForModel();
    ASSERT_FALSE(refused);
    // A wrong cell class is returned as an error, not thrown. Its text states the rule, and it
    // names the row by section and item key, "a.odd", so that the faulty entry can be found in the
    // JSON.
    EXPECT_NE(refused.error().localizedDescription().find("Given cell class must be a subclass of QVMenuCell"),
              std::string::npos);
    EXPECT_NE(refused.error().localizedDescription().find("a.odd"), std::string::npos);

    // A row of the abstract item base has no cell class at all.
    auto abstract = load(R"({"sections": [{"key": "a", "items": [{"key": "plain"}]}]})");
    // Unlike the stray class, a missing one throws instead of returning an error. The cast only
    // discards the result that the call never gets to give.
    EXPECT_THROW(static_cast<void>(QVMenuDataSource(abstract).cellClassesForModel()), MVException);
}

TEST_F(QVMenuCellTest, TableShowsEachRowInItsMenuCellAtTheItemsHeight) {
    useScreen(667);
    auto model = load(R"({"sections": [
        {"key": "a", "separatorHeight": 2, "items": [
            {"type": "QVMenuTestPlainItem", "key": "one", "height": 60},
            {"type": "QVMenuTestPlainItem", "key": "two", "height": 30, "enabled": false}]}]})");
    auto source = std::make_shared<QVMenuDataSource>(model);
    auto root = pf::View::make();
    window_->setRootView(root);
    auto table = pf::TableView::make(pf::Rect::make(0, 0, 375, 667));
    // The table must know the cell classes before it is given the data source. Without them it
    // could not make the rows during the layout below.
    ASSERT_TRUE(source->registerCellClasses(*table));
    table->setDataSource(source);
    root->addSubview(table);
    table->layoutIfNeeded();

    // The rows follow one another without gaps: 60 points for "one", then the generated separator
    // with the section's 2 points, then "two" from 62.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), pf::Rect::make(0, 0, 375, 60));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), pf::Rect::make(0, 60, 375, 2));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), pf::Rect::make(0, 62, 375, 30));
    for (long r = 0; r < 3; ++r) {
        auto cell = std::dynamic_pointer_cast<QVMenuCell>(table->cellForRowAtIndexPath({0, r}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->item(), source->itemAtIndexPath({0, r}));
        EXPECT_EQ(cell->selectionStyle(), pf::TableViewCellSelectionStyle::None);
    }
    auto disabled = std::dynamic_pointer_cast<QVMenuCell>(table->cellForRowAtIndexPath({0, 2}));
    EXPECT_DOUBLE_EQ(disabled->containerView()->alpha(), 0.5);
    // Another layout, from the window this time, settles the views inside the cells before their
    // frames are read. With phone paddings of 15 on both sides the container is 375 - 30 = 345
    // points wide.
    window_->layoutIfNeeded();
    EXPECT_EQ(disabled->containerView()->frame(), pf::Rect::make(15, 0, 345, 30));
}

TEST_F(QVMenuCellTest, LabelRowFollowsItsValueAndKeepsTitleClearOfIt) {
    useScreen(667);
    auto item = std::make_shared<QVMenuLabelItem>();
    item->setTitle("Free space");
    item->setValue("12 MB");
    item->setForegroundColor(pf::Color::rgba(0.2, 0.4, 0.6));
    auto cell = std::make_shared<QVMenuLabelCell>(pf::Rect::make(0, 0, 320, 44));
    auto delegate = std::make_shared<QVMenuTestCellDelegate>();
    cell->setDelegate(delegate);
    cell->setItem(item);
    EXPECT_EQ(cell->titleLabel()->text(), "Free space");
    EXPECT_EQ(cell->valueLabel()->text(), "12 MB");
    EXPECT_EQ(cell->valueLabel()->textColor(), pf::Color::rgba(0.2, 0.4, 0.6));
    // The typeface and the size are separate properties of the item, and the label must show them
    // combined.
    EXPECT_EQ(cell->titleLabel()->font(), item->font().fontWithSize(item->fontSize()));

    item->setValue("3 MB");
    EXPECT_EQ(cell->valueLabel()->text(), "3 MB");
    EXPECT_TRUE(delegate->invalidated.empty()) << "a new value needs no new row";
    // Giving the same item again keeps one observation that still works.
    cell->setItem(item);
    // Proves that setting the same item twice has not cancelled the observation made the first
    // time.
    item->setValue("4 MB");
    EXPECT_EQ(cell->valueLabel()->text(), "4 MB");

    // Long texts: the title stops where the value begins.
    item->setTitle("A title long enough to run across the whole row of a phone screen");
    // Giving the item again takes up the long title; the long value then arrives through the
    // observation. Both labels now want more room than the row has.
    cell->setItem(item);
    item->setValue("a value that is quite long too");
    cell->layoutIfNeeded();
    const pf::Rect title = cell->titleLabel()->frame(), value = cell->valueLabel()->frame();
    // The value must keep some width, or the check below would pass with the value squeezed to
    // nothing.
    EXPECT_GT(value.width(), 0);
    // The small tolerance is for rounding in the layout arithmetic, not for a visible overlap.
    EXPECT_LE(title.maxX(), value.minX() + 1e-6);
    EXPECT_LE(value.maxX(), cell->containerView()->bounds().width() + 1e-6);

    // A reused cell no longer follows the item.
    cell->prepareForReuse();
    item->setValue("5 MB");
    // The empty text shows two things: reuse cleared "a value that is quite long too", and the "5
    // MB" set afterwards did not arrive.
    EXPECT_EQ(cell->valueLabel()->text(), "");
}

TEST_F(QVMenuCellTest, DescriptionLineSpacingIsLineHeightOverTextSizeNeverNegative) {
    useScreen(667);
    // The spacing is the line height minus the font size, but at least 0: 24 - 18 gives 6, 17 - 14
    // gives 3, and 14 - 16 would give -2 and becomes 0.
    struct Case {
        double lineHeight, fontSize, spacing;
    };
    // One cell serves all the cases, so each item also has to replace the text attributes left by
    // the one before.
    auto cell = std::make_shared<QVMenuDescriptionCell>(pf::Rect::make(0, 0, 320, 44));
    for (const Case& c : {Case{24, 18, 6}, Case{14, 16, 0}, Case{17, 17, 0}, Case{17, 14, 3}}) {
        auto item = std::make_shared<QVMenuDescriptionItem>();
        item->setText("Some words");
        item->setLineHeight(c.lineHeight);
        item->setFontSize(c.fontSize);
        cell->setItem(item);
        auto text = cell->attributedDescription();
        ASSERT_TRUE(text);
        const auto attributes = text->attributesAt(0);
        EXPECT_EQ(attributes.paragraphStyle.lineSpacing, c.spacing) << c.lineHeight << " over " << c.fontSize;
        EXPECT_EQ(attributes.paragraphStyle.alignment, pf::TextAlignment::Left);
        EXPECT_EQ(attributes.font, item->font().fontWithSize(c.fontSize));
        EXPECT_EQ(attributes.color, qv_quarvelMenuDescriptionTextColor());
    }
    auto empty = std::make_shared<QVMenuDescriptionItem>();
    empty->setText(std::string());
    cell->setItem(empty);
    // Empty text gives no attributed string at all, which is not the same as an empty one. Callers
    // must test for it before reading attributes.
    EXPECT_FALSE(cell->attributedDescription());
}

TEST_F(QVMenuCellTest, DescriptionRowGrowsWithItsTextAndAsksForOneReloadPerChange) {
    useScreen(667);
    auto item = std::make_shared<QVMenuDescriptionItem>();
    item->setText("Short.");
    auto cell = std::make_shared<QVMenuDescriptionCell>(pf::Rect::make(0, 0, 320, 44));
    auto delegate = std::make_shared<QVMenuTestCellDelegate>();
    cell->setDelegate(delegate);
    cell->setItem(item);
    EXPECT_TRUE(delegate->invalidated.empty()) << "the first display is measured by the table";
    // Measures the row as a table would for a width of 320, with the height left to the
    // constraints. It is called again after the text changes.
    const auto fit = [&] {
        return cell->systemLayoutSizeFittingSize({320, 0}, pf::LayoutPriorityRequired, pf::LayoutPriorityFittingSizeLevel)
            .height;
    };
    const double shortHeight = fit();
    // The text is measured at the width left inside the phone paddings, 320 - 15 - 15 = 290, with
    // a height large enough to set no limit.
    const double line = cell->descriptionView()->sizeThatFits({320 - 30, 1e6}).height;
    // The row is the text plus its top and bottom insets. One point of leeway allows for rounding
    // of the text height.
    EXPECT_NEAR(shortHeight, line + QVMenuDescriptionCell::TopInset + QVMenuDescriptionCell::BottomInset, 1);

    item->setText("A much longer explanation that needs several lines on a phone, so that the row has to grow "
                  "to show all of it without cutting anything off at its end.");
    ASSERT_EQ(delegate->invalidated.size(), 1u);
    EXPECT_EQ(delegate->invalidated.front(), item);
    const double longHeight = fit();
    const double lines = cell->descriptionView()->sizeThatFits({320 - 30, 1e6}).height;
    // Makes sure that the text really wraps to more than twice the former height. Otherwise the
    // growth of the row would be checked with a text that still fits.
    EXPECT_GT(lines, 2 * line);
    EXPECT_NEAR(longHeight, lines + QVMenuDescriptionCell::TopInset + QVMenuDescriptionCell::BottomInset, 1);

    // Off screen there is no delegate to ask; the text still changes.
    cell->setDelegate(nullptr);
    item->setText("Again.");
    // The count stays at one because the cell no longer has a delegate to tell, while the text
    // shown still follows the item.
    EXPECT_EQ(delegate->invalidated.size(), 1u);
    EXPECT_EQ(cell->descriptionView()->attributedText().string(), "Again.");
}

TEST_F(QVMenuCellTest, SectionHeaderShowsTheTitleUpperCasedAndSpacedBelowTheMiddle) {
    useScreen(667);
    auto model = load(R"({"sections": [{"key": "export", "title": "Export", "headerHeight": 25,
        "items": [{"type": "QVMenuTestPlainItem"}]}]})");
    auto header = model->sections().front()->headerItem();
    ASSERT_TRUE(header);
    // A header is created disabled, and a plain cell would dim for that. The header cell must not,
    // which is checked further down through its opacity.
    EXPECT_FALSE(header->enabled());
    auto cell = std::make_shared<QVMenuSectionHeaderCell>(pf::Rect::make(0, 0, 320, 25));
    cell->setItem(header);
    const auto text = cell->titleView()->attributedText();
    EXPECT_EQ(text.string(), "EXPORT");
    EXPECT_EQ(text.attributesAt(0).kerning, 0.5);
    EXPECT_EQ(text.attributesAt(0).color, *header->foregroundColor());
    // Not enabled, yet shown at full strength.
    EXPECT_EQ(cell->containerView()->alpha(), 1);
    cell->layoutIfNeeded();
    // The container is 25 points high with its middle at 12.5, so the title's middle is expected
    // at 13.5.
    EXPECT_NEAR(cell->titleView()->frame().midY(), cell->containerView()->bounds().midY() + 1, 1e-6);
    EXPECT_EQ(cell->titleView()->frame().minX(), 0);
    // Without an item there is no text, so the static helper accepts null.
    EXPECT_FALSE(QVMenuSectionHeaderCell::attributedTextForItem(nullptr));
}

TEST_F(QVMenuCellTest, SwitchRowFollowsItsItemAndAFlipPostsTheEventBeforeTheValueChanges) {
    useScreen(667);
    auto model = load(R"({"sections": [{"key": "camera", "items": [
        {"type": "QVMenuSwitchItem", "key": "saveLocation", "title": "Save location", "value": true},
        {"type": "QVMenuSwitchItem", "key": "grid", "title": "Grid"}]}]})");
    auto source = std::make_shared<QVMenuDataSource>(model);
    auto root = pf::View::make();
    window_->setRootView(root);
    auto table = pf::TableView::make(pf::Rect::make(0, 0, 375, 667));
    ASSERT_TRUE(source->registerCellClasses(*table));
    table->setDataSource(source);
    root->addSubview(table);
    window_->layoutIfNeeded();

    auto item = std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("saveLocation"));
    auto cell = std::dynamic_pointer_cast<QVMenuSwitchCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(item && cell);
    EXPECT_EQ(cell->titleLabel()->text(), "Save location");
    EXPECT_TRUE(cell->valueSwitch()->isOn()) << "shown as it is";
    EXPECT_EQ(cell->valueSwitch()->onColor(), qv_quarvelMenuSwitchOnColor());
    // The item drives the switch here. It also leaves the value at false, which is the starting
    // point for the two taps below.
    item->setValue(false);
    EXPECT_FALSE(cell->valueSwitch()->isOn());

    auto recorder = std::make_shared<QVMenuTestBusRecorder>();
    recorder->watched = item;
    // The recorder is registered only after the value was set from code, so its list holds nothing
    // but the events of the taps.
    QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), recorder, "onButton:",
                                         &QVMenuTestBusRecorder::onButton);
    pf::TouchSynthesizer touches{window_};
    const auto tapSwitch = [&] {
        // Touches are given in window coordinates, so the middle of the switch is converted from
        // its own. It is worked out anew at each tap, in case the layout has moved the row.
        const pf::Rect r = cell->valueSwitch()->convertRectToView(cell->valueSwitch()->bounds(), window_.get());
        touches.tap({r.midX(), r.midY()});
        runLoop();
    };
    // The first tap turns the switch on while the item still says false; the second turns it off
    // while the item says true. The item ends at false, where it began.
    tapSwitch();
    tapSwitch();
    // The observer is taken off the shared bus before the cell is reused, so the later changes of
    // value cannot add to the list.
    QVEventBus::instance()->removeObserverForClass(recorder.get(), nullptr);
    // Each event went out while the item still held the former value.
    EXPECT_EQ(recorder->events, (std::vector<std::pair<std::string, bool>>{{"camera.saveLocation.On", false},
                                                                          {"camera.saveLocation.Off", true}}));
    EXPECT_FALSE(item->value());

    // A reused cell leaves its former item alone, and the item no longer moves it.
    auto grid = std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("grid"));
    cell->prepareForReuse();
    cell->setItem(grid);
    EXPECT_FALSE(cell->valueSwitch()->isOn());
    // The former item goes to true while the new one is still false, so a leftover observation
    // would show up as a switch turned on.
    item->setValue(true);
    EXPECT_FALSE(cell->valueSwitch()->isOn());
    grid->setValue(true);
    EXPECT_TRUE(cell->valueSwitch()->isOn());
}

TEST_F(QVMenuCellTest, FlexibleRowTakesItsHeightAndAsksForAReloadOnlyWhenItChanges) {
    useScreen(667);
    auto item = std::make_shared<QVMenuFlexibleItem>();
    EXPECT_EQ(item->height(), 0);
    auto cell = std::make_shared<QVMenuFlexibleCell>(pf::Rect::make(0, 0, 320, 0));
    auto delegate = std::make_shared<QVMenuTestCellDelegate>();
    cell->setDelegate(delegate);
    cell->setItem(item);
    // A flexible row has a constraint even at height 0, whereas a plain item with height 0 has
    // none and sizes itself. A flexible row at 0 is therefore really closed.
    ASSERT_TRUE(cell->cellHeightConstraint());
    EXPECT_EQ(cell->cellHeightConstraint()->constant(), 0);
    EXPECT_TRUE(delegate->invalidated.empty());

    item->setHeight(120);
    // The constraint in place takes the new constant, and the reload request lets the table
    // measure the row again. The number of constraints must stay at one.
    EXPECT_EQ(cell->cellHeightConstraint()->constant(), 120);
    EXPECT_EQ(delegate->invalidated.size(), 1u);
    EXPECT_EQ(heightConstraints(*cell), 1u);
    item->setHeight(120);
    EXPECT_EQ(delegate->invalidated.size(), 1u) << "the same height again asks nothing";
    item->setHeight(80);
    EXPECT_EQ(delegate->invalidated.size(), 2u);
    EXPECT_EQ(cell->systemLayoutSizeFittingSize({320, 0}, pf::LayoutPriorityRequired, pf::LayoutPriorityFittingSizeLevel)
                  .height,
              80);
    cell->prepareForReuse();
    item->setHeight(50);
    // After reuse the former item's new height neither asks for a reload nor brings a constraint
    // back.
    EXPECT_EQ(delegate->invalidated.size(), 2u);
    EXPECT_FALSE(cell->cellHeightConstraint());
}

TEST_F(QVMenuCellTest, SliderStopsAndPercentageCaptionsFollowTheCaseTables) {
    useScreen(667);
    auto model = load<QVMenuTestSliderScreenModel>(R"({"sections": [{"key": "menu", "items": [
        {"type": "QVMenuSliderItem", "key": "five", "discrete": true, "minValue": 0, "maxValue": 100, "value": 0,
         "captions": ["a", "b", "c", "d", "e"]},
        {"type": "QVMenuSliderItem", "key": "signed", "discrete": true, "minValue": -10, "maxValue": 10, "value": 0,
         "captions": ["a", "b", "c"]},
        {"type": "QVMenuSliderItem", "key": "plain", "minValue": 0, "maxValue": 1},
        {"type": "QVMenuSliderItem", "key": "size", "minValue": 0, "maxValue": 1}]}]})");
    // Gives null if the key belongs to something other than a slider item.
    auto slider = [&](const char* key) { return std::dynamic_pointer_cast<QVMenuSliderItem>(model->itemWithKey(key)); };
    // The position is counted from the minimum in steps and then rounded. With five captions on 0
    // to 100 a step is 25, so 12.5 is half a step and goes up to 25, while 12.4 goes down to 0.
    // With three captions on -10 to 10 a step is 10, so -5 lies half a step above the minimum and
    // goes up to 0.
    struct Stop {
        const char* key;
        double x, stop;
    };
    // Evenly spread stops from end to end; halves go away from zero.
    for (const Stop& c : {Stop{"five", 0, 0}, Stop{"five", 12.4, 0}, Stop{"five", 12.5, 25}, Stop{"five", 37.5, 50},
                          Stop{"five", 99, 100}, Stop{"signed", -5, 0}, Stop{"signed", -5.1, -10},
                          Stop{"signed", 5, 10}})
        EXPECT_DOUBLE_EQ(slider(c.key)->valueRoundedToNearestDiscrete(c.x), c.stop) << c.key << " at " << c.x;
    // A slider without stops has nothing to round to, and asking it is an error, not a way to get
    // the value back unchanged.
    EXPECT_THROW(static_cast<void>(slider("plain")->valueRoundedToNearestDiscrete(0.5)), MVInvalidArgumentException);

    // The percentage is the share of the way from the minimum to the maximum, taken after rounding
    // to a stop on discrete sliders. On "signed", 4 goes to the stop 0, halfway along, and gives
    // 50%; 6 goes to 10 and gives 100%. On "plain", 0.125 is 12.5 percent and goes to the even 12,
    // while 13.5 goes to 14.
    struct Caption {
        const char* key;
        double x;
        const char* text;
    };
    // The en_US percent style at no fraction digits (its rounding is half-even), of the nearest stop
    // on discrete sliders.
    for (const Caption& c : {Caption{"plain", 0.5, "50%"}, Caption{"plain", 0, "0%"}, Caption{"plain", 1, "100%"},
                             Caption{"plain", 0.125, "12%"}, Caption{"plain", 0.135, "14%"},
                             Caption{"plain", 0.3333, "33%"}, Caption{"five", 30, "25%"}, Caption{"five", 37.5, "50%"},
                             Caption{"signed", 4, "50%"}, Caption{"signed", 6, "100%"}})
        EXPECT_EQ(slider(c.key)->percentageCaptionForValue(c.x).string(), c.text) << c.key << " at " << c.x;

    // The screen's own caption comes first; where it gives none the percentage stands in.
    EXPECT_EQ(slider("size")->selectedCaptionForValue(0.7).string(), "Large");
    EXPECT_EQ(slider("size")->selectedCaptionForValue(0.2).string(), "Small");
    // The screen's handler gives no value below 0.1, so this caption is the percentage. "plain"
    // has no handler on the screen and gets its percentage directly.
    EXPECT_EQ(slider("size")->selectedCaptionForValue(0.05).string(), "5%");
    EXPECT_EQ(slider("plain")->selectedCaptionForValue(0.7).string(), "70%");
}

TEST_F(QVMenuCellTest, SliderRowFollowsItsItemAndWritesItOnlyWhenTheDragEnds) {
    useScreen(667);
    auto model = load(R"({"sections": [{"key": "menu", "items": [
        {"type": "QVMenuSliderItem", "key": "size", "minValue": 0, "maxValue": 1, "value": 0.3,
         "hasShortDescription": true, "primaryColorRatio": 0.5},
        {"type": "QVMenuSliderItem", "key": "steps", "discrete": true, "value": 0.25,
         "captions": ["1", "2", "3", "4", "5"]}]}]})");
    auto table = show(model);
    auto item = std::dynamic_pointer_cast<QVMenuSliderItem>(model->itemWithKey("size"));
    auto cell = std::dynamic_pointer_cast<QVMenuSliderCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(item && cell);
    // A reference into the cell's slider; the cell is held by the test for as long as the
    // reference is used.
    auto& control = *cell->slider();
    EXPECT_DOUBLE_EQ(control.value(), 0.3);
    EXPECT_DOUBLE_EQ(control.primaryColorRatio(), 0.5);
    EXPECT_TRUE(control.hasSelectedCaption());
    ASSERT_TRUE(control.selectedCaption());
    EXPECT_EQ(control.selectedCaption()->string(), "30%");
    // The row is as tall as the control with its caption.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), QVSlider::kHeightWithSelectedCaption);

    item->setValue(0.7);
    EXPECT_EQ(control.selectedCaption()->string(), "70%");
    // The caption changes at once, but the control's value is read only after a second has been
    // played, which leaves time for an animated move.
    advance(1);
    EXPECT_DOUBLE_EQ(control.value(), 0.7);

    // Row 1 is the separator generated between the two items, so the second slider is in row 2.
    auto steps = std::dynamic_pointer_cast<QVMenuSliderCell>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(steps);
    // The number of stops comes from the number of captions. This slider has no short description,
    // so it shows no selected caption either.
    EXPECT_EQ(steps->slider()->discreteValues(), 5u);
    EXPECT_EQ(steps->slider()->captions(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_FALSE(steps->slider()->hasSelectedCaption());
    EXPECT_FALSE(steps->slider()->selectedCaption());

    // A drag from 0.2 to 0.8: every movement reports the value from before the drag.
    item->setValue(0.2);
    // The thumb must have come to rest at 0.2 before its centre is read, because the touch below
    // has to land on it.
    advance(1);
    window_->layoutIfNeeded();
    auto recorder = std::make_shared<QVMenuTestKeyPathRecorder>();
    QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), recorder, "onButton:",
                                         &QVMenuTestKeyPathRecorder::onButton);
    pf::TouchSynthesizer touches{window_};
    const auto at = [&](double x) {
        // Aims at the middle of the track's thickness and converts to window coordinates, which
        // the touches use.
        return control.convertPointToView({x, control.trackTop() + QVSlider::kTrackHeight / 2}, window_.get());
    };
    const double width = control.bounds().width();
    touches.touchDown(1, at(control.thumbCenter().x));
    // A finger that rests first reaches the control, not the table's scrolling.
    advance(pf::ScrollView::ContentTouchDelay + 0.05);
    // Two movements, so that a key path built from the moving value would differ from one built
    // from the value before the drag.
    touches.touchMove(1, at(width * 0.5));
    touches.touchMove(1, at(width * 0.8));
    EXPECT_DOUBLE_EQ(item->value(), 0.2) << "written only when the drag ends";
    EXPECT_EQ(control.selectedCaption()->string(), "80%") << "the caption follows the finger";
    touches.touchUp(1);
    advance(0.5);
    QVEventBus::instance()->removeObserverForClass(recorder.get(), nullptr);
    // At least one event for each of the two movements. The lower limit also keeps the loop below
    // from passing on an empty list.
    ASSERT_GE(recorder->keyPaths.size(), 2u);
    // The key path joins the section key, the item key and the value the item still holds, so it
    // stays at 0.2 while the finger moves on.
    for (const auto& path : recorder->keyPaths) EXPECT_EQ(path, "menu.size.0.2");
    EXPECT_NEAR(item->value(), 0.8, 1e-9);

    // Reused for another item: the first no longer moves the control, which starts neutral.
    cell->prepareForReuse();
    // The neutral state is the middle of the track with a colour ratio of 1. Neither equals what
    // the item held, 0.8 and 0.5, so the reset is visible.
    EXPECT_DOUBLE_EQ(control.value(), 0.5);
    EXPECT_DOUBLE_EQ(control.primaryColorRatio(), 1.0);
    EXPECT_TRUE(control.captions().empty());
    item->setValue(0.1);
    item->setPrimaryColorRatio(0.2);
    EXPECT_DOUBLE_EQ(control.value(), 0.5);
    EXPECT_DOUBLE_EQ(control.primaryColorRatio(), 1.0);
}

// The captions of the settings screen's sliders ("Normal file size", "Step duration: 2 seconds")
// come as attributed strings without attributes of their own: they are drawn in the menu's text
// colour, the colour of the rows' titles, never in the plain text's black on the dark menu.
TEST_F(QVMenuCellTest, SliderCaptionsAreDrawnInTheColourOfTheRowTitles) {
    useScreen(667);
    auto model = load(R"({"sections": [{"key": "settings", "items": [
        {"type": "QVMenuSwitchItem", "key": "addCaptions", "title": "Captions"},
        {"type": "QVMenuExportQualitySliderItem", "key": "qualityLevel", "value": 1},
        {"type": "QVMenuAnimatedSessionStepDurationSliderItem", "key": "stepDuration", "values": [1, 2, 3],
         "value": 0.5}]}]})");
    ASSERT_TRUE(model);
    auto table = show(model);
    // Finds a row by its item's key and not by a fixed index, because generated separators shift
    // the indexes. It relies on the data source that show has just stored, and gives null when the
    // item has no row.
    const auto rowOf = [&](const std::string& key) {
        auto path = source_->indexPathForItem(*model->itemWithKey(key));
        return path ? table->cellForRowAtIndexPath(*path) : nullptr;
    };
    auto row = std::dynamic_pointer_cast<QVMenuSwitchCell>(rowOf("addCaptions"));
    ASSERT_TRUE(row);
    const pf::Color titleColour = row->titleLabel()->textColor();
    EXPECT_EQ(titleColour, qv_quarvelMenuSettingsTextColor());
    // If both colours were equal, captions drawn in the default colour would pass the checks below
    // unnoticed.
    EXPECT_NE(titleColour, pf::TextAttributes().color) << "the plain text colour is no menu text colour";

    const struct {
        const char* key;
        const char* caption;
    } cases[] = {{"qualityLevel", "Normal file size"}, {"stepDuration", "Step duration: 2 seconds"}};
    for (const auto& c : cases) {
        auto cell = std::dynamic_pointer_cast<QVMenuSliderCell>(rowOf(c.key));
        ASSERT_TRUE(cell) << c.caption;
        // This is the view that draws the caption. The control keeps the caption it was given
        // apart from it, and both are compared below.
        const auto& label = cell->slider()->selectedCaptionView();
        ASSERT_TRUE(label) << c.caption;
        const pf::AttributedString shown = label->attributedText();
        EXPECT_EQ(shown.string(), c.caption);
        // Without runs the loop would check nothing and the case would pass.
        ASSERT_FALSE(shown.runs().empty()) << c.caption;
        for (const auto& run : shown.runs()) {
            EXPECT_EQ(run.attributes.color, titleColour) << c.caption;
            EXPECT_EQ(run.attributes.font, qv_quarvelMenuLightFontWithSize(16)) << c.caption;
            EXPECT_EQ(run.attributes.paragraphStyle.alignment, pf::TextAlignment::Center) << c.caption;
        }
        // The item's own caption is left as it came; a caption that chose a colour keeps it.
        EXPECT_EQ(cell->slider()->selectedCaption()->runs().front().attributes, pf::TextAttributes()) << c.caption;
    }
    auto slider = std::dynamic_pointer_cast<QVMenuSliderCell>(rowOf("qualityLevel"))->slider();
    pf::TextAttributes red;
    red.color = pf::Color::rgba(1, 0, 0);
    // The first part carries default attributes and the second a colour of its own. "Normal " has
    // 7 characters, so index 7 is the first of the red ones.
    pf::AttributedString mixed("Normal ", pf::TextAttributes());
    mixed.append("file size", red);
    slider->setSelectedCaption(mixed);
    const pf::AttributedString shown = slider->selectedCaptionView()->attributedText();
    // The two parts must stay separate: filling in the menu colour for the first may not spread
    // over the second.
    ASSERT_EQ(shown.runs().size(), 2u);
    EXPECT_EQ(shown.attributesAt(0).color, titleColour);
    EXPECT_EQ(shown.attributesAt(7).color, pf::Color::rgba(1, 0, 0));
}

// A drag on a slider whose value is an enumeration reports the value's name in the event's key
// path, never the boxed struct's text; a slider of numbers reports the number.
TEST_F(QVMenuCellTest, SliderDragsReportEnumerationValuesByName) {
    useScreen(667);
    auto model = load(R"({"sections": [{"key": "settings", "items": [
        {"type": "QVMenuExportQualitySliderItem", "key": "qualityLevel", "value": 1},
        {"type": "QVMenuExportMaxSizeSliderItem", "key": "maxSize", "value": 2},
        {"type": "QVMenuAnimatedSessionStepDurationSliderItem", "key": "stepDuration", "values": [1, 2, 3],
         "value": 0.5}]}]})");
    ASSERT_TRUE(model);
    auto table = show(model);
    advance(1);
    window_->layoutIfNeeded();
    auto recorder = std::make_shared<QVMenuTestKeyPathRecorder>();
    QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), recorder, "onButton:",
                                         &QVMenuTestKeyPathRecorder::onButton);
    pf::TouchSynthesizer touches{window_};
    // The expected paths hold the values from before the drag. For "stepDuration" the position 0.5
    // falls on the middle one of the values 1, 2 and 3, so the path ends in the number 2.
    const struct {
        const char* key;
        const char* keyPath;
    } cases[] = {{"qualityLevel", "settings.qualityLevel.QVExportQualityLevelJPEGHigh"},
                 {"maxSize", "settings.maxSize.QVExportMaxSizeLarge"},
                 {"stepDuration", "settings.stepDuration.2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // One recorder serves all three sliders, so the events of the previous one are dropped
        // first.
        recorder->keyPaths.clear();
        auto path = source_->indexPathForItem(*model->itemWithKey(c.key));
        ASSERT_TRUE(path);
        auto cell = std::dynamic_pointer_cast<QVMenuSliderCell>(table->cellForRowAtIndexPath(*path));
        ASSERT_TRUE(cell);
        auto& control = *cell->slider();
        const auto at = [&](double x) {
            return control.convertPointToView({x, control.trackTop() + QVSlider::kTrackHeight / 2}, window_.get());
        };
        touches.touchDown(1, at(control.thumbCenter().x));
        // The finger rests longer than the scroll view's touch delay, so that the slider gets the
        // drag and the table does not start to scroll.
        advance(pf::ScrollView::ContentTouchDelay + 0.05);
        // The target near the low end is well away from all three starting values, so a path built
        // from the new value would not match the expected one.
        touches.touchMove(1, at(control.bounds().width() * 0.1));
        touches.touchUp(1);
        advance(0.5);
        // Makes sure that the drag reached the slider; an empty list would pass the loop below.
        ASSERT_FALSE(recorder->keyPaths.empty());
        for (const auto& keyPath : recorder->keyPaths) EXPECT_EQ(keyPath, c.keyPath);
    }
    QVEventBus::instance()->removeObserverForClass(recorder.get(), nullptr);
}

}  // namespace

namespace {

// Pictures 80 points tall (twice as wide) for every name but "Missing".
class QVMenuTestPictureLoader : public MVImageLoader {
public:
    std::shared_ptr<pf::Image> imageNamed(const std::string& name) const override {
        if (name == "Missing") return nullptr;
        // The matrix takes rows before columns, so this is 80 high and 160 wide. At a scale of 1
        // the pixels are also points.
        auto image = pf::Image::withMat(cv::Mat(80, 160, CV_8UC4, cv::Scalar(255, 255, 255, 255)), 1);
        return image.ok() ? *image : nullptr;
    }
};

class QVMenuTestPictureModule : public pf::InjectorModule {
public:
    void configure() override {
        // The cast to the base type makes the binding one for MVImageLoader, the type under which
        // the loader is asked for.
        bind<MVImageLoader>(std::static_pointer_cast<MVImageLoader>(std::make_shared<QVMenuTestPictureLoader>()));
    }
};

TEST_F(QVMenuCellTest, ImageRowIsAsTallAsThePictureWithItsPaddingAndNeverWiderThanTheRow) {
    useScreen(667);
    // Replaces the injector from SetUp altogether, so the JSON module has to be listed again
    // beside the picture loader. It is installed before the screen is loaded, so that everything
    // built from it finds the loader.
    pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{
        std::make_shared<QVJSONModule>(), std::make_shared<QVMenuTestPictureModule>()}));
    auto model = load(R"({"sections": [{"key": "top", "items": [
        {"type": "QVMenuImageItem", "key": "logo", "imageName": "Logo", "verticalPadding": 12},
        {"type": "QVMenuImageItem", "key": "gone", "imageName": "Missing"}]}]})");
    auto logo = std::dynamic_pointer_cast<QVMenuImageItem>(model->itemWithKey("logo"));
    ASSERT_TRUE(logo);
    // The height stays 0, so the row sizes itself from its picture and has no fixed height
    // constraint.
    EXPECT_EQ(logo->height(), 0);
    EXPECT_EQ(logo->verticalPadding(), 12);
    auto table = show(model);
    // The picture's 80 points plus the padding of 12 above and below.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 104);
    auto cell = std::dynamic_pointer_cast<QVMenuImageCell>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->cellImageView()->image());
    window_->layoutIfNeeded();
    const pf::Rect picture = cell->cellImageView()->frame();
    EXPECT_EQ(picture.height(), 80);
    EXPECT_NEAR(picture.midX(), cell->containerView()->bounds().midX(), 1e-6);

    // A missing picture leaves the row empty; reuse keeps the picture until the next item.
    auto gone = std::make_shared<QVMenuImageCell>(pf::Rect::make(0, 0, 320, 44));
    gone->setItem(model->itemWithKey("gone"));
    EXPECT_FALSE(gone->cellImageView()->image());
    const auto shown = cell->cellImageView()->image();
    cell->prepareForReuse();
    // The picture is compared with the one taken just before the reuse, so the same image object
    // must still be there.
    EXPECT_EQ(cell->cellImageView()->image(), shown);

    // A picture wider than the row is fitted into it.
    auto narrow = std::make_shared<QVMenuImageCell>(pf::Rect::make(0, 0, 100, 10));
    narrow->setItem(logo);
    // At a width of 100 the paddings leave 70 points for a picture that is 160 wide, so it has to
    // shrink.
    const double height = narrow->systemLayoutSizeFittingSize({100, 0}, pf::LayoutPriorityRequired,
                                                              pf::LayoutPriorityFittingSizeLevel).height;
    // Only the two paddings, 2 * 12 = 24, are certain as a lower limit, so the check does not fix
    // the height of the shrunken picture.
    EXPECT_GE(height, 24);
    // The cell was made 10 points high, so it first takes the measured height. Otherwise the
    // layout would be checked in a row too low for its own padding.
    narrow->setFrame(pf::Rect::make(0, 0, 100, height));
    narrow->layoutIfNeeded();
    EXPECT_LE(narrow->cellImageView()->frame().width(), narrow->containerView()->bounds().width() + 1e-6);
}

}  // namespace
