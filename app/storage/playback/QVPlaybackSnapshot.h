#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class MVGLSync;
class MVTexture;

// The whole state of one provider after one step. Stored and read back always with its images.
class QVPlaybackSnapshot : public pf::Model {
    PF_CLASS(QVPlaybackSnapshot, pf::Model)
public:
    virtual pf::Dictionary storedDictionary() const;
    virtual pf::Status loadStoredDictionary(const pf::Dictionary& values);
    // A fence behind every write into `texture`, one of the snapshot's stored images, when the
    // snapshot knows that another context wrote it and nothing has written it since: the storage
    // then reads the texture back behind that fence alone, rather than behind everything the
    // calling context has queued (the draws of the stroke that brought the snapshot). Nothing by
    // default.
    virtual std::shared_ptr<MVGLSync> fenceBehindWritesOf(const MVTexture& texture) const;
};
