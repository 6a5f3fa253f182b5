/*
 * Checks how menu screens are built from JSON files: the rows and separators a section generates,
 * defaults by screen size, keys, bindings to a settings object, and the errors that stop a load.
 * Input comes either from the stored menu fixtures or from text a test writes into a temporary
 * bundle, and both go through the loader into a QVMenuModel or a subclass. SetUp must register the
 * classes, install the JSON injector and fill the shared settings slot before a load, because the
 * test screen model reads its binding target from that slot. Tests that depend on screen height or
 * scale choose a device profile before they build a model or an item. The last test has a Python
 * script work out the row counts on its own and compares them with what the loader built.
 */
#include "app/menu/model/QVMenuModel.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/model/QVMenuActionItem.h"
#include "app/menu/model/QVMenuDescriptionItem.h"
#include "app/menu/model/QVMenuFlexibleItem.h"
#include "app/menu/model/QVMenuLabelItem.h"
#include "app/menu/model/QVMenuSliderItem.h"
#include "app/menu/model/QVMenuSwitchItem.h"
#include "app/menu/model/QVMenuSectionHeaderItem.h"
#include "app/menu/model/QVMenuSeparatorItem.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"
#include "tests/app/foundation/appearance/DeviceProfileFixture.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {

// A switch-like row bound by its boolean `value`; only the loader of these tests makes it.
class QVMenuTestSwitchItem : public QVMenuItem, public QVMenuItemWithValue {
    PF_CLASS(QVMenuTestSwitchItem, QVMenuItem)
public:
    PF_PROPERTY(bool, value, Value, false)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetValueKeyPath, TargetValueKeyPath)

    pf::Value itemValue() const override { return pf::Value(value()); }
    // Any other kind is refused before `writes` or `value` is touched, so a refused write leaves
    // the row as it was. This is stricter than QVMenuSwitchItem, which takes the number 0 as false
    // further down.
    pf::Status setItemValue(const pf::Value& v) override {
        if (v.type() != pf::Value::Type::Bool) return qv_errorWithCode(QVErrorCodeInvalidType, std::string("not a boolean"));
        ++writes;
        setValue(v.boolValue());
        return {};
    }
    std::string cellClassName() const override { return "QVMenuSwitchCell"; }

    // Counts accepted writes that arrive through setItemValue. A direct setValue does not raise
    // it, which lets a test change the row itself and then see whether a binding wrote back.
    int writes = 0;

    static void describe(pf::ClassDescription<QVMenuTestSwitchItem>& d) {
        // itemValue is computed, so it is declared dependent on `value`: a plain setValue then
        // also counts as a change of itemValue for those who observe that key.
        d.property("itemValue", [](const QVMenuTestSwitchItem& item) { return item.itemValue(); })
            .dependentKey("itemValue", {"value"});
    }
};

// A screen model that offers the sessions settings as its target.
class QVMenuTestScreenModel : public QVMenuModel {
    PF_CLASS(QVMenuTestScreenModel, QVMenuModel)
public:
    // Returns a reference to one static slot, so the fixture can replace or clear the settings
    // from outside. A model takes whatever the slot holds when its sessionsSettings key is read,
    // so the slot has to be filled before a file with bound rows is loaded.
    static std::shared_ptr<QVSessionsSettings>& settings() {
        static std::shared_ptr<QVSessionsSettings> s;
        return s;
    }
    // Kept per model, so a newly loaded screen starts at zero and one performed action gives
    // exactly 1.
    int resets = 0;
    static void describe(pf::ClassDescription<QVMenuTestScreenModel>& d) {
        d.property("sessionsSettings", [](const QVMenuTestScreenModel&) { return settings(); });
        // The name has to match what an action row derives from its key: a row with key "Reset
        // Sessions" looks for resetSessionsActionTriggered.
        d.handler("resetSessionsActionTriggered", [](QVMenuTestScreenModel& model) { ++model.resets; });
    }
};

