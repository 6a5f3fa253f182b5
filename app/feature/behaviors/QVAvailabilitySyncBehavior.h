#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/runtime/Observation.h"

class QVFeature;
class QVFeatureItem;
class QVAvailabilitySyncBehavior;

class QVAvailabilitySyncBehaviorDelegate {
public:
    virtual ~QVAvailabilitySyncBehaviorDelegate() = default;
    virtual void availabilitySyncBehaviorAvailabilityForItemChangedTo(QVAvailabilitySyncBehavior& behavior,
                                                                      const std::shared_ptr<QVFeatureItem>& item,
                                                                      bool available) = 0;
};

// Tells its delegate when feature items become available or unavailable: every item that names
// an availability key path has that boolean observed on the controller, from the moment a
// delegate is set (with one call carrying the current state per item) until it is cleared or
// replaced. Main thread only.
class QVAvailabilitySyncBehavior : public std::enable_shared_from_this<QVAvailabilitySyncBehavior> {
public:
    // Both are required.
    static std::shared_ptr<QVAvailabilitySyncBehavior> make(const std::shared_ptr<pf::Object>& controller,
                                                            std::shared_ptr<QVFeature> model);
    QVAvailabilitySyncBehavior(const std::shared_ptr<pf::Object>& controller, std::shared_ptr<QVFeature> model);
    QVAvailabilitySyncBehavior(const QVAvailabilitySyncBehavior&) = delete;
    QVAvailabilitySyncBehavior& operator=(const QVAvailabilitySyncBehavior&) = delete;

    std::shared_ptr<pf::Object> controller() const { return controller_.lock(); }
    const std::shared_ptr<QVFeature>& model() const { return model_; }
    // Null while nothing is observed.
    const std::optional<std::vector<pf::Observation>>& observations() const { return observations_; }

    std::shared_ptr<QVAvailabilitySyncBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVAvailabilitySyncBehaviorDelegate>& delegate);

    // Refused while observations exist.
    void setupObservations();
    void removeObservations();

private:
    void setupAvailabilityObservationForItem(const std::shared_ptr<QVFeatureItem>& item);

    std::weak_ptr<pf::Object> controller_;
    std::shared_ptr<QVFeature> model_;
    std::optional<std::vector<pf::Observation>> observations_;
    std::weak_ptr<QVAvailabilitySyncBehaviorDelegate> delegate_;
    bool hasDelegate_ = false;
};
