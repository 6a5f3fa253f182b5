// The toolbars controller over real feature models, driven by synthetic touches on the manual
// clock: building and layout in both size classes, opening and closing bars, remembered
// selections, one-of-many, toggle and action items, and edit mode with the deletion of a user
// preset.
#include "app/toolbars/controller/QVToolbarsViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "MVKit/MVException.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/collections/QVFeatureUserPresetCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/views/QVViewController.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVPrefixedIndexNamingStrategy.h"
#include "app/toolbars/cells/QVCellDeletionView.h"
#include "app/toolbars/cells/QVPresetCell.h"
#include "app/toolbars/selector/QVFeatureItemDataSource.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVToolbarsViewControllerTests {

using pf::IndexPath;
using pf::Point;

// Every delegate call, as text.
class Log : public QVToolbarsViewControllerDelegate {
public:
    // Entries keep the order of arrival, so a test can check how item and category calls
    // interleave, for example "deselect Light.Exposure" before "leave category Light", and not
    // just that both came.
    std::vector<std::string> calls;
    void toolbarViewControllerDidSelectItem(QVToolbarsViewController&, const QVFeatureItemPtr& i) override {
        calls.push_back("select " + i->keyPath());
    }
    void toolbarViewControllerWillDeselectCategory(QVToolbarsViewController&,
                                                   const QVFeatureItemCollectionPtr& c) override {
        calls.push_back("leave category " + c->keyPath());
    }
    void toolbarViewControllerDidSelectCategory(QVToolbarsViewController&,
                                                const QVFeatureItemCollectionPtr& c) override {
        calls.push_back("category " + c->keyPath());
    }
    void toolbarViewControllerWillDeselectItem(QVToolbarsViewController&, const QVFeatureItemPtr& i) override {
        calls.push_back("deselect " + i->keyPath());
    }
    void toolbarViewControllerDidLongPressItem(QVToolbarsViewController&, const QVFeatureItemPtr& i) override {
        calls.push_back("long press " + i->keyPath());
    }
    void toolbarViewControllerDidTapToggleItem(QVToolbarsViewController&, const QVFeatureItemPtr& i) override {
        calls.push_back("toggle " + i->keyPath());
    }
    void toolbarViewControllerDidChangeItemCollectionContent(QVToolbarsViewController&,
                                                             const QVFeatureItemCollectionPtr& c) override {
        calls.push_back("content " + c->keyPath());
    }
    // Hands over the calls and leaves the list empty, so the next comparison sees only what
    // happened since. A test that skips this after a set-up step finds that step's calls in its
    // next expectation.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// Listens on the event bus, apart from the delegate, because the two channels do not report the
// same things. Switching from one item to another gives the delegate a deselect and a select, but
// posts a single "Selected" event.
class Events : public pf::Object {
    PF_CLASS(Events, pf::Object)
public:
    std::vector<std::string> posted;
    void onPressed(const std::shared_ptr<QVButtonPressedEvent>& e) {
        // An event without an action name is recorded as "?", so it still shows up in a
        // comparison. A usual entry reads "Selected Light.Contrast".
        posted.push_back(e->actionName().value_or("?") + " " + e->keyPath());
    }
    std::vector<std::string> take() { return std::exchange(posted, {}); }
};

// Puts a database-backed preset store behind the injector's storage binding. The storage pointer
// has to be filled in before configure runs, because configure binds whatever the pointer holds at
// that moment.
class StorageModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVSQLiteStorageManager> storage;
    void configure() override {
        bind<QVStorageManager>(storage);
        bind<QVPresetNamingStrategy>(std::make_shared<QVPrefixedIndexNamingStrategy>("AD"));
    }
};

// A category of two collection items (each opens a top bar) and a plain item, where Crop selects
// its first item from the start and holds a collection that gets no bar of its own; a plain
// category; and a category with action items.
constexpr std::string_view PaintModel = R"({"key": "QVPaintTestModel", "featureCategory": "QVCategoryImage",
  "categories": [
    {"key": "Mask", "title": "Mask", "type": "QVFeatureItemCollection", "isOneOfManyCollection": true, "items": [
        {"key": "Apply", "title": "Apply", "imageName": "MaskApply", "type": "QVFeatureSelectableItem"},
        {"key": "Wipe", "title": "Wipe", "imageName": "MaskWipe", "type": "QVFeatureSelectableItem"},
        {"key": "EdgeAware", "title": "Edge", "imageName": "MaskApply", "type": "QVFeatureToggleItem"},
        {"key": "Fill", "title": "Fill", "imageName": "MaskFill", "type": "QVFeatureActionItem"}]}]})";

// Two collections sit side by side in Tools so that a test can switch from one top bar to another.
// Ratios is nested one level deeper than a bar is built for. Undo names no target and Jump names
// Pen, which covers both ways an action item can pass the selection on.
constexpr std::string_view ToolsModel = R"({"key": "QVToolsTestModel", "featureCategory": "QVCategoryCanvas",
  "categories": [
    {"key": "Tools", "items": [
        {"key": "Crop", "type": "QVFeatureItemCollection", "firstItemIsInitiallySelected": true, "items": [
            {"key": "Free"}, {"key": "Square"},
            {"key": "Ratios", "type": "QVFeatureItemCollection", "items": [{"key": "Wide"}]}]},
        {"key": "Skew", "type": "QVFeatureItemCollection", "items": [{"key": "Horizontal"}, {"key": "Vertical"}]},
        {"key": "Refit"}]},
    {"key": "Other", "items": [{"key": "One"}, {"key": "Two"}]},
    {"key": "Actions", "items": [
        {"key": "Pen"},
        {"key": "Undo", "type": "QVFeatureActionItem"},
        {"key": "Jump", "type": "QVFeatureActionItem", "actionItem": "Pen"}]}]})";