// Gives each test registered menu classes, a JSON-capable injector, fresh sessions settings and a
// temporary bundle. The load helpers differ in how they treat failure: loadText is for files that
// must load, loadResult hands back the error, and failure turns that error into text.
class QVMenuModelTest : public DeviceProfileFixture {
protected:
    // The base fixture goes first and the class registration precedes any load, since the files
    // name their row and section types as strings that are looked up among the registered classes.
    void SetUp() override {
        DeviceProfileFixture::SetUp();
        QVMenuRegisterClasses();
        QVTutorialsRegisterClasses();  // the top menu's intro row
        pf::registerClasses<QVMenuTestSwitchItem, QVMenuTestScreenModel>();
        // The default injector is shared state, so the old one is saved before it is replaced and
        // TearDown can put it back.
        previous_ = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>()}));
        QVMenuTestScreenModel::settings() = std::make_shared<QVSessionsSettings>();
        // The test switch row starts as false, so a bound row that reads true after loading must
        // have taken that value from these settings.
        QVMenuTestScreenModel::settings()->setStoreSessions(true);
    }
    void TearDown() override {
        // The slot is static and would otherwise carry these settings into the next test. The
        // injector and the base fixture are then undone in the reverse order of SetUp.
        QVMenuTestScreenModel::settings().reset();
        pf::Injector::setDefaultInjector(previous_);
        DeviceProfileFixture::TearDown();
    }

    // Loads the stored screen under the test's own model class, because that class offers the
    // sessionsSettings key the bound rows point to.
    std::shared_ptr<QVMenuTestScreenModel> loadFixture() {
        QVMTLLoader loader(pf::Bundle::atPath(qvtest::fixturePath("menus")));
        return loader.modelNamed<QVMenuTestScreenModel>("QVMenuTestScreen");
    }
    std::shared_ptr<QVMenuModel> loadText(const std::string& text) {
        return loadResult(text).value();
    }
    // Menus read their files as the menu screens do: a file that cannot be read is an error.
    pf::Result<std::shared_ptr<QVMenuModel>> loadResult(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the loader below reads a complete file. The file is overwritten on each call, which lets
        // one test load several texts in turn.
        std::ofstream(bundle_.path() / "Screen.json") << text;
        return QVMenuModel::modelNamed(QVMTLLoader(pf::Bundle::atPath(bundle_.path())), "Screen",
                                       QVMenuModel::staticClass());
    }
    // A text that loads after all yields "no failure", so a search for the expected message fails
    // with a readable reason rather than by reading an error that is not there.
    std::string failure(const std::string& text) {
        auto loaded = loadResult(text);
        return loaded ? "no failure" : qv_errorCauseDescription(loaded.error());
    }
    static std::vector<std::string> classNames(const QVMenuSection& section) {
        std::vector<std::string> names;
        for (const auto& item : section.items()) names.push_back(item->className());
        return names;
    }

    qvtest::TemporaryDirectory bundle_{"quarvel-menus"};
    std::shared_ptr<pf::Injector> previous_;
};

TEST_F(QVMenuModelTest, SectionsGenerateSeparatorsHeaderAndFooter) {
    // Height 667 at scale 2; the scale is what makes a one-pixel separator 1 / 2 = 0.5 high below.
    use(profile(667, 2));
    auto model = loadFixture();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->title(), "Settings");
    EXPECT_EQ(model->horizontalPadding(), 12);
    EXPECT_EQ(model->verticalPadding(), 8);
    ASSERT_EQ(model->sections().size(), 3u);

    // Three rows: row, separator, row, separator, row, with the header first and the footer last.
    const auto& sessions = *model->sections()[0];
    // The file's five rows give four separators between them, and the header and footer bring the
    // list to 5 + 4 + 1 + 1 = 11. The footer is itself a QVMenuSeparatorItem, so it shows up as a
    // separator after the last row.
    EXPECT_EQ(classNames(sessions),
              (std::vector<std::string>{"QVMenuSectionHeaderItem", "QVMenuTestSwitchItem", "QVMenuSeparatorItem",
                                        "QVMenuTestSwitchItem", "QVMenuSeparatorItem", "QVMenuSwitchItem",
                                        "QVMenuSeparatorItem", "QVMenuLabelItem", "QVMenuSeparatorItem",
                                        "QVMenuTestSwitchItem", "QVMenuSeparatorItem"}));
    // These compare pointers: the header and footer are the same objects that stand first and last
    // in items(), not copies beside the list.
    EXPECT_EQ(sessions.items().front(), sessions.headerItem());
    EXPECT_EQ(sessions.items().back(), sessions.footerItem());
    // One device pixel at scale 2, in the section's separator colour.
    EXPECT_DOUBLE_EQ(sessions.items()[2]->height(), 0.5);
    EXPECT_EQ(sessions.items()[2]->backgroundColor(), qv_quarvelMenuSeparatorColor());
    EXPECT_FALSE(sessions.items()[2]->enabled());
    EXPECT_EQ(sessions.footerItem()->height(), 10);
    // Channels are fractions of 255, so 0x22 becomes 34 / 255, about 0.133. The divisor is a
    // double because an integer division would make each of these channels 0.
    EXPECT_EQ(sessions.footerItem()->backgroundColor(), pf::Color::rgba(0x22 / 255.0, 0x33 / 255.0, 0x44 / 255.0,
                                                                         0x11 / 255.0));

    // The header takes the section's title, face, size and header colours, not its own defaults.
    const auto& header = *sessions.headerItem();
    EXPECT_EQ(header.height(), 30);
    EXPECT_EQ(header.title(), "Sessions") << "a key without entry shows the key itself";
    EXPECT_EQ(header.font(), QVQuarvelMenuFont(QVQuarvelMenuFontStandard));
    EXPECT_EQ(header.fontSize(), 13);
    EXPECT_EQ(header.foregroundColor(), pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(header.backgroundColor(), qv_quarvelMenuSectionTitleBackgroundColor());

    // One row: no separator, no header, no footer.
    EXPECT_EQ(classNames(*model->sections()[1]), (std::vector<std::string>{"QVMenuFlexibleItem"}));
    // A section without a header answers with a null pointer, so callers have to test headerItem()
    // before using it.
    EXPECT_FALSE(model->sections()[1]->headerItem());

    // A given separator height and colour; a file's own separator row keeps its height.
    const auto& more = *model->sections()[2];
    ASSERT_EQ(more.items().size(), 5u);
    // Row 0 is a separator the file lists itself, with height 3. Row 1 is the generated one after
    // it and takes the section's height 2 and its green colour.
    EXPECT_EQ(more.items()[0]->height(), 3);
    EXPECT_EQ(more.items()[1]->height(), 2);
    EXPECT_EQ(more.items()[1]->backgroundColor(), pf::Color::rgba(0, 1, 0));
    // A colour that is no hex string gives none.
    EXPECT_FALSE(model->itemWithKey("last")->backgroundColor());
}

