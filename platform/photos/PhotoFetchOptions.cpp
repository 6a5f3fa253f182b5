/*
 * Turns a media type number into a parsed predicate: 2 gives "mediaType == 2", while order and
 * limit keep their defaults.
 */
#include "platform/photos/PhotoFetchOptions.h"

#include <string>

namespace pf {

std::shared_ptr<PhotoFetchOptions> PhotoFetchOptions::withMediaType(long mediaType) {
    auto predicate = Predicate::withFormat("mediaType == " + std::to_string(mediaType));
    if (!predicate) return nullptr;
    auto options = std::make_shared<PhotoFetchOptions>();
    options->predicate = *predicate;
    return options;
}

}  // namespace pf
