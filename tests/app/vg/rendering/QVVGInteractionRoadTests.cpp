// The road of the vector screens under the fingers: a decal and a text over a photograph as the
// feature processor's control objects, selected, dragged, turned and pinched by synthetic touches
// through the application's interaction facade with its validator and snappers; each gesture an
// undoable change of the processor's input model; the accepted image the objects over the photo.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/feature/views/MVViewCoordinates.h"
#include "app/interaction/facade/QVObjectInteractionFacade.h"
#include "app/interaction/indication/QVObjectSnapIndicationOverlay.h"
#include "app/interaction/snapping/QVObjectSnapperFactory.h"
#include "app/interaction/validation/QVTransformationValidator.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/app/interaction/InteractionTestSupport.h"
#include "tests/app/vg/rendering/QVVGRenderingTestSupport.h"

namespace {
namespace vg_interaction_road_tests {

using namespace vgrendertest;

// The screen's part: delegate, validator and snappers of the facade, and the undo of each gesture
// as the processor's input model before and after it.
class VectorScreen : public QVObjectInteractionDelegate,
                     public QVObjectTransformationValidatorProvider,
                     public QVObjectSnapperProvider {
public:
    void objectWillBeSelected(const std::shared_ptr<pf::Object>&) override {}
    // The selected object becomes the processor's active object, as a feature screen makes it.
    void objectSelected(const std::shared_ptr<pf::Object>& object) override {
        processor->vgObjectsHandler()->useAsActiveObject(object);
    }
    void objectWillBeDeselected(const std::shared_ptr<pf::Object>&) override {}
    void objectDeselected(const std::shared_ptr<pf::Object>&) override {
        // Passing null leaves the processor without an active object, so a deselection undoes what
        // the selection above set.
        processor->vgObjectsHandler()->useAsActiveObject(nullptr);
    }
    // The snapshot is taken before the gesture changes anything. It has to wait in a member until
    // the end callback, because the model can no longer be read in its old state by then.
    void objectTransformationWillBegin() override { before = processor->inputModel(); }
    void objectTransformationBegan() override {}
    void objectTransformed() override { ++steps; }
    // One entry is pushed per finished gesture, whatever the number of moves in it, so the test
    // can count gestures by the size of the history.
    void objectTransformationEnded() override { history.push_back({before, processor->inputModel()}); }
    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override {
        return validator;
    }
    std::vector<std::shared_ptr<pf::Object>> objectSnappers() override { return snappers; }

    std::shared_ptr<QVVGFeatureProcessor> processor;
    std::shared_ptr<QVObjectTransformationValidation> validator;
    std::vector<std::shared_ptr<pf::Object>> snappers;
    pf::Dictionary before;
    // Oldest gesture first; first is the input model before the gesture and second the one after
    // it. Undo walks it backwards, redo forwards.
    std::vector<std::pair<pf::Dictionary, pf::Dictionary>> history;
    int steps = 0;
};

class QVVGInteractionRoadTest : public interactiontest::CanvasTest {
protected:
    void SetUp() override {
        // The base runs first because the canvas and window it provides are used further down.
        CanvasTest::SetUp();
        QVVGRegisterClasses();
        photoImage = photo({400, 300});
        back = MVTexture::textureWithImage(photoImage);
        // cv::Mat takes rows before columns, so 300, 400 here is the same size as the {400, 300}
        // of the photo and the output.
        mask = MVTexture::textureWithImage(cv::Mat(300, 400, CV_8UC4, cv::Scalar::all(255)));
        output = proctest::rgbaTexture({400, 300});

        QVVGObjectLoader loader;
        auto decal = loader.vgObjectFromModel(QVVGObjectModel(
            std::make_shared<QVVGShapeImportModel>("DecalNested", QVVGObjectType(QVVGObjectTypeMutableShape)), nullptr,
            nullptr));
        // A fatal assertion leaves SetUp at once, so the result is not dereferenced when loading
        // failed; the test body is then skipped, but TearDown still runs.
        ASSERT_TRUE(decal.ok()) << decal.error().debugDescription();
        (*decal)->setQuad(MVQuad::quadFromRect(pf::Rect::make(30, 30, 100, 100 / (*decal)->aspectRatio())));
        auto text = loader.vgObjectFromModel(QVVGObjectModel(
            std::make_shared<QVVGTextImportModel>("Arial", std::string("Road"), 0, 0, 1), nullptr, nullptr));
        ASSERT_TRUE(text.ok()) << text.error().debugDescription();
        (*text)->setQuad(MVQuad::quadFromRect(pf::Rect::make(230, 190, 120, 120 / (*text)->aspectRatio())));
        for (const auto& object : {*decal, *text}) object->computeComplexity();
        decalObject = *decal;
        textObject = *text;
        // The order of the list matters: the decal gets index 0 and the text index 1, which the
        // test expects as the active index after its tap. The control objects wrap the same
        // objects the fixture keeps, so the test can read the quads directly.
        screen->processor = QVVGFeatureProcessor::make(
            back, mask, output, {QVVGControlObject::make(decalObject), QVVGControlObject::make(textObject)},
            {750, 1334}, nullptr);
        screen->validator = QVTransformationValidator::make(canvas);
        QVObjectSnapperFactory factory(canvas);
        screen->snappers = {
            factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter)),
            factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90))};

        marks = QVObjectSnapIndicationOverlay::make(window->bounds(), qv_coordinateSystemInfoOfMVView(canvas));
        window->addSubview(marks);
        facade = QVObjectInteractionFacade::make(canvas, marks, window, 1);
        // This is the same handler on which the screen sets the active object, so the facade and
        // the processor work on one set of objects.
        facade->setObjectsHandler(screen->processor->vgObjectsHandler());
        facade->setDelegate(screen);
        facade->setValidatorProvider(screen);
        facade->setObjectSnapperProvider(screen);
        // Activated last, once the handler, delegate, validator and snappers are all in place.
        activate(facade);
    }
    void TearDown() override {
        facade.reset();
        // The overlay is still null when SetUp stopped at one of its assertions, hence the check.
        if (marks) marks->removeFromSuperview();
        CanvasTest::TearDown();
    }
    pf::Point viewPoint(pf::Point content) const { return convertPointFromContentToView(*canvas, content); }
    void moveFinger(pf::Point from, pf::Point to, int steps) {
        // Starts at 1, since the finger already rests at the starting point, and ends at exactly
        // the target. With 40 steps the first move covers one fortieth of the way, and a frame
        // runs after each move.
        for (int i = 1; i <= steps; ++i) {
            touches.touchMove(1, from + (to - from) * (double(i) / steps));
            frame();
        }
    }
    pf::Point textCentre() const { return textObject->quad()->center(); }

    cv::Mat photoImage;
    std::shared_ptr<MVTexture> back, mask, output;
    std::shared_ptr<QVVGObject> decalObject, textObject;
    std::shared_ptr<VectorScreen> screen = std::make_shared<VectorScreen>();
    std::shared_ptr<QVObjectSnapIndicationOverlay> marks;
    std::shared_ptr<QVObjectInteractionFacade> facade;
};