TEST_F(QVMenuModelTest, SeparatorOfZeroHeightIsOneDevicePixel) {
    // No separatorHeight is given here. Two rows produce one separator between them, so the list
    // has three entries and the separator is at index 1.
    const std::string text = R"({"sections": [{"items": [{"type": "QVMenuFlexibleItem"}, {"type": "QVMenuFlexibleItem"}]}]})";
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        // The profile is set before loading so that the model is built under the scale being
        // checked. At scale 3 the expected height is 1 / 3, which has no exact binary form, hence
        // the tolerant comparison below.
        use(profile(667, scale));
        auto model = loadText(text);
        ASSERT_EQ(model->sections()[0]->items().size(), 3u);
        EXPECT_DOUBLE_EQ(model->sections()[0]->items()[1]->height(), 1 / scale);
    }
}

TEST_F(QVMenuModelTest, DefaultsFollowTheScreen) {
    struct Case {
        double screenHeight;
        double itemFontSize, itemHeight, sectionFontSize;
    };
    // The cases fix which heights share a group, not the exact limits: 480 and 736 give the same
    // sizes, and 1024 and 1366 each give larger ones.
    for (const Case& c : {Case{480, 16, 44, 14}, Case{736, 16, 44, 14}, Case{1024, 18, 50, 15}, Case{1366, 19, 55, 16}}) {
        SCOPED_TRACE(c.screenHeight);
        use(profile(c.screenHeight));
        // Item and section are built directly, with no file involved, so the values are the
        // classes' own defaults. They are created inside the loop, after use(), to pick up the
        // current profile.
        QVMenuTestSwitchItem item;
        EXPECT_EQ(item.fontSize(), c.itemFontSize);
        EXPECT_EQ(item.height(), c.itemHeight);
        EXPECT_EQ(item.font(), QVQuarvelMenuFont(QVQuarvelMenuFontLight));
        EXPECT_EQ(item.backgroundColor(), qv_quarvelMenuItemBackgroundColor());
        QVMenuSection section;
        EXPECT_EQ(section.fontSize(), c.sectionFontSize);
        EXPECT_EQ(section.font(), QVQuarvelMenuFont(QVQuarvelMenuFontBold));
    }
}

TEST_F(QVMenuModelTest, ItemsAreAttachedAndFoundByKey) {
    auto model = loadFixture();
    auto item = model->itemWithKey("unboundSwitch");
    ASSERT_TRUE(item);
    EXPECT_EQ((*model)["unboundSwitch"], item);
    EXPECT_EQ(model->itemWithKey("last")->parentSection(), model->sections()[2]);
    // "unbound" is the beginning of the existing key "unboundSwitch", so this also shows that a
    // key has to match as a whole. A key that is not found gives null.
    EXPECT_FALSE(model->itemWithKey("unbound"));
    EXPECT_FALSE(model->itemWithKey("sessions")) << "sections are not rows";
    EXPECT_EQ(item->menuModel(), model);
    EXPECT_EQ(item->parentSection(), model->sections()[0]);
    // The path joins the section's key and the row's key with a dot: "sessions" and
    // "unboundSwitch". The next line reads the same text through the key lookup.
    EXPECT_EQ(item->keyPath(), "sessions.unboundSwitch");
    EXPECT_EQ(item->valueForKey("keyPath").value(), pf::Value("sessions.unboundSwitch"));

    std::size_t visited = 0, valued = 0;
    // Generated rows are visited too, and they also know their model. The flag is left alone here,
    // so the walk runs to the end.
    model->enumerateItems([&](const std::shared_ptr<QVMenuItem>& i, bool&) {
        EXPECT_EQ(i->menuModel(), model);
        ++visited;
    });
    // Visits rows that carry a value, until the callback raises the flag. The third section-one
    // value row would push the count to 3 if the flag were ignored.
    model->enumerateItemsWithValue([&](const std::shared_ptr<QVMenuItem>&, bool& stop) {
        ++valued;
        stop = valued == 2;
    });
    // The sum follows the three sections: 11 entries with separators, header and footer, then the
    // single row, then 5 entries.
    EXPECT_EQ(visited, 11u + 1u + 5u);
    EXPECT_EQ(valued, 2u);
    // An empty callback is refused with an exception and not treated as an empty walk.
    EXPECT_ANY_THROW(model->enumerateItems(nullptr));
}

