/*
 * Runs the application's own modules over temporary folders and checks the settings menu from both
 * ends: rows change the settings objects and their store, and changed settings show on the rows.
 * Some tests load the real menu files from the resources, others write a one-screen menu into a
 * temporary bundle. The fixture sets the folder and bundle overrides before it builds the injector
 * and lifts them after releasing it. Figures and formats that the code could get wrong in the same
 * way as its test are compared with outside tools, df and Python, which are run through a shell.
 * The byte formatter's test at the end needs none of this setup.
 */
#include "app/menu/model/QVMenuSettingsModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "MVKit/MVFileManager.h"
#include "app/analytics/QVMemoryLogger.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/QVExportSettings.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/model/QVMenuAboutItem.h"
#include "app/menu/model/QVMenuActionItem.h"
#include "app/menu/model/QVMenuAnimatedSessionBackgroundModel.h"
#include "app/menu/model/QVMenuDescriptionItem.h"
#include "app/menu/model/QVMenuExportSliderItems.h"
#include "app/menu/model/QVMenuFeedbackItem.h"
#include "app/menu/model/QVMenuLabelItem.h"
#include "app/menu/model/QVMenuSelectionItem.h"
#include "app/menu/model/QVMenuSwitchItem.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ByteCountFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/LocationManager.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/services/ComposeViewControllers.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVMenuSettingsModelTest_ {

// Collects the command's standard output. A command that cannot be started gives an empty string,
// and the exit status is dropped, so callers have to judge success by the text they get.
std::string runCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// True when python3 starts and can import both modules the scripts need. A missing interpreter
// makes the shell return a nonzero status, which counts as false.
bool havePython() {
    return std::system("python3 -c 'import json, email' >/dev/null 2>&1") == 0;
}

// A final line break adds no empty entry: "a\nb\n" gives two lines. The tests can therefore
// compare the number of lines with the number of print calls in a script.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The application's modules over a temporary root, the menus read from the source tree's resources.
// The root is the suite's: the kit fixes the Documents folder it measures on first use for the
// process, so every test of the suite must look at the same one.
class QVMenuSettingsModelTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test.
    static void SetUpTestSuite() { suiteRoot = new qvtest::TemporaryDirectory("quarvel-settings"); }
    static void TearDownTestSuite() {
        delete suiteRoot;
        suiteRoot = nullptr;
    }
    // Order matters: the overrides for folders and bundle are set before the injector is made, so
    // objects built by its modules already see the temporary root. The previous injector is saved
    // before it is replaced.
    void SetUp() override {
        QVAppDelegate::registerClasses();
        previous = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(suiteRoot->path());
        std::filesystem::create_directories(pf::AppFolders::documentsDirectory());
        pf::Bundle::setMainPathOverride(qvtest::sourceDir() / "resources");
        injector = std::make_shared<pf::Injector>(qv_defaultInjectorModules());
        pf::Injector::setDefaultInjector(injector);
        // The location source is shared by the process; resetting it keeps a status set by an
        // earlier test from leaking into this one.
        pf::LocationSource::shared().reset();
    }
    // Undoes SetUp. The injector is released while the overrides still stand, so whatever is
    // destroyed with it does not meet the real folders.
    void TearDown() override {
        pf::LocationSource::shared().reset();
        pf::Injector::setDefaultInjector(previous);
        injector.reset();
        pf::Bundle::setMainPathOverride(std::nullopt);
        pf::AppFolders::setRootOverride(std::nullopt);
    }
    // A loader without a bundle reads from the main one, which SetUp points at the resources. Each
    // call builds a new model over the same injected settings. The unchecked cast rests on the
    // class passed to modelNamed.
    std::shared_ptr<QVMenuSettingsModel> loadSettings() {
        return std::static_pointer_cast<QVMenuSettingsModel>(
            QVMenuModel::modelNamed(QVMTLLoader(), "QVMenuSettings", QVMenuSettingsModel::staticClass()).value());
    }
    std::shared_ptr<QVMenuModel> loadText(const std::string& text, const pf::Class& cls = QVMenuModel::staticClass()) {
        return loadResult(text, cls).value();
    }
    // The file is always Screen.json, so a new text replaces the last one, and errors speak of the
    // menu file "Screen". The temporary stream is closed before the loader opens the file.
    pf::Result<std::shared_ptr<QVMenuModel>> loadResult(const std::string& text,
                                                        const pf::Class& cls = QVMenuModel::staticClass()) {
        std::ofstream(bundle.path() / "Screen.json") << text;
        return QVMenuModel::modelNamed(QVMTLLoader(pf::Bundle::atPath(bundle.path())), "Screen", cls);
    }
    // Returns "no failure" when the text loads, so a test can look for words in the reason without
    // checking for success first.
    std::string loadFailure(const std::string& text) {
        auto loaded = loadResult(text);
        return loaded ? "no failure" : qv_errorCauseDescription(loaded.error());
    }
    // Gives up at the limit and drops the outcome, so the caller has to check the condition again
    // afterwards.
    static void spin(const std::function<bool()>& done) { (void)pf::RunLoop::main()->runUntil(done, 5); }

    // One folder for the whole suite; the bundle below is made anew for each test, because a
    // fixture object is built per test.
    static inline qvtest::TemporaryDirectory* suiteRoot = nullptr;
    qvtest::TemporaryDirectory bundle{"quarvel-settings-menus"};
    std::shared_ptr<pf::Injector> previous, injector;
};

