/*
 * Pairs a screen's key with the stage it reached and presents that as a duration event. Start and
 * end share a name, because eventName returns the key alone, and the state tells them apart.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/events/QVDurationEvent.h"
#include "platform/runtime/ClassDescription.h"

// A screen's life: started, accepted (with or without changes) or discarded.
class QVScreenEvent : public pf::Object, public QVDurationEvent {
    PF_CLASS(QVScreenEvent, pf::Object)
public:
    // Names are looked up by these numbers, so a change here must be made in the name table too.
    enum : std::uint64_t { Started = 0, Accepted = 1, AcceptedWithoutChanges = 2, Discarded = 3 };

    PF_PROPERTY(std::string, key, Key)
    PF_PROPERTY(std::uint64_t, state, State, 0)

    static std::shared_ptr<QVScreenEvent> screen(std::string key, std::uint64_t state);
    static std::shared_ptr<QVScreenEvent> screenStarted(std::string key);
    static std::shared_ptr<QVScreenEvent> screenAccepted(std::string key, bool withChanges);
    static std::shared_ptr<QVScreenEvent> screenDiscarded(std::string key);

    std::optional<std::string> stateName() const;
    std::string description() const override;
    std::string eventName() const override { return key(); }
    // Both kinds of acceptance and Discarded return false.
    bool isStart() const override { return state() == Started; }
};
