#include <gtest/gtest.h>

#include <chrono>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <cmath>
#include <thread>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/collections/QVFeatureUserPresetCollection.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/toolbars/cells/QVCellDeletionView.h"
#include "app/toolbars/cells/QVImageCell.h"
#include "app/toolbars/cells/QVLargeImageCell.h"
#include "app/toolbars/cells/QVPresetCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace toolbar_cells_test {

// Thumbnails are the fixture photographs: every image name maps to one of them by its length, so
// that different items show different pictures.
class PhotoLoader : public MVImageLoader {
public:
    std::shared_ptr<pf::Image> imageNamed(const std::string& name) const override {
        static const char* photos[] = {"photos/fruits.jpg", "photos/building.jpg", "photos/leuvenA.jpg"};
        return imageWithContentsOfFile(qvtest::fixturePath(photos[name.size() % 3]).string());
    }
};

std::shared_ptr<pf::Window> windowWithVerticalClass(pf::UserInterfaceSizeClass verticalClass) {
    pf::DeviceProfile profile;
    profile.verticalSizeClass = verticalClass;
    return pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
}

std::shared_ptr<QVFeature> loadFeature(const char* name) {
    auto feature = QVFeature::loadFeatureNamed(name);
    EXPECT_TRUE(feature.ok()) << (feature.ok() ? "" : feature.error().debugDescription());
    return feature.ok() ? *feature : nullptr;
}

template <class Cell>
std::shared_ptr<Cell> cellInWindow(const std::shared_ptr<pf::Window>& window, pf::Rect frame) {
    auto cell = std::make_shared<Cell>(frame);
    window->addSubview(cell);
    window->layoutIfNeeded();
    return cell;
}

bool hasOpacityAnimation(const pf::View& view) {
    for (const auto& key : view.layer()->animationKeys())
        if (key.find("opacity") != std::string::npos) return true;
    return false;
}

class QVToolbarCellsTest : public qvtest::UITest {};

// The value shows at once on binding and follows the item; anything but text blanks it.
TEST_F(QVToolbarCellsTest, ImageCellShowsThePresentableValueOfItsTarget) {
    auto window = pf::Window::make();
    auto cell = cellInWindow<QVImageCell>(window, pf::Rect::make(0, 0, 60, 60));
    cell->setImageLoader(std::make_shared<PhotoLoader>());
    auto feature = loadFeature("QVAdjustFeatureModel");
    ASSERT_TRUE(feature);
    auto brightness = feature->itemForKeyPath("Light.Brightness");
    ASSERT_TRUE(brightness);
    brightness->setPresentableValue(std::string("+12"));
    cell->setFeatureItem(brightness);
    EXPECT_EQ(cell->valueLabel()->text(), "+12");
    EXPECT_TRUE(cell->imageView()->image()) << "the item's image through the loader";
    brightness->setPresentableValue(std::string("+40"));
    EXPECT_EQ(cell->valueLabel()->text(), "+40");
    brightness->setPresentableValue(std::nullopt);
    EXPECT_EQ(cell->valueLabel()->text(), "");

    // A subitem of a one-of-many collection shows the collection's value; a non-adjustable item
    // shows none.
    auto modes = std::make_shared<QVFeatureItemCollection>();
    modes->setKey("Modes");
    modes->setIsOneOfManyCollection(true);
    modes->setTargetObjectValueKeyPath(std::string("mode"));
    auto mode = std::make_shared<QVFeatureItem>();
    mode->setKey("Soft");
    modes->addItem(mode);
    modes->setPresentableValue(std::string("Soft"));
    cell->setFeatureItem(mode);
    EXPECT_EQ(cell->targetItemForValueObservation(), modes);
    EXPECT_EQ(cell->valueLabel()->text(), "Soft");
    mode->setNonAdjustable(true);
    cell->setFeatureItem(mode);
    EXPECT_EQ(cell->valueLabel()->text(), "");
    EXPECT_FALSE(cell->valueObservation().isActive());
}

