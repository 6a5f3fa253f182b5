/*
 * Holds an image action and a size, with two named factories that supply the action for their
 * callers.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Size.h"
#include "platform/runtime/ClassDescription.h"

// A photo loaded or saved, with its size in pixels.
class QVImageEvent : public pf::Object {
    PF_CLASS(QVImageEvent, pf::Object)
public:
    // These numbers index the name table behind actionName, so a new action needs a name at the
    // same position.
    enum : std::uint64_t { Loaded = 0, Saved = 1 };

    PF_PROPERTY(std::uint64_t, action, Action, 0)
    PF_PROPERTY(pf::Size, size, Size)

    static std::shared_ptr<QVImageEvent> imageAction(std::uint64_t action, pf::Size withSize);
    static std::shared_ptr<QVImageEvent> imageLoadedWithSize(pf::Size size);
    static std::shared_ptr<QVImageEvent> imageSavedWithSize(pf::Size size);

    std::optional<std::string> actionName() const;
    std::string description() const override;
};
