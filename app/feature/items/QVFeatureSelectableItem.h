#pragma once

#include "app/feature/items/QVFeatureItem.h"

// An item that stands for a value (a mode, an option, a brush model); a one-of-many collection
// selects the item whose value equals its target's. A file writes the value as it is, or as a
// typed dictionary: {"type": an enumeration class, "name": a field} or {"type": a model class,
// "model": its keys}.
class QVFeatureSelectableItem : public QVFeatureItem {
    PF_CLASS(QVFeatureSelectableItem, QVFeatureItem)
public:
    PF_READONLY_PROPERTY(pf::Value, value, Value)
    PF_PROPERTY(bool, allowsDeselection, AllowsDeselection, true)

    // The value a typed dictionary describes; the class is looked up in the class registry (and
    // among the enumerations) only. An unknown class, a class that is neither an enumeration nor a
    // model, or a model that does not build is an error.
    static pf::Result<pf::Value> deserializeDictionary(const pf::Dictionary& dictionary);

    // The value collections compare when they look for the item of a value.
    virtual pf::Value selectableValue() const { return value(); }

    // For items made in code (presets, photos).
    void assignValue(pf::Value value) { setValue(std::move(value)); }

protected:
    pf::Result<bool> readSpecialKey(const std::string& key, const pf::Value& value,
                                    QVFeatureReadContext& context) override;
};
