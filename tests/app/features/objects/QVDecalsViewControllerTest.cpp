// The Decals screen in an offscreen window over a real photograph: stickers picked from its model
// load in the background and land in the insertion region, or in the selected sticker's place;
// quick picks add only the last; clones keep their offset across undo and redo at another zoom;
// every structural change is one undo step, and undo back to the start leaves no stickers.
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/features/objects/QVDecalsViewController.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "MVEngine/view/MVViewNavigationView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/app/vg/rendering/QVVGRenderingTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace {
namespace QVDecalsViewControllerTest_ {

class DecalsObjectModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>()); }
};

class QVDecalsScreenTest : public qvtest::FeatureScreenTest<QVDecalsViewController> {
protected:
    void SetUp() override {
        QVObjectsFeaturesRegisterClasses();
        qvtest::FeatureScreenTest<QVDecalsViewController>::SetUp();
        pf::Injector::defaultInjector()->addModule(objectModule);
    }
    void TearDown() override {
        qvtest::FeatureScreenTest<QVDecalsViewController>::TearDown();
        pf::Injector::defaultInjector()->removeModule(objectModule);
    }
    cv::Size photoSize() const override { return cv::Size(401, 301); }
    void open() {
        screen = std::make_shared<QVDecalsViewController>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    // A sticker picked as the toolbars pick it.
    void pick(const std::string& sticker) {
        auto& toolbars = *screen->toolbarsViewController();
        if (screen->selectedCategory() != screen->model()->itemForKeyPath("Decals"))
            toolbars.selectItem(screen->model()->itemForKeyPath("Decals"), true, true);
        screen->decalsItemSelected(screen->model()->itemForKeyPath("Decals." + sticker));
    }
    // Until no load is in flight.
    bool settle() {
        const bool settled = pf::RunLoop::main()->runUntil([&] { return !screen->vgObjectRequestOperation(); }, 20);
        frame();
        return settled;
    }
    std::shared_ptr<QVVGFeatureProcessor> processor() const { return screen->featureProcessor(); }
    std::vector<std::string> identifiers() const {
        std::vector<std::string> names;
        for (const auto& model : screen->objectModels()) names.push_back(model->importModel()->identifier());
        return names;
    }
    std::vector<std::shared_ptr<QVVGObjectModel>> models() const { return screen->objectModels(); }
    static void expectCorners(const MVQuadCorners& actual, const MVQuadCorners& expected, double tolerance,
                              const std::string& what) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << what << ", corner " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << what << ", corner " << i;
        }
    }
    std::shared_ptr<DecalsObjectModule> objectModule = std::make_shared<DecalsObjectModule>();
};

// The Mask category paints the mask, always available on this screen: Wipe and Apply take the
// canvas for it with their brushes.
TEST_F(QVDecalsScreenTest, TheMaskCategoryWipesAndApplies) {
    open();
    auto maskCategory = std::dynamic_pointer_cast<QVFeatureMaskCategory>(screen->model()->itemForKeyPath("Mask"));
    ASSERT_TRUE(maskCategory) << "no Mask category";
    ASSERT_TRUE(screen->maskBehavior());
    EXPECT_TRUE(screen->maskBehavior()->isEnabled());
    auto& bars = *screen->toolbarsViewController();
    bars.selectItem(maskCategory, true, true);
    for (const auto& [keyPath, mode] : {std::pair<const char*, std::uint64_t>{"Mask.Wipe", screen->wipeBrushMode()},
                                        std::pair<const char*, std::uint64_t>{"Mask.Apply", screen->applyBrushMode()}}) {
        bars.selectItem(screen->model()->itemForKeyPath(keyPath), true, true);
        EXPECT_EQ(screen->interactionBehavior()->activeBehavior(),
                  std::static_pointer_cast<QVFeatureInteractionProvider>(screen->maskBehavior()))
            << keyPath;
        EXPECT_EQ(screen->maskBehavior()->brushMode(), mode) << keyPath;
    }
}

