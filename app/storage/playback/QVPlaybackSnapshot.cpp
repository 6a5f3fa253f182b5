/*
 * Gives snapshots their default behaviour: storing and loading go through the shared playback
 * field helpers, and no fence is offered for a texture.
 */
#include "app/storage/playback/QVPlaybackSnapshot.h"

#include "app/storage/playback/QVPlaybackStep.h"

pf::Status QVPlaybackSnapshot::loadStoredDictionary(const pf::Dictionary& values) {
    return qv_loadPlaybackFields(*this, values);
}

pf::Dictionary QVPlaybackSnapshot::storedDictionary() const {
    return qv_playbackFieldsWithValues(*this);
}

std::shared_ptr<MVGLSync> QVPlaybackSnapshot::fenceBehindWritesOf(const MVTexture&) const {
    return nullptr;
}