// Sets up storage and the event listener, but leaves it to each test to call show, since some
// tests first add presets to the model. Until show has run, window, host, controller and touches
// are null, and the helpers below that use them cannot be called.
class QVToolbarsViewControllerTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // Models name their item classes as strings, such as "QVFeatureToggleItem", so the classes
        // are registered before a test builds its first model.
        QVFeatureRegisterClasses();
        module = std::make_shared<StorageModule>();
        // The database lives in this test's temporary directory, so user presets created by one
        // test do not reach another. The pointer is set here, ahead of addModule, because the
        // module binds it.
        module->storage =
            *QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections);
        pf::Injector::defaultInjector()->addModule(module);
        events = std::make_shared<Events>();
        QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), events,
                                             "onPressed:", &Events::onPressed);
    }
    // The bus and the default injector are shared by the whole process, so the observer and the
    // module must be taken out again or the next test would meet them. The module goes last, so
    // its bindings are still there while the window is hidden and the base class cleans up.
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(events.get(), nullptr);
        // The window is still null when a test stops at a failed assertion before it calls show.
        if (window) window->setHidden(true);
        qvtest::UITest::TearDown();
        pf::Injector::defaultInjector()->removeModule(module);
    }

    // Uses EXPECT because the fatal ASSERT macros of GoogleTest only work in functions that return
    // void. A failed load is recorded with its description and null is returned.
    std::shared_ptr<QVFeature> adjustModel() {
        auto loaded = QVFeature::loadFeatureNamed("QVAdjustFeatureModel");
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().debugDescription());
        return loaded.ok() ? *loaded : nullptr;
    }
    // A one-of-many bar with two plain items, a toggle and an action, as a masked screen's bar.
    std::shared_ptr<QVFeature> paintModel() {
        auto made = QVFeature::featureFromDictionary(*pf::Json::parse(PaintModel), "Paint.plist");
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().debugDescription());
        return made.ok() ? *made : nullptr;
    }
    std::shared_ptr<QVFeature> toolsModel() {
        auto made = QVFeature::featureFromDictionary(*pf::Json::parse(ToolsModel), "Test.plist");
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().debugDescription());
        return made.ok() ? *made : nullptr;
    }

    // The toolbars as a screen holds them: a child of the window's root controller, pinned along
    // the bottom, or along the right edge once the window turns to a compact vertical size class.
    void show(const std::shared_ptr<QVFeature>& model, bool compact = false) {
        // Each call replaces the window, host, controller and synthesizer, so a test can loop over
        // both layouts. The log and the event list are not replaced and carry their entries over
        // into the next round.
        window = pf::Window::make();
        window->makeKeyAndVisible();
        host = std::make_shared<QVViewController>();
        window->setRootViewController(host);
        controller = QVToolbarsViewController::withFeature(model);
        controller->setDelegate(log);
        qv_addChildViewController(*host, controller, *host->view());
        // The screen changes only after the controller's view is in place, so the compact case
        // goes through a change of traits on a live view instead of starting out compact.
        if (compact) {
            pf::DeviceProfile landscape;
            landscape.screenSize = {667, 375};
            landscape.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
            window->setScreen(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(landscape)));
        }
        // Read after the possible change of screen, because the frame below is measured from the
        // far edge. In the compact case the view is h wide, starts at the window's width minus h
        // and takes the full height; in the regular case it is h high and lies at the bottom.
        const pf::Rect bounds = window->bounds();
        const double h = qv_toolbarsHeight(*pf::Screen::mainScreen());
        controller->view()->setFrame(compact ? pf::Rect::make(bounds.size.width - h, 0, h, bounds.size.height)
                                             : pf::Rect::make(0, bounds.size.height - h, bounds.size.width, h));
        // The frames and cells that the helpers aim at come from this layout pass, so it has to
        // run before the first touch.
        window->layoutIfNeeded();
        runLoop();
        // The synthesizer is tied to one window, so a new window needs a new one.
        touches = std::make_unique<pf::TouchSynthesizer>(window);
    }

    // Touches are given in window coordinates, while a view's bounds are in its own, so the
    // rectangle is converted first. A view of 40 by 20 points whose corner lies at (100, 50) in
    // the window gives (120, 60).
    Point centerInWindow(const pf::View& view) const {
        const pf::Rect r = view.convertRectToView(view.bounds(), nullptr);
        return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2};
    }
    // Relies on the category bar holding its buttons as subviews in the same order as its
    // categories, so that index i names both. Any other view put in front of the buttons would
    // shift the taps. An unknown key is recorded as a failure and no touch is sent.
    void tapCategory(const std::string& key) {
        const auto& categories = controller->categoryBar()->categories();
        for (std::size_t i = 0; i < categories.size(); ++i)
            if (categories[i]->key() == key) {
                touches->tap(centerInWindow(*controller->categoryBar()->subviews()[i]));
                // Moves the manual clock on half a second, so that the animations the tap started
                // have run before the test looks at the result.
                advance(0.5);
                return;
            }
        ADD_FAILURE() << "no category " << key;
    }
    // Goes from key path to item, to the bar that holds it, to the index path in that bar, and
    // yields null as soon as one step finds nothing. As a side effect it scrolls the bar, so
    // positions measured before the call may no longer hold.
    std::shared_ptr<pf::CollectionViewCell> cellOf(const std::string& keyPath) {
        auto item = controller->feature()->itemForKeyPath(keyPath);
        auto bar = item ? controller->barContainingItem(*item) : nullptr;
        auto path = bar ? qv_indexPathForItem(*bar, item) : std::nullopt;
        if (!path) return nullptr;
        // A collection view has cells only for what is on show, so the item is brought to the
        // centre first. The scroll is not animated and layout is forced, so the cell exists by the
        // next line without moving the clock.
        bar->scrollItemAtIndexPath(*path, false, QVSelectorViewScrollPositionCenter);
        window->layoutIfNeeded();
        return bar->cellForItemAtIndexPath(*path);
    }
    // The settle time is what a test varies: the default lets animations finish, while a short one
    // such as 0.05 stops in the middle of them. ASSERT leaves only this helper, so the calling
    // test carries on after a missing cell.
    void tapItem(const std::string& keyPath, double settle = 0.5) {
        auto cell = cellOf(keyPath);
        ASSERT_TRUE(cell) << keyPath << " has no visible cell";
        touches->tap(centerInWindow(*cell));
        advance(settle);
    }
    // The clock moves while the finger is still down, and that makes this a long press and not a
    // tap. The 0.7 seconds must stay above the time the recogniser waits. The half second after
    // the release lets the outcome settle.
    void longPressItem(const std::string& keyPath) {
        auto cell = cellOf(keyPath);
        ASSERT_TRUE(cell) << keyPath << " has no visible cell";
        touches->touchDown(1, centerInWindow(*cell));
        advance(0.7);
        touches->touchUp(1);
        advance(0.5);
    }
    // Reads the selection that the bar itself shows, not the controller's memory of it. The empty
    // string stands both for a bar without a selection and for a key that has no bar.
    std::string selectedIn(const std::string& barKey) {
        auto bar = controller->barForKey(barKey);
        auto item = bar ? qv_selectedItem(*bar) : nullptr;
        return item ? item->keyPath() : "";
    }

    // Members are destroyed in reverse order, so the directory, declared first, goes last. The
    // fixture's references to the controller, the window and the storage module are dropped before
    // the connections, and those before the files.
    qvtest::TemporaryDirectory dir;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<StorageModule> module;
    std::shared_ptr<Events> events;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVViewController> host;
    std::shared_ptr<QVToolbarsViewController> controller;
    std::unique_ptr<pf::TouchSynthesizer> touches;
};

