/*
 * Solves linear equations and inequalities with priorities by an incremental simplex method. Each
 * basic symbol owns a row that expresses it through parameters, and since parameters count as
 * zero, a row's constant is its symbol's value. Adding or removing a constraint edits this tableau
 * and marks it unsettled; the primal simplex runs later, from updateVariables or before a constant
 * change. A constant change shifts the constants of the affected rows and lets the dual simplex
 * repair them. Bad input comes back as a Status, while a broken internal assumption throws.
 */
#include "platform/ui/layout/ConstraintSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/layout/SimplexRow.h"

namespace pf {

namespace {

// The tableau's symbols and rows, by their short names.
using namespace simplex;

}  // namespace

// Holds one tableau seen from two sides: rows by basic symbol and columns by parameter. Whoever
// adds a cell to a row or drops one must update columns too, or substitute will miss that row. A
// symbol is either basic or a parameter, so a basic symbol may not appear inside another row.
struct ConstraintSolver::Impl {
    // What a constraint brought into the tableau. The marker identifies its equation for removal
    // and for constant changes; sign is the marker's coefficient in the original equation.
    struct Record {
        LinearConstraint constraint;
        // The constant in force. setConstant moves it and works out the next delta from it.
        double constant = 0;
        Symbol marker = Invalid;
        double markerSign = 1;
        // The constraint's second symbol, or Invalid: the error term beside an optional
        // inequality's slack, or the second error term of an optional equality.
        Symbol other = Invalid;
        double otherSign = 1;
        // Holds a variable once even if several terms name it, so that one constraint counts as
        // one use.
        std::vector<const void*> variables;
    };
    struct VariableInfo {
        SolverVariable variable;
        Symbol symbol = Invalid;
        // The number of records that mention the variable. At zero its symbol leaves the tableau.
        int uses = 0;
    };
    struct Level {
        Row row;
        // The number of optional constraints at this priority. The level is erased with the last
        // of them.
        int uses = 0;
    };

    std::uint64_t nextSerial = 1;
    std::unordered_map<const void*, Record> records;
    std::unordered_map<const void*, VariableInfo> variables;
    // The constraint that stands behind each edited variable, keyed by the variable's identity.
    std::unordered_map<const void*, LinearConstraint> edits;
    std::unordered_map<Symbol, Row> rows;
    // For each parameter, the basic symbols whose rows mention it.
    std::unordered_map<Symbol, std::vector<Symbol>> columns;
    // The objective: one row per optional priority, highest first.
    std::map<double, Level, std::greater<double>> levels;
    // Set while addWithArtificial runs its trial, and then the sole objective in place of the
    // levels.
    std::optional<Row> artificial;
    // A list of suspects: an entry may repeat, may have left the basis or may have recovered.
    // dualOptimize checks them again.
    std::vector<Symbol> infeasible;
    // Additions and removals keep the tableau feasible but leave optimising to the next read or
    // constant change, so that building a system costs one optimisation rather than one each.
    bool unsettled = false;
    // Pivots made while a constraint is on trial, so that a refusal can put the basis back.
    std::vector<std::pair<Symbol, Symbol>>* pivotLog = nullptr;

    // The kind takes the low three bits and the serial the rest, so serial 5 gives 40 plus the
    // kind. Comparing two symbols therefore compares their age first, which gives the simplex
    // methods a fixed order for breaking ties.
    Symbol newSymbol(SymbolKind kind) { return (nextSerial++ << 3) | kind; }

    // ---- tableau bookkeeping -------------------------------------------------------------

    void columnAdd(Symbol parameter, Symbol basic) { columns[parameter].push_back(basic); }

    void columnRemove(Symbol parameter, Symbol basic) {
        auto it = columns.find(parameter);
        if (it == columns.end()) return;
        auto& list = it->second;
        auto pos = std::find(list.begin(), list.end(), basic);
        // The order within a column has no meaning, so the last entry fills the gap.
        if (pos != list.end()) {
            *pos = list.back();
            list.pop_back();
        }
        // May erase the whole column, so a loop over a column must not call this for the same
        // parameter.
        if (list.empty()) columns.erase(it);
    }

    // The symbol must not have a row yet: emplace would keep the old one while the columns already
    // listed the new cells.
    void insertRow(Symbol basic, Row row) {
        for (const auto& cell : row.cells) columnAdd(cell.first, basic);
        rows.emplace(basic, std::move(row));
    }