// The slider items of the export and animated-session settings, one row per case: an item made
// from a menu file, one change, and what the item then answers.
TEST_F(QVMenuSettingsModelTest, ExportAndStepDurationSlidersAnswerAsTheirSettingsRequire) {
    struct Case {
        const char* what;
        const char* item;                 // the item's JSON
        std::function<void(QVMenuSliderItem&)> change;
        double position;
        pf::Value itemValue;
        const char* caption;              // the caption above the thumb; "" to skip
    };
    // These wrap the enum itself in a value, not its number. The sliders tell the two enums apart,
    // as the test of refused values shows.
    const auto level = [](std::uint64_t v) { return pf::Value::fromStruct(QVExportQualityLevel(v)); };
    const auto size = [](std::uint64_t v) { return pf::Value::fromStruct(QVExportMaxSize(v)); };
    // The export sliders snap to whole stops with halves going up: 2.4 becomes 2 and 2.5 becomes
    // 3. The step slider runs from 0 to 1 over its sorted durations. A duration midway goes to the
    // smaller, so 1.5 in [1, 2] becomes 1, but a position midway goes to the larger: 0.5 over 0.5,
    // 1, 1.5, 2 gives 1.5, while the position itself stays at 0.5.
    const std::vector<Case> cases = {
        {"quality: JPEG 95 from the setting", R"({"type": "QVMenuExportQualitySliderItem", "key": "q"})",
         [&](QVMenuSliderItem& s) { ASSERT_TRUE(s.setItemValue(level(QVExportQualityLevelJPEGHigh)).ok()); }, 1,
         level(QVExportQualityLevelJPEGHigh), "Normal file size"},
        {"quality: 2.4 stores 2", R"({"type": "QVMenuExportQualitySliderItem", "key": "q"})",
         [](QVMenuSliderItem& s) { s.setValue(2.4); }, 2, level(QVExportQualityLevelPNG),
         "Lossless, large file size, no EXIF"},
        {"quality: 2.5 stores 3", R"({"type": "QVMenuExportQualitySliderItem", "key": "q"})",
         [](QVMenuSliderItem& s) { s.setValue(2.5); }, 3, level(QVExportQualityLevelTIFF), ""},
        {"quality: the file's range and stops do not count",
         R"({"type": "QVMenuExportQualitySliderItem", "key": "q", "discrete": false, "minValue": 5, "maxValue": 9,
             "captions": ["a", "b"], "primaryColorRatio": 0.5, "hasShortDescription": false})",
         [](QVMenuSliderItem& s) { s.setValue(0.4); }, 0, level(QVExportQualityLevelJPEGLow), "Compact file size"},
        {"size: 2.4 stores 2", R"({"type": "QVMenuExportMaxSizeSliderItem", "key": "m"})",
         [](QVMenuSliderItem& s) { s.setValue(2.4); }, 2, size(QVExportMaxSizeLarge), ""},
        {"size: 2.5 stores 3", R"({"type": "QVMenuExportMaxSizeSliderItem", "key": "m"})",
         [](QVMenuSliderItem& s) { s.setValue(2.5); }, 3, size(QVExportMaxSizeMax), ""},
        {"size: 4MP from the setting", R"({"type": "QVMenuExportMaxSizeSliderItem", "key": "m"})",
         [&](QVMenuSliderItem& s) { ASSERT_TRUE(s.setItemValue(size(QVExportMaxSizeMedium)).ok()); }, 1,
         size(QVExportMaxSizeMedium), ""},
        {"step: 1.4 s goes to 1 s", R"({"type": "QVMenuAnimatedSessionStepDurationSliderItem", "key": "d", "values": [1, 2]})",
         [](QVMenuSliderItem& s) { ASSERT_TRUE(s.setItemValue(pf::Value(1.4)).ok()); }, 0, pf::Value(1.0),
         "Step duration: 1 seconds"},
        {"step: 1.6 s goes to 2 s", R"({"type": "QVMenuAnimatedSessionStepDurationSliderItem", "key": "d", "values": [1, 2]})",
         [](QVMenuSliderItem& s) { ASSERT_TRUE(s.setItemValue(pf::Value(1.6)).ok()); }, 1, pf::Value(2.0),
         "Step duration: 2 seconds"},
        {"step: exactly between goes to the smaller",
         R"({"type": "QVMenuAnimatedSessionStepDurationSliderItem", "key": "d", "values": [1, 2]})",
         [](QVMenuSliderItem& s) { ASSERT_TRUE(s.setItemValue(pf::Value(1.5)).ok()); }, 0, pf::Value(1.0), ""},
        {"step: unsorted list, position 0.5",
         R"({"type": "QVMenuAnimatedSessionStepDurationSliderItem", "key": "d", "values": [2, 0.5, 1.5, 1]})",
         [](QVMenuSliderItem& s) { s.setValue(0.5); }, 0.5, pf::Value(1.5), "Step duration: 1.5 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = loadText(std::string(R"({"title": "T", "sections": [{"key": "s", "items": [)") + c.item + "]}]}");
        ASSERT_TRUE(model);
        std::shared_ptr<QVMenuSliderItem> slider;
        // The slider is found by its type because the cases use different keys; each case's file
        // holds a single item.
        model->enumerateItems([&](const std::shared_ptr<QVMenuItem>& item, bool&) {
            if (auto s = std::dynamic_pointer_cast<QVMenuSliderItem>(item)) slider = s;
        });
        ASSERT_TRUE(slider);
        // An ASSERT that fails inside a case's change leaves just that function, so the checks
        // below still run and report the state it left.
        c.change(*slider);
        EXPECT_DOUBLE_EQ(slider->value(), c.position);
        EXPECT_EQ(slider->itemValue(), c.itemValue) << slider->itemValue().description();
        // These two hold for all the cases, also for the one whose file asks for "discrete": false
        // and a ratio of 0.5.
        EXPECT_TRUE(slider->discrete());
        EXPECT_DOUBLE_EQ(slider->primaryColorRatio(), 1);
        if (*c.caption) {
            EXPECT_EQ(slider->selectedCaptionForValue(slider->value()).string(), c.caption);
        }
    }
}