TEST_F(QVToolbarsViewControllerTest, BuildsABarPerCategoryAndPerCollectionItemOfACategory) {
    show(toolsModel());
    const std::vector<std::string> keys{"Tools", "Tools.Crop", "Tools.Skew", "Other", "Actions"};
    // Together with the loop this pins the exact set: five distinct keys are all found and the
    // count is five, so no bar can exist for Refit, which is a plain item.
    EXPECT_EQ(controller->bars().count(), keys.size());
    for (const auto& key : keys) {
        auto bar = controller->barForKey(key);
        ASSERT_TRUE(bar) << key;
        EXPECT_EQ(controller->keyForBar(*bar), key);
        EXPECT_EQ(controller->collectionForBar(*bar)->keyPath(), key);
        // A dot in the key path marks a collection inside a category. "Tools.Crop" must therefore
        // hang in the pane's top view and "Tools" in its bottom view.
        const bool top = key.find('.') != std::string::npos;
        const pf::View* layer = top ? static_cast<const pf::View*>(controller->paneView()->topView().get())
                                    : static_cast<const pf::View*>(controller->paneView()->bottomView().get());
        EXPECT_EQ(bar->superview().get(), layer) << key;
    }
    EXPECT_FALSE(controller->barForKey("Tools.Crop.Ratios")) << "bars go no deeper than a top bar";
    // Back to front: separator, pane, category bar.
    const auto& subviews = controller->view()->subviews();
    // Fatal, because the lines below index into the list. Their order matters: later subviews are
    // drawn over earlier ones, which is how the category bar covers the pane as it slides.
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], controller->topSeparator());
    EXPECT_EQ(subviews[1], std::static_pointer_cast<pf::View>(controller->paneView()));
    EXPECT_EQ(subviews[2], std::static_pointer_cast<pf::View>(controller->categoryBar()));
    // The initial selection is remembered without anyone being told; no bar is active yet.
    EXPECT_EQ(selectedIn("Tools.Crop"), "Tools.Crop.Free");
    // The bar's own selection and the controller's remembered one are separate records, and both
    // must name Free. The memory is what later restores a selection after a reload or a change of
    // category.
    EXPECT_EQ(controller->currentlySelectedItemForBar(*controller->barForKey("Tools.Crop")), "Tools.Crop.Free");
    EXPECT_FALSE(controller->visibleBar());
    EXPECT_TRUE(log->calls.empty());
    EXPECT_TRUE(events->posted.empty());
    // A null item is rejected with an exception, even when both flags are off.
    EXPECT_THROW(controller->selectItem(nullptr, false, false), MVInvalidArgumentException);
}

