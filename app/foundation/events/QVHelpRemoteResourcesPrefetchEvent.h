#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/runtime/ClassDescription.h"

// The resources of a help document were prefetched. Only a text derived from the error is kept.
class QVHelpRemoteResourcesPrefetchEvent : public pf::Object {
    PF_CLASS(QVHelpRemoteResourcesPrefetchEvent, pf::Object)
public:
    QVHelpRemoteResourcesPrefetchEvent(pf::Array resources, std::string helpDocumentName,
                                       const std::optional<pf::Error>& error);
    static std::shared_ptr<QVHelpRemoteResourcesPrefetchEvent> prefetchedResources(
        pf::Array resources, std::string forHelpDocumentNamed, const std::optional<pf::Error>& withError);

    // "<domain>.<code>", with " (<underlying domain>.<code>)" when the error has an underlying one.
    static std::optional<std::string> errorDescriptionFromError(const std::optional<pf::Error>& error);

    const std::string& helpDocumentName() const { return helpDocumentName_; }
    const pf::Array& resources() const { return resources_; }
    const std::optional<std::string>& errorDescription() const { return errorDescription_; }
    std::string description() const override;

private:
    std::string helpDocumentName_;
    pf::Array resources_;
    std::optional<std::string> errorDescription_;
};