TEST_F(QVMenuSettingsModelTest, SliderCaptionsRangesAndRefusedValues) {
    auto model = loadText(R"({"title": "T", "sections": [{"key": "s", "items": [
        {"type": "QVMenuExportQualitySliderItem", "key": "q"},
        {"type": "QVMenuExportMaxSizeSliderItem", "key": "m"},
        {"type": "QVMenuAnimatedSessionStepDurationSliderItem", "key": "d", "values": [2, 0.5, 1.5, 1]}]}]})");
    auto quality = std::dynamic_pointer_cast<QVMenuExportQualitySliderItem>(model->itemWithKey("q"));
    auto size = std::dynamic_pointer_cast<QVMenuExportMaxSizeSliderItem>(model->itemWithKey("m"));
    auto step = std::dynamic_pointer_cast<QVMenuAnimatedSessionStepDurationSliderItem>(model->itemWithKey("d"));
    ASSERT_TRUE(quality && size && step);
    // The captions follow the stops in order, so position 0 is "JPEG 75" and position 3 is "TIFF".
    EXPECT_EQ(*quality->captions(), (std::vector<std::string>{"JPEG 75", "JPEG 95", "PNG", "TIFF"}));
    EXPECT_EQ(*size->captions(), (std::vector<std::string>{"1MP", "4MP", "16MP", "Max"}));
    EXPECT_EQ(size->minValue(), 0);
    EXPECT_EQ(size->maxValue(), 3);
    // The file lists 2, 0.5, 1.5, 1; the item sorts them, and the captions below follow the sorted
    // order, without a decimal part for whole numbers.
    EXPECT_EQ(step->values(), (std::vector<double>{0.5, 1, 1.5, 2}));
    EXPECT_EQ(*step->captions(), (std::vector<std::string>{"0.5", "1", "1.5", "2"}));
    EXPECT_EQ(step->minValue(), 0);
    EXPECT_EQ(step->maxValue(), 1);
    // A value of another kind changes nothing.
    quality->setValue(1);
    // A maximum size sits at position 3, which would fit the quality slider as a bare number. It
    // is refused for its type, and the quality still being 1 shows that nothing was stored.
    EXPECT_FALSE(quality->setItemValue(pf::Value::fromStruct(QVExportMaxSize(QVExportMaxSizeMax))).ok());
    EXPECT_FALSE(size->setItemValue(pf::Value(2.0)).ok());
    EXPECT_FALSE(step->setItemValue(pf::Value("2")).ok());
    EXPECT_EQ(quality->value(), 1);
    // The default list is 1 and 2.
    QVMenuAnimatedSessionStepDurationSliderItem plain;
    // Built without a file, so these are the values of an item whose menu leaves "values" out.
    EXPECT_EQ(plain.values(), (std::vector<double>{1, 2}));
    EXPECT_EQ(*plain.captions(), (std::vector<std::string>{"1", "2"}));
}

