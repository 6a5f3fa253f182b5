/*
 * Packs a linear expression, relation and priority into one shared immutable record, reducing a
 * two-sided constraint to a difference compared with 0.
 */
#include "platform/ui/layout/LinearConstraint.h"

#include <sstream>
#include <utility>

namespace pf {

LinearConstraint::LinearConstraint(LinearExpression expression, LinearRelation relation, double priority)
    : data_(std::make_shared<const Data>(Data{std::move(expression), relation, priority})) {}

LinearConstraint::LinearConstraint(const LinearExpression& lhs, LinearRelation relation, const LinearExpression& rhs,
                                   double priority)
    : LinearConstraint(lhs - rhs, relation, priority) {}

std::string LinearConstraint::description() const {
    // Indexed by LinearRelation, so the order must match it; x - 5 <= 0 at 750 reads "1*x + -5 <=
    // 0 @750".
    static constexpr const char* relations[] = {"<=", "==", ">="};
    std::ostringstream out;
    out << expression().description() << ' ' << relations[static_cast<int>(relation())] << " 0 @" << priority();
    return out.str();
}

}  // namespace pf