// The stack from the outer edge inwards: a 1-point line, the pane, the category bar.
TEST_F(QVToolbarsViewControllerTest, LaysOutBothVariantsAndSlidesThePaneBehindTheCategoryBar) {
    pf::Screen& screen = *pf::Screen::mainScreen();
    // Worked out once and used for both rounds. What is a height in the regular layout is a width
    // in the compact one, so the same three thicknesses describe both stacks.
    const double line = qv_toolbarSeparatorLineWidth(screen), pane = qv_toolbarHeight(screen),
                 category = qv_categoryBarHeight(screen);
    for (bool compact : {false, true}) {
        show(adjustModel(), compact);
        // The bounds, not the frame: the subviews' frames below are in the toolbar view's own
        // coordinates, whose origin is its corner wherever it lies in the window.
        const pf::Rect root = controller->view()->bounds();
        const pf::Rect bar = controller->categoryBar()->frame(), p = controller->paneView()->frame(),
                       sep = controller->topSeparator()->frame();
        if (!compact) {
            EXPECT_EQ(bar, pf::Rect::make(0, root.size.height - category, root.size.width, category));
            EXPECT_EQ(sep, pf::Rect::make(0, 0, root.size.width, line));
            EXPECT_EQ(p, pf::Rect::make(0, line, root.size.width, pane));
        } else {
            EXPECT_EQ(bar, pf::Rect::make(root.size.width - category, 0, category, root.size.height));
            EXPECT_EQ(sep, pf::Rect::make(0, 0, line, root.size.height));
            EXPECT_EQ(p, pf::Rect::make(line, 0, pane, root.size.height));
        }
        // Every bar scrolls along the stack and takes the item size of the traits.
        for (const pf::Value& value : controller->bars().allValues())
            EXPECT_EQ(value.objectAs<QVSelectorView>()->scrollsVertically(), compact);
        // Checked against the window's own screen, since that is the one show replaces for the
        // compact round.
        EXPECT_EQ(controller->barForKey("Light")->itemSize(), qv_toolItemSize(*window->screen()));
        if (compact) {
            EXPECT_LT(controller->barForKey("Light")->itemSize().height, pane);
        }

        // Half way: the pane's outer edge half a pane outside the category bar's edge.
        controller->setToolbarVisibilityPercentage(0.5);
        if (!compact) {
            // Take a pane 60 points thick and a category bar whose edge is at 61. Half way, the
            // pane then starts at 61 - 30 = 31 and the line at 30, so the line still touches the
            // pane's outer edge while both move.
            EXPECT_DOUBLE_EQ(controller->paneView()->frame().minY(), bar.minY() - 0.5 * pane);
            EXPECT_DOUBLE_EQ(controller->topSeparator()->frame().minY(), 0.5 * pane);
        } else {
            EXPECT_DOUBLE_EQ(controller->paneView()->frame().minX(), bar.minX() - 0.5 * pane);
            EXPECT_DOUBLE_EQ(controller->topSeparator()->frame().minX(), 0.5 * pane);
        }
        // The line is clear while the pane is partly out and takes the category's colour once the
        // pane is hidden, as the check further down shows.
        EXPECT_EQ(controller->topSeparator()->backgroundColor(), pf::Color::clear());
        EXPECT_FALSE(controller->isPaneViewHidden());
        // Out of range clamps: below 0 hides, and the line then lies on the category bar's edge.
        controller->setToolbarVisibilityPercentage(-0.2);
        // With the numbers used above, the hidden line lies at 61, on the bar's edge, and not at
        // the 60 that the sliding rule alone would give. Fully hidden is a position of its own and
        // not just the end of the slide.
        window->layoutIfNeeded();
        EXPECT_TRUE(controller->isPaneViewHidden());
        EXPECT_DOUBLE_EQ(
            compact ? controller->topSeparator()->frame().minX() : controller->topSeparator()->frame().minY(),
            compact ? bar.minX() : bar.minY());
        EXPECT_EQ(controller->topSeparator()->backgroundColor(), qv_colorForCategory(QVCategory(QVCategoryImage)));
        // Counts as fully open, so the line must return to the very frame recorded before the
        // slide began.
        controller->setToolbarVisibilityPercentage(1.7);
        window->layoutIfNeeded();
        EXPECT_FALSE(controller->isPaneViewHidden());
        EXPECT_EQ(controller->topSeparator()->frame(), sep);
    }
}

TEST_F(QVToolbarsViewControllerTest, TranslucentModeRecoloursAndHidesThePaneOnlyOnAChange) {
    show(adjustModel());
    // Turning the mode off when nothing has turned it on must leave the pane showing.
    controller->setTranslucentMode(false);
    EXPECT_FALSE(controller->paneView()->isHidden());
    controller->setTranslucentMode(true);
    EXPECT_TRUE(controller->paneView()->isHidden());
    EXPECT_EQ(controller->categoryBar()->backgroundColor(), qv_cameraToolbarBackgroundColor());
    EXPECT_EQ(controller->categoryBar()->normalCategoryColor(), pf::Color::clear());
    EXPECT_EQ(controller->topSeparator()->backgroundColor(), qv_backgroundColor());
    controller->setTranslucentMode(false);
    EXPECT_FALSE(controller->paneView()->isHidden());
    // Leaving the mode has to undo each change made on entry: the pane's visibility, the bar's
    // background and the colour of the unselected categories.
    EXPECT_EQ(controller->categoryBar()->backgroundColor(), qv_backgroundColor());
    EXPECT_EQ(controller->categoryBar()->normalCategoryColor(),
              qv_normalCategoryColorForCategory(QVCategory(QVCategoryImage)));
}

