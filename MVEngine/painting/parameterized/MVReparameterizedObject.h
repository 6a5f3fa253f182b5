#pragma once

#include <memory>

#include "MVEngine/painting/parameterized/MVParameterizedObject.h"
#include "MVEngine/painting/parameterized/MVReparameterization.h"

// An object read through a reparameterization: a value v is taken to the object's own parametric
// value min + u (max - min), u being the reparameterization's normalised position of v. Read by
// its arc-length reparameterization, a curve is read by distance along it.
class MVReparameterizedObject final : public MVParameterizedValueObject {
public:
    // Both are required (parameter assertion).
    MVReparameterizedObject(std::shared_ptr<const MVParameterizedValueObject> parameterizedObject,
                            std::shared_ptr<const MVReparameterization> reparameterization);
    static std::shared_ptr<MVReparameterizedObject> with(
        std::shared_ptr<const MVParameterizedValueObject> parameterizedObject,
        std::shared_ptr<const MVReparameterization> reparameterization) {
        return std::make_shared<MVReparameterizedObject>(std::move(parameterizedObject), std::move(reparameterization));
    }

    double reparameterizedParametricValue(double value) const;
    std::vector<double> reparameterizedParametricValues(const std::vector<double>& values) const;

    MVParametricMapping mappingForParametricValue(double value) const override;
    MVParametricMappings mappingForParametricValues(const std::vector<double>& values) const override;
    double floatForParametricValue(double value, const std::string& key) const override;
    std::vector<double> floatsForParametricValues(const std::vector<double>& values,
                                                  const std::string& key) const override;
    const MVParameterizationKeys& parameterizationKeys() const override {
        return parameterizedObject_->parameterizationKeys();
    }
    double minParametricValue() const override { return reparameterization_->minParametricValue(); }
    double maxParametricValue() const override { return reparameterization_->maxParametricValue(); }

    const std::shared_ptr<const MVParameterizedValueObject>& parameterizedObject() const {
        return parameterizedObject_;
    }
    const std::shared_ptr<const MVReparameterization>& reparameterization() const { return reparameterization_; }

    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override { return parameterizedObject_->hash() ^ reparameterization_->hash(); }

private:
    std::shared_ptr<const MVParameterizedValueObject> parameterizedObject_;
    std::shared_ptr<const MVReparameterization> reparameterization_;
};
