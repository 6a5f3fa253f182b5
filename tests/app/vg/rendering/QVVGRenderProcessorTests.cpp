#include "app/vg/rendering/QVVGRenderProcessor.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"
#include "MVKit/MVException.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/rendering/QVVGBaseProcessor.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/app/vg/QVVGTestSupport.h"
#include "tests/app/vg/rendering/QVVGRenderingTestSupport.h"

namespace {
namespace vg_render_processor_tests {

using namespace vgrendertest;

// The canvas: the visible content rectangle fills a framebuffer of the given size, `scale`
// framebuffer pixels per view point.
struct Canvas : QVVGVisibleContentRectProvider {
    cv::Rect2d visible;
    cv::Size2d framebuffer;
    double scale = 2;
    cv::Rect2d visibleContentRect() const override { return visible; }
    double contentScaleFactor() const override { return scale; }
    pf::Point convertPointFromContentToView(pf::Point p) const override {
        const double k = framebuffer.width / visible.width / scale;
        return pf::Point{(p.x - visible.x) * k, (p.y - visible.y) * k};
    }
};

std::shared_ptr<QVVGControlObject> control(double x, double y, double w, double h, pf::Color colour) {
    auto object = vgtest::mutableShapeObject(vgtest::frontLayerWithShape(vgtest::shapeWithPath(
        vgtest::polygonPath({{0.05, 0.1}, {0.95, 0.2}, {0.8, 0.95}, {0.1, 0.85}}), colour)));
    object->setQuad(MVQuad::quadFromRect(pf::Rect::make(x, y, w, h)));
    return QVVGControlObject::make(object);
}

struct Scene {
    cv::Mat photo;
    std::shared_ptr<MVTexture> back, mask, output;
    QVVGRenderProcessor::Providers providers;
};

Scene scene(cv::Size size = {160, 120}) {
    Scene s;
    s.photo = photo(size);
    s.back = MVTexture::textureWithImage(s.photo);
    s.mask = MVTexture::textureWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
    s.output = proctest::rgbaTexture(size);
    s.providers = {control(10, 12, 70, 50, pf::Color::rgba(1, 0, 0, 0.8)),
                   control(50, 30, 80, 60, pf::Color::rgba(0, 0.6, 1, 1)),
                   control(30, 60, 60, 40, pf::Color::rgba(1, 1, 0, 0.5))};
    return s;
}

// The objects drawn in the handler's order inside their render quads, on the CPU.
cv::Mat objectsLayer(QVVGRenderProcessor& processor, cv::Size size) {
    auto layer = proctest::rgbaTexture(size);
    layer->clearWithColor(MVVector4{0, 0, 0, 0});
    for (const auto& object : processor.vgObjectsHandler()->objects()) {
        auto vg = std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject();
        vg->invalidateCache();
        vg->renderIntoTexture(*layer, processor.renderQuadForVGObject(*vg), 1);
    }
    return layer->image();
}

class QVVGRenderProcessorTest : public gputest::GPUTest3 {};

// The content output against the same objects composited over the photo by Cairo: with an active
// object (drawn into the output, read back through the mixer) and the others from the cache, in
// the normal mode and in multiply at half opacity.
TEST_F(QVVGRenderProcessorTest, TheContentOutputIsTheObjectsCompositedOverThePhoto) {
    Scene s = scene();
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {300, 200});
    processor->vgObjectsHandler()->useAsActiveObject(processor->vgObjectsHandler()->objects()[1]);
    EXPECT_EQ(processor->indexOfActiveVGObject(), 1u);
    EXPECT_EQ(processor->objectPermutation(), (std::vector<std::uint64_t>{0, 2, 1}));

