#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace pf {

// An unknown of the constraint solver. Copies are handles to the same unknown: they compare
// equal and see the same value, which the solver writes in ConstraintSolver::updateVariables().
class SolverVariable {
public:
    explicit SolverVariable(std::string name = {});

    const std::string& name() const { return data_->name; }
    double value() const { return data_->value; }
    void setValue(double value) { data_->value = value; }

    bool operator==(const SolverVariable& other) const { return data_ == other.data_; }
    // A stable key for maps: the identity of the shared unknown.
    const void* identity() const { return data_.get(); }

private:
    struct Data {
        std::string name;
        double value = 0;
    };
    std::shared_ptr<Data> data_;
};

struct SolverVariableHash {
    std::size_t operator()(const SolverVariable& v) const { return std::hash<const void*>()(v.identity()); }
};

}  // namespace pf
