/*
 * Evaluates a parsed predicate tree against one value and a dictionary of variables.
 * Predicate::withFormat parses the text once and keeps the tree with its canonical text; evaluate
 * then runs a short-lived Evaluator, in which node() handles the logic, comparison() works out
 * both sides through expression(), and compare() decides. Errors travel upward as Result and end
 * the evaluation, though short-circuiting may stop before reaching them. Nil is mostly an answer
 * and not an error: it passes through keys and subscripts, and ordering against it is false.
 */
#include "platform/runtime/Predicate.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/PredicateParser.h"
#include "platform/runtime/RuntimeError.h"

namespace pf {

namespace {

using detail::PredicateExpression;
using detail::PredicateNode;
using Op = PredicateNode::Operator;

Error typeError(const std::string& why) {
    return runtimeError(RuntimeErrorCode::PredicateType, why);
}

// A static, so that normalized() can return a reference that outlives the call.
const Value& nilValue() {
    static const Value nil;
    return nil;
}
// The null marker counts as nil in predicates.
const Value& normalized(const Value& v) {
    return v.isNull() ? nilValue() : v;
}

class Evaluator {
public:
    // Both arguments are held by reference and must outlive the evaluator.
    Evaluator(const Value& self, const Dictionary& variables) : self_(self), variables_(variables) {}

    Result<bool> node(const PredicateNode& n) {
        switch (n.kind) {
            case PredicateNode::Kind::And:
                for (const auto& operand : n.operands) {
                    auto r = node(*operand);
                    // An error and a false both end the AND here, so order matters: a false
                    // operand hides an error in a later one, while an error that comes first is
                    // returned.
                    if (!r || !*r) return r;
                }
                return true;
            case PredicateNode::Kind::Or:
                for (const auto& operand : n.operands) {
                    auto r = node(*operand);
                    if (!r || *r) return r;
                }
                return false;
            case PredicateNode::Kind::Not: {
                auto r = node(*n.operands[0]);
                if (!r) return r;
                return !*r;
            }
            case PredicateNode::Kind::Comparison:
                return comparison(n);
        }
        return false;
    }

private:
    Result<bool> comparison(const PredicateNode& n) {
        // Both sides are evaluated before any comparison, so an error on the right is reported
        // even when the left is nil. The results stay in scope because l and r may refer to them.
        auto left = expression(*n.left);
        if (!left) return left.error();
        auto right = expression(*n.right);
        if (!right) return right.error();
        const Value& l = normalized(*left);
        const Value& r = normalized(*right);
        if (n.modifier == PredicateNode::Modifier::Direct) return compare(n.op, l, r);

        const bool any = n.modifier == PredicateNode::Modifier::Any;
        // A nil collection behaves as an empty one: ANY gives false and ALL gives true.
        if (l.isNil()) return !any;
        const std::vector<Value>* elements = nullptr;
        std::vector<Value> setMembers;
        if (auto a = l.asArray()) elements = a;
        if (auto s = l.asSet()) {
            setMembers.assign(s->begin(), s->end());
            elements = &setMembers;
        }
        if (!elements)
            return typeError(std::string(any ? "ANY" : "ALL") + " needs an array or a set, not a " +
                             Value::typeName(l.type()));
        for (const auto& e : *elements) {
            auto holds = compare(n.op, normalized(e), r);
            if (!holds) return holds;
            // One test serves both: ANY stops with true at the first match, ALL stops with false
            // at the first miss. For ALL over 5 and 3 with > 4, 5 holds and the loop goes on, then
            // 3 fails and false is returned.
            if (*holds == any) return any;
        }
        return !any;
    }

