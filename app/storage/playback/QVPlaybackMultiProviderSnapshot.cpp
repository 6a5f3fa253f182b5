/*
 * Packs one snapshot per provider into a single flat dictionary and takes such a dictionary apart
 * again. Storing prefixes each provider's entries with its name and adds the snapshot's class;
 * loading groups the entries by that prefix, looks each class up in the registry and lets the new
 * object read its own part. Both directions depend on the separator occurring once in a key. A
 * fence request is handed to the provider snapshots in turn.
 */
#include "app/storage/playback/QVPlaybackMultiProviderSnapshot.h"

#include "MVKit/MVAssert.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "app/storage/playback/QVPlaybackStorageFolderManager.h"
#include "platform/runtime/ClassRegistry.h"

std::shared_ptr<QVPlaybackMultiProviderSnapshot> QVPlaybackMultiProviderSnapshot::initWithSnapshots(
    Snapshots snapshots) {
    MVParameterAssert(!snapshots.empty());
    auto wrapper = std::make_shared<QVPlaybackMultiProviderSnapshot>();
    wrapper->snapshots_ = std::move(snapshots);
    return wrapper;
}

std::string QVPlaybackMultiProviderSnapshot::flatKeyForProviderName(const std::string& name, const std::string& key) {
    return name + separator + key;
}

pf::Dictionary QVPlaybackMultiProviderSnapshot::storedDictionary() const {
    pf::Dictionary flat;
    for (const auto& [name, snapshot] : snapshots_) {
        // A separator in the name would give the stored key a second one, and loading accepts
        // exactly one.
        MVAssert(name.find(separator) == std::string::npos, "Name of provider must not contain seperator: %s",
                 separator);
        for (const auto& [key, value] : snapshot->storedDictionary())
            flat.set(flatKeyForProviderName(name, key.isString() ? key.string() : key.description()), value);
        flat.set(flatKeyForProviderName(name, "class"), snapshot->objectClass().name());
    }
    return flat;
}

std::shared_ptr<MVGLSync> QVPlaybackMultiProviderSnapshot::fenceBehindWritesOf(const MVTexture& texture) const {
    // Snapshots are asked in the map's name order and the first fence found is returned.
    for (const auto& [_, snapshot] : snapshots_)
        if (auto fence = snapshot->fenceBehindWritesOf(texture)) return fence;
    return nullptr;
}

pf::Status QVPlaybackMultiProviderSnapshot::loadStoredDictionary(const pf::Dictionary& values) {
    std::map<std::string, pf::Dictionary> parts;
    for (const auto& [key, value] : values) {
        const std::string* text = key.asString();
        MVParameterAssert(text);
        const auto at = text->find(separator);
        // With "$" as separator, "paint$size" splits at 5 into "paint" and "size"; "size" and
        // "a$b$c" are both refused.
        MVParameterAssert(at != std::string::npos && text->find(separator, at + 1) == std::string::npos);
        parts[text->substr(0, at)].set(text->substr(at + 1), value);
    }
    Snapshots loaded;
    for (auto& [name, part] : parts) {
        const pf::Value className = part.get("class");
        const pf::Class* cls = className.asString() ? pf::ClassRegistry::find(className.string()) : nullptr;
        if (!cls || !cls->isSubclassOf(QVPlaybackSnapshot::staticClass()))
            return qv_playbackInvalidDataError(className.isString() ? className : pf::Value::null());
        // The class entry belongs to the wrapper, so the inner snapshot gets only the keys it
        // stored itself.
        part.remove("class");
        auto snapshot = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(*cls, part);
        if (!snapshot) return snapshot.error();
        loaded[name] = std::move(snapshot).value();
    }
    MVParameterAssert(!loaded.empty());
    // Assigned once every part has loaded, so the error returns above leave the former snapshots
    // in place.
    snapshots_ = std::move(loaded);
    return {};
}
