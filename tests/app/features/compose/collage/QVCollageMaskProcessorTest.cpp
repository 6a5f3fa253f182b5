#include "app/features/compose/collage/QVCollageMaskProcessor.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace collage_mask_tests {

std::vector<cv::Point> roundedPolygon(const MVQuad& quad) {
    std::vector<cv::Point> points;
    for (const auto& c : quad.corners()) points.emplace_back(int(std::round(c.x)), int(std::round(c.y)));
    return points;
}

// A 3 × 2 grid of a 600 × 400 collage with a slanted middle separator, and a 15-cell layout.
std::vector<std::shared_ptr<const MVQuad>> slantedGrid() {
    return {
        std::make_shared<MVQuad>(MVQuadCorners{{{0, 0}, {220, 0}, {180, 200}, {0, 200}}}),
        std::make_shared<MVQuad>(MVQuadCorners{{{220, 0}, {600, 0}, {600, 200}, {180, 200}}}),
        MVQuad::quadFromRect(pf::Rect::make(0, 200, 200, 200)),
        MVQuad::quadFromRect(pf::Rect::make(200, 200, 200, 200)),
        MVQuad::quadFromRect(pf::Rect::make(400, 200, 200, 200)),
    };
}

std::vector<std::shared_ptr<const MVQuad>> stripes(int count, double width, double height) {
    std::vector<std::shared_ptr<const MVQuad>> quads;
    for (int i = 0; i < count; ++i)
        quads.push_back(MVQuad::quadFromRect(pf::Rect::make(i * width / count, 0, width / count, height)));
    return quads;
}

class QVCollageMaskProcessorTest : public gputest::GPUTest3 {
protected:
    std::shared_ptr<QVCollageMaskProcessor> makeProcessor(std::vector<std::shared_ptr<const MVQuad>> quads,
                                                          cv::Size size = {600, 400}) {
        return std::make_shared<QVCollageMaskProcessor>(MVTexture::byteRedTextureWithSize(cv::Size2d(size)),
                                                        std::move(quads));
    }
};

// The cell map is cv::fillPoly of the rounded cell quads without antialiasing, cell i at 10·i
// and 255 outside, whatever the separator width, roundness and blank flags.
TEST_F(QVCollageMaskProcessorTest, TheCellMapMatchesFillPolyExactly) {
    for (auto quads : {slantedGrid(), stripes(15, 600, 300)}) {
        auto processor = makeProcessor(quads);
        processor->setSeparatorWidth(7);
        processor->setSeparatorCornerRoundness(1);
        processor->setImageQuadAsBlank(true, 1);
        processor->process();
        cv::Mat expected(400, 600, CV_8UC1, cv::Scalar(255));
        for (std::size_t i = 0; i < quads.size(); ++i)
            cv::fillPoly(expected, std::vector<std::vector<cv::Point>>{roundedPolygon(*quads[i])},
                         cv::Scalar(double(10 * i)), cv::LINE_8);
        cv::Mat map = processor->mappingTexture()->image();
        ASSERT_EQ(map.type(), CV_8UC1);
        cv::Mat diff;
        cv::absdiff(map, expected, diff);
        // Cairo and OpenCV may disagree on which side of a slanted edge a pixel centre lies; only
        // pixels on an edge may differ, and by one cell's key.
        cv::Mat edges;
        cv::Canny(expected, edges, 1, 1);
        cv::dilate(edges, edges, cv::Mat());
        diff.setTo(0, edges);
        EXPECT_EQ(cv::countNonZero(diff), 0);
        EXPECT_EQ(map.at<uchar>(300, 500), quads.size() == 5 ? 40 : 255);
        if (quads.size() == 15) {
            EXPECT_EQ(map.at<uchar>(100, 590), 140);
        }
    }
}

