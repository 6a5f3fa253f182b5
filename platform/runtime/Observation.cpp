/*
 * Ends, moves and tests one observation by its id, reaching the list only through a weak pointer,
 * so a handle may outlive the observed object.
 */
#include "platform/runtime/Observation.h"

#include "platform/runtime/ObservationInfo.h"

namespace pf {

Observation::Observation(Observation&& other) noexcept : info_(std::move(other.info_)), id_(other.id_) {
    other.id_ = 0;
}

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        remove();
        info_ = std::move(other.info_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void Observation::remove() {
    if (!id_) return;
    auto id = id_;
    // Cleared first, so a nested removal returns at once.
    id_ = 0;
    if (auto info = info_.lock()) info->remove(id);
    info_.reset();
}

bool Observation::isActive() const {
    if (!id_) return false;
    auto info = info_.lock();
    return info && info->contains(id_);
}

} // namespace pf
