/*
 * Builds menu screens from JSON menu files and drives them with synthesized touches in an
 * offscreen phone-sized window. The fixture gives a test its own database, file bundle, injector
 * and event log, and puts the global device profile and injector back afterwards. The menus'
 * models read their bound values from one shared world object, and their action handlers write to
 * it, so a test can compare what a touch did on screen with the live settings and with the bytes
 * in the database. One long test walks through navigation, slider, switch, selection, alerts and a
 * bound text in order, with later steps relying on the state earlier ones left. The shorter tests
 * write a small menu inline and check padding, the flexible row's height, scrolling and the
 * default item.
 */
#include "app/menu/screen/QVMenuViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "app/controls/QVSlider.h"
#include "app/controls/QVSwitch.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/cells/QVMenuDescriptionCell.h"
#include "app/menu/cells/QVMenuFlexibleCell.h"
#include "app/menu/cells/QVMenuNavigationCell.h"
#include "app/menu/cells/QVMenuSelectionCell.h"
#include "app/menu/cells/QVMenuSliderCell.h"
#include "app/menu/cells/QVMenuSwitchCell.h"
#include "app/menu/model/QVMenuActionItem.h"
#include "app/menu/model/QVMenuFlexibleItem.h"
#include "app/menu/model/QVMenuSelectionItem.h"
#include "app/menu/screen/QVMenuBackButton.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/widgets/BarButtonItem.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace qvmenuscreentest {

// The text a description row of the test menus is bound to.
class QVMenuTestNote : public pf::Model {
    PF_CLASS(QVMenuTestNote, pf::Model)
public:
    // Two objects of this class live in the shared world: one supplies the "note" property, the
    // other "choice". The value is optional, so it is empty until SetUp sets a text.
    PF_PROPERTY(std::optional<std::string>, text, Text)
};

// State that the menu models and the tests both reach. The property readers and handlers below are
// lambdas without captures, so they cannot hold a fixture's members and go through shared()
// instead. SetUp assigns a new value before a test and TearDown assigns another after it.
struct QVMenuRoadWorld {
    std::shared_ptr<QVSettings> settings;
    std::shared_ptr<QVMenuTestNote> note = std::make_shared<QVMenuTestNote>();
    std::shared_ptr<QVMenuTestNote> choice = std::make_shared<QVMenuTestNote>();
    std::vector<std::string> actions;
    // Returns one function-local object for the whole run. Resetting it means assigning to it, so
    // a reference taken earlier stays valid and sees the new contents.
    static QVMenuRoadWorld& shared() {
        static QVMenuRoadWorld world;
        return world;
    }
};

// The road test's top screen: the settings tree as its target, and actions that note their runs.
class QVMenuRoadTopModel : public QVMenuModel {
    PF_CLASS(QVMenuRoadTopModel, QVMenuModel)
public:
    static void describe(pf::ClassDescription<QVMenuRoadTopModel>& d) {
        // The getter asks the shared world on every read instead of keeping a pointer, so a model
        // sees the settings tree that the current SetUp stored.
        d.property("settings", [](const QVMenuRoadTopModel&) { return QVMenuRoadWorld::shared().settings; })
            .property("note", [](const QVMenuRoadTopModel&) { return QVMenuRoadWorld::shared().note; });
        // A handler's whole effect is to append its name. The tests compare the complete list,
        // which shows the order of the runs as well as any run too many.
        d.handler("removeAllSessionsActionTriggered",
                  [](QVMenuRoadTopModel&) { QVMenuRoadWorld::shared().actions.push_back("removeAllSessions"); });
        d.handler("resetToolTipsActionTriggered",
                  [](QVMenuRoadTopModel&) { QVMenuRoadWorld::shared().actions.push_back("resetToolTips"); });
        d.handler("countTapsActionTriggered",
                  [](QVMenuRoadTopModel&) { QVMenuRoadWorld::shared().actions.push_back("countTaps"); });
    }
};

// The model behind the screen that the "more" row opens. It has no handlers, just a "choice"
// property read from the shared world.
class QVMenuRoadMoreModel : public QVMenuModel {
    PF_CLASS(QVMenuRoadMoreModel, QVMenuModel)
public:
    static void describe(pf::ClassDescription<QVMenuRoadMoreModel>& d) {
        d.property("choice", [](const QVMenuRoadMoreModel&) { return QVMenuRoadWorld::shared().choice; });
    }
};

// The test menus' model classes are there for every test of the program (the menu file check
// loads the fixtures into them too).
const bool qvMenuRoadClassesRegistered = [] {
    // Runs from the initializer of a namespace-level constant, so no test has to call it. The
    // lambda returns true merely to give the constant a value.
    pf::registerClasses<QVMenuTestNote, QVMenuRoadTopModel, QVMenuRoadMoreModel>();
    return true;
}();