TEST_F(QVDecalsScreenTest, APickLandsInTheInsertionRegionSelectedAsOneUndoStep) {
    open();
    ASSERT_TRUE(processor());
    EXPECT_TRUE(models().empty()) << "Decals starts without stickers";
    EXPECT_TRUE(screen->isMaskEnabled());
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemAdd));
    EXPECT_FALSE(screen->supportsPerspective());
    EXPECT_FALSE(screen->supportsOpacity());

    pick("Heart");
    EXPECT_TRUE(screen->vgObjectRequestOperation()) << "the sticker loads in the background";
    ASSERT_TRUE(settle());
    ASSERT_EQ(identifiers(), std::vector<std::string>{"DecalHeart"});
    auto object = screen->selectedVGObject();
    ASSERT_TRUE(object) << "the new sticker is selected";
    EXPECT_TRUE(screen->objectSelectionHandler()->hasSelectedObjects());
    EXPECT_FALSE(screen->stateBar()->isItemHidden(QVStateBarItemAdd));
    EXPECT_FALSE(screen->stateBar()->isItemHidden(QVStateBarItemTrash));
    EXPECT_TRUE(screen->supportsPerspective());
    EXPECT_TRUE(screen->supportsOpacity());
    EXPECT_TRUE(screen->supportsStrokeOpacity()) << "a shape";
    EXPECT_FALSE(screen->supportsCharacterSpacing()) << "not a text";
    const pf::Rect region = screen->insertionRegionProvider()->recommendedInsertionRegionForVGObjectOfType(
        object->importModel()->type(), object->aspectRatio());
    expectCorners(object->quad()->corners(), MVQuad::quadFromRect(region)->corners(), 1e-3, "inserted");
    // The highlighting frame outlines the selected sticker.
    ASSERT_TRUE(screen->highlightingView()->quad());
    expectCorners(screen->highlightingView()->quad()->corners(), object->quad()->corners(), 1e-3, "highlighted");

    // Picking the selected sticker again loads nothing and records nothing.
    pick("Heart");
    EXPECT_FALSE(screen->vgObjectRequestOperation());

    auto& undo = *screen->featureUndoBehavior();
    ASSERT_TRUE(undo.canUndo());
    ASSERT_TRUE(undo.undo().ok());
    frame();
    EXPECT_TRUE(models().empty()) << "undone back to the start: no stickers";
    EXPECT_FALSE(screen->selectedVGObject());
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.redo().ok());
    frame();
    ASSERT_EQ(identifiers(), std::vector<std::string>{"DecalHeart"});
    expectCorners(models()[0]->spatialModel()->corners(), MVQuad::quadFromRect(region)->corners(), 1e-3, "redone");
}

