#pragma once

#include <string>

class QVFeatureItemCollection;

// Names the key of a new preset so that no item of the collection has it.
class QVPresetNamingStrategy {
public:
    virtual ~QVPresetNamingStrategy() = default;
    virtual std::string nameForNewPresetInCollection(const QVFeatureItemCollection& collection) const = 0;
};
