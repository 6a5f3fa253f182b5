#include "app/features/common/frames/QVFrameBaseProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/features/common/frames/FrameTestSupport.h"

namespace {

class QVFrameBaseProcessorTest : public gputest::GPUTest3 {
protected:
    static std::shared_ptr<MVTexture> texture(const cv::Mat& image) { return MVTexture::textureWithImage(image); }
    static std::shared_ptr<MVTexture> rgba(cv::Size size) {
        return MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    }
    std::unique_ptr<QVFrameBaseProcessor> makeProcessor(cv::Size size = {120, 90}) {
        input_ = texture(frametest::photo(size));
        output_ = rgba(size);
        return std::make_unique<QVFrameBaseProcessor>(input_, output_);
    }

    std::shared_ptr<MVTexture> input_, output_;
};

// After construction and one run the chain holds one layer: the Regular bundle's mask (type 0)
// filled by the solid pattern; every parameter and both names are at their defaults.
TEST_F(QVFrameBaseProcessorTest, FirstRunBuildsTheDefaultBundleWithTheSolidPattern) {
    auto processor = makeProcessor();
    EXPECT_EQ(processor->frameBundleName(), "QVFrameBundleRegular");
    EXPECT_EQ(processor->patternModelName(), "QVFramePatternSolid");
    EXPECT_TRUE(processor->frameProcessors().empty());
    EXPECT_EQ(processor->numberOfFrameModels(), 1u);
    processor->process();
    ASSERT_EQ(processor->frameProcessors().size(), 1u);
    const auto& layer = processor->frameProcessors().front();
    EXPECT_NE(dynamic_cast<QVImageFrameInternalProcessor*>(layer.get()), nullptr);
    EXPECT_EQ(layer->imageFrame()->frameType(), 0u);
    EXPECT_EQ(layer->imageFrame()->frameMask(), processor->frameBundleModel().frameModels.front()->frameMaskTexture());
    EXPECT_EQ(layer->inputTexture(), input_);
    EXPECT_EQ(layer->outputTexture(), output_);
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    EXPECT_FALSE(QVFrameBaseProcessor::isPassthroughForDefaultInputModel());
}

// Every bundle name maps to one layer of its table's frame type; the bundle table is complete.
TEST_F(QVFrameBaseProcessorTest, EveryBundleHasOneLayerOfItsType) {
    const std::map<std::string, unsigned> types = {
        {"QVFrameBundleRegular", 0},  {"QVFrameBundleCircle", 2},   {"QVFrameBundlePolaroid", 2},
        {"QVFrameBundleDiamond", 2},  {"QVFrameBundleHeart", 2},    {"QVFrameBundleLove", 2},
        {"QVFrameBundleFamily1", 2},  {"QVFrameBundleFamily2", 2},  {"QVFrameBundleSand", 0},
        {"QVFrameBundleInner", 0},    {"QVFrameBundleSimple", 0},   {"QVFrameBundleFancy", 0},
        {"QVFrameBundleClassic", 0},  {"QVFrameBundleStrokes1", 0}, {"QVFrameBundleStrokes2", 0},
        {"QVFrameBundleGeometricEdges", 0}, {"QVFrameBundleIndian2", 1}, {"QVFrameBundleIndian1", 1},
        {"QVFrameBundleFlowers1", 1}, {"QVFrameBundleFlowers2", 1}, {"QVFrameBundleCorners4", 1},
        {"QVFrameBundleCorners5", 1}, {"QVFrameBundleCorners1", 1}, {"QVFrameBundleCorners3", 1},
        {"QVFrameBundleCorners2", 1},
    };
    EXPECT_EQ(QVFrameBaseProcessor::frameBundleNames().size(), types.size());
    auto processor = makeProcessor();
    for (const auto& [name, type] : types) {
        processor->setFrameBundleName(name);
        processor->process();
        ASSERT_EQ(processor->frameProcessors().size(), 1u) << name;
        EXPECT_EQ(processor->frameProcessors().front()->imageFrame()->frameType(), type) << name;
    }
    QVFrameBaseProcessor::BundleEntry entry{};
    ASSERT_TRUE(QVFrameBaseProcessor::bundleEntryForName("QVFrameBundleSimple", entry));
    EXPECT_STREQ(entry.frameMaskName, "SimpleBaseMask");
}

// Sub-processors are rebuilt only when a name changes: the whole chain on a bundle change, the
// pattern layer alone on a pattern change; the current name again, and numeric parameters,
// rebuild nothing (the numbers are pushed into the existing layers).
TEST_F(QVFrameBaseProcessorTest, OnlyANameChangeRebuildsLayers) {
    auto processor = makeProcessor();
    processor->process();
    const auto first = processor->frameProcessors().front();

    processor->setFrameBundleName("QVFrameBundleRegular");
    processor->setPatternModelName("QVFramePatternSolid");
    processor->setWidthFactor(1.5);
    processor->setColor({0.2f, 0.3f, 0.4f});
    processor->process();
    EXPECT_EQ(processor->frameProcessors().front(), first);
    EXPECT_DOUBLE_EQ(first->widthFactor(), 1.25);
    EXPECT_EQ(first->color(), (MVVector3{0.2f, 0.3f, 0.4f}));

    // A pattern change builds the new pattern layer from the previous one: same frame mask, type,
    // input, output and parameters.
    processor->setPatternModelName("QVFramePatternStripes");
    processor->process();
    const auto striped = processor->frameProcessors().front();
    EXPECT_NE(striped, first);
    EXPECT_NE(dynamic_cast<QVImageTileableFrameInternalProcessor*>(striped.get()), nullptr);
    EXPECT_EQ(striped->imageFrame()->frameMask(), first->imageFrame()->frameMask());
    EXPECT_EQ(striped->inputTexture(), input_);
    EXPECT_DOUBLE_EQ(striped->widthFactor(), 1.25);

    processor->setFrameBundleName("QVFrameBundleCircle");
    processor->process();
    const auto circle = processor->frameProcessors().front();
    EXPECT_NE(circle, striped);
    EXPECT_EQ(circle->imageFrame()->frameType(), 2u);
    // The pattern survives a bundle change.
    EXPECT_NE(dynamic_cast<QVImageTileableFrameInternalProcessor*>(circle.get()), nullptr);
}

// The parameter mappings against their published values: width 0, 1, 2 onto the layer's
// (0.85, 1, 1.5); the pattern scale s onto 2 - s; quarter turns onto -pi/4 each, on a tileable
// pattern only.
TEST_F(QVFrameBaseProcessorTest, ParametersReachTheLayersRescaled) {
    auto processor = makeProcessor();
    const struct {
        double width, expected;
    } widths[] = {{0, 0.85}, {0.5, 0.925}, {1, 1}, {1.5, 1.25}, {2, 1.5}};
    for (const auto& w : widths) {
        processor->setWidthFactor(w.width);
        processor->process();
        EXPECT_DOUBLE_EQ(processor->frameProcessors().front()->widthFactor(), w.expected) << w.width;
    }

    processor->setPatternModelName("QVFramePatternDots");
    const struct {
        double scale, tile;
        std::uint64_t rotations;
        double angle;
    } tiles[] = {{1, 1, 0, 0}, {0, 2, 3, -3 * std::numbers::pi / 4}, {0.25, 1.75, 1, -std::numbers::pi / 4},
                 {0.5, 1.5, 8, -2 * std::numbers::pi}};
    for (const auto& t : tiles) {
        processor->setPatternScalingFactor(t.scale);
        processor->setPatternRotations(t.rotations);
        processor->process();
        auto* tileable = dynamic_cast<QVImageTileableFrameProcessor*>(processor->frameProcessors().front().get());
        ASSERT_NE(tileable, nullptr);
        EXPECT_DOUBLE_EQ(tileable->scalingFactor(), t.tile) << t.scale;
        EXPECT_NEAR(tileable->additiveAngle(), t.angle, 1e-12) << t.rotations;
    }

    // A pattern that is not tileable is not rotated.
    processor->setPatternModelName("QVFramePatternMarble");
    processor->process();
    EXPECT_EQ(dynamic_cast<QVImageTileableFrameProcessor*>(processor->frameProcessors().front().get()), nullptr);

    processor->setGlobalFrameMaskAlpha(0.4);
    processor->process();
    EXPECT_DOUBLE_EQ(processor->frameProcessors().front()->globalFrameMaskAlpha(), 0.4);
    EXPECT_DOUBLE_EQ(processor->frameBundleModel().globalFrameMaskAlpha, 0.4);
    EXPECT_DOUBLE_EQ(processor->frameBundleModel().widthFactor, processor->widthFactor());
}

// Out-of-range parameters fail the bounded assertion and change nothing.
TEST_F(QVFrameBaseProcessorTest, OutOfRangeParametersAreRefused) {
    auto processor = makeProcessor();
    const struct {
        std::function<void()> set;
        const char* failure;
    } cases[] = {
        {[&] { processor->setWidthFactor(2.01); }, "widthFactor <= self.maxWidthFactor"},
        {[&] { processor->setWidthFactor(-0.1); }, "widthFactor >= self.minWidthFactor"},
        {[&] { processor->setColor({0.5f, 1.2f, 0}); }, "color <= self.maxColor"},
        {[&] { processor->setGlobalFrameMaskAlpha(1.5); }, "globalFrameMaskAlpha <= self.maxGlobalFrameMaskAlpha"},
        {[&] { processor->setPatternScalingFactor(-1); }, "patternScalingFactor >= self.minPatternScalingFactor"},
    };
    for (const auto& c : cases) EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>(c.set), c.failure);
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { QVFrameBaseProcessor(input_, input_); }),
                    "input != output");
}

