#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ClassDescription.h"

// A photo got a key project, or lost it (no project). Both are read only for their "identifier".
class QVKeyProjectEvent : public pf::Object {
    PF_CLASS(QVKeyProjectEvent, pf::Object)
public:
    PF_PROPERTY(std::shared_ptr<pf::Object>, asset, Asset)
    PF_PROPERTY(std::shared_ptr<pf::Object>, project, Project)

    static std::shared_ptr<QVKeyProjectEvent> assetAssociatedWithKeyProject(std::shared_ptr<pf::Object> asset,
                                                                            std::shared_ptr<pf::Object> keyProject);
    std::string description() const override;
};