TEST_F(QVToolbarCellsTest, DisabledItemsDimTheirCellAndStopTouches) {
    auto window = pf::Window::make();
    auto cell = cellInWindow<QVImageCell>(window, pf::Rect::make(0, 0, 60, 60));
    auto item = std::make_shared<QVFeatureValueItem>();
    item->setKey("Exposure");
    item->setIsDisabled(true);
    cell->setFeatureItem(item);
    // Bound to a disabled item: dimmed at once, without a fade.
    EXPECT_DOUBLE_EQ(cell->contentView()->alpha(), QVItemCell::disabledCellOpacity());
    EXPECT_FALSE(hasOpacityAnimation(*cell->contentView()));
    EXPECT_FALSE(cell->isUserInteractionEnabled());
    cell->setSelected(true);
    EXPECT_FALSE(cell->shouldHighlightCell()) << "a disabled item's cell never highlights";

    item->setIsDisabled(false);
    EXPECT_TRUE(cell->isUserInteractionEnabled());
    EXPECT_TRUE(cell->shouldHighlightCell());
    EXPECT_TRUE(hasOpacityAnimation(*cell->contentView())) << "enabling fades back";
    advance(0.05);
    window->layoutIfNeeded();
    item->setIsDisabled(true);
    EXPECT_TRUE(hasOpacityAnimation(*cell->contentView()));
    advance(0.2);
    EXPECT_DOUBLE_EQ(cell->contentView()->alpha(), 0.3);

    // A collection's disabled flag reaches the cells of its items.
    auto collection = std::make_shared<QVFeatureItemCollection>();
    collection->setKey("Light");
    auto inner = std::make_shared<QVFeatureValueItem>();
    inner->setKey("Contrast");
    collection->addItem(inner);
    cell->setFeatureItem(inner);
    EXPECT_DOUBLE_EQ(cell->contentView()->alpha(), 1);
    collection->setIsDisabled(true);
    EXPECT_FALSE(cell->isUserInteractionEnabled());
}

// After reuse nothing of the previous item reaches the cell.
TEST_F(QVToolbarCellsTest, ReuseEndsEveryObservationOfThePreviousItem) {
    auto window = pf::Window::make();
    auto cell = cellInWindow<QVImageCell>(window, pf::Rect::make(0, 0, 60, 60));
    auto first = std::make_shared<QVFeatureValueItem>();
    first->setKey("Exposure");
    first->setTargetObjectValueKeyPath(std::string("exposure"));
    first->setPresentableValue(std::string("1"));
    cell->setFeatureItem(first);
    ASSERT_TRUE(cell->itemDisabledObservation().isActive());
    ASSERT_TRUE(cell->valueObservation().isActive());
    cell->prepareForReuse();
    EXPECT_FALSE(cell->featureItem());
    EXPECT_FALSE(cell->itemDisabledObservation().isActive());
    EXPECT_FALSE(cell->valueObservation().isActive());
    EXPECT_EQ(cell->valueLabel()->text(), "");
    first->setPresentableValue(std::string("2"));
    first->setIsDisabled(true);
    EXPECT_EQ(cell->valueLabel()->text(), "");
    EXPECT_TRUE(cell->isUserInteractionEnabled());
}

