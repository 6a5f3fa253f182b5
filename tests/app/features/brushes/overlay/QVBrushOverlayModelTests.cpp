/*
 * Checks how overlay models are read from JSON, merged and searched by aspect ratio, mostly from
 * inline JSON texts. The fixture registers the model classes before each test, and its two helpers
 * turn a text into either a result or a ready model. Bad data and mismatched layouts come back as
 * a failed result, while a bad argument, such as a ratio of zero or a merge with another class,
 * throws. The last test reads the default model from the bundle, so it also depends on that
 * resource being present.
 */
#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "app/features/brushes/overlay/QVBrushOverlayModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {

// Exists to differ in class alone from its base, so that the merge test can show that the class of
// the second model matters even when its data is untouched.
class QVDerivedBrushOverlayModel : public QVBrushOverlayModel {
    PF_CLASS(QVDerivedBrushOverlayModel, QVBrushOverlayModel)
};

class QVBrushOverlayModelTests : public ::testing::Test {
protected:
    // Runs before each test, so the registration is repeated within one process and has to
    // tolerate that.
    void SetUp() override { QVBrushOverlayModel::registerClasses(); }

    // Malformed text and a well-formed model that breaks a rule both end as an error here. A test
    // that expects failure cannot tell them apart by ok() alone, so its JSON must stay
    // syntactically valid to exercise the rule it is meant for.
    static pf::Result<std::shared_ptr<QVBrushOverlayModel>> read(std::string_view json) {
        auto value = pf::Json::parse(json);
        if (!value) return value.error();
        return pf::JsonModelAdapter::modelFromJson<QVBrushOverlayModel>(*value);
    }
    static std::shared_ptr<QVBrushOverlayModel> model(std::string_view json) {
        auto made = read(json);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded
        // here and null is returned. The error is asked for only when there is one.
        EXPECT_TRUE(made.ok()) << (made ? "" : made.error().debugDescription()) << json;
        return made ? *made : nullptr;
    }
};

// Two layouts of two strokes each, with boxes and backgrounds.
constexpr const char* kDefault = R"j({
  "blendMode": "QVBrushBlendModeScreen",
  "layoutModels": [
    {"applicableAspectRatios": [0.5, 0.75], "brushRandomStateSeeds": [1, 2],
     "keyFrames": [["(0, 0)", "(1, 1)"], ["(0, 1)", "(0.5, 0.25)", "(1, 0)"]],
     "boxModel": {"boxDimensions": "(0.8, 0.6)"},
     "backgroundModel": {"polygonModels": [{"vertices": ["(0, 0)", "(1, 0)", "(1, 1)"], "color": "#FF102030"}]}},
    {"applicableAspectRatios": [1.5], "brushRandomStateSeeds": [3],
     "keyFrames": [["(0, 0.5)", "(1, 0.5)"]],
     "backgroundModel": {"polygonModels": [{"vertices": ["(0, 0)", "(1, 1)"], "color": "#123"}]}}
  ]
})j";

TEST_F(QVBrushOverlayModelTests, JSONReadsEveryKeyAndAnEmptyObjectHasTheDefaults) {
    auto empty = model("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->blendMode());
    EXPECT_TRUE(empty->tinted());
    EXPECT_EQ(empty->tintColor(), (MVVector3{60 / 255.0f, 185 / 255.0f, 222 / 255.0f}));
    EXPECT_TRUE(empty->layoutModels().empty());
    // With no layouts to choose from, a valid ratio yields null rather than an exception.
    EXPECT_FALSE(empty->layoutModelForAspectRatio(1));

    auto full = model(kDefault);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->blendMode(), QVBrushBlendMode(QVBrushBlendModeScreen));
    ASSERT_EQ(full->layoutModels().size(), 2u);
    const auto& first = *full->layoutModels()[0];
    // The JSON gives no height, so 140 is the default of a layout.
    EXPECT_EQ(first.brushOverlayHeight(), 140);
    EXPECT_EQ(first.brushRandomStateSeeds(), (std::vector<std::uint64_t>{1, 2}));
    ASSERT_TRUE(first.keyFrames());
    EXPECT_EQ((*first.keyFrames())[1], (std::vector<MVVector2>{{0, 1}, {0.5f, 0.25f}, {1, 0}}));
    EXPECT_EQ(first.boxModel()->boxDimensions(), (MVVector2{0.8f, 0.6f}));
    const auto& polygon = *first.backgroundModel()->polygonModels().front();
    EXPECT_EQ(polygon.vertices().size(), 3u);
    // Eight digits put another byte before red: in #FF102030 red is 0x10, or 16/255, and blue is
    // 0x30, or 48/255.
    EXPECT_NEAR(polygon.color()->red, 0x10 / 255.0, 1e-9);
    EXPECT_NEAR(polygon.color()->blue, 0x30 / 255.0, 1e-9);
    EXPECT_TRUE(first.validateForOverlay());
    // A box left out of the JSON stays null; it is not filled with a default one.
    EXPECT_FALSE(full->layoutModels()[1]->boxModel());

    // Written back and read again, the model has the same JSON form (colours as "%g" texts) and
    // the same layouts, in objects of its own.
    auto copy = full->deepCopy();
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(*pf::JsonModelAdapter::jsonFromModel(**copy), *pf::JsonModelAdapter::jsonFromModel(*full));
    EXPECT_TRUE((*copy)->layoutModels()[0]->isEqual(*full->layoutModels()[0]));
    EXPECT_NE((*copy)->layoutModels()[0].get(), full->layoutModels()[0].get());
}