    struct Case {
        QVVGObjectBlendMode mode;
        double opacity;
        cairo_operator_t op;
    };
    for (const Case& c : {Case{QVVGObjectBlendMode(QVVGObjectBlendModeNormal), 1.0, CAIRO_OPERATOR_OVER},
                          Case{QVVGObjectBlendMode(QVVGObjectBlendModeMultiply), 0.5, CAIRO_OPERATOR_MULTIPLY}}) {
        processor->setGlobalBlendMode(c.mode);
        processor->setGlobalOpacity(c.opacity);
        processor->process();
        EXPECT_EQ(processor->lastRenderMode(), QVVGRenderModeContent);
        const cv::Mat layer = objectsLayer(*processor, s.photo.size());
        auto target = cairoSurfaceWithImage(s.photo);
        auto source = cairoSurfaceWithImage(layer);
        cairo_t* cr = cairo_create(target.get());
        cairo_set_operator(cr, c.op);
        cairo_set_source_surface(cr, source.get(), 0, 0);
        cairo_paint_with_alpha(cr, c.opacity);
        cairo_destroy(cr);
        const cv::Mat expected = imageWithCairoSurface(target.get());
        const ImageDifference d = imageDifference(s.output->image(), expected, 3);
        EXPECT_LE(d.maximum, 6) << c.mode.value();
        EXPECT_LE(d.pixelsAbove, s.photo.size().area() / 200) << c.mode.value();
        // Something was drawn: the output differs from the photo.
        EXPECT_GT(imageDifference(s.output->image(), s.photo, 10).pixelsAbove, 1000);
    }
}

// The inactive cache, redrawn whole, holds exactly the objects but the active one, as Cairo draws
// them over a cleared texture: nothing of an object that became active stays behind.
TEST_F(QVVGRenderProcessorTest, TheRedrawnInactiveCacheHoldsExactlyTheInactiveObjects) {
    Scene s = scene();
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {300, 200});
    const auto objects = processor->vgObjectsHandler()->objects();
    for (const std::size_t active : {std::size_t(2), std::size_t(0), std::size_t(1)}) {
        processor->vgObjectsHandler()->useAsActiveObject(objects[active]);
        processor->setNeedsRerendingInactiveObjects();
        processor->process();
        auto expected = proctest::rgbaTexture(s.photo.size());
        expected->clearWithColor(MVVector4{0, 0, 0, 0});
        for (const auto& object : processor->vgObjectsHandler()->objects()) {
            if (object == objects[active]) continue;
            auto vg = std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject();
            vg->renderIntoTexture(*expected, processor->renderQuadForVGObject(*vg), 1);
        }
        const cv::Mat cache = processor->inactiveContentResTexture()->image();
        EXPECT_GT(cv::countNonZero(cache.reshape(1)), 1000) << active;
        EXPECT_EQ(cv::norm(cache, expected->image(), cv::NORM_INF), 0) << "active object " << active;
    }
}

TEST_F(QVVGRenderProcessorTest, WithoutObjectsOrWithoutAnActiveObjectTheLayersStayTransparent) {
    Scene s = scene();
    auto empty = QVVGRenderProcessor::make(s.back, s.mask, s.output, {}, {300, 200});
    EXPECT_TRUE(empty->objectPermutation().empty());
    EXPECT_TRUE(empty->objectModificationModels().empty());
    EXPECT_EQ(empty->indexOfActiveVGObject(), QVVGRenderProcessor::npos);
    empty->process();
    EXPECT_EQ(imageDifference(s.output->image(), s.photo, 0).pixelsAbove, 0);

    auto canvas = std::make_shared<Canvas>();
    canvas->visible = cv::Rect2d(0, 0, 160, 120);
    canvas->framebuffer = cv::Size2d(320, 240);
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {320, 240});
    processor->setVisibleContentRectProvider(canvas);
    EXPECT_EQ(processor->indexOfActiveVGObject(), QVVGRenderProcessor::npos);
    proctest::drawnOnScreen(*processor, cv::Size(320, 240), canvas->visible);
    EXPECT_EQ(processor->lastRenderMode(), QVVGRenderModeScreenSimple);
    EXPECT_EQ(cv::countNonZero(processor->screenResFront()->image().reshape(1)), 0);
    EXPECT_GT(cv::countNonZero(processor->inactiveScreenResTexture()->image().reshape(1)), 0);
}