    // The symbol must be basic, as the lookup is not checked. The row comes back with its cells
    // intact but is no longer listed in any column.
    Row takeRow(Symbol basic) {
        auto it = rows.find(basic);
        Row row = std::move(it->second);
        rows.erase(it);
        for (const auto& cell : row.cells) columnRemove(cell.first, basic);
        return row;
    }

    void noteIfInfeasible(Symbol basic, const Row& row) {
        // The small tolerance keeps rounding noise from being taken for a violated row.
        if (isRestricted(basic) && row.constant < -kEpsilon) infeasible.push_back(basic);
    }

    // Replaces the parameter s by expr in every row and in the objective.
    void substitute(Symbol s, const Row& expr) {
        auto col = columns.find(s);
        if (col != columns.end()) {
            // The list is moved out and its column erased before the loop, because the callback
            // below changes columns as it goes. expr must not mention s, or the column would come
            // back.
            std::vector<Symbol> basics = std::move(col->second);
            columns.erase(col);
            for (Symbol basic : basics) {
                Row& row = rows.at(basic);
                // Read before the cell is removed, because expr is added this many times. A row of
                // 10 + 2s with s = 3 - t becomes 16 - 2t.
                double a = row.coefficientFor(s);
                row.remove(s);
                row.addRow(expr, a, [&](Symbol t, int change) {
                    if (change > 0) {
                        columnAdd(t, basic);
                    } else {
                        columnRemove(t, basic);
                    }
                });
                noteIfInfeasible(basic, row);
            }
        }
        // Objective rows are not listed in columns, so each one is visited and needs no
        // bookkeeping.
        for (auto& [priority, level] : levels) level.row.substitute(s, expr);
        if (artificial) artificial->substitute(s, expr);
    }

    // Swaps two roles: entering becomes basic and leaving becomes a parameter. For example,
    // leaving = 6 - 2 entering turns into entering = 3 - 0.5 leaving. The row is out of the
    // tableau while substitute runs, so it is not rewritten by itself, and goes back in last.
    void pivot(Symbol entering, Symbol leaving) {
        if (pivotLog) pivotLog->emplace_back(entering, leaving);
        Row row = takeRow(leaving);
        row.solveFor(leaving, entering);
        substitute(entering, row);
        insertRow(entering, std::move(row));
    }

    // Takes s out of the tableau altogether: its row if it is basic, its column otherwise.
    void scrub(Symbol s) {
        if (rows.count(s)) takeRow(s);
        auto col = columns.find(s);
        if (col != columns.end()) {
            // Dropping the cells reads s as zero, which is the value a parameter has anyway, so
            // the constants of the rows stay right.
            for (Symbol basic : col->second) rows.at(basic).remove(s);
            columns.erase(col);
        }
        for (auto& [priority, level] : levels) level.row.remove(s);
    }

    // ---- objective ------------------------------------------------------------------------

    std::vector<const Row*> objectiveRows() const {
        std::vector<const Row*> out;
        if (artificial) {
            out.push_back(&*artificial);
        } else {
            for (const auto& [priority, level] : levels) out.push_back(&level.row);
        }
        return out;
    }

    // The smallest symbol whose reduced cost is negative, comparing priorities from the top. The
    // objective rows are sorted by symbol, so one merged walk over them settles every symbol.
    Symbol enteringSymbol(const std::vector<const Row*>& objective) const {
        // One cursor per objective row, pointing at the first cell not yet compared.
        std::vector<std::size_t> at(objective.size(), 0);
        for (;;) {
            Symbol next = Invalid;
            for (std::size_t k = 0; k < objective.size(); ++k) {
                if (at[k] < objective[k]->cells.size()) {
                    Symbol s = objective[k]->cells[at[k]].first;
                    if (next == Invalid || s < next) next = s;
                }
            }
            if (next == Invalid) return Invalid;
            bool decided = false, negative = false;
            for (std::size_t k = 0; k < objective.size(); ++k) {
                if (at[k] >= objective[k]->cells.size() || objective[k]->cells[at[k]].first != next) continue;
                double c = objective[k]->cells[at[k]].second;
                // Moves on even when a higher priority has already decided, or the merge would
                // meet the same symbol again.
                ++at[k];
                // The first coefficient that differs from zero settles the sign. Costs of 0, -1
                // and 5 from the top down count as negative, although the lowest level gets worse.
                if (!decided && (c < -kEpsilon || c > kEpsilon)) {
                    decided = true;
                    negative = c < 0;
                }
            }
            // A symbol that may not be pivoted is passed over, and the walk goes on to the next
            // one.
            if (negative && isPivotable(next)) return next;
        }
    }

