/*
 * Deletes stored entries by key prefix; the two public actions differ only in the prefix they pass
 * to the shared loop.
 */
#include "app/foundation/settings/QVPresetsSettings.h"

#include "MVKit/MVLogger.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"

void QVPresetsSettings::removeAllUserPresets(QVStorageManager& storage) {
    removeStorageKeysWithPrefix(storage, qv_commonPrefixForUserPresetCollections());
}

void QVPresetsSettings::resetCustomPresetsIntensities(QVStorageManager& storage) {
    removeStorageKeysWithPrefix(storage, qv_commonPrefixForCustomPresetIntensities());
}

// A key that fails to go is logged and the loop moves on, so one failure doesn't keep the others.
void QVPresetsSettings::removeStorageKeysWithPrefix(QVStorageManager& storage, const std::string& prefix) {
    for (const auto& key : storage.keysWithPrefix(prefix))
        if (auto removed = storage.removeObjectForKey(key); !removed)
            MVLogError("Failed removing %s: %s", key.c_str(), removed.error().description().c_str());
}