// The main model's large-image categories: square thumbnails from the item images with the title
// band over their top, laid out for both trait sets.
TEST_F(QVToolbarCellsTest, LargeImageCellsOfTheMainModel) {
    auto feature = loadFeature("QVMainFeature");
    ASSERT_TRUE(feature);
    auto crop = feature->itemForKeyPath("Canvas.Crop");
    ASSERT_TRUE(crop);
    struct Case {
        pf::UserInterfaceSizeClass traits;
        pf::Rect frame;
        pf::Rect thumbnail;
    };
    const Case cases[] = {
        {pf::UserInterfaceSizeClass::Regular, pf::Rect::make(0, 0, 80, 100), pf::Rect::make(0, 0, 80, 80)},
        {pf::UserInterfaceSizeClass::Compact, pf::Rect::make(0, 0, 120, 70), pf::Rect::make(0, 0, 70, 70)},
    };
    for (const Case& c : cases) {
        // Made in regular traits; a change of the window's traits (a turn of the device) moves
        // the thumbnail to its compact place.
        auto window = windowWithVerticalClass(pf::UserInterfaceSizeClass::Regular);
        auto cell = cellInWindow<QVLargeImageCell>(window, c.frame);
        cell->setImageLoader(std::make_shared<PhotoLoader>());
        cell->setFeatureItem(crop);
        if (c.traits != pf::UserInterfaceSizeClass::Regular) {
            pf::DeviceProfile profile;
            profile.verticalSizeClass = c.traits;
            window->setScreen(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
            cell->setFrame(c.frame);
        }
        window->layoutIfNeeded();
        EXPECT_EQ(cell->thumbnailContainerView()->frame(), c.thumbnail);
        EXPECT_TRUE(cell->thumbnailImage());
        EXPECT_FALSE(cell->isTitleHidden());
        EXPECT_EQ(cell->titleLabel()->text(), crop->localizedTitle());
        EXPECT_NEAR(cell->titleLabel()->frame().size.height, qv_cellTitleHeight(*pf::Screen::mainScreen()), 1e-6);
        EXPECT_EQ(cell->featureCategory().value(), QVCategoryMain);
    }
}

TEST_F(QVToolbarCellsTest, LargeImageHighlightFollowsSelectionAndTheDisabledState) {
    auto window = pf::Window::make();
    auto cell = cellInWindow<QVLargeImageCell>(window, pf::Rect::make(0, 0, 80, 100));
    auto feature = loadFeature("QVMainFeature");
    ASSERT_TRUE(feature);
    auto crop = feature->itemForKeyPath("Canvas.Crop");
    ASSERT_TRUE(crop);
    crop->setTargetObjectValueKeyPath(std::string("aspectRatio"));
    crop->setPresentableValue(std::string("4:3"));
    cell->setFeatureItem(crop);
    const pf::Color category = *qv_colorForCategory(QVCategory(QVCategoryMain));

    EXPECT_TRUE(cell->overlayView()->isHidden());
    cell->setHighlighted(true);
    EXPECT_TRUE(cell->overlayView()->isHidden()) << "a touch alone does not highlight";
    cell->setHighlighted(false);
    cell->setSelected(true);
    EXPECT_FALSE(cell->overlayView()->isHidden());
    EXPECT_EQ(cell->overlayView()->backgroundColor(), category.withAlpha(0.75));
    if (crop->selectedOverlayImageName())
        EXPECT_EQ(cell->overlayView()->mode(), QVCellOverlayViewModeImage);
    else
        EXPECT_EQ(cell->overlayView()->overlayText(), "4:3");
    EXPECT_EQ(cell->titleLabel()->textColor(), qv_activeColor());
    EXPECT_EQ(cell->titleLabel()->backgroundColor(), pf::Color::clear());

    crop->setIsDisabled(true);
    EXPECT_TRUE(cell->overlayView()->isHidden()) << "selected but disabled";
    EXPECT_EQ(cell->titleLabel()->textColor(), qv_inactiveColor());

    // A non-adjustable item without an overlay image keeps an empty overlay; an overlay image
    // shows instead of the value.
    auto plain = std::make_shared<QVFeatureItem>();
    plain->setKey("Plain");
    plain->setNonAdjustable(true);
    plain->setPresentableValue(std::string("ignored"));
    cell->prepareForReuse();
    cell->setFeatureItem(plain);
    EXPECT_FALSE(cell->overlayView()->overlayText());
    EXPECT_FALSE(cell->isTitleHidden());
    EXPECT_EQ(cell->featureCategory().value(), QVCategoryMain) << "no feature: category Main";
    cell->setIsTitleHidden(true);
    cell->prepareForReuse();
    EXPECT_EQ(cell->overlayView()->mode(), QVCellOverlayViewModeNone);
    EXPECT_FALSE(cell->thumbnailImage());
}

// Cells in a real collection view: selection by a synthetic tap highlights the tapped cell only,
// and the picture shows the overlay in the category's colour over the selected thumbnail.
TEST_F(QVToolbarCellsTest, ScreenshotOfLargeImageCellsInACollectionView) {
    auto feature = loadFeature("QVMainFeature");
    ASSERT_TRUE(feature);
    auto canvas = std::dynamic_pointer_cast<QVFeatureItemCollection>(feature->itemForKeyPath("Canvas"));
    ASSERT_TRUE(canvas);

    class Source : public pf::CollectionViewDataSource {
    public:
        std::vector<QVFeatureItemPtr> items;
        long numberOfItemsInSection(pf::CollectionView&, long) override { return long(items.size()); }
        std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view,
                                                                       pf::IndexPath path) override {
            auto cell = std::static_pointer_cast<QVLargeImageCell>(
                view.dequeueReusableCell(QVLargeImageCell::staticClass().name(), path));
            cell->setImageLoader(std::make_shared<PhotoLoader>());
            cell->setFeatureItem(items[std::size_t(path.item)]);
            return cell;
        }
    };
    auto source = std::make_shared<Source>();
    source->items = canvas->items();
    auto layout = pf::CollectionViewFlowLayout::make();
    layout->setItemSize(pf::Size{80, 100});
    layout->setScrollDirection(pf::CollectionViewScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(4);
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto collection = pf::CollectionView::make(pf::Rect::make(0, 200, 375, 100), layout);
    collection->registerCell<QVLargeImageCell>();
    collection->setDataSource(source);
    window->addSubview(collection);
    window->layoutIfNeeded();

    pf::TouchSynthesizer touches(window);
    touches.tap(pf::Point{84 + 40, 200 + 50});
    advance(0.5);
    window->layoutIfNeeded();
    ASSERT_EQ(collection->indexPathsForSelectedItems(), (std::vector<pf::IndexPath>{pf::IndexPath::make(1, 0)}));
    auto selected =
        std::static_pointer_cast<QVLargeImageCell>(collection->cellForItemAtIndexPath(pf::IndexPath::make(1, 0)));
    auto other =
        std::static_pointer_cast<QVLargeImageCell>(collection->cellForItemAtIndexPath(pf::IndexPath::make(0, 0)));
    EXPECT_FALSE(selected->overlayView()->isHidden());
    EXPECT_TRUE(other->overlayView()->isHidden());

    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    qvtest::saveScreenshot((*image)->mat(), "large-image-cells-main-canvas");
    // Just below the title band at the thumbnail's left edge: the selected one is tinted in the
    // category's colour at 0.75 over the photo, the other shows the photo itself.
    const double scale = (*image)->mat().cols / window->bounds().width();
    const double below = qv_cellTitleHeight(*pf::Screen::mainScreen()) + 6;
    auto at = [&](double x) { return qvtest::pixel(**image, int(x * scale), int((200 + below) * scale)); };
    const pf::Color c = *qv_colorForCategory(QVCategory(QVCategoryMain));
    const cv::Vec4b tinted = at(84 + 3), plain = at(3);
    // With 0.75 of the colour the tinted pixel lies within a quarter of the range of it.
    for (int ch = 0; ch < 3; ++ch) {
        const double target = (ch == 0 ? c.red : ch == 1 ? c.green : c.blue) * 255;
        EXPECT_NEAR(tinted[ch], target, 0.25 * 255 + 2) << ch;
    }
    EXPECT_GT(qvtest::channelDistance(tinted, plain), 10);
}

// Preset thumbnails from a real renderer over a photograph: rendered ones fade in, cached ones
// show at once, and a render that finishes after the cell moved to another preset is dropped.
class QVPresetCellTest : public qvtest::UITest {
protected:
    void SetUp() override {
        context = gputest::makeContext(3);
        MVGLContext::setCurrentContext(context);
        queue = MVGPUQueue::make(context);
        cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/fruits.jpg").string());
        ASSERT_FALSE(bgr.empty());
        cv::Mat rgba;
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
        QVPresetRenderingClass kind;
        kind.processorClass = &MVAdjustProcessor::staticClass();
        kind.initForPresetRendering = [](std::shared_ptr<MVTexture> in, std::shared_ptr<MVTexture> out) {
            return std::make_shared<MVAdjustProcessor>(std::move(in), std::move(out));
        };
        kind.setPreset = [](MVImageProcessor& processor, const pf::Object& item) {
            processor.resetInputModel();
            auto model = item.valueForKey("inputModel");
            if (!model || !model->asDictionary()) return;
            for (const auto& [key, value] : model->asDictionary()->entries())
                (void)processor.setValueForKey(value, *key.asString());
        };
        renderer = QVPresetThumbnailRenderer::make(kind, MVTexture::textureWithImage(rgba), pf::Size{40, 40}, queue);
        feature = loadFeature("QVAdjustFeatureModel");
        ASSERT_TRUE(feature);
        presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(feature->itemForKeyPath("Presets"));
        ASSERT_TRUE(presets);
        // The presets sit in groups (neutral, user, bundled) under the category's collection.
        collectPresets(*presets);
        ASSERT_GE(presetItems.size(), 3u);
        for (const auto& preset : presetItems) preset->setThumbnailRenderer(renderer);
        window = pf::Window::make();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        drain();
        renderer.reset();
        drain();
        queue.reset();
        MVGLContext::setCurrentContext(nullptr);
        qvtest::UITest::TearDown();
    }
    // Until the GPU queue is idle and the main queue has delivered what it sent.
    // Renders go to the GPU queue and their pictures come back on the main queue, which may ask
    // for more: rounds of both run until a round finds the main queue with nothing to do.
    void drain() {
        if (!queue) return;
        for (int round = 0; round < 200; ++round) {
            queue->runSyncIfNotPaused([] {});
            bool ran = false;
            while (pf::RunLoop::main()->runOnce()) ran = true;
            if (!ran) return;
        }
        ADD_FAILURE() << "the GPU queue and the main queue keep handing each other work";
    }
    void collectPresets(const QVFeatureItemCollection& collection) {
        for (const auto& item : collection.items()) {
            if (auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(item))
                presetItems.push_back(preset);
            else if (auto group = std::dynamic_pointer_cast<QVFeatureItemCollection>(item))
                collectPresets(*group);
        }
    }
    const std::shared_ptr<QVFeaturePresetItem>& preset(std::size_t i) const { return presetItems.at(i); }
    // A preset of the user's own collection, which may be edited and deleted.
    std::shared_ptr<QVFeaturePresetItem> userPreset(const std::string& key) const {
        auto category = std::dynamic_pointer_cast<QVFeaturePresetsCategory>(presets);
        if (!category || !category->userCollection()) return nullptr;
        auto made = std::make_shared<QVFeaturePresetItem>();
        made->setKey(key);
        category->userCollection()->addItem(made);
        return made;
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVGPUQueue> queue;
    std::shared_ptr<QVPresetThumbnailRenderer> renderer;
    std::shared_ptr<QVFeature> feature;
    QVFeatureItemCollectionPtr presets;
    std::vector<std::shared_ptr<QVFeaturePresetItem>> presetItems;
    std::shared_ptr<pf::Window> window;
};

TEST_F(QVPresetCellTest, ThumbnailsFadeInOnceRenderedAndShowAtOnceFromTheCache) {
    auto cell = cellInWindow<QVPresetCell>(window, pf::Rect::make(0, 0, 60, 80));
    cell->setFeatureItem(preset(0));
    EXPECT_FALSE(cell->thumbnailImage()) << "the render comes later, on the main queue";
    drain();
    ASSERT_TRUE(cell->thumbnailImage());
    EXPECT_EQ(cell->thumbnailImage(), renderer->presetKeyPathToImage().at(preset(0)->keyPath()));
    EXPECT_TRUE(hasOpacityAnimation(*cell->thumbnailImageView()));
    EXPECT_FALSE(cell->isThumbnailImageHidden());

    auto second = cellInWindow<QVPresetCell>(window, pf::Rect::make(70, 0, 60, 80));
    second->setFeatureItem(preset(0));
    EXPECT_EQ(second->thumbnailImage(), cell->thumbnailImage()) << "cached: at once";
    EXPECT_FALSE(hasOpacityAnimation(*second->thumbnailImageView()));

    // The thumbnails of two different presets differ.
    cell->prepareForReuse();
    cell->setFeatureItem(preset(1));
    drain();
    ASSERT_TRUE(cell->thumbnailImage());
    EXPECT_GT(cv::norm(cell->thumbnailImage()->mat(), second->thumbnailImage()->mat(), cv::NORM_L1), 0);

    // The window shows each cell's thumbnail where its image view lies, once the fade is over; the
    // lower half is compared, as the title band covers the top.
    advance(1.0);
    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    const cv::Mat shot = (*image)->mat();
    qvtest::saveScreenshot(shot, "preset-cells-adjust");
    const double scale = shot.cols / window->bounds().width();
    for (const auto& shown : {cell, second}) {
        const pf::Rect frame = shown->thumbnailImageView()->convertRectToView(shown->thumbnailImageView()->bounds(), nullptr);
        const cv::Rect area = cv::Rect(int(std::ceil(frame.minX() * scale)), int(std::ceil(frame.midY() * scale)),
                                       int(frame.width() * scale) - 1, int(frame.height() * scale / 2) - 1) &
                              cv::Rect(0, 0, shot.cols, shot.rows);
        ASSERT_GT(area.area(), 0);
        const cv::Mat source = shown->thumbnailImage()->mat();
        const cv::Scalar drawn = cv::mean(shot(area)),
                         thumbnail = cv::mean(source(cv::Rect(0, source.rows / 2, source.cols, source.rows / 2)));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(drawn[c], thumbnail[c], 12) << "channel " << c;
    }
    EXPECT_GT(cv::norm(shot(cv::Rect(0, 0, int(60 * scale), int(60 * scale))),
                       shot(cv::Rect(int(70 * scale), 0, int(60 * scale), int(60 * scale))), cv::NORM_L1),
              0)
        << "two presets, two different thumbnails on the screen";
}

TEST_F(QVPresetCellTest, ARenderForAPreviousPresetIsDropped) {
    auto cell = cellInWindow<QVPresetCell>(window, pf::Rect::make(0, 0, 60, 80));
    cell->setFeatureItem(preset(0));
    cell->prepareForReuse();
    cell->setFeatureItem(preset(1));
    drain();
    ASSERT_TRUE(cell->thumbnailImage());
    EXPECT_EQ(cell->thumbnailImage(), renderer->presetKeyPathToImage().at(preset(1)->keyPath()));
    EXPECT_NE(cell->thumbnailImage(), renderer->presetKeyPathToImage().at(preset(0)->keyPath()));
    // The cell's own preset changing while its render runs (its intensity left at another value)
    // does not leave the cell blank: the preset is asked for again as it is now.
    cell->prepareForReuse();
    cell->setFeatureItem(preset(2));
    preset(2)->setIntensity(0.5);
    drain();
    ASSERT_TRUE(cell->thumbnailImage());
    EXPECT_EQ(cell->thumbnailImage(), renderer->presetKeyPathToImage().at(preset(2)->keyPath()));
    EXPECT_FALSE(cell->isThumbnailImageHidden());
}

TEST_F(QVPresetCellTest, TheBaseItemIsAlwaysHighlightedAndDarkenedInEditModeWhenNotEditable) {
    auto base = std::make_shared<QVFeaturePresetItem>();
    base->setKey("New");
    base->setIsBaseForNewPresets(true);
    presets->addItem(base);
    auto cell = cellInWindow<QVPresetCell>(window, pf::Rect::make(0, 0, 60, 80));
    cell->setImageLoader(std::make_shared<PhotoLoader>());
    cell->setFeatureItem(base);
    EXPECT_TRUE(cell->shouldHighlightCell());
    EXPECT_FALSE(cell->overlayView()->isHidden());
    EXPECT_EQ(cell->overlayView()->mode(), QVCellOverlayViewModeImage);
    auto icon = cell->overlayView()->overlayImage();
    ASSERT_TRUE(icon);

    ASSERT_FALSE(base->isEditable());
    cell->enterEditMode();
    EXPECT_EQ(cell->overlayView()->backgroundColor(), qv_darkOverlayColorForCategory(feature->featureCategory()));
    EXPECT_NE(cell->overlayView()->overlayImage(), icon) << "the icon is tinted";
    cell->leaveEditMode();
    EXPECT_FALSE(cell->overlayView()->isHidden());
    EXPECT_EQ(cell->overlayView()->mode(), QVCellOverlayViewModeImage);

    // A selected preset that is not editable is left as it is.
    auto selected = cellInWindow<QVPresetCell>(window, pf::Rect::make(70, 0, 60, 80));
    selected->setFeatureItem(preset(0));
    selected->setSelected(true);
    const auto before = selected->overlayView()->backgroundColor();
    selected->enterEditMode();
    EXPECT_EQ(selected->overlayView()->backgroundColor(), before);
    EXPECT_TRUE(selected->isInEditMode());
}

// The deletion band of a user preset: above the clipped container in selection mode, uncovered by
// the thumbnail sliding down in edit mode (0.2 s, easing out) and covered again (0.1 s, easing in).
TEST_F(QVPresetCellTest, TheDeletionBandSlidesInForDeletablePresetsOnly) {
    auto mine = userPreset("Mine");
    ASSERT_TRUE(mine && mine->isDeletable());
    ASSERT_FALSE(preset(0)->isDeletable());

    auto cell = cellInWindow<QVPresetCell>(window, pf::Rect::make(0, 100, 60, 80));
    cell->setFeatureItem(mine);
    window->layoutIfNeeded();
    const pf::Rect container = cell->containerView()->bounds();
    const double band = QVCellDeletionView::preferredVisibleHeight();
    auto deletion = cell->deletionView();
    auto sliding = cell->slidingView();
    EXPECT_EQ(deletion->visibleView()->backgroundColor(), qv_colorForCategory(feature->featureCategory()));
    EXPECT_EQ(cell->targetViewForDeletion(), deletion);
    EXPECT_EQ(sliding->frame(), container);
    EXPECT_EQ(deletion->frame(), pf::Rect::make(0, -band, container.size.width, band));

    const auto presentedTop = [&sliding] { return sliding->layer()->presentationLayer()->frame().minY(); };
    const auto slideTiming = [&sliding]() -> std::pair<double, std::optional<pf::TimingFunction>> {
        for (const auto& key : sliding->layer()->animationKeys())
            if (key.find("position") != std::string::npos) {
                auto animation = sliding->layer()->animationForKey(key);
                return {animation->duration(), animation->timingFunction()};
            }
        return {0, std::nullopt};
    };
    cell->enterEditMode();
    EXPECT_TRUE(cell->isInEditMode());
    EXPECT_EQ(sliding->frame(), pf::Rect::make(0, band, container.size.width, container.size.height));
    EXPECT_EQ(deletion->frame().minY(), 0);
    EXPECT_EQ(
        deletion->visibleView()->convertRectToView(deletion->visibleView()->bounds(), cell->containerView().get()),
        pf::Rect::make(0, 0, container.size.width, band));
    EXPECT_EQ(slideTiming(), std::make_pair(0.2, std::optional<pf::TimingFunction>(
                                                     pf::TimingFunction::named(pf::TimingFunction::Name::EaseOut))));
    advance(0.1);
    // Easing out: more than half of the way in half of the time.
    EXPECT_GT(presentedTop(), band / 2);
    EXPECT_LT(presentedTop(), band);
    advance(0.11);
    EXPECT_DOUBLE_EQ(presentedTop(), band);

    cell->leaveEditMode();
    EXPECT_EQ(sliding->frame(), container);
    EXPECT_EQ(slideTiming(), std::make_pair(0.1, std::optional<pf::TimingFunction>(
                                                     pf::TimingFunction::named(pf::TimingFunction::Name::EaseIn))));
    advance(0.05);
    // Easing in: less than half of the way back in half of the time.
    EXPECT_GT(presentedTop(), band / 2);
    EXPECT_GT(band, presentedTop());
    advance(0.06);
    EXPECT_DOUBLE_EQ(presentedTop(), 0);

    // The deletion request highlights the band until it is refused; reuse returns the cell to
    // selection mode at once, unhighlighted.
    cell->enterEditMode();
    cell->deletionStarted();
    EXPECT_TRUE(deletion->isHighlighted());
    cell->deletionCancelled();
    EXPECT_FALSE(deletion->isHighlighted());
    cell->deletionStarted();
    cell->prepareForReuse();
    window->layoutIfNeeded();
    EXPECT_FALSE(cell->isInEditMode());
    EXPECT_FALSE(deletion->isHighlighted());
    EXPECT_EQ(sliding->frame(), container);
    EXPECT_FALSE(cell->targetViewForDeletion());

    // A built-in preset has no band to tap and is darkened instead of sliding.
    cell->setFeatureItem(preset(0));
    EXPECT_FALSE(cell->targetViewForDeletion());
    cell->enterEditMode();
    window->layoutIfNeeded();
    EXPECT_EQ(sliding->frame(), container);
    EXPECT_FALSE(cell->overlayView()->isHidden());
}

// What the user sees: the band in the category's colour with the delete icon above the thumbnail.
TEST_F(QVPresetCellTest, APresetInEditModeShowsItsBandAboveTheThumbnail) {
    auto mine = userPreset("Mine");
    ASSERT_TRUE(mine);
    mine->setThumbnailRenderer(renderer);
    window->makeKeyAndVisible();
    auto cell = cellInWindow<QVPresetCell>(window, pf::Rect::make(10, 10, 60, 80));
    cell->setFeatureItem(mine);
    drain();
    ASSERT_TRUE(cell->thumbnailImage());
    ASSERT_TRUE(cell->deletionView()->iconView()->image()) << "ThumbnailIconDelete";
    cell->enterEditMode();
    advance(0.3);
    window->layoutIfNeeded();

    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    qvtest::saveScreenshot((*image)->mat(), "preset-cell-edit-mode");
    const double scale = (*image)->mat().cols / window->bounds().width();
    const double band = QVCellDeletionView::preferredVisibleHeight();
    const pf::Rect container = cell->containerView()->convertRectToView(cell->containerView()->bounds(), nullptr);
    auto at = [&](double x, double y) { return qvtest::pixel(**image, int(x * scale), int(y * scale)); };
    const pf::Color c = *qv_colorForCategory(feature->featureCategory());
    const cv::Vec4b expected(cv::saturate_cast<uchar>(c.red * 255), cv::saturate_cast<uchar>(c.green * 255),
                             cv::saturate_cast<uchar>(c.blue * 255), 255);
    // The band's left end, clear of the centred icon, is the category's colour.
    EXPECT_LT(qvtest::channelDistance(at(container.minX() + 2, container.minY() + band / 2), expected), 4);
    // The icon in its middle differs from the band around it.
    int iconPixels = 0;
    const pf::Point mid{container.minX() + container.size.width / 2, container.minY() + band / 2};
    for (double dx = -4; dx <= 4; dx += 1)
        for (double dy = -4; dy <= 4; dy += 1)
            if (qvtest::channelDistance(at(mid.x + dx, mid.y + dy), expected) > 30) ++iconPixels;
    EXPECT_GT(iconPixels, 5);
    // Below the band and the title the photo shows, no longer the band's colour.
    const double photoY = container.minY() + band + qv_cellTitleHeight(*pf::Screen::mainScreen()) + 10;
    EXPECT_GT(qvtest::channelDistance(at(container.minX() + 2, photoY), expected), 30);
}

}  // namespace toolbar_cells_test
}  // namespace
