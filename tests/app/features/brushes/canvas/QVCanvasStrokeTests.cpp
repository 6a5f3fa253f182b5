/*
 * Checks the records that a canvas hands out while a stroke is drawn, and the elements in them
 * that say which areas were painted. Each record is made from the one before it: begin, any number
 * of continuations, then end, after which going on is an error. Elements hold a rotated rect in
 * normalized content coordinates together with their view, and turn it into view points by the
 * view's current zoom. The fixture puts a real view in a window, so expected positions can be
 * worked out from its visible content rectangle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/features/brushes/canvas/QVCanvasStroke.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace canvasstroketest {

// A canvas over the whole 375 × 667 window at two pixels a point, showing a 400 × 300 photograph.
class QVCanvasStrokeTests : public qvtest::UITest {
protected:
    // The context has to be current before the photograph is uploaded as a texture. The frame at
    // the end lets the view settle before a test asks for its visible rectangle.
    void SetUp() override {
        context = qvtest::makeCurrentScreenContext();
        ASSERT_TRUE(context);
        window->makeKeyAndVisible();
        canvas = MVView::make(window->bounds());
        window->addSubview(canvas);
        canvas->setupWithContext(context,
                                 MVMMTexture::makeWithImage(qvtest::fixturePhotoRGBA("photos/building.jpg", {400, 300})));
        advance(1.0 / 60);
    }
    // The context is given up last, since releasing the canvas and the base class's own clean-up
    // may still free GL objects.
    void TearDown() override {
        canvas->removeFromSuperview();
        canvas.reset();
        qvtest::UITest::TearDown();
        MVGLContext::setCurrentContext(nullptr);
    }
    // The reference: a content pixel in window points through the visible content rectangle,
    // which fills the 750 × 1334 framebuffer.
    pf::Point viewPoint(double contentX, double contentY) const {
        // Dividing by 2 turns framebuffer pixels into points. A content x at the left edge of the
        // visible rectangle gives 0, and one at the right edge gives 750 / 2 = 375, the window's
        // width.
        const cv::Rect2d visible = canvas->visibleContentRect();
        return {(contentX - visible.x) * 750 / (2 * visible.width), (contentY - visible.y) * 1334 / (2 * visible.height)};
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<MVView> canvas;
};

}  // namespace canvasstroketest

using canvasstroketest::QVCanvasStrokeTests;

// Follows one stroke through five records: one begin, three continuations and one end.
TEST_F(QVCanvasStrokeTests, OneStrokesRecordsShareItsIdentifierAndCarryOnlyTheirOwnAreas) {
    auto began = QVCanvasStroke::beginStrokeWithView(canvas);
    std::vector<std::shared_ptr<QVCanvasStroke>> records = {began};
    // The second batch is empty and still has to give a record. The third holds the same square
    // twice as two separate objects, so it shows that repeated areas are found by value and not by
    // address.
    const std::vector<std::shared_ptr<MVRotatedRect>> batches[] = {
        {MVRotatedRect::squareWithCenter({0.2, 0.3}, 0.05, 0.4), MVRotatedRect::squareWithCenter({0.25, 0.3}, 0.05, 0.4)},
        {},
        {MVRotatedRect::squareWithCenter({0.6, 0.5}, 0.1, 0), MVRotatedRect::squareWithCenter({0.6, 0.5}, 0.1, 0)},
    };
    for (const auto& batch : batches) records.push_back(QVCanvasStroke::continueStroke(*records.back(), batch));
    records.push_back(QVCanvasStroke::endStroke(*records.back()));

    // State 0 is the begin, 1 a continuation and 2 the end. The counts cover each batch alone and
    // do not add up, and the doubled square counts once.
    const std::vector<std::uint64_t> states = {0, 1, 1, 1, 2};
    const std::vector<std::size_t> counts = {0, 2, 0, 1, 0};
    ASSERT_EQ(records.size(), states.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]->uuid(), began->uuid()) << i;
        EXPECT_EQ(records[i]->state(), states[i]) << i;
        EXPECT_EQ(records[i]->elements().size(), counts[i]) << i;
        EXPECT_EQ(records[i]->mvView(), canvas);
    }
    // The identifier belongs to the stroke and not to the view: a second begin on the same canvas
    // gets a new one.
    EXPECT_NE(QVCanvasStroke::beginStrokeWithView(canvas)->uuid(), began->uuid());
    // A long batch, every dab twice: each area once, in the order first given.
    std::vector<std::shared_ptr<MVRotatedRect>> many;
    for (int i = 0; i < 3000; ++i) many.push_back(MVRotatedRect::squareWithCenter({i / 3000.0, 0.5}, 0.01, 0));
    for (int i = 0; i < 3000; ++i) many.push_back(MVRotatedRect::squareWithCenter({i / 3000.0, 0.5}, 0.01, 0));
    // Continues from the first record, which already has a successor, so a record can be continued
    // more than once. Of the 6000 rects given, 3000 remain, and element 1234 still has its centre
    // at 1234 / 3000.
    auto longBatch = QVCanvasStroke::continueStroke(*began, many);
    ASSERT_EQ(longBatch->canvasStrokeElements().size(), 3000u);
    EXPECT_EQ(longBatch->canvasStrokeElements()[1234]->rotatedRect()->center().x, 1234 / 3000.0);
    // An earlier record stays as it was handed out.
    EXPECT_EQ(records[1]->state(), QVUserInteractionStateChanged);
    EXPECT_EQ(records[1]->elements()[0]->view(), canvas);

    // The last record is the ended one. The batch itself is valid, so the state alone is the
    // reason for the refusal.
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>([&] { QVCanvasStroke::continueStroke(*records.back(), batches[0]); }),
                    "Can not continue a stroke after it was ended");
}

TEST_F(QVCanvasStrokeTests, AnElementsBoundingRectIsItsAreaInTheViewAtTheCurrentZoom) {
    // The whole content: the view rectangle the content occupies.
    QVCanvasStrokeElement whole(*MVRotatedRect::rect(pf::Rect{{0, 0}, {1, 1}}), canvas);
    // The normalized rect from 0 to 1 covers the whole 400 × 300 photograph, so its corners are
    // the content's corners.
    const pf::Point topLeft = viewPoint(0, 0), bottomRight = viewPoint(400, 300);
    EXPECT_NEAR(whole.boundingRect().origin.x, topLeft.x, 1e-6);
    EXPECT_NEAR(whole.boundingRect().origin.y, topLeft.y, 1e-6);
    EXPECT_NEAR(whole.boundingRect().size.width, bottomRight.x - topLeft.x, 1e-6);
    EXPECT_NEAR(whole.boundingRect().size.height, bottomRight.y - topLeft.y, 1e-6);

    // A turned dab: the bounding rect of its corners.
    QVCanvasStrokeElement turned(*MVRotatedRect::squareWithCenter({0.5, 0.5}, 0.1, M_PI / 4), canvas);
    // Half the diagonal of a square with side 0.1, about 0.0707, because a square turned by 45
    // degrees reaches furthest along its diagonals.
    const double half = 0.1 * std::sqrt(2.0) / 2;
    // Sizes are measured against the content's width on both axes, so the vertical reach is also
    // multiplied by 400 and not by 300. That is about 28.3 pixels each way, and the left corner
    // lies near x = 200 - 28.3 = 171.7.
    const pf::Point from = viewPoint((0.5 - half) * 400, 0.5 * 300 - half * 400);
    const pf::Point to = viewPoint((0.5 + half) * 400, 0.5 * 300 + half * 400);
    EXPECT_NEAR(turned.boundingRect().origin.x, from.x, 0.01);
    EXPECT_NEAR(turned.boundingRect().size.width, to.x - from.x, 0.01);
    EXPECT_GT(turned.boundingRect().size.height, 0);
}

TEST_F(QVCanvasStrokeTests, ElementsAreEqualForTheSameViewAndEqualRects) {
    auto rect = MVRotatedRect::squareWithCenter({0.4, 0.4}, 0.02, 1);
    // The second element is built from a copy, so the rects can only be equal by their values.
    // Equal elements must also have equal hashes, or hashed collections would keep both.
    QVCanvasStrokeElement a(*rect, canvas), b(*rect->copy(), canvas);
    EXPECT_TRUE(a.isEqualToCanvasStrokeElement(b));
    EXPECT_EQ(a.hash(), b.hash());
    QVCanvasStrokeElement moved(*MVRotatedRect::squareWithCenter({0.41, 0.4}, 0.02, 1), canvas);
    EXPECT_FALSE(a.isEqualToCanvasStrokeElement(moved));
    // This view has the same size as the canvas and the element gets the very same rect, so the
    // view's identity is the only difference.
    auto other = MVView::make(pf::Rect{{0, 0}, {375, 667}});
    other->setupWithContext(context, MVMMTexture::makeWithImage(cv::Mat(300, 400, CV_8UC4, cv::Scalar::all(255))));
    QVCanvasStrokeElement elsewhere(*rect, other);
    EXPECT_FALSE(a.isEqualToCanvasStrokeElement(elsewhere));
}