// Each tight corner lies the rounded separator width inside its cell before the pull towards the
// centre (cv::pointPolygonTest with distances); the separator mask is fillPoly of the tight quads
// away from their edges: black photo cells, grey blank cells, white margin and separators.
TEST_F(QVCollageMaskProcessorTest, TheSeparatorMaskMatchesTheTightQuads) {
    auto quads = slantedGrid();
    auto processor = makeProcessor(quads);
    processor->setSeparatorWidth(9.5);  // rounds to 10
    processor->setBlankOpacity(0.7);
    processor->setImageQuadAsBlank(true, 3);
    processor->process();
    EXPECT_EQ(processor->roundedSeparatorWidth(), 10);

    cv::Mat expected(400, 600, CV_8UC1, cv::Scalar(255));
    for (std::size_t i = 0; i < quads.size(); ++i) {
        auto tight = processor->tightImageQuadPathForIndex(i);
        std::vector<cv::Point2f> outline;
        for (const auto& c : quads[i]->corners()) outline.emplace_back(float(c.x), float(c.y));
        for (const auto& c : tight->corners()) {
            // Undo the pull towards the centre: the inset corner lies 10 pixels inside the cell.
            const cv::Point2f inset(float(300 + (c.x - 300) * 620 / 600), float(200 + (c.y - 200) * 420 / 400));
            EXPECT_NEAR(cv::pointPolygonTest(outline, inset, true), 10, 1e-3) << i;
        }
        cv::fillPoly(expected, std::vector<std::vector<cv::Point>>{roundedPolygon(*tight)},
                     cv::Scalar(i == 3 ? 0.7 * 255 : 0), cv::LINE_8);
    }
    // The margin is as wide as the gaps: 2 · 10 · 600/620 on the left of the first cell.
    EXPECT_NEAR(processor->tightImageQuadPathForIndex(0)->v0().x, 2 * 600.0 * 10 / 620, 1e-9);
    EXPECT_NEAR(processor->tightImageQuadPathForIndex(3)->v0().x - processor->tightImageQuadPathForIndex(2)->v1().x,
                2 * 600.0 * 10 / 620, 1e-9);
    cv::Mat mask = processor->output()->image();
    cv::Mat diff;
    cv::absdiff(mask, expected, diff);
    cv::Mat edges;
    cv::Canny(expected, edges, 1, 1);
    cv::dilate(edges, edges, cv::Mat(), {-1, -1}, 2);
    diff.setTo(0, edges);
    EXPECT_LE(cv::norm(diff, cv::NORM_INF), 1);
    EXPECT_EQ(mask.at<uchar>(300, 300), 179);
    EXPECT_EQ(mask.at<uchar>(100, 100), 0);
    EXPECT_EQ(mask.at<uchar>(200, 100), 255);
}

// Width 0.4 draws as 0 (the cells themselves, no antialiasing: exactly fillPoly), 0.5 as 1;
// roundness 1 rounds each corner by half the tight quad's shorter side.
TEST_F(QVCollageMaskProcessorTest, WidthRoundingAndRoundness) {
    auto quads = stripes(3, 600, 400);
    auto processor = makeProcessor(quads);
    processor->setSeparatorWidth(0.4);
    processor->process();
    cv::Mat mask = processor->output()->image();
    EXPECT_EQ(cv::countNonZero(mask), 0);
    EXPECT_EQ(processor->tightImageQuadPathForIndex(1)->corners(), quads[1]->corners());

    processor->setSeparatorWidth(0.5);
    EXPECT_EQ(processor->roundedSeparatorWidth(), 1);
    processor->setSeparatorCornerRoundness(1);
    processor->process();
    mask = processor->output()->image();
    const double radius = processor->tightImageQuadRadiusForIndex(0);
    const pf::Rect tight = processor->tightImageQuadPathForIndex(0)->boundingRect();
    EXPECT_DOUBLE_EQ(radius, std::min(tight.size.width, tight.size.height) / 2);
    // A corner rounded by a radius of about 100 leaves the cell's corner region white.
    EXPECT_EQ(mask.at<uchar>(5, 5), 255);
    EXPECT_EQ(mask.at<uchar>(200, 100), 0);
}

