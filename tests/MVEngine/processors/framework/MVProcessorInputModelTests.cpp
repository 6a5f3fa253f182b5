#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"
#include "MVEngine/processors/effects/MVBWProcessor.h"
#include "MVEngine/processors/effects/MVBasicOilPaintingProcessor.h"
#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"
#include "MVEngine/processors/effects/MVDuoProcessor.h"
#include "MVEngine/processors/effects/MVImageBorderProcessor.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"
#include "MVEngine/processors/framework/MVInputModelCheck.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "MVEngine/processors/masks/MVMixerProcessor.h"
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"
#include "MVEngine/processors/retouch/MVPatchProcessor.h"
#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRotatedRect.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/StoredModelWalk.h"

using namespace gputest;
using namespace proctest;

namespace {
namespace mv_processor_input_model_tests {

class MVProcessorInputModelTest : public GPUTest3 {};

std::string capitalized(const std::string& key) {
    std::string name = key;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// The processor's bound for a scalar key with a range, or nothing.
std::optional<pf::Value> bound(const MVImageProcessor& p, const std::string& which, const std::string& key) {
    const std::string name = which + capitalized(key);
    if (!p.respondsTo(name)) return std::nullopt;
    auto value = p.valueForKey(name);
    if (!value.ok()) return std::nullopt;
    const pf::Value::Type type = value->type();
    if (type != pf::Value::Type::Double && type != pf::Value::Type::UInt && type != pf::Value::Type::Int)
        return std::nullopt;
    return *value;
}

// A value just above the maximum, of the same kind, when one exists.
std::optional<pf::Value> aboveMaximum(const pf::Value& maximum) {
    switch (maximum.type()) {
        case pf::Value::Type::Double:
            if (!std::isfinite(maximum.doubleValue())) return std::nullopt;
            return pf::Value(maximum.doubleValue() + 1);
        case pf::Value::Type::UInt:
            if (maximum.uintValue() == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
            return pf::Value(static_cast<unsigned long long>(maximum.uintValue() + 1));
        case pf::Value::Type::Int:
            if (maximum.intValue() == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
            return pf::Value(static_cast<long long>(maximum.intValue() + 1));
        default:
            return std::nullopt;
    }
}

struct ProcessorCase {
    const char* name;
    std::function<std::shared_ptr<MVImageProcessor>()> make;
    // The valid change, where the first key with a range is the last key.
    std::optional<std::pair<std::string, pf::Value>> change = std::nullopt;
};

std::shared_ptr<MVPatchProcessor> makePatch() {
    auto image = rgbaTexture({64, 64});
    return std::make_shared<MVPatchProcessor>(std::vector<pf::Size>{{16, 16}, {32, 32}}, rgbaTexture({16, 16}), image,
                                              image, rgbaTexture({64, 64}));
}

// A stored model that holds a valid change to an early key and a bad value for a later one is
// refused whole: the processor keeps the model it had, and takes the valid part alone afterwards.
TEST_F(MVProcessorInputModelTest, ABadModelLeavesEveryProcessorsModelAsItWas) {
    const cv::Size size(32, 24);
    auto input = [&] { return rgbaTexture(size); };
    const ProcessorCase processors[] = {
        {"adjust", [&] { return std::make_shared<MVAdjustProcessor>(input(), rgbaTexture(size)); }},
        {"analog film", [&] { return std::make_shared<MVAnalogFilmProcessor>(input(), rgbaTexture(size)); }},
        {"black and white", [&] { return std::make_shared<MVBWProcessor>(input(), rgbaTexture(size)); }},
        {"oil painting", [&] { return std::make_shared<MVBasicOilPaintingProcessor>(input(), rgbaTexture(size)); }},
        {"clarity", [&] { return std::make_shared<MVClarityProcessor>(input(), rgbaTexture(size)); }},
        {"colour range", [&] { return std::make_shared<MVColorRangeAdjustProcessor>(input(), rgbaTexture(size)); }},
        {"duo", [&] { return std::make_shared<MVDuoProcessor>(input(), rgbaTexture(size)); }},
        {"image border", [&] { return std::make_shared<MVImageBorderProcessor>(input(), rgbaTexture(size)); }},
        {"vignetting", [&] { return std::make_shared<MVProceduralVignetting>(rgbaTexture(size)); }},
        {"tilt shift", [&] { return std::make_shared<MVTiltShiftProcessor>(input(), rgbaTexture(size)); }},
        {"dual mask", [&] { return std::make_shared<MVDualMaskProcessor>(rgbaTexture(size)); }},
        {"mixer",
         [&] { return std::make_shared<MVMixerProcessor>(input(), input(), rgbaTexture(size), rgbaTexture(size)); },
         std::make_pair("frontScaling", pf::Value(2.0))},
        {"quad mixer",
         [&] {
             return std::make_shared<MVQuadMixerProcessor>(input(), input(), rgbaTexture(size), rgbaTexture(size),
                                                           MVMixerMaskModeFront);
         }},
        {"patch", [] { return makePatch(); }, std::make_pair("workingSize", pf::Value::fromStruct(pf::Size{32, 32}))},
        {"perspective", [&] { return std::make_shared<MVPerspectiveProcessor>(input(), rgbaTexture(size)); }},
    };
    for (const ProcessorCase& c : processors) {
        SCOPED_TRACE(c.name);
        auto processor = c.make();
        const MVKeySet* keys = processor->classInputModelPropertyKeys();
        ASSERT_NE(keys, nullptr);
        ASSERT_GE(keys->size(), 2u);
        const pf::Dictionary before = processor->inputModel();

        // The first key with a range, moved to the other end of it.
        std::size_t changed = keys->size();
        pf::Dictionary valid = before;
        if (c.change) {
            ASSERT_TRUE(processor->validateValueForKey(c.change->second, c.change->first).ok());
            valid.set(pf::Value(c.change->first), c.change->second);
            changed = std::size_t(std::find(keys->begin(), keys->end(), c.change->first) - keys->begin());
        }
        for (std::size_t i = 0; i + 1 < keys->size() && changed == keys->size(); ++i) {
            const std::string& key = (*keys)[i];
            auto minimum = bound(*processor, "min", key), maximum = bound(*processor, "max", key);
            if (!minimum || !maximum || minimum->doubleValue() == maximum->doubleValue()) continue;
            const pf::Value current = before.get(pf::Value(key));
            const pf::Value other = current.doubleValue() == maximum->doubleValue() ? *minimum : *maximum;
            if (!processor->validateValueForKey(other, key).ok()) continue;
            valid.set(pf::Value(key), other);
            changed = i;
        }
        ASSERT_LT(changed, keys->size()) << "no key with a range to change";
        const std::string& changedKey = (*keys)[changed];

        // Bad values for later keys: one of the wrong kind for the last key, and one above its
        // maximum for each later key with a range (refused by the key's check, or only by its
        // setter where the key forwards to a part of the processor).
        std::vector<std::pair<std::string, pf::Value>> bad;
        bad.emplace_back(keys->back(), pf::Value(pf::Array{pf::Value(1), pf::Value("two")}));
        for (std::size_t i = changed + 1; i < keys->size(); ++i) {
            const std::string& key = (*keys)[i];
            if (auto maximum = bound(*processor, "max", key))
                if (auto above = aboveMaximum(*maximum)) bad.emplace_back(key, *above);
        }
        for (const auto& [key, value] : bad) {
            SCOPED_TRACE(key + " = " + value.description());
            pf::Dictionary model = valid;
            model.set(pf::Value(key), value);
            // Read back from storage, it is refused with an error instead.
            EXPECT_FALSE(MVSetStoredInputModel(*processor, model).ok());
            EXPECT_EQ(processor->inputModel(), before);
            EXPECT_THROW(processor->setInputModel(model), MVInvalidArgumentException);
            EXPECT_EQ(processor->inputModel(), before) << changedKey << " changed all the same";
        }

        // The valid part alone is taken.
        EXPECT_TRUE(MVCheckInputModel(*processor, valid).ok());
        ASSERT_TRUE(MVSetStoredInputModel(*processor, valid).ok());
        EXPECT_EQ(processor->inputModel().get(pf::Value(changedKey)), valid.get(pf::Value(changedKey)));
    }
}

// A rule that only the setter knew (a working size that is not one of the processor's) is the
// working size's own check: a stored model is refused by it with words that name the setting and
// the value, and the rectangles set before it stay as they were.
TEST_F(MVProcessorInputModelTest, APatchModelWithAnUnknownWorkingSizeKeepsItsRectangles) {
    auto patch = makePatch();
    const pf::Dictionary before = patch->inputModel();
    const auto sourceRect = patch->sourceRect();
    pf::Dictionary model = before;
    model.set(pf::Value("sourceRect"), pf::Value(MVRotatedRect::rect(pf::Rect::make(4, 4, 8, 8))));
    model.set(pf::Value("workingSize"), pf::Value::fromStruct(pf::Size{8, 8}));
    EXPECT_FALSE(MVCheckInputModel(*patch, model).ok());
    auto stored = MVSetStoredInputModel(*patch, model);
    ASSERT_FALSE(stored.ok());
    EXPECT_NE(stored.error().localizedDescription().find("the working size 8 × 8 is not one this patch can use"),
              std::string::npos)
        << stored.error().localizedDescription();
    EXPECT_EQ(stored.error().localizedDescription().find("MVPatchProcessor"), std::string::npos);
    EXPECT_EQ(patch->inputModel(), before);
    EXPECT_THROW(patch->setInputModel(model), MVInvalidArgumentException);
    EXPECT_EQ(patch->sourceRect(), sourceRect);
    EXPECT_EQ(patch->workingSize(), (pf::Size{16, 16}));
    EXPECT_EQ(patch->inputModel(), before);
}

// Every key of every engine processor with stored settings, set to what a damaged store could
// hold: taken or refused with a status, never raised.
TEST_F(MVProcessorInputModelTest, HostileStoredValuesAreTakenOrRefusedNeverRaised) {
    const cv::Size size(32, 24);
    auto input = [&] { return rgbaTexture(size); };
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<MVImageProcessor>()>>> processors = {
        {"adjust", [&] { return std::make_shared<MVAdjustProcessor>(input(), rgbaTexture(size)); }},
        {"analog film", [&] { return std::make_shared<MVAnalogFilmProcessor>(input(), rgbaTexture(size)); }},
        {"black and white", [&] { return std::make_shared<MVBWProcessor>(input(), rgbaTexture(size)); }},
        {"oil painting", [&] { return std::make_shared<MVBasicOilPaintingProcessor>(input(), rgbaTexture(size)); }},
        {"clarity", [&] { return std::make_shared<MVClarityProcessor>(input(), rgbaTexture(size)); }},
        {"colour range", [&] { return std::make_shared<MVColorRangeAdjustProcessor>(input(), rgbaTexture(size)); }},
        {"duo", [&] { return std::make_shared<MVDuoProcessor>(input(), rgbaTexture(size)); }},
        {"image border", [&] { return std::make_shared<MVImageBorderProcessor>(input(), rgbaTexture(size)); }},
        {"vignetting", [&] { return std::make_shared<MVProceduralVignetting>(rgbaTexture(size)); }},
        {"tilt shift", [&] { return std::make_shared<MVTiltShiftProcessor>(input(), rgbaTexture(size)); }},
        {"dual mask", [&] { return std::make_shared<MVDualMaskProcessor>(rgbaTexture(size)); }},
        {"mixer",
         [&] { return std::make_shared<MVMixerProcessor>(input(), input(), rgbaTexture(size), rgbaTexture(size)); }},
        {"quad mixer",
         [&] {
             return std::make_shared<MVQuadMixerProcessor>(input(), input(), rgbaTexture(size), rgbaTexture(size),
                                                           MVMixerMaskModeFront);
         }},
        {"patch", [] { return makePatch(); }},
        {"perspective", [&] { return std::make_shared<MVPerspectiveProcessor>(input(), rgbaTexture(size)); }},
    };
    for (const auto& [name, make] : processors) {
        auto processor = make();
        qvtest::walkHostileStoredModels(*processor, name);
    }
}

// The case the fault was seen with: a duo model with a valid spread and a blend mode out of range.
TEST_F(MVProcessorInputModelTest, ADuoModelWithABadBlendModeKeepsTheSpread) {
    auto duo = std::make_shared<MVDuoProcessor>(rgbaTexture({32, 24}), rgbaTexture({32, 24}));
    duo->setSpread(0.25);
    duo->setBlendMode(3);
    pf::Dictionary model = duo->inputModel();
    model.set(pf::Value("spread"), pf::Value(0.75));
    model.set(pf::Value("blendMode"), pf::Value(static_cast<unsigned long long>(MVDuoProcessor::kMaxBlendMode + 1)));
    EXPECT_FALSE(MVCheckInputModel(*duo, model).ok());
    EXPECT_FALSE(MVSetStoredInputModel(*duo, model).ok());
    EXPECT_EQ(duo->spread(), 0.25);
    EXPECT_THROW(duo->setInputModel(model), MVInvalidArgumentException);
    EXPECT_EQ(duo->spread(), 0.25);
    EXPECT_EQ(duo->blendMode(), 3u);
}

}  // namespace mv_processor_input_model_tests
}  // namespace
