/*
 * Turns boolean properties of a controller into per-item availability calls on a delegate. Setting
 * a delegate drives everything: old observations go, the new delegate is stored, then the model's
 * items are walked and observed. Each change finds the delegate through this object, so neither is
 * kept alive by an observation.
 */
#include "app/feature/behaviors/QVAvailabilitySyncBehavior.h"

#include "MVKit/MVAssert.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/foundation/utilities/QVObjectUtilities.h"

std::shared_ptr<QVAvailabilitySyncBehavior> QVAvailabilitySyncBehavior::make(
    const std::shared_ptr<pf::Object>& controller, std::shared_ptr<QVFeature> model) {
    return std::make_shared<QVAvailabilitySyncBehavior>(controller, std::move(model));
}

QVAvailabilitySyncBehavior::QVAvailabilitySyncBehavior(const std::shared_ptr<pf::Object>& controller,
                                                       std::shared_ptr<QVFeature> model)
    : controller_(controller), model_(std::move(model)) {
    MVParameterAssert(controller && model_);
}

void QVAvailabilitySyncBehavior::setDelegate(const std::shared_ptr<QVAvailabilitySyncBehaviorDelegate>& delegate) {
    // The flag matters when the old delegate has died: its weak pointer then locks to null, and
    // clearing the delegate would look like no change and leave the observations running.
    if (hasDelegate_ == (delegate != nullptr) && delegate_.lock() == delegate) return;
    if (hasDelegate_) removeObservations();
    // Stored before the observations are made, since their initial calls already report through
    // delegate_.
    delegate_ = delegate;
    hasDelegate_ = delegate != nullptr;
    if (delegate) setupObservations();
}

void QVAvailabilitySyncBehavior::setupObservations() {
    MVAssert(!observations_, "Can not setup observations, remove existing observations first");
    // Created even if no item gets observed, so an empty list still counts as set up.
    observations_.emplace();
    model_->enumerateItemsWithBlock(
        [this](const std::shared_ptr<QVFeatureItem>& item, bool&) { setupAvailabilityObservationForItem(item); });
}

void QVAvailabilitySyncBehavior::setupAvailabilityObservationForItem(const std::shared_ptr<QVFeatureItem>& item) {
    auto controller = controller_.lock();
    const auto& keyPath = item->availabilityKeyPath();
    // Items without a key path get no observation and therefore no call.
    if (!controller || !keyPath) return;
    std::weak_ptr<QVAvailabilitySyncBehavior> weak = weak_from_this();
    observations_->push_back(
        qv_observeWithInitial(*controller, *keyPath, [weak, item](const pf::Value&, const pf::Value& newValue) {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate_.lock())
                delegate->availabilitySyncBehaviorAvailabilityForItemChangedTo(*self, item, newValue.boolValue());
        }));
}

// Does nothing when no observations exist; afterwards setupObservations() is allowed again.
void QVAvailabilitySyncBehavior::removeObservations() {
    if (observations_)
        for (auto& observation : *observations_) observation.remove();
    observations_.reset();
}
