#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Model.h"

// A saved position of an MVRandom generator: its engine state written as unsigned decimal digits
// ("48271"). Equal to another state of this class (or a subclass) with the same text. A model, so
// that saved brush states travel in archives and JSON with the strokes they replay.
class MVRandomState : public pf::Model {
    PF_CLASS(MVRandomState, pf::Model)
public:
    PF_PROPERTY(std::string, engineState, EngineState)

    MVRandomState() = default;
    explicit MVRandomState(std::string engineState) { setEngineState(std::move(engineState)); }

    static std::shared_ptr<MVRandomState> stateWithEngineState(std::string engineState) {
        return std::make_shared<MVRandomState>(std::move(engineState));
    }

    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    bool operator==(const MVRandomState& other) const { return isEqual(other); }
};
