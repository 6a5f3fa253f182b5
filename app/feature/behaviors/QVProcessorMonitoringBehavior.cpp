/*
 * Fans out changes in a processor's input model to a list of listeners through one shared set of
 * observations. The key paths are worked out once from the processor's class, and drive both the
 * observing and the replay of current values to a late listener. A change goes from an
 * observation, through a weak reference, to a loop over a copy of the list. The instance must be
 * owned by a shared_ptr, since the callbacks reach it through weak_from_this.
 */
#include "app/feature/behaviors/QVProcessorMonitoringBehavior.h"

#include <algorithm>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"

std::shared_ptr<QVProcessorMonitoringBehavior> QVProcessorMonitoringBehavior::make(
    std::shared_ptr<MVImageProcessor> imageProcessor) {
    return std::make_shared<QVProcessorMonitoringBehavior>(std::move(imageProcessor));
}

QVProcessorMonitoringBehavior::QVProcessorMonitoringBehavior(std::shared_ptr<MVImageProcessor> imageProcessor)
    : imageProcessor_(std::move(imageProcessor)) {
    MVParameterAssert(imageProcessor_);
}

const std::vector<std::string>& QVProcessorMonitoringBehavior::inputModelKeyPaths() {
    if (!inputModelKeyPaths_) {
        std::vector<std::string> paths;
        if (const MVKeySet* keys = imageProcessor_->classInputModelPropertyKeys()) {
            // A key goes in before the paths of its fields, so in the initial pass a listener
            // hears of the model itself before the values inside it.
            for (const std::string& key : *keys) {
                paths.push_back(key);
                if (const pf::Class* modelClass = qv_classOfProperty(imageProcessor_->objectClass(), key))
                    for (const pf::Value& field : qv_observablePropertyKeys(*modelClass))
                        if (const std::string* name = field.asString())
                            paths.push_back(qv_keyPathWithPrefix(key, *name));
            }
        }
        inputModelKeyPaths_ = std::move(paths);
    }
    return *inputModelKeyPaths_;
}

void QVProcessorMonitoringBehavior::addListener(const std::shared_ptr<QVProcessorMonitoringListener>& listener) {
    mutableListeners_.push_back(listener);
    // The listener must already be in the list here, because the first one gets its initial values
    // through the observation callbacks, which reach listeners by way of the list.
    if (mutableListeners_.size() == 1)
        setupInputModelObservations();
    else
        notifyListenerWithInitialValues(*listener);
}

void QVProcessorMonitoringBehavior::setupInputModelObservations() {
    inputModelObservation_.emplace();
    std::weak_ptr<QVProcessorMonitoringBehavior> weak = weak_from_this();
    for (const std::string& keyPath : inputModelKeyPaths()) {
        inputModelObservation_->push_back(qv_observeWithInitial(
            *imageProcessor_, keyPath, [weak, keyPath](const pf::Value& oldValue, const pf::Value& newValue) {
                // This object owns the processor and the observations, so a strong reference in
                // the callback would close a cycle and neither would be freed.
                if (auto self = weak.lock()) self->notifyListenersOnInputModelChange(keyPath, oldValue, newValue);
            }));
    }
}

void QVProcessorMonitoringBehavior::notifyListenerWithInitialValues(QVProcessorMonitoringListener& listener) {
    for (const std::string& keyPath : inputModelKeyPaths()) {
        pf::Value value = imageProcessor_->valueForKeyPath(keyPath).valueOr(pf::Value());
        // A path with no readable value arrives here as nil and goes out as null, which leaves nil
        // to mean "no earlier value" in the old value.
        if (value.isNil()) value = pf::Value::null();
        listener.monitoringBehaviorProcessorInputModelValueChanged(*this, keyPath, pf::Value(), value);
    }
}

void QVProcessorMonitoringBehavior::notifyListenersOnInputModelChange(const std::string& keyPath,
                                                                      const pf::Value& oldValue,
                                                                      const pf::Value& newValue) {
    // A nil old value marks an initial report, which goes out even when the new value is nil too.
    // Otherwise equal values are dropped: 0.5 to 0.5 is silent.
    if (!oldValue.isNil() && oldValue == newValue) return;
    // A listener may remove itself while hearing the change.
    const auto listeners = mutableListeners_;
    for (const auto& listener : listeners)
        listener->monitoringBehaviorProcessorInputModelValueChanged(*this, keyPath, oldValue, newValue);
}

void QVProcessorMonitoringBehavior::removeListener(const QVProcessorMonitoringListener* listener) {
    // Matches by address and takes out the first match, so a listener added twice stays in the
    // list once and the observations go on.
    auto it = std::find_if(mutableListeners_.begin(), mutableListeners_.end(),
                           [listener](const auto& l) { return l.get() == listener; });
    if (it == mutableListeners_.end()) return;
    mutableListeners_.erase(it);
    if (mutableListeners_.empty()) removeInputModelObservations();
}

void QVProcessorMonitoringBehavior::removeAllListeners() {
    mutableListeners_.clear();
    removeInputModelObservations();
}

void QVProcessorMonitoringBehavior::removeInputModelObservations() {
    if (inputModelObservation_)
        for (auto& observation : *inputModelObservation_) observation.remove();
    inputModelObservation_.reset();
}
