/*
 * Builds the transformers that carry identifiers, dates, time zones, binary data, predicates,
 * classes, typed lists and colours between JSON values and runtime objects. Most are a pair of
 * stateless functions, forward and reverse; the predicate and class-list ones go forward only. Two
 * kinds of failure are kept apart: nil for a value that is simply not convertible, and an error
 * with a message where the cause should be told. The Base64 functions at the top do the byte work
 * for the data transformer.
 */
#include "app/foundation/models/QVValueTransformers.h"

#include <array>

#include "MVKit/MVAssert.h"
#include "MVKit/MVTransformers.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Predicate.h"

namespace {

// A character's position is its 6-bit value, so encoding indexes this text and decoding searches
// it; the order must not change.
constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for a character outside the alphabet. The padding sign is outside it too, so the
// decoder has to deal with '=' before calling this.
int base64Digit(char c) {
    const auto at = kBase64Alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

pf::Error transformerError(std::string message) {
    return qv_errorWithCode(QVErrorCodeInvalidData, std::move(message));
}

}  // namespace

std::string qv_base64Encode(const pf::Data& data) {
    std::string out;
    // Rounds up to whole groups of three bytes, four characters each: 4 bytes give (4 + 2) / 3 * 4
    // = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for data shorter than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        const std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        for (int shift : {18, 12, 6, 0}) out += kBase64Alphabet[(n >> shift) & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero and the characters they would fill become '='. The single
        // byte 0x4D gives n = 0x4D0000, whose top two digits are 19 and 16, so the result is
        // "TQ==".
        const std::uint32_t n = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<pf::Data> qv_base64Decode(std::string_view text) {
    // Unpadded text is refused here. Empty text passes and decodes to empty data, which is a
    // result and not a failure.
    if (text.size() % 4 != 0) return std::nullopt;
    pf::Data out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::array<int, 4> d{};
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the last group. Elsewhere '=' falls
            // through to the digit lookup and is refused, so "T===" fails at its second character.
            if (c == '=' && last && k >= 2) {
                ++padding;
                d[k] = 0;
                continue;
            }
            if (padding > 0) return std::nullopt;  // a digit after padding
            d[k] = base64Digit(c);
            if (d[k] < 0) return std::nullopt;
        }
        // Each digit is known to be 0 to 63 by now, so the four fill exactly 24 bits. "TQ==" gives
        // 0x4D0000 with two paddings, and only the first byte, 0x4D, is kept.
        const std::uint32_t n = (d[0] << 18) | (d[1] << 12) | (d[2] << 6) | d[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

QVValueTransformers::Transformer QVValueTransformers::qv_transformerForNSUUID() {
    return pf::ValueTransformer::make(
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            const std::string* text = value.asString();
            if (!text) return pf::Value();
            const auto uuid = pf::Uuid::fromString(*text);
            return uuid ? pf::Value::fromStruct(*uuid) : pf::Value();
        },
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            const auto uuid = value.structValue<pf::Uuid>();
            return uuid ? pf::Value(uuid->string()) : pf::Value();
        });
}

QVValueTransformers::Transformer QVValueTransformers::qv_transformerForNSDateWithFormatter(
    std::shared_ptr<const pf::DateFormatter> formatter) {
    // Checked when the transformer is built, because both functions below use the formatter
    // without testing it.
    MVParameterAssert(formatter);
    return pf::ValueTransformer::make(
        [formatter](const pf::Value& value) -> pf::Result<pf::Value> {
            const std::string* text = value.asString();
            if (!text) return pf::Value();
            const auto date = formatter->dateFromString(*text);
            return date ? pf::Value(*date) : pf::Value();
        },
        [formatter](const pf::Value& value) -> pf::Result<pf::Value> {
            const pf::Date* date = value.asDate();
            return date ? pf::Value(formatter->stringFromDate(*date)) : pf::Value();
        });
}

QVValueTransformers::Transformer QVValueTransformers::qv_transformerForNSTimeZone() {
    return pf::ValueTransformer::make(
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            const std::string* text = value.asString();
            if (!text) return pf::Value();
            auto zone = pf::TimeZone::timeZoneWithName(*text);
            return zone ? pf::Value(std::move(zone)) : pf::Value();
        },
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            auto zone = value.objectAs<pf::TimeZone>();
            return zone ? pf::Value(zone->name()) : pf::Value();
        });
}

