/*
 * Turns predicate text into a tree of nodes and turns such a tree back into canonical text. The
 * parsing half is recursive descent: the OR level calls the AND level, that calls the NOT level,
 * and there the text either opens a parenthesis, which restarts at OR, or is a comparison between
 * two expressions. These steps share one cursor and one nesting counter, and a syntax error is
 * returned straight up without trying another reading. The formatting half walks the finished tree
 * recursively, so the depth limit kept while parsing also bounds how deep formatting goes.
 */
#include "platform/runtime/PredicateParser.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/runtime/RuntimeError.h"

namespace pf::detail {

namespace {

using Expression = PredicateExpression;
using ExpressionPtr = std::unique_ptr<PredicateExpression>;
using NodePtr = std::unique_ptr<PredicateNode>;
using Op = PredicateNode::Operator;

// The cast matters wherever these character functions are called: plain char may be signed, and
// passing a negative value other than EOF to std::isalpha is undefined.
bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentifierPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Folds only `word` to upper case, so `keyword` must be given in capitals or it never matches.
bool equalsKeyword(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i]) return false;
    return true;
}

// Words that are never key names.
bool isReserved(std::string_view word) {
    // FIRST, LAST and SIZE are absent because they mean something only right after "[". A key may
    // therefore have one of these names: in `a.size` it is a key, in `a[size]` it is the keyword.
    for (std::string_view k :
         {"AND", "OR", "NOT", "IN", "ANY", "ALL", "TRUE", "FALSE", "YES", "NO", "NIL", "NULL", "SELF", "BEGINSWITH"})
        if (equalsKeyword(word, k)) return true;
    return false;
}

// Holds the state of a single parse. The cursor and the depth start at zero and are not reset, so
// each text needs its own instance. The text is only viewed and must outlive the parser, but names
// and strings are copied into the tree, which does not depend on it.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Result<NodePtr> parse() {
        auto node = parseOr();
        if (!node) return node;
        skipSpace();
        // The grammar stops at the first thing it cannot continue with, so leftovers have to be
        // refused here. In `a == 1 b` the comparison ends after the 1, and the error points to
        // character 7, the `b`.
        if (pos_ != text_.size()) return fail("unexpected text after the predicate");
        return node;
    }