// The replaced sticker's quad against OpenCV: the unit-height rectangle of the new aspect ratio,
// centred in the unit square, mapped by the homography that takes the unit square onto the
// selected sticker's (perspective) quad.
TEST_F(QVDecalsScreenTest, APickReplacesTheSelectedStickerInItsPlaceAndAppearance) {
    open();
    pick("Heart");
    ASSERT_TRUE(settle());
    auto heart = screen->selectedVGObject();
    ASSERT_TRUE(heart);
    // The heart put in perspective and made half transparent.
    const MVQuadCorners distorted{pf::Point{100, 60}, pf::Point{260, 80}, pf::Point{250, 230}, pf::Point{90, 200}};
    ASSERT_TRUE(QVQuadModel(distorted).applyToVGObject(*heart).ok());
    processor()->setOpacity(0.5);
    ASSERT_TRUE(heart);
    const MVQuadCorners selectedCorners = heart->quad()->corners();

    pick("Tall");
    ASSERT_TRUE(settle());
    ASSERT_EQ(identifiers(), std::vector<std::string>{"DecalTall"}) << "replaced at its index";
    auto tall = screen->selectedVGObject();
    ASSERT_TRUE(tall);
    EXPECT_DOUBLE_EQ(tall->opacity(), 0.5) << "the appearance of the replaced sticker";

    const double r = tall->aspectRatio() / heart->aspectRatio();
    std::vector<cv::Point2f> unit{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, target;
    for (const auto& c : selectedCorners) target.emplace_back(float(c.x), float(c.y));
    const cv::Mat homography = cv::getPerspectiveTransform(unit, target);
    std::vector<cv::Point2f> rect{{float(0.5 - 0.5 * r), 0}, {float(0.5 + 0.5 * r), 0}, {float(0.5 + 0.5 * r), 1},
                                  {float(0.5 - 0.5 * r), 1}},
        expected;
    cv::perspectiveTransform(rect, expected, homography);
    MVQuadCorners reference;
    for (int i = 0; i < 4; ++i) reference[i] = pf::Point{expected[i].x, expected[i].y};
    expectCorners(tall->quad()->corners(), reference, 1e-2, "aspect-adapted quad");

    // One Replace step: undo brings the heart back (as the history recorded it), redo the tall one
    // in its adapted place.
    const MVQuadCorners replaced = tall->quad()->corners();
    ASSERT_TRUE(screen->featureUndoBehavior()->undo().ok());
    frame();
    ASSERT_EQ(identifiers(), std::vector<std::string>{"DecalHeart"});
    ASSERT_TRUE(screen->featureUndoBehavior()->redo().ok());
    frame();
    ASSERT_EQ(identifiers(), std::vector<std::string>{"DecalTall"});
    expectCorners(models()[0]->spatialModel()->corners(), replaced, 1e-3, "redone replace");
}

// A cancelled load's failure arrives on the main queue after the next load has started: it must
// not forget that load, or a third pick would not cancel it and two stickers would land.
TEST_F(QVDecalsScreenTest, OfQuickPicksOnlyTheLastLands) {
    open();
    for (int round = 0; round < 3; ++round) {
        pick("Ring");
        auto first = screen->vgObjectRequestOperation();
        pick("Nested");
        auto second = screen->vgObjectRequestOperation();
        ASSERT_TRUE(first && second);
        ASSERT_NE(first, second);
        // The first load's cancellation is delivered.
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return first->isFinished(); }, 20));
        pf::RunLoop::main()->runUntilIdle();
        if (screen->vgObjectRequestOperation()) {
            EXPECT_EQ(screen->vgObjectRequestOperation(), second) << "a stale failure cleared the current load";
        }
        // The second pick lands only if it finished before the third: the third cancels it otherwise.
        const std::size_t landedBefore = identifiers().size();
        pick("Tall");
        ASSERT_TRUE(settle());
        // A second pick that landed first is selected, so the third replaces it: one object either
        // way, and one step per pick that landed.
        ASSERT_EQ(identifiers(), std::vector<std::string>{"DecalTall"});
        // Start again from an empty screen.
        std::size_t steps = 0;
        for (; screen->featureUndoBehavior()->canUndo(); ++steps) ASSERT_TRUE(screen->featureUndoBehavior()->undo().ok());
        frame();
        ASSERT_TRUE(models().empty());
        EXPECT_EQ(steps, landedBefore + 1) << "only the last of the quick picks is added";
    }
}

TEST_F(QVDecalsScreenTest, ACloneKeepsItsOffsetWhenRedoneAtAnotherZoom) {
    open();
    pick("Ring");
    ASSERT_TRUE(settle());
    const MVQuadCorners original = screen->selectedVGObject()->quad()->corners();
    const pf::Point offset = screen->cloneOffset();
    EXPECT_GT(offset.x, 0);
    EXPECT_NEAR(offset.x, offset.y, 1e-9);
    screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemAdd);
    frame();
    ASSERT_EQ(identifiers(), (std::vector<std::string>{"DecalRing", "DecalRing"}));
    MVQuadCorners shifted = original;
    for (auto& corner : shifted) corner = pf::Point{corner.x + offset.x, corner.y + offset.y};
    expectCorners(models()[1]->spatialModel()->corners(), shifted, 1e-4, "clone");
    EXPECT_EQ(processor()->indexOfActiveVGObject(), 1u) << "the clone is selected";

    // Zoomed in three times, the clone is undone and redone: it lands where it landed.
    const cv::Rect2d visible = screen->mvView()->visibleContentRect();
    screen->mvView()->navigationView()->zoomToRect(
        cv::Rect2d(visible.x + visible.width / 3, visible.y + visible.height / 3, visible.width / 3, visible.height / 3),
        false);
    frame();
    ASSERT_GT(std::abs(screen->cloneOffset().x - offset.x), 0.1) << "the zoom changes the offset of a new clone";
    ASSERT_TRUE(screen->featureUndoBehavior()->undo().ok());
    frame();
    ASSERT_EQ(models().size(), 1u);
    ASSERT_TRUE(screen->featureUndoBehavior()->redo().ok());
    frame();
    ASSERT_EQ(models().size(), 2u);
    expectCorners(models()[1]->spatialModel()->corners(), shifted, 1e-4, "redone clone");
}