QVValueTransformers::Transformer QVValueTransformers::qv_transformerForNSDataAsBase64() {
    return pf::ValueTransformer::make(
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            // Null is answered before the text test, so that an explicit null stays
            // distinguishable from text that failed to decode, which gives nil.
            if (value.isNull()) return pf::Value::null();
            const std::string* text = value.asString();
            if (!text) return pf::Value();
            auto data = qv_base64Decode(*text);
            return data ? pf::Value(std::move(*data)) : pf::Value();
        },
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            const pf::Data* data = value.asData();
            return data ? pf::Value(qv_base64Encode(*data)) : pf::Value();
        });
}

// Only a forward function is given. A value that is not text yields nil, whereas text that does
// not parse yields an error carrying the parser's description.
QVValueTransformers::Transformer QVValueTransformers::qv_transformerForNSPredicate() {
    return pf::ValueTransformer::make([](const pf::Value& value) -> pf::Result<pf::Value> {
        const std::string* text = value.asString();
        if (!text) return pf::Value();
        auto predicate = pf::Predicate::withFormat(*text);
        if (!predicate) return transformerError("Invalid predicate format: " + predicate.error().description());
        return pf::Value(std::move(*predicate));
    });
}

QVValueTransformers::Transformer QVValueTransformers::qv_transformerForClassArray() {
    return pf::ValueTransformer::make([](const pf::Value& value) -> pf::Result<pf::Value> {
        // A value that is not text leaves the class pointer null and so ends in the same error as
        // an unknown name; no reference with a null class gets into the list.
        const auto classOf = [](const pf::Value& name) -> pf::Result<pf::Value> {
            const std::string* text = name.asString();
            const pf::Class* cls = text ? pf::ClassRegistry::find(*text) : nullptr;
            if (!cls) return transformerError("No class named " + name.description());
            return pf::Value::fromStruct(QVClassReference{cls});
        };
        pf::Array classes;
        // A lone name gives a list of one, so readers of the result handle a single shape.
        if (value.isString()) {
            auto cls = classOf(value);
            if (!cls) return cls.error();
            classes.push_back(std::move(*cls));
            return pf::Value(std::move(classes));
        }
        const pf::Array* names = value.asArray();
        if (!names) return transformerError("A class list must be a class name or a list of them");
        for (const pf::Value& name : *names) {
            auto cls = classOf(name);
            // The first bad name ends the conversion and the classes collected so far are dropped.
            // An empty list passes and gives an empty list.
            if (!cls) return cls.error();
            classes.push_back(std::move(*cls));
        }
        return pf::Value(std::move(classes));
    });
}

QVValueTransformers::Transformer QVValueTransformers::qv_transformerForTypeArrayWithEncoding(
    std::string_view typeEncoding) {
    const Transformer element = MVTransformers::transformerForTypeEncoding(typeEncoding);
    // An encoding without an element transformer gives a null transformer, not one that fails
    // later; callers have to test for it.
    if (!element) return nullptr;
    // One builder makes both directions. The returned function holds its own copy of the element
    // pointer, which keeps that transformer alive after this factory returns.
    const auto applying = [](const Transformer& element, bool forward) {
        return [element, forward](const pf::Value& value) -> pf::Result<pf::Value> {
            const pf::Array* items = value.asArray();
            if (!items) return pf::Value();
            // Going back, only the first element is examined for being boxed, and the emptiness
            // test must precede front(). Later elements are left to the element transformer.
            if (!forward && (items->empty() || !items->front().isStruct())) return pf::Value();
            pf::Array out;
            out.reserve(items->size());
            for (const pf::Value& item : *items) {
                auto converted = forward ? element->transformedValue(item) : element->reverseTransformedValue(item);
                if (!converted) return converted.error();
                // A nil element fails the whole list instead of being skipped, so a result has as
                // many elements as its input and in the same positions: of three items with a bad
                // second one, no list of two comes out.
                if (converted->isNil())
                    return transformerError("A list element could not be converted: " + item.description());
                out.push_back(std::move(*converted));
            }
            return pf::Value(std::move(out));
        };
    };
    return pf::ValueTransformer::make(applying(element, true), applying(element, false));
}

QVValueTransformers::Transformer QVValueTransformers::qv_transformerForUIColor() {
    return pf::ValueTransformer::make(
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            const std::string* text = value.asString();
            if (!text) return pf::Value();
            auto color = qv_colorFromHexString(*text);
            return color ? pf::Value::fromStruct(*color) : pf::Value();
        },
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            const auto color = value.structValue<pf::Color>();
            return color ? pf::Value(qv_hexString(*color)) : pf::Value();
        });
}
