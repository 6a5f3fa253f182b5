/*
 * Checks a linear constraint solver on layouts worked out by hand, on requests it must refuse, on
 * edits and on random problems. A solution reaches the tests through the variables:
 * updateVariables writes it into them, and solvers in one test often share the same variables, so
 * values must be copied before the next solver writes. Incremental work is held against a solver
 * built from scratch, and random problems also against kiwisolver where it is installed. Those are
 * compared by the error at each priority, since preferences that tie can leave several equally
 * good answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/layout/ConstraintSolver.h"
#include "tests/platform/ui/layout/SolverOracle.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {

using pf::ConstraintSolver;
using pf::LinearConstraint;
using pf::LinearExpression;
using pf::SolverVariable;
using Rel = pf::LinearRelation;

constexpr double kTolerance = 1e-6;

// The constraint is kept as one expression against zero, so eq(x, 10) means x - 10 == 0 and its
// constant is -10. Priority 1000 makes it required; anything lower is a preference. Copies of the
// result still name the same constraint, but a second call with equal arguments makes a different
// one.
LinearConstraint eq(const LinearExpression& a, const LinearExpression& b, double priority = 1000) {
    return LinearConstraint(a, Rel::Equal, b, priority);
}
LinearConstraint le(const LinearExpression& a, const LinearExpression& b, double priority = 1000) {
    return LinearConstraint(a, Rel::LessOrEqual, b, priority);
}
LinearConstraint ge(const LinearExpression& a, const LinearExpression& b, double priority = 1000) {
    return LinearConstraint(a, Rel::GreaterOrEqual, b, priority);
}

// ASSERT_TRUE returns from this helper only, so after a refused constraint the caller carries on,
// with the failure recorded and the variables not updated.
void addAll(ConstraintSolver& solver, const std::vector<LinearConstraint>& constraints) {
    for (const LinearConstraint& c : constraints) {
        pf::Status s = solver.addConstraint(c);
        ASSERT_TRUE(s.ok()) << s.error().debugDescription();
    }
    solver.updateVariables();
}

TEST(ConstraintSolver, SolvesEqualitiesAndInequalitiesByPriority) {
    SolverVariable left("left"), width("width"), right("right");
    struct Case {
        const char* name;
        std::vector<LinearConstraint> constraints;
        double left, width, right;
    };
    // In the second case right = width, so the bound of 60 cuts the wish for 100 down to 60. In
    // the fourth, the 750 bound lifts width from 10 to 30 and right becomes 5 + 30 = 35. In the
    // last, left is 0, so right = width and 2 * width = width + 50 gives 50.
    std::vector<Case> cases = {
        {"a required chain fixes everything", {eq(right, left + width), eq(left, 10), eq(width, 90)}, 10, 90, 100},
        {"a preference gives way to a required bound",
         {eq(right, left + width), eq(left, 0), le(right, 60), eq(width, 100, 750)},
         0,
         60,
         60},
        {"the higher of two conflicting preferences wins",
         {eq(right, left + width), eq(left, 0), eq(width, 40, 250), eq(width, 70, 500)},
         0,
         70,
         70},
        {"an inequality preference holds where it can",
         {eq(right, left + width), eq(left, 5), ge(width, 30, 750), eq(width, 10, 250)},
         5,
         30,
         35},
        {"a satisfied inequality costs nothing",
         {eq(right, left + width), eq(left, 5), le(width, 300, 750), eq(width, 10, 250)},
         5,
         10,
         15},
        {"multipliers take part", {eq(right, left + width), eq(left, 0), eq(width * 2, right + 50)}, 0, 50, 50},
    };
    for (const Case& c : cases) {
        // Each case gets a new solver but the same three variables. Every case constrains all
        // three, so no value left by the case before can pass for a result.
        ConstraintSolver solver;
        addAll(solver, c.constraints);
        EXPECT_NEAR(left.value(), c.left, kTolerance) << c.name;
        EXPECT_NEAR(width.value(), c.width, kTolerance) << c.name;
        EXPECT_NEAR(right.value(), c.right, kTolerance) << c.name;
    }
}

// Priorities are levels, not weights: any number of lower-priority errors never buy a single
// point of error at a higher priority, even one point apart (251 against 250).
TEST(ConstraintSolver, PrioritiesAreStrictLevels) {
    ConstraintSolver solver;
    SolverVariable x("x");
    std::vector<LinearConstraint> many;
    // Two hundred separate constraints. At x = 10 each is off by 10, 2000 points in total, against
    // 10 points for the single one at 251 if x stayed at 20; a weighted sum with nearly equal
    // weights would keep x at 20.
    for (int i = 0; i < 200; ++i) many.push_back(eq(x, 20, 250));
    addAll(solver, many);
    ASSERT_NEAR(x.value(), 20, kTolerance);
    // Held in a variable because removal needs this very constraint, not another built the same
    // way.
    LinearConstraint higher = eq(x, 10, 251);
    ASSERT_TRUE(solver.addConstraint(higher).ok());
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 10, kTolerance);
    ASSERT_TRUE(solver.removeConstraint(higher).ok());
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 20, kTolerance);
}

TEST(ConstraintSolver, RefusesUnsatisfiableRequiredConstraintsAndKeepsTheSolution) {
    SolverVariable x("x"), y("y");
    struct Case {
        const char* name;
        std::vector<LinearConstraint> before;
        LinearConstraint refused;
    };
    // The refused constraint clashes only with the required ones before it. In the third case x
    // and y reach 10 each, so their sum stops at 20, short of 25; in the fourth, x * 2 == 10 needs
    // x = 5, below the bound of 10.
    std::vector<Case> cases = {
        {"two fixed values", {eq(x, 10)}, eq(x, 20)},
        {"bounds that cross", {ge(x, 10), eq(y, 3)}, le(x, 5)},
        {"a sum out of reach", {ge(x, 0), ge(y, 0), le(x, 10), le(y, 10)}, ge(x + y, 25)},
        {"an equality against inequalities", {ge(x, 10), le(x, 20)}, eq(x * 2, 10)},
    };
    for (const Case& c : cases) {
        ConstraintSolver solver;
        addAll(solver, c.before);
        LinearConstraint preference = eq(x, 15, 500);
        ASSERT_TRUE(solver.addConstraint(preference).ok());
        solver.updateVariables();
        // Taken before the refused request, with the preference in force: x is 15 where the bounds
        // allow it and 10 in the first and third cases. A failed attempt that left something
        // behind would show as a shift from these values.
        double x0 = x.value(), y0 = y.value();

        pf::Status s = solver.addConstraint(c.refused);
        ASSERT_FALSE(s.ok()) << c.name;
        EXPECT_EQ(s.error().domain(), pf::ConstraintSolverErrorDomain);
        EXPECT_EQ(s.error().code(), pf::ConstraintSolverErrorUnsatisfiable) << c.name;
        EXPECT_FALSE(solver.hasConstraint(c.refused));
        solver.updateVariables();
        EXPECT_NEAR(x.value(), x0, kTolerance) << c.name;
        EXPECT_NEAR(y.value(), y0, kTolerance) << c.name;

        // Still usable: the preference can go and come back.
        ASSERT_TRUE(solver.removeConstraint(preference).ok());
        // A new constraint at another priority that asks for the value x already had, so the
        // expected result stays x0 in each case.
        ASSERT_TRUE(solver.addConstraint(eq(x, x0, 750)).ok());
        solver.updateVariables();
        EXPECT_NEAR(x.value(), x0, kTolerance) << c.name;
    }
}

TEST(ConstraintSolver, ReportsBadRequestsWithTheirOwnCodes) {
    ConstraintSolver solver;
    SolverVariable x("x");
    LinearConstraint c = eq(x, 1);
    ASSERT_TRUE(solver.addConstraint(c).ok());
    // Turns success into 0, so that one comparison checks both that a request failed and why.
    auto code = [](const pf::Status& s) { return s.ok() ? 0L : s.error().code(); };
    EXPECT_EQ(code(solver.addConstraint(c)), pf::ConstraintSolverErrorDuplicateConstraint);
    // Reads the same as `c` but is a constraint of its own, and the solver has not been given it:
    // lookups go by identity, not by content.
    LinearConstraint stranger = eq(x, 1);
    EXPECT_EQ(code(solver.removeConstraint(stranger)), pf::ConstraintSolverErrorUnknownConstraint);
    EXPECT_EQ(code(solver.setConstant(stranger, 3)), pf::ConstraintSolverErrorUnknownConstraint);
    // A priority must be above 0 and at most 1000. NaN needs its own case because each ordered
    // comparison with it is false, so a check for values outside the range would let it through.
    EXPECT_EQ(code(solver.addConstraint(eq(x, 2, 0))), pf::ConstraintSolverErrorInvalidPriority);
    EXPECT_EQ(code(solver.addConstraint(eq(x, 2, 1001))), pf::ConstraintSolverErrorInvalidPriority);
    EXPECT_EQ(code(solver.addConstraint(eq(x, 2, std::nan("")))), pf::ConstraintSolverErrorInvalidPriority);
    EXPECT_EQ(code(solver.addConstraint(eq(x * std::numeric_limits<double>::infinity(), 2))),
              pf::ConstraintSolverErrorInvalidValue);
    EXPECT_EQ(code(solver.setConstant(c, std::nan(""))), pf::ConstraintSolverErrorInvalidValue);

    SolverVariable y("y");
    // An edit is a preference, so the required priority is not accepted for it.
    EXPECT_EQ(code(solver.addEditVariable(y, 1000)), pf::ConstraintSolverErrorInvalidPriority);
    EXPECT_EQ(code(solver.suggestValue(y, 1)), pf::ConstraintSolverErrorUnknownEditVariable);
    EXPECT_EQ(code(solver.removeEditVariable(y)), pf::ConstraintSolverErrorUnknownEditVariable);
    ASSERT_TRUE(solver.addEditVariable(y, 750).ok());
    EXPECT_EQ(code(solver.addEditVariable(y, 500)), pf::ConstraintSolverErrorDuplicateEditVariable);
    EXPECT_EQ(code(solver.suggestValue(y, std::numeric_limits<double>::infinity())),
              pf::ConstraintSolverErrorInvalidValue);
    // The two are `c` and the constraint that the accepted edit variable brings with it; the
    // refused requests add nothing to the count.
    EXPECT_EQ(solver.constraintCount(), 2u);
    // Nothing refused left a trace.
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 1, kTolerance);
}

// The edit path (constant shift plus dual simplex) must land where a solver built from scratch
// with the suggested value lands.
TEST(ConstraintSolver, EditVariablesFollowSuggestionsLikeAFreshSolve) {
    SolverVariable left("left"), width("width"), right("right"), mid("mid");
    // Builds new constraints on each call, so the edited solver and the fresh ones have none in
    // common, only the variables.
    auto layout = [&] {
        return std::vector<LinearConstraint>{
            eq(right, left + width), eq(mid, left + width * 0.5), ge(left, 0),      le(right, 300),
            ge(width, 40),           eq(width, 100, 250),         eq(left, 20, 250)};
    };
    ConstraintSolver solver;
    addAll(solver, layout());
    ASSERT_TRUE(solver.addEditVariable(mid, 750).ok());
    // mid can lie between 20 (left 0, width 40) and 280 (right 300, width 40). So 290 and 5000
    // stop at 280, 10 and -40 stop at 20, and the last 150 checks that the solver finds its way
    // back from the limits.
    for (double target : {150.0, 290.0, 10.0, 5000.0, -40.0, 150.0}) {
        ASSERT_TRUE(solver.suggestValue(mid, target).ok());
        solver.updateVariables();
        // Copied now because the fresh solver below writes its own solution into these same
        // variables.
        std::vector<double> incremental = {left.value(), width.value(), right.value(), mid.value()};

        ConstraintSolver fresh;
        std::vector<LinearConstraint> constraints = layout();
        // Says the suggestion as a plain preference at the edit's own priority of 750, above the
        // 250 of the layout's wishes, so both solvers face the same problem.
        constraints.push_back(eq(mid, target, 750));
        addAll(fresh, constraints);
        EXPECT_NEAR(incremental[0], left.value(), kTolerance) << target;
        EXPECT_NEAR(incremental[1], width.value(), kTolerance) << target;
        EXPECT_NEAR(incremental[2], right.value(), kTolerance) << target;
        EXPECT_NEAR(incremental[3], mid.value(), kTolerance) << target;
    }
    // Without the edit the preferences come back.
    ASSERT_TRUE(solver.removeEditVariable(mid).ok());
    solver.updateVariables();
    EXPECT_NEAR(left.value(), 20, kTolerance);
    EXPECT_NEAR(width.value(), 100, kTolerance);
}

TEST(ConstraintSolver, ConstantsOfRequiredConstraintsChangeInPlaceOrAreRefused) {
    ConstraintSolver solver;
    SolverVariable x("x"), y("y");
    LinearConstraint pin = eq(x, 10);     // x - 10 == 0
    LinearConstraint gap = ge(y - x, 5);  // y - x - 5 >= 0
    LinearConstraint cap = le(y, 100);    // y - 100 <= 0
    addAll(solver, {pin, gap, cap, eq(y, 0, 250)});
    // The preference pulls y towards 0, but the gap keeps it at least 5 above x: 10 + 5 = 15.
    EXPECT_NEAR(y.value(), 15, kTolerance);

    // setConstant replaces the constant of the whole expression and does not add to it, hence the
    // minus sign: x - 50 == 0.
    ASSERT_TRUE(solver.setConstant(pin, -50).ok());  // x == 50
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 50, kTolerance);
    EXPECT_NEAR(y.value(), 55, kTolerance);
    EXPECT_NEAR(solver.constantOf(pin).value(), -50, kTolerance);

    // x == 98 would need y >= 103 beyond the cap: refused, nothing moves.
    pf::Status refused = solver.setConstant(pin, -98);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), pf::ConstraintSolverErrorUnsatisfiable);
    EXPECT_NEAR(solver.constantOf(pin).value(), -50, kTolerance);
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 50, kTolerance);
    EXPECT_NEAR(y.value(), 55, kTolerance);

    // Loosening the cap lets the same value through.
    ASSERT_TRUE(solver.setConstant(cap, -200).ok());
    // Only possible after the cap has moved: y must reach 98 + 5 = 103, which now fits under 200.
    // The other way round, this call would be refused as before.
    ASSERT_TRUE(solver.setConstant(pin, -98).ok());
    solver.updateVariables();
    EXPECT_NEAR(y.value(), 103, kTolerance);

    // A redundant required equality (implied by others) can move only with them.
    SolverVariable a("a"), b("b");
    LinearConstraint first = eq(a, b), second = eq(b, 7), implied = eq(a, 7);
    addAll(solver, {first, second, implied});
    // Asks for a == 8 while a == b and b == 7 still hold, which cannot be met. Once the implied
    // equality is gone, moving `second` alone carries a along to 8.
    EXPECT_FALSE(solver.setConstant(implied, -8).ok());
    ASSERT_TRUE(solver.removeConstraint(implied).ok());
    ASSERT_TRUE(solver.setConstant(second, -8).ok());
    solver.updateVariables();
    EXPECT_NEAR(a.value(), 8, kTolerance);
}

// A random problem whose required constraints hold at a hidden point (so they can always be
// satisfied together) and whose preferences pull anywhere.
qvtest::OracleProblem randomProblem(std::mt19937& rng, int variableCount, int constraintCount) {
    qvtest::OracleProblem p;
    // All draws come from the caller's generator, so adding, dropping or reordering one changes
    // every problem after it. The standard leaves the distributions' algorithms open, so the same
    // seed may give other problems with another library.
    std::uniform_real_distribution<double> value(0, 100);
    std::uniform_int_distribution<int> pick(0, variableCount - 1);
    std::uniform_int_distribution<int> termCount(1, 3);
    std::uniform_int_distribution<int> coefficient(0, 3);
    std::uniform_int_distribution<int> relation(0, 2);
    std::uniform_int_distribution<int> level(0, 3);
    static constexpr double coefficients[] = {1, -1, 2, 0.5};
    static constexpr double priorities[] = {1000, 750, 500, 250};
    std::vector<double> hidden;
    for (int i = 0; i < variableCount; ++i) {
        p.variables.emplace_back("v" + std::to_string(i));
        hidden.push_back(std::round(value(rng)));
    }
    for (int i = 0; i < constraintCount; ++i) {
        LinearExpression e;
        double atHidden = 0;
        // The same variable may be picked twice; its coefficients then add up, or cancel as 1 and
        // -1 do. `atHidden` sums the same terms, so it still matches the expression.
        for (int t = termCount(rng); t > 0; --t) {
            int v = pick(rng);
            double c = coefficients[coefficient(rng)];
            e += LinearExpression(p.variables[v], c);
            atHidden += c * hidden[v];
        }
        // Relies on the relation's three enumerators having the values 0 to 2.
        auto rel = static_cast<Rel>(relation(rng));
        double priority = priorities[level(rng)];
        if (priority >= 1000) {
            // Holds at the hidden point, with some room for inequalities.
            double room = rel == Rel::Equal ? 0 : std::round(value(rng) / 4);
            // With 40 at the hidden point and a room of 10, a less-or-equal gets -50 (40 - 50 =
            // -10, at most 0) and a greater-or-equal gets -30 (40 - 30 = 10, at least 0). An
            // equality has no room and gets -40.
            e.setConstant(rel == Rel::LessOrEqual ? -atHidden - room : -atHidden + room);
        } else {
            // Preferences ignore the hidden point, so they may contradict each other and the
            // required constraints.
            e.setConstant(-std::round(value(rng)));
        }
        p.constraints.emplace_back(e, rel, priority);
    }
    // Weak preferences keep every variable near a value of its own.
    for (const SolverVariable& v : p.variables) {
        // This also gives every variable at least one constraint, even one the random terms did
        // not pick. The problem thus holds constraintCount plus variableCount constraints.
        p.constraints.push_back(eq(v, std::round(value(rng)), 250));
    }
    return p;
}

// Reads whatever solver updated the variables last, in the order of p.variables, which is also the
// order the error comparison works with.
std::vector<double> values(const qvtest::OracleProblem& p) {
    std::vector<double> out;
    for (const SolverVariable& v : p.variables) out.push_back(v.value());
    return out;
}

void expectSameErrors(const qvtest::OracleProblem& p, const std::vector<double>& ours,
                      const std::vector<double>& reference, const std::string& what) {
    auto a = qvtest::errorsByPriority(p, ours);
    auto b = qvtest::errorsByPriority(p, reference);
    for (const auto& [priority, error] : b) {
        // The tolerance grows with the error: 1e-6 for an error of 0, about 5e-4 for one of 500.
        EXPECT_NEAR(a[priority], error, 1e-6 * (1 + std::abs(error))) << what << " at priority " << priority;
    }
    // Checked against 0 and not against the reference, so two solutions that break the required
    // constraints equally still fail.
    EXPECT_NEAR(a[1000], 0, 1e-6) << what << ": required constraints must hold";
}

// Built incrementally (adds, removals, constant changes) the solver must reach a solution as good
// as a fresh solve of the constraints that remain: the same error at every priority.
TEST(ConstraintSolver, IncrementalChangesMatchAFreshSolve) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 60; ++round) {
        // 14 random constraints and one preference for each of the 8 variables make 22, numbered 0
        // to 21 below.
        qvtest::OracleProblem p = randomProblem(rng, 8, 14);
        ConstraintSolver solver;
        for (const LinearConstraint& c : p.constraints) ASSERT_TRUE(solver.addConstraint(c).ok());
        // Remove every third constraint, shift the constants of some optional ones, put back a
        // few of the removed ones.
        qvtest::OracleProblem remaining{p.variables, {}};
        std::vector<LinearConstraint> removed;
        for (std::size_t i = 0; i < p.constraints.size(); ++i) {
            const LinearConstraint& c = p.constraints[i];
            // Takes out 1, 4, 7, 10, 13, 16 and 19. Of the multiples of four, 0, 8, 12 and 20 are
            // left to be shifted, where they are optional.
            if (i % 3 == 1) {
                ASSERT_TRUE(solver.removeConstraint(c).ok());
                removed.push_back(c);
                continue;
            }
            // Required constraints are left alone: a shift could make them impossible to satisfy
            // together, and the solver would refuse it.
            if (i % 4 == 0 && !c.isRequired()) {
                // Shifts by -30 to 30. The cast comes before the subtraction because the
                // generator's numbers are unsigned and a negative result would wrap round.
                double shifted = c.expression().constant() + (static_cast<double>(rng() % 61) - 30);
                ASSERT_TRUE(solver.setConstant(c, shifted).ok());
                // The fresh solver gets a new constraint that has the shifted constant from the
                // start, while the first solver reaches it by a change in place.
                LinearExpression e = c.expression();
                e.setConstant(shifted);
                remaining.constraints.emplace_back(e, c.relation(), c.priority());
                continue;
            }
            remaining.constraints.push_back(c);
        }
        // Every other removed one returns: 1, 7, 13 and 19, while 4, 10 and 16 stay out. They go
        // back at the end, so the order of adding differs from the first time as well.
        for (std::size_t i = 0; i < removed.size(); i += 2) {
            ASSERT_TRUE(solver.addConstraint(removed[i]).ok());
            remaining.constraints.push_back(removed[i]);
        }
        solver.updateVariables();
        // Must be read before the fresh solver updates the same variables; values(p) in the
        // comparison below is then the fresh solution.
        std::vector<double> incremental = values(p);

        ConstraintSolver fresh;
        for (const LinearConstraint& c : remaining.constraints) ASSERT_TRUE(fresh.addConstraint(c).ok());
        fresh.updateVariables();
        expectSameErrors(remaining, incremental, values(p), "round " + std::to_string(round));
    }
}

TEST(ConstraintSolver, AgreesWithKiwisolver) {
    std::optional<std::string> python = qvtest::kiwiPython();
    if (!python) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with kiwisolver is not installed");
    qvtest::TemporaryDirectory folder("solver-oracle");

    std::mt19937 rng(99);
    std::vector<qvtest::OracleProblem> problems;
    std::vector<std::vector<double>> ours;
    for (int i = 0; i < 80; ++i) {
        // Gives 4 to 10 variables and 6 to 18 random constraints. Since 7 and 13 share no factor,
        // a pair of sizes would repeat only after 91 problems, so all 80 differ.
        problems.push_back(randomProblem(rng, 4 + i % 7, 6 + i % 13));
        ConstraintSolver solver;
        for (const LinearConstraint& c : problems.back().constraints) ASSERT_TRUE(solver.addConstraint(c).ok());
        solver.updateVariables();
        ours.push_back(values(problems.back()));
    }
    // A problem with one answer, compared value by value.
    {
        qvtest::OracleProblem unique;
        SolverVariable l("l"), w("w"), r("r");
        unique.variables = {l, w, r};
        // w wants 500, but l is at least 10 and r at most 200, so w = 190, l = 10 and r = 200. The
        // wish for l = 0 cannot be met and leaves no choice open.
        unique.constraints = {eq(r, l + w), ge(l, 10), le(r, 200), eq(w, 500, 750), eq(l, 0, 500)};
        ConstraintSolver solver;
        for (const LinearConstraint& c : unique.constraints) ASSERT_TRUE(solver.addConstraint(c).ok());
        solver.updateVariables();
        // Has to be added last: the value checks at the end find this problem through back().
        problems.push_back(unique);
        ours.push_back(values(unique));
    }
    // One run solves the whole list and answers in the same order. When python is there but the
    // run fails, the test fails instead of being skipped.
    auto reference = qvtest::solveWithKiwi(*python, folder.path().string(), problems);
    ASSERT_TRUE(reference.has_value()) << "kiwisolver run failed";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        ASSERT_EQ((*reference)[i].size(), problems[i].variables.size());
        expectSameErrors(problems[i], ours[i], (*reference)[i], "problem " + std::to_string(i));
    }
    const std::vector<double>& last = reference->back();
    EXPECT_NEAR(ours.back()[0], last[0], kTolerance);
    EXPECT_NEAR(ours.back()[1], last[1], kTolerance);
    EXPECT_NEAR(ours.back()[2], last[2], kTolerance);
    // The value worked out by hand, so the two solvers agreeing on a wrong answer would not be
    // enough.
    EXPECT_NEAR(ours.back()[1], 190, kTolerance);
}

// Finite coefficients and constants can still multiply out past the largest number: such a
// constraint is refused and the solution stays finite.
TEST(ConstraintSolver, RefusesConstraintsWhoseSolutionOverflows) {
    SolverVariable x("x"), y("y");
    ConstraintSolver solver;
    ASSERT_TRUE(solver.addConstraint(eq(y, 1e300)).ok());
    // x would have to be 1e300 * 1e200 = 1e500, while a double ends near 1.8e308. Each number is
    // finite by itself, so a check of the inputs alone would not notice.
    const LinearConstraint huge = eq(x, LinearExpression(y) * 1e200);
    pf::Status s = solver.addConstraint(huge);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code(), pf::ConstraintSolverErrorInvalidValue);
    EXPECT_FALSE(solver.hasConstraint(huge));
    solver.updateVariables();
    EXPECT_EQ(y.value(), 1e300);
    // x is in no accepted constraint here; it must not have picked up an infinity from the
    // attempt.
    EXPECT_TRUE(std::isfinite(x.value()));

    // A constant changed into overflow keeps the old one.
    SolverVariable a("a"), b("b");
    const LinearConstraint scale = eq(a, LinearExpression(b) * 1e200);
    const LinearConstraint bValue = eq(b, 1);
    ASSERT_TRUE(solver.addConstraint(scale).ok());
    ASSERT_TRUE(solver.addConstraint(bValue).ok());
    // Would set b to 1e300 and so a to 1e500. The trouble shows in a, not in the constraint being
    // changed, and b must still be 1 afterwards.
    EXPECT_FALSE(solver.setConstant(bValue, -1e300).ok());
    solver.updateVariables();
    EXPECT_EQ(b.value(), 1);
    EXPECT_DOUBLE_EQ(a.value(), 1e200);
}

}  // namespace