// Blank cells at opacity 1 are as white as the separators; resetting clears the flags and the
// opacity. Redrawing happens only after a change.
TEST_F(QVCollageMaskProcessorTest, RedrawsOnlyAfterAChange) {
    auto processor = makeProcessor(stripes(2, 600, 400));
    processor->setImageQuadAsBlank(true, 0);
    processor->process();
    EXPECT_EQ(processor->output()->image().at<uchar>(200, 150), 255);
    processor->process();
    processor->setImageQuadAsBlank(true, 0);
    processor->process();
    EXPECT_EQ(processor->separatorMaskDrawCount(), 1u);
    EXPECT_EQ(processor->cellMapDrawCount(), 1u);

    processor->setBlankOpacity(0.7);
    processor->process();
    EXPECT_EQ(processor->output()->image().at<uchar>(200, 150), 179);
    processor->setSeparatorWidth(4);
    processor->process();
    processor->resetAllBlankImageQuads();
    EXPECT_EQ(processor->blankOpacity(), 1);
    EXPECT_EQ(processor->blankImageQuads(), (std::vector<bool>{false, false}));
    processor->process();
    EXPECT_EQ(processor->separatorMaskDrawCount(), 4u);
    EXPECT_EQ(processor->cellMapDrawCount(), 1u);
    EXPECT_EQ(processor->output()->image().at<uchar>(200, 150), 0);
}

// A cell narrower than twice the separator keeps a valid sliver instead of failing.
TEST_F(QVCollageMaskProcessorTest, ACellTooSmallForTheInsetIsClamped) {
    std::vector<std::shared_ptr<const MVQuad>> quads{MVQuad::quadFromRect(pf::Rect::make(0, 0, 590, 400)),
                                                     MVQuad::quadFromRect(pf::Rect::make(590, 0, 10, 400))};
    auto processor = makeProcessor(quads);
    processor->setSeparatorWidth(30);
    processor->setSeparatorCornerRoundness(0.5);
    processor->process();
    auto tight = processor->tightImageQuadPathForIndex(1);
    ASSERT_TRUE(tight);
    EXPECT_FALSE(tight->isSelfIntersecting());
    EXPECT_GT(tight->boundingRect().size.width, 0);
    // The sliver keeps the cell's middle, pulled towards the centre as every cell is.
    EXPECT_NEAR(tight->center().x, 300 + (595 - 300) * 600.0 / 660, 1e-3);
    EXPECT_NEAR(tight->center().y, 200, 1e-3);
    EXPECT_GE(processor->tightImageQuadRadiusForIndex(1), 0);
}

// Limits: 19 cells are accepted and 20 refused; a four-channel output, a bad index and values out
// of range are refused.
TEST_F(QVCollageMaskProcessorTest, ParameterAssertions) {
    EXPECT_NO_THROW(makeProcessor(stripes(19, 600, 400)));
    EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([&] { makeProcessor(stripes(20, 600, 400)); })
                  .find("imageQuads.count < kMaxNumberOfImages"),
              std::string::npos);
    EXPECT_THROW(QVCollageMaskProcessor(MVTexture::byteRGBATextureWithSize(cv::Size2d(8, 8)), stripes(2, 8, 8)),
                 MVInvalidArgumentException);
    auto processor = makeProcessor(stripes(2, 600, 400));
    EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([&] { processor->setImageQuadAsBlank(true, 2); })
                  .find("index < self.imageQuads.count"),
              std::string::npos);
    EXPECT_THROW(processor->tightImageQuadPathForIndex(2), MVInvalidArgumentException);
    EXPECT_THROW(processor->setSeparatorCornerRoundness(1.5), MVInvalidArgumentException);
    EXPECT_THROW(processor->setBlankOpacity(-0.1), MVInvalidArgumentException);
    EXPECT_THROW(processor->setSeparatorWidth(-1), MVInvalidArgumentException);
}

}  // namespace collage_mask_tests
}  // namespace
