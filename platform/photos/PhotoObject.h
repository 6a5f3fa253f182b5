#pragma once

#include <string>

#include "platform/runtime/Object.h"

namespace pf {

// What a photo library hands out: assets, albums and folders of albums. Each is a snapshot of the
// library at the moment of a fetch, named by a local identifier that stays the same for as long as
// the library keeps the object. Two snapshots with one identifier are one library object; they
// differ in content when the object changed in between.
class PhotoObject : public Object {
public:
    explicit PhotoObject(std::string localIdentifier) : localIdentifier_(std::move(localIdentifier)) {}
    const std::string& localIdentifier() const { return localIdentifier_; }
    // Same identifier and same content.
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override { return std::hash<std::string>()(localIdentifier_); }
    virtual bool hasSameContent(const PhotoObject& other) const = 0;

private:
    std::string localIdentifier_;
};

}  // namespace pf