TEST_F(QVToolbarsViewControllerTest, CategoriesAndItemsAreSelectedByTouchAndRemembered) {
    show(adjustModel());
    tapCategory("Light");
    EXPECT_EQ(log->take(), std::vector<std::string>{"category Light"});
    EXPECT_EQ(events->take(), std::vector<std::string>{"Selected Light"});
    EXPECT_EQ(controller->visibleCollection()->keyPath(), "Light");

    // The first tap finds nothing selected and so yields a single select. The second has to
    // release Brightness before Contrast is reported, which gives three delegate calls but only
    // two events.
    tapItem("Light.Brightness");
    tapItem("Light.Contrast");
    EXPECT_EQ(log->take(), (std::vector<std::string>{"select Light.Brightness", "deselect Light.Brightness",
                                                     "select Light.Contrast"}));
    EXPECT_EQ(events->take(), (std::vector<std::string>{"Selected Light.Brightness", "Selected Light.Contrast"}));
    // A second tap on an item that allows deselection clears it.
    tapItem("Light.Contrast");
    // A deselection the user asks for does post an event, unlike the one that comes with a switch
    // to another item.
    EXPECT_EQ(events->take(), std::vector<std::string>{"Deselected Light.Contrast"});
    EXPECT_EQ(log->take(), std::vector<std::string>{"deselect Light.Contrast"});
    EXPECT_EQ(selectedIn("Light"), "");
    // Leaves Exposure selected, as the item the bar must remember while another category is open.
    // Its calls are thrown away so that the next comparison starts clean.
    tapItem("Light.Exposure");
    log->take();
    events->take();

    // Away and back: the bar's selection is asserted again, without an event for the item.
    tapCategory("Color");
    EXPECT_EQ(log->take(),
              (std::vector<std::string>{"deselect Light.Exposure", "leave category Light", "category Color"}));
    EXPECT_EQ(events->take(), std::vector<std::string>{"Selected Color"});
    tapCategory("Light");
    // Color had no selected item, so there is no deselect ahead of its leave call. Light's
    // remembered item comes last, after its category has been announced.
    EXPECT_EQ(log->take(),
              (std::vector<std::string>{"leave category Color", "category Light", "select Light.Exposure"}));
    EXPECT_EQ(events->take(), std::vector<std::string>{"Selected Light"});

    // By program: nothing for the selected item; with the delegate flag a full selection.
    controller->selectItem(controller->feature()->itemForKeyPath("Light.Exposure"), true, true);
    EXPECT_TRUE(log->calls.empty());
    controller->selectItem(controller->feature()->itemForKeyPath("Light.Shadows"), true, true);
    EXPECT_EQ(log->take(), (std::vector<std::string>{"deselect Light.Exposure", "select Light.Shadows"}));
    // A category without the flag: only the category bar changes.
    controller->selectItem(controller->feature()->itemForKeyPath("Details"), false, false);
    EXPECT_EQ(controller->categoryBar()->selectedCategory()->key(), "Details");
    // The category bar and the shown collection now disagree on purpose. The reload below still
    // works on Light's bar because that bar never left the screen.
    EXPECT_EQ(controller->visibleCollection()->keyPath(), "Light");
    EXPECT_TRUE(log->calls.empty());

    // A reload that loses the selection gets the remembered item back, quietly.
    auto light = std::dynamic_pointer_cast<QVFeatureItemCollection>(controller->feature()->itemForKeyPath("Light"));
    // Setting the same items again counts as a change of content, although no item differs. The
    // delegate must hear of it once, with no deselect or select for the item that is put back.
    light->setItems(light->items());
    window->layoutIfNeeded();
    runLoop();
    EXPECT_EQ(selectedIn("Light"), "Light.Shadows");
    EXPECT_EQ(log->take(), std::vector<std::string>{"content Light"});
}

// Mask: a one-of-many bar with plain, toggle and action items.
TEST_F(QVToolbarsViewControllerTest, OneOfManyBarsKeepOneItemAndToggleAndActionItemsBehave) {
    show(paintModel());
    tapCategory("Mask");
    // The collection's isOneOfManyCollection flag reaches the bar as this mode. The assertion is
    // fatal because the steps below hold only in that mode.
    ASSERT_TRUE(controller->barForKey("Mask")->isInManualSingleSelectionMode());
    tapItem("Mask.Apply");
    log->take();
    events->take();
    tapItem("Mask.Apply");  // the selected item of a one-of-many bar stays, silently
    EXPECT_EQ(selectedIn("Mask"), "Mask.Apply");
    EXPECT_TRUE(log->calls.empty());
    EXPECT_TRUE(events->posted.empty());

    // The first tap on a toggle item only selects it, like a plain one. Just the second tap, on
    // the item already selected, toggles it, and the selection stays where it is.
    tapItem("Mask.EdgeAware");
    EXPECT_EQ(log->take(), (std::vector<std::string>{"deselect Mask.Apply", "select Mask.EdgeAware"}));
    // Counts the bar's real selection. The helper returns a single item, so it could not reveal
    // that Apply had been left selected beside EdgeAware.
    EXPECT_EQ(controller->barForKey("Mask")->indexPathsForSelectedItems().size(), 1u);
    events->take();
    tapItem("Mask.EdgeAware");
    EXPECT_EQ(log->take(), std::vector<std::string>{"toggle Mask.EdgeAware"});
    EXPECT_EQ(events->take(), std::vector<std::string>{"Toggled Mask.EdgeAware"});
    EXPECT_EQ(selectedIn("Mask"), "Mask.EdgeAware");

    // In a one-of-many bar the tap on an action item first clears the old selection, memory
    // included, so the action returns to nothing and the bar ends empty.
    tapItem("Mask.Fill");
    EXPECT_EQ(log->take(),
              (std::vector<std::string>{"deselect Mask.EdgeAware", "select Mask.Fill", "deselect Mask.Fill"}));
    // The action item is released straight after it is selected, but this release is not the
    // user's, so no "Deselected" event follows.
    EXPECT_EQ(events->take(), std::vector<std::string>{"Selected Mask.Fill"});
    EXPECT_EQ(selectedIn("Mask"), "");
    EXPECT_TRUE(controller->barForKey("Mask")->indexPathsForSelectedItems().empty());
}

// In a plain bar an action item returns to the item selected before it, or to the item it names.
TEST_F(QVToolbarsViewControllerTest, ActionItemsReturnToThePreviousOrTheNamedItem) {
    show(toolsModel());
    tapCategory("Actions");
    tapItem("Actions.Pen");
    log->take();
    events->take();
    tapItem("Actions.Undo");
    // Pen is released, Undo is reported and released, and then Pen is selected again. The
    // controller must therefore still know Pen after its deselection, or the last call could not
    // come.
    EXPECT_EQ(log->take(), (std::vector<std::string>{"deselect Actions.Pen", "select Actions.Undo",
                                                     "deselect Actions.Undo", "select Actions.Pen"}));
    // The return to Pen posts an event, whereas coming back to a category restores its item
    // without one.
    EXPECT_EQ(events->take(), (std::vector<std::string>{"Selected Actions.Undo", "Selected Actions.Pen"}));
    EXPECT_EQ(selectedIn("Actions"), "Actions.Pen");
    tapItem("Actions.Pen");  // a second tap clears it
    EXPECT_EQ(events->take(), std::vector<std::string>{"Deselected Actions.Pen"});
    EXPECT_EQ(selectedIn("Actions"), "");
    log->take();
    // Nothing is selected at this point, so Pen can only come from Jump's actionItem entry. For
    // the same reason the list does not begin with a deselect.
    tapItem("Actions.Jump");
    EXPECT_EQ(log->take(),
              (std::vector<std::string>{"select Actions.Jump", "deselect Actions.Jump", "select Actions.Pen"}));
    EXPECT_EQ(selectedIn("Actions"), "Actions.Pen");
    // Clears the Pen that Jump selected, so that the Undo after it has no item to return to.
    tapItem("Actions.Pen");
    tapItem("Actions.Undo");  // nothing before it: the bar ends empty
    EXPECT_EQ(selectedIn("Actions"), "");
}

