#pragma once

#include <memory>

#include "platform/runtime/Object.h"

class QVFeatureItem;

// Supplies the object whose value a feature item shows and writes: the screen's processor, or the
// object the item's target object key path names.
class QVFeatureItemObjectProvider {
public:
    virtual ~QVFeatureItemObjectProvider() = default;
    virtual std::shared_ptr<pf::Object> targetObjectForFeatureItem(const QVFeatureItem& item) = 0;
};
