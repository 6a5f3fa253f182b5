/*
 * Clears the stored state of the tool tips by removing every key under their prefix; a key that
 * cannot be removed is logged and the loop goes on.
 */
#include "app/tutorials/QVToolTipsSettings.h"

#include "MVKit/MVLogger.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"

void QVToolTipsSettings::resetAllToolTips(QVStorageManager& storage) {
    for (const auto& key : storage.keysWithPrefix(qv_keyPrefixForToolTips()))
        if (auto removed = storage.removeObjectForKey(key); !removed)
            MVLogError("Failed removing tool tip state %s: %s", key.c_str(),
                       removed.error().description().c_str());
}
