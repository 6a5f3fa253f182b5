/*
 * Swaps the version placeholder in a loaded description text for the running application's short
 * version.
 */
#include "app/menu/model/QVMenuAboutItem.h"

#include "app/foundation/utilities/QVApplicationVersion.h"

std::string QVMenuAboutItem::quarvelVersion() {
    return QVApplicationShortVersion;
}

pf::Status QVMenuAboutItem::didLoad() {
    if (!text()) return {};
    std::string out = *text();
    const std::string placeholder = VersionPlaceholder, version = quarvelVersion();
    // Searching resumes past the inserted text, so it is not scanned again and the loop ends.
    for (auto at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, at + version.size()))
        out.replace(at, placeholder.size(), version);
    if (out != *text()) setText(out);
    return {};
}