private:
    // --- lexical helpers ---
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    bool atEnd() {
        skipSpace();
        return pos_ == text_.size();
    }
    // Consumes `symbol` when the text continues with it.
    bool accept(std::string_view symbol) {
        skipSpace();
        // substr shortens its result near the end of the text, so a symbol longer than what is
        // left compares unequal instead of reading past the end. This relies on pos_ never
        // exceeding the text size.
        if (text_.substr(pos_, symbol.size()) != symbol) return false;
        pos_ += symbol.size();
        return true;
    }
    // Consumes the keyword when the next word is it (in any case).
    bool acceptKeyword(std::string_view keyword) {
        skipSpace();
        // The whole word is measured before comparing, so a keyword never matches the beginning of
        // a longer name: `ORDER` is not OR and `index` is not IN. On a mismatch the cursor has
        // moved over white space only.
        std::size_t end = pos_;
        while (end < text_.size() && isIdentifierPart(text_[end])) ++end;
        if (!equalsKeyword(text_.substr(pos_, end - pos_), keyword)) return false;
        pos_ = end;
        return true;
    }
    // Looks at the next word without consuming it. The result is empty at the end of the text or
    // when the next character cannot start a name, such as a digit.
    std::string_view peekWord() {
        skipSpace();
        std::size_t end = pos_;
        if (end < text_.size() && isIdentifierStart(text_[end]))
            while (end < text_.size() && isIdentifierPart(text_[end])) ++end;
        return text_.substr(pos_, end - pos_);
    }

    // Builds the error from the current cursor, so call it before moving pos_ any further. The
    // position is a zero-based byte offset into the full text and can lie beyond the 120 bytes
    // quoted in the message.
    Error fail(const std::string& why) const {
        constexpr std::size_t shown = 120;
        std::string text(text_.substr(0, shown));
        if (text_.size() > shown) text += "...";
        return runtimeError(RuntimeErrorCode::PredicateSyntax,
                            "Malformed predicate \"" + text + "\" at character " + std::to_string(pos_) + ": " + why);
    }

    // Counts one level of nesting for the lifetime of a recursive step.
    class Level {
    public:
        // Bound by reference to the parser's counter, so the level is given back on every way out
        // of the step, early error returns included.
        explicit Level(std::size_t& depth) : depth_(depth) { ++depth_; }
        ~Level() { --depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        // The counter already includes this level, so with a limit of 100 the hundredth level is
        // accepted and the next one refused.
        bool tooDeep() const { return depth_ > PredicateParser::MaxDepth; }

    private:
        std::size_t& depth_;
    };

    // --- predicates ---
    Result<NodePtr> parseOr() {
        // Operands are read one precedence level down, which is what makes AND bind tighter: `a ==
        // 1 OR b == 2 AND c == 3` becomes an Or of the first comparison and an And of the other
        // two.
        auto first = parseAnd();
        if (!first) return first;
        NodePtr node = std::move(first).value();
        while (accept("||") || acceptKeyword("OR")) {
            auto next = parseAnd();
            if (!next) return next;
            node = combine(PredicateNode::Kind::Or, std::move(node), std::move(next).value());
        }
        return node;
    }
    Result<NodePtr> parseAnd() {
        auto first = parseNot();
        if (!first) return first;
        NodePtr node = std::move(first).value();
        while (accept("&&") || acceptKeyword("AND")) {
            auto next = parseNot();
            if (!next) return next;
            node = combine(PredicateNode::Kind::And, std::move(node), std::move(next).value());
        }
        return node;
    }
    // Extends `left` in place when it already has the wanted kind, so `p OR q OR r` is one node
    // with three operands and a long chain adds no tree depth. A parenthesised left side is merged
    // too: `(p OR q) OR r` gives the same tree. The right side is not merged, so `p OR (q OR r)`
    // stays nested.
    static NodePtr combine(PredicateNode::Kind kind, NodePtr left, NodePtr right) {
        if (left->kind == kind) {
            left->operands.push_back(std::move(right));
            return left;
        }
        auto node = std::make_unique<PredicateNode>();
        node->kind = kind;
        node->operands.push_back(std::move(left));
        node->operands.push_back(std::move(right));
        return node;
    }
    Result<NodePtr> parseNot() {
        // Every NOT and every opening parenthesis leads back into this method, so counting here
        // covers both. It must precede the recursion to keep hostile or accidental nesting from
        // exhausting the stack.
        Level level(depth_);
        if (level.tooDeep()) return fail("nested too deeply");
        skipSpace();
        // A "!" followed by "=" is the inequality operator, not a negation, and is left for the
        // comparison to deal with.
        bool bang = pos_ < text_.size() && text_[pos_] == '!' && text_.substr(pos_, 2) != "!=";
        if ((bang && accept("!")) || acceptKeyword("NOT")) {
            // Recursing here rather than into parseOr makes NOT cover only the next operand: `NOT
            // p AND q` is `(NOT p) AND q`. Repeated negations such as `!!p` work the same way.
            auto operand = parseNot();
            if (!operand) return operand;
            auto node = std::make_unique<PredicateNode>();
            node->kind = PredicateNode::Kind::Not;
            node->operands.push_back(std::move(operand).value());
            return node;
        }
        // Parentheses group predicates, not expressions. `(a) == 1` is refused, because inside the
        // parentheses a complete comparison is expected.
        if (accept("(")) {
            auto inner = parseOr();
            if (!inner) return inner;
            if (!accept(")")) return fail("expected \")\"");
            return inner;
        }
        return parseComparison();
    }
    Result<NodePtr> parseComparison() {
        auto node = std::make_unique<PredicateNode>();
        node->kind = PredicateNode::Kind::Comparison;
        // The modifier can stand only before the left side; further on ANY and ALL are reserved
        // words and are refused as keys.
        if (acceptKeyword("ANY"))
            node->modifier = PredicateNode::Modifier::Any;
        else if (acceptKeyword("ALL"))
            node->modifier = PredicateNode::Modifier::All;
        auto left = parseExpression();
        // The error is handed on by itself because the result types differ: an expression result
        // cannot be returned as a node result.
        if (!left) return left.error();
        node->left = std::move(left).value();
        auto op = parseOperator();
        if (!op) return fail("expected a comparison operator");
        node->op = *op;
        auto right = parseExpression();
        if (!right) return right.error();
        node->right = std::move(right).value();
        return node;
    }
    std::optional<Op> parseOperator() {
        // Longer symbols first.
        static constexpr std::pair<std::string_view, Op> symbols[] = {
            {"==", Op::Equal},       {"!=", Op::NotEqual},       {"<>", Op::NotEqual},       {"<=", Op::LessOrEqual},
            {"=<", Op::LessOrEqual}, {">=", Op::GreaterOrEqual}, {"=>", Op::GreaterOrEqual}, {"<", Op::Less},
            {">", Op::Greater},      {"=", Op::Equal},
        };
        // accept compares prefixes, so the table order decides. If "<" came before "<=", `a <= 1`
        // would be read as Less and then fail on the remaining "=".
        for (const auto& [symbol, op] : symbols)
            if (accept(symbol)) return op;
        if (acceptKeyword("IN")) return Op::In;
        if (acceptKeyword("BEGINSWITH")) return Op::BeginsWith;
        return std::nullopt;
    }

    // --- expressions ---
    Result<ExpressionPtr> parseExpression() {
        Level level(depth_);
        if (level.tooDeep()) return fail("nested too deeply");
        auto primary = parsePrimary();
        if (!primary) return primary;
        ExpressionPtr expression = std::move(primary).value();
        // Each key or index step nests the expression one level deeper too.
        std::size_t steps = 0;
        // Gives back the levels taken by the steps on every return, so the right side of a
        // comparison starts at the same depth as the left. For `a.b == c` the depth reaches 3 on
        // the left and is back to 1 before `c` is read.
        struct Restore {
            std::size_t& depth;
            std::size_t& steps;
            ~Restore() { depth -= steps; }
        } restore{depth_, steps};
        // Each round wraps the expression so far as the base of a new one, so the last step ends
        // up outermost: `a.b[0]` is an Index whose base is the key `b`, whose base is the key `a`.
        while (true) {
            const bool indexing = accept("[");
            if (!indexing && !accept(".")) return expression;
            // Both counters must go up together before any return, or the restore would subtract
            // the wrong amount. The loop itself does not recurse, but formatting and destroying
            // the chain do, hence the limit. In a top-level comparison two levels are already
            // taken, so 98 steps fit.
            ++steps;
            if (++depth_ > PredicateParser::MaxDepth) return fail("nested too deeply");
            if (!indexing) {
                auto key = parseKey();
                if (!key) return key;
                (*key)->base = std::move(expression);
                expression = std::move(key).value();
                continue;
            }
            auto indexed = std::make_unique<Expression>();
            indexed->base = std::move(expression);
            // The three words are tested before a general index, so inside brackets they win over
            // keys of the same name. `a[first.name]` is refused, since "]" must follow FIRST.
            if (acceptKeyword("FIRST")) {
                indexed->kind = Expression::Kind::First;
            } else if (acceptKeyword("LAST")) {
                indexed->kind = Expression::Kind::Last;
            } else if (acceptKeyword("SIZE")) {
                indexed->kind = Expression::Kind::Size;
            } else {
                // The inner expression starts from the depth already reached by this chain, so
                // nesting through indexes and through steps adds up against the same limit.
                auto index = parseExpression();
                if (!index) return index;
                indexed->kind = Expression::Kind::Index;
                indexed->index = std::move(index).value();
            }
            if (!accept("]")) return fail("expected \"]\"");
            expression = std::move(indexed);
        }
    }

    // Returns a key without a base; parseExpression attaches one when the key follows a dot.
    Result<ExpressionPtr> parseKey() {
        std::string_view word = peekWord();
        if (word.empty()) return fail("expected a key");
        if (isReserved(word)) return fail("\"" + std::string(word) + "\" is a reserved word, not a key");
        pos_ += word.size();
        auto key = std::make_unique<Expression>();
        key->kind = Expression::Kind::Key;
        key->name = std::string(word);
        return key;
    }

    static ExpressionPtr constant(Value v) {
        auto e = std::make_unique<Expression>();
        e->kind = Expression::Kind::Constant;
        e->constant = std::move(v);
        return e;
    }

    Result<ExpressionPtr> parsePrimary() {
        skipSpace();
        if (pos_ == text_.size()) return fail("expected a value");
        const char c = text_[pos_];
        if (c == '\'' || c == '"') return parseString(c);
        // A minus sign or a dot starts a number only when a digit follows directly, so `-5` and
        // `.5` are accepted but `- 5` and `-.5` are not.
        if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '-' || c == '.') && pos_ + 1 < text_.size() &&
                                                            std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))))
            return parseNumber();
        if (c == '$') {
            ++pos_;
            std::size_t end = pos_;
            while (end < text_.size() && isIdentifierPart(text_[end])) ++end;
            // The name must follow "$" without a space and cannot begin with a digit. The
            // emptiness test comes first because pos_ may be at the end of the text. Reserved
            // words are not checked, so `$in` is a valid variable.
            if (end == pos_ || !isIdentifierStart(text_[pos_])) return fail("expected a variable name after \"$\"");
            auto variable = std::make_unique<Expression>();
            variable->kind = Expression::Kind::Variable;
            variable->name = std::string(text_.substr(pos_, end - pos_));
            pos_ = end;
            return variable;
        }
        if (accept("{")) {
            auto aggregate = std::make_unique<Expression>();
            aggregate->kind = Expression::Kind::Aggregate;
            // The empty aggregate is handled first because the loop demands an element each time
            // round; for the same reason `{1,}` is refused.
            if (accept("}")) return aggregate;
            do {
                auto element = parseExpression();
                if (!element) return element;
                aggregate->elements.push_back(std::move(element).value());
            } while (accept(","));
            if (!accept("}")) return fail("expected \",\" or \"}\"");
            return aggregate;
        }
        if (acceptKeyword("TRUE") || acceptKeyword("YES")) return constant(Value(true));
        if (acceptKeyword("FALSE") || acceptKeyword("NO")) return constant(Value(false));
        if (acceptKeyword("NIL") || acceptKeyword("NULL")) return constant(Value());
        if (acceptKeyword("SELF")) {
            auto self = std::make_unique<Expression>();
            self->kind = Expression::Kind::Self;
            return self;
        }
        // `c` is still the current character, since the failed attempts above consumed nothing.
        // Keywords have to be tried before this, because parseKey refuses reserved words, which is
        // also how a misplaced `AND` is reported.
        if (isIdentifierStart(c)) return parseKey();
        return fail("expected a value");
    }

    // Expects the cursor on the opening quote. It reads bytes directly instead of through accept,
    // which would drop white space inside the string. The other kind of quote needs no escape.
    Result<ExpressionPtr> parseString(char quote) {
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) return fail("a string is not closed");
            char c = text_[pos_++];
            if (c == quote) break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) return fail("a string is not closed");
            char e = text_[pos_++];
            switch (e) {
                case '\\':
                case '\'':
                case '"':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'x': {
                    unsigned value = 0;
                    auto [end, ec] = std::from_chars(text_.data() + pos_,
                                                     text_.data() + std::min(pos_ + 2, text_.size()), value, 16);
                    // Exactly two digits must be read. The range is clamped to the end of the
                    // text, and a single digit, as in `\x4"`, stops one byte early and is refused.
                    // `\x41` yields `A`.
                    if (ec != std::errc() || end != text_.data() + pos_ + 2)
                        return fail("expected two hex digits after \\x");
                    out += static_cast<char>(value);
                    pos_ += 2;
                    break;
                }
                default:
                    return fail(std::string("unknown escape \\") + e);
            }
        }
        return constant(Value(std::move(out)));
    }

    Result<ExpressionPtr> parseNumber() {
        const std::size_t start = pos_;
        if (text_[pos_] == '-') ++pos_;
        bool real = false;
        auto digits = [&] {
            std::size_t from = pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            // Tells whether at least one digit was read.
            return pos_ > from;
        };
        bool whole = digits();
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            real = true;
            // digits() has to be the first operand, because it also moves the cursor over the
            // fraction. With the order swapped, `1.5` would skip the call and leave the 5 unread.
            // A whole part makes the fraction optional, so `1.` is a real.
            if (!digits() && !whole) return fail("expected digits");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            real = true;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) return fail("expected digits in an exponent");
        }
        // Keeps `12abc` from being taken as 12 followed by a separate word.
        if (pos_ < text_.size() && isIdentifierPart(text_[pos_])) return fail("a number runs into a word");
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        // Integers take the narrowest reading that fits: signed first, then unsigned, then double.
        // 9223372036854775808 is one too large for signed and becomes unsigned;
        // 18446744073709551616 exceeds both and falls through to a double. A negative number below
        // the signed range also becomes a double, as the unsigned conversion takes no minus sign.
        if (!real) {
            long long i = 0;
            if (auto [end, ec] = std::from_chars(first, last, i); ec == std::errc() && end == last)
                return constant(Value(i));
            unsigned long long u = 0;
            if (auto [end, ec] = std::from_chars(first, last, u); ec == std::errc() && end == last)
                return constant(Value(u));
        }
        double d = 0;
        auto [end, ec] = std::from_chars(first, last, d);
        // Reached for values a double cannot hold, such as `1e999`.
        if (ec != std::errc() || end != last) return fail("a number out of range");
        return constant(Value(d));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
};

