#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// How many unsaved sessions are kept (2147483647: no limit).
class QVSessionsSettings : public pf::Model {
    PF_CLASS(QVSessionsSettings, pf::Model)
public:
    PF_PROPERTY(std::uint64_t, unsavedSessionsCapacity, UnsavedSessionsCapacity, 10)
    PF_PROPERTY(bool, storeSessions, StoreSessions, false)

    static constexpr std::uint64_t unlimitedCapacity = 2147483647;
    // The localized "Unlimited", or the capacity as a decimal number; observers are told when the
    // capacity changes.
    std::string presentableCapacity() const;
    static void describe(pf::ClassDescription<QVSessionsSettings>& d);

    // Set on the defaults that stand in for stored settings that could not be read: their
    // capacity is no choice of the user's, so nothing is deleted to meet it. Not stored.
    bool isFallback() const { return fallback_; }
    void setFallback(bool fallback) { fallback_ = fallback; }

private:
    bool fallback_ = false;
};
