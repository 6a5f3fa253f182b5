#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/feature/behaviors/QVFeatureItemObjectProvider.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Observation.h"

class MVImageProcessor;
class QVFeature;
class QVFeatureItem;
class QVFeatureItemCollection;
class QVSyncBehavior;

class QVSyncBehaviorDelegate : public QVFeatureItemObjectProvider {
public:
    // The target now holds the value of this subitem of a one-of-many collection.
    virtual void syncBehaviorSubitemSelected(QVSyncBehavior& behavior, const std::shared_ptr<QVFeatureItem>& item) = 0;
    // The target holds a value that no subitem of the collection has.
    virtual void syncBehaviorSubitemDeselectedInCollection(
        QVSyncBehavior& behavior, const std::shared_ptr<QVFeatureItemCollection>& collection) = 0;
    // An input-model value of the processor changed (the full key path).
    virtual void syncBehaviorProcessorValueChanged(QVSyncBehavior& behavior, const std::string& keyPath,
                                                   const pf::Value& oldValue, const pf::Value& newValue) = 0;
    // The processor whose input model is observed; never null.
    virtual std::shared_ptr<MVImageProcessor> imageProcessorForSyncBehavior(QVSyncBehavior& behavior) = 0;
};

// Keeps the items of a feature screen in step with the objects whose values they show: it
// observes every target object an item names and refreshes the item's presentable value or
// colour, or picks the subitem of a one-of-many collection whose value equals the target's. It
// also observes every input-model key of the screen's processor and reports each change to its
// delegate and, for numbers, on the event bus. It never writes a target. Attaching fills every
// observed item at once. The observations end when the behaviour is detached or destroyed. Main
// thread only.
class QVSyncBehavior : public std::enable_shared_from_this<QVSyncBehavior> {
public:
    static std::shared_ptr<QVSyncBehavior> make(std::shared_ptr<QVFeature> model);
    explicit QVSyncBehavior(std::shared_ptr<QVFeature> model);
    QVSyncBehavior(const QVSyncBehavior&) = delete;
    QVSyncBehavior& operator=(const QVSyncBehavior&) = delete;

    const std::shared_ptr<QVFeature>& model() const { return model_; }
    std::size_t observationCount() const { return observations_.size(); }

    void attachToModel();
    void detachFromModel();
    void reattachToModel();

    std::shared_ptr<QVSyncBehaviorDelegate> delegate() const { return delegate_.lock(); }
    // The same delegate again does nothing; otherwise detaches when one is set, stores the new
    // one weakly and attaches when it is not null.
    void setDelegate(const std::shared_ptr<QVSyncBehaviorDelegate>& delegate);

    // "" for two empty parts, one part when the other is empty, else "prefix.suffix".
    static std::string keyPathFromPrefix(std::string_view prefix, std::string_view suffix);

private:
    void addKeyValueObservers();
    void addKeyValueObserversForFeatureModel();
    void addKeyValueObserverForItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection);
    void addKeyValueObserverForItemWithValue(const std::shared_ptr<QVFeatureItem>& item);
    std::shared_ptr<pf::Object> checkedTargetObject(const QVFeatureItem& item, const std::string& keyPath);
    void valueChangedOnItemWithValue(const std::shared_ptr<QVFeatureItem>& item, const pf::Value& newValue);
    void valueChangedOnItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                      const pf::Value& newValue);
    void addKeyValueObserversForImageProcessorInputModel();
    void addValueChangedObserverForProcessor(MVImageProcessor& processor, const std::string& keyPath);

    std::shared_ptr<QVFeature> model_;
    std::vector<pf::Observation> observations_;
    std::weak_ptr<QVSyncBehaviorDelegate> delegate_;
    bool hasDelegate_ = false;
};