// Records events in arrival order. SetUp makes a new one for each test, so a test can compare the
// screen list exactly, without entries from the test before.
class QVMenuTestScreenLog : public pf::Object {
    PF_CLASS(QVMenuTestScreenLog, pf::Object)
public:
    std::vector<std::string> screens, buttons;
    // Stores the event's key, not the title shown on screen. When a screen comes back into view
    // after a pop, its key is expected a second time.
    void onScreen(const std::shared_ptr<QVScreenEvent>& e) { screens.push_back(e->key()); }
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) { buttons.push_back(e->keyPath()); }
};

// Supplies this test's loader, session settings and unsaved projects to code that asks the
// injector for them. SetUp fills the three pointers before the module goes into an injector, so
// configure() finds them set.
class QVMenuTestModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVMTLLoader> loader;
    std::shared_ptr<QVSessionsSettings> sessions;
    std::shared_ptr<QVUnsavedProjects> unsaved;
    void configure() override {
        bind<QVMTLLoader>(loader);
        bind<QVSessionsSettings>(sessions);
        bind<QVUnsavedProjects>(unsaved);
    }
};

class QVMenuViewControllerTest : public qvtest::UITest {
protected:
    // The order matters. The device profile is set before any view exists, the menu files are in
    // the bundle directory before the loader is used, and the settings tree exists before its
    // sessions part goes into the module. The window comes last, when the injector and the event
    // log are ready for the first screen.
    void SetUp() override {
        static_cast<void>(qvMenuRoadClassesRegistered);
        // A copy by value, since the profile is global to the program. TearDown sets it again so
        // that other tests do not run with the phone's measures.
        saved_ = *pf::DeviceProfile::current();
        pf::DeviceProfile p = saved_;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        // The same 375 by 667 points as the window frame set below, so that layout based on the
        // screen and layout based on the window agree.
        p.screenSize = {375, 667};
        p.scale = p.nativeScale = 2;
        pf::DeviceProfile::setCurrent(p);
        QVMenuRegisterClasses();
        pf::registerClasses<QVMenuTestScreenLog>();

        // The bundle is a temporary directory, so a test can write further menu files beside these
        // without touching the fixtures.
        for (const char* name : {"QVMenuRoadTop.json", "QVMenuRoadMore.json"})
            std::filesystem::copy_file(qvtest::fixturePath("menus") / name, bundle_.path() / name);
        // This menu comes from the source tree's resources directory and not from the fixtures, so
        // the capacity step of the road test runs on the program's own file.
        std::filesystem::copy_file(qvtest::sourceDir() / "resources" / "QVMenuUnsavedSessionsCapacity.json",
                                   bundle_.path() / "QVMenuUnsavedSessionsCapacity.json");

        center_ = pf::NotificationCenter::make();
        storage_ = *QVSQLiteStorageManager::storageWithDatabase(databasePath(), connections_, center_);
        auto& world = QVMenuRoadWorld::shared();
        // Starts with an empty action list and new note objects, whatever an earlier test left
        // behind.
        world = QVMenuRoadWorld();
        world.settings = QVSettings::settingsWithStorageManager(storage_, qv_keyForQuarvelSettings());
        world.note->setText(std::string("A note"));
        world.choice->setText(std::string("small"));

        module_ = std::make_shared<QVMenuTestModule>();
        module_->loader = std::make_shared<QVMTLLoader>(pf::Bundle::atPath(bundle_.path()));
        // Taken from the same settings tree that the top menu shows. The road test chooses a
        // capacity on the options screen and then reads it back through that tree.
        module_->sessions = world.settings->sessionsSettings();
        module_->unsaved = std::make_shared<QVUnsavedProjects>();
        // Kept so that TearDown can restore it: the default injector is global, and this one
        // serves objects that belong to a single test.
        previousInjector_ = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>(), module_}));

        log_ = std::make_shared<QVMenuTestScreenLog>();
        QVEventBus::instance()->observeClass(&QVScreenEvent::staticClass(), log_, "onScreen:",
                                             &QVMenuTestScreenLog::onScreen);
        QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), log_, "onButton:",
                                             &QVMenuTestScreenLog::onButton);
        window_ = pf::Window::make();
        window_->makeKeyAndVisible();
        window_->setFrame(pf::Rect::make(0, 0, 375, 667));
        // Needs the window, and therefore comes after it. The points given to it are in window
        // coordinates, which is why the helpers below convert before touching.
        touches_ = std::make_unique<pf::TouchSynthesizer>(window_);
    }
    // Lets go of the touches, the navigation controller and the window first, while this test's
    // injector is still the default one. The global injector and device profile are put back last,
    // once the screens' main owners are gone.
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(log_.get(), nullptr);
        // The road test resizes this list, which leaves empty pointers in it, so it is cleared
        // before the teardown goes on. The cast is needed because projects() hands out a const
        // reference.
        if (module_->unsaved) const_cast<std::vector<std::shared_ptr<QVProject>>&>(module_->unsaved->projects()).clear();
        touches_.reset();
        navigation_.reset();
        window_.reset();
        qvtest::UITest::TearDown();
        // Drops the world's hold on the settings tree. Without this the static object would keep
        // this test's settings alive into the next one.
        QVMenuRoadWorld::shared() = QVMenuRoadWorld();
        pf::Injector::setDefaultInjector(previousInjector_);
        pf::DeviceProfile::setCurrent(saved_);
    }

    // SetUp opens the store on this path and storedSettings() gives the same path to the shell, so
    // both look at one file.
    std::string databasePath() const { return (root_.path() / "Quarvel.db").string(); }

    // The screen over a menu file of the test bundle, inside a navigation controller in the window.
    template <class Model>
    std::shared_ptr<QVMenuViewController> show(const std::string& name) {
        // Model is the class asked for at the root of the menu file. The road test passes its own
        // class to get the handlers, while showText() is content with the plain QVMenuModel.
        auto model = QVMenuModel::modelNamed(*module_->loader, name, Model::staticClass()).value();
        auto screen = QVMenuViewController::make(model);
        // Replaces the controller of an earlier call. A test that shows a second screen keeps the
        // first one alive just through the pointer it got back.
        navigation_ = pf::NavigationController::make(screen);
        window_->setRootViewController(navigation_);
        window_->layoutIfNeeded();
        // Layout alone does not move the clock. The short advance lets work that waits for time to
        // pass run before the caller looks at the screen.
        advance(0.1);
        return screen;
    }
    std::shared_ptr<QVMenuViewController> showText(const std::string& text) {
        // The stream is a temporary, destroyed at the end of this statement. That closes the file,
        // so the text is complete on disk before show() loads it. A second call in the same test
        // overwrites the file.
        std::ofstream(bundle_.path() / "Screen.json") << text;
        return show<QVMenuModel>("Screen");
    }

    // Goes from key to item, from item to index path and from there to the cell. The result is
    // null for an unknown key, an item without a row, or a cell of another class. Callers cast it
    // to the cell type they expect and assert, so one check covers all these cases.
    static std::shared_ptr<QVMenuCell> cellFor(QVMenuViewController& screen, const std::string& key) {
        auto item = screen.model()->itemWithKey(key);
        if (!item) return nullptr;
        auto path = screen.dataSource()->indexPathForItem(*item);
        if (!path) return nullptr;
        // A table need not hold a cell for a row that is off screen, so the row is brought into
        // view first. Without animation the scroll is done before the next line asks for the cell.
        screen.tableView()->scrollToRow(*path, pf::TableViewScrollPosition::None, false);
        return std::dynamic_pointer_cast<QVMenuCell>(screen.tableView()->cellForRowAtIndexPath(*path));
    }
    pf::Point centreInWindow(const pf::View& view) const {
        // Uses the middle of the bounds, not of the frame, because the conversion starts from the
        // view's own coordinates.
        return view.convertPointToView({view.bounds().midX(), view.bounds().midY()}, window_.get());
    }
    // The 0.05 seconds are enough for the touch itself. A tap that pushes a screen or presents an
    // alert needs a further advance by the caller, one second in the road test.
    void tap(const pf::View& view) {
        touches_->tap(centreInWindow(view));
        advance(0.05);
    }

    // The settings tree as the store holds it now, read with the sqlite3 shell.
    std::shared_ptr<QVSettings> storedSettings() {
        // hex() turns the archived value into plain digits that pass through a text pipe unharmed.
        // Reading with a separate process shows what has reached the database file, not what the
        // storage manager may still hold in memory.
        const std::string command = "sqlite3 '" + databasePath() +
                                    "' \"SELECT hex(value) FROM items WHERE key = '" + qv_keyForQuarvelSettings() +
                                    "'\" 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        // A null result stands for a pipe that did not open, bytes that do not unarchive, or an
        // archive whose root is not a QVSettings.
        if (!pipe) return nullptr;
        std::string hex;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) hex.append(buffer, n);
        ::pclose(pipe);
        std::vector<std::uint8_t> bytes;
        // Takes two digits at a time and stops at a character that cannot start a pair. For the
        // output "0A1F" plus a newline the size is 5: i = 0 gives 10, i = 2 gives 31, and at i = 4
        // the test i + 1 < 5 fails, so the newline is left out. Empty output gives no bytes.
        for (std::size_t i = 0; i + 1 < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[i])); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        auto value = pf::KeyedUnarchiver::unarchive(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        if (!value) return nullptr;
        return std::dynamic_pointer_cast<QVSettings>(value->asObject());
    }

    // Declared first and therefore destroyed last: members go in reverse order, so the connections
    // and the storage are gone before the directory that holds their database.
    qvtest::TemporaryDirectory root_{"quarvel-menu-screen"}, bundle_{"quarvel-menu-screen-bundle"};
    QVSQLiteConnectionManager connections_;
    std::shared_ptr<pf::NotificationCenter> center_;
    std::shared_ptr<QVSQLiteStorageManager> storage_;
    std::shared_ptr<QVMenuTestModule> module_;
    std::shared_ptr<pf::Injector> previousInjector_;
    std::shared_ptr<QVMenuTestScreenLog> log_;
    std::shared_ptr<pf::Window> window_;
    std::shared_ptr<pf::NavigationController> navigation_;
    std::unique_ptr<pf::TouchSynthesizer> touches_;
    pf::DeviceProfile saved_;
};