    void settle() {
        if (!unsettled) return;
        optimize();
        // Cleared last, so the flag stays set if optimize throws.
        unsettled = false;
    }

    // Primal simplex: improves the objective while keeping every restricted row feasible.
    void optimize() {
        for (;;) {
            std::vector<const Row*> objective = objectiveRows();
            Symbol entering = enteringSymbol(objective);
            if (entering == Invalid) {
                // Rows noted on the way are rounding noise; only constant changes collect for real.
                infeasible.clear();
                return;
            }
            Symbol leaving = Invalid;
            double best = std::numeric_limits<double>::infinity();
            auto col = columns.find(entering);
            if (col != columns.end()) {
                for (Symbol basic : col->second) {
                    // An unrestricted symbol may take either sign, so its row sets no limit on the
                    // entering one.
                    if (!isRestricted(basic)) continue;
                    const Row& row = rows.at(basic);
                    double a = row.coefficientFor(entering);
                    // With a coefficient of zero or more the row does not fall as the entering
                    // symbol grows.
                    if (a >= 0) continue;
                    // How far the entering symbol can grow before this row reaches zero: a
                    // constant of 6 with a coefficient of -2 gives 3. A constant slightly below
                    // zero would give a negative step, which the max turns into 0.
                    double ratio = std::max(0.0, -row.constant / a);
                    // The tightest row must leave, or its constant would turn negative after the
                    // pivot. Near ties go to the smaller symbol; together with the smallest
                    // entering symbol this is Bland's rule against cycling.
                    if (ratio < best - kEpsilon || (ratio <= best + kEpsilon && basic < leaving)) {
                        best = ratio;
                        leaving = basic;
                    }
                }
            }
            // The objective is a sum of non-negative errors, so it is bounded below.
            if (leaving == Invalid) throw std::logic_error("ConstraintSolver: unbounded objective");
            pivot(entering, leaving);
        }
    }

    // Compares the reduced costs of s1 and s2, each divided by its coefficient in the leaving
    // row, from the highest priority down.
    int compareRatios(const std::vector<const Row*>& objective, Symbol s1, double a1, Symbol s2, double a2) const {
        // The first level where the ratios differ decides. 1/2 against 3/2 at the top gives -1,
        // whatever the lower levels hold.
        for (const Row* row : objective) {
            double x = row->coefficientFor(s1) / a1;
            double y = row->coefficientFor(s2) / a2;
            if (x < y - kEpsilon) return -1;
            if (x > y + kEpsilon) return 1;
        }
        return 0;
    }

    // Dual simplex: brings the rows made negative by a constant change back to feasibility
    // while keeping the objective optimal. False when some required row cannot be repaired.
    bool dualOptimize() {
        // Fetched once for the whole loop: pivots change the objective rows in place and neither
        // add nor erase a level, so the pointers stay valid.
        std::vector<const Row*> objective = objectiveRows();
        for (;;) {
            Symbol leaving = Invalid;
            std::vector<Symbol> still;
            for (Symbol basic : infeasible) {
                auto it = rows.find(basic);
                // A pivot may have taken a noted symbol out of the basis or lifted its constant
                // back, so such entries are dropped here.
                if (it == rows.end() || it->second.constant >= -kEpsilon) continue;
                if (std::find(still.begin(), still.end(), basic) == still.end()) still.push_back(basic);
                if (leaving == Invalid || basic < leaving) leaving = basic;
            }
            // Stored before the pivot, since substitute appends the rows it makes negative to this
            // list.
            infeasible = std::move(still);
            if (leaving == Invalid) return true;
            const Row& row = rows.at(leaving);
            Symbol entering = Invalid;
            double enteringCoefficient = 0;
            for (const auto& [s, a] : row.cells) {
                // Only a positive coefficient can lift the negative constant: in leaving = -4 + 2
                // entering, the row reaches zero when entering is 2.
                if (a <= kEpsilon || !isPivotable(s)) continue;
                // Taking the smallest cost per unit keeps the other reduced costs from turning
                // negative, so the objective is still optimal after the pivot.
                if (entering == Invalid || compareRatios(objective, s, a, entering, enteringCoefficient) < 0) {
                    entering = s;
                    enteringCoefficient = a;
                }
            }
            // The tableau is left infeasible here. setConstant has to shift the constant back and
            // repair it.
            if (entering == Invalid) return false;
            // Takes the row out of the map, so the reference to it must not be used after this.
            pivot(entering, leaving);
        }
    }

    // ---- adding ---------------------------------------------------------------------------

