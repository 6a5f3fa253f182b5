#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Model.h"

class QVFeatureItemCollection;
class QVFeatureReadContext;

// The object that fills one collection of a feature model while the screen runs (presets, stored
// items, photos). A file names the concrete provider under "type", which is required; the base
// class itself is abstract. A provider is attached once and holds its collection weakly; the
// collection holds its provider.
class QVFeatureModelDataProvider : public pf::Model {
    PF_CLASS(QVFeatureModelDataProvider, pf::Model)
public:
    using ErrorHandler = std::function<void(const pf::Error&)>;

    // Reads a provider dictionary of the class its "type" names, which must be a registered class
    // derived from this one.
    static pf::Result<std::shared_ptr<QVFeatureModelDataProvider>> providerFromDictionary(
        const pf::Value& dictionary, QVFeatureReadContext& context);

    // Whether this provider can fill `collection`: a model file that names a provider for a
    // collection of a class it cannot fill is refused with this message when it is read.
    virtual std::optional<std::string> refusalForCollection(const QVFeatureItemCollection& collection) const;

    // Starts filling the collection (abstract here).
    virtual void attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                        ErrorHandler errorHandler);

    std::shared_ptr<QVFeatureItemCollection> attachedCollection() const { return attachedCollection_.lock(); }
    // Fails an assertion while an earlier collection still exists.
    void setAttachedCollection(const std::shared_ptr<QVFeatureItemCollection>& collection);
    const ErrorHandler& errorBlock() const { return errorBlock_; }
    void setErrorBlock(ErrorHandler block) { errorBlock_ = std::move(block); }

    // False without an error; otherwise the error block (when set) hears it and the answer is true:
    // the step that failed stops.
    bool handleError(const std::optional<pf::Error>& error) const;

private:
    ErrorHandler errorBlock_;
    std::weak_ptr<QVFeatureItemCollection> attachedCollection_;
};