TEST_F(QVToolbarsViewControllerTest, ACollectionItemOpensItsTopBarAndTheCategoryClosesIt) {
    show(toolsModel());
    // The observers below capture these by reference, so they are declared first and outlive the
    // observation objects. A notice sent ahead of a change has isPrior set and adds 0; the one
    // after it adds 1, so each change counts once.
    int barChanges = 0, collectionChanges = 0;
    pf::Observation barObservation =
        controller->observe("visibleBar", pf::ObservingOptions::None,
                            [&barChanges](const pf::KeyValueChange& c) { barChanges += !c.isPrior; });
    pf::Observation collectionObservation =
        controller->observe("visibleCollection", pf::ObservingOptions::None,
                            [&collectionChanges](const pf::KeyValueChange& c) { collectionChanges += !c.isPrior; });
    tapCategory("Tools");
    EXPECT_EQ(barChanges, 1);
    EXPECT_EQ(collectionChanges, 1);
    log->take();
    events->take();
    // The short settle time stops the clock while the top view is still moving, which the refused
    // tap below depends on.
    tapItem("Tools.Crop", 0.05);
    // Opening the collection also tells the delegate of Free, its remembered item, but the bus
    // hears only of Crop, the item that was touched.
    EXPECT_EQ(log->take(), (std::vector<std::string>{"select Tools.Crop", "select Tools.Crop.Free"}));
    EXPECT_EQ(events->take(), std::vector<std::string>{"Selected Tools.Crop"});
    EXPECT_EQ(controller->visibleTopBar(), controller->barForKey("Tools.Crop"));
    EXPECT_FALSE(controller->visibleBottomBar());
    EXPECT_EQ(barChanges, 2) << "observers hear of the top bar";
    EXPECT_EQ(controller->visibleCollection()->keyPath(), "Tools.Crop");
    // While the top view slides down every tap is refused.
    ASSERT_TRUE(controller->collectionTransitionAnimationInProgress());
    tapItem("Tools.Crop.Square", 0.05);
    EXPECT_EQ(selectedIn("Tools.Crop"), "Tools.Crop.Free");
    EXPECT_TRUE(log->calls.empty());
    advance(0.5);
    EXPECT_FALSE(controller->collectionTransitionAnimationInProgress());
    EXPECT_EQ(controller->paneView()->topViewState(), QVPaneViewTopViewState::QVPaneViewTopViewStateDown);
    tapItem("Tools.Crop.Square");
    EXPECT_EQ(log->take(), (std::vector<std::string>{"deselect Tools.Crop.Free", "select Tools.Crop.Square"}));

    // The selected category tapped again pushes the top view back up.
    tapCategory("Tools");
    // Innermost first: the item in the top bar, then the collection item that opened it. The
    // category itself stays selected, so no "leave category" call comes.
    EXPECT_EQ(log->take(), (std::vector<std::string>{"deselect Tools.Crop.Square", "deselect Tools.Crop"}));
    EXPECT_EQ(controller->visibleBottomBar(), controller->barForKey("Tools"));
    EXPECT_EQ(selectedIn("Tools"), "");
    // The delegate was told that Square is deselected, yet the closed bar still shows it as its
    // selection, while the Tools bar below has none.
    EXPECT_EQ(selectedIn("Tools.Crop"), "Tools.Crop.Square");
    EXPECT_EQ(controller->paneView()->topViewState(), QVPaneViewTopViewState::QVPaneViewTopViewStateUp);
}

// Selecting a collection while the top view is already down must not leave every bar refusing taps.
TEST_F(QVToolbarsViewControllerTest, ACollectionSelectedWhileThePaneIsDownLeavesTapsAccepted) {
    show(toolsModel());
    tapCategory("Tools");
    // A full second lets the slide finish, so that the next selection finds the top view at rest.
    tapItem("Tools.Crop", 1.0);
    ASSERT_EQ(controller->paneView()->topViewState(), QVPaneViewTopViewState::QVPaneViewTopViewStateDown);
    log->take();
    // Done by program because the Tools bar is not the visible one while a top bar is open, so
    // Skew cannot be reached by a tap.
    controller->selectItem(controller->feature()->itemForKeyPath("Tools.Skew"), false, true);
    advance(1.0);
    EXPECT_EQ(controller->visibleTopBar(), controller->barForKey("Tools.Skew"));
    EXPECT_FALSE(controller->collectionTransitionAnimationInProgress());
    log->take();
    // A real touch is the proof: if the transition were still marked as running, the tap would be
    // refused and nothing would be selected.
    tapItem("Tools.Skew.Vertical");
    EXPECT_EQ(selectedIn("Tools.Skew"), "Tools.Skew.Vertical");
    EXPECT_EQ(log->take(), std::vector<std::string>{"select Tools.Skew.Vertical"});
}