// The inactive objects drawn by Cairo into a texture of `size` that covers `rect` of the content,
// as the screen cache should hold them.
cv::Mat inactiveLayerOver(QVVGRenderProcessor& processor, const std::shared_ptr<pf::Object>& active, cv::Size size,
                          const cv::Rect2d& rect) {
    auto layer = proctest::rgbaTexture(size);
    layer->clearWithColor(MVVector4{0, 0, 0, 0});
    const double k = size.width / rect.width;
    for (const auto& object : processor.vgObjectsHandler()->objects()) {
        if (object == active) continue;
        auto vg = std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject();
        MVQuadCorners corners = processor.renderQuadForVGObject(*vg)->corners();
        for (auto& c : corners) c = pf::Point{(c.x - rect.x) * k, (c.y - rect.y) * k};
        vg->renderIntoTexture(*layer, MVQuad::safeQuadWithCorners(corners), k);
    }
    return layer->image();
}

// Screen frames draw the inactive objects at the framebuffer's size over the content rectangle
// the frame shows, and never the content-resolution cache: anew when the selection changes the
// inactive set and when the rectangle moves (a zoom), not when a frame shows the same. The frame
// then equals the content output scaled to the screen, but for the objects' edges, which the
// screen cache draws sharper.
TEST_F(QVVGRenderProcessorTest, ScreenFramesDrawTheInactiveObjectsAtScreenSizeOverTheRectangleShown) {
    Scene s = scene();
    const cv::Size framebuffer(320, 240);
    auto canvas = std::make_shared<Canvas>();
    canvas->visible = cv::Rect2d(0, 0, 160, 120);
    canvas->framebuffer = cv::Size2d(framebuffer);
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, canvas->framebuffer);
    processor->setVisibleContentRectProvider(canvas);
    const auto objects = processor->vgObjectsHandler()->objects();
    auto expectCacheFor = [&](const std::shared_ptr<pf::Object>& active, const cv::Rect2d& rect, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(processor->inactiveScreenResRect(), rect);
        EXPECT_EQ(processor->screenResMixerProcessor()->middleRect(), rect);
        const cv::Mat cache = processor->inactiveScreenResTexture()->image();
        EXPECT_GT(cv::countNonZero(cache.reshape(1)), 1000);
        EXPECT_EQ(cv::norm(cache, inactiveLayerOver(*processor, active, cache.size(), rect), cv::NORM_INF), 0);
    };

    processor->vgObjectsHandler()->useAsActiveObject(objects[1]);
    proctest::drawnOnScreen(*processor, framebuffer, canvas->visible);
    expectCacheFor(objects[1], canvas->visible, "first frame");
    EXPECT_EQ(cv::countNonZero(processor->inactiveContentResTexture()->image().reshape(1)), 0)
        << "a screen frame drew the content-resolution cache";

    // Another selection: the object that was active joins the cache, the new one leaves it.
    processor->vgObjectsHandler()->useAsActiveObject(objects[2]);
    ASSERT_TRUE(processor->rerenderInactiveVGObjects());
    proctest::drawnOnScreen(*processor, framebuffer, canvas->visible);
    expectCacheFor(objects[2], canvas->visible, "after a selection");

    // A frame of the same rectangle keeps the cache; a zoom draws it anew for the rectangle shown.
    processor->inactiveScreenResTexture()->clearWithColor(MVVector4{0, 0, 0, 0});
    proctest::drawnOnScreen(*processor, framebuffer, canvas->visible);
    EXPECT_EQ(cv::countNonZero(processor->inactiveScreenResTexture()->image().reshape(1)), 0) << "redrawn unasked";
    canvas->visible = cv::Rect2d(40, 30, 80, 60);
    proctest::drawnOnScreen(*processor, framebuffer, canvas->visible);
    expectCacheFor(objects[2], canvas->visible, "zoomed in");

    // Shown pixel for pixel, the frame is the content output.
    const cv::Size photoSize = s.photo.size();
    canvas->visible = cv::Rect2d(0, 0, photoSize.width, photoSize.height);
    canvas->framebuffer = cv::Size2d(photoSize);
    canvas->scale = 1;
    processor->setMvViewFramebufferSize(canvas->framebuffer);
    cv::Mat shown;
    cv::flip(proctest::drawnOnScreen(*processor, photoSize, canvas->visible), shown, 0);
    expectCacheFor(objects[2], canvas->visible, "pixel for pixel");
    processor->process();
    const ImageDifference d = imageDifference(shown, s.output->image(), 1);
    EXPECT_EQ(d.pixelsAbove, 0) << "max " << d.maximum;
    EXPECT_GT(imageDifference(shown, s.photo, 10).pixelsAbove, 1000) << "the frame shows no objects";
}

