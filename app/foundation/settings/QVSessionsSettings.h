#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// How many unsaved sessions are kept (2147483647: no limit).
class QVSessionsSettings : public pf::Model {
    PF_CLASS(QVSessionsSettings, pf::Model)
public:
    std::uint64_t unsavedSessionsCapacity() const { return capacity_; }
    // A notifying change; a capacity other than the one held is the user's choice and ends the
    // fallback below.
    void setUnsavedSessionsCapacity(std::uint64_t capacity);
    PF_PROPERTY(bool, storeSessions, StoreSessions, false)

    static constexpr std::uint64_t unlimitedCapacity = 2147483647;
    // The localized "Unlimited", or the capacity as a decimal number; observers are told when the
    // capacity changes.
    std::string presentableCapacity() const;
    static void describe(pf::ClassDescription<QVSessionsSettings>& d);

    // Set on the defaults that stand in for stored settings that could not be read: their
    // capacity is no choice of the user's, so nothing is deleted to meet it. The mark is stored
    // with the tree ("fallback"), so that a tree written back after another setting changed still
    // says so at the next launch; only a change of the capacity ends it. Setting it notifies nobody.
    bool isFallback() const { return fallback_; }
    void setFallback(bool fallback) { fallback_ = fallback; }

private:
    std::uint64_t capacity_ = 10;
    bool fallback_ = false;
};