TEST_F(QVMenuModelTest, FileFaultsNameWhatIsWrong) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The first case puts key "a" in two different sections, so row keys must be unique over the
    // whole file and not just within a section. The others cover the type check: a name with no
    // class prints as (null), while a class that exists but has the wrong base is printed by name.
    // Rows are checked against QVMenuItem and sections against QVMenuSection.
    const Case cases[] = {
        {R"({"sections": [{"items": [{"type": "QVMenuFlexibleItem", "key": "a"}]},
                          {"items": [{"type": "QVMenuSeparatorItem", "key": "a"}]}]})",
         "Duplicate key found: a"},
        {R"({"sections": [{"items": [{"type": "QVMenuBogusItem"}]}]})",
         "Given object class (null) (type: QVMenuBogusItem), must be a subclass of QVMenuItem"},
        {R"({"sections": [{"items": [{"type": "QVSessionsSettings"}]}]})",
         "Given object class QVSessionsSettings (type: QVSessionsSettings), must be a subclass of QVMenuItem"},
        {R"({"sections": [{"type": "QVMenuSeparatorItem"}]})",
         "Given object class QVMenuSeparatorItem (type: QVMenuSeparatorItem), must be a subclass of QVMenuSection"},
        {R"({"sections": [{"type": "QVMenuTestSwitchItem", "items": []}]})",
         "must be a subclass of QVMenuSection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The reason may hold more than the expected words, so it is searched and not compared.
        // The second call to failure runs just when the expectation fails, and loads the same text
        // again for the output.
        EXPECT_NE(failure(c.text).find(c.message), std::string::npos) << failure(c.text);
    }
    // Rows without key repeat freely, and one key may be used again on another screen.
    EXPECT_NO_THROW(loadText(R"({"sections": [{"key": "a", "items": [{"type": "QVMenuFlexibleItem"},
                                 {"type": "QVMenuFlexibleItem"}, {"type": "QVMenuFlexibleItem", "key": "a"}]}]})"));
    // The previous text also uses "a" for both a section and a row inside it, which is allowed
    // because duplicates are looked for among rows. This one shows that the keys seen belong to
    // one load and are not remembered for the next.
    EXPECT_NO_THROW(loadText(R"({"sections": [{"items": [{"type": "QVMenuFlexibleItem", "key": "a"}]}]})"));

    // A row without type is a plain item, which has no cell.
    auto plain = loadText(R"({"sections": [{"items": [{"key": "plain"}]}]})");
    auto item = plain->itemWithKey("plain");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->className(), "QVMenuItem");
    try {
        (void)item->cellClassName();
        // Reached if cellClassName returns normally, so the test cannot pass without the
        // exception.
        ADD_FAILURE() << "a plain item has no cell class";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("is an abstract method and should be implemented in a subclass."),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(QVMenuModelTest, BoundItemsFollowTheirTargetBothWaysWithoutEcho) {
    auto settings = QVMenuTestScreenModel::settings();
    auto model = loadFixture();
    // The casts give null both for a missing key and for a row of another class, so the assertion
    // below covers the two together.
    auto bound = std::dynamic_pointer_cast<QVMenuTestSwitchItem>(model->itemWithKey("storeSessions"));
    auto unbound = std::dynamic_pointer_cast<QVMenuTestSwitchItem>(model->itemWithKey("unboundSwitch"));
    auto missing = std::dynamic_pointer_cast<QVMenuTestSwitchItem>(model->itemWithKey("missingTarget"));
    ASSERT_TRUE(bound && unbound && missing);

    // The file says nothing of the bound value: the target's shows at once.
    EXPECT_TRUE(bound->value());
    EXPECT_TRUE(unbound->value());
    EXPECT_TRUE(missing->value()) << "a target path that reaches nothing leaves the row unbound";
    // Three rows are bound, storeSessions, keepSessions and capacity, which makes 3 * 2 = 6. The
    // unbound row and the one whose target is missing add nothing.
    EXPECT_EQ(model->bindingObservationCount(), 6u) << "two per bound row";

    int targetWrites = 0;
    // The returned observation is held in a local so that it lasts for the test. It is declared
    // after targetWrites, which its callback captures by reference, and is therefore destroyed
    // first.
    auto counting = settings->observe("storeSessions", pf::ObservingOptions::New,
                                      [&](const pf::KeyValueChange&) { ++targetWrites; });

    settings->setStoreSessions(false);
    EXPECT_FALSE(bound->value());
    EXPECT_EQ(targetWrites, 1) << "the row's change does not write the target again";

    // The count so far is remembered because the binding has already written to the row. What
    // matters is the difference after the row is changed directly.
    const int itemWrites = bound->writes;
    bound->setValue(true);
    EXPECT_TRUE(settings->storeSessions());
    // One notification from the settings change above and one from the row's change. An echo in
    // either direction would make the total higher.
    EXPECT_EQ(targetWrites, 2);
    EXPECT_EQ(bound->writes, itemWrites) << "the target's change does not come back to the row";
    // A path the file leaves out can still be read through the key lookup, and the answer holds no
    // string.
    EXPECT_FALSE(unbound->valueForKey("targetObjectKeyPath").value().asString());
}

TEST_F(QVMenuModelTest, SwitchAndLabelRowsBindToTheSettings) {
    auto settings = QVMenuTestScreenModel::settings();
    // Set before loading so that the label has to show this value, "4", as soon as the file is
    // read.
    settings->setUnsavedSessionsCapacity(4);
    auto model = loadFixture();
    auto keep = std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("keepSessions"));
    auto capacity = std::dynamic_pointer_cast<QVMenuLabelItem>(model->itemWithKey("capacity"));
    ASSERT_TRUE(keep && capacity);
    EXPECT_EQ(keep->title(), "Keep sessions");
    EXPECT_EQ(keep->cellClassName(), "QVMenuSwitchCell");
    EXPECT_EQ(capacity->cellClassName(), "QVMenuLabelCell");

    // The row's key is keepSessions but the property it drives is storeSessions, so the key of a
    // row and the name of its target value may differ.
    EXPECT_TRUE(keep->value());
    keep->setValue(false);
    EXPECT_FALSE(settings->storeSessions());
    settings->setStoreSessions(true);
    EXPECT_TRUE(keep->value());

    // The label follows a derived property of the target and never writes it.
    EXPECT_EQ(capacity->value(), "4");
    // Sets the marker for no limit. The label must then show the settings' presentable wording and
    // not the largest 32-bit integer as digits.
    settings->setUnsavedSessionsCapacity(QVSessionsSettings::unlimitedCapacity);
    EXPECT_EQ(capacity->value(), settings->presentableCapacity());
    EXPECT_NE(capacity->value(), "2147483647");

    // Values of another kind are refused and change nothing.
    EXPECT_FALSE(keep->setItemValue(pf::Value("yes")).ok());
    EXPECT_FALSE(capacity->setItemValue(pf::Value(3)).ok());
    EXPECT_TRUE(keep->value());
    // A number is accepted by this row: 0 is stored as false and travels through the binding to
    // the settings, whereas the string "yes" above was refused.
    EXPECT_TRUE(keep->setItemValue(pf::Value(0)).ok());
    EXPECT_FALSE(settings->storeSessions());
}

