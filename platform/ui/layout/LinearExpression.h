#pragma once

#include <string>
#include <vector>

#include "platform/ui/layout/SolverVariable.h"

namespace pf {

struct LinearTerm {
    SolverVariable variable;
    double coefficient = 1;
};

// A sum of variables times coefficients plus a constant. Terms are kept as written (the same
// variable may appear twice); the solver adds them up.
class LinearExpression {
public:
    LinearExpression() = default;
    LinearExpression(double constant) : constant_(constant) {}
    LinearExpression(const SolverVariable& variable, double coefficient = 1, double constant = 0)
        : terms_{{variable, coefficient}}, constant_(constant) {}

    const std::vector<LinearTerm>& terms() const { return terms_; }
    double constant() const { return constant_; }
    void setConstant(double constant) { constant_ = constant; }

    LinearExpression& operator+=(const LinearExpression& other);
    LinearExpression& operator-=(const LinearExpression& other);
    LinearExpression& operator*=(double factor);

    // The value with the variables' current values.
    double value() const;
    // "2*x + -1*y + 5", for messages.
    std::string description() const;

private:
    std::vector<LinearTerm> terms_;
    double constant_ = 0;
};

LinearExpression operator+(LinearExpression a, const LinearExpression& b);
LinearExpression operator-(LinearExpression a, const LinearExpression& b);
LinearExpression operator-(LinearExpression a);
LinearExpression operator*(LinearExpression a, double factor);
LinearExpression operator*(double factor, LinearExpression a);
LinearExpression operator/(LinearExpression a, double divisor);

}  // namespace pf
