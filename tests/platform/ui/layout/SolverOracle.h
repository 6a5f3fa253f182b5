#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/layout/LinearConstraint.h"
#include "platform/ui/layout/SolverVariable.h"

// Runs python3-kiwisolver, an independent Cassowary implementation, on the same constraints, as a
// reference for the solutions of our solver. Python may be absent or lack the module; the tests
// that use it then skip.
namespace qvtest {

// The interpreter that can import kiwisolver, if any.
inline std::optional<std::string> kiwiPython() {
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        std::string command = std::string(candidate) + " -c 'import kiwisolver' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return std::string(candidate);
    }
    return std::nullopt;
}

// Our priorities are compared level by level; kiwisolver adds weighted errors. Levels a thousand
// times apart agree with that as long as the layouts stay small, as the tests' layouts do.
inline std::string kiwiStrength(double priority) {
    if (priority >= 1000) return "'required'";
    if (priority >= 750) return "1e6";
    if (priority >= 500) return "1e3";
    return "1.0";
}

struct OracleProblem {
    std::vector<pf::SolverVariable> variables;
    std::vector<pf::LinearConstraint> constraints;
};

// Solves every problem with kiwisolver and returns, per problem, the value of each variable in
// order. Returns nothing when the run fails (the caller reports it).
inline std::optional<std::vector<std::vector<double>>> solveWithKiwi(const std::string& python,
                                                                     const std::string& folder,
                                                                     const std::vector<OracleProblem>& problems) {
    std::ostringstream script;
    script.precision(17);
    script << "from kiwisolver import Variable, Solver\n";
    for (const OracleProblem& problem : problems) {
        script << "s = Solver()\nv = [Variable('v%d' % i) for i in range(" << problem.variables.size() << ")]\n";
        for (const pf::LinearConstraint& c : problem.constraints) {
            script << "s.addConstraint((0";
            for (const pf::LinearTerm& t : c.expression().terms()) {
                std::size_t index = 0;
                while (!(problem.variables[index] == t.variable)) ++index;
                script << " + (" << t.coefficient << ")*v[" << index << "]";
            }
            script << " + (" << c.expression().constant() << ")";
            switch (c.relation()) {
                case pf::LinearRelation::LessOrEqual:
                    script << " <= 0";
                    break;
                case pf::LinearRelation::Equal:
                    script << " == 0";
                    break;
                case pf::LinearRelation::GreaterOrEqual:
                    script << " >= 0";
                    break;
            }
            script << ") | " << kiwiStrength(c.priority()) << ")\n";
        }
        script << "s.updateVariables()\nprint(' '.join(repr(x.value()) for x in v))\n";
    }
    std::string scriptPath = folder + "/oracle.py";
    std::string outputPath = folder + "/oracle.out";
    std::ofstream(scriptPath) << script.str();
    std::string command = python + " " + scriptPath + " > " + outputPath + " 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    std::ifstream in(outputPath);
    std::vector<std::vector<double>> solutions;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> values;
        double x;
        while (fields >> x) values.push_back(x);
        solutions.push_back(values);
    }
    if (solutions.size() != problems.size()) return std::nullopt;
    return solutions;
}

// How far a constraint is from holding when its variables take the given values (0 when it holds).
inline double violation(const pf::LinearConstraint& c, const std::vector<pf::SolverVariable>& variables,
                        const std::vector<double>& values) {
    double sum = c.expression().constant();
    for (const pf::LinearTerm& t : c.expression().terms()) {
        std::size_t index = 0;
        while (!(variables[index] == t.variable)) ++index;
        sum += t.coefficient * values[index];
    }
    switch (c.relation()) {
        case pf::LinearRelation::LessOrEqual:
            return std::max(0.0, sum);
        case pf::LinearRelation::Equal:
            return std::abs(sum);
        case pf::LinearRelation::GreaterOrEqual:
            return std::max(0.0, -sum);
    }
    return 0;
}

// The summed error at each priority, highest first: the quantity both solvers minimise. Two
// optimal solutions may differ in their values but never in this.
inline std::map<double, double, std::greater<double>> errorsByPriority(const OracleProblem& problem,
                                                                       const std::vector<double>& values) {
    std::map<double, double, std::greater<double>> errors;
    for (const pf::LinearConstraint& c : problem.constraints)
        errors[c.priority()] += violation(c, problem.variables, values);
    return errors;
}

}  // namespace qvtest
