#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/collections/QVFeatureItemMultiCollection.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/brushes/screens/QVBrushScreensFeatureClasses.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/icons/QVFeatureIconsLoader.h"
#include "app/icons/QVItemPictures.h"
#include "app/library/drawer/QVPhotoCell.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/toolbars/cells/QVNamedItemCell.h"
#include "app/toolbars/cells/QVPresetCell.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVFeatureItemDataSource.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/widgets/Button.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/TextLayout.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/InstrumentedWalks.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace item_pictures_test {

void registerFeatureClasses() {
    QVFeatureRegisterClasses();
    QVToneFeaturesRegisterClasses();
    QVGeometryFeaturesRegisterClasses();
    QVArtisticFeaturesRegisterClasses();
    QVObjectsFeaturesRegisterClasses();
    QVBrushScreensFeaturesRegisterClasses();
    QVComposeFeaturesRegisterClasses();
    QVRetouchFeaturesRegisterClasses();
}

pf::DeviceProfile phone() {
    pf::DeviceProfile p;
    p.idiom = pf::UserInterfaceIdiom::Phone;
    p.screenSize = {375, 667};
    p.scale = p.nativeScale = 2;
    return p;
}

pf::DeviceProfile tablet() {
    pf::DeviceProfile p;
    p.idiom = pf::UserInterfaceIdiom::Pad;
    p.model = "iPad";
    p.machine = "iPad6,11";
    p.screenSize = {768, 1024};
    p.scale = p.nativeScale = 2;
    p.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
    p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
    return p;
}

// The collections the toolbars give a bar: the categories and the collections within them, a
// multi-collection's sections each on its own, but not the bars whose cells are thumbnails of
// the photo (presets and photos), which a model does not draw.
std::vector<QVFeatureItemCollectionPtr> barCollections(const QVFeature& feature) {
    std::vector<QVFeatureItemCollectionPtr> out;
    feature.enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
        auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(item);
        if (!collection || collection->items().empty()) return;
        if (std::dynamic_pointer_cast<QVFeaturePresetsCategory>(collection) ||
            std::dynamic_pointer_cast<QVFeaturePhotosCategory>(collection) ||
            std::dynamic_pointer_cast<QVFeatureItemMultiCollection>(collection))
            return;
        out.push_back(collection);
    });
    return out;
}

// Pixels a person sees on the toolbar's black: a channel above a quarter of full brightness, as
// far as the cell's fading (`opacity`) lets any pixel reach.
int inkCount(const cv::Mat& rgba, double opacity) {
    const double threshold = 64 * std::clamp(opacity, 0.0, 1.0);
    int count = 0;
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            if (std::max({p[0], p[1], p[2]}) > threshold) ++count;
        }
    return count;
}

struct Row {
    std::string title;
    std::vector<cv::Mat> cells;
};

// Rows of cells under their titles, wrapped at `columns` cells, on the toolbar's black, in pages
// no taller than `pageHeight` pixels (image viewers refuse very tall images).
std::vector<cv::Mat> contactSheets(const std::vector<Row>& rows, int cellWidth, int cellHeight, int columns,
                                   int pageHeight) {
    const int titleHeight = 28, gap = 6;
    auto rowHeight = [&](const Row& row) {
        return titleHeight + cellHeight * int((row.cells.size() + columns - 1) / std::size_t(columns)) + gap;
    };
    std::vector<std::vector<const Row*>> pages(1);
    int height = 0;
    for (const Row& row : rows) {
        if (height > 0 && height + rowHeight(row) > pageHeight) {
            pages.emplace_back();
            height = 0;
        }
        pages.back().push_back(&row);
        height += rowHeight(row);
    }
    std::vector<cv::Mat> sheets;
    for (const auto& page : pages) {
        int total = 0;
        for (const Row* row : page) total += rowHeight(*row);
        cv::Mat sheet(std::max(1, total), cellWidth * columns, CV_8UC4, cv::Scalar(24, 24, 24, 255));
        {
            // The titles first, all in one drawing; then the cells, copied as they are.
            auto context = pf::BitmapContext::withMat(sheet);
            if (!context) return sheets;
            int y = 0;
            for (const Row* row : page) {
                pf::TextAttributes attributes;
                attributes.font = pf::Font::defaultFont(16);
                attributes.color = pf::Color::grey(0.9);
                pf::TextLayout(pf::AttributedString(row->title, attributes)).draw(**context, {8, double(y + 5)});
                y += rowHeight(*row);
            }
            (*context)->flush();
        }
        int y = 0;
        for (const Row* row : page) {
            const int top = y + titleHeight;
            for (std::size_t i = 0; i < row->cells.size(); ++i) {
                const cv::Mat& cell = row->cells[i];
                const int cx = int(i % std::size_t(columns)) * cellWidth;
                const int cy = top + int(i / std::size_t(columns)) * cellHeight;
                const cv::Rect target(cx, cy, std::min(cell.cols, cellWidth), std::min(cell.rows, cellHeight));
                cell(cv::Rect(0, 0, target.width, target.height)).copyTo(sheet(target));
            }
            y += rowHeight(*row);
        }
        sheets.push_back(sheet);
    }
    return sheets;
}