    Symbol symbolFor(const SolverVariable& v, std::vector<const void*>& created) {
        auto it = variables.find(v.identity());
        if (it != variables.end()) return it->second.symbol;
        Symbol s = newSymbol(External);
        // Starts with no uses. add counts them once the constraint is accepted, which is how
        // forgetCreated tells a leftover from a variable in use.
        variables.emplace(v.identity(), VariableInfo{v, s, 0});
        created.push_back(v.identity());
        return s;
    }

    Level& levelFor(double priority) { return levels[priority]; }

    Row createRow(Record& record, std::vector<const void*>& created) {
        const LinearConstraint& c = record.constraint;
        Row row;
        // The row stands for an equation whose right side is zero, built from the constraint's
        // expression.
        row.constant = c.expression().constant();
        for (const LinearTerm& term : c.expression().terms()) {
            Symbol s = symbolFor(term.variable, created);
            if (std::find(record.variables.begin(), record.variables.end(), term.variable.identity()) ==
                record.variables.end()) {
                record.variables.push_back(term.variable.identity());
            }
            // A basic variable is replaced by its row, so that the new row holds parameters only.
            // Terms that name the same variable twice simply add up.
            auto basic = rows.find(s);
            if (basic != rows.end()) {
                row.addRow(basic->second, term.coefficient);
            } else {
                row.add(s, term.coefficient);
            }
        }
        bool optional = !c.isRequired();
        Level* level = optional ? &levelFor(c.priority()) : nullptr;
        // Counted before the constraint is known to fit, so every refusal after createRow has to
        // call releaseLevel.
        if (level) ++level->uses;
        switch (c.relation()) {
            case LinearRelation::LessOrEqual:
            case LinearRelation::GreaterOrEqual: {
                // The slack takes up the room that is left: x - 10 <= 0 becomes x - 10 + s = 0,
                // and x - 10 >= 0 becomes x - 10 - s = 0, with s at least zero in both.
                double sign = c.relation() == LinearRelation::LessOrEqual ? 1.0 : -1.0;
                record.marker = newSymbol(Slack);
                record.markerSign = sign;
                row.add(record.marker, sign);
                if (level) {
                    record.other = newSymbol(ErrorTerm);
                    record.otherSign = -sign;
                    // The error term works against the slack and absorbs a violation. For an
                    // optional x <= 10 with x at 13, the equation x - 10 + s - e = 0 holds with s
                    // = 0 and e = 3, and the level pays 3.
                    row.add(record.other, -sign);
                    level->row.add(record.other, 1.0);
                }
                break;
            }
            case LinearRelation::Equal:
                if (level) {
                    // Two error terms cover the two directions of a miss. For x = 10 the equation
                    // is x - 10 - marker + other = 0, so x at 13 makes the marker 3 and x at 7
                    // makes the other 3.
                    record.marker = newSymbol(ErrorTerm);
                    record.markerSign = -1;
                    record.other = newSymbol(ErrorTerm);
                    record.otherSign = 1;
                    row.add(record.marker, -1.0);
                    row.add(record.other, 1.0);
                    level->row.add(record.marker, 1.0);
                    level->row.add(record.other, 1.0);
                } else {
                    // A required equality has no room to give, so its marker merely tracks where
                    // the equation went in the tableau.
                    record.marker = newSymbol(Dummy);
                    record.markerSign = 1;
                    row.add(record.marker, 1.0);
                }
                break;
        }
        // With a constant of zero or more, solving for a symbol with a negative coefficient gives
        // it a feasible value: 0 = 4 - 2s yields s = 2. The signs in the record stay those from
        // before the scaling, which is what shiftConstant works with.
        if (row.constant < 0) row.scale(-1);
        return row;
    }

    // An unrestricted variable if there is one; otherwise a new slack or error variable that
    // can be made basic with a non-negative value.
    Symbol chooseSubject(const Row& row, const Record& record) const {
        for (const auto& cell : row.cells)
            if (kindOf(cell.first) == External) return cell.first;
        if (isPivotable(record.marker) && row.coefficientFor(record.marker) < 0) return record.marker;
        if (record.other != Invalid && row.coefficientFor(record.other) < 0) return record.other;
        // No easy basis: add then looks for a row of dummies or falls back to the artificial
        // variable.
        return Invalid;
    }

    static bool allDummies(const Row& row) {
        return std::all_of(row.cells.begin(), row.cells.end(),
                           [](const auto& cell) { return kindOf(cell.first) == Dummy; });
    }

