/*
 * Gives models their behaviour from the class's list of fields alone. Building follows one order:
 * instantiate, loadValue for each value, then didLoad once; withDictionary does this itself.
 * Comparing, hashing, copying and printing read the fields back through their getters. copy goes
 * out through dictionaryValue and in through withDictionary, so a copy passes the same validators
 * and didLoad as data from outside.
 */
#include "platform/runtime/Model.h"

#include "platform/runtime/RuntimeError.h"

namespace pf {

namespace {}  // namespace

Result<std::shared_ptr<Model>> Model::instantiate(const Class& cls) {
    if (!cls.isSubclassOf(Model::staticClass()))
        return runtimeError(RuntimeErrorCode::WrongClass, "Class " + cls.name() + " is not a model class");
    if (!cls.canMake())
        return runtimeError(RuntimeErrorCode::NotInstantiable, "Class " + cls.name() + " cannot be made by name");
    // The cast itself checks nothing; the subclass test above is what makes it valid.
    return std::static_pointer_cast<Model>(cls.make());
}

// The validator runs before the store, so a refused value leaves the field as it was.
Status Model::loadValue(const Property& field, const Value& given) {
    if (!field.isField())
        return errorInKey(runtimeError(RuntimeErrorCode::ReadOnlyKey, "not a field"), objectClass().name(), field.name);
    // Data from outside is checked before any setter sees it: by the field's validator (ranges,
    // names, forms) and by the conversion of the stored value to the field's type.
    if (field.validate)
        if (auto valid = field.validate(*this, given); !valid)
            return errorInKey(valid.error(), objectClass().name(), field.name);
    // Goes through store and not set, which is null for a read-only property.
    auto status = field.store(*this, given);
    if (!status) return errorInKey(status.error(), objectClass().name(), field.name);
    return {};
}

// Stops at the first error, and the partly filled model is dropped. A key that names no field is
// an error here, while the archive reader passes over it.
Result<std::shared_ptr<Model>> Model::withDictionary(const Class& cls, const Dictionary& values) {
    auto made = instantiate(cls);
    if (!made) return made.error();
    Model& model = **made;
    for (const auto& [key, value] : values) {
        const std::string* name = key.asString();
        if (!name)
            return runtimeError(RuntimeErrorCode::InvalidValue,
                                "A key for " + cls.name() + " is not a string: " + key.description());
        const Property* field = cls.property(*name);
        if (!field || !field->isField())
            return runtimeError(RuntimeErrorCode::UnknownKey,
                                "Class " + cls.name() + " has no field \"" + *name + "\"");
        if (auto status = model.loadValue(*field, value); !status) return status.error();
    }
    if (auto status = model.didLoad(); !status) return status.error();
    return made;
}

Dictionary Model::dictionaryValue() const {
    Dictionary d;
    for (const Property* field : objectClass().fields()) d.set(Value(field->name), field->get(*this));
    return d;
}

std::vector<std::string> Model::propertyKeys(const Class& cls) {
    std::vector<std::string> keys;
    for (const Property* field : cls.fields()) keys.push_back(field->name);
    return keys;
}

// There is no Result to return, so a failed rebuild is thrown, for instance when a validator
// refuses a value the field now holds.
std::shared_ptr<Model> Model::copy() const {
    auto copied = withDictionary(objectClass(), dictionaryValue());
    if (!copied)
        throw std::logic_error("a model of " + className() +
                               " cannot copy itself: " + copied.error().localizedDescription());
    return std::move(copied).value();
}

bool Model::isEqual(const Object& other) const {
    if (this == &other) return true;
    // The classes must be identical. A subclass with equal fields is not equal, which keeps the
    // comparison the same from both sides.
    if (&other.objectClass() != &objectClass()) return false;
    for (const Property* field : objectClass().fields())
        if (field->get(*this) != field->get(other)) return false;
    return true;
}

// Uses the class and the fields that isEqual compares. The class goes in by address, so a hash
// means nothing outside the running process, and setting a field changes it: don't alter a model
// while it is a key in a hashed container.
std::size_t Model::hash() const {
    std::size_t h = std::hash<const void*>()(&objectClass());
    // Mixing in shifts of the running hash makes the order count, so two fields with swapped
    // values normally hash differently.
    for (const Property* field : objectClass().fields())
        h ^= field->get(*this).hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

std::string Model::description() const {
    return "<" + className() + ": " + Value(dictionaryValue()).description() + ">";
}

}  // namespace pf
