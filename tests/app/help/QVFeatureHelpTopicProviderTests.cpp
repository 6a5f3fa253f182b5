#include "app/help/topics/QVFeatureHelpTopicProvider.h"

#include <gtest/gtest.h>

#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "platform/ui/views/View.h"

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

// The screen's value-adjust behaviour, as the active behaviour, names the tool topic: it outranks
// the selected category's and gives way to the selected item's.
TEST(QVFeatureHelpTopicProviderTests, TheValueAdjustBehaviourNamesTheToolTopic) {
    QVFeatureRegisterClasses();
    auto feature = QVFeature::loadFeatureNamed("QVClarityFeatureModel");
    ASSERT_TRUE(feature.ok()) << feature.error().debugDescription();
    auto mask = (*feature)->itemForKeyPath("Mask");
    // A preset sits in a section of the presets category.
    std::shared_ptr<QVFeatureItem> soft;
    std::vector<std::shared_ptr<QVFeatureItem>> items{(*feature)->itemForKeyPath("Presets")};
    for (std::size_t i = 0; i < items.size() && items[i] && !soft; ++i) {
        if (items[i]->key() == "Soft") soft = items[i];
        if (auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(items[i]))
            items.insert(items.end(), collection->items().begin(), collection->items().end());
    }
    ASSERT_TRUE(mask && soft);
    auto adjust = QVValueAdjustBehavior::make(pf::View::make(pf::Rect::make(0, 0, 200, 100)));

    QVFeatureHelpTopicProvider provider;
    provider.setSelectedCategoy(mask);
    provider.setActiveBehavior(adjust);
    EXPECT_EQ(provider.activeBehavior(), adjust);
    EXPECT_EQ(value(provider.helpTopicFromBehavior()), QVHelpTopicTool);
    EXPECT_EQ(value(provider.helpTopic()), QVHelpTopicTool);
    provider.setSelectedItem(soft);
    EXPECT_EQ(value(provider.helpTopic()), QVHelpTopicPreset);
    // Once the behaviour is gone the category speaks again.
    provider.setSelectedItem(nullptr);
    adjust.reset();
    EXPECT_EQ(value(provider.helpTopic()), QVHelpTopicMask);
}

}  // namespace QVFeatureHelpTopicProviderTests_
}  // namespace
