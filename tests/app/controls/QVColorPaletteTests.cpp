// The colour picker's palette: its three sections, the item changes it reports for edits of its
// collections and of the custom colour, finding a colour's swatch, and the swatch cell's look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/controls/QVColorCollection.h"
#include "app/controls/QVColorPickerCell.h"
#include "app/controls/QVColorPickerDataSource.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/views/Window.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVColorPaletteTests {

using pf::Color;
using pf::IndexPath;

// Full or zero channels give exact bytes, so the hex texts and list comparisons below are free of
// rounding.
const Color kRed = Color::rgba(1, 0, 0), kGreen = Color::rgba(0, 1, 0), kBlue = Color::rgba(0, 0, 1);

// Every change report as text: "+(section, item)", "-(...)", "~(...)".
class ChangeRecorder : public QVSelectorViewDataSourceDelegate {
public:
    std::vector<std::string> changes;
    // Hands over the reports and leaves the list empty, so a check sees just what came in since
    // the previous call.
    std::vector<std::string> take() { return std::exchange(changes, {}); }
    void selectorViewDataSourceContentReplaced(QVSelectorViewDataSource&) override { changes.push_back("replaced"); }
    void selectorViewDataSourceSectionsInserted(QVSelectorViewDataSource&, const pf::IndexSet&) override {
        // The three section callbacks write the same word. The edit table expects item changes
        // alone, so a section-level report there fails the comparison whichever callback it came
        // through.
        changes.push_back("sections");
    }
    void selectorViewDataSourceSectionsDeleted(QVSelectorViewDataSource&, const pf::IndexSet&) override {
        changes.push_back("sections");
    }
    void selectorViewDataSourceSectionsUpdated(QVSelectorViewDataSource&, const pf::IndexSet&) override {
        changes.push_back("sections");
    }
    void selectorViewDataSourceItemsInsertedAtIndexPaths(QVSelectorViewDataSource&,
                                                         const std::vector<IndexPath>& paths) override {
        record("+", paths);
    }
    void selectorViewDataSourceItemsDeletedAtIndexPaths(QVSelectorViewDataSource&,
                                                        const std::vector<IndexPath>& paths) override {
        record("-", paths);
    }
    void selectorViewDataSourceItemsUpdatedAtIndexPaths(QVSelectorViewDataSource&,
                                                        const std::vector<IndexPath>& paths) override {
        record("~", paths);
    }

private:
    // One callback makes one entry with its paths run together, so a single report for two items,
    // "-(1, 0)(1, 2)", can be told from two reports for one item each. The text has the section
    // first, the reverse of the argument order of IndexPath::make.
    void record(const char* sign, const std::vector<IndexPath>& paths) {
        std::string text = sign;
        for (const auto& p : paths) text += p.description();
        changes.push_back(text);
    }
};

struct Palette {
    std::shared_ptr<QVColorCollection> system =
        QVColorCollection::initWithColors(std::vector<Color>{kRed, kGreen, kBlue, Color::white()});
    std::shared_ptr<QVColorCollection> user = QVColorCollection::initWithColors(std::vector<Color>{});
    // Must stay declared after both collections: members are initialised in declaration order, and
    // the source is built from the other two.
    std::shared_ptr<QVColorPickerDataSource> source = QVColorPickerDataSource::initWithSystemColors(system, user);
    std::shared_ptr<ChangeRecorder> recorder = std::make_shared<ChangeRecorder>();
    // The delegate is attached after the source is built, so the recorder holds nothing from
    // construction and the first edit of a test is the first thing it can report.
    Palette() { source->setDelegate(recorder); }
};