// A bundle name outside the table (from a preset, an undo step or a project), the empty one among
// them, is refused with a logged error: the current bundle keeps its layer and the next run draws
// it.
TEST_F(QVFrameBaseProcessorTest, UnknownBundleNameKeepsTheCurrentBundle) {
    auto processor = makeProcessor();
    processor->setFrameBundleName("QVFrameBundleHeart");
    processor->process();
    const auto heart = processor->frameProcessors().front();

    processor->setFrameBundleName("QVFrameBundleNoSuchFrame");
    EXPECT_EQ(processor->frameBundleName(), "QVFrameBundleHeart");
    EXPECT_EQ(processor->numberOfFrameModels(), 1u);

    pf::Dictionary model = processor->inputModel();
    model.set(pf::Value(std::string("frameBundleName")), pf::Value(std::string("QVFrameBundleRemovedLongAgo")));
    model.set(pf::Value(std::string("widthFactor")), pf::Value(1.5));
    processor->setInputModel(model);
    EXPECT_EQ(processor->frameBundleName(), "QVFrameBundleHeart");
    EXPECT_DOUBLE_EQ(processor->widthFactor(), 1.5);
    processor->process();
    EXPECT_EQ(processor->frameProcessors().front(), heart);

    auto& log = CapturingLogTarget::shared();
    model.set(pf::Value(std::string("frameBundleName")), pf::Value(std::string()));
    EXPECT_NO_THROW(processor->setInputModel(model));
    EXPECT_NO_THROW(processor->setFrameBundleName(""));
    EXPECT_EQ(processor->frameBundleName(), "QVFrameBundleHeart");
    ASSERT_EQ(log.lines().size(), 2u);
    for (const auto& line : log.lines())
        EXPECT_CONTAINS(line, "unknown frame bundle \"\"; keeping \"QVFrameBundleHeart\"");
    processor->process();
    EXPECT_EQ(processor->frameProcessors().front(), heart);
}

