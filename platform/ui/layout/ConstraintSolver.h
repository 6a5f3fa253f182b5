#pragma once

#include <cstddef>
#include <memory>

#include "platform/foundation/Result.h"
#include "platform/ui/layout/LinearConstraint.h"
#include "platform/ui/layout/SolverVariable.h"

namespace pf {

inline constexpr const char* ConstraintSolverErrorDomain = "pf.ConstraintSolver";
enum ConstraintSolverErrorCode : long {
    // A required constraint cannot hold together with the required constraints already there.
    ConstraintSolverErrorUnsatisfiable = 1,
    ConstraintSolverErrorDuplicateConstraint = 2,
    ConstraintSolverErrorUnknownConstraint = 3,
    ConstraintSolverErrorDuplicateEditVariable = 4,
    ConstraintSolverErrorUnknownEditVariable = 5,
    // A priority outside (0, 1000], or a required priority where only a preference may stand.
    ConstraintSolverErrorInvalidPriority = 6,
    // A coefficient, constant or suggested value that is not a finite number.
    ConstraintSolverErrorInvalidValue = 7,
};

// An incremental solver of linear equalities and inequalities with priorities, after the
// Cassowary algorithm (Badros, Borning and Stuckey): a simplex tableau in solved form kept
// feasible and optimal as constraints come and go. Preferences are weighted symbolically: the
// objective keeps one row per priority, compared from the highest down, so that no amount of
// error at a lower priority buys any error at a higher one.
//
// Adding a constraint brings it into the tableau in solved form;
// removing one pivots its marker out; changing the constant of a constraint (setConstant, and
// suggestValue for edit variables) shifts the tableau's constants and restores feasibility with
// the dual simplex method, the cheap path for interactive edits. Additions and removals keep the
// tableau feasible and leave the optimisation to the next constant change or updateVariables(),
// so a system built constraint by constraint is optimised once. Values are written into the
// variables only by updateVariables().
//
// A required constraint that cannot hold is refused with ConstraintSolverErrorUnsatisfiable and
// leaves the solution of the other constraints optimal. Not thread-safe.
class ConstraintSolver {
public:
    ConstraintSolver();
    ~ConstraintSolver();
    ConstraintSolver(const ConstraintSolver&) = delete;
    ConstraintSolver& operator=(const ConstraintSolver&) = delete;

    Status addConstraint(const LinearConstraint& constraint);
    Status removeConstraint(const LinearConstraint& constraint);
    bool hasConstraint(const LinearConstraint& constraint) const;
    std::size_t constraintCount() const;

    // Replaces the constant term of the constraint's expression ("expression relation 0") and
    // re-solves incrementally. A required constraint whose new constant cannot hold keeps its
    // old constant and the call fails with ConstraintSolverErrorUnsatisfiable.
    Status setConstant(const LinearConstraint& constraint, double constant);
    // The constraint's constant term as the solver holds it now.
    Result<double> constantOf(const LinearConstraint& constraint) const;

    // An edit variable is held at a suggested value by an optional equality of the given
    // priority (below LayoutPriorityRequired); it starts at the variable's current value.
    Status addEditVariable(const SolverVariable& variable, double priority);
    Status removeEditVariable(const SolverVariable& variable);
    bool hasEditVariable(const SolverVariable& variable) const;
    Status suggestValue(const SolverVariable& variable, double value);

    // Writes the solution into every variable the solver knows.
    void updateVariables();
    // Forgets every constraint, edit and variable.
    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