// --- canonical text ---

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                // Remaining control bytes become `\xHH`, always two digits as the parser requires.
                // The cast keeps bytes from 0x80 up, negative where char is signed, out of this
                // branch, and they are copied unchanged.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string formatConstant(const Value& v) {
    switch (v.type()) {
        case Value::Type::Nil:
            return "NIL";
        case Value::Type::Bool:
            return v.boolValue() ? "TRUE" : "FALSE";
        case Value::Type::Int:
            return std::to_string(v.intValue());
        case Value::Type::UInt:
            return std::to_string(v.uintValue());
        case Value::Type::Double: {
            char text[32];
            // Without a format argument to_chars gives the shortest text that reads back to the
            // same double, which fits in 32 characters. For 2.0 that is `2`, which would parse as
            // an integer, so the check below makes it `2.0`.
            auto [end, ec] = std::to_chars(text, text + sizeof text, v.doubleValue());
            std::string s(text, end);
            // Keep it a real when it reads back.
            if (s.find_first_of(".e") == std::string::npos) s += ".0";
            return s;
        }
        case Value::Type::String:
            return quote(v.string());
        default:
            return v.description();  // not produced by the parser
    }
}

std::string formatExpression(const Expression& e) {
    using Kind = Expression::Kind;
    switch (e.kind) {
        case Kind::Constant:
            return formatConstant(e.constant);
        case Kind::Self:
            return "SELF";
        case Kind::Variable:
            return "$" + e.name;
        case Kind::Key:
            // Bases are written first, so the chain comes out in source order although the
            // outermost node is the last step.
            return e.base ? formatExpression(*e.base) + "." + e.name : e.name;
        case Kind::Aggregate: {
            std::string out = "{";
            for (std::size_t i = 0; i < e.elements.size(); ++i)
                out += (i ? ", " : "") + formatExpression(*e.elements[i]);
            return out + "}";
        }
        case Kind::Index:
            return formatExpression(*e.base) + "[" + formatExpression(*e.index) + "]";
        case Kind::First:
            return formatExpression(*e.base) + "[FIRST]";
        case Kind::Last:
            return formatExpression(*e.base) + "[LAST]";
        case Kind::Size:
            return formatExpression(*e.base) + "[SIZE]";
    }
    return {};
}