// A discrete slider with fewer than two captions, or a slider with equal ends, would divide by
// zero when its stops or captions are computed: such a file is refused when it loads.
TEST_F(QVMenuModelTest, SlidersWithoutRangeOrStopsAreRefusedNamingFileAndKey) {
    struct Case {
        const char* item;
        const char* message;
    };
    // The smallest failing inputs: one caption leaves 1 - 1 = 0 steps, a missing list counts as
    // too few, and 3 to 3 is a range of 0.
    const Case cases[] = {
        {R"({"type": "QVMenuSliderItem", "key": "quality", "discrete": true, "captions": ["Low"]})",
         "The discrete slider quality needs at least two captions"},
        {R"({"type": "QVMenuSliderItem", "key": "quality", "discrete": true})",
         "The discrete slider quality needs at least two captions"},
        {R"({"type": "QVMenuSliderItem", "key": "size", "minValue": 3, "maxValue": 3})",
         "The slider size has equal ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The first literal is made a std::string so that + joins text; c.item and the tail then
        // complete the section around a single row.
        std::ofstream(bundle_.path() / "Sliders.json") << std::string(R"({"sections": [{"items": [)") + c.item + "]}]}";
        auto loaded =
            QVMenuModel::modelNamed(QVMTLLoader(pf::Bundle::atPath(bundle_.path())), "Sliders", QVMenuModel::staticClass());
        ASSERT_FALSE(loaded.ok()) << "loaded";
        const std::string reason = qv_errorCauseDescription(loaded.error());
        EXPECT_NE(reason.find(c.message), std::string::npos) << reason;
        // The reason also names the menu file, without its extension, so a bad row can be found by
        // file and key.
        EXPECT_NE(reason.find("(menu file Sliders)"), std::string::npos) << reason;
    }
    // The accepted counterparts: two captions are the fewest a discrete slider may have, and -1 to
    // 3 is a valid range of 4 with a negative lower end.
    std::ofstream(bundle_.path() / "Sliders.json") << R"({"sections": [{"items": [
        {"type": "QVMenuSliderItem", "key": "quality", "discrete": true, "captions": ["Low", "High"], "value": 0.5},
        {"type": "QVMenuSliderItem", "key": "size", "minValue": -1, "maxValue": 3}]}]})";
    auto model = QVMenuModel::modelNamed(QVMTLLoader(pf::Bundle::atPath(bundle_.path())), "Sliders",
                                         QVMenuModel::staticClass())
                     .value();
    auto quality = std::dynamic_pointer_cast<QVMenuSliderItem>(model->itemWithKey("quality"));
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->captions(), (std::vector<std::string>{"Low", "High"}));
    // A slider row does not take the height of 44 to 55 that other rows get from the screen; it
    // reports 0 when the file gives none.
    EXPECT_EQ(quality->height(), 0);
    EXPECT_EQ(quality->itemValue(), pf::Value(0.5));
    EXPECT_FALSE(quality->setItemValue(pf::Value("high")).ok());
}

