/*
 * Loads the settings tree from storage, or makes a default one, and then writes it back whenever a
 * value in it changes. Loading ends by observing the tree recursively, with the tokens kept by
 * path from "self" downwards. A change first moves the observations from a replaced node to its
 * successor and then stores the whole tree. Write failures are logged and leave the values in
 * memory as they are.
 */
#include "app/foundation/settings/QVSettings.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/runtime/ClassRegistry.h"

QVSettings::QVSettings() {
    setAnimatedSessionSettings(std::make_shared<QVAnimatedSessionSettings>());
    setCameraSettings(std::make_shared<QVCameraSettings>());
    setExportSettings(QVExportSettings::make());
    setPresetsSettings(std::make_shared<QVPresetsSettings>());
    setSessionsSettings(std::make_shared<QVSessionsSettings>());
    setToolTipsSettings(std::make_shared<QVToolTipsSettings>());
}

QVSettings::~QVSettings() = default;

// Only missing nodes are filled, so values that were read stay untouched.
pf::Status QVSettings::didLoad() {
    // A stored tree that lost a node takes that node's defaults.
    if (!animatedSessionSettings()) setAnimatedSessionSettings(std::make_shared<QVAnimatedSessionSettings>());
    if (!cameraSettings()) setCameraSettings(std::make_shared<QVCameraSettings>());
    if (!exportSettings()) setExportSettings(QVExportSettings::make());
    if (!presetsSettings()) setPresetsSettings(std::make_shared<QVPresetsSettings>());
    if (!sessionsSettings()) {
        // Unlike the other nodes, this one is marked, because its default capacity must not pass
        // for a choice and cause sessions to be deleted.
        auto sessions = std::make_shared<QVSessionsSettings>();
        sessions->setFallback(true);
        setSessionsSettings(std::move(sessions));
    }
    if (!toolTipsSettings()) setToolTipsSettings(std::make_shared<QVToolTipsSettings>());
    return {};
}

std::shared_ptr<QVSettings> QVSettings::settingsWithStorageManager(std::shared_ptr<QVStorageManager> storageManager,
                                                                   const std::string& storageKey) {
    MVParameterAssert(storageManager != nullptr);
    MVParameterAssert(!storageKey.empty());
    // The reader finds classes by name only: a process that has not yet made a settings object
    // must still know every class a stored tree names.
    pf::registerClasses<QVSettings, QVAnimatedSessionSettings, QVCameraSettings, QVExportSettings, QVPresetsSettings,
                        QVSessionsSettings, QVToolTipsSettings>();
    std::shared_ptr<QVSettings> settings;
    auto stored = storageManager->objectForKeyWithError(storageKey);
    // Three outcomes are told apart: a read error, nil for nothing stored yet, and a value that
    // may still turn out to be no settings tree. Only the nil case passes without a log line.
    if (!stored) {
        MVLogError("The stored settings cannot be read, using the defaults: %s",
                   stored.error().description().c_str());
    } else if (!stored->isNil()) {
        settings = stored->objectAs<QVSettings>();
        if (!settings)
            MVLogError("The stored settings are no settings tree, using the defaults: %s",
                       stored->description().c_str());
    }
    if (!settings) {
        settings = std::make_shared<QVSettings>();
        // Defaults in place of a stored tree are no choice of the user's.
        const bool storedTreeLost = !stored || !stored->isNil();
        // With nothing stored, the defaults are the genuine starting state and stay unmarked.
        // After a read error or a value of the wrong type they are marked. This comes before
        // observing starts, so it cannot trigger a write.
        if (storedTreeLost) settings->sessionsSettings()->setFallback(true);
    }
    settings->storageManager_ = std::move(storageManager);
    settings->storageKey_ = storageKey;
    // Comes last because the observers write through the manager and key set just above. It cannot
    // move into the constructor either, since shared_from_this needs a shared_ptr that already
    // owns the object.
    settings->observeChangesInModel(settings, "self");
    return settings;
}

// Registers one observer per property and recurses into nested models, so a key "a" of the root is
// observed under "self.a". A model without properties, such as the presets node, gets no entry.
void QVSettings::observeChangesInModel(const std::shared_ptr<pf::Model>& model, const std::string& path) {
    const auto keys = pf::Model::propertyKeys(model->objectClass());
    if (keys.empty()) return;
    MVAssert(!observations_.count(path), "Should not have multiple observations on the same key");
    // This reference is used across recursive calls that insert other paths, so observations_ must
    // be a container whose references survive insertion.
    auto& tokens = observations_[path];
    // The observers are stored in this object's own tree, so a strong pointer in them would keep
    // it alive for good.
    std::weak_ptr<QVSettings> weakSelf = std::static_pointer_cast<QVSettings>(shared_from_this());
    for (const auto& key : keys) {
        const std::string child = path + "." + key;
        // Nested models are observed at once; the initial state writes nothing.
        if (auto nested = model->valueForKey(key); nested && nested->objectAs<pf::Model>())
            observeChangesInModel(nested->objectAs<pf::Model>(), child);
        tokens.push_back(model->observe(key, pf::ObservingOptions::New | pf::ObservingOptions::Old,
                                        [weakSelf, child](const pf::KeyValueChange& change) {
                                            auto self = weakSelf.lock();
                                            if (!self) return;
                                            const auto oldObject = change.oldValue.asObject();
                                            const auto newObject = change.newValue.asObject();
                                            // Objects are compared by identity and other values by
                                            // equality. Setting true over true therefore writes
                                            // nothing, while a different node with equal contents
                                            // counts as a change and has to be observed anew.
                                            if (oldObject || newObject) {
                                                if (oldObject == newObject) return;
                                            } else if (change.oldValue == change.newValue) {
                                                return;
                                            }
                                            // The old node's entries must go first: the new node
                                            // uses the same paths, and the assertion above rejects
                                            // a path that is still present.
                                            if (auto old = change.oldValue.objectAs<pf::Model>())
                                                self->removeObservationsInModel(old, child);
                                            if (auto now = change.newValue.objectAs<pf::Model>())
                                                self->observeChangesInModel(now, child);
                                            if (auto written = self->writeToPersistentStorage(); !written)
                                                MVLogError("Failed storing the settings: %s",
                                                           written.error().description().c_str());
                                        }));
    }
}

// Walks the nested models the old node holds now and drops their tokens before its own. Erasing a
// path without an entry does nothing.
void QVSettings::removeObservationsInModel(const std::shared_ptr<pf::Model>& model, const std::string& path) {
    for (const auto& key : pf::Model::propertyKeys(model->objectClass()))
        if (auto nested = model->valueForKey(key); nested && nested->objectAs<pf::Model>())
            removeObservationsInModel(nested->objectAs<pf::Model>(), path + "." + key);
    observations_.erase(path);
}

// Stores the root whatever node changed, so one key holds the complete tree, fallback mark
// included.
pf::Status QVSettings::writeToPersistentStorage() {
    return storageManager_->setObject(pf::Value(std::static_pointer_cast<QVSettings>(shared_from_this())), storageKey_);
}