// Distance in radians to the nearest multiple of a quarter turn, for either sign. For 1.5 the
// quotient is about 0.95, rounds to 1, and the result is about 0.07. An angle of 0 also gives 0,
// so a small result alone does not prove that a turn took place.
double quarterDeviation(double angle) {
    const double quarter = std::numbers::pi / 2;
    return std::abs(angle - std::round(angle / quarter) * quarter);
}

TEST_F(QVVGInteractionRoadTest, TheTextIsSelectedMovedTurnedAndPinchedUndoneRedoneAndAccepted) {
    auto& processor = *screen->processor;
    // A tap on the text selects it: it becomes the active object.
    touches.tap(viewPoint(textCentre()));
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_TRUE(facade->hasSelectedObjects());
    EXPECT_EQ(processor.indexOfActiveVGObject(), 1u);
    EXPECT_EQ(canvas->navigationMode(), 4u);
    // A copy, not a reference, because the gestures change the quad and the undo is compared with
    // these corners.
    const MVQuadCorners start = textObject->quad()->corners();

    // A drag onto the vertical centre line (x = 200): the vector object itself takes the snapped
    // quad, and the line's marks show while the finger is down.
    const double k = 400 / pf::distance(viewPoint({0, 0}), viewPoint({400, 0}));  // content per point
    const pf::Point from = viewPoint(textCentre());
    // The text starts centred at x = 290 and the finger aims for 202, two content units beside the
    // line, so reaching 200 can only come from the snap. Dividing by k turns content distances
    // into view points.
    const pf::Point to = from + pf::Point{(202 - textCentre().x) / k, -30 / k};
    touches.touchDown(1, from);
    frame();
    moveFinger(from, to, 40);
    EXPECT_NEAR(textCentre().x, 200, 1e-4) << "snapped onto the centre line";
    EXPECT_FALSE(marks->snapModules().empty());
    touches.touchUp(1);
    frame();
    EXPECT_TRUE(marks->snapModules().empty());
    // Exactly one entry also shows that the selecting tap recorded no change of its own.
    ASSERT_EQ(screen->history.size(), 1u);
    const pf::Point dragged = textCentre();

    // A turn of nearly a quarter lands on the quarter turn, about the fingers' middle.
    const pf::Point pivot = viewPoint(textCentre());
    touches.touchesDown({{1, pivot + pf::Point{-50, 0}}, {2, pivot + pf::Point{50, 0}}});
    frame();
    for (int i = 1; i <= 16; ++i) {
        // Each step adds about 5.4 degrees and the last one reaches 87, so the remaining 3 degrees
        // are left to the angle snapper. The arm stays 50 points long, which keeps the finger
        // distance constant and the gesture free of scaling.
        const double a = 87.0 / 16 * i * std::numbers::pi / 180;
        const pf::Point arm{50 * std::cos(a), 50 * std::sin(a)};
        touches.touchesMove({{1, pivot - arm}, {2, pivot + arm}});
        frame();
    }
    touches.touchesUp({1, 2});
    frame();
    const auto& c = textObject->quad()->corners();
    EXPECT_LT(quarterDeviation(std::atan2(c[1].y - c[0].y, c[1].x - c[0].x)), 1e-5);
    // Rules out an unturned text, which would pass the check above with an angle near 0; a quarter
    // turn is about 1.57.
    EXPECT_GT(std::abs(std::atan2(c[1].y - c[0].y, c[1].x - c[0].x)), 1);
    ASSERT_EQ(screen->history.size(), 2u);

    // A pinch grows it by about a half.
    const double longBefore = textObject->quad()->maximalEdgeLength();
    const pf::Point middle = viewPoint(textCentre());
    touches.touchesDown({{1, middle + pf::Point{0, -30}}, {2, middle + pf::Point{0, 30}}});
    frame();
    for (int i = 1; i <= 12; ++i) {
        // The half distance grows from 30 to 45 points, a ratio of 1.5, while the fingers stay on
        // one vertical line around a fixed middle. The check below asks only for 1.3.
        const double d = 30 + 15.0 * i / 12;
        touches.touchesMove({{1, middle + pf::Point{0, -d}}, {2, middle + pf::Point{0, d}}});
        frame();
    }
    touches.touchesUp({1, 2});
    frame();
    EXPECT_GT(textObject->quad()->maximalEdgeLength(), longBefore * 1.3);
    ASSERT_EQ(screen->history.size(), 3u);
    const MVQuadCorners finalCorners = textObject->quad()->corners();

    // Undo of every gesture restores the processor's input model from before it; redo the one after.
    for (std::size_t i = screen->history.size(); i > 0; --i) processor.setInputModel(screen->history[i - 1].first);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(textObject->quad()->corners()[j].x, start[j].x, 1e-3) << "undone, corner " << j;
        EXPECT_NEAR(textObject->quad()->corners()[j].y, start[j].y, 1e-3) << "undone, corner " << j;
    }
    processor.setInputModel(screen->history[0].second);
    EXPECT_NEAR(textCentre().x, dragged.x, 1e-3) << "the drag redone";
    // Replays the later states in order and ends on the one after the pinch, which is also what
    // gets rendered below.
    for (const auto& step : screen->history) processor.setInputModel(step.second);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(textObject->quad()->corners()[j].x, finalCorners[j].x, 1e-3) << "redone, corner " << j;
        EXPECT_NEAR(textObject->quad()->corners()[j].y, finalCorners[j].y, 1e-3) << "redone, corner " << j;
    }

    // Accept: the content output is the objects, in their drawing order, over the photo.
    processor.process();
    auto layer = proctest::rgbaTexture({400, 300});
    // The layer must start fully transparent, so that the photo shows wherever no object is drawn.
    layer->clearWithColor(MVVector4{0, 0, 0, 0});
    for (const auto& object : processor.vgObjectsHandler()->objects()) {
        auto vg = std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject();
        // Drops cached drawing first, so the reference is rendered anew at the quad the processor
        // gives for this object.
        vg->invalidateCache();
        vg->renderIntoTexture(*layer, processor.renderQuadForVGObject(*vg), 1);
    }
    auto target = cairoSurfaceWithImage(photoImage);
    auto source = cairoSurfaceWithImage(layer->image());
    cairo_t* cr = cairo_create(target.get());
    cairo_set_source_surface(cr, source.get(), 0, 0);
    // With cairo's default operator this blends the layer over the photo already in the target.
    cairo_paint(cr);
    cairo_destroy(cr);
    // The reference is composed by cairo, apart from the processor's own output, so small
    // differences are tolerated: at most 300 of the 120000 pixels may exceed the threshold.
    const ImageDifference d = imageDifference(output->image(), imageWithCairoSurface(target.get()), 3);
    EXPECT_LE(d.maximum, 6);
    EXPECT_LE(d.pixelsAbove, 300);
    // Guards against a match in which no object was drawn at all: the output must differ visibly
    // from the bare photo.
    EXPECT_GT(imageDifference(output->image(), photoImage, 10).pixelsAbove, 500);
}

}  // namespace vg_interaction_road_tests
}  // namespace