TEST_F(QVToolbarsViewControllerTest, UserPresetsAreLongPressedIntoEditModeAndDeleted) {
    auto model = adjustModel();
    auto presets = std::dynamic_pointer_cast<QVFeaturePresetsCategory>(model->itemForKeyPath("Presets"));
    ASSERT_TRUE(presets && presets->userCollection());
    pf::Dictionary state;
    state.set(pf::Value("brightness"), pf::Value(0.25));
    std::vector<QVFeatureItemPtr> mine;
    // Two presets are needed so that the deletions below cover both cases: one user preset left,
    // and none left. Each round makes a base item from the state and then turns it into a preset.
    // This happens before show, so the bar is built with both in it.
    for (int i = 0; i < 2; ++i) {
        presets->createBaseItemForUserPresetsWithInputModel(state);
        mine.push_back(presets->createUserPresetFromBaseItem());
        ASSERT_TRUE(mine.back() && mine.back()->isDeletable());
    }
    auto user = presets->userCollection();
    show(model);
    tapCategory("Presets");
    auto bar = controller->barForKey("Presets");
    ASSERT_TRUE(bar->isInManualSingleSelectionMode());
    const std::string warm = "Presets.Quarvel.Warm";
    ASSERT_TRUE(model->itemForKeyPath(warm));
    // Warm is the selection that must survive all of the edit mode steps, so later expectations
    // keep coming back to it.
    tapItem(warm);
    log->take();

    // Outside edit mode a long press on a built-in preset selects it and reports the press.
    longPressItem("Presets.Quarvel.Cool");
    EXPECT_EQ(log->take(), (std::vector<std::string>{"deselect " + warm, "select Presets.Quarvel.Cool",
                                                     "long press Presets.Quarvel.Cool"}));
    EXPECT_FALSE(bar->isInEditMode());
    longPressItem("Presets.Quarvel.Cool");  // already selected: only the press is reported
    EXPECT_EQ(log->take(), std::vector<std::string>{"long press Presets.Quarvel.Cool"});
    tapItem(warm);
    log->take();

    // A long press on a user preset starts edit mode; a tap on a built-in one ends it.
    longPressItem(mine[0]->keyPath());
    ASSERT_TRUE(bar->isInEditMode());
    // Entering edit mode puts the selection aside. The pressed preset is neither selected nor
    // reported as a long press, unlike the built-in one above.
    EXPECT_EQ(log->take(), std::vector<std::string>{"deselect " + warm});
    EXPECT_EQ(controller->previouslySelectedItemInBar(*bar), model->itemForKeyPath(warm));
    // The tap is used up by leaving edit mode: Punch is not selected, and the item from before
    // edit mode comes back.
    tapItem("Presets.Quarvel.Punch");
    EXPECT_FALSE(bar->isInEditMode());
    EXPECT_EQ(log->take(), std::vector<std::string>{"select " + warm});
    EXPECT_EQ(selectedIn("Presets"), warm);

    // Deleting: the bar stays in edit mode while a user preset is left, and leaves it after the last.
    longPressItem(mine[0]->keyPath());
    ASSERT_TRUE(bar->isInEditMode());
    log->take();
    // A built-in preset offers no band to tap, and the controller refuses to delete it.
    auto builtIn = model->itemForKeyPath(warm);
    auto builtInCell = std::dynamic_pointer_cast<QVPresetCell>(cellOf(warm));
    ASSERT_TRUE(builtInCell);
    EXPECT_FALSE(builtInCell->targetViewForDeletion());
    // Two layers guard built-in presets: the question is answered with no, and a direct request to
    // delete throws instead of being ignored.
    EXPECT_EQ(controller->selectorViewShouldDeleteItemAtIndexPath(*bar, *qv_indexPathForItem(*bar, builtIn)), false);
    EXPECT_THROW(controller->selectorViewDeleteItemAtIndexPath(*bar, *qv_indexPathForItem(*bar, builtIn)),
                 MVInvalidArgumentException);
    for (std::size_t n = 0; n < mine.size(); ++n) {
        // Looked up afresh in each round, because a deletion shifts the index paths and may hand
        // cells to other items.
        auto cell = std::dynamic_pointer_cast<QVPresetCell>(cellOf(mine[n]->keyPath()));
        ASSERT_TRUE(cell) << mine[n]->keyPath();
        advance(0.3);  // the band has slid in
        auto band = cell->targetViewForDeletion();
        ASSERT_TRUE(band) << mine[n]->keyPath();
        ASSERT_EQ(band, cell->deletionView());
        // Aims at the band's visible part, since the centre of the whole deletion view need not
        // lie on it.
        touches->tap(centerInWindow(*cell->deletionView()->visibleView()));
        advance(1.0);
        EXPECT_EQ(std::count(user->items().begin(), user->items().end(), mine[n]), 0) << mine[n]->keyPath();
        // The preset must be gone from the bar as well as from the model, which the line above
        // checks.
        EXPECT_FALSE(qv_indexPathForItem(*bar, mine[n]));
        // With two presets, the first round compares 1 < 2 and expects edit mode to last; the
        // second compares 2 < 2 and expects it to be over.
        EXPECT_EQ(bar->isInEditMode(), n + 1 < mine.size()) << n;
    }
    EXPECT_TRUE(user->items().empty());
    const std::vector<std::string> calls = log->take();
    // The presets live in the user collection, but the change is reported for the category that
    // owns the bar.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "content Presets"), 2) << "one report per deletion";
    EXPECT_EQ(calls.back(), "select " + warm);
    EXPECT_EQ(selectedIn("Presets"), warm);
}

// The "New" item that appears in the user presets while the bar is shown gets a preset cell like
// the presets around it, not a plain option cell.
TEST_F(QVToolbarsViewControllerTest, TheNewPresetItemShowsInAPresetCell) {
    auto model = adjustModel();
    auto presets = std::dynamic_pointer_cast<QVFeaturePresetsCategory>(model->itemForKeyPath("Presets"));
    ASSERT_TRUE(presets && presets->userCollection());
    // The bar is shown before the base item exists, so the item arrives in a live bar and its cell
    // is chosen during an update, not during the first build.
    show(model);
    tapCategory("Presets");
    pf::Dictionary state;
    state.set(pf::Value("brightness"), pf::Value(0.25));
    presets->createBaseItemForUserPresetsWithInputModel(state);
    // Gives the bar time to take in the new item before its cell is looked up.
    advance(0.5);
    auto user = presets->userCollection();
    ASSERT_FALSE(user->items().empty());
    auto item = std::dynamic_pointer_cast<QVFeaturePresetItem>(user->items().front());
    ASSERT_TRUE(item && item->isBaseForNewPresets());
    auto cell = cellOf(item->keyPath());
    ASSERT_TRUE(cell) << item->keyPath();
    auto preset = std::dynamic_pointer_cast<QVPresetCell>(cell);
    ASSERT_TRUE(preset) << "a " << cell->className() << " instead";
    // The right class is not enough: the cell must also be showing this very item object.
    EXPECT_EQ(preset->featureItem(), user->items().front());
}

