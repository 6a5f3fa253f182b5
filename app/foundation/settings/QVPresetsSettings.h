#pragma once

#include <string>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class QVStorageManager;

// No values: the two actions that delete stored user presets and preset intensities.
class QVPresetsSettings : public pf::Model {
    PF_CLASS(QVPresetsSettings, pf::Model)
public:
    static void removeAllUserPresets(QVStorageManager& storage);
    static void resetCustomPresetsIntensities(QVStorageManager& storage);
    static void removeStorageKeysWithPrefix(QVStorageManager& storage, const std::string& prefix);
};