    // Two-phase entry for a row without a subject: minimise an artificial variable standing for
    // the row; the constraint can hold exactly when that minimum is zero.
    bool addWithArtificial(const Row& row) {
        Symbol art = newSymbol(Slack);
        // The row's constant is not negative, so the artificial variable starts out feasible with
        // that constant as its value.
        insertRow(art, row);
        artificial = row;
        std::vector<std::pair<Symbol, Symbol>> pivots;
        pivotLog = &pivots;
        optimize();
        // Logging stops before the undo below, whose own pivots would otherwise be appended to the
        // list being walked.
        pivotLog = nullptr;
        bool success = nearZero(artificial->constant);
        // From here on the levels are the objective again. They were carried along by substitute
        // during the trial, so they need no rebuilding.
        artificial.reset();
        if (!success) {
            // Undo the trial so that a refused constraint leaves the solution exactly as it was.
            // The artificial variable stays basic throughout a failed trial: once it leaves the
            // basis the artificial objective is zero.
            for (auto it = pivots.rbegin(); it != pivots.rend(); ++it) pivot(it->second, it->first);
        }
        // On success the artificial variable can still be basic at about zero. Its row then
        // carries the new equation, so another symbol has to take the row over before the variable
        // goes. After a failure the row is just dropped.
        if (rows.count(art)) {
            Row r = takeRow(art);
            if (success && !r.cells.empty()) {
                // The constant is about zero, so the new basic symbol stays near zero whatever the
                // sign of its coefficient. A pivotable symbol is preferred and the first cell is
                // the fallback.
                Symbol entering = r.cells.front().first;
                for (const auto& cell : r.cells) {
                    if (isPivotable(cell.first)) {
                        entering = cell.first;
                        break;
                    }
                }
                r.solveFor(art, entering);
                substitute(entering, r);
                insertRow(entering, std::move(r));
            }
        }
        // As a parameter the artificial variable is now dropped from the rows, which fixes it at
        // zero.
        scrub(art);
        return success;
    }

    // Gives back the use that createRow counted. An optional constraint's terms must be out of the
    // level's row before this, unless the level goes with them.
    void releaseLevel(const Record& record) {
        if (record.constraint.isRequired()) return;
        auto it = levels.find(record.constraint.priority());
        if (it != levels.end() && --it->second.uses == 0) levels.erase(it);
    }

    // Clears up after a refused constraint: variables that it brought in and that no accepted
    // record uses.
    void forgetCreated(const std::vector<const void*>& created) {
        for (const void* key : created) {
            auto it = variables.find(key);
            if (it == variables.end() || it->second.uses > 0) continue;
            scrub(it->second.symbol);
            variables.erase(it);
        }
    }

    Status add(const LinearConstraint& constraint) {
        // Checked before anything is changed, as is validate, so these two refusals leave nothing
        // to undo.
        if (records.count(constraint.identity())) {
            return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorDuplicateConstraint,
                             "The constraint is already in the solver: " + constraint.description());
        }
        if (Status valid = validate(constraint); !valid) return valid;
        Record record{constraint, 0, Invalid, 1, Invalid, 1, {}};
        record.constant = constraint.expression().constant();
        std::vector<const void*> created;
        // This adds symbols, a use of the level and objective terms, which the refusals below have
        // to take back.
        Row row = createRow(record, created);
        if (!row.isFinite()) {
            // Finite terms that multiply out past the largest number: the solution would overflow.
            scrub(record.marker);
            if (record.other != Invalid) scrub(record.other);
            releaseLevel(record);
            forgetCreated(created);
            return invalidValue("The solution would not be a finite number: " + constraint.description());
        }
        Symbol subject = chooseSubject(row, record);
        if (subject == Invalid && allDummies(row)) {
            // The variables cancelled out against required equalities, so what is left is a plain
            // number. With x = 10 in place, x = 12 leaves 2 and is refused, while a second x = 10
            // leaves 0 and is redundant but accepted.
            if (!nearZero(row.constant)) {
                releaseLevel(record);
                forgetCreated(created);
                return unsatisfiable(constraint);
            }
            // The redundant equation keeps a row with its own dummy as the basic symbol. That is
            // where shiftConstant later notices that a new constant contradicts the other
            // equalities.
            subject = record.marker;
        }
        if (subject == Invalid) {
            if (!addWithArtificial(row)) {
                // Only required constraints come this way: an optional one always has a new
                // error variable to stand on, so the objective holds nothing of it.
                scrub(record.marker);
                if (record.other != Invalid) scrub(record.other);
                releaseLevel(record);
                forgetCreated(created);
                return unsatisfiable(constraint);
            }
        } else {
            row.solveFor(subject);
            // Must follow solveFor and come before the insertion. An error term chosen as subject
            // already stands in its level's row, and this replaces it there, as objective rows may
            // hold parameters only.
            substitute(subject, row);
            insertRow(subject, std::move(row));
        }
        // Counted once the constraint is in, so the refusals above have no uses to take back.
        for (const void* key : record.variables) ++variables.at(key).uses;
        records.emplace(constraint.identity(), std::move(record));
        unsettled = true;
        return {};
    }

