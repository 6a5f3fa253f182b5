// The crop overlay drawer against the tables of its lines and handles, and its pixels against a CPU
// reference (the handle image turned with cv::rotate, tinted and blended premultiplied over).
#include "app/features/geometry/crop/QVCropDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <opencv2/core.hpp>

#include "MVEngine/drawers/MVShapeDrawer.h"
#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRotatedRect.h"
#include "platform/foundation/Bundle.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVCropDrawerTest_ {

using Segment = std::array<pf::Point, 2>;

class QVCropDrawerTest : public gputest::GPUTest3 {
protected:
    // Draws into a cleared transparent texture of the size and returns its pixels.
    cv::Mat draw(cv::Size size, const std::function<void(cv::Size2d)>& body, const cv::Scalar& clear = {0, 0, 0, 0}) {
        auto texture = MVTexture::textureWithImage(cv::Mat(size, CV_8UC4, clear));
        auto fbo = MVFbo::fboWithTexture(texture);
        fbo->bindAndDraw([&] { body(cv::Size2d(size.width, size.height)); });
        return texture->image();
    }
};

TEST_F(QVCropDrawerTest, GridLinesFollowTheTable) {
    QVCropDrawer drawer;
    const pf::AffineTransform identity;
    // Three by three over 300 × 300: two columns and two rows, edge to edge, no outline.
    auto segments = drawer.gridSegmentsForCropRectangle(QVCropDrawerRect::fromRect({0, 0, 300, 300}), identity);
    const std::vector<Segment> expected = {{pf::Point{100, 0}, pf::Point{100, 300}},
                                           {pf::Point{200, 0}, pf::Point{200, 300}},
                                           {pf::Point{0, 100}, pf::Point{300, 100}},
                                           {pf::Point{0, 200}, pf::Point{300, 200}}};
    EXPECT_EQ(segments, expected);
    // A rectangle with a negative width and height is its standardised form.
    EXPECT_EQ(drawer.gridSegmentsForCropRectangle(QVCropDrawerRect::fromRect({300, 300, -300, -300}), identity),
              expected);
    // A scaled and translated transform, with rounding of halves away from zero.
    const pf::AffineTransform t{2, 0, 0, 2, 10, -31};
    drawer.setGridColumns(4);
    drawer.setGridRows(1);
    segments = drawer.gridSegmentsForCropRectangle(QVCropDrawerRect::fromRect({0, 0, 10.5, 20}), t);
    ASSERT_EQ(segments.size(), 3u);
    // x = 10.5 / 4 × i, mapped: 2x + 10 = 15.25, 20.5, 25.75 → 15, 21, 26; y 0 → −31, 20 → 9.
    EXPECT_EQ(segments[0], (Segment{pf::Point{15, -31}, pf::Point{15, 9}}));
    EXPECT_EQ(segments[1], (Segment{pf::Point{21, -31}, pf::Point{21, 9}}));
    EXPECT_EQ(segments[2], (Segment{pf::Point{26, -31}, pf::Point{26, 9}}));
    drawer.setGridColumns(1);
    EXPECT_TRUE(drawer.gridSegmentsForCropRectangle(QVCropDrawerRect::fromRect({0, 0, 9, 9}), t).empty());
    EXPECT_EQ(QVCropDrawer::mapPoint({10.5, -10.5}, identity), (pf::Point{11, -11}));
    drawer.shapeDrawer()->drawingParameters()->setLineWidth(1);
    EXPECT_EQ(drawer.translationForCurrentLineRadius(), (pf::Point{0.5, 0.5}));
    drawer.shapeDrawer()->drawingParameters()->setLineWidth(QVCropDrawer::kLineWidth);
    EXPECT_EQ(drawer.translationForCurrentLineRadius(), (pf::Point{0, 0}));
}

TEST_F(QVCropDrawerTest, BoundedSettingsAndOpacities) {
    QVCropDrawer drawer;
    EXPECT_EQ(drawer.gridRows(), 3u);
    EXPECT_EQ(drawer.gridShadowColor(), (MVVector4{0, 0, 0, 0.25f}));
    for (std::uint64_t bad : {std::uint64_t(0), std::uint64_t(11)}) {
        EXPECT_THROW(drawer.setGridRows(bad), MVInvalidArgumentException);
        EXPECT_THROW(drawer.setGridColumns(bad), MVInvalidArgumentException);
    }
    EXPECT_EQ(drawer.gridRows(), 3u);
    EXPECT_THROW(drawer.setHandlesColor(MVVector4{1.01f, 0, 0, 1}), MVInvalidArgumentException);
    EXPECT_THROW(drawer.setGridColor(MVVector4{0, -0.01f, 0, 1}), MVInvalidArgumentException);
    drawer.setGridColor(MVVector4{0.2f, 0.4f, 0.6f, 1});
    drawer.setGridOpacity(0.25);
    EXPECT_EQ(drawer.gridColor(), (MVVector4{0.2f, 0.4f, 0.6f, 0.25f}));
    drawer.setHandlesOpacity(0);
    EXPECT_EQ(drawer.handlesColor(), (MVVector4{1, 1, 1, 0}));
}

