#include "app/help/topics/QVFeatureHelpTopicProvider.h"

#include <gtest/gtest.h>

#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"

namespace {
namespace QVFeatureHelpTopicProviderTests_ {

struct ToolBehavior : QVHelpTopicProvider {
    std::optional<QVHelpTopic> helpTopic() const override { return QVHelpTopic::enumWithValue(QVHelpTopicTool); }
};
struct SilentBehavior {
    virtual ~SilentBehavior() = default;
};

std::optional<std::uint64_t> value(const std::optional<QVHelpTopic>& topic) {
    return topic ? std::optional<std::uint64_t>(topic->value()) : std::nullopt;
}

// On the clarity feature's own model: its mask category carries the mask topic, its value items
// the tool topic, its presets the preset topic.
TEST(QVFeatureHelpTopicProviderTests, ItemOutranksBehaviourWhichOutranksCategory) {
    QVFeatureRegisterClasses();
    auto feature = QVFeature::loadFeatureNamed("QVClarityFeatureModel");
    ASSERT_TRUE(feature.ok()) << feature.error().debugDescription();
    auto mask = (*feature)->itemForKeyPath("Mask");
    auto apply = (*feature)->itemForKeyPath("Mask.Apply");
    auto clarity = (*feature)->itemForKeyPath("Adjust.Clarity");
    auto presets = (*feature)->itemForKeyPath("Presets");
    ASSERT_TRUE(mask && apply && clarity && presets);
    ASSERT_EQ(value(mask->helpTopic()), QVHelpTopicMask);

    QVFeatureHelpTopicProvider provider;
    EXPECT_FALSE(provider.helpTopic());  // nothing selected, no behaviour
    auto tool = std::make_shared<ToolBehavior>();
    auto silent = std::make_shared<SilentBehavior>();

    // An item without its own topic inherits the mask category's, even with a tool behaviour.
    provider.setSelectedItem(apply);
    provider.setActiveBehavior(tool);
    ASSERT_FALSE(apply->helpTopic());
    EXPECT_EQ(value(provider.helpTopic()), QVHelpTopicMask);
    // A value item has its own.
    provider.setSelectedItem(clarity);
    EXPECT_EQ(value(provider.helpTopic()), QVHelpTopicTool);
    // No item: the behaviour's topic; a behaviour without one is skipped for the category's.
    provider.setSelectedItem(nullptr);
    provider.setSelectedCategoy(mask);
    EXPECT_EQ(value(provider.helpTopic()), QVHelpTopicTool);
    provider.setActiveBehavior(silent);
    EXPECT_EQ(value(provider.helpTopic()), QVHelpTopicMask);
    // Inputs are weak: a behaviour that is gone reads as none.
    provider.setActiveBehavior(tool);
    provider.setSelectedCategoy(nullptr);
    tool.reset();
    EXPECT_FALSE(provider.helpTopic());
}

}  // namespace QVFeatureHelpTopicProviderTests_
}  // namespace