    // ---- removing -------------------------------------------------------------------------

    // The row whose basic variable leaves when the marker must become basic, chosen so that the
    // restricted rows stay feasible.
    Symbol markerLeavingRow(Symbol marker) const {
        auto col = columns.find(marker);
        // The marker is in no row at all, so there is no equation left to take out.
        if (col == columns.end()) return Invalid;
        Symbol first = Invalid, second = Invalid, third = Invalid;
        double r1 = std::numeric_limits<double>::infinity(), r2 = r1;
        for (Symbol basic : col->second) {
            const Row& row = rows.at(basic);
            double a = row.coefficientFor(marker);
            if (!isRestricted(basic)) {
                // A row of an unrestricted symbol is the last resort. It is picked when no
                // restricted row mentions the marker, so the exchange cannot make one infeasible.
                if (third == Invalid || basic < third) third = basic;
            } else if (a < 0) {
                // The marker grows until the first such row reaches zero: 6 with -2 gives 3, and
                // the smallest ratio keeps the others at zero or above.
                double r = -row.constant / a;
                if (r < r1 || (r == r1 && basic < first)) {
                    r1 = r;
                    first = basic;
                }
            } else {
                // Used when no restricted row has a negative coefficient: the marker then moves
                // down instead. Rows of 6 + 2m and 4 + m have ratios 3 and 4; taking 3 leaves the
                // second row at 1. The marker may end up negative, which does no harm because its
                // row is thrown away.
                double r = row.constant / a;
                if (r < r2 || (r == r2 && basic < second)) {
                    r2 = r;
                    second = basic;
                }
            }
        }
        return first != Invalid ? first : second != Invalid ? second : third;
    }

    void removeErrorEffects(const Record& record) {
        if (record.constraint.isRequired()) return;
        Row& objective = levels.at(record.constraint.priority()).row;
        for (Symbol e : {record.marker, record.other}) {
            if (kindOf(e) != ErrorTerm) continue;
            auto basic = rows.find(e);
            if (basic != rows.end()) {
                // A basic error term is present in the level as its row and not as its symbol, so
                // that row is what has to be subtracted.
                objective.addRow(basic->second, -1.0);
            } else {
                objective.add(e, -1.0);
            }
        }
    }

