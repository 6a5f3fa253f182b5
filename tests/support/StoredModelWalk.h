#pragma once

// Stored settings of a processor come from a store or an undo step that may be damaged: every key
// of a processor's input model is set, one at a time, to values a damaged store could hold (the
// wrong kind, nothing, numbers past any range, NaN and infinities, struct fields out of every
// bound). Each must be taken or refused with a status by MVSetStoredInputModel; a refusal leaves the
// processor's model as it was and says why in words.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVInputModelCheck.h"
#include "platform/foundation/Value.h"

namespace qvtest {

// The struct's fields each set to `field` (doubles and floats only; other structs give nothing).
inline std::optional<pf::Value> structWithEveryField(const pf::Value& value, double field) {
    const std::string encoding(value.structEncoding());
    std::string bytes(value.structBytes());
    const auto equals = encoding.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::size_t offset = 0;
    for (std::size_t i = equals; i < encoding.size(); ++i) {
        const char c = encoding[i];
        if (c == 'd') {
            if (offset + 8 > bytes.size()) return std::nullopt;
            std::memcpy(bytes.data() + offset, &field, 8);
            offset += 8;
        } else if (c == 'f') {
            const float f = static_cast<float>(field);
            if (offset + 4 > bytes.size()) return std::nullopt;
            std::memcpy(bytes.data() + offset, &f, 4);
            offset += 4;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            return std::nullopt;  // a field of another kind
        }
    }
    if (offset != bytes.size()) return std::nullopt;
    return pf::Value::fromStructBytes(encoding, bytes);
}

// What a damaged store could hold in place of a value like `current`.
inline std::vector<pf::Value> hostileValuesLike(const pf::Value& current) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<pf::Value> values{pf::Value(), pf::Value("seven"), pf::Value(pf::Array{pf::Value(1), pf::Value("x")})};
    switch (current.type()) {
        case pf::Value::Type::Double:
        case pf::Value::Type::Float:
            for (double d : {nan, inf, -inf, 1e300, -1e300, -1.0, 1e6}) values.emplace_back(d);
            break;
        case pf::Value::Type::UInt:
        case pf::Value::Type::Int:
            values.emplace_back(static_cast<unsigned long long>(std::numeric_limits<std::uint64_t>::max()));
            values.emplace_back(static_cast<long long>(-1));
            values.emplace_back(static_cast<long long>(std::numeric_limits<std::int64_t>::min()));
            values.emplace_back(static_cast<unsigned long long>(1000));
            values.emplace_back(static_cast<unsigned long long>(64));
            break;
        case pf::Value::Type::Struct:
            for (double d : {nan, inf, -inf, 1e30, -1e30, -1.0, 0.0, 8.0, 1e6})
                if (auto s = structWithEveryField(current, d)) values.push_back(*s);
            break;
        case pf::Value::Type::Array:
            values.emplace_back(pf::Array{});
            break;
        default:
            break;
    }
    return values;
}

// Sets every key of the processor's model to each hostile value in turn.
inline void walkHostileStoredModels(MVImageProcessor& processor, const std::string& name) {
    const MVKeySet* keys = processor.classInputModelPropertyKeys();
    ASSERT_NE(keys, nullptr) << name;
    for (const std::string& key : *keys) {
        const pf::Dictionary before = processor.inputModel();
        for (const pf::Value& value : hostileValuesLike(before.get(pf::Value(key)))) {
            SCOPED_TRACE(name + "." + key + " = " + value.description());
            pf::Dictionary model = before;
            model.set(pf::Value(key), value);
            pf::Status stored;
            try {
                stored = MVSetStoredInputModel(processor, model);
            } catch (const std::exception& raised) {
                ADD_FAILURE() << "a stored value raised instead of being refused: " << raised.what();
                continue;
            }
            if (stored.ok()) {
                // Taken: what the processor now holds reads back as settings it takes.
                EXPECT_TRUE(MVCheckInputModel(processor, processor.inputModel()).ok());
                (void)MVSetStoredInputModel(processor, before);
                continue;
            }
            EXPECT_EQ(processor.inputModel(), before) << "a refused model changed the processor";
            // Said in words: no class and no assertion's text.
            const std::string words = stored.error().localizedDescription();
            EXPECT_EQ(words.find(processor.className()), std::string::npos) << "the refusal names a class: " << words;
            EXPECT_EQ(words.find("assertion"), std::string::npos) << words;
        }
    }
}

}  // namespace qvtest
