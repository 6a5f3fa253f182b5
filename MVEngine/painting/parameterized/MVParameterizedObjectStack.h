#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "MVEngine/painting/parameterized/MVParameterizedObject.h"
#include "MVEngine/painting/parameterized/MVReparameterization.h"

// Pieces whose parametric ranges follow one another without gap or overlap, read as one object:
// each value goes, unchanged, to the piece whose range holds it (values below the first piece go
// to the first, values from the last boundary on to the last). Pieces are pushed and popped at
// the end or replaced in place; every change is checked in full before anything changes, so a
// refused piece leaves the stack as it was. Holds at least one piece.
class MVParameterizedObjectStack final : public MVParameterizedObject {
public:
    using Piece = std::shared_ptr<const MVParameterizedObject>;

    // The first piece is required (parameter assertion); its range is tested at the first push.
    explicit MVParameterizedObjectStack(Piece first);
    static std::shared_ptr<MVParameterizedObjectStack> withParameterizedObject(Piece first) {
        return std::make_shared<MVParameterizedObjectStack>(std::move(first));
    }

    // The piece must have a non-empty range starting exactly at the last piece's maximum, and the
    // last piece's keys (parameter assertions); a stack whose first piece has an empty range
    // takes no piece.
    void pushParameterizedObject(Piece piece);
    // The removed piece; null, with nothing changed, when only one piece is left.
    Piece popParameterizedObject();
    // The first piece equal to `objectToReplace` gives way to `newObject`, which must have exactly
    // its range and at least its keys (parameter assertions).
    void replaceParameterizedObject(const MVParameterizedObject& objectToReplace, Piece newObject);

    std::size_t indexOfObjectForParametricValue(double value) const;
    std::vector<std::size_t> indicesOfObjectsForParametricValues(const std::vector<double>& values) const;
    std::size_t count() const { return mutableObjects_.size(); }
    // The same vector until the next change.
    std::shared_ptr<const std::vector<Piece>> parameterizedObjects() const;
    const std::vector<double>& mapping() const { return mapping_; }
    const std::shared_ptr<const MVReparameterization>& reparameterization() const { return reparameterization_; }

    MVParametricMapping mappingForParametricValue(double value) const override;
    MVParametricMappings mappingForParametricValues(const std::vector<double>& values) const override;
    double floatForParametricValue(double value, const std::string& key) const override;
    std::vector<double> floatsForParametricValues(const std::vector<double>& values,
                                                  const std::string& key) const override;
    const MVParameterizationKeys& parameterizationKeys() const override {
        return mutableObjects_.front()->parameterizationKeys();
    }
    double minParametricValue() const override { return mutableObjects_.front()->minParametricValue(); }
    double maxParametricValue() const override { return mutableObjects_.back()->maxParametricValue(); }

private:
    void validatePushedParameterizedObject(const MVParameterizedObject& piece) const;
    void resetImmutableObjects() { immutableObjects_.reset(); }

    std::vector<double> mapping_;
    std::shared_ptr<const MVReparameterization> reparameterization_;
    std::vector<Piece> mutableObjects_;
    mutable std::shared_ptr<const std::vector<Piece>> immutableObjects_;
};