    Status remove(const LinearConstraint& constraint) {
        auto it = records.find(constraint.identity());
        if (it == records.end()) {
            return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorUnknownConstraint,
                             "The constraint is not in the solver: " + constraint.description());
        }
        // Moved out before the entry is erased, because all the steps below still need it.
        Record record = std::move(it->second);
        records.erase(it);
        // Comes first, while the rows of the error terms can still be looked up and the level
        // still exists.
        removeErrorEffects(record);
        if (rows.count(record.marker)) {
            // A basic marker occurs in no other row, so dropping its row takes the equation out.
            takeRow(record.marker);
        } else if (Symbol leaving = markerLeavingRow(record.marker); leaving != Invalid) {
            Row row = takeRow(leaving);
            row.solveFor(leaving, record.marker);
            // The solved row is used to replace the marker everywhere and is then not inserted
            // again, which is how the equation disappears.
            substitute(record.marker, row);
        }
        // With the equation gone, what is left of its symbols is rounding noise.
        scrub(record.marker);
        if (record.other != Invalid) scrub(record.other);
        releaseLevel(record);
        for (const void* key : record.variables) {
            auto v = variables.find(key);
            // With its last use the variable leaves the solver. updateVariables no longer writes
            // to it after this.
            if (--v->second.uses == 0) {
                scrub(v->second.symbol);
                variables.erase(v);
            }
        }
        unsettled = true;
        return {};
    }

    // ---- constants ------------------------------------------------------------------------

    // Moves the constant of the record's equation by delta. With sign the coefficient of the
    // marker m in the equation, the new equation is the old one with m replaced by
    // m' + delta/sign, so the rows that mention m shift their constants and m's own row (where m
    // is basic) shifts the other way. False when a required equality that is fixed by others can
    // no longer hold.
    bool shiftConstant(const Record& record, double delta) {
        Symbol m = record.marker;
        double sign = record.markerSign;
        // If the second symbol is basic and the marker is not, the shift touches one row instead
        // of a whole column. shiftStaysFinite has to make the same choice to test the right rows.
        if (!rows.count(m) && record.other != Invalid && rows.count(record.other)) {
            m = record.other;
            sign = record.otherSign;
        }
        bool consistent = true;
        auto check = [&](Symbol basic, const Row& row) {
            noteIfInfeasible(basic, row);
            // A basic dummy stands for a redundant required equality, so any value other than zero
            // is a contradiction that no pivot is asked to repair.
            if (kindOf(basic) == Dummy && !nearZero(row.constant)) consistent = false;
        };
        auto basic = rows.find(m);
        if (basic != rows.end()) {
            // The sign is 1 or -1, so multiplying by it equals dividing. For x <= 10 with a basic
            // slack of 6, moving the constant from -10 to -12 gives a delta of -2 and a slack of
            // 8.
            basic->second.constant -= delta * sign;
            check(m, basic->second);
            return consistent;
        }
        auto col = columns.find(m);
        if (col == columns.end()) return consistent;
        for (Symbol b : col->second) {
            Row& row = rows.at(b);
            // For x <= 10 with the slack as a parameter, x has the row 10 - s. A delta of -2 times
            // the coefficient -1 adds 2, so x moves to 12.
            row.constant += row.coefficientFor(m) * delta * sign;
            check(b, row);
        }
        return consistent;
    }

    // Whether moving the record's constant by delta keeps every constant of the tableau finite
    // (the rows that shiftConstant would change).
    bool shiftStaysFinite(const Record& record, double delta) const {
        Symbol m = record.marker;
        double sign = record.markerSign;
        if (!rows.count(m) && record.other != Invalid && rows.count(record.other)) {
            m = record.other;
            sign = record.otherSign;
        }
        // Two finite constants can still lie too far apart: going from 1e308 to -1e308 overflows.
        if (!std::isfinite(delta * sign)) return false;
        if (auto basic = rows.find(m); basic != rows.end()) return std::isfinite(basic->second.constant - delta * sign);
        auto col = columns.find(m);
        if (col == columns.end()) return true;
        for (Symbol b : col->second) {
            const Row& row = rows.at(b);
            if (!std::isfinite(row.constant + row.coefficientFor(m) * delta * sign)) return false;
        }
        return true;
    }

    Status setConstant(const LinearConstraint& constraint, double constant) {
        auto it = records.find(constraint.identity());
        if (it == records.end()) {
            return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorUnknownConstraint,
                             "The constraint is not in the solver: " + constraint.description());
        }
        if (!std::isfinite(constant)) return invalidValue("The constant is not a finite number");
        Record& record = it->second;
        double delta = constant - record.constant;
        if (delta == 0) return {};
        // Tested before any row is touched, so this refusal needs no restoring.
        if (!shiftStaysFinite(record, delta))
            return invalidValue("The solution would not be a finite number: " + constraint.description());
        // The dual simplex starts from an optimal basis.
        settle();
        // Starts from an empty list, so that dualOptimize sees the rows this change upset.
        infeasible.clear();
        if (shiftConstant(record, delta) && dualOptimize()) {
            // Recorded after both steps have succeeded. After a failure the old constant is still
            // in the record and matches the restored tableau.
            record.constant = constant;
            return {};
        }
        // Back to the old constant: the system is the old, feasible one again.
        infeasible.clear();
        shiftConstant(record, -delta);
        // The failed attempt may have pivoted, so every row is examined and not just those that
        // mention the marker now.
        for (const auto& [basic, row] : rows) noteIfInfeasible(basic, row);
        // The old system had a solution, so failing here means the tableau itself is broken and
        // not that the input was bad.
        if (!dualOptimize()) throw std::logic_error("ConstraintSolver: lost feasibility restoring a constant");
        return unsatisfiable(constraint);
    }

    // ---- checks ---------------------------------------------------------------------------

    static Status invalidValue(const std::string& what) {
        return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorInvalidValue, what);
    }

    static Status unsatisfiable(const LinearConstraint& constraint) {
        return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorUnsatisfiable,
                         "The required constraint cannot be satisfied: " + constraint.description());
    }

    static Status validate(const LinearConstraint& constraint) {
        double p = constraint.priority();
        // Written as a negated range so that a NaN priority is refused as well.
        if (!(p > 0 && p <= LayoutPriorityRequired)) {
            return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorInvalidPriority,
                             "A priority must lie above 0 and at most 1000: " + constraint.description());
        }
        if (!std::isfinite(constraint.expression().constant())) {
            return invalidValue("The constant is not a finite number: " + constraint.description());
        }
        for (const LinearTerm& t : constraint.expression().terms()) {
            if (!std::isfinite(t.coefficient)) {
                return invalidValue("A coefficient is not a finite number: " + constraint.description());
            }
        }
        return {};
    }
};