TEST_F(QVDecalsScreenTest, TrashDeletesTheSelectedStickerAndDeselectionHidesAdd) {
    open();
    pick("Heart");
    ASSERT_TRUE(settle());
    screen->deselectSelectedVGObject();
    frame();
    EXPECT_FALSE(screen->selectedVGObject());
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemAdd));
    // Delete with nothing selected records nothing.
    screen->deleteSelectedVGObject();
    EXPECT_EQ(models().size(), 1u);
    screen->objectSelectionHandler()->selectObject(processor()->vgObjectsHandler()->objects().back());
    frame();
    EXPECT_FALSE(screen->stateBar()->isItemHidden(QVStateBarItemAdd));
    screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemTrash);
    frame();
    EXPECT_TRUE(models().empty());
    EXPECT_FALSE(screen->selectedVGObject());
    ASSERT_TRUE(screen->featureUndoBehavior()->undo().ok());
    frame();
    EXPECT_EQ(identifiers(), std::vector<std::string>{"DecalHeart"});
}

// Add and undo draw the canvas with the screen pass and leave the full-size result alone: the
// texture keeps the picture last asked for. Asked for, the result shows the objects as they stand;
// after the undo it is again the one of before the Add.
TEST_F(QVDecalsScreenTest, TheFullSizeResultIsRenderedOnlyWhenAskedForAndShowsTheObjectsAsTheyStand) {
    open();
    pick("Heart");
    ASSERT_TRUE(settle());
    const auto& target = screen->featureTextureTarget();
    const cv::Mat oneHeart = screen->featureTexture()->image().clone();
    EXPECT_FALSE(screen->featureTextureBehindScreen());

    screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemAdd);
    frame();
    ASSERT_EQ(models().size(), 2u);
    EXPECT_TRUE(screen->featureTextureBehindScreen());
    EXPECT_EQ(cv::norm(target->image(), oneHeart, cv::NORM_INF), 0) << "Add rendered the full-size result unasked";
    const cv::Mat twoHearts = screen->featureTexture()->image().clone();
    EXPECT_FALSE(screen->featureTextureBehindScreen());
    EXPECT_GT(cv::norm(twoHearts, oneHeart, cv::NORM_INF), 0) << "the clone is in the result";

    // The undo takes the clone away (the clone's selection is no step of its own).
    ASSERT_TRUE(screen->featureUndoBehavior()->undo().ok());
    frame();
    ASSERT_EQ(models().size(), 1u);
    EXPECT_TRUE(screen->featureTextureBehindScreen());
    EXPECT_EQ(cv::norm(target->image(), twoHearts, cv::NORM_INF), 0)
        << "the undo rendered the full-size result unasked";
    EXPECT_EQ(cv::norm(screen->featureTexture()->image(), oneHeart, cv::NORM_INF), 0);
}

// A photo larger than the canvas shows it, as a camera's is.
class QVDecalsLargePhotoScreenTest : public QVDecalsScreenTest {
protected:
    cv::Size photoSize() const override { return cv::Size(1601, 1201); }
};

// The photo with the stickers drawn over it by Cairo at full size, in the handler's order.
cv::Mat stickersOverPhoto(QVVGFeatureProcessor& processor, const cv::Mat& photo) {
    auto layer = proctest::rgbaTexture(photo.size());
    layer->clearWithColor(MVVector4{0, 0, 0, 0});
    for (const auto& object : processor.vgObjectsHandler()->objects()) {
        auto vg = std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject();
        vg->renderIntoTexture(*layer, processor.renderQuadForVGObject(*vg), 1);
    }
    auto target = vgrendertest::cairoSurfaceWithImage(photo);
    auto source = vgrendertest::cairoSurfaceWithImage(layer->image());
    cairo_t* cr = cairo_create(target.get());
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return vgrendertest::imageWithCairoSurface(target.get());
}