TEST_F(QVBrushOverlayModelTests, DataThatBreaksTheRulesIsAnErrorWhenRead) {
    // In order: an unknown blend mode, ratio 0.75 claimed by two layouts, a stroke that is not a
    // list, points that are numbers, a seed that is text, a polygon with one vertex, and a colour
    // name. Two vertices are enough, as the second layout of kDefault shows.
    for (const char* broken : {
             R"j({"blendMode": "QVBrushBlendModeDifference"})j",
             R"j({"layoutModels": [{"applicableAspectRatios": [0.75]}, {"applicableAspectRatios": [1, 0.75]}]})j",
             R"j({"layoutModels": [{"keyFrames": ["(0, 0)"]}]})j",
             R"j({"layoutModels": [{"keyFrames": [[1, 2]]}]})j",
             R"j({"layoutModels": [{"brushRandomStateSeeds": ["one"]}]})j",
             R"j({"layoutModels": [{"backgroundModel": {"polygonModels": [{"vertices": ["(0, 0)"], "color": "#FFF"}]}}]})j",
             R"j({"layoutModels": [{"backgroundModel": {"polygonModels": [{"vertices": ["(0, 0)", "(1, 1)"], "color": "blue"}]}}]})j",
         })
        EXPECT_FALSE(read(broken).ok()) << broken;
}

TEST_F(QVBrushOverlayModelTests, MergingFollowsEachKeysRule) {
    auto base = model(kDefault);
    // A blend mode only: the default's layouts and the partial's mode.
    auto merged = QVBrushOverlayModel::modelFromModel(*base, *model(R"j({"blendMode": "QVBrushBlendModeMultiply"})j"));
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ((*merged)->blendMode(), QVBrushBlendMode(QVBrushBlendModeMultiply));
    EXPECT_TRUE((*merged)->layoutModels()[0]->isEqual(*base->layoutModels()[0]));
    EXPECT_EQ(base->blendMode(), QVBrushBlendMode(QVBrushBlendModeScreen)) << "the arguments stay as they were";

    // Layouts by position: empty key frames keep the default's, empty seeds replace them, a box
    // and a background are merged into the default's (or a new one).
    auto partial = model(R"j({"tinted": false, "layoutModels": [
        {"applicableAspectRatios": [0.75, 0.5], "keyFrames": [], "brushRandomStateSeeds": [],
         "boxModel": {"boxDimensions": "(0.5, 0.5)"}},
        {"applicableAspectRatios": [1.5], "numberOfSamplePoints": [4], "boxModel": {}}]})j");
    // The partial lists its ratios as 0.75, 0.5 against the default's 0.5, 0.75, so the merge must
    // not depend on their order.
    merged = QVBrushOverlayModel::modelFromModel(*base, *partial);
    ASSERT_TRUE(merged.ok()) << merged.error().debugDescription();
    // This reference, like the one to the second layout, points into the model held by merged, so
    // neither may be used after merged is assigned again below.
    const auto& first = *(*merged)->layoutModels()[0];
    EXPECT_FALSE((*merged)->tinted());
    EXPECT_EQ(first.keyFrames(), base->layoutModels()[0]->keyFrames());
    EXPECT_EQ(first.brushRandomStateSeeds(), std::vector<std::uint64_t>{});
    // The two strokes were kept but their two seeds were replaced by none, so the counts no longer
    // agree. A merge can therefore succeed and still give a layout that cannot be drawn.
    EXPECT_FALSE(first.validateForOverlay().ok()) << "strokes without seeds";
    EXPECT_EQ(first.boxModel()->boxDimensions(), (MVVector2{0.5f, 0.5f}));
    EXPECT_EQ(first.backgroundModel()->polygonModels().size(), 1u);
    const auto& second = *(*merged)->layoutModels()[1];
    EXPECT_EQ(second.numberOfSamplePoints(), std::vector<std::uint64_t>{4});
    ASSERT_TRUE(second.boxModel());
    // The default's second layout has no box, so the empty one in the partial creates a box with
    // the default dimensions.
    EXPECT_EQ(second.boxModel()->boxDimensions(), (MVVector2{1, 1}));

    // Over a model without layouts the other's layouts are taken as they are.
    merged = QVBrushOverlayModel::modelFromModel(*model("{}"), *base);
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ((*merged)->layoutModels().size(), 2u);
}

