#pragma once

#include <memory>
#include <optional>

#include "app/help/topics/QVHelpTopicProvider.h"

class QVFeatureItem;

// Names the help topic of a feature screen from the item selected in its toolbars, the active
// interaction behaviour and the selected category, in that order of precedence: the selected
// item's (inherited) topic, else the behaviour's (when it adopts QVHelpTopicProvider), else the
// category's (inherited) topic. Worked out afresh on every call. The inputs are held weakly, so
// one that goes away reads as none. Main thread only, like the screen that feeds it.
class QVFeatureHelpTopicProvider : public QVHelpTopicProvider {
public:
    std::optional<QVHelpTopic> helpTopic() const override;
    std::optional<QVHelpTopic> helpTopicFromBehavior() const;

    std::shared_ptr<QVFeatureItem> selectedItem() const { return selectedItem_.lock(); }
    void setSelectedItem(const std::shared_ptr<QVFeatureItem>& item) { selectedItem_ = item; }
    std::shared_ptr<QVFeatureItem> selectedCategoy() const { return selectedCategoy_.lock(); }
    void setSelectedCategoy(const std::shared_ptr<QVFeatureItem>& item) { selectedCategoy_ = item; }
    std::shared_ptr<void> activeBehavior() const { return activeBehavior_.lock(); }
    // Any behaviour; only one adopting QVHelpTopicProvider contributes a topic.
    template <class T>
    void setActiveBehavior(const std::shared_ptr<T>& behavior) {
        activeBehavior_ = behavior;
        if constexpr (std::is_base_of_v<QVHelpTopicProvider, T>) {
            topicBehavior_ = std::static_pointer_cast<QVHelpTopicProvider>(behavior);
        } else if constexpr (std::is_polymorphic_v<T>) {
            topicBehavior_ = std::dynamic_pointer_cast<QVHelpTopicProvider>(behavior);
        } else {
            topicBehavior_.reset();
        }
    }

private:
    std::weak_ptr<QVFeatureItem> selectedItem_;
    std::weak_ptr<QVFeatureItem> selectedCategoy_;
    std::weak_ptr<void> activeBehavior_;
    std::weak_ptr<QVHelpTopicProvider> topicBehavior_;
};
