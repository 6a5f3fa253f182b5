#pragma once

#include <memory>
#include <vector>

#include "MVEngine/painting/parameterized/MVParameterizedObject.h"
#include "MVEngine/painting/parameterized/MVPrimitiveParameterizedObject.h"

using MVPrimitiveMapping = std::map<std::string, std::shared_ptr<const MVPrimitiveParameterizedObject>>;

// One primitive object per key, all over one parametric range: a curve with all its properties.
class MVCompoundParameterizedObject : public MVParameterizedValueObject {
public:
    // At least one key, and every primitive over the same range, compared exactly (parameter
    // assertions).
    explicit MVCompoundParameterizedObject(MVPrimitiveMapping mapping);
    static std::shared_ptr<MVCompoundParameterizedObject> withMapping(MVPrimitiveMapping mapping) {
        return std::make_shared<MVCompoundParameterizedObject>(std::move(mapping));
    }

    MVParametricMapping mappingForParametricValue(double value) const override;
    MVParametricMappings mappingForParametricValues(const std::vector<double>& values) const override;
    // The key must be one of the object's keys (parameter assertion).
    double floatForParametricValue(double value, const std::string& key) const override;
    std::vector<double> floatsForParametricValues(const std::vector<double>& values,
                                                  const std::string& key) const override;
    const MVParameterizationKeys& parameterizationKeys() const override { return keys_; }
    double minParametricValue() const override { return minParametricValue_; }
    double maxParametricValue() const override { return maxParametricValue_; }

    const MVPrimitiveMapping& mapping() const { return mapping_; }
    const MVPrimitiveParameterizedObject& primitiveParameterizedObjectForKey(const std::string& key) const;

    // Equal to an object of this class (or a derived one) whose primitives are equal key by key.
    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;

private:
    static void validateMapping(const MVPrimitiveMapping& mapping);

    MVPrimitiveMapping mapping_;
    MVParameterizationKeys keys_;
    double minParametricValue_ = 0;
    double maxParametricValue_ = 0;
};
