/*
 * Writes small JSON menus into a temporary bundle, loads them through QVMenuModel and checks what
 * the rows answer: target screens, defaults by screen size, option titles and confirmation
 * dialogs. The fixture registers the menu classes and installs its own default injector before a
 * menu is loaded, then puts the previous injector back. Rows open further files from that same
 * bundle, so a target file has to exist before its screen is asked for. The confirmation test
 * joins a model and an event observer through one string vector, which makes the order of event
 * and handler visible. The capacity screen is read from the source tree's resources instead.
 */
#include "app/menu/model/QVMenuNavigationItem.h"

#include <fstream>

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/model/QVMenuActionItem.h"
#include "app/menu/model/QVMenuSelectionItem.h"
#include "app/menu/model/QVMenuUnsavedSessionsCapacityModel.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"
#include "tests/support/TestSupport.h"

namespace qvmenunavigationtest {

// A screen whose actions count their runs, and report whether the confirmation was posted first.
class QVMenuTestActionsModel : public QVMenuModel {
    PF_CLASS(QVMenuTestActionsModel, QVMenuModel)
public:
    int removals = 0, resets = 0;
    // Borrowed from the test and may stay null, in which case the handler just counts; the vector
    // has to outlive every action run on this model.
    std::vector<std::string>* log = nullptr;
    // Handlers are registered under the row's key in camel case plus "ActionTriggered", so the
    // keys "removeAllSessions" and "Remove All Sessions" both arrive at the first one.
    static void describe(pf::ClassDescription<QVMenuTestActionsModel>& d) {
        d.handler("removeAllSessionsActionTriggered", [](QVMenuTestActionsModel& m) {
            ++m.removals;
            if (m.log) m.log->push_back("removed");
        });
        d.handler("resetToolTipsActionTriggered", [](QVMenuTestActionsModel& m) { ++m.resets; });
    }
};

// A class named like a screen's model that is no menu model.
class QVMenuTestStrayModel : public pf::Model {
    PF_CLASS(QVMenuTestStrayModel, pf::Model)
};

// Appends the key path of each button event it receives to a borrowed vector. Sharing that vector
// with the model's log puts events and handler runs in one sequence.
class QVMenuTestEventLog : public pf::Object {
    PF_CLASS(QVMenuTestEventLog, pf::Object)
public:
    std::vector<std::string>* sink = nullptr;
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) {
        if (sink) sink->push_back(e->keyPath());
    }
};

class QVMenuItemsTest : public DeviceProfileFixture {
protected:
    // The base fixture goes first. Menu files name their row types as strings, so the classes must
    // be registered before a test loads anything.
    void SetUp() override {
        DeviceProfileFixture::SetUp();
        QVMenuRegisterClasses();
        // The stray class is registered as well, so that looking up the target's class finds it
        // and fails on its base class rather than on an unknown name.
        pf::registerClasses<QVMenuTestActionsModel, QVMenuTestStrayModel, QVMenuTestEventLog>();
        // Taken before the replacement below, otherwise TearDown would have nothing to restore and
        // later tests would run with this fixture's injector.
        previous_ = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>()}));
    }
    void TearDown() override {
        pf::Injector::setDefaultInjector(previous_);
        DeviceProfileFixture::TearDown();
    }
    // Writes the text as name.json and loads it at once. A refused file leaves this helper as an
    // exception, which the EXPECT_ANY_THROW checks rely on. A repeated name overwrites the earlier
    // file.
    template <class Model = QVMenuModel>
    std::shared_ptr<Model> load(const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader reads the file.
        std::ofstream(bundle_.path() / (name + ".json")) << text;
        // The cast is unchecked; it holds because the same Model's class is passed to modelNamed
        // as the class to build.
        return std::static_pointer_cast<Model>(
            QVMenuModel::modelNamed(QVMTLLoader(pf::Bundle::atPath(bundle_.path())), name, Model::staticClass()).value());
    }
    // Gives null when the key is unknown or its row is no navigation row; category rows pass,
    // since they cast to QVMenuNavigationItem.
    std::shared_ptr<QVMenuNavigationItem> navigation(const QVMenuModel& model, const char* key) {
        auto item = std::dynamic_pointer_cast<QVMenuNavigationItem>(model.itemWithKey(key));
        // Points the row at the temporary bundle, where its target file was written by load().
        if (item) item->setModelLoader(std::make_shared<QVMTLLoader>(pf::Bundle::atPath(bundle_.path())));
        return item;
    }

    qvtest::TemporaryDirectory bundle_{"quarvel-menu-items"};
    std::shared_ptr<pf::Injector> previous_;
};

