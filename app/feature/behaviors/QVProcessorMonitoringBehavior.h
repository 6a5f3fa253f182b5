#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/runtime/Observation.h"

class MVImageProcessor;
class QVProcessorMonitoringBehavior;

class QVProcessorMonitoringListener {
public:
    virtual ~QVProcessorMonitoringListener() = default;
    virtual void monitoringBehaviorProcessorInputModelValueChanged(QVProcessorMonitoringBehavior& behavior,
                                                                   const std::string& keyPath,
                                                                   const pf::Value& oldValue,
                                                                   const pf::Value& newValue) = 0;
};

// Lets any number of listeners follow the input model of one processor: every key and, for keys
// holding a model, that model's fields. The first listener starts the observation and hears the
// current values as changes from nil; a listener added later gets the current values alone; with
// no listener left the observation ends. Main thread only.
class QVProcessorMonitoringBehavior : public std::enable_shared_from_this<QVProcessorMonitoringBehavior> {
public:
    static std::shared_ptr<QVProcessorMonitoringBehavior> make(std::shared_ptr<MVImageProcessor> imageProcessor);
    explicit QVProcessorMonitoringBehavior(std::shared_ptr<MVImageProcessor> imageProcessor);
    QVProcessorMonitoringBehavior(const QVProcessorMonitoringBehavior&) = delete;
    QVProcessorMonitoringBehavior& operator=(const QVProcessorMonitoringBehavior&) = delete;

    const std::shared_ptr<MVImageProcessor>& imageProcessor() const { return imageProcessor_; }
    // Computed on first use and kept.
    const std::vector<std::string>& inputModelKeyPaths();
    bool isObserving() const { return inputModelObservation_.has_value(); }

    void addListener(const std::shared_ptr<QVProcessorMonitoringListener>& listener);
    void removeListener(const QVProcessorMonitoringListener* listener);
    void removeAllListeners();
    std::vector<std::shared_ptr<QVProcessorMonitoringListener>> listeners() const { return mutableListeners_; }

private:
    void setupInputModelObservations();
    void notifyListenerWithInitialValues(QVProcessorMonitoringListener& listener);
    void notifyListenersOnInputModelChange(const std::string& keyPath, const pf::Value& oldValue,
                                           const pf::Value& newValue);
    void removeInputModelObservations();

    std::shared_ptr<MVImageProcessor> imageProcessor_;
    std::optional<std::vector<std::string>> inputModelKeyPaths_;
    std::optional<std::vector<pf::Observation>> inputModelObservation_;
    std::vector<std::shared_ptr<QVProcessorMonitoringListener>> mutableListeners_;
};
