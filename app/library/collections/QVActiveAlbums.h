#pragma once

#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// The album providers whose photos are currently active: the album the user last browsed in the
// photo drawer, or the camera roll after a photo was taken. One per injector (a singleton); the
// list is replaced, never edited, and observable under "activeAlbumProviders". Main thread only.
class QVActiveAlbums : public pf::Object {
    PF_CLASS(QVActiveAlbums, pf::Object)
public:
    QVActiveAlbums() = default;

    const pf::Array& activeAlbumProviders() const { return activeAlbumProviders_; }
    // A list equal element by element to the current one leaves the current one (and tells nobody).
    void setActiveAlbumProviders(const pf::Array& providers);

    static void describe(pf::ClassDescription<QVActiveAlbums>& d);

private:
    pf::Array activeAlbumProviders_;
};