TEST_F(QVMenuItemsTest, NavigationRowsAreEnabledByTheirTargetAndOpenANewScreenEachTime) {
    use(profile(667));
    // The returned models of these three calls are dropped; what counts is the files they leave
    // behind for the rows below to open.
    load("Next", R"({"title": "Next", "sections": [{"items": [{"type": "QVMenuSeparatorItem"}]}]})");
    load("QVMenuTestActions", R"({"title": "Actions", "sections": []})");
    load("QVMenuTestStray", R"({"sections": []})");
    auto model = load("Top", R"({"sections": [{"key": "s", "items": [
        {"type": "QVMenuNavigationItem", "key": "next", "title": "Next", "target": "Next"},
        {"type": "QVMenuNavigationItem", "key": "none", "title": "None", "enabled": true},
        {"type": "QVMenuNavigationItem", "key": "own", "target": "QVMenuTestActions",
         "arrowMode": "QVMenuNavigationArrowSelected"},
        {"type": "QVMenuNavigationItem", "key": "stray", "target": "QVMenuTestStray"},
        {"type": "QVMenuNavigationItem", "key": "missing", "target": "NoSuchFile"},
        {"type": "QVMenuCategoryItem", "key": "category", "target": "Next"},
        {"type": "QVMenuCategoryItem", "key": "tall", "target": "Next", "height": 60}]}]})");

    auto next = navigation(*model, "next");
    ASSERT_TRUE(next);
    // The file says nothing about "enabled" for this row, so the answer comes from its having a
    // target.
    EXPECT_TRUE(next->enabled());
    EXPECT_EQ(next->fontSize(), 17);
    EXPECT_EQ(next->arrowMode(), QVMenuNavigationArrowMode(QVMenuNavigationArrowAlways));
    // The return value has two layers: a result that can hold an error, and inside it a screen
    // pointer that can be null. Both are tested before use.
    auto first = next->targetViewController(), second = next->targetViewController();
    ASSERT_TRUE(first && second && *first && *second);
    EXPECT_NE(*first, *second);
    EXPECT_NE((*first)->model(), (*second)->model()) << "every press loads the file anew";
    // No class named NextModel is registered, so the target falls back to the plain menu model.
    EXPECT_EQ((*first)->model()->objectClass().name(), "QVMenuModel");
    EXPECT_EQ((*first)->title(), "Next");

    // No target: disabled whatever the file says, and nothing to open.
    auto none = navigation(*model, "none");
    EXPECT_FALSE(none->enabled());
    // Having no target is not an error: the result succeeds and holds a null screen.
    auto nothing = none->targetViewController();
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(*nothing);
    // Enabled is not fixed at load time; giving the row a target turns it on.
    none->setTarget("Next");
    EXPECT_TRUE(none->enabled());

    auto own = navigation(*model, "own");
    EXPECT_EQ(own->arrowMode(), QVMenuNavigationArrowMode(QVMenuNavigationArrowSelected));
    auto ownScreen = own->targetViewController();
    ASSERT_TRUE(ownScreen && *ownScreen);
    // The model class is found by appending "Model" to the target: "QVMenuTestActions" gives
    // QVMenuTestActionsModel, although its file names no class.
    EXPECT_EQ((*ownScreen)->model()->objectClass().name(), "QVMenuTestActionsModel");

    // A class of the target's name that is no menu model, and a missing file, are errors, not crashes.
    auto stray = navigation(*model, "stray")->targetViewController();
    ASSERT_FALSE(stray);
    EXPECT_NE(stray.error().localizedDescription().find(
                  "Custom object class QVMenuTestStrayModel (for target: QVMenuTestStray), must be a subclass of "
                  "QVMenuModel"),
              std::string::npos);
    auto missing = navigation(*model, "missing")->targetViewController();
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().localizedDescription().find("NoSuchFile"), std::string::npos);

    // Category rows: taller, light italic, white; a height from the file wins.
    auto category = navigation(*model, "category");
    EXPECT_EQ(category->height(), 50);
    EXPECT_EQ(category->fontSize(), 17);
    EXPECT_EQ(category->font(), QVQuarvelMenuFont(QVQuarvelMenuFontLightItalic));
    EXPECT_EQ(category->cellClassName(), "QVMenuCategoryCell");
    EXPECT_EQ(navigation(*model, "tall")->height(), 60);
}