// The road a user walks through the test menus, with touches on the offscreen window.
TEST_F(QVMenuViewControllerTest, TheRoadAUserWalks) {
    auto top = show<QVMenuRoadTopModel>("QVMenuRoadTop");
    // Showing the root screen has already sent its event, before any touch.
    EXPECT_EQ(log_->screens, std::vector<std::string>{"Settings"});
    EXPECT_EQ(top->title(), "Settings");
    EXPECT_FALSE(top->navigationItem()->leftBarButtonItem()) << "the root has no back button";
    {
        auto image = window_->renderImage();
        ASSERT_TRUE(image);
        qvtest::saveScreenshot((*image)->mat(), "menu-screen-top");
    }

    // 1. A navigation row pushes the next screen, with the back button; back pops it.
    auto more = std::dynamic_pointer_cast<QVMenuNavigationCell>(cellFor(*top, "more"));
    ASSERT_TRUE(more);
    tap(*more->buttonView());
    // Gives the push time to finish, so that the stack and the top controller are read in their
    // final state.
    advance(1);
    ASSERT_EQ(navigation_->viewControllers().size(), 2u);
    auto next = std::dynamic_pointer_cast<QVMenuViewController>(navigation_->topViewController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->model()->objectClass().name(), "QVMenuRoadMoreModel");
    EXPECT_TRUE(next->backgroundView()) << "this screen names a background picture";
    auto back = next->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back);
    auto backButton = std::dynamic_pointer_cast<QVMenuBackButton>(back->customView());
    ASSERT_TRUE(backButton);
    // The opened row stays selected in the screen underneath while the pushed screen is on top.
    EXPECT_EQ(top->tableView()->indexPathForSelectedRow(), top->dataSource()->indexPathForItem(*more->item()));
    {
        auto image = window_->renderImage();
        ASSERT_TRUE(image);
        qvtest::saveScreenshot((*image)->mat(), "menu-screen-more");
    }
    tap(*backButton);
    advance(1);
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);
    // "Settings" stands there twice because the root reports itself again when the pop brings it
    // back.
    EXPECT_EQ(log_->screens, (std::vector<std::string>{"Settings", "More", "Settings"}));

    // 2. A slider drag: the caption follows, the setting changes when the drag ends, in the store.
    auto sliderCell = std::dynamic_pointer_cast<QVMenuSliderCell>(cellFor(*top, "stepDuration"));
    ASSERT_TRUE(sliderCell);
    window_->layoutIfNeeded();
    auto& slider = *sliderCell->slider();
    // Takes x in the slider's own coordinates and puts y at half the track's height below its top,
    // so the finger stays on the track however tall the slider view is.
    const auto sliderAt = [&](double x) {
        return slider.convertPointToView({x, slider.trackTop() + QVSlider::kTrackHeight / 2}, window_.get());
    };
    // The starting value differs from the 2.5 reached at the end, so the later checks can tell a
    // written setting from an untouched one.
    const double stepBefore = QVMenuRoadWorld::shared().settings->animatedSessionSettings()->stepDuration();
    EXPECT_DOUBLE_EQ(stepBefore, 1.0);
    touches_->touchDown(1, sliderAt(slider.thumbCenter().x));
    // The finger rests a little longer than the scroll view's delay for content touches. Moving
    // sooner could make the table take the gesture as a scroll instead of leaving it to the
    // slider.
    advance(pf::ScrollView::ContentTouchDelay + 0.05);
    touches_->touchMove(1, sliderAt(slider.bounds().width() * 0.6));
    // Ends one point inside the right edge, still on the slider, and this is expected to count as
    // the full value: 100% in the caption and 2.5 in the setting.
    touches_->touchMove(1, sliderAt(slider.bounds().width() - 1));
    ASSERT_TRUE(slider.selectedCaption());
    EXPECT_EQ(slider.selectedCaption()->string(), "100%");
    EXPECT_DOUBLE_EQ(QVMenuRoadWorld::shared().settings->animatedSessionSettings()->stepDuration(), 1.0)
        << "written when the drag ends";
    touches_->touchUp(1);
    advance(0.5);
    EXPECT_NEAR(QVMenuRoadWorld::shared().settings->animatedSessionSettings()->stepDuration(), 2.5, 1e-9);
    // The first read through the shell also shows whether that tool can be used here, which is why
    // a null result is not a failure at this point. The steps further down assert on the stored
    // settings directly.
    if (auto stored = storedSettings()) {
        EXPECT_NEAR(stored->animatedSessionSettings()->stepDuration(), 2.5, 1e-9);
    } else {
        QV_SKIP_WITHOUT_REFERENCE_TOOL("the sqlite3 shell gave no settings");
    }

    // 3. A switch flip is in the store at once.
    auto switchCell = std::dynamic_pointer_cast<QVMenuSwitchCell>(cellFor(*top, "saveLocation"));
    ASSERT_TRUE(switchCell);
    EXPECT_TRUE(switchCell->valueSwitch()->isOn());
    tap(*switchCell->valueSwitch());
    EXPECT_FALSE(QVMenuRoadWorld::shared().settings->cameraSettings()->saveLocation());
    auto stored = storedSettings();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->cameraSettings()->saveLocation());

    // 4 and 7. The capacity screen with four unsaved sessions: the options below four are dimmed,
    // and touching one writes the setting before the finger lifts; the checkmark moves.
    const_cast<std::vector<std::shared_ptr<QVProject>>&>(module_->unsaved->projects()).resize(4);
    auto selection = std::dynamic_pointer_cast<QVMenuSelectionCell>(cellFor(*top, "capacity"));
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->valueLabel()->text(), "10");
    tap(*selection->buttonView());
    advance(1);
    auto options = std::dynamic_pointer_cast<QVMenuViewController>(navigation_->topViewController());
    // The comparison with top matters: if nothing had been pushed, the top controller would be the
    // settings screen, and the cast alone would still succeed.
    ASSERT_TRUE(options && options != top);
    EXPECT_EQ(options->model()->objectClass().name(), "QVMenuUnsavedSessionsCapacityModel");
    // Looks the cell up afresh on each call, so a check made after a choice reads the cell the
    // table shows now, even if the row was reloaded in between.
    const auto option = [&](const char* key) {
        return std::dynamic_pointer_cast<QVMenuSelectionOptionCell>(cellFor(*options, key));
    };
    ASSERT_TRUE(option("1") && option("3") && option("5") && option("10") && option("20") && option("Unlimited"));
    // With four sessions, 1 and 3 are too small and are dimmed, while 5 and 10 have room and keep
    // full opacity.
    EXPECT_LT(option("1")->containerView()->alpha(), 1) << "below the four sessions there are";
    EXPECT_LT(option("3")->containerView()->alpha(), 1);
    EXPECT_EQ(option("5")->containerView()->alpha(), 1);
    EXPECT_EQ(option("10")->containerView()->alpha(), 1);
    EXPECT_FALSE(option("10")->checkmarkView()->isHidden());
    EXPECT_TRUE(option("20")->checkmarkView()->isHidden());
    {
        auto image = window_->renderImage();
        ASSERT_TRUE(image);
        qvtest::saveScreenshot((*image)->mat(), "menu-screen-capacity");
    }
    // Down and up are sent separately here, instead of through tap(), to look at the state while
    // the finger is still on the row.
    touches_->touchDown(2, centreInWindow(*option("20")));
    advance(pf::ScrollView::ContentTouchDelay + 0.05);
    EXPECT_EQ(QVMenuRoadWorld::shared().settings->sessionsSettings()->unsavedSessionsCapacity(), 20u)
        << "chosen before the finger lifts";
    EXPECT_FALSE(option("20")->checkmarkView()->isHidden());
    EXPECT_TRUE(option("10")->checkmarkView()->isHidden());
    EXPECT_EQ(selection->valueLabel()->text(), "20") << "the row underneath follows at once";
    touches_->touchUp(2);
    advance(0.1);
    // A dimmed option changes nothing.
    tap(*option("3"));
    // Still the 20 chosen before: the tap on the option for three sessions neither wrote a value
    // nor moved the checkmark.
    EXPECT_EQ(QVMenuRoadWorld::shared().settings->sessionsSettings()->unsavedSessionsCapacity(), 20u);
    EXPECT_TRUE(option("3")->checkmarkView()->isHidden());
    ASSERT_TRUE(storedSettings());
    EXPECT_EQ(storedSettings()->sessionsSettings()->unsavedSessionsCapacity(), 20u);
    // Calls the handler directly, since the touch on the back button was covered in step 1.
    options->backPressed();
    advance(1);
    ASSERT_EQ(navigation_->topViewController(), top);

    // 5. An alert confirmed runs its action; a sheet cancelled runs nothing.
    QVMenuRoadWorld::shared().actions.clear();
    auto removeCell = std::dynamic_pointer_cast<QVMenuActionCell>(cellFor(*top, "Remove All Sessions"));
    ASSERT_TRUE(removeCell);
    tap(*removeCell->buttonView());
    advance(1);
    auto alert = std::dynamic_pointer_cast<pf::AlertController>(navigation_->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_TRUE(QVMenuRoadWorld::shared().actions.empty()) << "nothing runs before the confirmation";
    // The first action is the confirming one. Its handler's name has to appear in the list once
    // the alert has gone.
    tap(*alert->buttonForAction(*alert->actions()[0]));
    advance(1);
    EXPECT_FALSE(navigation_->presentedViewController());
    EXPECT_EQ(QVMenuRoadWorld::shared().actions, std::vector<std::string>{"removeAllSessions"});
    auto resetCell = std::dynamic_pointer_cast<QVMenuActionCell>(cellFor(*top, "resetToolTips"));
    ASSERT_TRUE(resetCell);
    tap(*resetCell->buttonView());
    advance(1);
    auto sheet = std::dynamic_pointer_cast<pf::AlertController>(navigation_->presentedViewController());
    ASSERT_TRUE(sheet);
    // The second action cancels. The list must stay as the alert left it, with no entry for the
    // tool tips.
    tap(*sheet->buttonForAction(*sheet->actions()[1]));
    advance(1);
    EXPECT_FALSE(navigation_->presentedViewController());
    EXPECT_EQ(QVMenuRoadWorld::shared().actions, std::vector<std::string>{"removeAllSessions"});
    auto countCell = std::dynamic_pointer_cast<QVMenuActionCell>(cellFor(*top, "countTaps"));
    ASSERT_TRUE(countCell);
    // This row asks for no confirmation, so its action has run by the time tap() returns and no
    // longer wait is needed.
    tap(*countCell->buttonView());
    EXPECT_EQ(QVMenuRoadWorld::shared().actions, (std::vector<std::string>{"removeAllSessions", "countTaps"}));

    // 6. A description's bound text changes: only its row reloads.
    auto noteCell = std::dynamic_pointer_cast<QVMenuDescriptionCell>(cellFor(*top, "note"));
    ASSERT_TRUE(noteCell);
    // Holds the cells themselves, not just their addresses. A cell that the table drops stays
    // alive in this list, so a new cell cannot take its address and pass for the old one.
    std::vector<std::shared_ptr<pf::CollectionViewCell>> before;
    for (const auto& path : top->tableView()->indexPathsForVisibleRows())
        before.push_back(top->tableView()->cellForRowAtIndexPath(path));
    // Long enough to need more lines than "A note", so the row's height has to change along with
    // its text.
    QVMenuRoadWorld::shared().note->setText(std::string(
        "A much longer note that needs several lines on a phone, so that its row has to grow to show it whole."));
    window_->layoutIfNeeded();
    auto notePath = *top->dataSource()->indexPathForItem(*noteCell->item());
    std::size_t replaced = 0;
    for (const auto& cell : before) {
        const auto path = top->tableView()->indexPathForCell(*cell);
        // A cell counts as replaced if the table no longer knows a path for it, or shows a
        // different cell at that path.
        if (!path || top->tableView()->cellForRowAtIndexPath(*path) != cell) ++replaced;
    }
    EXPECT_LE(replaced, 1u) << "at most the description's own row was made anew";
    // Asks the table for the cell again, because the description's row may have been given a new
    // one and noteCell would then be the old.
    EXPECT_EQ(std::dynamic_pointer_cast<QVMenuDescriptionCell>(top->tableView()->cellForRowAtIndexPath(notePath))
                  ->descriptionView()
                  ->attributedText()
                  .string()
                  .substr(0, 6),
              "A much");

    // Every row's button event went out with its key path.
    for (const char* expected : {"general.more", "general.capacity", "capacity.20", "storage.Remove All Sessions",
                                 "Alert.Perform Action", "storage.resetToolTips", "Alert.Cancel", "storage.countTaps"})
        EXPECT_NE(std::find(log_->buttons.begin(), log_->buttons.end(), expected), log_->buttons.end()) << expected;
}

