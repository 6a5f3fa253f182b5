/*
 * Converts between JSON text and Values in one pass each way, without building a JSON document.
 * For reading, the library's parser calls ValueBuilder, which collects open containers on a stack
 * and leaves either a result or a problem for Json::parse to return. For writing, Writer recurses
 * through the Value and appends to one string, handing only scalars and strings to the library.
 * Both directions apply the same depth limit, and the file functions wrap the text functions.
 */
#include "platform/foundation/Json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/FoundationError.h"

namespace pf {

namespace {

using json = nlohmann::ordered_json;

Error corrupt(const std::string& why) {
    return foundationError(FoundationErrorCode::JsonCorrupt, "Malformed JSON: " + why);
}
Error unsupported(const std::string& why) {
    return foundationError(FoundationErrorCode::JsonUnsupportedValue, "Cannot write JSON: " + why);
}

// Builds Values straight from the parser's events, with an explicit stack, so that depth is bounded
// here and no intermediate document is made.
class ValueBuilder : public nlohmann::json_sax<json> {
public:
    // Set only when a value completes with no container open, that is, by the outermost value.
    std::optional<Value> result;
    std::optional<std::string> problem;

    bool null() override { return add(Value::null()); }
    bool boolean(bool v) override { return add(Value(v)); }
    bool number_integer(number_integer_t v) override { return add(Value(static_cast<std::int64_t>(v))); }
    bool number_unsigned(number_unsigned_t v) override {
        // The parser reports non-negative integers here, so an ordinary 5 must be turned into an
        // Int; 9223372036854775808, one above the largest Int, becomes a UInt.
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return add(Value(static_cast<std::int64_t>(v)));
        return add(Value(static_cast<std::uint64_t>(v)));
    }
    bool number_float(number_float_t v, const string_t& text) override {
        if (!std::isfinite(v)) return fail("number out of range: " + text);
        return add(Value(static_cast<double>(v)));
    }
    bool string(string_t& v) override { return add(Value(std::move(v))); }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        // The key waits in its object's frame until the value is complete. A nested container gets
        // a frame of its own, so its keys cannot overwrite this one.
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        // Keeps a reason already stored by fail() instead of replacing it with the parser's.
        if (problem) return false;
        // The parser's own words, without its "[json.exception.parse_error.101] " tag.
        std::string what = e.what();
        if (what.rfind("[json.exception.", 0) == 0)
            if (const auto end = what.find("] "); end != std::string::npos) what.erase(0, end + 2);
        problem = "at byte " + std::to_string(position) + ": " + what;
        return false;
    }

private:
    struct Frame {
        bool isObject;
        Array array;
        Dictionary dictionary;
        std::string key;
    };

    // Returning false from an event makes the parser stop, so the reason has to be stored first
    // for parse() to find.
    bool fail(std::string why) {
        problem = std::move(why);
        return false;
    }
    // Every finished value, scalar or container, arrives here and goes to the innermost open
    // container. For {"a":[1]}, 1 is pushed to the array frame; closing the array stores it under
    // "a" in the object frame; closing the object makes it the result.
    bool add(Value v) {
        if (stack_.empty()) {
            result = std::move(v);
        } else if (stack_.back().isObject) {
            stack_.back().dictionary.set(Value(std::move(stack_.back().key)), std::move(v));
        } else {
            stack_.back().array.push_back(std::move(v));
        }
        return true;
    }
    bool open(bool isObject) {
        // Checked before the push, so 512 nested containers are accepted and the 513th fails.
        if (stack_.size() >= Json::MaxDepth) return fail("nested too deeply");
        stack_.push_back(Frame{isObject, {}, {}, {}});
        return true;
    }
    bool close() {
        // The frame must leave the stack before add() runs, or the container would be added to
        // itself and not to its parent.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        return frame.isObject ? add(Value(std::move(frame.dictionary))) : add(Value(std::move(frame.array)));
    }