TEST_F(QVMenuItemsTest, ScreenDependentDefaultsOfNavigationAndCategoryRows) {
    struct Case {
        double screen, navigationSize, categoryHeight, categorySize;
    };
    // The category height steps from 40 at 480 to 50 from 568 to 736 and 65 from 1024 on. The font
    // sizes change only at the last step, to 18 for navigation rows and 20 for category rows.
    for (const Case& c : {Case{480, 17, 40, 17}, Case{568, 17, 50, 17}, Case{667, 17, 50, 17}, Case{736, 17, 50, 17},
                          Case{1024, 18, 65, 20}, Case{1366, 18, 65, 20}}) {
        SCOPED_TRACE(c.screen);
        use(profile(c.screen));
        // Items are built anew in each round, after the profile is switched, so no default from
        // the previous screen can linger.
        EXPECT_EQ(QVMenuNavigationItem().fontSize(), c.navigationSize);
        EXPECT_EQ(QVMenuCategoryItem().height(), c.categoryHeight);
        EXPECT_EQ(QVMenuCategoryItem().fontSize(), c.categorySize);
    }
}

TEST_F(QVMenuItemsTest, CapacityOptionsAreTitledByTheirCountAndRefuseOtherValues) {
    use(profile(667));
    // The first option carries a title of its own to show that the title made from its value
    // replaces it: value 0 reads "0 unsaved sessions", not "ignored".
    auto model = load("Capacity", R"({"sections": [{"items": [
        {"type": "QVMenuCapacitySelectionOptionItem", "key": "zero", "value": 0, "title": "ignored"},
        {"type": "QVMenuCapacitySelectionOptionItem", "key": "ten", "value": 10},
        {"type": "QVMenuCapacitySelectionOptionItem", "key": "all", "value": 2147483647}]}]})");
    auto title = [&](const char* key) {
        return std::dynamic_pointer_cast<QVMenuSelectionOptionItem>(model->itemWithKey(key))->title();
    };
    EXPECT_EQ(title("zero"), "0 unsaved sessions");
    EXPECT_EQ(title("ten"), "10 unsaved sessions");
    EXPECT_EQ(title("all"), "Unlimited");
    // A negative number, a fraction, a string and 2^32, which is one more than 32 unsigned bits
    // can hold. The text is spliced into the JSON as it is, so "ten" brings its own quotes.
    for (const char* value : {"-1", "2.5", "\"ten\"", "4294967296"}) {
        SCOPED_TRACE(value);
        EXPECT_ANY_THROW(load("Wrong", std::string(R"({"sections": [{"items": [
            {"type": "QVMenuCapacitySelectionOptionItem", "key": "bad", "value": )") + value + "}]}]}"));
    }
}