    static Result<bool> compare(Op op, const Value& l, const Value& r) {
        switch (op) {
            case Op::Equal:
                return l == r;
            case Op::NotEqual:
                return l != r;
            case Op::Less:
            case Op::LessOrEqual:
            case Op::Greater:
            case Op::GreaterOrEqual: {
                // Nil makes an ordering false without an error. With a nil age, age < 5 and age >=
                // 5 are both false, while NOT age < 5 is true.
                if (l.isNil() || r.isNil()) return false;
                auto order = ordering(l, r);
                if (!order) return order.error();
                // Must come before the sign tests, as 2 would pass for greater.
                if (*order == Unordered) return false;
                switch (op) {
                    case Op::Less:
                        return *order < 0;
                    case Op::LessOrEqual:
                        return *order <= 0;
                    case Op::Greater:
                        return *order > 0;
                    default:
                        return *order >= 0;
                }
            }
            case Op::In: {
                if (r.isNil()) return false;
                if (auto a = r.asArray()) return std::find(a->begin(), a->end(), l) != a->end();
                if (auto s = r.asSet()) return s->contains(l);
                // Between two strings IN means substring: "b" IN "abc" is true, and an empty left
                // string is found in any string.
                if (r.isString() && l.isString()) return r.string().find(l.string()) != std::string::npos;
                if (r.isString() && l.isNil()) return false;
                return typeError(std::string("IN needs an array, a set or a string on its right, not a ") +
                                 Value::typeName(r.type()));
            }
            case Op::BeginsWith: {
                if (l.isNil() || r.isNil()) return false;
                if (!l.isString() || !r.isString())
                    return typeError(std::string("BEGINSWITH compares strings, not a ") + Value::typeName(l.type()) +
                                     " and a " + Value::typeName(r.type()));
                // The left string may be shorter than the prefix: "ab" against "abc" compares just
                // the two characters present and differs, giving false.
                return l.string().compare(0, r.string().size(), r.string()) == 0;
            }
        }
        return false;
    }

    static constexpr int Unordered = 2;  // NaN against anything: no ordering holds