TEST_F(QVMenuModelTest, DescriptionRowsFollowTheScreen) {
    struct Case {
        double screenHeight;
        double fontSize, lineHeight;
    };
    // Font size and line height do not step together: at 1024 the font has grown from 14 to 16
    // while the line height is still 17.
    for (const Case& c : {Case{667, 14, 17}, Case{1024, 16, 17}, Case{1366, 18, 24}}) {
        SCOPED_TRACE(c.screenHeight);
        use(profile(c.screenHeight));
        QVMenuDescriptionItem item;
        EXPECT_EQ(item.fontSize(), c.fontSize);
        EXPECT_EQ(item.lineHeight(), c.lineHeight);
        EXPECT_EQ(item.height(), 0);
        EXPECT_EQ(item.backgroundColor(), qv_quarvelMenuDescriptionBackgroundColor());
        EXPECT_EQ(item.foregroundColor(), qv_quarvelMenuDescriptionTextColor());
    }
    auto model = loadText(R"({"sections": [{"items": [{"type": "QVMenuDescriptionItem", "key": "d", "text": "About"}]}]})");
    auto item = std::dynamic_pointer_cast<QVMenuDescriptionItem>(model->itemWithKey("d"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->itemValue(), pf::Value("About"));
    // The text is the row's value, so a string replaces it. The number that follows is refused and
    // "Other" stays.
    EXPECT_TRUE(item->setItemValue(pf::Value("Other")).ok());
    EXPECT_EQ(item->text(), "Other");
    EXPECT_FALSE(item->setItemValue(pf::Value(2.0)).ok());
    EXPECT_EQ(item->text(), "Other");
}

// An action row whose handler the screen's model lacks is found when the file loads, not when the
// command runs after the user confirmed it.
TEST_F(QVMenuModelTest, ActionRowsAreCheckedAgainstTheirModelAtLoad) {
    std::ofstream(bundle_.path() / "Actions.json") << R"({"sections": [{"items": [
        {"type": "QVMenuActionItem", "key": "Reset Sessions", "title": "Reset"}]}]})";
    QVMTLLoader loader(pf::Bundle::atPath(bundle_.path()));
    // The static cast is valid because the load was asked for this very class; modelNamed itself
    // returns the base pointer.
    auto model = std::static_pointer_cast<QVMenuTestScreenModel>(
        QVMenuModel::modelNamed(loader, "Actions", QVMenuTestScreenModel::staticClass()).value());
    auto action = std::dynamic_pointer_cast<QVMenuActionItem>(model->itemWithKey("Reset Sessions"));
    ASSERT_TRUE(action);
    // The handler name is derived from the key: "Reset Sessions" loses its space, starts in lower
    // case and gets the ending ActionTriggered. Changing a key therefore changes the handler its
    // model must provide.
    EXPECT_EQ(action->actionHandlerName(), "resetSessionsActionTriggered");
    EXPECT_EQ(action->foregroundColor(), qv_quarvelMenuSettingsActionTextColor());
    EXPECT_TRUE(action->performAction().ok());
    EXPECT_EQ(model->resets, 1);

    // The plain model has no such handler: the file is refused.
    auto plain = QVMenuModel::modelNamed(loader, "Actions", QVMenuModel::staticClass());
    ASSERT_FALSE(plain.ok()) << "loaded";
    EXPECT_NE(qv_errorCauseDescription(plain.error()).find("Menu must implement action action handler for item: Reset Sessions"),
              std::string::npos)
        << qv_errorCauseDescription(plain.error());
}

