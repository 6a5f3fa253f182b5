#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ClassDescription.h"

// The application was asked to open a URL, and whether it handled it.
class QVOpenURLRequestedEvent : public pf::Object {
    PF_CLASS(QVOpenURLRequestedEvent, pf::Object)
public:
    PF_PROPERTY(std::string, url, Url)
    PF_PROPERTY(std::string, sourceApplication, SourceApplication)
    PF_PROPERTY(bool, completionStatus, CompletionStatus, false)

    static std::shared_ptr<QVOpenURLRequestedEvent> eventWithURL(std::string url, std::string sourceApplication,
                                                                 bool completionStatus);
    std::string description() const override;
};