// A step-duration list of fewer than two durations has no stops to map to: its file is refused,
// and the error names the file, the item's key and "values".
TEST_F(QVMenuSettingsModelTest, AStepDurationListOfFewerThanTwoIsRefusedWhenItsFileLoads) {
    // The last list has two entries, but its negative one does not count as a duration, which
    // leaves one.
    for (const char* values : {"[2]", "[]", "[1, -1]"}) {
        SCOPED_TRACE(values);
        const std::string reason = loadFailure(
            std::string(R"({"title": "T", "sections": [{"key": "s", "items": [
                {"type": "QVMenuAnimatedSessionStepDurationSliderItem", "key": "stepDuration", "values": )") +
            values + "}]}]}");
        // If the file were accepted, the reason would read "no failure" and all three searches
        // would fail, so no separate check for the refusal is needed.
        EXPECT_NE(reason.find("stepDuration"), std::string::npos) << reason;
        EXPECT_NE(reason.find("\"values\""), std::string::npos) << reason;
        EXPECT_NE(reason.find("menu file Screen"), std::string::npos) << reason;
    }
}

TEST_F(QVMenuSettingsModelTest, BackgroundOptionsShowTheirTypesTitleAndBindTheSetting) {
    auto settings = injector->get<QVAnimatedSessionSettings>();
    ASSERT_TRUE(settings);
    // Set before the screen loads, so the light option must be chosen from the start without a
    // press.
    settings->setBackgroundType(QVAnimatedSessionBackgroundType(QVAnimatedSessionBackgroundTypeLightColor));
    auto model = std::dynamic_pointer_cast<QVMenuAnimatedSessionBackgroundModel>(QVMenuModel::modelNamed(
        QVMTLLoader(), "QVMenuAnimatedSessionBackground", QVMenuAnimatedSessionBackgroundModel::staticClass()).value());
    ASSERT_TRUE(model);
    // The model works on the injected settings object itself, which is why a choice made on a row
    // can be read from settings below.
    EXPECT_EQ(model->settings(), settings);
    auto dark = std::dynamic_pointer_cast<QVMenuAnimatedSessionBackgroundSelectionOptionItem>(model->itemWithKey("darkColor"));
    auto light = std::dynamic_pointer_cast<QVMenuAnimatedSessionBackgroundSelectionOptionItem>(model->itemWithKey("lightColor"));
    ASSERT_TRUE(dark && light);
    EXPECT_EQ(dark->title(), "Dark Color");
    EXPECT_TRUE(light->isChosen());
    EXPECT_FALSE(dark->isChosen());
    // Choosing an option means writing its own value. The value travels to the setting, and the
    // binding then brings it to the light option, which stops being chosen.
    ASSERT_TRUE(dark->setItemValue(dark->value()).ok());
    EXPECT_EQ(settings->backgroundType().value(), QVAnimatedSessionBackgroundTypeDarkColor);
    EXPECT_FALSE(light->isChosen()) << "the binding carries the choice to every option";

    // A title in the file does not count; a value that is no background refuses the file.
    auto titled = loadText(R"({"title": "T", "sections": [{"key": "s", "items": [
        {"type": "QVMenuAnimatedSessionBackgroundSelectionOptionItem", "key": "o", "title": "Sunny",
         "value": "QVAnimatedSessionBackgroundTypeDarkColor"}]}]})");
    EXPECT_EQ(std::dynamic_pointer_cast<QVMenuSelectionOptionItem>(titled->itemWithKey("o"))->title(), "Dark Color");
    // Compared with the marker text that loadFailure gives for a file that loads.
    EXPECT_NE(loadFailure(R"({"title": "T", "sections": [{"key": "s", "items": [
        {"type": "QVMenuAnimatedSessionBackgroundSelectionOptionItem", "key": "o", "value": "Sunny"}]}]})"),
              "no failure");
}

TEST_F(QVMenuSettingsModelTest, AboutTextCarriesTheVersionInEveryPlace) {
    // The second case holds the placeholder twice, so replacing just the first would fail; the
    // third must come through unchanged.
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"Quarvel @QUARVEL_VERSION@", std::string("Quarvel ") + QVApplicationShortVersion},
        {"@QUARVEL_VERSION@/@QUARVEL_VERSION@", std::string(QVApplicationShortVersion) + "/" + QVApplicationShortVersion},
        {"No version here", "No version here"},
    };
    for (const auto& c : cases) {
        // The text goes between JSON quotes without escaping, which the cases allow because they
        // contain no quotes or backslashes.
        auto model = loadText(std::string(R"({"title": "T", "sections": [{"key": "s", "items": [
            {"type": "QVMenuAboutItem", "key": "a", "text": ")") + c.text + "\"}]}]}");
        EXPECT_EQ(std::dynamic_pointer_cast<QVMenuAboutItem>(model->itemWithKey("a"))->text(), c.expected);
    }
}

// The save-location switch and its description by location authorization, and a change of the
// permission while the screen is up.
TEST_F(QVMenuSettingsModelTest, SaveLocationSwitchAndDescriptionFollowTheAuthorization) {
    const std::string saving = "Your GPS location will be saved in the metadata of photos taken with Quarvel's camera.";
    const std::string denied =
        "Quarvel is not authorized to use your location. Change this in your device's settings: Privacy > Location Services.";
    const std::string restricted =
        "Quarvel is restricted from using your location. Turn on and adjust restrictions in your device's settings: "
        "General > Restrictions.";
    using S = pf::LocationAuthorizationStatus;
    // Two statuses turn the switch off, each with its own explanation. Not having been asked yet
    // counts as allowed, with the same text as the two authorized statuses.
    const struct {
        S status;
        bool enabled;
        const std::string& text;
    } table[] = {{S::NotDetermined, true, saving},
                 {S::Restricted, false, restricted},
                 {S::Denied, false, denied},
                 {S::AuthorizedAlways, true, saving},
                 {S::AuthorizedWhenInUse, true, saving}};
    // Turned on first, so that a switch disabled by the status can be told from one whose value
    // was cleared.
    injector->get<QVCameraSettings>()->setSaveLocation(true);
    for (const auto& row : table) {
        SCOPED_TRACE(static_cast<int>(row.status));
        // The status is set before the screen loads, so this loop covers the state at opening; the
        // part after it covers a change while the screen is open.
        pf::LocationSource::shared().setAuthorizationStatus(row.status);
        auto model = loadSettings();
        ASSERT_TRUE(model);
        EXPECT_EQ(model->saveLocationItem()->enabled(), row.enabled);
        EXPECT_TRUE(model->saveLocationItem()->value()) << "the switch keeps showing the camera setting";
        EXPECT_EQ(model->saveLocationDescriptionItem()->text(), row.text);
    }
    // Granted while the screen is up: the switch and the text follow without reopening.
    pf::LocationSource::shared().setAuthorizationStatus(S::Denied);
    // Starts from a denied status, otherwise the switch would be enabled already and the wait
    // below would prove nothing.
    auto model = loadSettings();
    ASSERT_FALSE(model->saveLocationItem()->enabled());
    pf::LocationSource::shared().setAuthorizationStatus(S::AuthorizedWhenInUse);
    // The change may reach the model only once the main run loop turns, so the test runs the loop
    // until the switch follows and then checks it again.
    spin([&] { return model->saveLocationItem()->enabled(); });
    EXPECT_TRUE(model->saveLocationItem()->enabled());
    EXPECT_EQ(model->saveLocationDescriptionItem()->text(), saving);
}