ConstraintSolver::ConstraintSolver() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
ConstraintSolver::~ConstraintSolver() = default;

Status ConstraintSolver::addConstraint(const LinearConstraint& constraint) {
    return impl_->add(constraint);
}

Status ConstraintSolver::removeConstraint(const LinearConstraint& constraint) {
    return impl_->remove(constraint);
}

bool ConstraintSolver::hasConstraint(const LinearConstraint& constraint) const {
    return impl_->records.count(constraint.identity()) > 0;
}

// Counts the constraints behind edit variables too, since they are records like the others.
std::size_t ConstraintSolver::constraintCount() const {
    return impl_->records.size();
}

Status ConstraintSolver::setConstant(const LinearConstraint& constraint, double constant) {
    return impl_->setConstant(constraint, constant);
}

Result<double> ConstraintSolver::constantOf(const LinearConstraint& constraint) const {
    auto it = impl_->records.find(constraint.identity());
    if (it == impl_->records.end()) {
        return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorUnknownConstraint,
                         "The constraint is not in the solver: " + constraint.description());
    }
    // Gives the constant last accepted by setConstant, or the one the constraint was added with.
    return it->second.constant;
}

Status ConstraintSolver::addEditVariable(const SolverVariable& variable, double priority) {
    if (impl_->edits.count(variable.identity())) {
        return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorDuplicateEditVariable,
                         "The variable is already being edited: " + variable.name());
    }
    // A required priority is excluded, so that a suggested value can give way to required
    // constraints.
    if (!(priority > 0 && priority < LayoutPriorityRequired)) {
        return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorInvalidPriority,
                         "An edit variable needs a priority above 0 and below 1000: " + variable.name());
    }
    // The edit is the optional equation variable - value = 0, with the present value as its first
    // target: a variable at 5 gets the constant -5.
    LinearConstraint edit(LinearExpression(variable, 1, -variable.value()), LinearRelation::Equal, priority);
    if (Status added = impl_->add(edit); !added) return added;
    // Entered after add has accepted the constraint, so a refused edit leaves no trace here.
    impl_->edits.emplace(variable.identity(), edit);
    return {};
}

Status ConstraintSolver::removeEditVariable(const SolverVariable& variable) {
    auto it = impl_->edits.find(variable.identity());
    if (it == impl_->edits.end()) {
        return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorUnknownEditVariable,
                         "The variable is not being edited: " + variable.name());
    }
    // Copied out first, because erasing the entry destroys the stored constraint that remove
    // needs.
    LinearConstraint edit = it->second;
    impl_->edits.erase(it);
    return impl_->remove(edit);
}

bool ConstraintSolver::hasEditVariable(const SolverVariable& variable) const {
    return impl_->edits.count(variable.identity()) > 0;
}

Status ConstraintSolver::suggestValue(const SolverVariable& variable, double value) {
    auto it = impl_->edits.find(variable.identity());
    if (it == impl_->edits.end()) {
        return pf::Error(ConstraintSolverErrorDomain, ConstraintSolverErrorUnknownEditVariable,
                         "The variable is not being edited: " + variable.name());
    }
    if (!std::isfinite(value)) return Impl::invalidValue("The suggested value is not a finite number");
    // The equation is variable + constant = 0, so suggesting 7 means a constant of -7. The
    // variable itself gets its new value at the next updateVariables.
    return impl_->setConstant(it->second, -value);
}

void ConstraintSolver::updateVariables() {
    // Adding and removing put off the optimisation, so the rows may not hold the best solution
    // until this has run.
    impl_->settle();
    for (auto& [key, info] : impl_->variables) {
        auto row = impl_->rows.find(info.symbol);
        // A variable without a row is a parameter, and its value is zero.
        double value = row != impl_->rows.end() ? row->second.constant : 0.0;
        // Negative zero equals zero, so this also turns -0.0 into plain 0.0.
        info.variable.setValue(value == 0 ? 0.0 : value);
    }
}

void ConstraintSolver::reset() {
    // Drops the constraints, edits and variables together. The variables keep the values they were
    // last given.
    impl_ = std::make_unique<Impl>();
}

}  // namespace pf