    // -1, 0, 1 or Unordered.
    static Result<int> ordering(const Value& l, const Value& r) {
        if (l.isNumber() && r.isNumber()) {
            // Equality is settled here, since the numeric branches below answer only -1, 1 or
            // Unordered.
            if (l == r) return 0;
            const bool realL = l.type() == Value::Type::Float || l.type() == Value::Type::Double;
            const bool realR = r.type() == Value::Type::Float || r.type() == Value::Type::Double;
            if (!realL && !realR) {
                // Integers exactly: a negative signed value is below every unsigned one.
                const bool negL = l.type() == Value::Type::Int && l.intValue() < 0;
                const bool negR = r.type() == Value::Type::Int && r.intValue() < 0;
                // Sign comes before magnitude: Int -1 against unsigned 5 gives -1 here. Past this
                // point the signs agree, so two negatives compare as signed and the rest as
                // unsigned, which also covers values above the signed maximum.
                if (negL != negR) return negL ? -1 : 1;
                if (negL) return l.intValue() < r.intValue() ? -1 : 1;
                return l.uintValue() < r.uintValue() ? -1 : 1;
            }
            const double a = l.doubleValue(), b = r.doubleValue();
            if (std::isnan(a) || std::isnan(b)) return Unordered;
            return a < b ? -1 : 1;
        }
        if (l.isString() && r.isString()) {
            int c = l.string().compare(r.string());
            // Reduced to its sign because compare may return any integer, and a 2 would read as
            // Unordered.
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (l.asDate() && r.asDate()) {
            double a = l.asDate()->secondsSince1970, b = r.asDate()->secondsSince1970;
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        return typeError(std::string("A ") + Value::typeName(l.type()) + " and a " + Value::typeName(r.type()) +
                         " have no order");
    }

    Result<Value> expression(const PredicateExpression& e) {
        using Kind = PredicateExpression::Kind;
        switch (e.kind) {
            case Kind::Constant:
                return e.constant;
            case Kind::Self:
                return self_;
            case Kind::Variable: {
                const Value* v = variables_.find(Value(e.name));
                if (!v) return typeError("No value for the variable $" + e.name);
                return *v;
            }
            case Kind::Key: {
                // Without a base the name is looked up in the evaluated object; with one, the base
                // is evaluated first and the name is looked up in its result.
                if (!e.base) return key(self_, e.name);
                auto base = expression(*e.base);
                if (!base) return base;
                return key(*base, e.name);
            }
            case Kind::Aggregate: {
                Array out;
                out.reserve(e.elements.size());
                for (const auto& element : e.elements) {
                    auto v = expression(*element);
                    if (!v) return v;
                    out.push_back(std::move(v).value());
                }
                return Value(std::move(out));
            }
            case Kind::Index:
            case Kind::First:
            case Kind::Last:
            case Kind::Size: {
                auto base = expression(*e.base);
                if (!base) return base;
                const Value& b = normalized(*base);
                if (e.kind == Kind::Size) {
                    // The size of nil is nil and not 0, whereas an empty collection gives 0.
                    if (b.isNil()) return Value();
                    if (b.isArray() || b.isSet() || b.isDictionary()) return Value(static_cast<long long>(b.size()));
                    return typeError(std::string("[SIZE] of a ") + Value::typeName(b.type()));
                }
                if (e.kind == Kind::First || e.kind == Kind::Last) {
                    if (b.isNil()) return Value();
                    if (!b.isArray())
                        return typeError(std::string("[FIRST] and [LAST] need an array, not a ") +
                                         Value::typeName(b.type()));
                    // An empty array gives nil here, where an index past the end is an error.
                    if (b.size() == 0) return Value();
                    return e.kind == Kind::First ? b.array().front() : b.array().back();
                }
                // Evaluated before the base is tested for nil, so an error in the index shows even
                // then.
                auto index = expression(*e.index);
                if (!index) return index;
                return subscript(b, *index);
            }
        }
        return Value();
    }

    static Result<Value> subscript(const Value& base, const Value& index) {
        if (base.isNil()) return Value();
        if (auto d = base.asDictionary()) return d->get(index);
        if (auto a = base.asArray()) {
            // Bool is excluded explicitly, so true cannot stand for index 1.
            if (!index.isInteger() || index.type() == Value::Type::Bool)
                return typeError("An array index must be an integer, not " + index.description());
            // For an array of 3, indexes 0 to 2 pass; 3 is out of range, and -1 is refused rather
            // than counted from the end. The sign is tested first, so uintValue is read only for
            // non-negative values.
            const bool negative = index.type() == Value::Type::Int && index.intValue() < 0;
            if (negative || index.uintValue() >= a->size())
                return typeError("Index " + index.description() + " is out of range for an array of " +
                                 std::to_string(a->size()));
            return (*a)[static_cast<std::size_t>(index.uintValue())];
        }
        return typeError(std::string("A ") + Value::typeName(base.type()) + " cannot be indexed");
    }

    // Nil gives nil, so a path runs on through a nil link. An array or set is mapped element by
    // element, recursively, into an array that keeps duplicates: a set of two objects whose age is
    // 3 gives [3, 3]. One element's error fails the whole read.
    static Result<Value> key(const Value& base, const std::string& name) {
        const Value& b = normalized(base);
        if (b.isNil()) return Value();
        if (auto object = b.asObject()) return object->valueForKey(name);
        if (auto d = b.asDictionary()) return d->get(Value(name));
        const std::vector<Value>* elements = nullptr;
        std::vector<Value> setMembers;
        if (auto a = b.asArray()) elements = a;
        if (auto s = b.asSet()) {
            setMembers.assign(s->begin(), s->end());
            elements = &setMembers;
        }
        if (elements) {
            Array out;
            out.reserve(elements->size());
            for (const auto& element : *elements) {
                auto v = key(element, name);
                if (!v) return v;
                out.push_back(std::move(v).value());
            }
            return Value(std::move(out));
        }
        return runtimeError(RuntimeErrorCode::NotAnObject,
                            std::string("A ") + Value::typeName(b.type()) + " has no key \"" + name + "\"");
    }

    const Value& self_;
    const Dictionary& variables_;
};

}  // namespace

std::size_t Predicate::maxDepth() {
    return detail::PredicateParser::MaxDepth;
}

// root must not be null, as evaluate dereferences it untested, and format must be the canonical
// text of root, since equality and hash look only at it.
Predicate::Predicate(std::shared_ptr<const detail::PredicateNode> root, std::string format)
    : root_(std::move(root)), format_(std::move(format)) {}

Result<std::shared_ptr<Predicate>> Predicate::withFormat(std::string_view format) {
    auto root = detail::PredicateParser::parse(format);
    if (!root) return root.error();
    // Formatted before the move below empties root. Predicates are equal when this text is, even
    // if they were written differently.
    std::string canonical = detail::PredicateParser::format(**root);
    return std::make_shared<Predicate>(std::shared_ptr<const detail::PredicateNode>(std::move(root).value()),
                                       std::move(canonical));
}

Result<bool> Predicate::evaluate(const Value& object, const Dictionary& variables) const {
    return Evaluator(object, variables).node(*root_);
}

bool Predicate::isEqual(const Object& other) const {
    auto p = dynamic_cast<const Predicate*>(&other);
    return p && p->format_ == format_;
}

// Hashes the same text that isEqual compares, so equal predicates share a hash.
std::size_t Predicate::hash() const {
    return std::hash<std::string>()(format_);
}

}  // namespace pf