// Every bound row of the real settings screen changes the live settings node, and the tree stores
// it at once: a tree read back from the store holds the change.
TEST_F(QVMenuSettingsModelTest, EveryRowOfTheSettingsScreenChangesAndStoresItsSetting) {
    auto model = loadSettings();
    ASSERT_TRUE(model);
    // The injector hands out the live tree that the rows are bound to; it is compared with a
    // second tree read from the store.
    auto settings = injector->get<QVSettings>();
    std::dynamic_pointer_cast<QVMenuSliderItem>(model->itemWithKey("qualityLevel"))->setValue(2);
    std::dynamic_pointer_cast<QVMenuSliderItem>(model->itemWithKey("maxSize"))->setValue(1);
    std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("saveLocation"))->setValue(false);
    std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("storeSessions"))->setValue(true);
    std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("addCaptions"))->setValue(false);
    std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("toolTipsDisabled"))->setValue(true);
    // The slider moves a duration to the nearest one in its list, so reading back exactly 3 below
    // needs a 3 in the settings menu's own list.
    ASSERT_TRUE(std::dynamic_pointer_cast<QVMenuSliderItem>(model->itemWithKey("stepDuration"))->setItemValue(pf::Value(3.0)).ok());

    // Read only after all rows have changed, and without any call to save in between. A change
    // held just in memory would show in the first tree and be missing from this one.
    auto stored = QVSettings::settingsWithStorageManager(injector->get<QVStorageManager>(), qv_keyForQuarvelSettings());
    for (const auto& tree : {settings, stored}) {
        // The slider positions set above are the stops of the enums: 2 is PNG, and 1 for the size
        // is the medium one.
        EXPECT_EQ(tree->exportSettings()->qualityLevel().value(), QVExportQualityLevelPNG);
        EXPECT_EQ(tree->exportSettings()->maxSize().value(), QVExportMaxSizeMedium);
        EXPECT_FALSE(tree->cameraSettings()->saveLocation());
        EXPECT_TRUE(tree->sessionsSettings()->storeSessions());
        EXPECT_FALSE(tree->animatedSessionSettings()->addCaptions());
        EXPECT_DOUBLE_EQ(tree->animatedSessionSettings()->stepDuration(), 3);
        EXPECT_TRUE(tree->toolTipsSettings()->disabled());
    }
    // And the other way: a change of a setting shows on its row.
    settings->exportSettings()->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelJPEGLow));
    // The lowest quality is the first stop, so the row's position returns from 2 to 0.
    EXPECT_EQ(std::dynamic_pointer_cast<QVMenuSliderItem>(model->itemWithKey("qualityLevel"))->value(), 0);
    settings->animatedSessionSettings()->setBackgroundType(QVAnimatedSessionBackgroundType(QVAnimatedSessionBackgroundTypeDarkColor));
    // This row answers with the title of the background, not with the enum value that the setting
    // holds.
    EXPECT_EQ(std::dynamic_pointer_cast<QVMenuSelectionItem>(model->itemWithKey("backgroundType"))->itemValue(),
              pf::Value("Dark Color"));
}

// The free-space label shows the Documents file system's free bytes, which match df's figure for
// the same file system; the sessions label reads zero after all sessions are removed.
TEST_F(QVMenuSettingsModelTest, StorageLabelsShowTheFileSystemAndTheSessions) {
    auto model = loadSettings();
    ASSERT_TRUE(model);
    const std::uint64_t free = mv_freeStorage(*pf::FileManager::defaultManager());
    // With a block size of 1, df prints plain bytes; tail drops the heading above the figure.
    const std::string df =
        runCommand("df -B1 --output=avail '" + mv_documentsDirectory() + "' 2>/dev/null | tail -n 1");
    // Stops here on empty output, since std::stod throws when it finds no number.
    ASSERT_FALSE(df.empty()) << "df answers";
    const double reference = std::stod(df);
    // Other programs write meanwhile: the two readings may differ by what they wrote.
    EXPECT_NEAR(static_cast<double>(free), reference, 256.0 * 1024 * 1024);
    // The label, read back as a number of bytes, is df's figure to within its two decimals.
    const std::string shown = *model->availableStorage()->value();
    // Splits the label at its space: "12.35 GB" gives 12.35 and "GB".
    std::istringstream words(shown);
    double number = 0;
    std::string unit;
    ASSERT_TRUE(words >> number >> unit) << shown;
    // Powers of 1000, not 1024, as the formatter's own test further down shows.
    const std::map<std::string, double> units = {{"KB", 1e3}, {"MB", 1e6}, {"GB", 1e9}, {"TB", 1e12}, {"PB", 1e15}};
    ASSERT_TRUE(units.count(unit)) << shown;
    // Rounding to two decimals is off by at most 0.005 of a unit, and 0.006 leaves a little room.
    // For a label in GB that is 6 MB, to which the 256 MiB for other programs' writing is added.
    EXPECT_NEAR(number * units.at(unit), reference, 0.006 * units.at(unit) + 256.0 * 1024 * 1024) << shown;
    // Calls the handler itself, without the row or its confirmation, and expects the size label to
    // follow at once.
    model->removeAllSessionsActionTriggered();
    EXPECT_EQ(model->savedSessionsSize()->value(), "Zero KB");
}