// Covers a menu that names no background picture: there is no background view, and the screen's
// own view carries the plain colour around the inset table.
TEST_F(QVMenuViewControllerTest, TableIsInsetByThePaddingsOverThePlainBackground) {
    auto screen = showText(R"({"title": "Plain", "horizontalPadding": 20, "verticalPadding": 10, "sections": [
        {"items": [{"type": "QVMenuSeparatorItem", "height": 30}]}]})");
    EXPECT_FALSE(screen->backgroundView());
    EXPECT_EQ(screen->view()->backgroundColor(), qv_mvViewBackgroundColor());
    const pf::Rect view = screen->view()->bounds();
    // A padding applies on both sides, so 20 takes 40 from the width and 10 takes 20 from the
    // height.
    EXPECT_EQ(screen->tableView()->frame(), pf::Rect::make(20, 10, view.width() - 40, view.height() - 20));
    EXPECT_EQ(log_->screens, std::vector<std::string>{"Plain"}) << "the key, not its text";
    // A missing title key shows the key itself.
    EXPECT_EQ(screen->title(), "Plain");
}

// The worked cases of the flexible row: it takes the height the other rows leave free, and while
// it has a height the table does not scroll; rows taller than the table leave it at 0, and the
// table scrolls; a shorter table lowers it only as long as some height stays free.
TEST_F(QVMenuViewControllerTest, FlexibleRowFillsTheFreeHeight) {
    auto screen = showText(R"({"title": "Fill", "sections": [{"separatorHeight": 1, "items": [
        {"type": "QVMenuSeparatorItem", "height": 50}, {"type": "QVMenuSeparatorItem", "height": 50},
        {"type": "QVMenuFlexibleItem"}]}]})");
    auto flexible = screen->flexibleItem();
    ASSERT_TRUE(flexible);
    const auto& table = *screen->tableView();
    // One separator of 1 point belongs to each of the two fixed rows, which makes 102. None is
    // counted for the flexible row, which comes last.
    const double rows = 50 + 1 + 50 + 1;
    const double height = table.bounds().height();
    EXPECT_DOUBLE_EQ(flexible->height(), height - rows);
    const auto path = *screen->dataSource()->indexPathForItem(*flexible);
    EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(path).height(), height - rows);
    // The flexible row takes up exactly what was left, so content and table are equally high and
    // there is nothing to scroll.
    EXPECT_DOUBLE_EQ(table.contentSize().height, height);
    EXPECT_FALSE(table.isScrollEnabled());

    // Five points shorter than the rows and the flexible row: it keeps five.
    const double free = flexible->height();
    // If 400 points were free, the table would be 502 high. Lowering the window by 395 leaves 107,
    // and 107 - 102 gives the 5 expected below.
    window_->setFrame(pf::Rect::make(0, 0, 375, 667 - (free - 5)));
    window_->layoutIfNeeded();
    advance(0.1);
    EXPECT_DOUBLE_EQ(flexible->height(), 5);
    EXPECT_FALSE(table.isScrollEnabled());
    // Fifty points shorter still: no height is free, the row keeps its five and scrolling stays off.
    window_->setFrame(pf::Rect::make(0, 0, 375, 667 - (free - 5) - 50));
    window_->layoutIfNeeded();
    advance(0.1);
    // In the same example the table is now 57 high, less than the 102 of the fixed rows. The
    // difference is negative, so the item keeps its last positive height.
    EXPECT_DOUBLE_EQ(flexible->height(), 5);
    EXPECT_FALSE(table.isScrollEnabled());
}

