/*
 * Carries a print record as plain values: a name, an order text and an item count.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/ClassDescription.h"

// One record of the print-ordering kit.
class QVPrintEvent : public pf::Object {
    PF_CLASS(QVPrintEvent, pf::Object)
public:
    // The name is whatever text the caller passes, with no enum or name table behind it.
    PF_PROPERTY(std::string, eventName, EventName)
    PF_PROPERTY(std::string, orderInfo, OrderInfo)
    PF_PROPERTY(std::uint64_t, numberOfItems, NumberOfItems, 0)

    static std::shared_ptr<QVPrintEvent> eventNamed(std::string name, std::string orderInfo,
                                                    std::uint64_t numberOfItems);
    std::string description() const override;
};
