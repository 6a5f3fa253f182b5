/*
 * Checks where new objects are placed on the canvas, through a provider that reads the content
 * size and visible rectangle from a stub the tests can change. A region comes from the visible
 * part of the content: the aspect ratio is fitted into it, a margin is taken off and the result is
 * centred. Further tests pin the margin formula, the arguments that are refused, the scaling
 * between render and highlighting quads, and the mixer handler that turns a region into a quad.
 * Expected rectangles are in content coordinates.
 */
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"

#include <gtest/gtest.h>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "MVKit/MVQuad.h"
#include "app/interaction/objects/QVMixerProcessorObjectsHandler.h"

namespace {
namespace insertion_region_tests {

// Both rectangles are plain fields, so a test can zoom or pan by assignment while the provider
// keeps the same object.
struct Dimensions : MVViewContentDimensionProvider {
    double contentScaleFactor() const override { return 2; }
    cv::Size2d contentSize() const override { return content; }
    cv::Rect2d visibleContentRect() const override { return visible; }
    cv::Size2d content;
    cv::Rect2d visible;
};

void expectRect(const pf::Rect& actual, const pf::Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

TEST(QVObjectInsertionRegionProviderTest, TheRecommendedRegions) {
    enum Kind { Shape, Text, Image };
    struct Case {
        const char* name;
        cv::Size2d content;
        cv::Rect2d visible;
        Kind kind;
        double ratio;
        pf::Rect expected;
    };
    // For a 2:1 object on 2000 × 1000, a text is fitted to the full width and loses 0.1 on either
    // side, giving 1600 × 800. A shape is fitted into a square of the shorter side first: 1000 ×
    // 500, less the margin, gives 800 × 400. A ratio of 1 has the larger margin of 0.2, so 1000
    // becomes 600.
    const std::vector<Case> cases = {
        {"a square decal on a square photo", {1000, 1000}, {0, 0, 1000, 1000}, Shape, 1, pf::Rect::make(200, 200, 600, 600)},
        {"a 2:1 text on a square photo", {1000, 1000}, {0, 0, 1000, 1000}, Text, 2, pf::Rect::make(100, 300, 800, 400)},
        {"a 2:1 shape on a wide photo", {2000, 1000}, {0, 0, 2000, 1000}, Shape, 2, pf::Rect::make(600, 300, 800, 400)},
        {"a 2:1 text on a wide photo", {2000, 1000}, {0, 0, 2000, 1000}, Text, 2, pf::Rect::make(200, 100, 1600, 800)},
        {"a 1.5 photo for the mixer", {3000, 2000}, {0, 0, 3000, 2000}, Image, 1.5, pf::Rect::make(450, 300, 2100, 1400)},
        {"a mutable shape counts as a shape", {2000, 1000}, {0, 0, 2000, 1000}, Shape, 2, pf::Rect::make(600, 300, 800, 400)},
        // Zoomed in: centred in the visible part and fitted to it.
        {"zoomed in", {1000, 1000}, {100, 200, 400, 300}, Shape, 1, pf::Rect::make(210, 260, 180, 180)},
        // Zoomed out: the visible rectangle reaches beyond the content, which limits it.
        {"zoomed out", {1000, 500}, {-500, -250, 2000, 1000}, Text, 2, pf::Rect::make(100, 50, 800, 400)},
        // Panned off the content: the whole content takes the visible part's place.
        {"the canvas misses the content", {1000, 1000}, {5000, 5000, 100, 100}, Shape, 1, pf::Rect::make(200, 200, 600, 600)},
        {"the canvas touches the content's edge only", {1000, 1000}, {1000, 0, 300, 300}, Image, 1,
         pf::Rect::make(200, 200, 600, 600)},
    };
    auto dimensions = std::make_shared<Dimensions>();
    // One provider serves all the cases, so a region remembered from an earlier case would show up
    // as a failure in the next.
    auto provider = QVObjectInsertionRegionProvider::make(dimensions);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields are replaced before the request, because a new content size with the
        // previous visible rectangle would describe a different case.
        dimensions->content = c.content;
        dimensions->visible = c.visible;
        pf::Rect region;
        switch (c.kind) {
            case Shape:
                // The case's name picks the type here: the row with "mutable" in its name asks for
                // the mutable shape, so renaming that row changes what is tested.
                region = provider->recommendedInsertionRegionForVGObjectOfType(
                    std::string(c.name).find("mutable") != std::string::npos
                        ? QVVGObjectType(QVVGObjectTypeMutableShape)
                        : QVVGObjectType(QVVGObjectTypeShape),
                    c.ratio);
                break;
            case Text:
                region = provider->recommendedInsertionRegionForVGObjectOfType(QVVGObjectType(QVVGObjectTypeText), c.ratio);
                break;
            case Image:
                region = provider->recommendedInsertionRegionForImageWithAspectRatio(c.ratio);
                break;
        }
        expectRect(region, c.expected);
        // Besides having the right numbers, the region must be one that quadFromRect accepts.
        EXPECT_TRUE(MVQuad::quadFromRect(region)) << "a quad can be made of it";
    }
}

TEST(QVObjectInsertionRegionProviderTest, MarginsFromTheAspectRatio) {
    auto dimensions = std::make_shared<Dimensions>();
    dimensions->content = {1000, 1000};
    dimensions->visible = {0, 0, 1000, 1000};
    auto provider = QVObjectInsertionRegionProvider::make(dimensions);
    // The fitted size is 1000 along the long side; the margin shows as 1 − 2m of it.
    const std::vector<std::pair<double, double>> margins = {
        {1, 0.2}, {2, 0.1}, {0.5, 0.1}, {4, 0.1}, {1.5, 0.15}, {1 / 1.5, 0.1 + 0.1 / 3}};
    // Between ratio 1 and the deviation of 2 the margin falls evenly from 0.2 to 0.1, so 1.5 gives
    // 0.15. Below 1 it is even in the ratio itself, from 1 down to 0.5, not in its reciprocal: 1 /
    // 1.5 gives 0.1 + 0.1 / 3, not 0.15. Beyond the deviation, as with 4, it stays at 0.1.
    for (const auto& [ratio, margin] : margins) {
        const pf::Rect r = provider->rectWithAspectRatio(ratio, 0.1, 0.2, 2.0, false);
        // The long side is the width for ratios above 1 and the height below, hence the maximum. A
        // margin of 0.15 leaves 1000 × 0.7 = 700.
        EXPECT_NEAR(std::max(r.size.width, r.size.height), 1000 * (1 - 2 * margin), 1e-9) << ratio;
        EXPECT_NEAR(r.size.width / r.size.height, ratio, 1e-12);
    }
    // A deviation of 1 takes the mean of equal margins.
    EXPECT_NEAR(provider->rectWithAspectRatio(3, 0.25, 0.25, 1, false).size.width, 500, 1e-9);

    // Calls with four numbers give a margin range and a deviation; those with two numbers give a
    // single margin. Both forms must check their arguments.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"ratio 0", [&] { provider->rectWithAspectRatio(0, 0.1, 0.2, 2, false); }},
        {"negative ratio", [&] { provider->rectWithAspectRatio(-1, 0.1, false); }},
        {"min margin below 0", [&] { provider->rectWithAspectRatio(1, -0.1, 0.2, 2, false); }},
        {"max margin above kMaxMargin", [&] { provider->rectWithAspectRatio(1, 0.1, 0.46, 2, false); }},
        {"min above max", [&] { provider->rectWithAspectRatio(1, 0.3, 0.2, 2, false); }},
        {"deviation below 1", [&] { provider->rectWithAspectRatio(1, 0.1, 0.2, 0.9, false); }},
        {"deviation 1 with different margins", [&] { provider->rectWithAspectRatio(1, 0.1, 0.2, 1, false); }},
        {"margin above kMaxMargin", [&] { provider->rectWithAspectRatio(1, 0.5, false); }},
        {"a null quad", [&] { provider->recommendedRenderQuadForHighlightingQuad(nullptr); }},
        {"a null canvas", [&] { QVObjectInsertionRegionProvider::make(nullptr); }},
    };
    for (const auto& [name, action] : refused) EXPECT_THROW(action(), MVInvalidArgumentException) << name;
}

TEST(QVObjectInsertionRegionProviderTest, RenderAndHighlightingQuads) {
    auto dimensions = std::make_shared<Dimensions>();
    auto provider = QVObjectInsertionRegionProvider::make(dimensions);
    // An irregular quad that is not a rectangle, so scaling a bounding box instead of the corners
    // would not give the expected points.
    auto highlighting = std::make_shared<MVQuad>(MVQuadCorners{pf::Point{10, 5}, {120, 30}, {90, 140}, {-20, 90}});
    auto render = provider->recommendedRenderQuadForHighlightingQuad(highlighting);
    ASSERT_TRUE(render);
    const pf::Point c = highlighting->center();
    for (int i = 0; i < 4; ++i) {
        // Every corner moves towards the centre by the same factor: one lying 100 to the right of
        // it ends up 95 to the right.
        EXPECT_NEAR(render->corners()[i].x, c.x + (highlighting->corners()[i].x - c.x) * 0.95, 1e-9);
        EXPECT_NEAR(render->corners()[i].y, c.y + (highlighting->corners()[i].y - c.y) * 0.95, 1e-9);
    }
    // The way back has to divide by 0.95 about the same centre. Multiplying by 1.05 would give
    // 0.9975 of the original, far outside the tolerance.
    auto back = provider->recommendedHighlightingQuadForRenderQuad(render);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(back->corners()[i].x, highlighting->corners()[i].x, 1e-9);
        EXPECT_NEAR(back->corners()[i].y, highlighting->corners()[i].y, 1e-9);
    }

    // The mixer places its front photo there.
    dimensions->content = {3000, 2000};
    // The sizes are set only now; the two quad conversions above worked without them.
    dimensions->visible = {0, 0, 3000, 2000};
    QVMixerProcessorObjectsHandler mixer(provider);
    auto quad = mixer.initialQuadForFrontTextureWithAspectRatio(1.5);
    ASSERT_TRUE(quad);
    // Same region as the table's 1.5 photo: the margin of 0.15 leaves 0.7 of 3000 × 2000.
    EXPECT_EQ(quad->corners(), MVQuad::quadFromRect(pf::Rect::make(450, 300, 2100, 1400))->corners());
    EXPECT_THROW(QVMixerProcessorObjectsHandler(nullptr), MVInvalidArgumentException);
    // The region is read on each request, and a canvas that has gone gives nothing to place.
    dimensions.reset();
    // The test held the owning reference, so the provider does not keep the canvas alive. The
    // mixer answers null then instead of throwing, and its callers have to expect that.
    EXPECT_FALSE(mixer.initialQuadForFrontTextureWithAspectRatio(1.5));
}

}  // namespace insertion_region_tests
}  // namespace