// A pattern name the catalogue lacks: from stored state (the input model) it is refused with a
// logged error and the current pattern kept; from the application's own code it is an assertion.
TEST_F(QVFrameBaseProcessorTest, UnknownPatternNameFromStoredStateKeepsTheCurrentPattern) {
    auto processor = makeProcessor();
    processor->setPatternModelName("QVFramePatternChecks");
    processor->process();
    const auto checks = processor->frameProcessors().front();

    pf::Dictionary model = processor->inputModel();
    model.set(pf::Value(std::string("patternModelName")), pf::Value(std::string("QVFramePatternGone")));
    processor->setInputModel(model);
    EXPECT_EQ(processor->patternModelName(), "QVFramePatternChecks");
    processor->process();
    EXPECT_EQ(processor->frameProcessors().front(), checks);

    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>(
                        [&] { processor->setPatternModelName("QVFramePatternGone"); }),
                    "QVFramePatternGone");
    EXPECT_EQ(processor->patternModelName(), "QVFramePatternChecks");

    // A known stored name is applied.
    model.set(pf::Value(std::string("patternModelName")), pf::Value(std::string("QVFramePatternDots")));
    processor->setInputModel(model);
    EXPECT_EQ(processor->patternModelName(), "QVFramePatternDots");
}

// The suggested colour follows a pattern change at once, before any run.
TEST_F(QVFrameBaseProcessorTest, SuggestedColorFollowsThePatternAtOnce) {
    auto processor = makeProcessor();
    EXPECT_EQ(processor->suggestedPatternColor(), (MVVector3{1, 1, 1}));
    processor->setPatternModelName("QVFramePatternDots");
    const MVVector3 expected = QVPatternModels::entryForPatternName("QVFramePatternDots")->suggestedColor();
    EXPECT_EQ(processor->suggestedPatternColor(), expected);
    EXPECT_NE(expected, (MVVector3{1, 1, 1}));
}

