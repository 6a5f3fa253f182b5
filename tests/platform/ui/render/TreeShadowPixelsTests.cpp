#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/LayerRenderer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "tests/support/TestSupport.h"

namespace {

using pf::Color;
using pf::Layer;
using pf::Rect;

// A tree's shadow is drawn from scratch images, and the groups of the whole tree and of its
// half-opaque layers from scratch surfaces, that cover only what the tree can reach on the
// target. These cases pin the pixels to those of drawing the groups and the shadow's mask over
// the whole target (kept as PNGs of the premultiplied bytes under tests/fixtures/render): an
// offset blurred shadow of a stroked shape, a tree partly outside the target, a rotated and
// scaled tree on a scaled context, a hard shadow at a fractional offset, and half-opaque trees
// with and without a shadow, inside, partly outside and transformed.
struct TreeShadowCase {
    const char* name;
    Rect frame;            // the shadowed parent's frame on a 160 x 120 target
    double rotation;       // radians, about the parent's centre
    double scale;          // of the context
    pf::Size offset;
    double radius;
    double opacity;
    double layerOpacity = 1;  // of the parent and of its square
};

std::shared_ptr<Layer> shadowedTree(const TreeShadowCase& c) {
    auto parent = Layer::make();
    parent->setFrame(c.frame);
    if (c.rotation != 0)
        parent->setTransform(pf::AffineTransform::makeRotation(c.rotation).concatenating(
            pf::AffineTransform::makeScale(1.2, 0.9)));
    parent->setShadowColor(Color::rgba(0.1, 0.2, 0.6));
    parent->setShadowOpacity(c.opacity);
    parent->setShadowOffset(c.offset);
    parent->setShadowRadius(c.radius);
    parent->setOpacity(c.layerOpacity);

    auto square = Layer::make();
    square->setFrame(Rect::make(4, 6, 30, 22));
    square->setBackgroundColor(Color::rgba(1, 0.5, 0, 0.8));
    square->setCornerRadius(5);
    square->setBorderWidth(2);
    square->setBorderColor(Color::rgba(0, 0, 0));
    square->setOpacity(c.layerOpacity);
    parent->addSublayer(square);

    auto shape = pf::ShapeLayer::make();
    shape->setFrame(Rect::make(20, 18, 40, 30));
    pf::Path star;
    star.moveTo({20, 0});
    star.lineTo({26, 24});
    star.lineTo({0, 10});
    star.lineTo({40, 10});
    star.lineTo({14, 30});
    star.closeSubpath();
    shape->setPath(star);
    shape->setFillColor(Color::rgba(0.2, 0.8, 0.3));
    shape->setStrokeColor(Color::rgba(0.9, 0.1, 0.1));
    shape->setLineWidth(3);
    parent->addSublayer(shape);

    auto root = Layer::make();
    root->setBounds(Rect::make(0, 0, 160, 120));
    root->addSublayer(parent);
    return root;
}

cv::Mat drawTree(const TreeShadowCase& c) {
    auto root = shadowedTree(c);
    cv::Mat pixels = cv::Mat::zeros(int(std::lround(120 * c.scale)), int(std::lround(160 * c.scale)), CV_8UC4);
    auto ctx = pf::BitmapContext::withMat(pixels);
    EXPECT_TRUE(ctx.ok());
    if (!ctx.ok()) return pixels;
    (*ctx)->scaleCTM(c.scale, c.scale);
    pf::LayerRenderer::renderInContext(*root, **ctx);
    (*ctx)->flush();
    return pixels;
}

TEST(TreeShadowPixels, BoundedScratchImagesDrawTheWholeTargetPixels) {
    const TreeShadowCase cases[] = {
        {"offset-blur", Rect::make(30, 20, 70, 55), 0, 1, {6, 4}, 3, 0.5},
        {"partly-outside", Rect::make(-25, 80, 70, 55), 0, 1, {9, -7}, 5, 0.8},
        {"partly-outside-right", Rect::make(120, -20, 70, 55), 0, 1, {-4, 8}, 4, 1},
        {"transformed", Rect::make(40, 30, 70, 55), 0.5, 2, {5, 3}, 2.5, 0.6},
        {"hard-fractional", Rect::make(33.3, 21.7, 70, 55), 0, 1, {2.5, 1.25}, 0, 1},
        {"half-opaque", Rect::make(30, 20, 70, 55), 0, 1, {6, 4}, 3, 0.5, 0.5},
        {"half-opaque-unshadowed-outside", Rect::make(110, -15, 70, 55), 0, 1, {0, 0}, 0, 0, 0.6},
        {"half-opaque-transformed", Rect::make(40, 30, 70, 55), 0.5, 2, {5, 3}, 2.5, 0.6, 0.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat drawn = drawTree(c);
        const auto path = qvtest::fixturePath(std::string("render/tree-shadow-") + c.name + ".png");
        const cv::Mat expected = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
        if (expected.empty()) {
            cv::imwrite(path.string(), drawn);
            ADD_FAILURE() << "no expected pixels; wrote " << path;
            continue;
        }
        ASSERT_EQ(expected.size(), drawn.size());
        ASSERT_EQ(expected.type(), drawn.type());
        cv::Mat diff;
        cv::absdiff(expected, drawn, diff);
        const cv::Mat flat = diff.reshape(1);
        double worst = 0;
        cv::minMaxLoc(flat, nullptr, &worst);
        EXPECT_EQ(cv::countNonZero(flat), 0) << "largest difference " << worst;
        // The comparison is not of two clear images: the tree and its shadow cover a good part.
        EXPECT_GT(cv::countNonZero(drawn.reshape(1, int(drawn.total())).col(3)), 800);
    }
}

}  // namespace