TEST_F(QVToolbarsViewControllerTest, EditModeStartsOnlyInACategorysBarAndNotOnDisabledItems) {
    auto model = adjustModel();
    show(model);
    tapCategory("Light");
    log->take();
    auto light = controller->barForKey("Light");
    auto brightness = model->itemForKeyPath("Light.Brightness");
    // The state is set on the model item and not on the cell, so the test also covers its way
    // through to the press handling.
    brightness->setIsDisabled(true);
    window->layoutIfNeeded();
    longPressItem("Light.Brightness");
    EXPECT_TRUE(log->take().size() == 0) << "a disabled item ignores the press";
    brightness->setIsDisabled(false);
    // Value items are not editable: a long press selects and reports.
    longPressItem("Light.Contrast");
    EXPECT_EQ(log->take(), (std::vector<std::string>{"select Light.Contrast", "long press Light.Contrast"}));
    EXPECT_FALSE(light->isInEditMode());
    // By program a bar enters and leaves edit mode without checks or calls.
    auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Light"));
    // This route skips the check a long press makes: the same bar refused edit mode a moment ago
    // because its items are not editable.
    controller->enterCollectionToEditMode(collection);
    EXPECT_TRUE(light->isInEditMode());
    controller->leaveCollectionFromEditMode(collection);
    EXPECT_FALSE(light->isInEditMode());
    EXPECT_TRUE(log->calls.empty());
    // A section collection shows and hides in its multi-collection's bar; anything else fails.
    auto lights = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("SplitTone.Lights"));
    controller->hideCollection(lights);
    // Lights is expected at section index 1 of the multi-collection. Hiding works on the data
    // source's sections, so the collection stays in the model and can be shown again.
    EXPECT_EQ(controller->dataSourceForKey("SplitTone")->hiddenSections(), pf::IndexSet(1));
    controller->showCollection(lights);
    EXPECT_TRUE(controller->dataSourceForKey("SplitTone")->hiddenSections().empty());
    // Light is a category with a bar of its own and not a section in another bar, so the request
    // is refused with an exception.
    EXPECT_THROW(controller->hideCollection(collection), MVInvalidArgumentException);
}

// Screenshots of both layouts; a few pixels show the colours and the stack's order.
TEST_F(QVToolbarsViewControllerTest, ScreenshotsOfBothLayouts) {
    for (bool compact : {false, true}) {
        show(adjustModel(), compact);
        tapCategory("Light");
        tapItem("Light.Contrast");
        auto image = window->renderImage();
        ASSERT_TRUE(image.ok());
        // The two layouts are saved under different names, so the second round does not overwrite
        // the first picture.
        qvtest::saveScreenshot((*image)->mat(), compact ? "toolbars-adjust-compact" : "toolbars-adjust-regular");
        // Image pixels per window point, worked out from the picture itself, so the sampling below
        // does not depend on the screen's density.
        const double scale = (*image)->mat().cols / window->bounds().size.width;
        auto at = [&](Point p) {
            // Takes the pixel in the middle of a point and not on its edge. At scale 2, the point
            // (10, 0) becomes 10 * 2 + 1 = 21 across and 1 down.
            return qvtest::pixel(**image, int(p.x * scale + 0.5 * scale), int(p.y * scale + 0.5 * scale));
        };
        auto rgba = [](pf::Color c) {
            // Adding 0.5 rounds to the nearest step, where the cast alone would cut off: a
            // component of 0.5 gives 127.5 + 0.5 = 128. Alpha is fixed at 255, as the rendered
            // picture is compared as opaque.
            return cv::Vec4b(std::uint8_t(c.red * 255 + 0.5), std::uint8_t(c.green * 255 + 0.5),
                             std::uint8_t(c.blue * 255 + 0.5), 255);
        };
        const pf::Rect root = controller->view()->frame();
        // The separator line in the category's colour along the outer edge.
        const Point linePoint = compact ? Point{root.minX(), root.midY()} : Point{root.midX(), root.minY()};
        // A difference of up to 3 is allowed, to absorb rounding when the colour is drawn. The
        // checks below use the same 3 the other way round, to say that two colours really differ.
        EXPECT_LE(qvtest::channelDistance(at(linePoint), rgba(*qv_colorForCategory(QVCategory(QVCategoryImage)))), 3)
            << compact;
        // The category bar's background between its buttons' titles, at its inner edge.
        const pf::Rect bar = controller->categoryBar()->convertRectToView(controller->categoryBar()->bounds(), nullptr);
        const Point barPoint = compact ? Point{bar.maxX() - 1, bar.minY() + 1} : Point{bar.minX() + 1, bar.maxY() - 1};
        EXPECT_GT(qvtest::channelDistance(at(barPoint), rgba(qv_colorForCategory(QVCategory(QVCategoryImage)).value())),
                  3)
            << "the line does not run along the category bar";
        // Above (left of) the toolbars the window shows through the transparent root.
        const Point outside = compact ? Point{root.minX() - 5, root.midY()} : Point{root.midX(), root.minY() - 5};
        // Five points outside the toolbar view. The check only demands that the colour is not the
        // toolbar's background, so it does not depend on what the host draws there.
        EXPECT_GT(qvtest::channelDistance(at(outside), rgba(qv_backgroundColor())), 3);
    }
}

}  // namespace QVToolbarsViewControllerTests
}  // namespace
