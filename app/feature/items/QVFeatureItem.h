#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/model/QVHelpTopic.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Model.h"

class QVFeature;
class QVFeatureItemCollection;
class QVFeatureReadContext;

// One node of a feature model's item tree: a tool, an option, a value, a colour, a preset, or (as
// a collection) a group of further items. Its fields are what a feature model file writes under
// the same names; `feature` and `superitem` are weak back-references that the collection taking
// the item in sets, and the key path, visual container, effective disabled state and editing
// rights derive from them on every read.
class QVFeatureItem : public pf::Model {
    PF_CLASS(QVFeatureItem, pf::Model)
public:
    // Own flags; `isDisabled()` is the effective state (see below).
    PF_PROPERTY(bool, isVolatile, IsVolatile, false)
    PF_PROPERTY(std::string, key, Key)
    PF_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_PROPERTY(std::optional<std::string>, targetObjectValueKeyPath, TargetObjectValueKeyPath)
    PF_PROPERTY(bool, nonAdjustable, NonAdjustable, false)
    PF_PROPERTY(std::optional<QVHelpTopic>, helpTopic, HelpTopic)
    PF_PROPERTY(std::optional<std::string>, presentableValue, PresentableValue)
    PF_READONLY_PROPERTY(std::optional<std::string>, availabilityKeyPath, AvailabilityKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, imageName, ImageName)
    PF_READONLY_PROPERTY(std::optional<std::string>, highlightedImageName, HighlightedImageName)
    PF_READONLY_PROPERTY(std::optional<std::string>, selectedOverlayImageName, SelectedOverlayImageName)
    PF_READONLY_PROPERTY(std::optional<std::string>, selectedOverlayHighlightingMaskImageName,
                         SelectedOverlayHighlightingMaskImageName)
    PF_READONLY_PROPERTY(bool, tintImages, TintImages, false)

    QVFeatureItem() = default;

    // Reads an item of `expected` (or of the class its "type" names, which must be `expected` or
    // derive from it) from a feature model dictionary. Keys naming no field are ignored; a bad
    // value, an unknown class or a failed validation is an error whose message names the key path
    // of the entry in the file.
    static pf::Result<std::shared_ptr<QVFeatureItem>> itemFromDictionary(const pf::Value& dictionary,
                                                                         const pf::Class& expected,
                                                                         QVFeatureReadContext& context);

    // The key, joined after the keys of every superitem: "Tools.Modes".
    std::string keyPath() const;
    // The collection that shows the item: its superitem, or the multi-collection above it when
    // the superitem is a section of one.
    std::shared_ptr<QVFeatureItemCollection> visualContainerItem() const;
    // The item's help topic, else the nearest ancestor's.
    std::optional<QVHelpTopic> inheritedHelpTopic() const;

    // Effective: the own flag, else the visual container's state; an item without container is
    // enabled. The setter stores the own flag.
    bool isDisabled() const;
    bool ownIsDisabled() const { return ownIsDisabled_; }
    virtual void setIsDisabled(bool disabled);
    // A container announces a change of its own flag to every item it shows: observers of
    // "isDisabled" hear the change around `mutate`.
    virtual void announceDisabledChange(const std::function<void()>& mutate);

    // Whether the superitem lets the user edit, delete or move its items.
    virtual bool isEditable() const;
    virtual bool isDeletable() const;
    bool isMoveable() const;

    // The stored title, else the key (stored on first read).
    std::string title() const;
    void setTitle(std::optional<std::string> title);
    // The title set or read, if any (no default).
    const std::optional<std::string>& storedTitle() const { return title_; }
    const std::optional<std::string>& storedLocalizedTitle() const { return localizedTitle_; }
    // The stored localized title, else the title's entry of "LocalizableFeatures" (the title itself
    // when the table lacks it), stored on first read.
    std::string localizedTitle() const;
    void setLocalizedTitle(std::optional<std::string> localizedTitle);

    std::shared_ptr<QVFeature> feature() const { return feature_.lock(); }
    virtual void setFeature(const std::shared_ptr<QVFeature>& feature);
    std::shared_ptr<QVFeatureItemCollection> superitem() const { return superitem_.lock(); }
    virtual void setSuperitem(const std::shared_ptr<QVFeatureItemCollection>& superitem) { superitem_ = superitem; }

    // The items whose `isVolatile` is NO, in order.
    static std::vector<std::shared_ptr<QVFeatureItem>> nonVolatileItemsInArray(
        const std::vector<std::shared_ptr<QVFeatureItem>>& items);

    std::string description() const override;

    // What makes an item read back from the store unusable (a value out of its range), or none.
    // Stored items are checked with this where they are loaded.
    virtual std::optional<std::string> storedStateProblem() const { return std::nullopt; }

    static void describe(pf::ClassDescription<QVFeatureItem>& d);

protected:
    // A field whose value a file writes in a form of its own (nested items, typed values, colours):
    // the subclass reads it and answers true; false leaves the value to the plain reading.
    virtual pf::Result<bool> readSpecialKey(const std::string& key, const pf::Value& value,
                                            QVFeatureReadContext& context);
    // Called on the new object before any key is read; an error fails the reading.
    virtual pf::Status prepareForReading(QVFeatureReadContext& context);
    // Called once every key of the dictionary is in; an error fails the reading.
    virtual pf::Status didReadDictionary(QVFeatureReadContext& context);

private:
    bool ownIsDisabled_ = false;
    mutable std::optional<std::string> title_;
    mutable std::optional<std::string> localizedTitle_;
    std::weak_ptr<QVFeature> feature_;
    std::weak_ptr<QVFeatureItemCollection> superitem_;
};

// A shorthand for the item classes' pointer type.
using QVFeatureItemPtr = std::shared_ptr<QVFeatureItem>;