// Chooses a category as a finger does: a tap on its button in the screen's category bar, and runs
// until the bar holds it and the bars have stopped sliding. A category already chosen is left as
// it is (a second tap would close its bar).
void tapCategory(QVToolbarsViewController& toolbars, pf::TouchSynthesizer& touches,
                 const QVFeatureItemCollectionPtr& category) {
    const auto& bar = toolbars.categoryBar();
    ASSERT_TRUE(bar) << "no category bar to choose " << category->keyPath() << " in";
    if (bar->selectedCategory() == category) return;
    std::shared_ptr<pf::View> button;
    for (const auto& subview : bar->subviews())
        if (qv_objectTag(*subview).objectAs<QVFeatureItemCollection>() == category) button = subview;
    ASSERT_TRUE(button) << category->keyPath() << " has no button in the category bar";
    ASSERT_FALSE(button->isHidden() || button->alpha() < 0.01) << category->keyPath() << "'s button does not show";
    const pf::Rect frame = button->convertRectToView(button->bounds(), nullptr);
    touches.tap({frame.midX(), frame.midY()});
    EXPECT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return bar->selectedCategory() == category && !toolbars.collectionTransitionAnimationInProgress(); }, 30))
        << "a tap on " << category->keyPath() << "'s button does not choose it";
}

// Walks every bar a model's toolbars show in a selector view of its own, fed by the toolbars'
// data source, on the toolbar's black: each item cell must have ink above its title. The cells
// go to `rows` for the contact sheet; the number of cells checked is returned. With the screen's
// toolbars, each category is first chosen on the screen with a finger.
int walkModel(const QVFeature& feature, pf::Window& window, std::vector<Row>& rows, QVToolbarsViewController* toolbars,
              pf::TouchSynthesizer* touches) {
    const pf::Size itemSize = qv_toolItemSize(*pf::Screen::mainScreen());
    const double scale = pf::Screen::mainScreen()->scale();
    int cellsSeen = 0;
    QVFeatureItemCollectionPtr shownCategory;
    for (const QVFeatureItemCollectionPtr& collection : barCollections(feature)) {
        // Each category as its screen shows it once chosen (a mask mode entered, its brush set).
        QVFeatureItemCollectionPtr category = collection;
        while (category->superitem()) category = category->superitem();
        if (toolbars && touches && category != shownCategory) {
            tapCategory(*toolbars, *touches, category);
            shownCategory = category;
        }
        auto dataSource = QVFeatureItemDataSource::dataSourceForCollection(collection);
        std::size_t count = 0;
        for (std::size_t s = 0; s < dataSource->numberOfSections(); ++s)
            count += dataSource->numberOfItemsInSection(long(s));
        // Wide enough for every cell, so that all are laid out at once.
        auto bar = QVSelectorView::make(pf::Rect::make(
            0, 0, itemSize.width * double(count + 2) + 200 * double(dataSource->numberOfSections() + 1), itemSize.height + 40));
        bar->setBackgroundColor(pf::Color::black());
        bar->setItemSize(itemSize);
        bar->setDataSource(dataSource);
        window.addSubview(bar);
        window.layoutIfNeeded();
        // Cells made in the bar's layout pass lay out their own views in the next one.
        for (const auto& path : bar->indexPathsForVisibleItems())
            if (auto cell = bar->cellForItemAtIndexPath(path)) cell->layoutIfNeeded();
        window.layoutIfNeeded();
        auto rendered = bar->snapshotImage();
        EXPECT_TRUE(rendered.ok()) << (rendered.ok() ? "" : rendered.error().debugDescription());
        if (!rendered.ok()) return cellsSeen;
        const cv::Mat pixels = (*rendered)->uprightMat();
        Row row{feature.localizedTitle() + "  /  " + collection->keyPath(), {}};
        for (std::size_t s = 0; s < dataSource->numberOfSections(); ++s)
            for (long i = 0; i < long(dataSource->numberOfItemsInSection(long(s))); ++i) {
                const auto path = pf::IndexPath::make(i, long(s));
                auto cell = bar->cellForItemAtIndexPath(path);
                auto item = dataSource->itemAtIndexPath(path);
                // A hidden section of a multi-collection shows no cells.
                if (dataSource->hiddenSections().contains(s)) continue;
                EXPECT_TRUE(cell && item) << collection->keyPath() << " item " << i;
                if (!cell || !item) continue;
                // Presets and photos show thumbnails of the photo, rendered by the screen.
                if (dynamic_cast<QVPresetCell*>(cell.get()) || dynamic_cast<QVPhotoCell*>(cell.get())) continue;
                const pf::Rect frame = cell->convertRectToView(cell->bounds(), bar.get());
                double pictureBottom = frame.maxY();
                if (auto* named = dynamic_cast<QVNamedItemCell*>(cell.get()))
                    pictureBottom = named->titleLabel()->convertRectToView(named->titleLabel()->bounds(), bar.get()).minY();
                const cv::Rect bounds(0, 0, pixels.cols, pixels.rows);
                const cv::Rect square = cv::Rect(int(frame.minX() * scale), int(frame.minY() * scale),
                                                 int(frame.width() * scale), int((pictureBottom - frame.minY()) * scale)) &
                                        bounds;
                EXPECT_GT(square.area(), 0) << item->keyPath();
                if (square.area() <= 0) continue;
                // At least a thin line icon's worth: 1 % of the square. A disabled item's cell is
                // faded, and so is the ink it shows.
                EXPECT_GE(inkCount(pixels(square), cell->contentView()->alpha()), square.area() / 100)
                    << feature.key() << " " << item->keyPath() << " (" << cell->className()
                    << ") shows nothing above its title";
                const cv::Rect whole = cv::Rect(int(frame.minX() * scale), int(frame.minY() * scale),
                                                int(frame.width() * scale), int(frame.height() * scale)) &
                                       bounds;
                row.cells.push_back(pixels(whole).clone());
                ++cellsSeen;
            }
        bar->removeFromSuperview();
        if (!row.cells.empty()) rows.push_back(std::move(row));
    }
    return cellsSeen;
}

class QVItemPicturesWalkTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        registerFeatureClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
    void TearDown() override {
        qvtest::ApplicationRoadTest::TearDown();
        QVItemPictures::clearCache();
    }
};

// One walk over every feature model, on a phone and on a tablet, each model as its screen over a
// photo holds it (values, colours and chosen items synced by the screen): every item cell has ink
// above its title, its icon, picture, swatch or value. The walk writes the contact sheet of every
// feature's rows, one per device, to ui-screenshots/ (docs/ keeps a copy for readers). Under the
// sanitizers the phone walks the models at even places of the feature list and the tablet those at
// odd places, so that every model is walked once; the release run walks every model on both.
TEST_F(QVItemPicturesWalkTest, EveryItemCellOfEveryFeatureModelHasInkInItsPictureSquare) {
    const bool everyModel = qvtest::walksEveryInput();
    std::size_t half = 0;
    int cellsOfBoth = 0;
    for (const auto& [device, profile] :
         {std::pair{std::string("phone"), phone()}, std::pair{std::string("tablet"), tablet()}}) {
        SCOPED_TRACE(device);
        const std::size_t deviceHalf = half++;
        quit();
        pf::DeviceProfile::setCurrent(profile);
        QVItemPictures::clearCache();
        launch();
        ASSERT_TRUE(delegate);
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        ASSERT_TRUE(opened.ok()) << opened.error().debugDescription();
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, 30, *opened);
        ASSERT_TRUE(settled.ok()) << settled.error().debugDescription();
        auto root = delegate->rootViewController();
        pf::TouchSynthesizer touches(delegate->window());
        std::vector<Row> rows;
        int cellsSeen = 0;
        std::size_t featureIndex = 0;
        for (std::int64_t value = 0; QVFeatureType(value).shortName(); ++value) {
            const QVFeatureType type(value);
            if (!type.featureViewControllerClass()) continue;
            if (!everyModel && featureIndex++ % 2 != deviceHalf) continue;
            const std::string name = *type.shortName();
            SCOPED_TRACE(name);
            pf::Status shown = QVHeadlessRun::openFeature(*delegate, name, 30);
            ASSERT_TRUE(shown.ok()) << shown.error().debugDescription();
            auto screen = main()->featureViewController();
            ASSERT_TRUE(screen && screen->model());
            cellsSeen += walkModel(*screen->model(), *delegate->window(), rows, screen->toolbarsViewController().get(),
                                   &touches);
            // Left as a user leaves it: its reject button, with nothing changed.
            auto reject = screen->topBar()->rejectButton();
            const pf::Rect button = reject->convertRectToView(reject->bounds(), nullptr);
            touches.tap({button.midX(), button.midY()});
            const bool gone = pf::RunLoop::main()->runUntil(
                [&] { return !root->presentedViewController() && !main()->featureViewController(); }, 30);
            ASSERT_TRUE(gone) << name << "'s screen goes away";
        }
        if (everyModel) {
            EXPECT_GT(cellsSeen, 500) << "the walk reached the models' items";
        }
        cellsOfBoth += cellsSeen;
        const pf::Size itemSize = qv_toolItemSize(*pf::Screen::mainScreen());
        const double scale = pf::Screen::mainScreen()->scale();
        const auto sheets = contactSheets(rows, int(itemSize.width * scale), int(itemSize.height * scale), 14, 4000);
        for (std::size_t page = 0; page < sheets.size(); ++page)
            qvtest::saveScreenshot(sheets[page], "item-pictures-" + device + "-" + std::to_string(page + 1));
    }
    // The two halves together reach every model's items once.
    if (!everyModel) {
        EXPECT_GT(cellsOfBoth, 500) << "the walk reached the models' items";
    }
}

