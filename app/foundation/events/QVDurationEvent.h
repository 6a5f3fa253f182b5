#pragma once

#include <string>

// The role of events that open and close a measured span: a start event and the end event with
// the same name bound a duration.
class QVDurationEvent {
public:
    virtual ~QVDurationEvent() = default;
    // The text that pairs a start with its end.
    virtual std::string eventName() const = 0;
    // True exactly when the event's state is 0 (started, began, shown).
    virtual bool isStart() const = 0;
};
