/*
 * Drives the toolbar cells with feature items and reads back the icons, titles, colours, values
 * and frames they show. The fixture makes a phone profile current, opens a window and loads a
 * feature whose category supplies the expected highlight colour. A test then puts a cell in the
 * window, hands it an item, changes the item or the selection, and checks the cell's subviews. The
 * reuse tests go on changing the old item after the cell has been reset, to show that the link
 * between them is cut. The last test works through a collection view, with a synthetic tap and a
 * rendered picture.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "MVKit/MVException.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/icons/QVFeatureIconsLoader.h"
#include "app/toolbars/cells/QVCollectionCell.h"
#include "app/toolbars/cells/QVColorCell.h"
#include "app/toolbars/cells/QVOptionCell.h"
#include "app/toolbars/cells/QVValueCell.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace named_item_cells_tests {

// Items whose icon names and tint flag a test sets.
class IconItem : public QVFeatureItem {
public:
    using QVFeatureItem::setHighlightedImageName;
    using QVFeatureItem::setImageName;
    using QVFeatureItem::setTintImages;
};

// A collection whose own icon a test sets.
class IconCollection : public QVFeatureItemCollection {
public:
    using QVFeatureItem::setImageName;
};

// The current device profile is shared through static calls, so a test that changed it without
// restoring it would affect the tests that run after it.
class QVNamedItemCellsTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // Dereferencing copies the profile by value, so replacing the current one below does not
        // alter what TearDown puts back.
        savedProfile = *pf::DeviceProfile::current();
        pf::DeviceProfile p = savedProfile;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = {375, 667};
        p.scale = p.nativeScale = 2;
        pf::DeviceProfile::setCurrent(p);
        // Made after the profile is current, so the main screen is asked for while the 375 by 667
        // phone is in force. The placement test relies on that height.
        window = pf::Window::make(pf::Screen::mainScreen());
        auto loaded = QVFeature::loadFeatureNamed("QVAdjustFeatureModel");
        // A fatal failure here ends SetUp before the empty result is dereferenced, and GoogleTest
        // then skips the test body.
        ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
        feature = *loaded;
        ASSERT_TRUE(feature->featureCategory());
        // The dereference relies on the category having been checked just above.
        category = *qv_colorForCategory(feature->featureCategory());
    }
    // The base class tears down while the phone profile is still current, and the saved profile
    // returns last. GoogleTest also runs this after a fatal failure in SetUp, so the profile is
    // restored then too.
    void TearDown() override {
        qvtest::UITest::TearDown();
        pf::DeviceProfile::setCurrent(savedProfile);
    }

    // Puts the new cell in the window and lays it out before it has an item, so a test must lay
    // out again before it reads frames that depend on the item. Cells made with the default frame
    // overlap at the window's origin, which does no harm as long as tests read them directly and
    // do not touch them.
    template <class Cell>
    std::shared_ptr<Cell> cell(pf::Rect frame = pf::Rect::make(0, 0, 70, 80)) {
        auto made = std::make_shared<Cell>(frame);
        window->addSubview(made);
        window->layoutIfNeeded();
        return made;
    }
    // The key and title are "Hatching" whatever the image, so a second item for the same
    // collection needs a key of its own. A highlighted name of nullopt means the item has none.
    // The feature is what links the item to the category colour that the tests expect.
    std::shared_ptr<IconItem> iconItem(const char* image, std::optional<std::string> highlighted, bool tint) {
        auto item = std::make_shared<IconItem>();
        item->setKey("Hatching");
        item->setLocalizedTitle(std::string("Hatching"));
        item->setImageName(std::string(image));
        item->setHighlightedImageName(std::move(highlighted));
        item->setTintImages(tint);
        item->setFeature(feature);
        return item;
    }

    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVFeature> feature;
    pf::Color category;
    // The 30 by 30 size is the one the tests below expect of the image view, so the two must
    // change together.
    std::shared_ptr<QVFeatureIconsLoader> icons =
        QVFeatureIconsLoader::withSize({30, 30}, pf::Color::white(), pf::Color::rgba(1, 0.5, 0), 1.5);
};

// The four highlighting states of an option cell, selected, with a real icon loader.
TEST_F(QVNamedItemCellsTest, OptionCellHighlightStates) {
    struct Case {
        const char* name;
        std::optional<std::string> highlighted;
        bool tint;
        bool disabled;
        bool expectHighlightedImage;
        bool expectCategoryTitle;  // else active (or inactive when disabled)
        // The bar stands in for a missing highlighted image: it is expected when an enabled item
        // has neither a highlighted name nor a tint.
        bool expectBar;
    };
    const Case cases[] = {
        {"disabled item", std::nullopt, false, true, false, false, false},
        {"own highlighted icon", std::string("FeatureIconHatching"), false, false, true, true, false},
        {"tinted regular icon", std::nullopt, true, false, true, true, false},
        {"no highlighted icon", std::nullopt, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cell for each case, so no selection or image carries over from the one before.
        auto option = cell<QVOptionCell>();
        option->setIconLoader(icons);
        auto item = iconItem("FeatureIconHatching", c.highlighted, c.tint);
        item->setIsDisabled(c.disabled);
        option->setFeatureItem(item);
        // Fatal, because the later image checks mean little if the regular icon did not load.
        ASSERT_TRUE(option->imageView()->image());
        EXPECT_EQ(option->titleLabel()->text(), "Hatching");
        EXPECT_EQ(option->titleLabel()->textColor(), qv_inactiveColor()) << "not selected yet";
        EXPECT_TRUE(option->highlightingView()->isHidden());

        option->setSelected(true);
        // Compares whether an image is present, not which image it is.
        EXPECT_EQ(bool(option->imageView()->highlightedImage()), c.expectHighlightedImage);
        // Disabled wins over the other two colours. The first case gives the inactive colour, the
        // second and third the category colour, and the fourth, which has the bar instead, the
        // active colour.
        const pf::Color title = c.disabled ? qv_inactiveColor() : (c.expectCategoryTitle ? category : qv_activeColor());
        EXPECT_EQ(option->titleLabel()->textColor(), title);
        // The flag follows the selection even in the fourth case, where there is no highlighted
        // image to switch to. A disabled item leaves it off.
        EXPECT_EQ(option->imageView()->isHighlighted(), !c.disabled);
        EXPECT_EQ(!option->highlightingView()->isHidden(), c.expectBar);
        if (c.expectBar) {
            // The bar's frame is read next, so pending layout has to be done first.
            window->layoutIfNeeded();
            EXPECT_EQ(option->highlightingView()->backgroundColor(), category);
            const pf::Rect bar =
                option->highlightingView()->convertRectToView(option->highlightingView()->bounds(), option.get());
            // The bar is 4 points high and ends 3 above the bottom of the 80-point cell: 80 - 3 -
            // 4 = 73, so it covers y from 73 to 77 over the full width of 70.
            EXPECT_EQ(bar, pf::Rect::make(0, 80 - 3 - 4, 70, 4));
        }
        option->setSelected(false);
        EXPECT_TRUE(option->highlightingView()->isHidden());
        EXPECT_EQ(option->titleLabel()->textColor(), qv_inactiveColor());
    }
}

// An icon that only a drawn file provides (a Reshape tool) shows in the cell, and its tinted
// highlighted form while the cell is selected.
TEST_F(QVNamedItemCellsTest, OptionCellShowsAnIconFromADrawnFile) {
    auto option = cell<QVOptionCell>();
    option->setIconLoader(icons);
    // With no highlighted name given, the highlighted image checked below has to come from tinting
    // the regular icon.
    option->setFeatureItem(iconItem("ReshapeRefine", std::nullopt, true));
    ASSERT_TRUE(option->imageView()->image());
    ASSERT_TRUE(option->imageView()->highlightedImage());
    window->layoutIfNeeded();
    EXPECT_EQ(option->imageView()->bounds().size, (pf::Size{30, 30}));
    option->setSelected(true);
    EXPECT_TRUE(option->imageView()->isHighlighted());
    EXPECT_EQ(option->imageView()->shownImage(), option->imageView()->highlightedImage());
}

// On a 667-point screen: title 13 below the centre, icon 8 below, swatch 24 square 2 below,
// value 8 below.
TEST_F(QVNamedItemCellsTest, PlacesByTheScreenHeightTables) {
    // Half the cell's default height of 80. The expected offsets below are added to it.
    const double centre = 40;
    auto color = cell<QVColorCell>();
    auto item = std::make_shared<QVFeatureColorItem>();
    item->setLocalizedTitle(std::string("Tone"));
    color->setFeatureItem(item);
    window->layoutIfNeeded();
    EXPECT_EQ(color->titleLabel()->frame().origin.y, centre + 13);
    EXPECT_EQ(color->colorView()->frame().size, (pf::Size{24, 24}));
    // The bottom edge is at 42, so the 24-point swatch spans y from 18 to 42 and lies mostly above
    // the centre.
    EXPECT_EQ(color->colorView()->frame().maxY(), centre + 2);
    EXPECT_DOUBLE_EQ(color->colorView()->frame().midX(), 35);

    auto option = cell<QVOptionCell>();
    option->setIconLoader(icons);
    option->setFeatureItem(iconItem("FeatureIconHatching", std::nullopt, false));
    window->layoutIfNeeded();
    // The bottom edge is at 48, which puts the top of the 30-point icon at 18, level with the
    // swatch above.
    EXPECT_EQ(option->imageView()->frame().maxY(), centre + 8);
    EXPECT_EQ(option->imageView()->frame().size, (pf::Size{30, 30})) << "the icon's own size";

    auto value = cell<QVValueCell>();
    auto exposure = std::make_shared<QVFeatureValueItem>();
    exposure->setPresentableValue(std::string("+12"));
    value->setFeatureItem(exposure);
    window->layoutIfNeeded();
    EXPECT_EQ(value->valueLabel()->frame().maxY(), centre + 8);
}

// The swatch follows the item's colour while shown and forgets it after reuse; anything but a
// colour leaves it clear.
TEST_F(QVNamedItemCellsTest, ColorCellFollowsThePresentableColorUntilReused) {
    auto color = cell<QVColorCell>();
    auto first = std::make_shared<QVFeatureColorItem>();
    first->setPresentableColor(pf::Value::fromStruct(pf::Color::rgba(1, 0, 0)));
    color->setFeatureItem(first);
    EXPECT_EQ(color->colorView()->backgroundColor(), pf::Color::rgba(1, 0, 0)) << "initial call";
    first->setPresentableColor(pf::Value::fromStruct(pf::Color::rgba(0, 0, 1)));
    EXPECT_EQ(color->colorView()->backgroundColor(), pf::Color::rgba(0, 0, 1));
    // A string is not read as a colour name: "blue" clears the swatch and does not turn it blue.
    first->setPresentableColor(pf::Value(std::string("blue")));
    EXPECT_EQ(color->colorView()->backgroundColor(), pf::Color::clear());

    // Gives the swatch a colour again, so that the clear colour found after reuse is the work of
    // prepareForReuse and not left over from the string.
    first->setPresentableColor(pf::Value::fromStruct(pf::Color::rgba(0, 1, 0)));
    color->prepareForReuse();
    EXPECT_FALSE(color->colorObservation().isActive());
    EXPECT_EQ(color->colorView()->backgroundColor(), pf::Color::clear());
    auto second = std::make_shared<QVFeatureColorItem>();
    // The second item has no colour set, so yellow in the swatch could come only from the first
    // item.
    color->setFeatureItem(second);
    first->setPresentableColor(pf::Value::fromStruct(pf::Color::rgba(1, 1, 0)));
    EXPECT_EQ(color->colorView()->backgroundColor(), pf::Color::clear()) << "the first item no longer reaches it";
}

// Value: shown at once, a dash without one, coloured by the highlight, forgotten after reuse.
TEST_F(QVNamedItemCellsTest, ValueCellShowsAndForgetsThePresentableValue) {
    auto value = cell<QVValueCell>();
    auto item = std::make_shared<QVFeatureValueItem>();
    item->setLocalizedTitle(std::string("Exposure"));
    item->setFeature(feature);
    item->setPresentableValue(std::string("+12"));
    value->setFeatureItem(item);
    EXPECT_EQ(value->valueLabel()->text(), "+12");
    EXPECT_EQ(value->titleLabel()->text(), "Exposure");
    // Taking the value away while the item is shown gives the placeholder text. This differs from
    // the empty text expected after reuse.
    item->setPresentableValue(std::nullopt);
    EXPECT_EQ(value->valueLabel()->text(), QVValueCell::kNoValueText);
    item->setPresentableValue(std::string("-4"));
    EXPECT_EQ(value->valueLabel()->text(), "-4");
    value->setHighlighted(true);
    EXPECT_EQ(value->valueLabel()->textColor(), category);
    EXPECT_EQ(value->titleLabel()->textColor(), category);
    value->setHighlighted(false);
    EXPECT_EQ(value->valueLabel()->textColor(), qv_inactiveColor());

    value->prepareForReuse();
    EXPECT_FALSE(value->valueObservation().isActive());
    EXPECT_FALSE(value->itemDisabledObservation().isActive());
    EXPECT_EQ(value->titleLabel()->text(), "");
    // A cell that still observed the item would now show "+99".
    item->setPresentableValue(std::string("+99"));
    EXPECT_EQ(value->valueLabel()->text(), "");
}

// A collection shows its representative item's icons, its own without one; other items are
// refused and nothing is stored.
TEST_F(QVNamedItemCellsTest, CollectionCellFollowsItsRepresentativeItem) {
    auto collectionCell = cell<QVCollectionCell>();
    collectionCell->setIconLoader(icons);
    auto collection = std::make_shared<IconCollection>();
    collection->setKey("Styles");
    collection->setFeature(feature);
    // A plain item, not a collection, kept for the refusal check near the end. It is never added
    // to the collection.
    auto own = iconItem("FeatureIconHatching", std::nullopt, false);
    // This one has a highlighted name, which the collection lacks, so the presence of a
    // highlighted image tells which of the two the cell is using.
    auto representative = iconItem("FeatureIconHatching", std::string("FeatureIconHatching"), false);
    collection->addItem(representative);

    collectionCell->setFeatureItem(collection);
    EXPECT_EQ(collectionCell->itemForCellImages(), collection);
    EXPECT_FALSE(collectionCell->imageView()->highlightedImage());
    // The cell already holds the collection here, so the checks that follow also prove that it
    // picks up the change without being given its item again.
    collection->setRepresentativeItem(representative);
    EXPECT_EQ(collectionCell->itemForCellImages(), representative);
    EXPECT_EQ(collectionCell->highlightedImageName(), "FeatureIconHatching");
    EXPECT_TRUE(collectionCell->imageView()->highlightedImage());
    collection->setRepresentativeItem(nullptr);
    EXPECT_FALSE(collectionCell->highlightedImageName());
    EXPECT_FALSE(collectionCell->imageView()->highlightedImage());

    // A chosen item without an icon of its own (a filter by its name) leaves the collection's
    // icon showing instead of an empty cell.
    collection->setImageName(std::string("FeatureIconFilter"));
    auto plain = iconItem("FeatureIconHatching", std::nullopt, false);
    // Needs its own key, since the collection already holds an item with the key "Hatching".
    plain->setKey("Plain");
    plain->setImageName(std::nullopt);
    collection->addItem(plain);
    collection->setRepresentativeItem(plain);
    EXPECT_EQ(collectionCell->itemForCellImages(), collection);
    EXPECT_EQ(collectionCell->imageName(), std::optional<std::string>("FeatureIconFilter"));
    EXPECT_TRUE(collectionCell->imageView()->image());
    collection->setRepresentativeItem(representative);
    EXPECT_EQ(collectionCell->itemForCellImages(), representative) << "an item's own icon comes first";
    collection->setRepresentativeItem(nullptr);
    // Leaves the collection without an icon or a representative, as it was at the start.
    collection->setImageName(std::nullopt);

    EXPECT_THROW(collectionCell->setFeatureItem(own), MVInvalidArgumentException);
    EXPECT_EQ(collectionCell->featureItem(), collection) << "a refused item is not stored";

    // Reuse ends the observation: a later change of the old collection does not touch the cell.
    collectionCell->prepareForReuse();
    EXPECT_FALSE(collectionCell->representativeItemObservation().isActive());
    // The representative has a highlighted name, so a cell that still followed the old collection
    // would report it.
    collection->setRepresentativeItem(representative);
    EXPECT_FALSE(collectionCell->highlightedImageName());
}

// Option cells in a real collection view: a synthetic tap selects one, and the picture shows its
// selection bar in the category colour under that cell only.
TEST_F(QVNamedItemCellsTest, ScreenshotOfOptionCellsSelectedByATap) {
    class Source : public pf::CollectionViewDataSource {
    public:
        std::vector<QVFeatureItemPtr> items;
        std::shared_ptr<QVFeatureIconsLoader> icons;
        long numberOfItemsInSection(pf::CollectionView&, long) override { return long(items.size()); }
        std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view,
                                                                       pf::IndexPath path) override {
            // The static cast holds because QVOptionCell is the class registered under this name.
            // Registering another class for it would make the cast invalid.
            auto made = std::static_pointer_cast<QVOptionCell>(
                view.dequeueReusableCell(QVOptionCell::staticClass().name(), path));
            made->setIconLoader(icons);
            made->setFeatureItem(items[std::size_t(path.item)]);
            return made;
        }
    };
    auto source = std::make_shared<Source>();
    source->icons = icons;
    for (int i = 0; i < 3; ++i) source->items.push_back(iconItem("FeatureIconHatching", std::nullopt, false));
    auto layout = pf::CollectionViewFlowLayout::make();
    layout->setItemSize(pf::Size{70, 80});
    layout->setScrollDirection(pf::CollectionViewScrollDirection::Horizontal);
    // Without gaps, cell n starts at x = 70 * n, which the tap and pixel positions below rely on.
    layout->setMinimumLineSpacing(0);
    window->setBackgroundColor(qv_backgroundColor());
    window->makeKeyAndVisible();
    auto collection = pf::CollectionView::make(pf::Rect::make(0, 200, 375, 80), layout);
    collection->setBackgroundColor(qv_backgroundColor());
    collection->registerCell<QVOptionCell>();
    collection->setDataSource(source);
    window->addSubview(collection);
    window->layoutIfNeeded();

    pf::TouchSynthesizer touches(window);
    // The centre of the second cell: it spans x from 70 to 140 and y from 200 to 280, so the tap
    // lands at (105, 240).
    touches.tap(pf::Point{70 + 35, 200 + 40});
    advance(0.5);
    window->layoutIfNeeded();
    // The item comes first in make, so this is item 1 of section 0.
    ASSERT_EQ(collection->indexPathsForSelectedItems(), (std::vector<pf::IndexPath>{pf::IndexPath::make(1, 0)}));

    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    qvtest::saveScreenshot((*image)->mat(), "option-cells-selected");
    // The middle of the bar row, 3 + 2 points above the cells' bottom.
    const double scale = (*image)->mat().cols / window->bounds().width();
    auto at = [&](double x) { return qvtest::pixel(**image, int(x * scale), int((200 + 80 - 5) * scale)); };
    const cv::Vec4b bar = at(70 + 35), unselected = at(35);
    // Channel 0 is compared with red, so these pixels are in red, green, blue order, not OpenCV's
    // usual blue first. The tolerance of 3 allows for rounding in drawing.
    EXPECT_NEAR(bar[0], category.red * 255, 3);
    EXPECT_NEAR(bar[1], category.green * 255, 3);
    EXPECT_NEAR(bar[2], category.blue * 255, 3);
    // The same row in the first cell must look clearly different, which shows that the bar is
    // under the tapped cell and not drawn across the whole row.
    EXPECT_GT(qvtest::channelDistance(bar, unselected), 40);
}

}  // namespace named_item_cells_tests
}  // namespace