TEST_F(QVCropDrawerTest, HandleRectanglesLieInsideTheCornersTurnedByQuarterTurns) {
    QVCropDrawer drawer;
    const cv::Size2d h = drawer.handleTexture()->size();
    ASSERT_GT(h.width, 0);
    const pf::AffineTransform t{1, 0, 0, 1, 0.5, 0};  // 10.5 → 11: corners are rounded first
    const auto rects = drawer.handleTargetRectsForCropRectangle(QVCropDrawerRect::fromRect({10, 20, 200, 100}), t);
    ASSERT_EQ(rects.size(), 4u);
    struct Row {
        pf::Point center;
        double angle;
    };
    const Row table[] = {{{11 + h.width / 2, 20 + h.height / 2}, 0},
                         {{211 - h.width / 2, 20 + h.height / 2}, M_PI_2},
                         {{11 + h.width / 2, 120 - h.height / 2}, -M_PI_2},
                         {{211 - h.width / 2, 120 - h.height / 2}, M_PI}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rects[i]->center(), table[i].center);
        EXPECT_DOUBLE_EQ(rects[i]->angle(), table[i].angle);
        EXPECT_EQ(rects[i]->rect().size, (pf::Size{h.width, h.height}));
    }
    for (const auto& source : drawer.handleSourceRects()) {
        EXPECT_EQ(source->rect(), (pf::Rect::make(0, 0, h.width, h.height)));
        EXPECT_EQ(source->angle(), 0);
    }
}

// The lines' pixels: the grid colour at the drawer's opacity on the lines, nothing on the border or
// between lines; a hostile ambient scissor and blend do not change the result and come back after.
TEST_F(QVCropDrawerTest, GridPixelsUnderAHostileAmbientState) {
    for (double opacity : {1.0, 0.25}) {
        SCOPED_TRACE(opacity);
        QVCropDrawer drawer;
        drawer.setGridColor(MVVector4{1, 1, 1, 1});
        drawer.setGridOpacity(opacity);
        const cv::Mat pixels = draw({120, 90}, [&](cv::Size2d size) {
            auto context = MVGLContext::currentContext();
            context->setScissorTestEnabled(true);
            context->setScissorBox({0, 0, 2, 2});
            context->setBlendEnabled(true);
            context->setBlendFunc({0x0 /*GL_ZERO*/, 0x0, 0x0, 0x0});
            drawer.drawGridForCropRectangle({0, 0, 120, 90}, size, pf::AffineTransform{});
            EXPECT_TRUE(context->scissorTestEnabled());
            EXPECT_EQ(context->scissorBox(), cv::Rect2d(0, 0, 2, 2));
            EXPECT_TRUE(context->blendEnabled());
            context->setScissorTestEnabled(false);
            context->setBlendEnabled(false);
        });
        // Columns at x = 40 and 80, rows at y = 30 and 60: the strongest pixel across each line.
        struct Probe {
            cv::Point point;
            bool vertical;
        };
        for (const Probe probe : {Probe{{40, 45}, true}, Probe{{80, 10}, true}, Probe{{20, 30}, false},
                                  Probe{{100, 60}, false}}) {
            cv::Vec4b strongest(0, 0, 0, 0);
            for (int k = -1; k <= 1; ++k) {
                const cv::Point q = probe.vertical ? probe.point + cv::Point(k, 0) : probe.point + cv::Point(0, k);
                const cv::Vec4b v = pixels.at<cv::Vec4b>(q.y, q.x);
                if (v[3] > strongest[3]) strongest = v;
            }
            // White at the drawer's opacity (premultiplied), over its own dark shadow, which adds
            // only alpha.
            EXPECT_NEAR(strongest[0], 255 * opacity, 3) << probe.point;
            EXPECT_GE(strongest[3], strongest[0]) << probe.point;
        }
        // No outline, and cells stay untouched away from the lines and their shadow.
        for (const cv::Point p : {cv::Point(0, 45), cv::Point(119, 45), cv::Point(20, 0), cv::Point(20, 89),
                                  cv::Point(20, 15), cv::Point(60, 45), cv::Point(100, 75)})
            EXPECT_EQ(pixels.at<cv::Vec4b>(p.y, p.x), cv::Vec4b(0, 0, 0, 0)) << p;
    }
}

