#include "MVEngine/processors/framework/MVImageProcessor.h"

#include "MVEngine/processors/framework/MVInputModelCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "MVKit/MVAssert.h"

namespace {

std::string keyListDescription(const std::vector<std::string>& keys) {
    std::string text = "{(";
    for (std::size_t i = 0; i < keys.size(); ++i) text += (i ? ", " : "") + keys[i];
    return text + ")}";
}

std::vector<std::string> modelKeys(const pf::Dictionary& model) {
    std::vector<std::string> keys;
    keys.reserve(model.size());
    for (const auto& [key, value] : model) keys.push_back(key.isString() ? key.string() : key.description());
    return keys;
}

// Equal as sets. Dictionary keys are unique, and so are the names of a key set.
bool hasExactlyTheKeys(const pf::Dictionary& model, const MVKeySet& keys) {
    if (model.size() != keys.size()) return false;
    return std::all_of(keys.begin(), keys.end(),
                       [&](const std::string& key) { return model.contains(pf::Value(key)); });
}

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// " <value>" for a number or a string, which read as themselves; other values are named by
// their key's check.
std::string plainValue(const pf::Value& value) {
    const auto type = value.type();
    if (type == pf::Value::Type::String) return " \"" + value.string() + "\"";
    if (type == pf::Value::Type::Int || type == pf::Value::Type::UInt || type == pf::Value::Type::Double ||
        type == pf::Value::Type::Float || type == pf::Value::Type::Bool)
        return " " + value.description();
    return "";
}

// The fields of a number or of a struct of floats and doubles, in order; nothing for other values.
std::optional<std::vector<double>> numberFields(const pf::Value& value) {
    if (value.isNumber()) {
        if (value.type() == pf::Value::Type::Bool) return std::nullopt;
        return std::vector<double>{value.doubleValue()};
    }
    if (!value.isStruct()) return std::nullopt;
    const std::string_view encoding = value.structEncoding();
    const std::string_view bytes = value.structBytes();
    const auto equals = encoding.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::vector<double> fields;
    std::size_t offset = 0;
    for (std::size_t i = equals; i < encoding.size(); ++i) {
        const char c = encoding[i];
        if (c == 'd' && offset + 8 <= bytes.size()) {
            double d;
            std::memcpy(&d, bytes.data() + offset, 8);
            fields.push_back(d);
            offset += 8;
        } else if (c == 'f' && offset + 4 <= bytes.size()) {
            float f;
            std::memcpy(&f, bytes.data() + offset, 4);
            fields.push_back(f);
            offset += 4;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    if (offset != bytes.size() || fields.empty()) return std::nullopt;
    return fields;
}

// A key whose range its processor names ("min<Key>" and "max<Key>", numbers or structs of numbers
// of the key's kind) lies in it, also where the key passes its value on to a part of the processor
// that checks the range only when it is set. Answers why not, or nothing.
std::optional<std::string> outsideDeclaredRange(const MVImageProcessor& processor, const std::string& key,
                                                const pf::Value& value) {
    const auto given = numberFields(value);
    if (!given || key.empty()) return std::nullopt;
    std::string name = key;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    const auto bound = [&](const std::string& which) -> std::optional<std::vector<double>> {
        if (!processor.respondsTo(which + name)) return std::nullopt;
        auto read = processor.valueForKey(which + name);
        if (!read.ok()) return std::nullopt;
        auto fields = numberFields(*read);
        if (!fields || fields->size() != given->size()) return std::nullopt;
        return fields;
    };
    const auto minimum = bound("min"), maximum = bound("max");
    if (!minimum || !maximum) return std::nullopt;
    for (std::size_t i = 0; i < given->size(); ++i) {
        const double v = (*given)[i];
        if (std::isnan(v)) return std::string("not a number");
        if (v < (*minimum)[i] || v > (*maximum)[i]) {
            char text[128];
            if (given->size() == 1)
                std::snprintf(text, sizeof text, "it must lie between %g and %g", (*minimum)[i], (*maximum)[i]);
            else
                std::snprintf(text, sizeof text, "its part %zu must lie between %g and %g", i + 1, (*minimum)[i],
                              (*maximum)[i]);
            return std::string(text);
        }
    }
    return std::nullopt;
}

}  // namespace

MVKeySet MVCheckedKeySet(MVKeySet keys) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        MVParameterAssert(
            std::find(keys.begin() + static_cast<std::ptrdiff_t>(i) + 1, keys.end(), keys[i]) == keys.end(),
            "Key %s is declared twice", keys[i].c_str());
    return keys;
}

MVKeySet MVCheckedKeySet(MVKeySet keys, const pf::Class& cls) {
    auto marker = std::find(keys.begin(), keys.end(), kMVDeclaredBoundedKeys);
    if (marker != keys.end()) {
        // A bounded property is registered with its has-been-set flag "__<name>Set".
        std::vector<std::string> declared;
        const pf::Class* base = cls.superclass();
        for (const pf::Property* property : cls.properties())
            if (!(base && base->property(property->name)) && cls.property("__" + property->name + "Set"))
                declared.push_back(property->name);
        marker = keys.erase(marker);
        keys.insert(marker, declared.begin(), declared.end());
    }
    return MVCheckedKeySet(std::move(keys));
}

const MVKeySet& MVImageProcessor::serializableKeyPaths() {
    static const MVKeySet none;
    const MVKeySet* keys = inputModelPropertyKeys();
    return keys ? *keys : none;
}

const MVKeySet& MVImageProcessor::classSerializableKeyPaths() const {
    static const MVKeySet none;
    const MVKeySet* keys = classInputModelPropertyKeys();
    return keys ? *keys : none;
}

void MVImageProcessor::process() {
    MVMethodNotImplemented();
}

pf::Status MVCheckInputModel(const MVImageProcessor& processor, const pf::Dictionary& model) {
    const MVKeySet* keys = processor.classInputModelPropertyKeys();
    if (!keys) return {};
    auto refused = [](const std::string& why) {
        return pf::Error("com.quarvel.MVEngine", 1, "These stored settings cannot be used: " + why);
    };
    for (const auto& [key, value] : model)
        if (!key.isString() || !contains(*keys, key.string()))
            return refused("they hold the setting " + key.description() + ", which this tool has not");
    for (const std::string& key : *keys) {
        const pf::Value* stored = model.find(pf::Value(key));
        if (!stored) return refused("they lack the setting " + key);
        if (auto valid = processor.validateValueForKey(stored->isNull() ? pf::Value() : *stored, key); !valid)
            return refused("the stored " + key + plainValue(*stored) + " is refused (" +
                           valid.error().localizedDescription() + ")");
        if (auto outside = outsideDeclaredRange(processor, key, *stored))
            return refused("the stored " + key + plainValue(*stored) + " is refused (" + *outside + ")");
    }
    if (auto together = processor.checkStoredInputModel(model); !together)
        return refused(together.error().localizedDescription());
    return {};
}

pf::Status MVSetStoredInputModel(MVImageProcessor& processor, const pf::Dictionary& model) {
    // Every rule a setter enforces is a check of its key or of the model as a whole: a model that
    // passes them is set without a refusal of its own.
    if (auto checked = MVCheckInputModel(processor, model); !checked) return checked;
    processor.setInputModel(model);
    return {};
}

void MVImageProcessor::setInputModel(const pf::Dictionary& model) {
    const MVKeySet* keys = classInputModelPropertyKeys();
    if (!keys) return;
    MVParameterAssert(hasExactlyTheKeys(model, *keys),
                      "Given model properties doesn't include the same keys as need to be saved (%s vs. %s)",
                      keyListDescription(modelKeys(model)).c_str(), keyListDescription(*keys).c_str());
    // Every value is checked before any is set, so that a bad value leaves the whole model as it was.
    const pf::Dictionary previous = inputModel();
    for (const auto& [key, value] : model) {
        const std::string& name = key.string();
        const pf::Value given = value.isNull() ? pf::Value() : value;
        auto status = validateValueForKey(given, name);
        if (status.ok()) continue;
        // Refused as setting it by name refuses it: a range check raises its own failure from the
        // setter before anything is stored; a value of the wrong kind is reported and raised here.
        pf::Status set = setValueForKey(given, name);
        if (set.ok()) {
            const pf::Value& kept = previous.get(key);
            (void)setValueForKey(kept.isNull() ? pf::Value() : kept, name);
        } else {
            status = std::move(set);
        }
        MVParameterAssert(status.ok(), "Cannot set %s of %s: %s", name.c_str(), className().c_str(),
                          status.error().localizedDescription().c_str());
    }
    // A setter may still refuse a value for a reason of its own: the keys set before it get their
    // previous values back before the refusal goes on.
    try {
        for (const auto& [key, value] : model) {
            const std::string& name = key.string();
            auto status = setValueForKey(value.isNull() ? pf::Value() : value, name);
            MVParameterAssert(status.ok(), "Cannot set %s of %s: %s", name.c_str(), className().c_str(),
                              status.error().localizedDescription().c_str());
        }
    } catch (...) {  // puts the previous values back, then passes the exception on
        for (const auto& [key, value] : previous) {
            // Each previous value was accepted once; one refused now leaves its key as the failed
            // model left it.
            try {
                (void)setValueForKey(value.isNull() ? pf::Value() : value, key.string());
            } catch (...) {  // a previous value refused now keeps the failed model's; the first failure goes on
            }
        }
        throw;
    }
}

pf::Dictionary MVImageProcessor::inputModel() const {
    pf::Dictionary model;
    if (const MVKeySet* keys = classInputModelPropertyKeys()) {
        for (const std::string& key : *keys) {
            auto value = valueForKey(key);
            MVAssert(value.ok(), "Input model key %s is not a property of %s", key.c_str(), className().c_str());
            model.set(pf::Value(key), value->isNil() ? pf::Value::null() : std::move(*value));
        }
    }
    return model;
}

pf::Dictionary MVImageProcessor::defaultInputModel() const {
    pf::Dictionary model;
    if (const MVKeySet* keys = classInputModelPropertyKeys()) {
        for (const std::string& key : *keys) {
            pf::Value value = defaultValueForKey(key);
            model.set(pf::Value(key), value.isNil() ? pf::Value::null() : std::move(value));
        }
    }
    return model;
}

std::string MVImageProcessor::defaultKeyForKey(std::string_view key) const {
    std::string defaultKey = "default";
    if (!key.empty()) {
        defaultKey += static_cast<char>(std::toupper(static_cast<unsigned char>(key.front())));
        defaultKey += key.substr(1);
    }
    MVAssert(respondsTo(defaultKey), "Tried to fetch a default value for key %s, but the default key %s doesn't exist",
             std::string(key).c_str(), defaultKey.c_str());
    return defaultKey;
}

pf::Value MVImageProcessor::defaultValueForKey(std::string_view key) const {
    const std::string defaultKey = defaultKeyForKey(key);
    auto value = valueForKey(defaultKey);
    MVAssert(value.ok(), "The default key %s of %s cannot be read: %s", defaultKey.c_str(), className().c_str(),
             value.error().localizedDescription().c_str());
    return std::move(*value);
}

void MVImageProcessor::resetInputModelExceptKeys(const std::vector<std::string>& exceptKeys) {
    const MVKeySet* keys = classInputModelPropertyKeys();
    if (!keys) return;
    for (const std::string& key : *keys)
        if (!contains(exceptKeys, key)) resetValueForKey(key);
}

void MVImageProcessor::resetValueForKey(std::string_view key) {
    auto status = setValueForKey(defaultValueForKey(key), key);
    MVParameterAssert(status.ok(), "Cannot reset %s of %s: %s", std::string(key).c_str(), className().c_str(),
                      status.error().localizedDescription().c_str());
}