// After an Add, a selection and an undo, each drawn on the canvas at the canvas's size, the frame
// is the full-size result as a filtered reduction shows it (each screen pixel about the average of
// the result's pixels it covers), but at the stickers' edges, which the screen draws at its own
// resolution. The full-size result, asked for as accept asks for it, shows the stickers as they
// stand, as Cairo draws them over the photo.
TEST_F(QVDecalsLargePhotoScreenTest, AfterAddSelectionAndUndoTheCanvasShowsTheFullSizeResultScaled) {
    open();
    for (const char* sticker : {"Heart", "Ring"}) {
        screen->deselectSelectedVGObject();
        pick(sticker);
        ASSERT_TRUE(settle()) << sticker;
    }
    ASSERT_EQ(models().size(), 2u);
    const cv::Size framebuffer(screen->mvView()->framebufferSize());
    const cv::Rect2d visible = screen->mvView()->visibleContentRect();
    ASSERT_GT(visible.width / framebuffer.width, 1.5) << "the canvas does not scale the photo down";
    // Screen pixel centres in the photo's pixel-index coordinates.
    const double sx = visible.width / framebuffer.width, sy = visible.height / framebuffer.height;
    const cv::Matx23d toPhoto(sx, 0, visible.x + 0.5 * sx - 0.5, 0, sy, visible.y + 0.5 * sy - 0.5);
    cv::Mat onPhoto(framebuffer, CV_8U, cv::Scalar(0));
    for (int y = 0; y < framebuffer.height; ++y)
        for (int x = 0; x < framebuffer.width; ++x) {
            const double px = toPhoto(0, 0) * x + toPhoto(0, 2), py = toPhoto(1, 1) * y + toPhoto(1, 2);
            onPhoto.at<std::uint8_t>(y, x) = px >= 1 && py >= 1 && px <= photo.cols - 2 && py <= photo.rows - 2;
        }
    const int shownPixels = cv::countNonZero(onPhoto);

    auto expectCanvasShowsResult = [&](const char* step) {
        SCOPED_TRACE(step);
        cv::Mat shown;
        cv::flip(proctest::drawnOnScreen(*processor(), framebuffer, visible), shown, 0);
        const cv::Mat full = screen->featureTexture()->image();
        // The result reduced by area averaging (OpenCV's), then placed: screen pixel x shows the
        // reduced pixel x + visible.x / sx.
        cv::Mat reduced, scaled;
        cv::resize(full, reduced, cv::Size(), 1 / sx, 1 / sy, cv::INTER_AREA);
        const cv::Matx23d toReduced(1, 0, visible.x / sx, 0, 1, visible.y / sy);
        cv::warpAffine(reduced, scaled, toReduced, framebuffer, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
        cv::Mat difference, largest;
        cv::absdiff(shown, scaled, difference);
        cv::extractChannel(difference, largest, 0);
        for (int c = 1; c < 4; ++c) {
            cv::Mat channel;
            cv::extractChannel(difference, channel, c);
            largest = cv::max(largest, channel);
        }
        largest.setTo(0, onPhoto == 0);
        // The canvas's reduced levels are not OpenCV's area average: about a level apart on
        // average, more at the stickers' edges, which the screen draws at its own resolution.
        EXPECT_LE(cv::sum(largest)[0] / shownPixels, 2) << "mean difference in levels";
        EXPECT_LE(cv::countNonZero(largest > 8), shownPixels / 50) << "pixels more than eight levels off";

        const vgrendertest::ImageDifference d = vgrendertest::imageDifference(full, stickersOverPhoto(*processor(), photo), 2);
        EXPECT_EQ(d.pixelsAbove, 0) << "the full-size result, max " << d.maximum;
    };

    screen->stateBarViewItemPressed(*screen->stateBar(), QVStateBarItemAdd);
    frame();
    ASSERT_EQ(models().size(), 3u);
    expectCanvasShowsResult("Add");

    ASSERT_TRUE(screen->featureUndoBehavior()->undo().ok());
    frame();
    ASSERT_EQ(models().size(), 2u);
    expectCanvasShowsResult("undo");

    const auto first = processor()->vgObjectsHandler()->objects().front();
    screen->objectSelectionHandler()->selectObject(first);
    frame();
    ASSERT_EQ(processor()->activeObject(), first);
    expectCanvasShowsResult("selection");
}

}  // namespace QVDecalsViewControllerTest_
}  // namespace