    std::vector<Frame> stack_;
};

// Writes straight into the text: keys are written in the dictionary's order with no look-up, so
// the cost is linear in the size of the value. Scalars go through the JSON library's own
// serializer, which gives the shortest round-tripping form of numbers and checks UTF-8.
class Writer {
public:
    // `depth` is the number of containers around this value, 0 for the outermost. On failure the
    // text written so far stays in out_, so a caller must drop the writer and not take its text.
    Status value(const Value& value, std::size_t depth) {
        switch (value.type()) {
            case Value::Type::Null:
                out_ += "null";
                return {};
            case Value::Type::Bool:
                out_ += value.boolValue() ? "true" : "false";
                return {};
            case Value::Type::Int:
                return scalar(json(value.intValue()));
            case Value::Type::UInt:
                return scalar(json(value.uintValue()));
            case Value::Type::Float: {
                float f = value.floatValue();
                if (!std::isfinite(f)) return unsupported("JSON has no infinities or NaN");
                // The double nearest the float's shortest decimal form prints as that form.
                char text[32];
                // Widening 0.1f directly would give a double that prints as 0.10000000149011612.
                // Going through the text "0.1" gives the double 0.1, which prints as 0.1.
                auto [end, ec] = std::to_chars(text, text + sizeof text - 1, f);
                *end = '\0';
                double d = 0;
                std::from_chars(text, end, d);
                return scalar(json(d));
            }
            case Value::Type::Double: {
                double d = value.doubleValue();
                // Needed because the library would write a non-finite number as null without
                // reporting an error.
                if (!std::isfinite(d)) return unsupported("JSON has no infinities or NaN");
                return scalar(json(d));
            }
            case Value::Type::String:
                return string(value.string());
            case Value::Type::Array: {
                // A container at depth 511 is the 512th level and passes; one at depth 512 is
                // refused. Scalars are not checked, so they may sit inside the deepest container.
                if (depth + 1 > Json::MaxDepth) return unsupported("nested too deeply");
                out_ += '[';
                bool first = true;
                for (const auto& item : value.array()) {
                    if (!first) out_ += ',';
                    first = false;
                    if (auto s = this->value(item, depth + 1); !s) return s;
                }
                out_ += ']';
                return {};
            }
            case Value::Type::Dictionary: {
                if (depth + 1 > Json::MaxDepth) return unsupported("nested too deeply");
                out_ += '{';
                bool first = true;
                for (const auto& [key, item] : value.dictionary()) {
                    if (!key.isString())
                        return unsupported("a dictionary key is not a string (" + key.description() + ")");
                    if (!first) out_ += ',';
                    first = false;
                    // Keys take the same route as string values, so they get the same escaping and
                    // UTF-8 check.
                    if (auto s = string(key.string()); !s) return s;
                    out_ += ':';
                    if (auto s = this->value(item, depth + 1); !s) return s;
                }
                out_ += '}';
                return {};
            }
            // Nil is refused here, unlike Null, which is written as null.
            case Value::Type::Nil:
            case Value::Type::Date:
            case Value::Type::Data:
            case Value::Type::Object:
            case Value::Type::Struct:
            case Value::Type::Set:
                break;
        }
        return unsupported(std::string("JSON has no form for a ") + Value::typeName(value.type()) + " value");
    }

    std::string take() { return std::move(out_); }

private:
    Status scalar(const json& j) {
        // The arguments ask for no indentation, leave non-ASCII characters unescaped and make
        // invalid UTF-8 throw. Only strings can raise that, so string() has the handler and the
        // number cases need none.
        out_ += j.dump(-1, ' ', false, json::error_handler_t::strict);
        return {};
    }
    Status string(const std::string& s) {
        try {
            return scalar(json(s));
        } catch (const json::exception& e) {  // nlohmann::json throws on a string it cannot hold
            return unsupported(e.what());
        }
    }

    std::string out_;
};

}  // namespace

Result<Value> Json::parse(std::string_view text) {
    ValueBuilder builder;
    try {
        // The parser also has to reach the end of the input, so text after the first value is a
        // failure. The builder's problem then supplies the message below.
        if (json::sax_parse(text, &builder) && builder.result) return std::move(*builder.result);
    } catch (const std::exception& e) {  // nlohmann::json's parser throws on numbers and text it cannot read
        return corrupt(e.what());
    }
    return corrupt(builder.problem.value_or("not a JSON text"));
}

Result<Value> Json::readFile(const std::filesystem::path& path) {
    auto bytes = FileIO::read(path);
    if (!bytes) return bytes.error();
    auto value = parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!value) {
        // Rebuilds the error to add the path to both message and user info. The code stays the
        // same, since JsonCorrupt is the only one parse() returns; read errors above pass through
        // unchanged.
        return foundationError(FoundationErrorCode::JsonCorrupt,
                               value.error().localizedDescription() + " in '" + path.string() + "'", path);
    }
    return value;
}

Result<std::string> Json::write(const Value& value) {
    Writer writer;
    if (auto s = writer.value(value, 0); !s) return s.error();
    return writer.take();
}

Status Json::writeFile(const Value& value, const std::filesystem::path& path) {
    // The whole text is made before the file is touched, so an unsupported value leaves an
    // existing file as it was.
    auto text = write(value);
    if (!text) return text.error();
    return FileIO::writeAtomically(path, *text);
}

}  // namespace pf
