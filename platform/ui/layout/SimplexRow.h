#pragma once

// The constraint solver's tableau arithmetic: symbols tagged with their kind, and rows of
// coefficients kept sorted by symbol, with the merges, pivots and substitutions the simplex
// steps are made of.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace pf::simplex {

constexpr double kEpsilon = 1e-8;

inline bool nearZero(double v) {
    return v < kEpsilon && v > -kEpsilon;
}

// A symbol of the tableau: a serial number with its kind in the low bits, so that ordering by
// value is ordering by age (the smallest-subscript rule that keeps the simplex from cycling).
using Symbol = std::uint64_t;
enum SymbolKind : std::uint64_t { Invalid = 0, External = 1, Slack = 2, ErrorTerm = 3, Dummy = 4 };

inline SymbolKind kindOf(Symbol s) {
    return static_cast<SymbolKind>(s & 7);
}
// Slack and error variables are never negative; external variables are free; dummies mark
// required equalities and stay zero, so they never enter the basis.
inline bool isRestricted(Symbol s) {
    return kindOf(s) != External;
}
inline bool isPivotable(Symbol s) {
    return kindOf(s) == Slack || kindOf(s) == ErrorTerm;
}

// basic = constant + sum(coefficient * parameter), with cells sorted by symbol. A row not yet in
// the tableau reads 0 = constant + sum(...).
struct Row {
    double constant = 0;
    std::vector<std::pair<Symbol, double>> cells;

    bool isFinite() const {
        return std::isfinite(constant) &&
               std::all_of(cells.begin(), cells.end(), [](const auto& c) { return std::isfinite(c.second); });
    }

    auto find(Symbol s) {
        return std::lower_bound(cells.begin(), cells.end(), s,
                                [](const std::pair<Symbol, double>& c, Symbol key) { return c.first < key; });
    }
    auto find(Symbol s) const {
        return std::lower_bound(cells.begin(), cells.end(), s,
                                [](const std::pair<Symbol, double>& c, Symbol key) { return c.first < key; });
    }

    double coefficientFor(Symbol s) const {
        auto it = find(s);
        return it != cells.end() && it->first == s ? it->second : 0.0;
    }
    bool contains(Symbol s) const {
        auto it = find(s);
        return it != cells.end() && it->first == s;
    }

    // Adds c to the coefficient of s; returns +1 when s appeared, -1 when it cancelled out.
    int add(Symbol s, double c) {
        auto it = find(s);
        if (it != cells.end() && it->first == s) {
            it->second += c;
            if (nearZero(it->second)) {
                cells.erase(it);
                return -1;
            }
            return 0;
        }
        if (nearZero(c)) return 0;
        cells.insert(it, {s, c});
        return 1;
    }

    void remove(Symbol s) {
        auto it = find(s);
        if (it != cells.end() && it->first == s) cells.erase(it);
    }

    // Adds factor × other in one merged pass; onChange(s, +1 or -1) hears of symbols that appear
    // or cancel out.
    template <class OnChange>
    void addRow(const Row& other, double factor, OnChange&& onChange) {
        constant += other.constant * factor;
        static thread_local std::vector<std::pair<Symbol, double>> merged;
        merged.clear();
        merged.reserve(cells.size() + other.cells.size());
        auto a = cells.begin(), aEnd = cells.end();
        auto b = other.cells.begin(), bEnd = other.cells.end();
        while (a != aEnd || b != bEnd) {
            if (b == bEnd || (a != aEnd && a->first < b->first)) {
                merged.push_back(*a++);
            } else if (a == aEnd || b->first < a->first) {
                double v = b->second * factor;
                if (!nearZero(v)) {
                    merged.emplace_back(b->first, v);
                    onChange(b->first, 1);
                }
                ++b;
            } else {
                double v = a->second + b->second * factor;
                if (nearZero(v)) {
                    onChange(a->first, -1);
                } else {
                    merged.emplace_back(a->first, v);
                }
                ++a;
                ++b;
            }
        }
        cells.swap(merged);
    }

    void addRow(const Row& other, double factor) {
        addRow(other, factor, [](Symbol, int) {});
    }

    void scale(double factor) {
        constant *= factor;
        for (auto& cell : cells) cell.second *= factor;
    }

    // From 0 = ... + a*s + ... to s = ...
    void solveFor(Symbol s) {
        double a = coefficientFor(s);
        remove(s);
        scale(-1.0 / a);
    }

    // From lhs = ... + a*rhs + ... to rhs = ... (lhs becoming a parameter).
    void solveFor(Symbol lhs, Symbol rhs) {
        add(lhs, -1.0);
        solveFor(rhs);
    }

    // Replaces s by the expression that row stands for.
    void substitute(Symbol s, const Row& row) {
        auto it = find(s);
        if (it == cells.end() || it->first != s) return;
        double a = it->second;
        cells.erase(it);
        addRow(row, a);
    }
};

}  // namespace pf::simplex
