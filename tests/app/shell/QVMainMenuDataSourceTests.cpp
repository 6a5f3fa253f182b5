// The features pane's model and data source: the bundle's catalogue, small fixture bundles for the
// edge cases, and the loading failures.
#include "app/shell/pane/QVMainMenuDataSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "MVKit/MVException.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/brushes/screens/QVBrushScreensFeatureClasses.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/icons/QVMainMenuIconsLoader.h"
#include "app/shell/pane/QVMainMenuCell.h"
#include "app/shell/pane/QVMainMenuCellView.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace main_menu_data_source_tests {

using pf::IndexPath;

// The parent folders are created first because std::ofstream creates none itself: "en.lproj" would
// be missing and the write would fail without raising anything. Folders that already exist are no
// error.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // whole text is on disk before a bundle reads it. An existing file is overwritten.
    std::ofstream(path) << text;
}

// A bundle folder holding one "QVMainMenu.json" and a features string table that translates
// "Tinted" and "Moody" (so a looked-up title differs from its key).
class FixtureBundle {
public:
    // Takes the menu's JSON as raw text and does not check it, so a test can hand in any shape it
    // wants. The string table is the same for each fixture.
    explicit FixtureBundle(const std::string& json) {
        writeFile(dir.path() / "QVMainMenu.json", json);
        writeFile(dir.path() / "en.lproj" / "LocalizableFeatures.strings",
                  "\"Tinted\" = \"Tones & Tints\";\n\"Moody\" = \"Moody Looks\";\n");
    }
    // The folder belongs to dir, so keep the fixture in scope for as long as the bundle is in use.
    pf::Bundle bundle() const { return *pf::Bundle::atPath(dir.path()); }
    qvtest::TemporaryDirectory dir;
};

// The feature texts come from the fixture's table while a test runs, and from the bundle's after.
class QVMainMenuDataSourceTest : public qvtest::UITest {
protected:
    // Call it before the data source is made, so that the titles find the fixture's table whether
    // they are looked up at loading or later.
    void useFeaturesTableOf(const FixtureBundle& fixture) {
        // The table name is the file name without ".strings", as FixtureBundle writes it under
        // en.lproj. The tables object is shared through the injector, so the change reaches code
        // that asks the same object for texts, not just this test.
        tables()->setFeaturesTable(std::make_shared<QVLocalizationTable>(fixture.bundle(), "LocalizableFeatures"));
    }
    // Runs after each test of this class, also after those that never replaced the table. The
    // reset comes before the base class's teardown, while tables() still reaches the object that
    // the test changed.
    void TearDown() override {
        tables()->setFeaturesTable(nullptr);
        qvtest::UITest::TearDown();
    }
    // Asks the default injector anew on each call and keeps no copy, so it follows whichever
    // injector is the default at that moment.
    static std::shared_ptr<QVLocalizationTables> tables() {
        auto injector = pf::Injector::defaultInjector();
        return injector->get<QVLocalizationTables>();
    }
};