// Gives one spelling per operator, so `=` and `==`, or `<>` and `!=`, end in the same canonical
// text.
const char* operatorText(Op op) {
    switch (op) {
        case Op::Equal:
            return "==";
        case Op::NotEqual:
            return "!=";
        case Op::Less:
            return "<";
        case Op::LessOrEqual:
            return "<=";
        case Op::Greater:
            return ">";
        case Op::GreaterOrEqual:
            return ">=";
        case Op::In:
            return "IN";
        case Op::BeginsWith:
            return "BEGINSWITH";
    }
    return "?";
}

}  // namespace

Result<std::unique_ptr<PredicateNode>> PredicateParser::parse(std::string_view format) {
    // The temporary parser views `format` only during this call, so the caller may discard the
    // text afterwards.
    return Parser(format).parse();
}

std::string PredicateParser::format(const PredicateNode& node) {
    using Kind = PredicateNode::Kind;
    switch (node.kind) {
        case Kind::Comparison: {
            std::string out;
            if (node.modifier == PredicateNode::Modifier::Any) out = "ANY ";
            if (node.modifier == PredicateNode::Modifier::All) out = "ALL ";
            return out + formatExpression(*node.left) + " " + operatorText(node.op) + " " +
                   formatExpression(*node.right);
        }
        case Kind::Not:
            // The parentheses are needed when the operand is an And or Or, since NOT would
            // otherwise take only its first part. They are written for other operands as well: `!a
            // = 1` gives `NOT (a == 1)`.
            return "NOT (" + format(*node.operands[0]) + ")";
        case Kind::And:
        case Kind::Or: {
            std::string out;
            for (std::size_t i = 0; i < node.operands.size(); ++i) {
                const PredicateNode& operand = *node.operands[i];
                // Compound operands are always wrapped, even where precedence would not need it.
                // This keeps `p OR (q OR r)` distinct from the flat `p OR q OR r`, which is a
                // different tree.
                bool wrap = operand.kind == Kind::And || operand.kind == Kind::Or;
                if (i) out += node.kind == Kind::And ? " AND " : " OR ";
                out += wrap ? "(" + format(operand) + ")" : format(operand);
            }
            return out;
        }
    }
    return {};
}

}  // namespace pf::detail