class QVItemPicturesTest : public qvtest::UITest {
protected:
    void SetUp() override {
        registerFeatureClasses();
        savedProfile = *pf::DeviceProfile::current();
    }
    void TearDown() override {
        qvtest::UITest::TearDown();
        pf::DeviceProfile::setCurrent(savedProfile);
        QVItemPictures::clearCache();
    }
    pf::DeviceProfile savedProfile;
};

// Each kind of value has its own picture, drawn from the resource the value names: items of one
// resource share a picture and items of two resources differ.
TEST_F(QVItemPicturesTest, PicturesFollowTheResourceTheValueNames) {
    pf::DeviceProfile::setCurrent(phone());
    struct Case {
        const char* model;
        const char* keyPath;
        const char* key;
    };
    const Case cases[] = {
        {"QVDecalsFeatureModel", "Decals.Heart", "sticker:DecalHeart"},
        {"QVDecalsFeatureModel", "Decals.Star", "sticker:DecalStar"},
        {"QVDecalsFeatureModel", "Blending.Multiply", "blend:Multiply"},
        {"QVTypeFeatureModel", "Fonts.Impact", "font:Impact"},
        {"QVCropFeatureModel", "FixedRatios.16x9", "ratio:16x9"},
        {"QVCropFeatureModel", "FixedRatios.Free", "ratio:Free"},
        {"QVFrameFeatureModel", "frameBundleName.Heart", "frame:Heart"},
        {"QVFrameFeatureModel", "Tools.pattern.Dots", "pattern:Dots"},
        {"QVBorderFeatureModel", "Borders.Rope", "border:BorderRope.jpg+BorderSolidBlack.jpg"},
        {"QVBWFeatureModel", "Filter.Filter.Red", "swatch:Red"},
        {"QVUrbanFeatureModel", "TextureCategory.Texture.Bricks", "image:UrbanBricks.png"},
        {"QVAnalogFeatureModel", "Leak.LightLeak.NoLightLeak", "none:"},
    };
    std::map<std::string, cv::Mat> drawnByKey;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyPath);
        auto feature = QVFeature::loadFeatureNamed(c.model);
        ASSERT_TRUE(feature.ok()) << feature.error().debugDescription();
        auto item = (*feature)->itemForKeyPath(c.keyPath);
        ASSERT_TRUE(item);
        EXPECT_EQ(QVItemPictures::pictureKeyForItem(*item), std::optional<std::string>(c.key));
        auto picture = QVItemPictures::pictureForItem(*item, {36, 36});
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelWidth(), 72);
        EXPECT_EQ(picture, QVItemPictures::pictureForItem(*item, {36, 36})) << "drawn once";
        drawnByKey[c.key] = picture->uprightMat();
    }
    // No two kinds or resources draw the same pixels.
    for (auto a = drawnByKey.begin(); a != drawnByKey.end(); ++a)
        for (auto b = std::next(a); b != drawnByKey.end(); ++b) {
            cv::Mat difference;
            cv::absdiff(a->second, b->second, difference);
            EXPECT_GT(cv::countNonZero(difference.reshape(1)), 100) << a->first << " and " << b->first;
        }
    // A value the pictures do not know, and an item without a value, have none.
    auto crop = QVFeature::loadFeatureNamed("QVCropFeatureModel");
    ASSERT_TRUE(crop.ok());
    EXPECT_FALSE(QVItemPictures::pictureKeyForItem(*(*crop)->itemForKeyPath("Tools.Crop")));
    EXPECT_FALSE(QVItemPictures::pictureForItem(*(*crop)->itemForKeyPath("Tools.Crop"), {36, 36}));
}

