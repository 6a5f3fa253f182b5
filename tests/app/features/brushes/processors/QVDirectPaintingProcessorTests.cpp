#include <gtest/gtest.h>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRandom.h"
#include "app/feature/collections/QVCategory.h"
#include "app/features/brushes/brushes/QVHistoryBrush.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/support/TestSupport.h"

namespace directpaintingtest {

std::shared_ptr<QVBrushModel> brushModel(const char* json) {
    auto parsed = pf::Json::parse(json);
    EXPECT_TRUE(parsed.ok());
    auto model = pf::JsonModelAdapter::modelFromJson<QVBrushModel>(*parsed);
    EXPECT_TRUE(model.ok()) << (model ? "" : model.error().debugDescription());
    return model ? *model : nullptr;
}

class QVDirectPaintingProcessorTests : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        photo = qvtest::fixturePhotoRGBA("photos/building.jpg", {96, 64});
        input = MVMMTexture::makeWithImage(photo);
        canvasImage = cv::Mat(photo.size(), CV_8UC4, cv::Scalar(0, 0, 255, 255));
        output = MVMMTexture::makeWithImage(canvasImage);
        processor = std::make_shared<QVDirectPaintingProcessor>(input, output);
    }
    cv::Mat photo, canvasImage;
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<QVDirectPaintingProcessor> processor;
};

}  // namespace directpaintingtest

using namespace directpaintingtest;

// A new processor holds a white round brush and a history eraser over the real input, has no
// preview brush yet and renders nothing: its output is the canvas. Missing textures are refused.
TEST_F(QVDirectPaintingProcessorTests, StartsWithARoundBrushAndAHistoryEraserAndPaintsNothingItself) {
    auto round = processor->roundBrush();
    ASSERT_TRUE(round);
    EXPECT_EQ(round->intensity(), (MVVector4{1, 1, 1, 1}));
    EXPECT_FALSE(processor->visualizableBrush());
    auto eraser = std::dynamic_pointer_cast<QVHistoryBrush>(processor->eraser());
    ASSERT_TRUE(eraser) << "the eraser is a history brush";
    EXPECT_EQ(eraser->historyTexture(), input);
    EXPECT_DOUBLE_EQ(eraser->scale(), 0.75);
    EXPECT_DOUBLE_EQ(eraser->flow(), 0.5);
    EXPECT_DOUBLE_EQ(eraser->spacing(), 0.03);
    EXPECT_DOUBLE_EQ(eraser->hardness(), 0.2);
    EXPECT_EQ(processor->realInputTexture(), input);
    EXPECT_EQ(processor->outputTexture(), output);
    EXPECT_TRUE(processor->inputModel().empty());
    processor->process();
    processor->processInRect(cv::Rect2d(0, 0, 20, 20));
    EXPECT_EQ(qvtest::largestDifference(output->image(), canvasImage), 0);

    EXPECT_THROW(QVDirectPaintingProcessor(nullptr, output), MVInvalidArgumentException);
    EXPECT_THROW(QVDirectPaintingProcessor(input, nullptr), MVInvalidArgumentException);
}

// Every brush starts from the processor's seed, not from where its generator has got to: two
// brushes made at different times draw the same sequence.
TEST_F(QVDirectPaintingProcessorTests, EveryBrushIsSeededFromTheProcessorsSeed) {
    auto model = brushModel(R"j({"brushType": "QVBrushTypeRound", "identifier": "a", "scale": 0.5})j");
    auto first = processor->brushWithModel(model);
    ASSERT_TRUE(first.ok());
    for (int i = 0; i < 50; ++i) (void)processor->random()->randomDouble();
    for (int i = 0; i < 7; ++i) (void)(*first)->random()->randomDouble();
    auto second = processor->brushWithModel(model);
    ASSERT_TRUE(second.ok());
    auto fresh = MVRandom::randomWithSeed(processor->random()->seed());
    EXPECT_EQ((*second)->random()->currentEngineState(), fresh->currentEngineState());
    EXPECT_EQ((*second)->random()->seed(), processor->random()->seed());
    // A missing or untyped model (a recorded stroke's) is refused in words, not raised.
    auto none = processor->brushWithModel(nullptr);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().localizedDescription().find("no brush model"), std::string::npos);
    auto untyped = processor->brushWithModel(std::make_shared<QVBrushModel>());
    ASSERT_FALSE(untyped.ok());
    EXPECT_NE(untyped.error().localizedDescription().find("which kind of brush"), std::string::npos);
}