TEST_F(QVMainMenuDataSourceTest, TheCatalogueListsEveryFeatureOnceUnderItsCategoryWithKnownIcons) {
    auto source = QVMainMenuDataSource::make();
    // Stops here if nothing was loaded, since the next line dereferences the model.
    ASSERT_TRUE(source->model());
    const auto& categories = source->model()->categories();
    ASSERT_EQ(source->numberOfCategories(), 8);
    // One loader serves both kinds of icon. The test checks whether an icon comes back for a name,
    // not how it looks at this size.
    const auto loader = QVMainMenuIconsLoader::withSize({30, 30}, 1.5);
    // Both sets live outside the loops, so a feature listed under two different categories is
    // caught as well as one listed twice in the same category: the second insert of its value
    // returns false.
    std::set<std::uint64_t> seen;
    std::set<std::uint64_t> categoryValues;
    for (long s = 0; s < source->numberOfCategories(); ++s) {
        const auto& category = categories[std::size_t(s)];
        ASSERT_TRUE(category->type()) << s;
        EXPECT_NE(category->type()->value(), QVCategory(QVCategoryMain).value()) << "the main screen has no section";
        EXPECT_TRUE(categoryValues.insert(category->type()->value()).second) << "one section per category";
        // The section's name is the name of its enumeration value, such as "QVCategoryText", not
        // the title shown to the user.
        EXPECT_EQ(source->nameForSection(s), *category->type()->name());
        // Cuts off the ten characters of "QVCategory": "QVCategoryText" leaves "Text", which must
        // be the category's title. A category whose text differs from its name's ending fails
        // here.
        EXPECT_EQ(category->title(), category->type()->name()->substr(std::string("QVCategory").size()))
            << "category titles are the table's texts for their names";
        ASSERT_TRUE(category->iconName());
        EXPECT_TRUE(loader->iconNamed(*category->iconName(), std::nullopt)) << *category->iconName();
        EXPECT_GT(source->numberOfFeaturesInSection(s), 0) << s;
        for (long row = 0; row < source->numberOfFeaturesInSection(s); ++row) {
            auto feature = source->featureAtIndexPath(IndexPath{s, row});
            ASSERT_TRUE(feature && feature->type()) << s << "," << row;
            EXPECT_EQ(source->featureTypeForIndexPath(IndexPath{s, row}), feature->type());
            EXPECT_TRUE(seen.insert(feature->type()->value()).second) << feature->type()->description();
            ASSERT_TRUE(feature->iconName() && feature->title());
            // A feature's icon is asked for with a colour, a category's icon without one, the same
            // way as rows and headers differ in the tests below.
            EXPECT_TRUE(loader->iconNamed(*feature->iconName(), pf::Color::white())) << *feature->iconName();
            // This is the flag from the file. Whether a row is disabled also depends on the
            // screens the program has, which isItemDisabledAtIndexPath takes into account.
            EXPECT_FALSE(feature->disabled()) << "the catalogue itself disables nothing";
        }
        // One past the end of the section, and a section past the end, are no feature.
        const IndexPath past{s, source->numberOfFeaturesInSection(s)};
        // Rows count from 0, so the row equal to the count is the first that does not exist: with
        // three features, row 3.
        EXPECT_FALSE(source->featureAtIndexPath(past));
        EXPECT_FALSE(source->featureTypeForIndexPath(past));
        // False here does not mean that there is an enabled feature; a caller has to check the
        // path by itself.
        EXPECT_FALSE(source->isItemDisabledAtIndexPath(past));
    }
    EXPECT_EQ(seen.size(), 25u) << "all twenty-five features";
    // With eight categories the valid sections are 0 to 7. Both ends are tried, as a negative
    // section turned into an unsigned index would become a huge one.
    EXPECT_FALSE(source->featureAtIndexPath(IndexPath{8, 0}));
    EXPECT_FALSE(source->featureAtIndexPath(IndexPath{-1, 0}));
    // Unlike the feature lookups, which return nothing for a bad path, asking for the name of a
    // missing section throws. The cast discards the result explicitly.
    EXPECT_THROW(static_cast<void>(source->nameForSection(8)), MVInvalidArgumentException);
    EXPECT_THROW(static_cast<void>(source->nameForSection(-1)), MVInvalidArgumentException);
}