// The handles against the CPU: the image (premultiplied) turned for each corner, its colour times
// the tint, all times the opacity, over an opaque grey with premultiplied source-over.
TEST_F(QVCropDrawerTest, HandlePixelsMatchTheTurnedImageTintedAndBlendedOver) {
    QVCropDrawer drawer;
    drawer.setHandlesColor(MVVector4{0.4f, 0.4f, 1, 0.5f});
    const cv::Mat handle = drawer.handleTexture()->image();  // premultiplied RGBA
    const int w = handle.cols, h = handle.rows;
    const cv::Size size(3 * w, 2 * h + 5);
    const cv::Scalar grey(100, 100, 100, 255);
    const cv::Mat pixels = draw(size, [&](cv::Size2d fb) {
        drawer.drawHandlesForCropRectangle({0, 0, double(size.width), double(size.height)}, fb, pf::AffineTransform{});
    }, grey);
    cv::Mat expected(size, CV_8UC4, grey);
    auto place = [&](const cv::Mat& image, int x, int y) {
        for (int r = 0; r < image.rows; ++r)
            for (int c = 0; c < image.cols; ++c) {
                const cv::Vec4b s = image.at<cv::Vec4b>(r, c);
                cv::Vec4b& d = expected.at<cv::Vec4b>(y + r, x + c);
                const double tint[3] = {0.4, 0.4, 1};
                const double a = s[3] / 255.0 * 0.5;
                for (int k = 0; k < 3; ++k)
                    d[k] = cv::saturate_cast<uchar>(std::lround(s[k] * tint[k] * 0.5 + d[k] * (1 - a)));
            }
    };
    cv::Mat turned;
    place(handle, 0, 0);
    cv::rotate(handle, turned, cv::ROTATE_90_CLOCKWISE);
    place(turned, size.width - w, 0);
    cv::rotate(handle, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
    place(turned, 0, size.height - h);
    cv::rotate(handle, turned, cv::ROTATE_180);
    place(turned, size.width - w, size.height - h);
    cv::Mat difference;
    cv::absdiff(pixels, expected, difference);
    double largest = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    EXPECT_LE(largest, 2);
    // The image is not empty: the corner pixel is covered, the middle is not.
    EXPECT_NE(pixels.at<cv::Vec4b>(1, 1), cv::Vec4b(100, 100, 100, 255));
    EXPECT_EQ(pixels.at<cv::Vec4b>(size.height / 2, size.width / 2), cv::Vec4b(100, 100, 100, 255));
}

// A handle picture cut short, emptied or removed from the resources: the drawer is made all the
// same (no assertion), the loader names the file, and the rectangle is drawn with its grid and
// without handles.
TEST_F(QVCropDrawerTest, ADamagedOrMissingHandlePictureLeavesTheHandlesOutAndIsNamed) {
    const std::filesystem::path resources = pf::Bundle::main().path();
    std::string shipped;
    {
        std::ifstream in(resources / "CropOverlayHandle.png", std::ios::binary);
        shipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(shipped.size(), 40u);
    const struct {
        const char* damage;
        std::optional<std::string> bytes;
        const char* said;
    } cases[] = {
        {"cut", shipped.substr(0, shipped.size() / 2), "\u201cCropOverlayHandle.png\u201d is damaged: "},
        {"emptied", std::string(), "\u201cCropOverlayHandle.png\u201d is damaged: "},
        {"removed", std::nullopt, "\u201cCropOverlayHandle.png\u201d is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        qvtest::TemporaryDirectory bundle{"quarvel-crop-bundle"};
        for (const auto& entry : std::filesystem::directory_iterator(resources))
            if (entry.path().filename() != "CropOverlayHandle.png")
                std::filesystem::create_symlink(entry.path(), bundle.path() / entry.path().filename());
        if (c.bytes) std::ofstream(bundle.path() / "CropOverlayHandle.png", std::ios::binary) << *c.bytes;
        pf::Bundle::setMainPathOverride(bundle.path());
        auto& log = CapturingLogTarget::shared();
        std::unique_ptr<QVCropDrawer> drawer;
        EXPECT_NO_THROW(drawer = std::make_unique<QVCropDrawer>());
        pf::Bundle::setMainPathOverride(std::nullopt);
        ASSERT_TRUE(drawer);
        EXPECT_FALSE(drawer->handleTexture());
        bool said = false;
        for (const auto& line : log.lines()) said = said || line.find(c.said) != std::string::npos;
        EXPECT_TRUE(said) << "the handle's file is named";
        const cv::Size size(64, 48);
        const cv::Scalar grey(100, 100, 100, 255);
        cv::Mat pixels;
        EXPECT_NO_THROW(pixels = draw(size, [&](cv::Size2d fb) {
            drawer->drawHandlesForCropRectangle({0, 0, double(size.width), double(size.height)}, fb,
                                                pf::AffineTransform{});
        }, grey));
        EXPECT_EQ(cv::countNonZero(cv::Mat(pixels != cv::Mat(size, CV_8UC4, grey)).reshape(1)), 0)
            << "no handle is drawn";
        EXPECT_TRUE(drawer->handleTargetRectsForCropRectangle({0, 0, 10, 10}, pf::AffineTransform{}).empty());
    }
}

}  // namespace QVCropDrawerTest_
}  // namespace
