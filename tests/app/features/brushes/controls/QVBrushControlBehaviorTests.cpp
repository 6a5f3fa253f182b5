#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "MVKit/MVException.h"
#include "MVKit/MVBoundedProperty.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/features/brushes/controls/QVBrushControlBehaviorImpl.h"
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"
#include "app/features/brushes/controls/QVBrushControlTarget.h"
#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"

namespace brushcontroltest {

class ControlledBrushModel : public pf::Model {
    PF_CLASS(ControlledBrushModel, pf::Model)
public:
    PF_PROPERTY(std::optional<std::string>, identifier, Identifier)
    PF_PROPERTY(std::optional<double>, scale, Scale)
    PF_PROPERTY(std::optional<double>, spacing, Spacing)
    PF_PROPERTY(std::optional<double>, flow, Flow)
    PF_PROPERTY(std::optional<double>, hardness, Hardness)
    PF_PROPERTY(std::optional<double>, sigma, Sigma)
};

std::shared_ptr<ControlledBrushModel> brushModel(std::optional<std::string> identifier, double scale = 1,
                                                 double hardness = 1, double sigma = 0.5) {
    auto model = std::make_shared<ControlledBrushModel>();
    model->setIdentifier(std::move(identifier));
    model->setScale(scale);
    model->setSpacing(0.05);
    model->setFlow(1.0);
    model->setHardness(hardness);
    model->setSigma(sigma);
    return model;
}

// A painting object whose brush values carry the brush's ranges; applying a model takes its values.
class Target : public pf::Object, public QVBrushControlTarget, public QVVisualizableBrushProvider {
    PF_CLASS(Target, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    PF_BOUNDED_PROPERTY(double, brushSize, BrushSize, 0.01, 10.0, 1.0)
    PF_BOUNDED_PROPERTY(double, brushSpacing, BrushSpacing, 0.01, 10.0, 0.05)
    PF_BOUNDED_PROPERTY(double, brushFlow, BrushFlow, 0.01, 1.0, 1.0)
    PF_BOUNDED_PROPERTY(double, brushHardness, BrushHardness, 0.0, 1.0, 1.0)
    PF_BOUNDED_PROPERTY(double, brushSigma, BrushSigma, 0.01, 1.0, 0.5)

    static void describe(pf::ClassDescription<Target>& d) {
        d.property("currentBrushModel", &Target::currentBrushModel);
    }
    // The brush takes the model's values as one announced change of its current model.
    void applyModel(const std::shared_ptr<pf::Model>& model) override {
        ++applied;
        auto brush = std::dynamic_pointer_cast<ControlledBrushModel>(model);
        ASSERT_TRUE(brush);
        changeValue("currentBrushModel", [&] {
            if (brush->scale()) setBrushSize(*brush->scale());
            if (brush->spacing()) setBrushSpacing(*brush->spacing());
            if (brush->flow()) setBrushFlow(*brush->flow());
            if (brush->hardness()) setBrushHardness(*brush->hardness());
            if (brush->sigma()) setBrushSigma(*brush->sigma());
            current = model;
        });
    }
    void setCurrentModel(std::shared_ptr<pf::Model> model) {
        changeValue("currentBrushModel", [&] { current = std::move(model); });
    }
    std::shared_ptr<pf::Model> initialBrushModel() const override { return initial; }
    std::shared_ptr<pf::Model> currentBrushModel() const override { return current; }
    std::shared_ptr<MVBrush> visualizableBrush() const override { return nullptr; }

    std::shared_ptr<pf::Model> initial;
    std::shared_ptr<pf::Model> current;
    int applied = 0;
};

std::shared_ptr<QVBrushParameterAdjustBaseModel> adjustModel(const std::string& json) {
    auto parsed = pf::Json::parse(json);
    EXPECT_TRUE(parsed.ok()) << json;
    auto model = pf::JsonModelAdapter::modelFromJson<QVBrushParameterAdjustBaseModel>(*parsed);
    EXPECT_TRUE(model.ok()) << json;
    return model.ok() ? *model : nullptr;
}

// The worked example's adjust model: scale from 0.5 to 2 for the brush "round".
pf::Value roundAdjustModels() {
    return pf::Array{pf::Value(adjustModel(
        R"({"type": "QVBrushParameterAdjustModelTypeRegular", "identifier": "round", "minScale": 0.5, "maxScale": 2,
            "brushSpacingForMinScale": 0.1, "brushSpacingForMaxScale": 0.05, "minFlow": 0.2, "maxFlow": 0.8})"))};
}

std::shared_ptr<Target> targetWithModel(std::shared_ptr<ControlledBrushModel> model) {
    auto target = std::make_shared<Target>();
    target->initial = model;
    target->applyModel(model);
    target->applied = 0;
    return target;
}

double numberAt(const pf::Object& object, const std::string& key) {
    auto value = object.valueForKeyPath(key);
    EXPECT_TRUE(value.ok() && value->isNumber()) << key;
    return value.ok() ? value->doubleValue() : NAN;
}

std::string textAt(const pf::Object& object, const std::string& key) {
    auto value = object.valueForKeyPath(key);
    EXPECT_TRUE(value.ok() && value->isString()) << key;
    return value.ok() ? value->string() : "";
}

}  // namespace brushcontroltest

using namespace brushcontroltest;

// The worked example without an adjust model: the slider maps linearly onto the target's scale
// range; every control and its range, default and text are keyed as the slider items read them.
TEST(QVBrushControlBehaviorTests, WithoutAnAdjustModelSlidersMapLinearlyOntoTheTargetRange) {
    for (const pf::Value& models : {pf::Value(), pf::Value(pf::Array{}), roundAdjustModels()}) {
        auto behavior = QVBrushControlBehaviorImpl::behaviorWithAdjustmentModels(models);
        // The adjust model belongs to "round": this brush has another identifier.
        auto target = targetWithModel(brushModel("square", 1, 0.25));
        behavior->setTargetObject(target);
        behavior->setBrushSize(0.5);
        EXPECT_NEAR(target->brushSize(), 0.01 + 9.99 * (0.49 / 0.99), 1e-12);
        EXPECT_NEAR(target->brushSize(), 4.9545, 1e-4);
        EXPECT_NEAR(behavior->brushSize(), 0.5, 1e-12);
        behavior->setBrushSize(1);
        EXPECT_EQ(target->brushSize(), 10);
        EXPECT_EQ(textAt(*behavior, "presentableBrushSize"), "100");
        // The slider item's text, as the feature screen asks for it.
        EXPECT_EQ(qv_presentableValueForKeyPath(*behavior, "brushSize"), "100");
        EXPECT_EQ(target->applied, 0);

        // Hardness 0.25 shows a feather of 0.75; a feather of 0.9 is hardness 0.1.
        EXPECT_DOUBLE_EQ(behavior->brushHardness(), 0.25);
        EXPECT_DOUBLE_EQ(numberAt(*behavior, "brushFeather"), 0.75);
        EXPECT_EQ(textAt(*behavior, "presentableBrushFeather"), "75");
        ASSERT_TRUE(behavior->setValueForKeyPath(pf::Value(0.9), "brushFeather").ok());
        EXPECT_NEAR(behavior->brushHardness(), 0.1, 1e-12);
        EXPECT_NEAR(target->brushHardness(), 0.1, 1e-12);
        // Sigma runs from 0.01 on the target: edge avoidance mirrors the slider, not the value.
        behavior->setBrushEdgeAvoidance(0.25);
        EXPECT_NEAR(behavior->brushSigma(), 0.75, 1e-12);
        EXPECT_NEAR(target->brushSigma(), 0.01 + 0.99 * 0.75, 1e-12);

        // Ranges and defaults by key; the defaults come from the initial model.
        const std::vector<std::tuple<std::string, double, double, double>> ranges{
            {"BrushSize", 0.01, 1, (1 - 0.01) / 9.99 * 0.99 + 0.01},
            {"BrushSpacing", 0.01, 1, (0.05 - 0.01) / 9.99 * 0.99 + 0.01},
            {"BrushFlow", 0.01, 1, 1},
            {"BrushHardness", 0, 1, 0.25},
            {"BrushFeather", 0, 1, 0.75},
            {"BrushSigma", 0, 1, (0.5 - 0.01) / 0.99},
            {"BrushEdgeAvoidance", 0, 1, 1 - (0.5 - 0.01) / 0.99}};
        for (const auto& [key, min, max, defaultValue] : ranges) {
            EXPECT_EQ(numberAt(*behavior, "min" + key), min) << key;
            EXPECT_EQ(numberAt(*behavior, "max" + key), max) << key;
            EXPECT_NEAR(numberAt(*behavior, "default" + key), defaultValue, 1e-12) << key;
        }
    }
}

// With the brush's adjust model: size and flow go through it as new models applied to the
// target, spacing and hardness never do.
TEST(QVBrushControlBehaviorTests, AdjustModelOfTheCurrentBrushDrivesSizeAndFlow) {
    auto behavior = QVBrushControlBehaviorImpl::behaviorWithAdjustmentModels(roundAdjustModels());
    auto target = targetWithModel(brushModel("round", 1.25));
    behavior->setTargetObject(target);
    EXPECT_NEAR(behavior->brushSize(), 0.505, 1e-12);
    EXPECT_EQ(textAt(*behavior, "presentableBrushSize"), "50");
    EXPECT_NEAR(behavior->defaultBrushSize(), 0.505, 1e-12);

    behavior->setBrushSize(0.01);
    EXPECT_EQ(target->applied, 1);
    EXPECT_EQ(target->brushSize(), 0.5);
    EXPECT_EQ(std::dynamic_pointer_cast<ControlledBrushModel>(target->current)->spacing(), 0.1);
    behavior->setBrushSize(1);
    EXPECT_EQ(target->brushSize(), 2);
    EXPECT_EQ(behavior->brushSize(), 1);

    const int applied = target->applied;
    behavior->setBrushSpacing(0.5);
    behavior->setBrushHardness(0.5);
    EXPECT_EQ(target->applied, applied);
    EXPECT_NEAR(target->brushSpacing(), 0.01 + 9.99 * (0.49 / 0.99), 1e-12);
    EXPECT_EQ(target->brushHardness(), 0.5);

    behavior->setBrushFlow(1);
    EXPECT_EQ(target->applied, applied + 1);
    EXPECT_NEAR(target->brushFlow(), 0.8, 1e-12);

    // Another brush: the next write uses the target range, then the adjust model again.
    target->setCurrentModel(brushModel("pencil"));
    behavior->setBrushSize(1);
    EXPECT_EQ(target->brushSize(), 10);
    target->setCurrentModel(brushModel("round"));
    behavior->setBrushSize(0.01);
    EXPECT_EQ(target->brushSize(), 0.5);
    // No identifier at all: no adjust model.
    target->setCurrentModel(brushModel(std::nullopt));
    behavior->setBrushSize(0.01);
    EXPECT_EQ(target->brushSize(), 0.01);
}

// The controls follow the target's current model (observers of the mirrors too), a 0.999 size
// reads "99", and writes without a current model fail without touching the target.
TEST(QVBrushControlBehaviorTests, ControlsFollowTheTargetAndRefuseWritesWithoutAModel) {
    auto behavior = QVBrushControlBehaviorImpl::behaviorWithAdjustmentModels(pf::Value());
    auto target = targetWithModel(brushModel("a", 1, 0.5));
    behavior->setTargetObject(target);
    int featherChanges = 0;
    double feather = 0;
    auto observation = qv_observe(*behavior, "brushFeather", [&](const pf::Value&, const pf::Value& value) {
        ++featherChanges;
        feather = value.doubleValue();
    });
    ASSERT_TRUE(behavior->setValueForKeyPath(pf::Value(0.2), "brushHardness").ok());
    EXPECT_EQ(featherChanges, 1);
    EXPECT_NEAR(feather, 0.8, 1e-12);
    behavior->setTargetObject(targetWithModel(brushModel("b", 1, 0.6)));
    EXPECT_EQ(featherChanges, 2);
    EXPECT_NEAR(feather, 0.4, 1e-12);
    behavior->setTargetObject(target);
    EXPECT_EQ(featherChanges, 3);
    // A model the target takes by itself (a reset, another screen's change) reaches the observers
    // of every control, the texts the slider items show among them.
    std::string sizeText;
    int sizeChanges = 0;
    auto sizeObservation =
        qv_observe(*behavior, "presentableBrushSize", [&](const pf::Value&, const pf::Value& value) {
            ++sizeChanges;
            sizeText = value.string();
        });
    target->applyModel(brushModel("a", 5.005, 0.3));
    EXPECT_NEAR(behavior->brushFeather(), 0.7, 1e-12);
    EXPECT_EQ(featherChanges, 4) << "the feather's observers were not told of the target's new brush";
    EXPECT_NEAR(feather, 0.7, 1e-12);
    EXPECT_EQ(sizeChanges, 1);
    EXPECT_EQ(sizeText, "50");

    EXPECT_EQ(QVBrushControlBehaviorImpl::presentableValue(0.999), "99");
    EXPECT_EQ(QVBrushControlBehaviorImpl::presentableValue(0.375), "37");

    target->setCurrentModel(nullptr);
    const double size = target->brushSize();
    EXPECT_THROW(behavior->setBrushSize(0.7), MVInternalInconsistencyException);
    EXPECT_THROW(behavior->setBrushFeather(0.7), MVInternalInconsistencyException);
    EXPECT_EQ(target->brushSize(), size);
    EXPECT_EQ(target->brushHardness(), 0.3);

    // Without a target the controls read their minimum and writes go nowhere.
    behavior->setTargetObject(nullptr);
    EXPECT_EQ(behavior->brushSize(), 0.01);
    EXPECT_NO_THROW(behavior->setBrushSize(0.5));
    EXPECT_THROW(behavior->setTargetObject(std::make_shared<pf::Object>()), MVInvalidArgumentException);
}

TEST(QVBrushControlBehaviorTests, RefusesAdjustModelsThatAreNone) {
    EXPECT_THROW(QVBrushControlBehaviorImpl::behaviorWithAdjustmentModels(pf::Array{pf::Value(3)}),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVBrushControlBehaviorImpl::behaviorWithAdjustmentModels(
                     pf::Array{pf::Value(std::make_shared<ControlledBrushModel>())}),
                 MVInvalidArgumentException);
    QVBrushControlFactoryImpl factory;
    auto made = factory.makeBrushControlBehavior(roundAdjustModels());
    ASSERT_TRUE(std::dynamic_pointer_cast<QVBrushControlBehaviorImpl>(made));
    EXPECT_EQ(std::dynamic_pointer_cast<QVBrushControlBehaviorImpl>(made)->adjustmentModels().size(), 1u);
}