TEST_F(QVMainMenuDataSourceTest, AFeatureIsEnabledOnlyWhenTheProgramHasItsScreen) {
    // The source is made before the classes are registered, and the rows must still follow the
    // registrations: availability belongs to the moment of asking, not to the loading.
    auto source = QVMainMenuDataSource::make();
    // The features whose screens the program has so far (registered with the tone, geometry,
    // artistic, object, brush, compose and retouch features): their rows are the ones enabled.
    QVToneFeaturesRegisterClasses();
    QVGeometryFeaturesRegisterClasses();
    QVArtisticFeaturesRegisterClasses();
    QVRetouchFeaturesRegisterClasses();
    QVObjectsFeaturesRegisterClasses();
    QVBrushScreensFeaturesRegisterClasses();
    QVComposeFeaturesRegisterClasses();
    QVRetouchFeaturesRegisterClasses();
    for (long s = 0; s < source->numberOfCategories(); ++s)
        for (long row = 0; row < source->numberOfFeaturesInSection(s); ++row) {
            const QVFeatureType type = *source->featureTypeForIndexPath({s, row});
            // The list is written out by hand, so that it checks the registrations instead of
            // repeating them. A feature that gains a screen has to be added here, or hasScreen
            // stays false for it and both expectations below fail.
            const bool hasScreen = type == QVFeatureType(QVFeatureTypeAdjust) ||
                                   type == QVFeatureType(QVFeatureTypeClarity) ||
                                   type == QVFeatureType(QVFeatureTypeTarget) ||
                                   type == QVFeatureType(QVFeatureTypeDuo) ||
                                   type == QVFeatureType(QVFeatureTypeTiltShift) ||
                                   type == QVFeatureType(QVFeatureTypeBW) ||
                                   type == QVFeatureType(QVFeatureTypeAnalog) ||
                                   type == QVFeatureType(QVFeatureTypeUrban) ||
                                   type == QVFeatureType(QVFeatureTypeCrop) ||
                                   type == QVFeatureType(QVFeatureTypeSkew) ||
                                   type == QVFeatureType(QVFeatureTypeRefit) ||
                                   type == QVFeatureType(QVFeatureTypeVavezido) ||
                                   type == QVFeatureType(QVFeatureTypePainting) ||
                                   type == QVFeatureType(QVFeatureTypeSketch) ||
                                   type == QVFeatureType(QVFeatureTypeReshape) ||
                                   type == QVFeatureType(QVFeatureTypeDecals) ||
                                   type == QVFeatureType(QVFeatureTypeType) ||
                                   type == QVFeatureType(QVFeatureTypeMeme) ||
                                   type == QVFeatureType(QVFeatureTypeDoodle) ||
                                   type == QVFeatureType(QVFeatureTypeEffects) ||
                                   type == QVFeatureType(QVFeatureTypeCollage) ||
                                   type == QVFeatureType(QVFeatureTypeHeal) ||
                                   type == QVFeatureType(QVFeatureTypeMixer) ||
                                   type == QVFeatureType(QVFeatureTypeFrame) ||
                                   type == QVFeatureType(QVFeatureTypeBorder);
            EXPECT_EQ(QVMainMenuDataSource::featureHasScreen(type), hasScreen);
            // The plain opposite of hasScreen is enough because the catalogue's own flags disable
            // nothing, as the previous test checks.
            EXPECT_EQ(source->isItemDisabledAtIndexPath({s, row}), !hasScreen) << s << "," << row;
        }
    // A screen that arrives enables its row, and only that one.
    source->setScreenAvailability([](QVFeatureType type) { return type == QVFeatureType(QVFeatureTypeClarity); });
    // The function just set replaces the check of registered classes on a source that is already
    // loaded, so the rows that were enabled above must now turn disabled, all but Clarity's.
    int enabled = 0;
    for (long s = 0; s < source->numberOfCategories(); ++s)
        for (long row = 0; row < source->numberOfFeaturesInSection(s); ++row)
            if (!source->isItemDisabledAtIndexPath({s, row})) {
                ++enabled;
                EXPECT_EQ(source->featureTypeForIndexPath({s, row}), QVFeatureType(QVFeatureTypeClarity));
            }
    EXPECT_EQ(enabled, 1);
}

