/*
 * Checks the feature processor as a keyed front for whichever vector object is active: reads and
 * writes go to that object, while a key its kind lacks answers a fixed fallback and ignores
 * writes. The fixture wraps one shape and two texts in control objects and hands them to the
 * processor with none active; the tests then activate one through the objects handler, except the
 * test of the fallbacks. Several checks read the object as well as the processor, because a
 * fallback can equal a real value. The rest follow what a write or a selection sets off: redraw
 * flags, spacing texts, import models and key notifications.
 */
#include "app/vg/rendering/QVVGFeatureProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/text/QVVGText.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/app/vg/QVVGTestSupport.h"

namespace {
namespace vg_feature_processor_tests {

std::shared_ptr<QVVGObject> shape() {
    QVVGRegisterClasses();
    // The path is in unit coordinates, a square from 0.1 to 0.9; the quad set below gives it its
    // place, x and y from 10 to 70.
    auto object = std::make_shared<QVVGMutableShape>(vgtest::frontLayerWithShape(vgtest::shapeWithPath(
        vgtest::polygonPath({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), pf::Color::rgba(1, 0, 0))));
    object->setImportModel(std::make_shared<QVVGShapeImportModel>("decal", QVVGObjectType(QVVGObjectTypeMutableShape)));
    object->setQuad(MVQuad::quadFromRect(pf::Rect::make(10, 10, 60, 60)));
    return object;
}

std::shared_ptr<QVVGObject> text(const std::string& characters, long alignment = 1, double spacing = 0) {
    QVVGRegisterClasses();
    auto object = QVVGText::textWithImportModel(
        std::make_shared<QVVGTextImportModel>("Arial", characters, spacing, 0, alignment));
    // The height follows from the fixed width of 80, so the glyphs are not stretched: an aspect
    // ratio of 2 would give a quad 40 high.
    object->setQuad(MVQuad::quadFromRect(pf::Rect::make(20, 30, 80, 80 / object->aspectRatio())));
    return object;
}

class QVVGFeatureProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // The tests address these by index: 0 is the shape, 1 a two-line text with alignment 1, 2
        // a text with alignment 2.
        providers = {QVVGControlObject::make(shape()), QVVGControlObject::make(text("Hello\nthere")),
                     QVVGControlObject::make(text("World", 2))};
        const cv::Size size(120, 90);
        processor = QVVGFeatureProcessor::make(MVTexture::textureWithImage(cv::Mat(size, CV_8UC4, cv::Scalar::all(255))),
                                               MVTexture::textureWithImage(cv::Mat(size, CV_8UC4, cv::Scalar::all(255))),
                                               proctest::rgbaTexture(size), providers, {240, 180});
    }
    // The index counts in `providers`, not in the handler: the match is made on the wrapped vector
    // object, so the handler's own order does not matter. Without a match the active object stays
    // as it was.
    void select(std::size_t index) {
        for (const auto& object : processor->vgObjectsHandler()->objects())
            if (std::dynamic_pointer_cast<QVVGControlObject>(object)->vgObject() == providers[index]->vgObject())
                processor->vgObjectsHandler()->useAsActiveObject(object);
    }
    // Reads through the key lookup instead of the typed getter, so the key has to exist and hold a
    // number.
    double number(const std::string& key) { return processor->valueForKey(key).value().doubleValue(); }

