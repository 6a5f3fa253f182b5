#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/ClassDescription.h"

// A project added to or removed from a collection of assets. The project and the collection are
// read only for their "identifier" (by key), so any object that has one may stand here.
class QVProjectEvent : public pf::Object {
    PF_CLASS(QVProjectEvent, pf::Object)
public:
    enum : std::uint64_t { Added = 0, Removed = 1 };

    PF_PROPERTY(std::uint64_t, type, Type, 0)
    PF_PROPERTY(std::shared_ptr<pf::Object>, project, Project)
    PF_PROPERTY(std::shared_ptr<pf::Object>, assetCollection, AssetCollection)

    static std::shared_ptr<QVProjectEvent> projectAdded(std::shared_ptr<pf::Object> project,
                                                        std::shared_ptr<pf::Object> toAssetCollection);
    static std::shared_ptr<QVProjectEvent> projectRemoved(std::shared_ptr<pf::Object> project,
                                                          std::shared_ptr<pf::Object> fromAssetCollection);

    std::optional<std::string> typeName() const;
    std::string description() const override;
};

// The text of an object's "identifier" key; "(null)" when there is no object or no such text.
std::string qv_identifierText(const std::shared_ptr<pf::Object>& object);