// A custom mask must have the output's proportions within 0.01 (height over width): on a 1000 x
// 750 output one 751 high passes and is drawn, one 770 high fails and changes nothing.
TEST_F(QVFrameBaseProcessorTest, CustomMaskRatioLimit) {
    auto input = rgba({1000, 750}), output = rgba({1000, 750});
    input->clearWithColor({0, 0, 1, 1});
    QVFrameBaseProcessor processor(input, output);
    const struct {
        int height;
        bool accepted;
    } cases[] = {{750, true}, {751, true}, {742, true}, {770, false}, {700, false}};
    for (const auto& c : cases) {
        auto mask = MVTexture::byteRedTextureWithSize({1000, static_cast<double>(c.height)});
        if (c.accepted) {
            processor.setCustomFrameMask(mask);
            EXPECT_EQ(processor.frameBundleModel().frameModels.front()->frameMaskTexture(), mask) << c.height;
            EXPECT_EQ(processor.frameBundleModel().frameModels.front()->frameType(), 3u);
        } else {
            const auto before = processor.frameBundleModel().frameModels.front();
            EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { processor.setCustomFrameMask(mask); }),
                            "std::abs(outputTextureSizeRatio - customFrameMaskSizeRatio) < 0.01")
                << c.height;
            EXPECT_EQ(processor.frameBundleModel().frameModels.front(), before);
        }
    }
    // The 751-high mask, left half covered, draws the white frame on the left half only.
    cv::Mat maskImage(751, 1000, CV_8UC1, cv::Scalar(0));
    maskImage.colRange(0, 500).setTo(255);
    processor.setCustomFrameMask(texture(maskImage));
    processor.process();
    const cv::Mat out = output->image();
    EXPECT_EQ(out.at<cv::Vec4b>(375, 100), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(out.at<cv::Vec4b>(375, 900), cv::Vec4b(0, 0, 255, 255));
}

// Every bundle over a real photograph, its authored mask drawn with the solid pattern in a colour,
// against the CPU implementation of the layer's written definition at the rescaled width; each
// result is also written as a PNG for people to look at.
TEST_F(QVFrameBaseProcessorTest, EveryBundleDrawsItsAuthoredMaskAsDefined) {
    const cv::Size size(240, 160);
    const cv::Mat source = frametest::photo(size);
    auto input = texture(source), output = rgba(size);
    QVFrameBaseProcessor processor(input, output);
    processor.setColor({0.95f, 0.85f, 0.6f});
    processor.setWidthFactor(1.4);
    for (const std::string& name : QVFrameBaseProcessor::frameBundleNames()) {
        QVFrameBaseProcessor::BundleEntry entry{};
        ASSERT_TRUE(QVFrameBaseProcessor::bundleEntryForName(name, entry));
        const auto maskPath = qvtest::sourceDir() / "resources" / (std::string(entry.frameMaskName) + ".png");
        const cv::Mat mask = cv::imread(maskPath.string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(mask.empty()) << maskPath;
        EXPECT_EQ(mask.type(), CV_8UC1) << name;
        EXPECT_EQ(mask.cols, mask.rows) << name;

        processor.setFrameBundleName(name);
        processor.process();
        frametest::LayerParameters p;
        p.frameType = static_cast<int>(entry.frameType);
        p.widthFactor = processor.frameProcessors().front()->widthFactor();
        p.color = {0.95f, 0.85f, 0.6f};
        const cv::Mat expected = frametest::referenceLayer(
            frametest::unitFloats(source), frametest::unitFloats(mask),
            frametest::unitFloats(cv::Mat(1, 1, CV_8UC4, cv::Scalar::all(0))),
            frametest::unitFloats(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255))), p, 1);
        const cv::Mat result = output->image();
        const auto d = frametest::levelDifference(result, expected, 3);
        EXPECT_LT(d.mean, 0.6) << name << ": " << d;
        EXPECT_LT(d.shareAbove, 0.01) << name << ": " << d;
        // Every authored frame covers some of the photo and leaves some of it open.
        cv::Mat changed;
        cv::absdiff(result, source, changed);
        const double share = static_cast<double>(cv::countNonZero(changed.reshape(1) > 8)) / changed.total() / 4;
        EXPECT_GT(share, 0.01) << name;
        EXPECT_LT(share, 0.9) << name;

        cv::Mat bgra;
        cv::cvtColor(result, bgra, cv::COLOR_RGBA2BGRA);
        cv::imwrite(frametest::screenshotPath("frame-bundle-" + name).string(), bgra);
    }
}

