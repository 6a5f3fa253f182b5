/*
 * Resolves the help topic by trying its sources in turn, moving on whenever one is gone or names
 * no topic.
 */
#include "app/help/topics/QVFeatureHelpTopicProvider.h"

#include "app/feature/items/QVFeatureItem.h"

std::optional<QVHelpTopic> QVFeatureHelpTopicProvider::helpTopicFromBehavior() const {
    auto behavior = topicBehavior_.lock();
    return behavior ? behavior->helpTopic() : std::nullopt;
}

std::optional<QVHelpTopic> QVFeatureHelpTopicProvider::helpTopic() const {
    if (auto item = selectedItem_.lock())
        if (auto topic = item->inheritedHelpTopic()) return topic;
    if (auto topic = helpTopicFromBehavior()) return topic;
    // The last source: its answer is returned even when it is empty.
    if (auto category = selectedCategoy_.lock()) return category->inheritedHelpTopic();
    return std::nullopt;
}