// With n unsaved sessions, the options below n are disabled, the others (the unlimited one too)
// stay as they were; with none, nothing is disabled. The check runs when the model is built.
TEST_F(QVMenuItemsTest, CapacityScreenDisablesTheOptionsBelowTheUnsavedCount) {
    use(profile(667));
    const auto resources = qvtest::sourceDir() / "resources";
    for (std::size_t count : {0u, 4u, 25u}) {
        SCOPED_TRACE(count);
        auto settings = std::make_shared<QVSessionsSettings>();
        auto unsaved = std::make_shared<QVUnsavedProjects>();
        // The screen reads only how many projects the list holds: placeholders stand for them.
        const auto fill = [](QVUnsavedProjects& list, std::size_t n) {
            // Resizing fills the list with null pointers, so the code under test may count the
            // entries but must not dereference them.
            const_cast<std::vector<std::shared_ptr<QVProject>>&>(list.projects()).resize(n);
        };
        fill(*unsaved, count);
        auto injector = pf::Injector::defaultInjector();
        // Binds the two instances made in this round, so the model receives exactly these objects;
        // the comparison with settings below depends on it.
        struct Module : pf::InjectorModule {
            std::shared_ptr<QVSessionsSettings> s;
            std::shared_ptr<QVUnsavedProjects> u;
            void configure() override {
                bind<QVSessionsSettings>(s);
                bind<QVUnsavedProjects>(u);
            }
        };
        auto module = std::make_shared<Module>();
        module->s = settings;
        module->u = unsaved;
        // The module has to be in place while the model is built, because that is when the model
        // picks up its settings and unsaved projects. It is removed straight afterwards, so the
        // bindings of one round do not meet those of the next.
        injector->addModule(module);
        auto model = QVMTLLoader(pf::Bundle::atPath(resources)).modelNamed<QVMenuUnsavedSessionsCapacityModel>(
            "QVMenuUnsavedSessionsCapacity");
        injector->removeModule(module);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->settings(), settings);
        EXPECT_EQ(model->currentNumberOfUnsavedSessions(), count);
        std::vector<std::pair<std::uint64_t, bool>> options;
        // An ASSERT in this lambda leaves just the lambda, not the test. The size check after the
        // enumeration catches rows that were skipped that way.
        model->enumerateItemsWithValue([&](const std::shared_ptr<QVMenuItem>& item, bool&) {
            auto option = std::dynamic_pointer_cast<QVMenuCapacitySelectionOptionItem>(item);
            ASSERT_TRUE(option);
            options.emplace_back(option->capacity(), option->enabled());
            // With a count of 4, an option of 4 or more stays enabled and a smaller one does not.
            EXPECT_EQ(option->enabled(), option->capacity() >= count);
        });
        ASSERT_EQ(options.size(), 6u);
        EXPECT_TRUE(options.back().second) << "the unlimited option always stays";
        // Bound to the setting: the one in force is chosen, and choosing another writes it.
        auto ten = std::dynamic_pointer_cast<QVMenuSelectionOptionItem>(model->itemWithKey("10"));
        // Being disabled does not undo a choice: with 25 unsaved sessions, option 10 fails 10 >=
        // 25 and is disabled, yet it is still the chosen one.
        EXPECT_TRUE(ten->isChosen());
        ASSERT_TRUE(std::dynamic_pointer_cast<QVMenuSelectionOptionItem>(model->itemWithKey("Unlimited"))
                        ->setItemValue(pf::Value(2147483647)));
        EXPECT_EQ(settings->unsavedSessionsCapacity(), QVSessionsSettings::unlimitedCapacity);
        EXPECT_FALSE(ten->isChosen());
        // Takes the null placeholders out again before the list is destroyed at the end of the
        // round.
        fill(*unsaved, 0);
    }
}

