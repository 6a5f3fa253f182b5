#pragma once

#include <memory>
#include <string>

#include "platform/ui/layout/LayoutPriority.h"
#include "platform/ui/layout/LinearExpression.h"

namespace pf {

enum class LinearRelation { LessOrEqual, Equal, GreaterOrEqual };

// "expression relation 0" at a priority (LayoutPriorityRequired or lower). Copies are handles
// to one constraint: the solver tells constraints apart by identity, never by content, so two
// constraints that read alike are still two constraints.
class LinearConstraint {
public:
    LinearConstraint(LinearExpression expression, LinearRelation relation, double priority = LayoutPriorityRequired);
    // lhs relation rhs, kept as lhs - rhs relation 0.
    LinearConstraint(const LinearExpression& lhs, LinearRelation relation, const LinearExpression& rhs,
                     double priority = LayoutPriorityRequired);

    const LinearExpression& expression() const { return data_->expression; }
    LinearRelation relation() const { return data_->relation; }
    double priority() const { return data_->priority; }
    bool isRequired() const { return data_->priority >= LayoutPriorityRequired; }

    bool operator==(const LinearConstraint& other) const { return data_ == other.data_; }
    const void* identity() const { return data_.get(); }

    std::string description() const;

private:
    struct Data {
        LinearExpression expression;
        LinearRelation relation;
        double priority;
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace pf
