/*
 * Builds the record of a prefetch and its text. The error is boiled down to a string at
 * construction, and the presence of that string later decides whether description reports a
 * failure.
 */
#include "app/foundation/events/QVHelpRemoteResourcesPrefetchEvent.h"

#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"

QVHelpRemoteResourcesPrefetchEvent::QVHelpRemoteResourcesPrefetchEvent(pf::Array resources,
                                                                       std::string helpDocumentName,
                                                                       const std::optional<pf::Error>& error)
    : helpDocumentName_(std::move(helpDocumentName)),
      resources_(std::move(resources)),
      errorDescription_(errorDescriptionFromError(error)) {}

std::shared_ptr<QVHelpRemoteResourcesPrefetchEvent> QVHelpRemoteResourcesPrefetchEvent::prefetchedResources(
    pf::Array resources, std::string forHelpDocumentNamed, const std::optional<pf::Error>& withError) {
    return std::make_shared<QVHelpRemoteResourcesPrefetchEvent>(std::move(resources), std::move(forHelpDocumentNamed),
                                                                withError);
}

std::optional<std::string> QVHelpRemoteResourcesPrefetchEvent::errorDescriptionFromError(
    const std::optional<pf::Error>& error) {
    // No error gives no text, which description reads as success.
    if (!error) return std::nullopt;
    std::string text = MVStringWithFormat("%s.%ld", error->domain().c_str(), error->code());
    std::optional<pf::Error> underlying = mv_underlyingError(*error);
    // A single underlying error wins; the list is consulted only without one, and only its first
    // entry is used.
    if (!underlying) {
        auto list = mv_underlyingErrors(*error);
        if (list && !list->empty()) underlying = list->front();
    }
    // Domain A with code 5 over domain B with code 61 turns A.5 into A.5 (B.61). One cause is
    // added at most, even when the list holds several.
    if (underlying)
        text = MVStringWithFormat("%s (%s.%ld)", text.c_str(), underlying->domain().c_str(), underlying->code());
    return text;
}

std::string QVHelpRemoteResourcesPrefetchEvent::description() const {
    const std::string list = pf::Value(resources_).description();
    if (errorDescription_)
        return "Failed to prefetched resources for help document '" + helpDocumentName_ + "': " + list +
               ". Error: " + *errorDescription_;
    return "Prefetched resources for help document '" + helpDocumentName_ + "': " + list;
}