TEST_F(QVMenuItemsTest, ActionConfirmationsFollowTheirStyle) {
    use(profile(667));
    auto model = load<QVMenuTestActionsModel>("QVMenuTestActions", R"({"sections": [{"key": "storage", "items": [
        {"type": "QVMenuActionItem", "key": "Remove All Sessions", "title": "Remove", "style": "QVMenuActionItemStyleAlert",
         "alertMessage": "Sure?", "destructive": true},
        {"type": "QVMenuActionItem", "key": "resetToolTips", "title": "Reset", "style": "QVMenuActionItemStyleActionSheet",
         "alertTitle": "Not shown", "alertMessage": "Reset all?", "actionButtonTitle": "Reset"},
        {"type": "QVMenuActionItem", "key": "removeAllSessions", "title": "At once", "centered": true}]}]})");
    ASSERT_TRUE(model);
    // Captures model by reference, so it can be used only until model.reset() near the end of the
    // test.
    auto action = [&](const char* key) { return std::dynamic_pointer_cast<QVMenuActionItem>(model->itemWithKey(key)); };

    // An alert without its own title repeats the row's; the main button comes first.
    auto alert = action("Remove All Sessions")->actionAlertController();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->preferredStyle(), pf::AlertControllerStyle::Alert);
    EXPECT_EQ(alert->alertTitle(), "Remove");
    EXPECT_EQ(alert->message(), "Sure?");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), pf::AlertActionStyle::Destructive);
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[1]->style(), pf::AlertActionStyle::Cancel);
    EXPECT_NE(action("Remove All Sessions")->actionAlertController(), alert) << "a new one every time";

    // A sheet shows only the message, even with an alert title.
    auto sheet = action("resetToolTips")->actionAlertController();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), pf::AlertControllerStyle::ActionSheet);
    EXPECT_EQ(sheet->alertTitle(), "Reset all?");
    EXPECT_FALSE(sheet->message());
    EXPECT_EQ(sheet->actions()[0]->title(), "Reset");
    EXPECT_EQ(sheet->actions()[0]->style(), pf::AlertActionStyle::Default);
    // This row names no style, so there is no confirmation to build and the pointer is null.
    EXPECT_FALSE(action("removeAllSessions")->actionAlertController());

    // Cancelling runs nothing; confirming posts its event before the handler runs. A key in
    // capitalised words reaches the same handler as its camel-case form.
    std::vector<std::string> log;
    model->log = &log;
    auto events = std::make_shared<QVMenuTestEventLog>();
    events->sink = &log;
    QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), events, "onButton:",
                                         &QVMenuTestEventLog::onButton);
    alert->actions()[1]->perform();
    EXPECT_EQ(model->removals, 0);
    // Performing the main button runs the row's handler, here through the capitalised key.
    alert->actions()[0]->perform();
    EXPECT_EQ(model->removals, 1);
    // Running the action directly skips the dialog, so it adds "removed" to the log without a
    // button event.
    ASSERT_TRUE(action("removeAllSessions")->performAction());
    // The bus is a shared instance that outlives this test, while the sink points to a local
    // vector, so the observer must be gone before the test ends.
    QVEventBus::instance()->removeObserverForClass(events.get(), nullptr);
    // The cancel press gives the first entry, the confirm press the next two, with the event ahead
    // of the handler, and the direct run the last.
    EXPECT_EQ(log, (std::vector<std::string>{"Alert.Cancel", "Alert.Perform Action", "removed", "removed"}));

    // The confirmation does not keep its row alive, and does nothing once the row is gone.
    auto orphan = action("resetToolTips")->actionAlertController();
    model.reset();
    // The check is that this returns without touching the destroyed row; there is no value left to
    // compare.
    orphan->actions()[0]->perform();

    // A style that is no style refuses the file.
    EXPECT_ANY_THROW(load<QVMenuTestActionsModel>("QVMenuTestActions", R"({"sections": [{"items": [
        {"type": "QVMenuActionItem", "key": "resetToolTips", "style": "QVMenuActionItemStylePopover"}]}]})"));
}

}  // namespace qvmenunavigationtest