// The three categories split the cases: the first has translated and untranslated titles and both
// ways of writing a type, the second has no features, and the third lacks its title and icon.
TEST_F(QVMainMenuDataSourceTest, FixtureEdgeCasesReadAsTheFileSays) {
    FixtureBundle fixture(R"({"categories": [
        {"type": "QVCategoryFilters", "title": "Tinted", "iconName": "MainMenuCategoryIconFilters", "features": [
            {"type": "QVFeatureTypeDuo", "title": "Moody", "iconName": "MainMenuToolIconDuo"},
            {"type": {"type": "QVFeatureType", "name": "QVFeatureTypeBW"}, "title": "No Such Text",
             "iconName": "MainMenuToolIconDuo", "disabled": true}]},
        {"type": "QVCategoryText", "title": "Text", "features": []},
        {"type": "QVCategoryImage", "features": [{"type": "QVFeatureTypeClarity", "iconName": "MainMenuToolIconDuo"}]}
    ]})");
    useFeaturesTableOf(fixture);
    auto source = QVMainMenuDataSource::make(fixture.bundle());
    // With a screen for each feature, the file's "disabled" key is all that can still disable a
    // row.
    source->setScreenAvailability([](QVFeatureType) { return true; });
    ASSERT_EQ(source->numberOfCategories(), 3);

    auto duo = source->featureAtIndexPath({0, 0});
    auto bw = source->featureAtIndexPath({0, 1});
    // "Tinted" is the key in the file and "Tones & Tints" its text in the fixture's table, so a
    // title passed through without a lookup would show up here.
    EXPECT_EQ(source->model()->categories()[0]->title(), "Tones & Tints");
    EXPECT_EQ(duo->title(), "Moody Looks");
    EXPECT_EQ(bw->title(), "No Such Text") << "a text the table lacks shows as its key";
    EXPECT_EQ(bw->type(), QVFeatureType(QVFeatureTypeBW)) << "the dictionary form of an enumeration";
    EXPECT_FALSE(source->isItemDisabledAtIndexPath({0, 0})) << "no \"disabled\" key: enabled";
    EXPECT_TRUE(source->isItemDisabledAtIndexPath({0, 1}));
    // The name comes from the type, although this category also has the title "Text".
    EXPECT_EQ(source->nameForSection(1), "QVCategoryText");
    EXPECT_EQ(source->numberOfFeaturesInSection(1), 0) << "an empty category is a section without rows";
    EXPECT_FALSE(source->featureAtIndexPath({1, 0}));
    const auto& image = source->model()->categories()[2];
    // A missing key gives an optional without a value, which callers must check before they use
    // the title or icon name.
    EXPECT_FALSE(image->title()) << "missing keys stay empty";
    EXPECT_FALSE(image->iconName());
    EXPECT_FALSE(image->features()[0]->title());

    // The header shows the category icon (no colour) and the looked-up, upper-cased title.
    auto header = source->viewForHeaderInSection(0);
    EXPECT_EQ(header->iconName(), "MainMenuCategoryIconFilters");
    EXPECT_FALSE(header->iconColor());
    EXPECT_TRUE(header->iconView()->image());
    // Upper case is applied for display: the model's title, checked above, keeps its mixed case.
    EXPECT_EQ(header->titleLabel()->text(), "TONES & TINTS");
}

// Both rows name the same icon on purpose: if drawn icons were kept by name alone, the second row
// would get the image in the first row's colour.
TEST_F(QVMainMenuDataSourceTest, RowsOfOneIconInTwoCategoriesAreDrawnInTheirCategoryColours) {
    FixtureBundle fixture(R"({"categories": [
        {"type": "QVCategoryFilters", "features": [
            {"type": "QVFeatureTypeDuo", "title": "Duo", "iconName": "MainMenuToolIconDuo"}]},
        {"type": "QVCategoryFinalize", "features": [
            {"type": "QVFeatureTypeFrame", "title": "Frame", "iconName": "MainMenuToolIconDuo", "disabled": true}]}
    ]})");
    auto source = QVMainMenuDataSource::make(fixture.bundle());
    // Leaves the "disabled" key of the Frame row as the one reason for a row to be dimmed.
    source->setScreenAvailability([](QVFeatureType) { return true; });
    auto table = pf::TableView::make(pf::Rect::make(0, 0, 300, 400));
    // The identifier must be registered with the table before a cell is asked for, since the data
    // source dequeues by it.
    table->registerCellClass(QVMainMenuCell::staticClass(), kQVMainMenuCellReuseIdentifier);
    // The data source dequeues from the table it is asked by; it does not need to be its source.
    auto filters = std::dynamic_pointer_cast<QVMainMenuCell>(source->cellForRowAtIndexPath(*table, {0, 0}));
    auto finalize = std::dynamic_pointer_cast<QVMainMenuCell>(source->cellForRowAtIndexPath(*table, {1, 0}));
    // The casts give null for a cell of another class, so this guards the uses below.
    ASSERT_TRUE(filters && finalize);
    EXPECT_EQ(filters->iconColor(), qv_colorForCategory(QVCategory(QVCategoryFilters)));
    EXPECT_EQ(finalize->iconColor(), qv_colorForCategory(QVCategory(QVCategoryFinalize)));
    EXPECT_EQ(filters->title(), "Duo");
    EXPECT_EQ(filters->cellView()->titleLabel()->text(), "DUO");
    EXPECT_TRUE(finalize->disabled());
    // A disabled row is dimmed through the alpha of its icon and label views; its icon colour
    // stays that of its category.
    EXPECT_EQ(finalize->cellView()->iconView()->alpha(), QVMainMenuCellView::kDisabledAlpha);
    EXPECT_EQ(finalize->cellView()->titleLabel()->alpha(), QVMainMenuCellView::kDisabledAlpha);
    EXPECT_EQ(filters->cellView()->iconView()->alpha(), 1.0);

    // The strokes of each drawn icon carry its own category's colour.
    auto strongest = [](const pf::Image& image) {
        // Finds the pixel with the highest alpha, because the soft edges of a stroke are partly
        // transparent and do not show its full colour. The first of equal pixels wins, and a fully
        // transparent image gives all zeros, which cannot match the opaque colour expected. The
        // access assumes four channels of eight bits.
        cv::Vec4b best{0, 0, 0, 0};
        const cv::Mat& m = image.mat();
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x)
                if (m.at<cv::Vec4b>(y, x)[3] > best[3]) best = m.at<cv::Vec4b>(y, x);
        return best;
    };
    // Turns the palette's 0 to 1 components into bytes in the order red, green, blue, alpha,
    // rounded and clamped: 0.5 becomes 127.5 and then 128. Alpha is 255 because the middle of a
    // stroke should be opaque.
    auto expected = [](QVCategory category) {
        const pf::Color c = *qv_colorForCategory(category);
        return cv::Vec4b(cv::saturate_cast<uchar>(c.red * 255), cv::saturate_cast<uchar>(c.green * 255),
                         cv::saturate_cast<uchar>(c.blue * 255), 255);
    };
    const auto filtersImage = filters->cellView()->iconView()->image();
    const auto finalizeImage = finalize->cellView()->iconView()->image();
    ASSERT_TRUE(filtersImage && finalizeImage);
    // A small distance is accepted, as drawing and rounding may shift a channel slightly.
    EXPECT_LE(qvtest::channelDistance(strongest(*filtersImage), expected(QVCategory(QVCategoryFilters))), 2);
    // This also holds for the disabled row, because the dimming sits on the view and not in the
    // pixels of the image.
    EXPECT_LE(qvtest::channelDistance(strongest(*finalizeImage), expected(QVCategory(QVCategoryFinalize))), 2);
}