TEST(QVColorPickerDataSourceTest, ShowsTheCustomTheUserAndTheSystemColoursInThreeSections) {
    Palette p;
    EXPECT_EQ(p.source->numberOfSections(), 3u);
    // Sections 0 and 1 exist but are empty at this point; 3, 7 and -1 don't exist. Both cases
    // answer 0, so a caller can't tell them apart by the item count.
    for (long section : {0L, 1L, 3L, 7L, -1L}) EXPECT_EQ(p.source->numberOfItemsInSection(section), 0u) << section;
    EXPECT_EQ(p.source->numberOfItemsInSection(2), 4u);
    // IndexPath::make takes the item first and the section second: (2, 2) is the third system
    // colour, and (4, 2) below is one past the four that section holds.
    EXPECT_EQ(p.source->colorAtIndexPath(IndexPath::make(2, 2)), kBlue);
    EXPECT_FALSE(p.source->colorAtIndexPath(IndexPath::make(4, 2))) << "past the end of the section";
    EXPECT_FALSE(p.source->colorAtIndexPath(IndexPath::make(0, 0))) << "no custom colour";
    EXPECT_FALSE(p.source->colorAtIndexPath(IndexPath::make(0, 5)));

    // The user colour is added to the collection after the source was built from it, so the counts
    // below also show that the source follows the live collection and not a snapshot.
    p.user->addColor(kGreen);
    p.source->setCustomColor(kBlue);
    EXPECT_EQ(p.source->numberOfItemsInSection(0), 1u);
    EXPECT_EQ(p.source->numberOfItemsInSection(1), 1u);
    EXPECT_EQ(p.source->colorsInSection(0), std::vector<Color>{kBlue});
    EXPECT_EQ(p.source->colorsInSection(1), std::vector<Color>{kGreen});
    EXPECT_TRUE(p.source->colorsInSection(3).empty());
    EXPECT_EQ(p.source->cellClassesForSelectorView(), std::vector<const pf::Class*>{&QVColorPickerCell::staticClass()});
    EXPECT_EQ(&p.source->cellClassForIndexPath(IndexPath::make(0, 1)), &QVColorPickerCell::staticClass());
    EXPECT_EQ(p.source->sectionHeaderClassForSelectorView(), nullptr) << "the palette has no headers";
}