TEST_F(QVMenuSettingsModelTest, ResetActionsClearTheStoredStateAndLeaveTheRowsAlone) {
    auto model = loadSettings();
    ASSERT_TRUE(model);
    auto storage = injector->get<QVStorageManager>();
    // Stores a flag under the tool tips' key prefix, so the reset has something to remove.
    ASSERT_TRUE(storage->setObject(pf::Value(true), qv_keyPrefixForToolTips() + ".Crop"));
    // Remembers the switch that turns tool tips off. Resetting clears which tips were seen and
    // must leave this setting as it was.
    const auto before = std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("toolTipsDisabled"))->value();
    auto action = std::dynamic_pointer_cast<QVMenuActionItem>(model->itemWithKey("resetToolTips"));
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->actionAlertController()) << "resetting tool tips asks nothing";
    ASSERT_TRUE(action->performAction().ok());
    // An object that is no longer stored reads as false here, which is what tells a removed flag
    // from the true stored above.
    EXPECT_FALSE(storage->objectForKeyedSubscript(qv_keyPrefixForToolTips() + ".Crop").boolValue());
    EXPECT_EQ(std::dynamic_pointer_cast<QVMenuSwitchItem>(model->itemWithKey("toolTipsDisabled"))->value(), before);
    for (const char* destructive : {"removeUnsavedSessions", "removeAllSessions", "removeUserPresets", "resetPresetIntensities"}) {
        auto item = std::dynamic_pointer_cast<QVMenuActionItem>(model->itemWithKey(destructive));
        ASSERT_TRUE(item) << destructive;
        EXPECT_TRUE(item->destructive()) << destructive;
        EXPECT_TRUE(item->actionAlertController()) << destructive << " is confirmed";
        // performAction runs the handler straight away without the confirmation, so this checks
        // that all four actions have a handler that succeeds even with nothing stored for them in
        // this test.
        EXPECT_TRUE(item->performAction().ok()) << destructive;
    }
}

// The authored menu files, read by Python's json: the keys, types, targets and action names the
// settings model relies on, and no row for the two export flags nothing reads.
TEST_F(QVMenuSettingsModelTest, MenuFilesHoldTheKeysTypesAndActionsTheModelRelies) {
    if (!havePython()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // The script gathers all mismatches in a list before printing, so one run reports them
    // together. It prints two lines: "OK" or the mismatches, then the keys in file order, leaving
    // out items that have none.
    const std::string script = R"PY(
import json, sys
res = sys.argv[1]
s = json.load(open(res + "/QVMenuSettings.json"))
b = json.load(open(res + "/QVMenuAnimatedSessionBackground.json"))
t = json.load(open(res + "/QVMenuTop.json"))
items = [i for sec in s["sections"] for i in sec["items"]]
keys = [i["key"] for i in items if "key" in i]
bad = []
if len(keys) != len(set(keys)): bad.append("duplicate keys")
types = {i.get("key"): i["type"] for i in items}
want = {"saveLocation": "QVMenuSwitchItem", "saveLocationDescription": "QVMenuDescriptionItem",
        "availableStorage": "QVMenuLabelItem", "savedSessionsSize": "QVMenuLabelItem",
        "qualityLevel": "QVMenuExportQualitySliderItem", "maxSize": "QVMenuExportMaxSizeSliderItem",
        "stepDuration": "QVMenuAnimatedSessionStepDurationSliderItem", "feedback": "QVMenuFeedbackItem",
        "about": "QVMenuAboutItem"}
for k, v in want.items():
    if types.get(k) != v: bad.append("%s is %s" % (k, types.get(k)))
actions = sorted(i["key"] for i in items if i["type"] == "QVMenuActionItem")
if actions != sorted(["removeUnsavedSessions", "removeAllSessions", "removeUserPresets", "resetPresetIntensities", "resetToolTips"]):
    bad.append("actions " + ",".join(actions))
targets = {i.get("targetObjectKeyPath") for i in items} - {None}
if not targets <= {"animatedSessionSettings", "cameraSettings", "exportSettings", "presetsSettings", "sessionsSettings", "toolTipsSettings"}:
    bad.append("targets " + ",".join(sorted(targets)))
if [i for i in items if i.get("key") == "saveLocation"][0].get("targetObjectKeyPath") != "cameraSettings": bad.append("saveLocation target")
text = json.dumps(s)
for flag in ("saveToQuarvelAlbum", "replaceOriginalPhotosInPhotoLibrary"):
    if flag in text: bad.append("offers " + flag)
if "@QUARVEL_VERSION@" in text: bad.append("about text not in the table")
if len([i for i in items if i.get("destructive")]) != 4: bad.append("destructive count")
sel = {i["key"]: i.get("target") for i in items if i["type"] == "QVMenuSelectionItem"}
if sel.get("backgroundType") != "QVMenuAnimatedSessionBackground": bad.append("background target")
opts = [i for sec in b["sections"] for i in sec["items"] if i["type"] == "QVMenuAnimatedSessionBackgroundSelectionOptionItem"]
if sorted(o["value"] for o in opts) != sorted(["QVAnimatedSessionBackgroundTypeLightBlur", "QVAnimatedSessionBackgroundTypeLightColor", "QVAnimatedSessionBackgroundTypeDarkColor"]):
    bad.append("background options")
if any(not o.get("targetObjectKeyPath", "").startswith("settings") for o in opts): bad.append("option targets")
top = [i for sec in t["sections"] for i in sec["items"] if i.get("target") == "QVMenuSettings"]
if len(top) != 1: bad.append("top entry")
print("OK" if not bad else "; ".join(bad))
print(" ".join(keys))
)PY";
    // Written into the test's bundle and closed at the end of the statement, so Python finds the
    // whole script.
    std::ofstream(bundle.path() / "check.py") << script;
    const auto lines = splitLines(
        runCommand("python3 '" + (bundle.path() / "check.py").string() + "' '" + (qvtest::sourceDir() / "resources").string() + "'"));
    // A script that stops on an error prints its trace to the error stream, which is not
    // collected; too few lines is how that shows.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "OK");
    // The same keys, in the same order, as the screen's own loading reads them.
    auto model = loadSettings();
    std::string ours;
    model->enumerateItems([&](const std::shared_ptr<QVMenuItem>& item, bool&) {
        // Items without a key are passed over, as in the script, and a space goes in front of each
        // key but the first, so both strings have the same form.
        if (item->key()) ours += (ours.empty() ? "" : " ") + *item->key();
    });
    EXPECT_EQ(ours, lines[1]);
}

