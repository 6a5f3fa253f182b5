#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {

namespace detail {
struct PredicateNode;
}

// A condition parsed once from the platform's predicate format and evaluated against objects and
// dictionaries. The subset understood:
//   predicates   comparison, NOT p (or !p), p AND q (&&), p OR q (||), parentheses; NOT binds
//                tightest, then AND, then OR
//   comparison   [ANY | ALL] left op right, op one of == (=), != (<>), <, <= (=<), >, >= (=>),
//                IN (member of an array or set, or substring of a string), BEGINSWITH (strings)
//   expressions  key paths (name.name...), SELF (the evaluated value), $variable, literals:
//                numbers (integers stay integers), 'text' or "text" (escapes \\ \' \" \n \t \r \xHH),
//                TRUE/YES, FALSE/NO, NIL/NULL, aggregates {a, b, ...}; any expression may be
//                indexed: e[number], e['key'], e[FIRST], e[LAST], e[SIZE]
// Keywords are case-insensitive and reserved (FIRST, LAST and SIZE only inside brackets).
//
// Evaluation: a key path runs through objects by key-value coding (an unknown key is the runtime's
// UnknownKey error, which callers may treat as "no match"), through dictionaries (a missing key is
// nil) and over arrays and sets (each element, collected into an array); nil stays nil. Numbers
// compare by value whatever their tags, strings by their bytes, dates in time; an ordering with nil
// on either side is false, and one between values that have no order is a PredicateType error, as
// is an unset variable or an index out of range. ANY and ALL run the comparison for each element
// of the left side (nil counts as empty: ANY is false, ALL true).
//
// Predicates are immutable and may be evaluated from any thread. Two predicates are equal when
// their canonical formats are.
class Predicate : public Object {
    PF_CLASS(Predicate, Object)
public:
    // Nesting of parentheses, NOTs, key paths, indexes and aggregates beyond this is refused.
    static std::size_t maxDepth();

    // A malformed format is a PredicateSyntax error naming the place.
    static Result<std::shared_ptr<Predicate>> withFormat(std::string_view format);

    // Whether `object` satisfies the predicate, with $variables taken from `variables`.
    Result<bool> evaluate(const Value& object, const Dictionary& variables = {}) const;

    // The canonical text, which parses back to an equal predicate.
    const std::string& predicateFormat() const { return format_; }

    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override { return format_; }

    Predicate(std::shared_ptr<const detail::PredicateNode> root, std::string format);

private:
    std::shared_ptr<const detail::PredicateNode> root_;
    std::string format_;
};

}  // namespace pf