// A screen frame that shows the photo at a quarter of its pixels reads it filtered: fine noise
// comes out as its area average (what OpenCV's area resize gives), not as the few texels a
// sampler would hit, which show as a moire on fine lines. A later change of the photo shows too.
TEST_F(QVVGRenderProcessorTest, AReducedScreenFrameShowsThePhotoFiltered) {
    const cv::Size size(640, 480), shownSize(160, 120);
    cv::Mat noise(size, CV_8UC1);
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat photo;
    cv::cvtColor(noise, photo, cv::COLOR_GRAY2RGBA);
    auto back = MVTexture::textureWithImage(photo);
    auto mask = MVTexture::textureWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
    auto output = proctest::rgbaTexture(size);
    auto processor = QVVGRenderProcessor::make(back, mask, output, {}, cv::Size2d(shownSize));
    auto canvas = std::make_shared<Canvas>();
    canvas->visible = cv::Rect2d(0, 0, size.width, size.height);
    canvas->framebuffer = cv::Size2d(shownSize);
    processor->setVisibleContentRectProvider(canvas);

    auto meanDistanceToAreaAverage = [&](const cv::Mat& source) {
        cv::Mat shown, grey, expected, difference;
        cv::flip(proctest::drawnOnScreen(*processor, shownSize, canvas->visible), shown, 0);
        cv::cvtColor(shown, grey, cv::COLOR_RGBA2GRAY);
        cv::resize(source, expected, shownSize, 0, 0, cv::INTER_AREA);
        cv::absdiff(grey, expected, difference);
        return cv::mean(difference)[0];
    };
    // Texels skipped would leave the noise's own spread (about 37 grey levels from the average
    // for two texels of sixteen); filtered, only rounding and the levels' own rounding are left.
    EXPECT_LT(meanDistanceToAreaAverage(noise), 3);

    back->clearWithColor(MVVector4{0.25f, 0.25f, 0.25f, 1});
    EXPECT_LT(meanDistanceToAreaAverage(cv::Mat(size, CV_8UC1, cv::Scalar(64))), 1.5) << "the changed photo";
}