// Two rows of 500 points make 1000, more than the 667 of the window, so there is no free height at
// the very first layout. Unlike the shrinking case above, the row has no earlier height to keep
// and stays at 0.
TEST_F(QVMenuViewControllerTest, RowsTallerThanTheTableLeaveTheFlexibleRowEmptyAndScroll) {
    auto screen = showText(R"({"title": "Tall", "sections": [{"items": [
        {"type": "QVMenuSeparatorItem", "height": 500}, {"type": "QVMenuSeparatorItem", "height": 500},
        {"type": "QVMenuFlexibleItem"}]}]})");
    auto flexible = screen->flexibleItem();
    ASSERT_TRUE(flexible);
    EXPECT_EQ(flexible->height(), 0);
    EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath(*screen->dataSource()->indexPathForItem(*flexible)).height(), 0);
    EXPECT_TRUE(screen->tableView()->isScrollEnabled());

    // Without a flexible row the table scrolls exactly when its rows are taller than it.
    auto shortScreen = showText(R"({"title": "Short", "sections": [{"items": [{"type": "QVMenuSeparatorItem", "height": 40}]}]})");
    EXPECT_FALSE(shortScreen->flexibleItem());
    EXPECT_FALSE(shortScreen->tableView()->isScrollEnabled());
}

