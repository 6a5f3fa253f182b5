#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Object.h"

// A saved position of an MVRandom generator: its engine state written as unsigned decimal digits
// ("48271"). Equal to another state of this class (or a subclass) with the same text.
class MVRandomState : public pf::Object {
public:
    MVRandomState() = default;
    explicit MVRandomState(std::string engineState) : engineState_(std::move(engineState)) {}

    static std::shared_ptr<MVRandomState> stateWithEngineState(std::string engineState) {
        return std::make_shared<MVRandomState>(std::move(engineState));
    }

    const std::string& engineState() const { return engineState_; }
    void setEngineState(std::string engineState) { engineState_ = std::move(engineState); }

    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

    bool operator==(const MVRandomState& other) const { return isEqual(other); }

private:
    std::string engineState_;
};