// A pane file that cannot be read is said once in the log, naming the file and what is wrong
// with it, never as an assertion; the pane is left without features and the program runs on.
TEST_F(QVMainMenuDataSourceTest, AModelThatCannotBeReadLeavesThePaneEmptyAndIsLoggedOnce) {
    // Each message is matched as a part of the logged line, so it stops where the details begin,
    // such as the byte position or the folder. The last two cases check just the common beginning.
    const struct {
        const char* what;
        std::optional<std::string> json;  // none: no resource at all
        std::string message;
    } cases[] = {
        {"no resource", std::nullopt, "QVMainMenu.json is missing from "},
        {"not JSON", std::string("{\"categories\": [}"), "QVMainMenu.json cannot be read: Malformed JSON: at byte "},
        {"an array at the root", std::string("[]"), "QVMainMenu.json cannot be read: its root is not a dictionary"},
        {"a wrong value type", std::string(R"({"categories": [{"features": [{"disabled": "yes"}]}]})"),
         "QVMainMenu.json cannot be read: "},
        {"an unknown feature name", std::string(R"({"categories": [{"features": [{"type": "QVFeatureTypeNope"}]}]})"),
         "QVMainMenu.json cannot be read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that the case without a resource cannot find the file of
        // another one.
        qvtest::TemporaryDirectory dir;
        if (c.json) writeFile(dir.path() / "QVMainMenu.json", *c.json);
        // Fetched anew for each case and before the loading, since the count below is one error
        // per case and not a running total.
        auto& log = CapturingLogTarget::shared();
        std::shared_ptr<QVMainMenuDataSource> source;
        // The source is declared outside because the assignment happens inside the macro's own
        // block. A failed load must still return a usable source, which the next line calls.
        ASSERT_NO_THROW(source = QVMainMenuDataSource::make(*pf::Bundle::atPath(dir.path())));
        EXPECT_EQ(source->numberOfCategories(), 0);
        std::vector<std::string> errors;
        // Just the error lines are counted; lines of other levels may appear beside them.
        for (const auto& line : log.lines())
            if (line.find("[ERROR]") != std::string::npos) errors.push_back(line);
        // Stops the test on any other count, as errors[0] is read next and would not exist in an
        // empty list.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        // Without its first letter the search finds both "Assertion" and "assertion".
        EXPECT_EQ(errors[0].find("ssertion"), std::string::npos) << errors[0];
    }
}

}  // namespace main_menu_data_source_tests
}  // namespace