TEST_F(QVBrushOverlayModelTests, MismatchedMergesAreErrors) {
    auto base = model(kDefault);
    const char* mismatched[] = {
        // A layout without the default's ratios.
        R"j({"layoutModels": [{"brushRandomStateSeeds": [5]}, {"applicableAspectRatios": [1.5]}]})j",
        // One layout against two.
        R"j({"layoutModels": [{"applicableAspectRatios": [0.5, 0.75]}]})j",
    };
    for (const char* json : mismatched) EXPECT_FALSE(QVBrushOverlayModel::modelFromModel(*base, *model(json)).ok()) << json;
    // A different class is a caller's mistake and throws, unlike the mismatched data above, which
    // returns an error.
    EXPECT_THROW((void)QVBrushOverlayModel::modelFromModel(*base, QVDerivedBrushOverlayModel()), MVInvalidArgumentException);
}

TEST_F(QVBrushOverlayModelTests, TheNearestRatioPicksTheLayout) {
    // The distance is one minus the smaller ratio over the larger. For 1, the layout at 1.5 is 1 -
    // 1/1.5 = 1/3 away and the one at 0.5 is 0.5 away; a plain difference would have tied them.
    auto two = model(R"j({"layoutModels": [{"applicableAspectRatios": [0.5]}, {"applicableAspectRatios": [1.5]}]})j");
    EXPECT_EQ(two->layoutModelForAspectRatio(1), two->layoutModels()[1]);  // 1/3 beats 0.5
    EXPECT_EQ(two->layoutModelForAspectRatio(0.6), two->layoutModels()[0]);
    auto tie = model(R"j({"layoutModels": [{"applicableAspectRatios": [0.5]}, {"applicableAspectRatios": [2]}]})j");
    // Both 0.5 and 2 are 0.5 away from 1, and the earlier layout wins a tie.
    EXPECT_EQ(tie->layoutModelForAspectRatio(1), tie->layoutModels()[0]);
    auto none = model(R"j({"layoutModels": [{}, {}]})j");
    // Layouts that list no ratios still give a result: the first one.
    EXPECT_EQ(none->layoutModelForAspectRatio(3), none->layoutModels()[0]);
    EXPECT_THROW(two->layoutModelForAspectRatio(0), MVInvalidArgumentException);
    EXPECT_THROW(two->layoutModelForAspectRatio(-1), MVInvalidArgumentException);
}

// The bundle's default model: every layout can draw an overlay, and the usual canvas ratios
// (phones and pads, portrait and landscape, square) each find a layout listing a ratio within a
// tenth of theirs.
TEST_F(QVBrushOverlayModelTests, TheDefaultModelHasALayoutForTheUsualRatios) {
    auto path = pf::Bundle::main().pathForResource("QVBrushOverlayDefaultModel", "json");
    ASSERT_TRUE(path);
    auto json = pf::Json::readFile(*path);
    ASSERT_TRUE(json.ok());
    auto made = pf::JsonModelAdapter::modelFromJson<QVBrushOverlayModel>(*json);
    ASSERT_TRUE(made.ok()) << made.error().debugDescription();
    const auto& defaults = *made;
    ASSERT_FALSE(defaults->layoutModels().empty());
    for (const auto& layout : defaults->layoutModels()) EXPECT_TRUE(layout->validateForOverlay().ok());
    for (double ratio : {375.0 / 812, 9.0 / 16, 2.0 / 3, 3.0 / 4, 1.0, 4.0 / 3, 3.0 / 2, 16.0 / 9, 812.0 / 375}) {
        auto layout = defaults->layoutModelForAspectRatio(ratio);
        ASSERT_TRUE(layout && layout->applicableAspectRatios());
        // Starts far above the limit, so a layout with an empty list of ratios fails the check.
        double nearest = 1e9;
        // Measured relative to the canvas ratio: for 375/812, about 0.462, a listed 0.5 would be
        // about 0.083 away and pass.
        for (double r : *layout->applicableAspectRatios()) nearest = std::min(nearest, std::abs(1 - r / ratio));
        EXPECT_LT(nearest, 0.1) << ratio;
    }
    QVBrushOverlayModelProvider provider(defaults);
    EXPECT_EQ(provider.brushOverlayModel(), defaults);
    // Null is accepted and read back as null, so users of a provider have to allow for having no
    // model.
    provider.setBrushOverlayModel(nullptr);
    EXPECT_FALSE(provider.brushOverlayModel());
}

}  // namespace