TEST_F(QVMenuModelTest, ClosingTheScreenEndsItsBindings) {
    auto settings = QVMenuTestScreenModel::settings();
    // Declared outside the inner block so that the row stays alive when the model, held only
    // inside the block, is released.
    std::shared_ptr<QVMenuTestSwitchItem> bound;
    {
        auto model = loadFixture();
        bound = std::dynamic_pointer_cast<QVMenuTestSwitchItem>(model->itemWithKey("storeSessions"));
        ASSERT_TRUE(bound);
    }
    // The row outlives its screen here; the settings must no longer reach it, and it no longer
    // writes the settings.
    settings->setStoreSessions(false);
    // The row still shows the true it took at load, although the settings have just become false.
    EXPECT_TRUE(bound->value());
    // The row is already true, so it goes to false first to make the next call a real change. It
    // ends on true, the opposite of the settings, so a binding still in place would show up in the
    // last check; ending on false would hide it.
    bound->setValue(false);
    bound->setValue(true);
    EXPECT_FALSE(settings->storeSessions());
}

TEST_F(QVMenuModelTest, BoundTargetOfAnotherKindFailsTheLoad) {
    // The row gives no targetValueKeyPath, so its own key names the property to bind. That
    // property is a capacity and not a boolean, and the row refuses it. The test screen's class is
    // needed here, because a target that cannot be reached would leave the row unbound and let the
    // file load.
    std::ofstream(bundle_.path() / "Wrong.json") << R"({"sections": [{"items": [
        {"type": "QVMenuTestSwitchItem", "key": "unsavedSessionsCapacity", "targetObjectKeyPath": "sessionsSettings"}]}]})";
    auto wrong = QVMenuModel::modelNamed(QVMTLLoader(pf::Bundle::atPath(bundle_.path())), "Wrong",
                                         QVMenuTestScreenModel::staticClass());
    ASSERT_FALSE(wrong.ok()) << "loaded";
    EXPECT_NE(qv_errorCauseDescription(wrong.error()).find("cannot show unsavedSessionsCapacity"), std::string::npos)
        << qv_errorCauseDescription(wrong.error());
}

// Reads every menu file with Python's json module, checks it against the file format (root,
// section and item keys, type names, colour, font, number and boolean encodings), and prints for
// each file its name and the number of rows each section holds once loaded: n rows, n - 1
// separators, a header when headerHeight is not 0 and a footer when footerHeight is not 0.
constexpr const char* MenuFileScript = R"PY(
import json, os, re, sys
ITEM_TYPES = {
    "QVMenuSeparatorItem", "QVMenuFlexibleItem", "QVMenuSectionHeaderItem", "QVMenuSliderItem",
    "QVMenuSwitchItem", "QVMenuLabelItem", "QVMenuDescriptionItem", "QVMenuAboutItem",
    "QVMenuMainLogoItem", "QVMenuNavigationItem", "QVMenuFeedbackItem",
    "QVMenuExportQualitySliderItem", "QVMenuExportMaxSizeSliderItem",
    "QVMenuAnimatedSessionStepDurationSliderItem",
    "QVMenuAnimatedSessionBackgroundSelectionOptionItem", "QVMenuImageItem", "QVMenuActionItem",
    "QVMenuSelectionOptionItem", "QVMenuSocialIconsItem", "QVMenuSelectionItem",
    "QVMenuCategoryItem", "QVMenuCapacitySelectionOptionItem", "QVMenuRateItem",
    "QVMenuTutorialsItem", "QVMenuIntroItem",
    # the test files' own bound row
    "QVMenuTestSwitchItem",
}
ROOT = {"title": str, "sections": list, "backgroundImageName": str, "horizontalPadding": (int, float),
        "verticalPadding": (int, float), "defaultItemKey": str}
SECTION = {"type": str, "key": str, "title": str, "items": list, "font": "font", "fontSize": (int, float),
           "separatorColor": "colour", "separatorHeight": (int, float), "headerForegroundColor": "colour",
           "headerBackgroundColor": "colour", "headerHeight": (int, float), "footerColor": "colour",
           "footerHeight": (int, float)}
ITEM = {"type": str, "key": str, "backgroundColor": "colour", "foregroundColor": "colour", "font": "font",
        "fontSize": (int, float), "height": (int, float), "enabled": bool, "targetObjectKeyPath": str,
        "targetValueKeyPath": str}
FONTS = {"QVQuarvelMenuFontStandard", "QVQuarvelMenuFontBold", "QVQuarvelMenuFontLight",
         "QVQuarvelMenuFontLightItalic"}