// The feedback mail in the composer's outbox, read back by Python's email package.
TEST_F(QVMenuSettingsModelTest, FeedbackMailParsesWithItsSubjectRecipientAttachmentAndLog) {
    if (!havePython()) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // The environment variable set next must name this folder before the composer is made; it is
    // unset after sending, so other tests do not write here.
    qvtest::TemporaryDirectory outbox{"quarvel-outbox"};
    ::setenv(pf::MailComposeViewController::OutboxEnvironmentVariable, outbox.path().c_str(), 1);
    auto logger = injector->get<QVMemoryLogger>();
    ASSERT_TRUE(logger);
    for (int i = 0; i < 2005; ++i) logger->addStringToMemoryLog("line " + std::to_string(i) + " é");
    QVMenuFeedbackItem item;
    // Stays at -1 if the file cannot be opened, which the check for a value of at least 0 turns
    // into a clear failure.
    double uptimeBefore = -1;
    std::ifstream("/proc/uptime") >> uptimeBefore;
    // Other programs write and free space on the same disk meanwhile: the mail's figure lies
    // between what `df` says just before it is made and just after.
    const auto dfAvailable = [] {
        return std::stod(runCommand("df -B1 --output=avail '" + mv_documentsDirectory() + "' | tail -n 1"));
    };
    // The two df readings have to enclose both the making and the sending of the mail, so that its
    // own figure falls between them.
    const double dfFreeBefore = dfAvailable();
    auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(item.composerViewController());
    ASSERT_TRUE(composer);
    // On success this holds the path of the written mail, which is handed to the script below.
    auto sent = composer->send();
    const double dfFreeAfter = dfAvailable();
    ::unsetenv(pf::MailComposeViewController::OutboxEnvironmentVariable);
    ASSERT_TRUE(sent.ok());
    // Prints eight lines, one for each check that follows. The attachment starts with four lines
    // of metadata: version, device, storage and uptime. What comes after them is the log, so the
    // last print shows its first line and its length.
    const std::string script = R"PY(
import email, email.policy, sys, time, os, platform
m = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
print(m["Subject"])
print(len(m.get_all("To", [])), m["To"])
parts = [p for p in m.iter_attachments()]
print(len(parts), parts[0].get_filename(), parts[0].get_content_type())
text = parts[0].get_payload(decode=True).decode("utf-8")
lines = text.split("\n")
print(repr(lines[0]))
print(lines[1] == "UIDeviceKindUnknownDevice running %s %s" % (platform.system(), platform.release()))
free, total = lines[2][len("Free storage: "):].split("/")
print(lines[2].startswith("Free storage: "), free, total)
up = float(lines[3][len("Uptime "):-len(" seconds")])
print(lines[3].startswith("Uptime ") and lines[3].endswith(" seconds"), repr(up))
print(repr(lines[4]), len(lines) - 4)
)PY";
    std::ofstream(bundle.path() / "mail.py") << script;
    const auto lines =
        splitLines(runCommand("python3 '" + (bundle.path() / "mail.py").string() + "' '" + sent->string() + "'"));
    // Checked before any line is used, as the indexes up to 7 below rely on it.
    ASSERT_EQ(lines.size(), 8u);
    std::smatch subject;
    // The digits are captured as a group so the next check can read them as a number.
    ASSERT_TRUE(std::regex_match(lines[0], subject, std::regex("Quarvel Feedback #([0-9]+)"))) << lines[0];
    EXPECT_LT(std::stoull(subject[1]), 4294967295ull);
    // The leading 1 is the count of To headers, so a second recipient header would fail here.
    EXPECT_EQ(lines[1], "1 " + *QVMenuFeedbackItem::supportAddress());
    EXPECT_EQ(lines[2], "1 Quarvel.log text/plain");
    EXPECT_EQ(lines[3], std::string("'Quarvel ") + QVApplicationBuildVersion + " (" + QVApplicationShortVersion + ")'");
    // Python builds the expected device line from the running system, so no system name or release
    // is written into the test.
    EXPECT_EQ(lines[4], "True") << "device kind, system name and release from uname";
    {
        // The script's line is "True", the free bytes and the total, separated by spaces.
        std::istringstream in(lines[5]);
        std::string ok;
        double free = 0, total = 0;
        in >> ok >> free >> total;
        EXPECT_EQ(ok, "True");
        const double dfTotal = std::stod(runCommand("df -B1 --output=size '" + mv_documentsDirectory() + "' | tail -n 1"));
        const double slack = 256.0 * 1024 * 1024;
        // Free space may go up or down between the readings, so the lower bound uses the smaller
        // and the upper bound the larger, each widened by the slack.
        EXPECT_GE(free, std::min(dfFreeBefore, dfFreeAfter) - slack);
        EXPECT_LE(free, std::max(dfFreeBefore, dfFreeAfter) + slack);
        // The size of the file system does not change as programs write, so it has to match
        // without any slack.
        EXPECT_DOUBLE_EQ(total, dfTotal);
    }
    {
        std::istringstream in(lines[6]);
        std::string ok;
        double uptime = -1;
        in >> ok >> uptime;
        EXPECT_EQ(ok, "True");
        ASSERT_GE(uptimeBefore, 0) << "/proc/uptime is readable";
        // The lower bound allows for rounding, since /proc/uptime gives hundredths of a second.
        // The upper bound leaves one second for the df run and the making of the mail in between.
        EXPECT_GE(uptime, uptimeBefore - 0.01);
        EXPECT_LT(uptime - uptimeBefore, 1.0) << "the uptime is /proc/uptime's when the mail was made";
    }
    EXPECT_EQ(lines[7], "'line 5 é' 2000") << "the oldest kept line follows the metadata; 2000 lines kept";
}

