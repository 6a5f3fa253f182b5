#pragma once

#include <cstddef>
#include <memory>

#include "platform/runtime/Predicate.h"

namespace pf {

// How a fetch filters and orders. Assets are ordered by creation date (then by identifier) unless
// `creationDateDescending`; the predicate is evaluated against each asset's predicate value (see
// PhotoAsset::predicateValue). A predicate that cannot be evaluated for an object leaves it out.
struct PhotoFetchOptions {
    std::shared_ptr<Predicate> predicate;
    bool creationDateDescending = false;
    std::size_t fetchLimit = 0;  // 0: no limit

    // "mediaType == <type>"; none when the format does not parse.
    static std::shared_ptr<PhotoFetchOptions> withMediaType(long mediaType);
};

}  // namespace pf