errors = []
def check(where, obj, table, closed):
    for key, value in obj.items():
        kind = table.get(key)
        if kind is None:
            if closed: errors.append("%s: unknown key %s" % (where, key))
            continue
        if kind == "colour":
            # A value of another JSON type gives no colour; strings must be hex.
            if isinstance(value, str) and not re.fullmatch(r"#?([0-9A-Fa-f]{3,4}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})", value):
                errors.append("%s: %s is no colour: %r" % (where, key, value))
        elif kind == "font":
            if value not in FONTS: errors.append("%s: %s is no menu font: %r" % (where, key, value))
        elif kind in ((int, float),):
            if isinstance(value, bool) or not isinstance(value, (int, float)):
                errors.append("%s: %s is no number" % (where, key))
        elif not isinstance(value, kind):
            errors.append("%s: %s has the wrong type" % (where, key))
for folder in sys.argv[1:]:
    for name in sorted(os.listdir(folder)):
        if not (name.startswith("QVMenu") and name.endswith(".json")): continue
        with open(os.path.join(folder, name)) as f: root = json.load(f)
        stem = name[:-5]
        if not isinstance(root, dict) or "type" in root:
            errors.append(stem + ": the root is a dictionary without type"); continue
        check(stem, root, ROOT, True)
        counts = []
        for i, section in enumerate(root.get("sections", [])):
            where = "%s.sections[%d]" % (stem, i)
            check(where, section, SECTION, True)
            if section.get("type", "QVMenuSection") != "QVMenuSection": errors.append(where + ": not a section")
            items = section.get("items", [])
            for j, item in enumerate(items):
                check("%s.items[%d]" % (where, j), item, ITEM, False)
                if "type" in item and item["type"] not in ITEM_TYPES:
                    errors.append("%s.items[%d]: unknown type %s" % (where, j, item["type"]))
            n = len(items)
            counts.append(n + max(n - 1, 0) + (1 if section.get("headerHeight", 0) else 0)
                          + (1 if section.get("footerHeight", 0) else 0))
        print(os.path.join(folder, stem), *counts)
for e in errors: print("ERROR", e)
sys.exit(1 if errors else 0)
)PY";

TEST_F(QVMenuModelTest, MenuFilesAgreeWithPythonsReading) {
    qvtest::TemporaryDirectory dir("quarvel-menu-files");
    std::ofstream(dir.path() / "check.py") << MenuFileScript;
    const auto fixtures = qvtest::fixturePath("menus");
    const auto resources = qvtest::sourceDir() / "resources";
    // The paths are quoted for the shell, and error output is merged into the pipe so that a
    // Python traceback appears in the failure message along with the script's own ERROR lines.
    const std::string command = "python3 '" + (dir.path() / "check.py").string() + "' '" + fixtures.string() +
                                "' '" + resources.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // Called after the output has been read to its end, so the script is never cut off while
    // writing. The status is 0 just when the script found no errors.
    const int status = ::pclose(pipe);
    if (status != 0 && out.find("python3") != std::string::npos &&
        out.find("No such file or directory") != std::string::npos)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    ASSERT_EQ(status, 0) << out;

    std::istringstream lines(out);
    int files = 0;
    // A line holds a path and then one count per section, for example a path ending in
    // QVMenuTestScreen followed by 11 1 5. The path is read up to the first blank, so folders and
    // file names must not contain any.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string path;
        words >> path;
        std::vector<std::size_t> expected;
        for (std::size_t count; words >> count;) expected.push_back(count);
        const std::filesystem::path file(path);
        // The printed path has no extension, so its last part is already the screen name and its
        // parent is the bundle to load from.
        QVMTLLoader loader(pf::Bundle::atPath(file.parent_path()));
        // A file with a screen model class of its own loads into it, the others into the test screen's.
        const pf::Class* own = pf::ClassRegistry::find(file.filename().string() + "Model");
        auto read = QVMenuModel::modelNamed(loader, file.filename().string(),
                                            own ? *own : QVMenuTestScreenModel::staticClass());
        // Checked before value() is taken, so a file that does not load reports its path and
        // cause. The pointer is tested separately afterwards.
        ASSERT_TRUE(read.ok()) << path << ": " << qv_errorCauseDescription(read.error());
        auto model = std::move(read).value();
        ASSERT_TRUE(model) << path;
        std::vector<std::size_t> loaded;
        for (const auto& section : model->sections()) loaded.push_back(section->items().size());
        // Compares the list of counts as a whole, so a missing or extra section fails as well as a
        // wrong number of rows.
        EXPECT_EQ(loaded, expected) << path;
        ++files;
    }
    // Without a lower bound the test would pass if the script had found no menu files and the loop
    // had never run.
    EXPECT_GE(files, 4);
}

}  // namespace