// The simple screen front quad keeps the framebuffer's aspect ratio and covers the visible
// rectangle; an active object whose on-screen corners are no valid quad is not drawn.
TEST_F(QVVGRenderProcessorTest, TheScreenFrontQuadCoversTheVisibleRectangle) {
    Scene s = scene({100, 50});
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {750, 1334});
    auto canvas = std::make_shared<Canvas>();
    canvas->visible = cv::Rect2d(0, 0, 1000, 500);
    canvas->framebuffer = cv::Size2d(750, 1334);
    processor->setVisibleContentRectProvider(canvas);
    processor->vgObjectsHandler()->useAsActiveObject(processor->vgObjectsHandler()->objects()[0]);
    processor->processToFramebufferWithSize({750, 1334}, canvas->visible);
    const MVQuadCorners expected = {pf::Point{0, -639.5}, pf::Point{1000, -639.5}, pf::Point{1000, 1139.5},
                                    pf::Point{0, 1139.5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(processor->screenResMixerProcessor()->frontQuad()->corners()[i].x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(processor->screenResMixerProcessor()->frontQuad()->corners()[i].y, expected[i].y) << i;
    }
    EXPECT_GT(cv::countNonZero(processor->screenResFront()->image().reshape(1)), 0);

    // A canvas that folds every point onto one: nothing is drawn on that frame.
    struct Folding : Canvas {
        pf::Point convertPointFromContentToView(pf::Point) const override { return {3, 3}; }
    };
    auto folding = std::make_shared<Folding>();
    folding->visible = canvas->visible;
    folding->framebuffer = canvas->framebuffer;
    processor->setVisibleContentRectProvider(folding);
    processor->processToFramebufferWithSize({750, 1334}, canvas->visible);
    EXPECT_EQ(cv::countNonZero(processor->screenResFront()->image().reshape(1)), 0);
}

TEST_F(QVVGRenderProcessorTest, AComplexActiveObjectIsPreviewedOnceAndMovedUntilAFullQualityFrameIsAskedFor) {
    Scene s = scene();
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {320, 240});
    auto canvas = std::make_shared<Canvas>();
    canvas->visible = cv::Rect2d(0, 0, 160, 120);
    canvas->framebuffer = cv::Size2d(320, 240);
    processor->setVisibleContentRectProvider(canvas);
    auto active = s.providers[2];
    active->vgObject()->computeComplexity();
    active->vgObject()->setStrokeWidth(2);
    processor->vgObjectsHandler()->useAsActiveObject(processor->vgObjectsHandler()->objects()[2]);
    auto frame = [&] { processor->processToFramebufferWithSize({320, 240}, canvas->visible); };

    frame();
    EXPECT_EQ(processor->lastRenderMode(), QVVGRenderModeScreenComplex);
    EXPECT_FALSE(processor->rerenderActiveVGObject());
    EXPECT_EQ(active->vgObject()->strokeWidth(), 2);  // put back after the preview
    const cv::Mat preview = processor->screenResFront()->image();
    EXPECT_GT(cv::countNonZero(preview.reshape(1)), 0);
    EXPECT_TRUE(processor->screenResMixerProcessor()->frontQuad()->isEqual(
        *processor->renderQuadForVGObject(*active->vgObject())));

    // A drag moves only the front quad: the preview is not drawn again.
    active->vgObject()->setQuad(active->vgObject()->quad()->copyWithTranslation({7, -3}));
    frame();
    EXPECT_EQ(imageDifference(processor->screenResFront()->image(), preview, 0).pixelsAbove, 0);
    EXPECT_TRUE(processor->screenResMixerProcessor()->frontQuad()->isEqual(
        *processor->renderQuadForVGObject(*active->vgObject())));

    // One frame at full quality, then the preview again.
    processor->setNoPreviewRendering(true);
    frame();
    EXPECT_EQ(processor->lastRenderMode(), QVVGRenderModeScreenComplexNoPreview);
    EXPECT_FALSE(processor->noPreviewRendering());
    EXPECT_TRUE(processor->rerenderActiveVGObject());
    frame();
    EXPECT_EQ(processor->lastRenderMode(), QVVGRenderModeScreenComplex);
    EXPECT_FALSE(processor->rerenderActiveVGObject());
}

