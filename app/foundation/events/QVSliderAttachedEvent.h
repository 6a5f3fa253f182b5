/*
 * Keeps one key path and puts it in the event's text.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ClassDescription.h"

// The value slider was attached to an item.
class QVSliderAttachedEvent : public pf::Object {
    PF_CLASS(QVSliderAttachedEvent, pf::Object)
public:
    PF_PROPERTY(std::string, keyPath, KeyPath)

    static std::shared_ptr<QVSliderAttachedEvent> attachedToItem(std::string keyPath);
    // The key path is used as it is, so an empty one adds nothing after "to".
    std::string description() const override { return "Slider attached to " + keyPath(); }
};
