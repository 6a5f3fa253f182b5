/*
 * Holds a key path with the value reached, not the amount of change.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ClassDescription.h"

// A parameter took a new value.
class QVValueAdjustedEvent : public pf::Object {
    PF_CLASS(QVValueAdjustedEvent, pf::Object)
public:
    PF_PROPERTY(std::string, keyPath, KeyPath)
    PF_PROPERTY(double, value, Value, 0)

    static std::shared_ptr<QVValueAdjustedEvent> valueOf(std::string keyPath, double adjustedTo);
    // The text rounds the number; value() returns it in full.
    std::string description() const override;
};