// The rows' heights are known only once the table has measured them, after the screen's own
// layout: twelve rows of 60 points are taller than the table, though their estimates are not. The
// table scrolls, and a finger's drag moves it; a row that grows later, with the table already
// laid out, turns scrolling on as well.
TEST_F(QVMenuViewControllerTest, ScrollingFollowsTheMeasuredRowsAfterEveryLayout) {
    std::string rows;
    // Twelve rows of 60 points make 720, more than the whole window's 667, so the content is too
    // tall whatever room the bars leave for the table. The comma goes before every row but the
    // first.
    for (int i = 0; i < 12; ++i) rows += std::string(i ? ", " : "") + R"({"type": "QVMenuSeparatorItem", "height": 60})";
    auto screen = showText(R"({"title": "Long", "sections": [{"items": [)" + rows + "]}]}");
    auto& table = *screen->tableView();
    ASSERT_GT(table.contentSize().height, table.bounds().height());
    EXPECT_TRUE(table.isScrollEnabled()) << "content " << table.contentSize().height << " in " << table.bounds().height();
    // With a null target the conversion ends in window coordinates, the ones the touches use. The
    // drag starts 40 points above the table's lower edge to have room to move up.
    const pf::Rect r = table.convertRectToView(table.bounds(), nullptr);
    const pf::Point from{r.midX(), r.maxY() - 40};
    // Unlike in the slider drag there is no wait after this touch: the finger moves at once, so
    // the gesture is taken as a scroll.
    touches_->touchDown(1, from);
    for (int i = 1; i <= 10; ++i) {
        // Ten steps of 30 points, 300 in all, with one sixtieth of a second after each, so the
        // table sees a moving finger and not a single jump.
        touches_->touchMove(1, from + pf::Point{0, -30.0 * i});
        advance(1.0 / 60);
    }
    touches_->touchUp(1);
    advance(1);
    // Rows of 720 points in a table no higher than 667 leave at least 53 points to scroll, so the
    // limit of 50 can be reached.
    EXPECT_GT(table.contentOffset().y, 50) << "a drag up scrolls the rows";

    // A short screen does not scroll, until one of its rows grows past the table's height.
    auto shortScreen = showText(R"({"title": "Short", "sections": [{"items": [
        {"type": "QVMenuSeparatorItem", "height": 40}, {"type": "QVMenuSeparatorItem", "height": 40}]}]})");
    auto& shortTable = *shortScreen->tableView();
    EXPECT_FALSE(shortTable.isScrollEnabled());
    auto grown = shortScreen->model()->sections().front()->items().front();
    // Measured from the table's present height, so this one row is too tall by itself whatever
    // size the table was given.
    grown->setHeight(shortTable.bounds().height() + 100);
    auto path = shortScreen->dataSource()->indexPathForItem(*grown);
    ASSERT_TRUE(path);
    // The reload makes the table measure the row again with its new height. No layout is forced
    // afterwards: the short advance has to be enough for scrolling to be switched on.
    shortTable.reloadRows({*path}, pf::TableViewRowAnimation::None);
    advance(0.1);
    EXPECT_TRUE(shortTable.isScrollEnabled()) << "content " << shortTable.contentSize().height;
}