// The user's mask decides where the frame applies: where it is 0 the output is the input exactly;
// where it is 255 the frame is drawn, in every layer of the chain, whatever the pattern.
TEST_F(QVFrameBaseProcessorTest, UserMaskKeepsTheInputWhereItIsZero) {
    const cv::Size size(160, 120);
    const cv::Mat source = frametest::photo(size, "photos/fruits.jpg");
    cv::Mat maskImage(size, CV_8UC1, cv::Scalar(255));
    maskImage.colRange(0, 80).setTo(0);
    auto input = texture(source), output = rgba(size);
    QVFrameBaseProcessor processor(input, texture(maskImage), output);
    for (const char* pattern : {"QVFramePatternSolid", "QVFramePatternStripes", "QVFramePatternMarble"}) {
        processor.setPatternModelName(pattern);
        processor.setColor({1, 0, 0});
        processor.process();
        const cv::Mat result = output->image();
        EXPECT_LE(cv::norm(result.colRange(0, 80), source.colRange(0, 80), cv::NORM_INF), 1) << pattern;
        // The right-hand edge is covered by the frame.
        EXPECT_GT(cv::norm(result(cv::Rect(150, 50, 10, 20)), source(cv::Rect(150, 50, 10, 20)), cv::NORM_L1),
                  10 * 20 * 20)
            << pattern;
    }
}

// A tiled pattern drawn as a full-cover custom mask is the pattern's tile laid by an affine map
// with wrapping, which cv::warpAffine with BORDER_WRAP gives independently.
TEST_F(QVFrameBaseProcessorTest, TiledPatternMatchesWrappedAffineWarp) {
    const cv::Size size(192, 128);
    auto input = rgba(size), output = rgba(size);
    input->clearWithColor({0, 0, 0, 1});
    QVFrameBaseProcessor processor(input, output);
    processor.setCustomFrameMask(texture(cv::Mat(size, CV_8UC1, cv::Scalar(255))));
    processor.setPatternModelName("QVFramePatternChecks");
    processor.setPatternRotations(1);
    processor.setPatternScalingFactor(0.5);
    processor.process();
    auto* tiled = dynamic_cast<QVImageTileableFrameProcessor*>(processor.frameProcessors().front().get());
    ASSERT_NE(tiled, nullptr);

    auto checks = QVPatternModels::modelForPatternName("QVFramePatternChecks");
    const cv::Mat tile = checks->baseTexture()->image(), tileMask = checks->baseMaskTexture()->image();
    // The layer over black: base * baseMask + colour * (1 - baseMask * base alpha), premultiplied.
    cv::Mat tileLayer(tile.size(), CV_32FC4);
    const MVVector3 c = processor.color();
    for (int row = 0; row < tile.rows; ++row)
        for (int col = 0; col < tile.cols; ++col) {
            const cv::Vec4f b = cv::Vec4f(tile.at<cv::Vec4b>(row, col)) / 255.f;
            const float m = tileMask.at<uchar>(row, col) / 255.f;
            tileLayer.at<cv::Vec4f>(row, col) =
                cv::Vec4f(c.x, c.y, c.z, 1) * (1 - m * b[3]) + b * m;
        }
    // Output pixel (x, y) reads the tile at t = R * ((uv - 0.5) * scaling) + 0.5 + translation.
    const double angle = tiled->angle() + tiled->additiveAngle();
    const MVVector2 scaling = tiled->scaling();
    const double sx = scaling.x * tiled->scalingFactor(), sy = scaling.y * tiled->scalingFactor();
    const double ca = std::cos(angle), sa = std::sin(angle);
    const MVVector2 shift = tiled->translation();
    const double W = size.width, H = size.height, T = tile.cols;
    // Tile pixel (destination to source map, pixel centres): u = (x + 0.5) / W.
    const double a00 = ca * sx / W * T, a01 = -sa * sy / H * T, a10 = sa * sx / W * T, a11 = ca * sy / H * T;
    const double b0 = T * (0.5 + shift.x) - 0.5 - a00 * (W / 2 - 0.5) - a01 * (H / 2 - 0.5);
    const double b1 = T * (0.5 + shift.y) - 0.5 - a10 * (W / 2 - 0.5) - a11 * (H / 2 - 0.5);
    const cv::Matx23d map(a00, a01, b0, a10, a11, b1);
    cv::Mat expected;
    cv::warpAffine(tileLayer, expected, map, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_WRAP);
    const auto d = frametest::levelDifference(output->image(), expected, 6);
    EXPECT_LT(d.mean, 1.5) << d;
    EXPECT_LT(d.shareAbove, 0.03) << d;
}

}  // namespace
