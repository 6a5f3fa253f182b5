#pragma once

#include <cstdint>
#include <memory>

namespace pf {

class ObservationInfo;

// The handle of one observation. It ends the observation when it is destroyed or removed, so an
// observer that keeps its handles as members is never called after it is gone; when the observed
// object goes first, the handle simply becomes inactive.
class [[nodiscard]] Observation {
public:
    Observation() = default;
    Observation(std::weak_ptr<ObservationInfo> info, std::uint64_t id) : info_(std::move(info)), id_(id) {}
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation() { remove(); }

    void remove();
    // True while the observed object lives and the observation was not removed.
    bool isActive() const;

private:
    std::weak_ptr<ObservationInfo> info_;
    std::uint64_t id_ = 0;
};

} // namespace pf