// Stored orders and models that do not fit are refused and the current state kept.
TEST_F(QVVGRenderProcessorTest, StoredOrdersAndModelsAreCheckedBeforeTheyAreApplied) {
    Scene s = scene();
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {320, 240});
    ASSERT_TRUE(processor->setValueForKey(pf::Value(pf::Array{2u, 0u, 1u}), "objectPermutation").ok());
    const std::vector<std::uint64_t> order = {2, 0, 1};
    EXPECT_EQ(processor->objectPermutation(), order);
    // The handler holds copies that share the providers' objects.
    EXPECT_NE(processor->vgObjectsHandler()->objects()[0], s.providers[2]);

    struct OrderCase {
        const char* what;
        pf::Array order;
    };
    for (const OrderCase& c : std::vector<OrderCase>{{"short", {0u, 1u}},
                                                     {"long", {0u, 1u, 2u, 0u}},
                                                     {"out of range", {0u, 1u, 3u}},
                                                     {"repeated", {0u, 1u, 1u}},
                                                     {"negative", {0, -1, 2}},
                                                     {"not a number", {0u, "1", 2u}}}) {
        EXPECT_NO_THROW(processor->setObjectPermutation(c.order)) << c.what;
        EXPECT_EQ(processor->objectPermutation(), order) << c.what;
    }

    const auto models = processor->objectModificationModels();
    auto moved = std::dynamic_pointer_cast<QVVGObject>(s.providers[0]->vgObject()->copy());
    moved->setQuad(MVQuad::quadFromRect(pf::Rect::make(1, 2, 30, 20)));
    moved->setShadowOpacity(0.5);
    const auto movedModel = QVVGObjectModificationModel::modelFromVGObject(*moved);
    struct ModelCase {
        const char* what;
        pf::Array models;
    };
    const auto quadModel = QVQuadModel::modelFromVGObject(*moved);
    for (const ModelCase& c : std::vector<ModelCase>{
             {"short", {movedModel, models[1]}},
             {"wrong class", {movedModel, models[1], quadModel}},
             {"incomplete", {movedModel, models[1], std::make_shared<QVVGObjectModificationModel>()}},
             {"not an object", {movedModel, models[1], 4}}}) {
        EXPECT_NO_THROW(processor->setObjectModificationModels(c.models)) << c.what;
        EXPECT_DOUBLE_EQ(s.providers[0]->vgObject()->quad()->corners()[0].x, 10) << c.what;
        EXPECT_EQ(s.providers[0]->vgObject()->shadowOpacity(), 0) << c.what;
    }
    // A stored input model with a bad order is refused in that key and the rest applies.
    pf::Dictionary stored = processor->inputModel();
    stored.set("objectPermutation", pf::Value(pf::Array{0u, 0u, 0u}));
    stored.set("objectModificationModels", pf::Value(pf::Array{movedModel, models[1], models[2]}));
    EXPECT_NO_THROW(processor->setInputModel(stored));
    EXPECT_EQ(processor->objectPermutation(), order);
    EXPECT_DOUBLE_EQ(s.providers[0]->vgObject()->quad()->corners()[0].x, 1);
    EXPECT_EQ(s.providers[0]->vgObject()->shadowOpacity(), 0.5);
    // The control objects follow their objects' quads.
    for (const auto& object : processor->vgObjectsHandler()->objects()) {
        auto c = std::dynamic_pointer_cast<QVVGControlObject>(object);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(c->quad()->corners()[i].x, c->vgObject()->quad()->corners()[i].x);
            EXPECT_DOUBLE_EQ(c->quad()->corners()[i].y, c->vgObject()->quad()->corners()[i].y);
        }
    }
    // Back to the defaults.
    processor->resetInputModel();
    EXPECT_EQ(processor->objectPermutation(), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_DOUBLE_EQ(s.providers[0]->vgObject()->quad()->corners()[0].x, 10);
}

// A mask colour, blend mode and opacity set before the first processing reach the overlay and the
// mixers that the first processing makes.
TEST_F(QVVGRenderProcessorTest, SettingsMadeBeforeTheFirstProcessingAreKept) {
    Scene s = scene();
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {320, 240});
    EXPECT_FALSE(processor->hasBeenLazilyInitialized());
    processor->setMaskColor(MVVector4{0, 1, 0, 0.25f});
    processor->setGlobalBlendMode(QVVGObjectBlendMode(QVVGObjectBlendModeScreen));
    processor->setGlobalOpacity(0.4);
    EXPECT_THROW(processor->setGlobalOpacity(1.2), MVInvalidArgumentException);
    processor->process();
    ASSERT_TRUE(processor->hasBeenLazilyInitialized());
    EXPECT_EQ(processor->overlayProcessor()->maskColor(), (MVVector4{0, 1, 0, 0.25f}));
    for (const auto& mixer : {processor->contentResMixerProcessor(), processor->screenResMixerProcessor()}) {
        EXPECT_EQ(mixer->blendMode(), static_cast<std::uint64_t>(QVVGObjectBlendModeScreen));
        EXPECT_EQ(mixer->opacity(), 0.4);
    }
    EXPECT_TRUE(processor->contentResMixerProcessor()->useLastFragData());
    EXPECT_FALSE(processor->screenResMixerProcessor()->useLastFragData());
}