// The sliders' target: size, spacing and flow go to both brushes; the preview always shows the
// Brushes colour; opacity moves only the painting brush's flow across its range; without a round
// or an edge-avoiding brush, hardness and sigma read 0 in [0, 1] and setting them does nothing.
TEST_F(QVDirectPaintingProcessorTests, ControlsReachTheBrushAndItsPreviewAsTheirTableSays) {
    // Before a brush is configured only the painting brush exists.
    processor->setBrushSize(0.6);
    EXPECT_DOUBLE_EQ(processor->brush()->scale(), 0.6);

    ASSERT_TRUE(processor
                    ->configureBrushWithModel(brushModel(
                        R"j({"brushType": "QVBrushTypeEdgeAvoiding", "identifier": "soft", "intensity": "(1, 0, 0, 1)",
                            "sigma": 0.3, "mode": "QVRoundBrushModeBlend"})j"))
                    .ok());
    auto preview = processor->visualizableBrush();
    ASSERT_TRUE(preview);
    EXPECT_NE(preview, processor->brush());
    EXPECT_EQ(&preview->objectClass(), &processor->brush()->objectClass());
    const MVVector4 brushesColor = mv_mvVector(*qv_colorForCategory(QVCategory(QVCategoryBrushes)));
    EXPECT_EQ(preview->intensity(), brushesColor);
    EXPECT_EQ(processor->brushColor(), (MVVector4{1, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(processor->brushSigma(), 0.3);

    struct Case {
        const char* key;
        double value;
    };
    for (const Case& c : {Case{"brushSize", 0.9}, Case{"brushSpacing", 0.2}, Case{"brushFlow", 0.4},
                          Case{"brushHardness", 0.7}, Case{"brushSigma", 0.05}}) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(processor->setValueForKeyPath(pf::Value(c.value), c.key).ok());
        EXPECT_DOUBLE_EQ(processor->valueForKeyPath(c.key)->doubleValue(), c.value);
    }
    EXPECT_DOUBLE_EQ(preview->scale(), 0.9);
    EXPECT_DOUBLE_EQ(preview->spacing(), 0.2);
    EXPECT_DOUBLE_EQ(preview->flow(), 0.4);

    processor->setBrushOpacity(0);
    EXPECT_DOUBLE_EQ(processor->brush()->flow(), processor->brush()->minFlow());
    processor->setBrushOpacity(1);
    EXPECT_DOUBLE_EQ(processor->brush()->flow(), processor->brush()->maxFlow());
    EXPECT_DOUBLE_EQ(processor->brushOpacity(), 1);
    EXPECT_DOUBLE_EQ(preview->flow(), 0.4) << "the preview keeps its flow";
    EXPECT_TRUE(processor->valueForKeyPath("__brushOpacitySet")->boolValue());
    EXPECT_THROW(processor->setBrushOpacity(-0.1), MVInvalidArgumentException);
    EXPECT_THROW(processor->setBrushOpacity(1.5), MVInvalidArgumentException);

    // A texture brush: no hardness, no sigma.
    cv::Mat tip(32, 32, CV_8UC4, cv::Scalar::all(255));
    ASSERT_TRUE(
        processor
            ->configureBrushWithModel(brushModel(R"j({"brushType": "QVBrushTypeSingleTexture", "identifier": "t"})j"))
            .ok());
    std::dynamic_pointer_cast<MVSingleTextureBrush>(processor->brush())->setTexture(MVMMTexture::makeWithImage(tip));
    for (const char* key : {"brushHardness", "brushSigma"}) {
        SCOPED_TRACE(key);
        const std::string capitalized = std::string(1, char(key[0] - 'a' + 'A')) + (key + 1);
        EXPECT_EQ(processor->valueForKeyPath(key)->doubleValue(), 0);
        EXPECT_EQ(processor->valueForKeyPath("min" + capitalized)->doubleValue(), 0);
        EXPECT_EQ(processor->valueForKeyPath("max" + capitalized)->doubleValue(), 1);
        EXPECT_EQ(processor->valueForKeyPath("default" + capitalized)->doubleValue(), 0);
        ASSERT_TRUE(processor->setValueForKeyPath(pf::Value(0.5), key).ok());
        EXPECT_EQ(processor->valueForKeyPath(key)->doubleValue(), 0);
    }

    // applyModel: the model to the brush, its preview form to the preview.
    auto model = brushModel(R"j({"brushType": "QVBrushTypeSingleTexture", "scale": 0.3, "intensity": "(0, 1, 0, 1)"})j");
    processor->applyModel(model);
    EXPECT_DOUBLE_EQ(processor->brush()->scale(), 0.3);
    EXPECT_DOUBLE_EQ(processor->visualizableBrush()->scale(), 0.3);
    EXPECT_EQ(processor->brushColor(), (MVVector4{0, 1, 0, 1}));
    EXPECT_EQ(processor->visualizableBrush()->intensity(), brushesColor);
}

// The eraser paints the input photo back over the painting where its dabs reach full strength,
// and leaves the painting beyond its reach.
TEST_F(QVDirectPaintingProcessorTests, TheEraserPaintsTheInputPhotoBack) {
    auto eraser = std::dynamic_pointer_cast<QVHistoryBrush>(processor->eraser());
    ASSERT_TRUE(eraser);
    eraser->setBaseDiameter(40);
    eraser->setHardness(1);
    auto fbo = MVFbo::fboWithTexture(output);
    // Dabs at flow 0.5 over one place: after a dozen the photo is back to within a level.
    for (int i = 0; i < 12; ++i) (void)eraser->drawPoint(*painttest::pointAt(48, 32), fbo);
    const cv::Mat erased = output->image();
    const cv::Rect centre(40, 26, 16, 12);
    EXPECT_LE(qvtest::largestDifference(erased(centre), photo(centre)), 2);
    const cv::Rect corner(0, 0, 8, 8);
    EXPECT_EQ(qvtest::largestDifference(erased(corner), canvasImage(corner)), 0);
}