TEST(QVColorPickerDataSourceTest, EditsOfTheCollectionsAndTheCustomColourBecomeItemChanges) {
    Palette p;
    struct Step {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> expected;
    };
    // The rows share one palette and depend on their order. The user list goes from {red} to {red,
    // blue}, then {red, blue, red}, and removing red leaves {blue}. The custom colour acts as a
    // section of at most one item: none to some is an insertion, some to another an update, some
    // to none a deletion, and no change gives no report.
    const std::vector<Step> steps = {
        {"user colour inserted at the front", [&] { p.user->insertColor(kRed, 0); }, {"+(1, 0)"}},
        {"user colour appended", [&] { p.user->addColor(kBlue); }, {"+(1, 1)"}},
        {"a colour that occurs twice removed",
         [&] {
             p.user->addColor(kRed);
             // Drops the "+(1, 2)" of the append just above, which is set-up for this row, so the
             // comparison sees the removal alone.
             p.recorder->take();
             p.user->removeColor(kRed);
         },
         {"-(1, 0)(1, 2)"}},
        {"system colour replaced", [&] { p.system->replaceColorAtIndex(3, Color::black()); }, {"~(2, 3)"}},
        {"system colour removed", [&] { p.system->removeColorAtIndex(1); }, {"-(2, 1)"}},
        {"custom colour set", [&] { p.source->setCustomColor(kGreen); }, {"+(0, 0)"}},
        {"custom colour set to the colour it holds", [&] { p.source->setCustomColor(kGreen); }, {}},
        {"custom colour changed", [&] { p.source->setCustomColor(Color::grey(0.5)); }, {"~(0, 0)"}},
        {"custom colour cleared", [&] { p.source->setCustomColor(std::nullopt); }, {"-(0, 0)"}},
        {"custom colour cleared again", [&] { p.source->setCustomColor(std::nullopt); }, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        EXPECT_EQ(p.recorder->take(), step.expected);
    }
    // The end state after all rows. The system list began as red, green, blue, white; index 3
    // became black and then index 1 was removed.
    EXPECT_EQ(p.source->colorsInSection(1), std::vector<Color>{kBlue});
    EXPECT_EQ(p.source->colorsInSection(2), (std::vector<Color>{kRed, kBlue, Color::black()}));

    // The data source goes; the collections keep working and tell nobody.
    std::weak_ptr<QVColorPickerDataSource> gone = p.source;
    // Releases the test's strong reference. The recorder stays alive in the palette, so an empty
    // list after the next edit means that no report was sent, not that the receiver had gone.
    p.source.reset();
    EXPECT_TRUE(gone.expired()) << "the collections hold the data source weakly";
    p.user->addColor(kRed);
    EXPECT_TRUE(p.recorder->take().empty());
}

TEST(QVColorPickerDataSourceTest, AWholeListAssignedToAWatchedCollectionAndMissingCollectionsAreFaults) {
    auto& log = CapturingLogTarget::shared();
    Palette p;
    try {
        // Assigning the list sends a change of kind Setting, which the source does not turn into
        // item changes. The exception is raised while the change is being observed and comes out
        // through setColors to the caller.
        p.user->setColors({pf::Value::fromStruct(kRed)});
        ADD_FAILURE() << "no assertion";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid notification sent from colors collection: 1"), std::string::npos)
            << e.what();
    }
    // The fault comes before the delegate is told anything.
    EXPECT_TRUE(p.recorder->take().empty());

    auto collection = QVColorCollection::initWithColors(std::vector<Color>{kRed});
    EXPECT_THROW((void)QVColorPickerDataSource::initWithSystemColors(nullptr, collection), MVInvalidArgumentException);
    ASSERT_FALSE(log.lines().empty());
    // Both missing collections throw the same exception type, so the logged text is what shows
    // which argument was refused.
    EXPECT_NE(log.lines().back().find("systemColors"), std::string::npos) << log.lines().back();
    EXPECT_THROW((void)QVColorPickerDataSource::initWithSystemColors(collection, nullptr), MVInvalidArgumentException);
    EXPECT_NE(log.lines().back().find("userColors"), std::string::npos) << log.lines().back();
}

TEST(QVColorPickerDataSourceTest, FindsTheFirstSwatchWithTheSameEightBitText) {
    Palette p;
    // Channels within half a step of 255ths round to the swatch's bytes.
    const Color nearRed = Color::rgba(1 - 0.4 / 255, 0.4 / 255, 0, 1);
    // The text puts alpha first, then red, green and blue. Red here is 254.6 of 255 and rounds to
    // FF; green is 0.4 and rounds to 00, so the text equals that of the pure red swatch.
    EXPECT_EQ(qv_hexString(nearRed), "#FFFF0000");
    EXPECT_EQ(p.source->indexPathForColor(nearRed), IndexPath::make(0, 2));
    // Green at 0.6 of 255 rounds to 01, giving "#FFFF0100", which matches no swatch.
    EXPECT_FALSE(p.source->indexPathForColor(Color::rgba(1, 0.6 / 255, 0))) << "one byte off";
    EXPECT_FALSE(p.source->indexPathForColor(Color::rgba(1, 0, 0, 0.5))) << "alpha counts";
    // A key is the same eight-digit text, so it can be looked up without a colour: opaque blue is
    // the third system colour.
    EXPECT_EQ(p.source->indexPathForKey("#FF0000FF"), IndexPath::make(2, 2));

    // The custom colour wins over an equal user colour, which wins over an equal system colour;
    // within a section the first occurrence wins.
    p.user->addColor(kGreen);
    // The user list is now green, blue, green, and the system section holds green and blue as
    // well. Green must therefore resolve to user item 0, not user item 2 or system item 1.
    p.user->addColor(kBlue);
    p.user->addColor(kGreen);
    EXPECT_EQ(p.source->indexPathForColor(kGreen), IndexPath::make(0, 1));
    EXPECT_EQ(p.source->indexPathForColor(kBlue), IndexPath::make(1, 1));
    // Blue now occurs in all three sections, and its match moves from the user section to the
    // custom one. White occurs in the system section alone and is still found there.
    p.source->setCustomColor(kBlue);
    EXPECT_EQ(p.source->indexPathForColor(kBlue), IndexPath::make(0, 0));
    EXPECT_EQ(p.source->indexPathForColor(Color::white()), IndexPath::make(3, 2));
}

// ---- the swatch cell -------------------------------------------------------------------------

TEST(QVColorPickerCellTest, ThePlusSignIsWhiteOnDarkOrSaturatedColoursAndFadesToBlackOnLightGreys) {
    struct Case {
        const char* what;
        Color color;
        double white;
    };
    // The white level is 1 - (1 - a) x b, with a from saturation and b from brightness, both held
    // to 0..1. A grey has a = 0, so 0.955 gives b = 0.135 / 0.18 = 0.75 and a level of 0.25. The
    // dark colour falls below the brightness range and the saturated one lies beyond the
    // saturation range; without the limits their levels would pass 1.
    const std::vector<Case> cases = {
        {"pure white", Color::white(), 0},
        {"value 0.82", Color::grey(0.82), 1},
        {"a dark colour", Color::fromHSB(0.6, 0.05, 0.5), 1},
        {"saturation 0.18", Color::fromHSB(0.3, 0.18, 1), 1},
        {"a saturated light colour", Color::fromHSB(0.1, 0.9, 1), 1},
        // a = 0.09 / 0.18 = 0.5, b = (0.91 - 0.82) / 0.18 = 0.5: white level 1 - 0.5 x 0.5.
        {"halfway on both", Color::fromHSB(0.5, 0.09, 0.91), 0.75},
        {"a light grey", Color::grey(0.955), 0.25},
    };
    for (const auto& c : cases) {
        const Color marker = QVColorPickerCell::saveMarkerColorForColor(c.color);
        EXPECT_NEAR(marker.red, c.white, 1e-5) << c.what;
        // Green and blue are compared with red exactly, without the tolerance, because the marker
        // must be a true grey with no tint.
        EXPECT_EQ(marker.red, marker.green) << c.what;
        EXPECT_EQ(marker.red, marker.blue) << c.what;
        EXPECT_EQ(marker.alpha, 1) << c.what;
    }
    // With no colour to contrast with, the marker is white.
    EXPECT_EQ(QVColorPickerCell::saveMarkerColorForColor(std::nullopt), Color::white());
}

class SwatchTest : public qvtest::UITest {
protected:
    // The device profile is shared by the whole process, so a copy is kept here and put back in
    // TearDown; otherwise tests that run later would inherit the scale and size class set here.
    void SetUp() override { saved = *pf::DeviceProfile::current(); }
    void TearDown() override {
        // The window stays null until useScreen has run.
        if (window)
            for (const auto& v : window->subviews()) v->removeFromSuperview();
        qvtest::UITest::TearDown();
        pf::DeviceProfile::setCurrent(saved);
    }
    // The profile is made current before the window is created on the main screen, so that the
    // window and the cells put into it are made under the requested scale and size class. Another
    // call in the same test replaces the window.
    void useScreen(double scale, pf::UserInterfaceSizeClass vertical = pf::UserInterfaceSizeClass::Regular) {
        pf::DeviceProfile profile;
        profile.scale = profile.nativeScale = scale;
        profile.verticalSizeClass = vertical;
        pf::DeviceProfile::setCurrent(profile);
        window = pf::Window::make(pf::Screen::mainScreen());
        window->makeKeyAndVisible();
    }
    pf::DeviceProfile saved;
    std::shared_ptr<pf::Window> window;
};

TEST_F(SwatchTest, ThePlusSignsLinesAreTwoOrThreePixelsThick) {
    // Widths are in points: 2.0 at scale 1 is 2 pixels, 1.5 at scale 2 is 3 pixels, and 1.0 at
    // scale 3 is 3 pixels. The width thus always falls on whole pixels.
    for (auto [scale, points] : {std::pair{1.0, 2.0}, std::pair{2.0, 1.5}, std::pair{3.0, 1.0}}) {
        useScreen(scale);
        EXPECT_DOUBLE_EQ(QVColorPickerCell::saveMarkerLineWidth(), points) << "scale " << scale;
        auto cell = std::make_shared<QVColorPickerCell>(pf::Rect::make(0, 0, 46, 57));
        window->addSubview(cell);
        cell->layoutIfNeeded();
        ASSERT_EQ(cell->saveView()->subviews().size(), 2u);
        // The order of the subviews matters here: the horizontal line comes first and the vertical
        // one second, both 18 points long.
        EXPECT_EQ(cell->saveView()->subviews()[0]->bounds().size, (pf::Size{18, points})) << "scale " << scale;
        EXPECT_EQ(cell->saveView()->subviews()[1]->bounds().size, (pf::Size{points, 18})) << "scale " << scale;
        cell->removeFromSuperview();
    }
}

// Swatches in a window: a selected custom swatch of a light grey (dark plus sign, bar along the
// bottom), a highlighted white swatch (no bar), and in compact traits a selected swatch whose bar
// runs along its right edge.
TEST_F(SwatchTest, ASelectedSwatchShowsItsBarAlongTheOuterEdgeAndTheCustomSwatchItsPlusSign) {
    const Color bar = Color::rgba(0.9, 0.3, 0.1);
    for (auto vertical : {pf::UserInterfaceSizeClass::Regular, pf::UserInterfaceSizeClass::Compact}) {
        const bool compact = vertical == pf::UserInterfaceSizeClass::Compact;
        SCOPED_TRACE(compact ? "compact" : "regular");
        useScreen(2, vertical);
        // Width and height swap with the traits, so the bar runs along a 46-point edge in both
        // layouts.
        const pf::Size size = compact ? pf::Size{57, 46} : pf::Size{46, 57};
        auto custom = std::make_shared<QVColorPickerCell>(pf::Rect{{20, 20}, size});
        auto plain = std::make_shared<QVColorPickerCell>(pf::Rect{{100, 20}, size});
        for (const auto& cell : {custom, plain}) window->addSubview(cell);
        custom->setColor(Color::grey(0.955));
        custom->setShowSaveIndicator(true);
        custom->setSelectionIndicatorColor(bar);
        custom->setSelected(true);
        plain->setColor(Color::white());
        // The plain swatch gets the same bar colour as the selected one, so the missing bar below
        // can't be put down to an unset colour.
        plain->setSelectionIndicatorColor(bar);
        plain->setHighlighted(true);
        EXPECT_FALSE(custom->selectionView()->isHidden());
        EXPECT_TRUE(plain->selectionView()->isHidden()) << "highlighting alone shows no bar";
        EXPECT_TRUE(plain->saveView()->isHidden());
        // The grey from the table above: brightness 0.955 gives a white level of 0.25.
        EXPECT_NEAR(custom->saveMarkerColor().red, 0.25, 1e-6);
        advance(1.0 / 60);
        auto shot = window->renderImage();
        ASSERT_TRUE(shot.ok());
        qvtest::saveScreenshot((*shot)->mat(), compact ? "color_picker_swatches_compact" : "color_picker_swatches");
        // Takes window points and doubles them, because the screen was set to scale 2; another
        // scale in useScreen would need another factor here.
        auto at = [&](double x, double y) { return qvtest::pixel(**shot, int(x * 2), int(y * 2)); };
        // Channels times 255, rounded: 0.9, 0.3 and 0.1 give 230, 77 and 26, and 0.955 gives 244.
        // The plus sign's 64 is 0.25 x 255. The comparisons below allow a distance of 1 for
        // rounding.
        const cv::Vec4b barBytes(230, 77, 26, 255), grey(244, 244, 244, 255), white(255, 255, 255, 255);
        const cv::Vec4b plus(64, 64, 64, 255);
        // Near the outer edge: the bar on the selected swatch, the swatch colour on the other.
        const pf::Point edge = compact ? pf::Point{size.width - 1.5, size.height / 2 + 12}
                                       : pf::Point{size.width / 2 + 12, size.height - 1.5};
        // The sample lies 1.5 points inside the edge and 12 points off the middle: (35, 55.5) in
        // the regular cell and (55.5, 35) in the compact one. The plus sign's arms end 9 points
        // from the centre, so it can't be hit by mistake.
        EXPECT_LE(qvtest::channelDistance(at(20 + edge.x, 20 + edge.y), barBytes), 1);
        EXPECT_LE(qvtest::channelDistance(at(100 + edge.x, 20 + edge.y), white), 1);
        // The opposite edge never shows a bar.
        const pf::Point inner = compact ? pf::Point{1.5, size.height / 2 + 12} : pf::Point{size.width / 2 + 12, 1.5};
        EXPECT_LE(qvtest::channelDistance(at(20 + inner.x, 20 + inner.y), grey), 1);
        // The plus sign's arms 7 points from the centre, its background beside them.
        const double cx = 20 + size.width / 2, cy = 20 + size.height / 2;
        // The arms reach 9 points each way, so 7 is on them and 11 is past their end. The lines
        // are 1.5 points thick at this scale, so 5 points to the side is clear background.
        EXPECT_LE(qvtest::channelDistance(at(cx + 7, cy), plus), 1);
        EXPECT_LE(qvtest::channelDistance(at(cx, cy - 7), plus), 1);
        EXPECT_LE(qvtest::channelDistance(at(cx + 7, cy + 5), grey), 1);
        EXPECT_LE(qvtest::channelDistance(at(cx + 11, cy), grey), 1) << "the arms are 18 points long";
        EXPECT_LE(qvtest::channelDistance(at(100 + size.width / 2, 20 + size.height / 2), white), 1)
            << "no plus on the plain swatch";

        // The bar must follow deselection at once, with no layout or frame in between.
        custom->setSelected(false);
        EXPECT_TRUE(custom->selectionView()->isHidden());
        // Takes the cells out of this pass's window before useScreen replaces it for the next
        // traits.
        for (const auto& cell : {custom, plain}) cell->removeFromSuperview();
    }
}

}  // namespace QVColorPaletteTests
}  // namespace
