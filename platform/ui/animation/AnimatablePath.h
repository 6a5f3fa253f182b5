#pragma once

#include <optional>

#include "platform/foundation/Value.h"
#include "platform/graphics/Path.h"
#include "platform/runtime/Object.h"

namespace pf {

// A path as an animatable value: boxed in an object, since a path is no plain struct. Two paths
// made of the same elements in the same order blend point by point (AnimatableValue::interpolate);
// any others switch at the end.
class AnimatablePath : public Object {
public:
    explicit AnimatablePath(Path path) : path_(std::move(path)) {}
    const Path& path() const { return path_; }

    // Nil for no path.
    static Value box(const std::optional<Path>& path);
    // The path of a box; nothing for any other value (nil included).
    static std::optional<Path> unbox(const Value& value);
    // from + (to − from)·t for every point, or nothing when the two are not made alike.
    static std::optional<Path> blend(const Path& from, const Path& to, double t);

    bool isEqual(const Object& other) const override;

private:
    Path path_;
};

}  // namespace pf