// A new processor over the same textures and framebuffer size takes the previous one's textures,
// mixers and global settings; another size takes nothing.
TEST_F(QVVGRenderProcessorTest, ANewProcessorTakesOverTheResourcesOfThePreviousOneWhenTheyFit) {
    Scene s = scene();
    auto first = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {320, 240});
    first->setGlobalOpacity(0.7);
    first->process();
    const auto mixer = first->contentResMixerProcessor();
    const auto cache = first->inactiveContentResTexture();

    QVVGRenderProcessor::Providers fewer(s.providers.begin(), s.providers.begin() + 2);
    auto second = QVVGRenderProcessor::make(s.back, s.mask, s.output, fewer, {320, 240}, first);
    EXPECT_EQ(second->contentResMixerProcessor(), mixer);
    EXPECT_EQ(second->inactiveContentResTexture(), cache);
    EXPECT_FALSE(first->hasBeenLazilyInitialized());
    EXPECT_EQ(second->globalOpacity(), 0.7);
    EXPECT_TRUE(second->rerenderInactiveVGObjects());
    second->process();
    const cv::Mat layer = objectsLayer(*second, s.photo.size());
    EXPECT_GT(cv::countNonZero(layer.reshape(1)), 0);

    auto third = QVVGRenderProcessor::make(s.back, s.mask, s.output, fewer, {640, 480}, second);
    EXPECT_FALSE(third->hasBeenLazilyInitialized());
    EXPECT_TRUE(second->hasBeenLazilyInitialized());
    EXPECT_EQ(third->globalOpacity(), 0.7);
    auto fourth = QVVGRenderProcessor::make(s.back, s.mask, proctest::rgbaTexture({160, 120}), fewer, {320, 240}, second);
    EXPECT_FALSE(fourth->hasBeenLazilyInitialized());

    // A framebuffer size change after the set-up remakes the screen front and mixer, keeping the
    // mixer's settings, and re-renders the active object.
    const auto screenMixer = second->screenResMixerProcessor();
    proctest::drawnOnScreen(*second, cv::Size(320, 240), cv::Rect2d(0, 0, 160, 120));
    second->setMvViewFramebufferSize({200, 100});
    EXPECT_NE(second->screenResMixerProcessor(), screenMixer);
    EXPECT_EQ(second->screenResFront()->size(), cv::Size2d(200, 100));
    EXPECT_EQ(second->screenResMixerProcessor()->opacity(), 0.7);
    EXPECT_TRUE(second->rerenderActiveVGObject());
    EXPECT_THROW(second->setMvViewFramebufferSize({0, 100}), MVInvalidArgumentException);
}

// The GL state an owner leaves around the processor changes nothing of what it draws: the content
// output and a screen frame are the same under every hostile ambient state.
TEST_F(QVVGRenderProcessorTest, TheAmbientGLStateChangesNothing) {
    Scene s = scene();
    auto canvas = std::make_shared<Canvas>();
    canvas->visible = cv::Rect2d(0, 0, 160, 120);
    canvas->framebuffer = cv::Size2d(320, 240);
    auto processor = QVVGRenderProcessor::make(s.back, s.mask, s.output, s.providers, {320, 240});
    processor->setVisibleContentRectProvider(canvas);
    processor->vgObjectsHandler()->useAsActiveObject(processor->vgObjectsHandler()->objects()[1]);
    processor->setGlobalBlendMode(QVVGObjectBlendMode(QVVGObjectBlendModeOverlay));
    processor->process();
    const cv::Mat content = s.output->image();
    const cv::Mat cache = processor->inactiveContentResTexture()->image();
    const cv::Mat screen = proctest::drawnOnScreen(*processor, cv::Size(320, 240), canvas->visible);
    for (const auto& ambient : drawertest::hostileAmbientStates()) {
        SCOPED_TRACE(ambient.name);
        ambient.set(*context);
        processor->setNeedsRerendingAllObjects();
        processor->process();
        EXPECT_EQ(imageDifference(processor->inactiveContentResTexture()->image(), cache, 0).pixelsAbove, 0);
        EXPECT_EQ(imageDifference(s.output->image(), content, 0).pixelsAbove, 0);
        processor->setNeedsRerendingAllObjects();
        EXPECT_EQ(imageDifference(proctest::drawnOnScreen(*processor, cv::Size(320, 240), canvas->visible), screen, 0)
                      .pixelsAbove,
                  0);
    }
}

}  // namespace vg_render_processor_tests
}  // namespace
