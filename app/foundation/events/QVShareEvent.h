/*
 * Holds which end of a share was reached, the sharer's name and the image count.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/ClassDescription.h"

// Sharing to a sharer started or ended.
class QVShareEvent : public pf::Object {
    PF_CLASS(QVShareEvent, pf::Object)
public:
    // The values double as positions in the table that actionName reads.
    enum : std::uint64_t { Started = 0, Ended = 1 };

    // Both numbers default to 0, so an event filled by no factory reads as started.
    PF_PROPERTY(std::uint64_t, action, Action, 0)
    PF_PROPERTY(std::string, sharerName, SharerName)
    PF_PROPERTY(std::uint64_t, numberOfSharedImages, NumberOfSharedImages, 0)

    static std::shared_ptr<QVShareEvent> shareAction(std::uint64_t action, std::string forSharer,
                                                     std::uint64_t numberOfSharedImages);
    static std::shared_ptr<QVShareEvent> shareStarted(std::string sharer, std::uint64_t numberOfSharedImages);
    static std::shared_ptr<QVShareEvent> shareEnded(std::string sharer, std::uint64_t numberOfSharedImages);

    // Optional because action is a plain integer and can hold a number that has no name.
    std::optional<std::string> actionName() const;
    std::string description() const override;
};
