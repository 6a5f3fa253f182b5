#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"

// A parameter being dragged: the pan gesture's raw translation in the canvas view, in points.
class QVValueAdjustedRawEvent : public pf::Object {
    PF_CLASS(QVValueAdjustedRawEvent, pf::Object)
public:
    PF_PROPERTY(std::string, keyPath, KeyPath)
    PF_PROPERTY(pf::Point, translation, Translation)

    static std::shared_ptr<QVValueAdjustedRawEvent> valueOf(std::string keyPath, pf::Point adjustedBy);
    std::string description() const override;
};
