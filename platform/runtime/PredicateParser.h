#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf::detail {

// The parsed form of a predicate (see Predicate.h for the language).

struct PredicateExpression {
    enum class Kind {
        Constant,   // `constant`
        Self,       // the evaluated object
        Variable,   // $name
        Key,        // `name` of `base`, or of the evaluated object when there is no base
        Aggregate,  // { elements }
        Index,      // base[index]
        First,      // base[FIRST]
        Last,       // base[LAST]
        Size,       // base[SIZE]
    };
    Kind kind = Kind::Constant;
    Value constant;
    std::string name;
    std::unique_ptr<PredicateExpression> base;
    std::unique_ptr<PredicateExpression> index;
    std::vector<std::unique_ptr<PredicateExpression>> elements;
};

struct PredicateNode {
    enum class Kind { And, Or, Not, Comparison };
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, In, BeginsWith };
    enum class Modifier { Direct, Any, All };

    Kind kind = Kind::Comparison;
    std::vector<std::unique_ptr<PredicateNode>> operands;  // And, Or (two or more), Not (one)
    Operator op = Operator::Equal;
    Modifier modifier = Modifier::Direct;
    std::unique_ptr<PredicateExpression> left;
    std::unique_ptr<PredicateExpression> right;
};

class PredicateParser {
public:
    // Nesting of parentheses, NOTs, aggregates and indexes beyond this is refused.
    static constexpr std::size_t MaxDepth = 100;

    static Result<std::unique_ptr<PredicateNode>> parse(std::string_view format);
    // The canonical text of a parsed predicate, which parses back to the same predicate.
    static std::string format(const PredicateNode& node);
};

}  // namespace pf::detail
