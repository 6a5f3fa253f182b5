/*
 * Checks the provider that builds the models of four mask brushes: painting and erasing, each
 * plain and edge-avoiding. One table describes the four, and the first two tests run through it,
 * calling the provider's method for each row through a member pointer. The provider's entries
 * start from defaults, can be overridden by a dictionary, and are narrowed to the fields of the
 * class being built. Overrides that do not fit are reported as an error result when the provider
 * is made, whereas a direct request for an impossible model throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MVKit/MVException.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushModel.h"
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"

namespace {

// One row pairs a provider method with what its model must be. The type and mode are kept as plain
// numbers and turned into enumeration values inside the tests.
struct MaskBrush {
    const char* name;
    std::shared_ptr<QVBrushModel> (QVMaskBehaviorBrushModelProvider::*operation)() const;
    // Classes are described on first use, after the enumerations have registered.
    const pf::Class& (*cls)();
    std::uint64_t type;
    std::uint64_t mode;
};

// Painting and erasing share their classes and types and differ only in mode, so the mode column
// is what tells such a pair apart.
const MaskBrush kMaskBrushes[] = {
    {"painting", &QVMaskBehaviorBrushModelProvider::modelOfPaintingBrush, &QVRoundBrushModel::staticClass,
     QVBrushTypeRound, QVRoundBrushModePaint},
    {"edge-avoiding painting", &QVMaskBehaviorBrushModelProvider::modelOfEdgeAvoidingPaintingBrush,
     &QVEdgeAvoidingBrushModel::staticClass, QVBrushTypeEdgeAvoiding, QVRoundBrushModePaint},
    {"erasing", &QVMaskBehaviorBrushModelProvider::modelOfErasingBrush, &QVRoundBrushModel::staticClass,
     QVBrushTypeRound, QVRoundBrushModeEraseDirect},
    {"edge-avoiding erasing", &QVMaskBehaviorBrushModelProvider::modelOfEdgeAvoidingErasingBrush,
     &QVEdgeAvoidingBrushModel::staticClass, QVBrushTypeEdgeAvoiding, QVRoundBrushModeEraseDirect},
};

// Gives nothing both for a model of another class and for an edge-avoiding model without a sigma,
// so one comparison covers all four brushes.
std::optional<double> sigmaOf(const QVBrushModel& model) {
    const auto* edge = dynamic_cast<const QVEdgeAvoidingBrushModel*>(&model);
    return edge ? edge->sigma() : std::nullopt;
}

// The default provider: each brush of its class, type and mode, with the shared values and, for
// the edge-avoiding two, sigma; nothing else present.
TEST(QVMaskBehaviorBrushModelProviderTests, TheDefaultModelsOfTheFourBrushes) {
    QVMaskBehaviorBrushModelProvider provider;
    // The count matches the values checked below: flow, hardness, opacity, intensity and sigma.
    EXPECT_EQ(provider.dictionary().size(), 5u);
    for (const auto& brush : kMaskBrushes) {
        SCOPED_TRACE(brush.name);
        auto model = (provider.*brush.operation)();
        ASSERT_TRUE(model);
        EXPECT_EQ(&model->objectClass(), &brush.cls());
        EXPECT_EQ(model->brushType(), QVBrushType(brush.type));
        // The cast must succeed for all four rows, so the edge-avoiding model is also a round one.
        // The static casts in the next test rely on this.
        auto* round = dynamic_cast<QVRoundBrushModel*>(model.get());
        ASSERT_TRUE(round);
        EXPECT_EQ(round->mode(), QVRoundBrushMode(brush.mode));
        EXPECT_EQ(model->flow(), 1.0);
        EXPECT_EQ(round->hardness(), 0.2);
        EXPECT_EQ(model->opacity(), 1.0);
        const MVVector4 intensity = model->intensity();
        EXPECT_TRUE(intensity.x == 1 && intensity.y == 1 && intensity.z == 1 && intensity.w == 1);
        // This holds for the two erasing brushes as well: they erase through their mode, not
        // through this flag.
        EXPECT_FALSE(model->isEraser());
        EXPECT_FALSE(model->scale());
        EXPECT_FALSE(model->spacing());
        EXPECT_FALSE(model->identifier());
        EXPECT_FALSE(model->scatterEffect());
        EXPECT_EQ(sigmaOf(*model), brush.type == QVBrushTypeEdgeAvoiding ? std::optional<double>(0.04) : std::nullopt);

        // A new model on each call.
        auto again = (provider.*brush.operation)();
        EXPECT_NE(again, model);
        EXPECT_TRUE(again->isEqual(*model));
    }
}

// Overrides reach every model that has their field; a type or mode cannot be overridden, and keys
// of no field are dropped.
TEST(QVMaskBehaviorBrushModelProviderTests, OverridesReachTheModelsThatHaveTheirField) {
    // Sigma replaces a default and scale adds a value that the defaults lack. The type and mode
    // entries are well-formed values, so they are not refused: they simply have no effect on the
    // models.
    auto provider = QVMaskBehaviorBrushModelProvider::providerWithDictionary(pf::Dictionary{
        {pf::Value("sigma"), pf::Value(1.0)},
        {pf::Value("scale"), pf::Value(2.0)},
        {pf::Value("brushType"), pf::Value::fromStruct(QVBrushType(QVBrushTypeBristle))},
        {pf::Value("mode"), pf::Value::fromStruct(QVRoundBrushMode(QVRoundBrushModeBlend))},
        {pf::Value("nothing"), pf::Value(3)},
    });
    ASSERT_TRUE(provider.ok()) << provider.error().debugDescription();
    for (const auto& brush : kMaskBrushes) {
        SCOPED_TRACE(brush.name);
        auto model = ((**provider).*brush.operation)();
        EXPECT_EQ(&model->objectClass(), &brush.cls());
        EXPECT_EQ(model->brushType(), QVBrushType(brush.type));
        EXPECT_EQ(static_cast<QVRoundBrushModel&>(*model).mode(), QVRoundBrushMode(brush.mode));
        EXPECT_EQ(model->scale(), 2.0);
        EXPECT_EQ(static_cast<QVRoundBrushModel&>(*model).hardness(), 0.2);
        EXPECT_EQ(sigmaOf(*model), brush.type == QVBrushTypeEdgeAvoiding ? std::optional<double>(1.0) : std::nullopt);
    }
    // The merged and reduced dictionaries.
    EXPECT_EQ((*provider)->dictionary().get(pf::Value("nothing")), pf::Value(3));
    // The dictionary passed is empty, yet hardness is in the result, so the provider's own entries
    // are merged in before the reduction. Sigma is dropped because the round model has no such
    // field, while the provider itself still keeps "nothing".
    const auto relevant = (*provider)->dictionaryWithRelevantEntriesOfDictionary({}, QVRoundBrushModel::staticClass());
    EXPECT_FALSE(relevant.find(pf::Value("sigma")));
    EXPECT_FALSE(relevant.find(pf::Value("nothing")));
    EXPECT_TRUE(relevant.find(pf::Value("hardness")));
    // Entries passed with the call win over the provider's own: scale is 2.0 in the provider and
    // comes out as 4.0.
    EXPECT_EQ((*provider)
                  ->dictionaryFromDefaultDictionaryMergedWithDictionary({{pf::Value("scale"), pf::Value(4.0)}})
                  .get(pf::Value("scale")),
              pf::Value(4.0));
}

// Overrides that cannot make the four models are refused when the provider is made, never later
// while the mask is painted.
TEST(QVMaskBehaviorBrushModelProviderTests, UnusableOverridesAreRefusedWhenTheProviderIsMade) {
    // The cases mix values of the wrong kind, such as text for hardness or a single number for the
    // intensity vector, with numbers outside the accepted range and NaN. A value that only one
    // kind of brush refuses is enough to refuse the provider.
    const std::pair<const char*, pf::Value> cases[] = {
        {"hardness", pf::Value("soft")},
        {"hardness", pf::Value(1.5)},
        {"sigma", pf::Value(0.0)},
        {"scale", pf::Value(0.3)},  // below the edge-avoiding brush's minimum
        {"intensity", pf::Value(1.0)},
        {"flow", pf::Value(std::nan(""))},
    };
    for (const auto& [key, value] : cases) {
        pf::Result<std::shared_ptr<QVMaskBehaviorBrushModelProvider>> provider = pf::Error();
        EXPECT_NO_THROW(provider = QVMaskBehaviorBrushModelProvider::providerWithDictionary({{pf::Value(key), value}}))
            << key;
        ASSERT_FALSE(provider.ok()) << key << " " << value.description();
        // The error must name the offending key, so that whoever supplied the dictionary can find
        // the entry.
        EXPECT_NE(provider.error().localizedDescription().find(key), std::string::npos)
            << provider.error().localizedDescription();
    }
    // Building a model of a class the entries do not fit is a programming error.
    QVMaskBehaviorBrushModelProvider provider;
    // Here the entries come with the call itself, after the provider was made, so the failure is
    // an exception and not an error result.
    EXPECT_THROW((void)provider.modelOfClass(QVRoundBrushModel::staticClass(), {{pf::Value("hardness"), pf::Value(7.0)}}),
                 MVInternalInconsistencyException);
}

}  // namespace
