#pragma once

#include <memory>
#include <vector>

#include "app/foundation/models/QVJSONProcessorModule.h"
#include "platform/runtime/ClassDescription.h"

// Passes a JSON value through its modules, in order, and then descends into the result: the
// values of a dictionary and the elements of an array are processed the same way, and those that
// come out null (nil) are left out. So a module's replacement is processed further, and parts it
// dropped are never looked at. The input is never changed. A value a module cannot resolve makes
// the whole processing an error, the module's.
class QVJSONProcessor : public pf::Object {
    PF_CLASS(QVJSONProcessor, pf::Object)
public:
    QVJSONProcessor() = default;
    explicit QVJSONProcessor(std::vector<std::shared_ptr<const QVJSONProcessorModule>> modules)
        : modules_(std::move(modules)) {}

    const std::vector<std::shared_ptr<const QVJSONProcessorModule>>& modules() const { return modules_; }

    // The processed value; nil for null.
    pf::Result<pf::Value> processJSONValue(const pf::Value& value) const;
    pf::Result<pf::Value> processJSONObject(const pf::Dictionary& object) const;
    pf::Result<pf::Value> processJSONArray(const pf::Array& array) const;

private:
    std::vector<std::shared_ptr<const QVJSONProcessorModule>> modules_;
};