// Covers both sides of the default item: a navigation row that opens by itself, and a key that
// names a separator and is refused by the validation.
TEST_F(QVMenuViewControllerTest, DefaultItemOpensOnLoadAndMustBeANavigationRow) {
    auto screen = showText(R"({"title": "Top", "defaultItemKey": "more", "sections": [{"key": "s", "items": [
        {"type": "QVMenuSeparatorItem", "height": 30},
        {"type": "QVMenuNavigationItem", "key": "more", "title": "More", "target": "QVMenuRoadMore"}]}]})");
    // No touch is sent. The second is for the push that the screen starts on its own.
    advance(1);
    ASSERT_EQ(navigation_->viewControllers().size(), 2u);
    EXPECT_EQ(screen->tableView()->indexPathsForSelectedRows(),
              std::vector<pf::IndexPath>{*screen->dataSource()->indexPathForItem(*screen->model()->itemWithKey("more"))});
    // Layout reloads keep the selected row.
    screen->view()->setNeedsLayout();
    // The new window height makes sure that a layout really takes place, after which the selection
    // has to be there still.
    window_->setFrame(pf::Rect::make(0, 0, 375, 600));
    window_->layoutIfNeeded();
    EXPECT_EQ(screen->tableView()->indexPathsForSelectedRows().size(), 1u);

    std::ofstream(bundle_.path() / "Wrong.json") << R"({"defaultItemKey": "sep", "sections": [{"items": [
        {"type": "QVMenuSeparatorItem", "key": "sep"}]}]})";
    auto wrong = QVMenuModel::modelNamed(*module_->loader, "Wrong", QVMenuModel::staticClass()).value();
    // Validates the model on its own, without building a screen, so the refusal can be read as an
    // error value.
    auto status = QVMenuViewController::validateModel(wrong);
    ASSERT_FALSE(status);
    // Searches for the sentence inside the description, so the message may carry more text around
    // it.
    EXPECT_NE(status.error().localizedDescription().find("Currently, default items only make sense if they open up a new VC."),
              std::string::npos);
}

}  // namespace qvmenuscreentest
