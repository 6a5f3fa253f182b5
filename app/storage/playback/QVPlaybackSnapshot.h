#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// The whole state of one provider after one step. Stored and read back always with its images.
class QVPlaybackSnapshot : public pf::Model {
    PF_CLASS(QVPlaybackSnapshot, pf::Model)
public:
    virtual pf::Dictionary storedDictionary() const;
    virtual pf::Status loadStoredDictionary(const pf::Dictionary& values);
};