    QVVGRenderProcessor::Providers providers;
    std::shared_ptr<QVVGFeatureProcessor> processor;
};

// Without an active object every key answers its fallback, by name as the framework reads it, and
// writes change nothing.
TEST_F(QVVGFeatureProcessorTest, WithoutAnActiveObjectTheKeysAnswerTheirFallbacks) {
    struct Fallback {
        const char* key;
        double value, min, max, defaultValue;
    };
    for (const Fallback& f : std::vector<Fallback>{{"ShadowOffsetX", 10, -10, 10, 10},
                                                   {"ShadowOffsetY", 10, -10, 10, 10},
                                                   {"ShadowBlurRadius", 5, 0, 10, 5},
                                                   {"ShadowOpacity", 0, 0, 1, 0},
                                                   {"StrokeWidth", 0, 0, 5, 0},
                                                   {"Opacity", 1, 0, 1, 1},
                                                   {"StrokeOpacity", 1, 0, 1, 1},
                                                   {"FillColorOpacity", 1, 0, 1, 1},
                                                   {"AdvancementFactor", 0, -0.2, 1, 0},
                                                   {"LineHeightFactor", 0, -0.5, 1, 0}}) {
        std::string key = f.key;
        // The table spells keys with a capital so that the prefixes can go straight in front:
        // "ShadowOffsetX" is read as "shadowOffsetX", "minShadowOffsetX", "maxShadowOffsetX" and
        // "defaultShadowOffsetX".
        key[0] = static_cast<char>(std::tolower(key[0]));
        EXPECT_EQ(number(key), f.value) << key;
        EXPECT_EQ(number(std::string("min") + f.key), f.min) << key;
        EXPECT_EQ(number(std::string("max") + f.key), f.max) << key;
        EXPECT_EQ(number(std::string("default") + f.key), f.defaultValue) << key;
    }
    EXPECT_EQ(processor->fillColor(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(processor->shadowColor(), (MVVector3{0, 0, 0}));
    EXPECT_EQ(processor->maxStrokeColor(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(processor->textAlignment(), 1);
    EXPECT_EQ(processor->blendMode(), QVVGObjectBlendMode(QVVGObjectBlendModeNormal));
    EXPECT_EQ(processor->importModelOfActiveObject(), nullptr);
    // -3 lies within the range of -10 to 10, so if it does not stick, the missing active object is
    // the reason and not the limits.
    processor->setShadowOffsetX(-3);
    processor->setFillColor(MVVector3{0, 0, 1});
    processor->setTextAlignment(0);
    EXPECT_EQ(processor->shadowOffsetX(), 10);
    // The getter above would answer 10 even if an object had taken the write, so the objects are
    // asked themselves.
    for (const auto& provider : providers) EXPECT_EQ(provider->vgObject()->shadowOffsetX(), 10);
}

// Keys of another kind of object fall back for the active one; keys of its kind are forwarded.
TEST_F(QVVGFeatureProcessorTest, KeysAreForwardedOnlyToObjectsThatHaveThem) {
    select(0);
    EXPECT_EQ(processor->advancementFactor(), 0);
    EXPECT_EQ(processor->minAdvancementFactor(), -0.2);
    EXPECT_EQ(processor->fillColorOpacity(), 1);
    processor->setAdvancementFactor(0.5);
    // Spacing belongs to texts: with the shape active the 0.5 is dropped and the fallback of 0
    // still answers.
    EXPECT_EQ(processor->advancementFactor(), 0);
    processor->setStrokeOpacity(0.25);
    EXPECT_EQ(dynamic_cast<QVVGShapePropertiesProvider&>(*providers[0]->vgObject()).strokeOpacity(), 0.25);
    processor->setShadowOffsetY(-4);
    EXPECT_EQ(providers[0]->vgObject()->shadowOffsetY(), -4);

    select(1);
    // The shape now holds 0.25, but the active text has no stroke opacity of its own, so the
    // fallback of 1 answers.
    EXPECT_EQ(processor->strokeOpacity(), 1);
    processor->setStrokeOpacity(0.5);
    EXPECT_EQ(processor->strokeOpacity(), 1);
    // Both kinds have a shadow offset, and each object keeps its own: the shape's -4 does not show
    // through the text's 10.
    EXPECT_EQ(processor->shadowOffsetY(), 10);
    processor->setAdvancementFactor(0.3);
    EXPECT_DOUBLE_EQ(dynamic_cast<QVVGText&>(*providers[1]->vgObject()).advancementFactor(), 0.3);
    EXPECT_EQ(processor->presentableAdvancementFactor(), "30");
    EXPECT_EQ(processor->valueForKey("presentableAdvancementFactor").value().asString() != nullptr, true);

    select(2);
    EXPECT_EQ(processor->textAlignment(), 2);
    // The 0.3 written to the other text stays with that one.
    EXPECT_EQ(processor->advancementFactor(), 0);
}

TEST_F(QVVGFeatureProcessorTest, SpacingTextsArePercentagesTruncatedTowardZero) {
    select(1);
    struct Case {
        double value;
        const char* shown;
    };
    // 0.999 is 99.9 percent and shows as 99, and 0.257 is 25.7 percent and shows as 25, where
    // rounding to nearest would give 100 and 26.
    for (const Case& c : std::vector<Case>{{-0.5, "-50"}, {0.999, "99"}, {0.257, "25"}, {-0.2, "-20"}, {0, "0"}}) {
        processor->setLineHeightFactor(c.value);
        EXPECT_EQ(processor->presentableLineHeightFactor(), c.shown) << c.value;
    }
}

// A write to a complex active object asks for a full-quality frame, a new preview or nothing.
TEST_F(QVVGFeatureProcessorTest, WritesToAComplexObjectTellTheRenderProcessorHowToRedraw) {
    for (const auto& provider : providers) provider->vgObject()->computeComplexity();
    select(1);
    struct Case {
        const char* what;
        std::function<void()> write;
        // The flags expected after the write. No row sets both, and opacity and blend mode set
        // neither.
        bool noPreview, rerender;
    };
    const std::vector<Case> cases = {
        {"shadow colour", [&] { processor->setShadowColor(MVVector3{1, 0, 0}); }, true, false},
        {"stroke width", [&] { processor->setStrokeWidth(2); }, true, false},
        {"line spacing", [&] { processor->setLineHeightFactor(0.2); }, true, false},
        {"fill colour", [&] { processor->setFillColor(MVVector3{0, 1, 0}); }, false, true},
        {"alignment", [&] { processor->setTextAlignment(0); }, false, true},
        {"opacity", [&] { processor->setOpacity(0.5); }, false, false},
        {"blend mode", [&] { processor->setBlendMode(QVVGObjectBlendMode(QVVGObjectBlendModeScreen)); }, false, false},
    };
    // Both flags are brought back to false before each write, or one left by the previous row
    // could pass for the effect of this one.
    for (const Case& c : cases) {
        // A preview frame clears the re-render flag.
        processor->setNoPreviewRendering(false);
        proctest::drawnOnScreen(*processor, cv::Size(240, 180), cv::Rect2d(0, 0, 120, 90));
        ASSERT_FALSE(processor->rerenderActiveVGObject()) << c.what;
        c.write();
        EXPECT_EQ(processor->noPreviewRendering(), c.noPreview) << c.what;
        EXPECT_EQ(processor->rerenderActiveVGObject(), c.rerender) << c.what;
    }
    // Setting neither flag does not mean the write was lost: the opacity has reached the object.
    EXPECT_EQ(providers[1]->vgObject()->opacity(), 0.5);
}

TEST_F(QVVGFeatureProcessorTest, TheActiveTextsImportModelLeavesOutTextAndAlignment) {
    select(1);
    const auto hello = processor->importModelOfActiveObject();
    select(2);
    const auto world = processor->importModelOfActiveObject();
    ASSERT_TRUE(hello && world);
    // The two texts differ in characters and alignment only, so the models the processor gives
    // compare equal, while the objects' own models, compared next, do not.
    EXPECT_TRUE(hello->isEqual(*world));
    EXPECT_FALSE(providers[1]->vgObject()->importModel()->isEqual(*providers[2]->vgObject()->importModel()));
    // Same characters and alignment as the first text but a spacing of 0.4, which the comparison
    // does take into account.
    auto spaced = QVVGControlObject::make(text("Hello\nthere", 1, 0.4));
    auto other = QVVGFeatureProcessor::make(processor->back(), processor->backMask(), processor->output(), {spaced},
                                            {240, 180});
    other->vgObjectsHandler()->useAsActiveObject(other->vgObjectsHandler()->objects()[0]);
    EXPECT_FALSE(other->importModelOfActiveObject()->isEqual(*hello));
    select(0);
    // For a shape nothing is left out: the processor hands back the object's own model, the same
    // pointer.
    EXPECT_EQ(processor->importModelOfActiveObject(), providers[0]->vgObject()->importModel());
}

// Selecting another object tells the observers of the value keys.
TEST_F(QVVGFeatureProcessorTest, SelectingAnotherObjectNotifiesTheValueKeys) {
    // Declared before the observations, and so destroyed after them, because their callbacks hold
    // a reference to it.
    std::vector<std::string> heard;
    std::vector<pf::Observation> observations;
    // `key` is captured by value, since the loop variable changes with every round.
    for (const char* key : {"fillColor", "shadowOpacity", "strokeWidth", "textAlignment", "importModelOfActiveObject"})
        observations.push_back(processor->observe(key, pf::ObservingOptions::New,
                                                  [&heard, key](const pf::KeyValueChange&) { heard.push_back(key); }));
    select(2);
    // Only presence is checked, so a key may be heard more than once and in any order.
    for (const char* key : {"fillColor", "shadowOpacity", "strokeWidth", "textAlignment", "importModelOfActiveObject"})
        EXPECT_NE(std::find(heard.begin(), heard.end(), key), heard.end()) << key;
}

}  // namespace vg_feature_processor_tests
}  // namespace
