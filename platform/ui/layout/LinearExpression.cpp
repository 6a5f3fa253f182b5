/*
 * Does arithmetic on linear expressions by appending and scaling terms without merging them. The
 * free operators apply the compound ones to a by-value copy, so the caller's operands stay
 * unchanged.
 */
#include "platform/ui/layout/LinearExpression.h"

#include <sstream>

namespace pf {

LinearExpression& LinearExpression::operator+=(const LinearExpression& other) {
    terms_.insert(terms_.end(), other.terms_.begin(), other.terms_.end());
    constant_ += other.constant_;
    return *this;
}

LinearExpression& LinearExpression::operator-=(const LinearExpression& other) {
    // Subtracting x from x leaves the two terms 1*x and -1*x rather than none.
    for (const LinearTerm& t : other.terms_) terms_.push_back({t.variable, -t.coefficient});
    constant_ -= other.constant_;
    return *this;
}

LinearExpression& LinearExpression::operator*=(double factor) {
    for (LinearTerm& t : terms_) t.coefficient *= factor;
    constant_ *= factor;
    return *this;
}

double LinearExpression::value() const {
    // With x at 10, 2*x + 5 gives 25; repeated terms of one variable simply add up.
    double sum = constant_;
    for (const LinearTerm& t : terms_) sum += t.coefficient * t.variable.value();
    return sum;
}

std::string LinearExpression::description() const {
    std::ostringstream out;
    for (const LinearTerm& t : terms_) {
        // The trailing plus is always followed by the constant, even when that is 0; unnamed
        // variables print as a question mark.
        out << t.coefficient << '*' << (t.variable.name().empty() ? "?" : t.variable.name()) << " + ";
    }
    out << constant_;
    return out.str();
}

LinearExpression operator+(LinearExpression a, const LinearExpression& b) {
    return a += b;
}
LinearExpression operator-(LinearExpression a, const LinearExpression& b) {
    return a -= b;
}
LinearExpression operator-(LinearExpression a) {
    return a *= -1;
}
LinearExpression operator*(LinearExpression a, double factor) {
    return a *= factor;
}
LinearExpression operator*(double factor, LinearExpression a) {
    return a *= factor;
}
LinearExpression operator/(LinearExpression a, double divisor) {
    return a *= 1 / divisor;
}

}  // namespace pf