// A screen about to open has the large bundle images of its items' pictures read on background
// threads: the hand-back comes once, on the main thread, in a later turn, and the pictures drawn
// then are those drawn without reading ahead. A second read-ahead finds everything kept.
TEST_F(QVItemPicturesTest, BundleImagesReadAheadGiveTheSamePictures) {
    pf::DeviceProfile::setCurrent(phone());
    const struct {
        const char* model;
        std::vector<const char*> keyPaths;
    } cases[] = {
        {"QVFrameFeatureModel", {"frameBundleName.Heart", "Tools.pattern.Dots"}},
        {"QVBorderFeatureModel", {"Borders.Rope"}},
        {"QVUrbanFeatureModel", {"TextureCategory.Texture.Bricks"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        auto feature = QVFeature::loadFeatureNamed(c.model);
        ASSERT_TRUE(feature.ok()) << feature.error().debugDescription();
        std::vector<cv::Mat> direct;
        for (const char* keyPath : c.keyPaths) {
            auto picture = QVItemPictures::pictureForItem(*(*feature)->itemForKeyPath(keyPath), {36, 36});
            ASSERT_TRUE(picture) << keyPath;
            direct.push_back(picture->uprightMat().clone());
        }
        QVItemPictures::clearCache();
        for (int round = 0; round < 2; ++round) {
            int calls = 0;
            bool onMain = false;
            QVItemPictures::prepareBundleImagesOfFeature(**feature, [&] {
                ++calls;
                onMain = pf::RunLoop::isMainThread();
            });
            EXPECT_EQ(calls, 0) << "handed back in a later turn";
            ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return calls > 0; }, 60)) << "round " << round;
            pf::RunLoop::main()->runUntilIdle();
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(onMain);
        }
        for (std::size_t i = 0; i < c.keyPaths.size(); ++i) {
            auto picture = QVItemPictures::pictureForItem(*(*feature)->itemForKeyPath(c.keyPaths[i]), {36, 36});
            ASSERT_TRUE(picture);
            cv::Mat difference;
            cv::absdiff(picture->uprightMat(), direct[i], difference);
            EXPECT_EQ(cv::countNonZero(difference.reshape(1)), 0) << c.keyPaths[i];
        }
    }
}

// A blend picture's overlap is the blend of the two discs' colours, as the mode's formula gives.
TEST_F(QVItemPicturesTest, BlendPicturesShowTheirModeWhereTheDiscsOverlap) {
    pf::DeviceProfile::setCurrent(phone());
    auto feature = QVFeature::loadFeatureNamed("QVDecalsFeatureModel");
    ASSERT_TRUE(feature.ok());
    auto centre = [&](const char* mode) {
        auto picture = QVItemPictures::pictureForItem(*(*feature)->itemForKeyPath(std::string("Blending.") + mode), {36, 36});
        EXPECT_TRUE(picture);
        return picture ? picture->uprightMat().at<cv::Vec4b>(36, 36) : cv::Vec4b();
    };
    // The first disc is orange (0.98, 0.62, 0.18), the second blue (0.22, 0.55, 0.98).
    const cv::Vec4b normal = centre("Normal"), multiply = centre("Multiply"), screen = centre("Screen");
    EXPECT_NEAR(normal[0], 0.22 * 255, 2);
    EXPECT_NEAR(multiply[0], 0.98 * 0.22 * 255, 2);
    EXPECT_NEAR(multiply[2], 0.18 * 0.98 * 255, 2);
    EXPECT_NEAR(screen[1], (1 - (1 - 0.62) * (1 - 0.55)) * 255, 2);
}

}  // namespace item_pictures_test
}  // namespace