TEST_F(QVMenuSettingsModelTest, FeedbackWithoutMailOrComposerGivesTheAlertAndSubjectsDiffer) {
    // An outbox that cannot be made: the stand-in cannot send.
    qvtest::TemporaryDirectory dir{"quarvel-no-outbox"};
    // A plain file stands where the outbox path needs a folder, so "file/outbox" cannot be
    // created.
    std::ofstream(dir.path() / "file") << "x";
    ::setenv(pf::MailComposeViewController::OutboxEnvironmentVariable, (dir.path() / "file" / "outbox").c_str(), 1);
    QVMenuFeedbackItem item;
    auto alert = std::dynamic_pointer_cast<QVAlertViewController>(item.composerViewController());
    ::unsetenv(pf::MailComposeViewController::OutboxEnvironmentVariable);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->model()->key(), "send feedback unavailable");
    EXPECT_EQ(alert->model()->message(),
              "Please make sure your email account is properly configured in order to send feedback.");
    EXPECT_EQ(alert->model()->buttonsText(), (QVAlertModel::ButtonsText{{QVAlertButtonTop, "OK"}}));

    // Says that mail can be sent but returns no composer, so the alert must also appear when the
    // failure comes only at the second step.
    class NoComposer : public QVMFMailComposeFactory {
    public:
        bool canSendMail() const override { return true; }
        std::shared_ptr<pf::MailComposeViewController> createComposer() const override { return nullptr; }
    };
    item.composerFactory = std::make_shared<NoComposer>();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVAlertViewController>(item.composerViewController()));

    // A set drops duplicates, so it reaches eight entries only if all eight subjects differ.
    std::set<std::string> subjects;
    for (int i = 0; i < 8; ++i) subjects.insert(item.uniqueSubject());
    EXPECT_EQ(subjects.size(), 8u) << "every composer draws a new number";

    // An empty log: the four metadata lines and one line break.
    item.memoryLogger = std::make_shared<QVMemoryLogger>(5);
    const std::string text = item.attachmentText();
    // Three breaks separate the four metadata lines, and the fourth ends the text, with no log
    // line after it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_EQ(text.back(), '\n');
}

TEST(QVByteCountFormatterTest, DecimalUnitsInTheGivenLocale) {
    // Zero has its own wording. KB are whole, so 1499 gives 1 KB and 1500 gives 2 KB, while MB
    // show one decimal and GB and TB two, with trailing zeros dropped. Rounding can carry into the
    // next unit: 999499 is 999 KB, but 999500 would round to 1000 KB and is shown as 1 MB. The
    // German cases differ in the decimal comma.
    const struct {
        std::uint64_t bytes;
        const char* locale;
        const char* text;
    } cases[] = {
        {0, "en-US", "Zero KB"},         {1, "en-US", "1 byte"},          {999, "en-US", "999 bytes"},
        {1000, "en-US", "1 KB"},         {1499, "en-US", "1 KB"},         {1500, "en-US", "2 KB"},
        {999499, "en-US", "999 KB"},     {999500, "en-US", "1 MB"},       {1500000, "en-US", "1.5 MB"},
        {12345678901, "en-US", "12.35 GB"}, {2000000000, "en-US", "2 GB"}, {1500000, "de-DE", "1,5 MB"},
        {12345678901, "de-DE", "12,35 GB"}, {1234567000000, "en-US", "1.23 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pf::ByteCountFormatter(c.locale).stringFromByteCount(c.bytes), c.text) << c.bytes << " " << c.locale;
}

}  // namespace QVMenuSettingsModelTest_
}  // namespace
