/*
 * Converts playback models to and from their stored dictionaries: saving drops nil values, and
 * loading sets the fields present by name before it calls didLoad.
 */
#include "app/storage/playback/QVPlaybackStep.h"

#include "platform/runtime/RuntimeError.h"

bool QVPlaybackStep::shouldReplaceStepGoingBackward(const QVPlaybackStep&) const {
    return false;
}

bool QVPlaybackStep::shouldReplaceStepGoingForward(const QVPlaybackStep&) const {
    return false;
}

pf::Status QVPlaybackStep::loadStoredDictionary(const pf::Dictionary& values) {
    return qv_loadPlaybackFields(*this, values);
}

pf::Status qv_loadPlaybackFields(pf::Model& model, const pf::Dictionary& values) {
    const pf::Class& cls = model.objectClass();
    for (const auto& [key, value] : values) {
        const std::string* name = key.asString();
        const pf::Property* field = name ? cls.property(*name) : nullptr;
        // A key that is not a string leaves name null and is refused here too. Fields from earlier
        // entries are already set by then, so an object whose load failed is only partly filled.
        if (!field || !field->isField())
            return pf::runtimeError(pf::RuntimeErrorCode::UnknownKey,
                                    "Class " + cls.name() + " has no field \"" + key.description() + "\"");
        if (auto status = model.loadValue(*field, value); !status) return status;
    }
    // Runs only after the whole dictionary has loaded, so didLoad can look at several fields
    // together.
    return model.didLoad();
}

pf::Dictionary QVPlaybackStep::storedDictionary() const {
    return qv_playbackFieldsWithValues(*this);
}

pf::Dictionary qv_playbackFieldsWithValues(const pf::Model& model) {
    pf::Dictionary values;
    for (const auto& [key, value] : model.dictionaryValue())
        if (!value.isNil()) values.set(key, value);
    return values;
}
