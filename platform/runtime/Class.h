#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/JsonMapping.h"
#include "platform/runtime/NameTable.h"
#include "platform/runtime/PropertyType.h"

namespace pf {

class Object;
class Injector;

// A keyed property as the registry sees it: boxed access to the class's typed getter and setter.
struct Property {
    std::string name;
    std::function<Value(const Object&)> get;
    // Null for a read-only property. Checks the value's type, then calls the typed setter as a
    // notifying change of the key.
    std::function<Status(Object&, const Value&)> set;
    // Whether `set` would accept the value (type, and range for bounded properties).
    std::function<Status(const Object&, const Value&)> validate;
    // What the property holds, for readers that convert outside data for it.
    PropertyType type;
    // For a field (a property that stores a value of the object, declared with a member macro or
    // ClassDescription::field): how a model built from a dictionary, JSON or an archive receives
    // its value. Through the setter when there is one, else straight into the field. Null for
    // properties that are not fields (derived values, flags of other properties).
    std::function<Status(Object&, const Value&)> store;

    bool isField() const { return static_cast<bool>(store); }
};

// A method reachable by a name built at run time.
struct Handler {
    std::string name;
    std::size_t arity = 0;
    std::function<Result<Value>(Object&, const Array&)> invoke;
};

// A dependency an object receives from the injector (a property filled by a request for its type).
struct Requirement {
    std::string name;
    std::function<void(Object&, Injector&)> fill;
};

// The description of a class: its name and base, its keyed properties (its own and its bases'),
// the keys that derive from others, its handlers by name, its injected requirements and how it is
// made. Built once per class, on first use, by Class::define (see ClassDescription.h), and never
// destroyed.
class Class {
public:
    Class(std::string name, const Class* superclass);
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    const std::string& name() const { return name_; }
    const Class* superclass() const { return superclass_; }
    // True for this class and every class derived from `other`.
    bool isSubclassOf(const Class& other) const;

    // Null when there is no property of that name.
    const Property* property(std::string_view name) const;
    // Every property, the bases' first, each in declaration order.
    const std::vector<const Property*>& properties() const { return ordered_; }
    // The properties that are fields (Property::isField), in the same order.
    const std::vector<const Property*>& fields() const { return fields_; }
    const Handler* handler(std::string_view name) const;
    bool hasHandler(std::string_view name) const { return handler(name) != nullptr; }
    bool respondsTo(std::string_view name) const { return property(name) || handler(name); }

    // Keys whose value derives from `key` (directly or through other derived keys); null if none.
    const std::vector<std::string>* keysAffectedBy(std::string_view key) const;

    const std::vector<const Requirement*>& requirements() const { return requirements_; }

    // A name the class's own member declarations mark with a kind (a layer above gives the kinds
    // their meaning, for example which keys a processor stores), in declaration order; the bases'
    // marks are theirs, not the class's.
    struct Mark {
        std::string kind;
        std::string name;
    };
    const std::vector<Mark>& ownMarks() const { return marks_; }
    bool hasOwnMark(std::string_view kind, std::string_view name) const;

    // How the class maps to JSON when it is a model (see JsonModelAdapter).
    const JsonMapping& jsonMapping() const { return json_; }

    // Making an object with its plain initialiser (null when the class cannot be made that way).
    bool canMake() const { return static_cast<bool>(factory_); }
    std::shared_ptr<Object> make() const { return factory_ ? factory_() : nullptr; }
    // Making an object with the initialiser the class declares for arguments.
    bool hasInitializer() const { return static_cast<bool>(initializer_); }
    Result<std::shared_ptr<Object>> makeWithArguments(const Array& arguments) const;

    // Builds the description of T (declared with PF_CLASS) and registers it by name.
    template <class T>
    static const Class& define(const char* name);

    // Used while the description is built.
    void addProperty(Property property);
    // Replaces the validation of a property declared before.
    void setValidator(std::string_view name, std::function<Status(const Object&, const Value&)> validate);
    void addHandler(Handler handler);
    void addDependentKey(std::string key, std::vector<std::string> dependencies);
    void addRequirement(Requirement requirement);
    void addMark(std::string kind, std::string name) { marks_.push_back({std::move(kind), std::move(name)}); }
    JsonMapping& mutableJsonMapping() { return json_; }
    void setFactory(std::function<std::shared_ptr<Object>()> factory) { factory_ = std::move(factory); }
    void setInitializer(std::size_t arity, std::function<Result<std::shared_ptr<Object>>(const Array&)> initializer);
    void finish();

private:
    std::string name_;
    const Class* superclass_;
    std::vector<std::unique_ptr<Property>> ownProperties_;
    std::vector<std::unique_ptr<Handler>> ownHandlers_;
    std::vector<std::unique_ptr<Requirement>> ownRequirements_;
    NameTable<const Property*> properties_;
    std::vector<const Property*> ordered_;
    std::vector<const Property*> fields_;
    NameTable<const Handler*> handlers_;
    NameTable<std::vector<std::string>> dependencies_;  // derived key -> keys it depends on
    NameTable<std::vector<std::string>> affected_;      // key -> derived keys, transitively
    std::vector<const Requirement*> requirements_;
    std::vector<Mark> marks_;
    JsonMapping json_;
    std::function<std::shared_ptr<Object>()> factory_;
    std::size_t initializerArity_ = 0;
    std::function<Result<std::shared_ptr<Object>>(const Array&)> initializer_;
};

} // namespace pf
