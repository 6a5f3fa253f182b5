#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {
class Model;
}

// Where the reading of a feature model file stands: the file, the entry being read (as the
// file's own path, "categories[1].items[0]") and the key path of the item there ("Tools.Modes").
// Every reading error is made here, so that each names the file and the place in it.
class QVFeatureReadContext {
public:
    explicit QVFeatureReadContext(std::string source) : source_(std::move(source)) {}

    const std::string& source() const { return source_; }
    std::string entryPath() const;
    std::string itemKeyPath() const;

    // An error of the application's domain whose message is prefixed with the place.
    pf::Error error(long code, const std::string& message) const;

    // Puts the dictionary's entries into the model's fields, field by field in declaration order:
    // `special` reads the fields a file writes in a form of its own (answering true), the others
    // are read as they are, enumerations by field name. Keys naming no field are ignored.
    using SpecialReader = std::function<pf::Result<bool>(const std::string& key, const pf::Value& value)>;
    pf::Status readFields(pf::Model& model, const pf::Dictionary& entries, const SpecialReader& special);

    // Scopes: entering a key of the file ("items", "dataProvider") or an element of an array.
    class Scope {
    public:
        Scope(QVFeatureReadContext& context, std::string segment);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QVFeatureReadContext& context_;
    };
    // The key of the item being read, for key paths; pushed with its entry.
    class ItemScope {
    public:
        ItemScope(QVFeatureReadContext& context, std::string key);
        ~ItemScope();
        ItemScope(const ItemScope&) = delete;
        ItemScope& operator=(const ItemScope&) = delete;

    private:
        QVFeatureReadContext& context_;
    };

private:
    std::string source_;
    std::vector<std::string> entry_;
    std::vector<std::string> keys_;
};
