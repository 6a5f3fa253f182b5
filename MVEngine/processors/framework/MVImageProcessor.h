#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVJSONSerializing.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"

// The base of every image processor. A processor's parameters are its *input model*: a fixed set
// of keyed properties, read and written together as one dictionary (key -> boxed value, the null
// marker for an empty value), each with a default readable by name under "default<Key>". Screens
// save, restore, compare and reset processors through it, and presets go through JSON with the
// keys as the serializable key paths.
//
// A concrete processor declares its keys in one line and each parameter in one line:
//
//     class MVVignetteProcessor : public MVImageProcessor {
//         PF_CLASS(MVVignetteProcessor, MVImageProcessor)
//         MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)
//     public:
//         PF_BOUNDED_PROPERTY(double, radius, Radius, 0.0, 1.0, 0.5, needsUpdate_ = true)
//         PF_BOUNDED_PROPERTY(MVVector4, tint, Tint, (MVVector4{}), (MVVector4{1, 1, 1, 1}), ...)
//         MV_PROPERTY_WITH_DEFAULT(bool, inverted, Inverted, false)
//         ...
//     };
//
// Failed range checks of bounded properties raise the kit's parameter assertion. A processor is
// used from one thread at a time; observers of its keys are told on that thread.
class MVImageProcessor : public pf::Object, public MVJSONSerializing {
    PF_CLASS(MVImageProcessor, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS

public:
    // Class level. The base has no input model (no key set at all, unlike an empty one).
    static const MVKeySet* inputModelPropertyKeys() { return nullptr; }
    // Whether the processor's output equals its input while every key is at its default.
    static bool isPassthroughForDefaultInputModel() { return true; }
    static const MVKeySet& serializableKeyPaths();

    // The same answers for the object's own class.
    virtual const MVKeySet* classInputModelPropertyKeys() const { return inputModelPropertyKeys(); }
    virtual bool classIsPassthroughForDefaultInputModel() const { return isPassthroughForDefaultInputModel(); }
    const MVKeySet& classSerializableKeyPaths() const override;

    // Runs first in every processing call; subclasses bring derived data up to date here.
    virtual void preprocess() {}
    // Produces the output; every concrete processor implements it.
    virtual void process();

    // Sets every key from the model by name, in the model's order, so each setter checks and
    // reacts. The model must hold exactly the class's keys, and every value must pass its key's
    // checks, before anything is set; a value a setter still refuses puts the keys set before it
    // back. A refused model raises a parameter assertion and leaves the input model as it was. The
    // null marker sets an empty value. Without a key set nothing is checked or set.
    virtual void setInputModel(const pf::Dictionary& model);
    // The rules a stored model must meet as a whole, beyond each key's own check (values that
    // are valid alone but not together); nothing to refuse by default.
    virtual pf::Status checkStoredInputModel(const pf::Dictionary&) const { return {}; }
    // The current values of all keys, in key-set order (reading an unset bounded property stores
    // its default first, without its setter's reaction).
    pf::Dictionary inputModel() const;
    // The defaults of all keys, in key-set order.
    pf::Dictionary defaultInputModel() const;

    // "default" + the key with its first character in upper case; the processor must have it.
    std::string defaultKeyForKey(std::string_view key) const;
    pf::Value defaultValueForKey(std::string_view key) const;

    // Set keys to their defaults through their setters (checks and reactions run), in key-set
    // order; keys in `exceptKeys` keep their values.
    void resetInputModel() { resetInputModelExceptKeys({}); }
    // Virtual for processors whose keys depend on each other (a rectangle within a size that the
    // other keys set).
    virtual void resetInputModelExceptKeys(const std::vector<std::string>& exceptKeys);
    void resetValueForKey(std::string_view key);
};

// The input-model keys of a processor class, in one line in its body, in the order of the stored
// model. Each key is written once, where it is declared:
//   kMVDeclaredKeys  the keys the class declares itself, in declaration order: its bounded
//                    properties (PF_BOUNDED_PROPERTY, PF_BOUNDED_PROPERTY_CUSTOM_SETTER, a
//                    feature's QV_FORWARDED_BOUNDED_PROPERTY), its MV_PROPERTY_WITH_DEFAULT and
//                    MV_PROPERTY_WITH_DEFAULT_AND_REACTION properties and the keys it marks
//                    MV_STORED_KEY, less those it marks MV_NOT_STORED and those another entry
//                    of the list gives (a group of its own)
//   kMVBaseKeys      the input-model keys of the base class, in their order
//   MV_GROUP_KEYS(g) the keys declared after MV_KEY_GROUP(g), by the class or its bases (from
//                    the root down), in declaration order, less those marked MV_NOT_STORED: for a
//                    list that puts a base's keys between the class's own
//   "name"           a property that no member declaration names (one with hand-written
//                    accessors); naming a key a declaration names is refused
#define MV_INPUT_MODEL_PROPERTY_KEYS(...)                                                             \
public:                                                                                               \
    static const MVKeySet* inputModelPropertyKeys() {                                                 \
        static const MVKeySet keys =                                                                  \
            MVCheckedKeySet(MVKeySet{__VA_ARGS__}, staticClass(), pfSuper::inputModelPropertyKeys()); \
        return &keys;                                                                                 \
    }                                                                                                 \
    static const MVKeySet& serializableKeyPaths() {                                                   \
        return *inputModelPropertyKeys();                                                             \
    }                                                                                                 \
    const MVKeySet* classInputModelPropertyKeys() const override {                                    \
        return inputModelPropertyKeys();                                                              \
    }

// A stored key whose property is declared in another way (hand-written accessors registered in
// describe(), or a template base's): it takes its place among the class's declared keys here.
#define MV_STORED_KEY(name)                \
private:                                   \
    PF_DETAIL_MEMBER(pfStoredKey_##name) { \
        d.mark(kMVStoredKeyMark, #name);   \
    }                                      \
                                           \
public:

// Starts a group of declared keys, up to the next group or the end of the class (see
// MV_INPUT_MODEL_PROPERTY_KEYS); keys before any group are in none.
#define MV_KEY_GROUP(group)                \
private:                                   \
    PF_DETAIL_MEMBER(pfKeyGroup_##group) { \
        d.mark(kMVKeyGroupMark, #group);   \
    }                                      \
                                           \
public:

// In an input-model key list: the keys of a group (see MV_INPUT_MODEL_PROPERTY_KEYS).
#define MV_GROUP_KEYS(group) (std::string(kMVGroupKeysPrefix) + #group)

// A key the class declares (a bounded property, a property with a default) that its input model
// leaves out: what the key drives is not part of a stored step.
#define MV_NOT_STORED(name)                   \
private:                                      \
    PF_DETAIL_MEMBER(pfNotStoredKey_##name) { \
        d.mark(kMVNotStoredKeyMark, #name);   \
    }                                         \
                                              \
public:

// A processor class that changes its input even at the default input model.
#define MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL                 \
public:                                                            \
    static bool isPassthroughForDefaultInputModel() {              \
        return false;                                              \
    }                                                              \
    bool classIsPassthroughForDefaultInputModel() const override { \
        return isPassthroughForDefaultInputModel();                \
    }

// The default method of a stored input-model key `name`, readable by name as "default<Name>"
// and marked as the key's default.
#define MV_DETAIL_STORED_KEY_DEFAULT(Type, name, Name, defaultValue)                       \
public:                                                                                    \
    virtual Type default##Name() const {                                                   \
        return defaultValue;                                                               \
    }                                                                                      \
                                                                                           \
private:                                                                                   \
    PF_DETAIL_MEMBER(default##Name) {                                                      \
        d.property("default" #Name, &pfSelf::default##Name).mark(kMVStoredKeyMark, #name); \
    }                                                                                      \
                                                                                           \
public:

// An input-model property outside the bounded pattern (an enumeration, a point, a flag, an
// object): the stored keyed property with its default method, readable by name as
// "default<Name>". The field starts value-initialised; initialisers reset the input model.
#define MV_PROPERTY_WITH_DEFAULT(Type, name, Name, defaultValue) \
    PF_PROPERTY(Type, name, Name)                                \
    MV_DETAIL_STORED_KEY_DEFAULT(Type, name, Name, defaultValue)

// A stored keyed property whose setter reacts after storing (writes a program uniform, raises a
// flag): `name()`, `setName(value)` (a notifying change that stores, then runs the reaction given
// as the last arguments, which may read the stored value through `name()`).
#define MV_PROPERTY_WITH_REACTION(Type, name, Name, ...)   \
public:                                                    \
    const Type& name() const {                             \
        return pfField_##name;                             \
    }                                                      \
    virtual void set##Name(Type value) {                   \
        changeValue(#name, [&] {                           \
            pfField_##name = std::move(value);             \
            __VA_ARGS__;                                   \
        });                                                \
    }                                                      \
                                                           \
private:                                                   \
    Type pfField_##name{};                                 \
    PF_DETAIL_MEMBER(name) {                               \
        d.field(#name, &pfSelf::name, &pfSelf::set##Name); \
    }                                                      \
                                                           \
public:

// The same for an input-model key: with its default method, readable by name as "default<Name>".
#define MV_PROPERTY_WITH_DEFAULT_AND_REACTION(Type, name, Name, defaultValue, ...) \
    MV_PROPERTY_WITH_REACTION(Type, name, Name, __VA_ARGS__)                       \
    MV_DETAIL_STORED_KEY_DEFAULT(Type, name, Name, defaultValue)

// A key set as declared, checked for repeated names.
MVKeySet MVCheckedKeySet(MVKeySet keys);
// In an input-model key list: the keys the class declares itself, in declaration order (see
// MV_INPUT_MODEL_PROPERTY_KEYS).
inline constexpr const char* kMVDeclaredKeys = "(the keys the class declares)";
// In an input-model key list: the base class's input-model keys.
inline constexpr const char* kMVBaseKeys = "(the keys of the base class)";
// The marks (pf::Class::ownMarks) of stored keys beside the bounded properties' "bounded", and of
// declared keys left out of the input model.
inline constexpr const char* kMVStoredKeyMark = "stored";
inline constexpr const char* kMVNotStoredKeyMark = "notStored";
inline constexpr const char* kMVKeyGroupMark = "keyGroup";
inline constexpr const char* kMVGroupKeysPrefix = "(the keys of the group) ";
// The key set with kMVDeclaredKeys replaced by the keys `cls` declares, kMVBaseKeys by `baseKeys`
// and each MV_GROUP_KEYS by its group's keys, then checked: a key named by hand that `cls` or a
// base declares, a base marker without base keys, a group without keys, a key marked not stored
// that the class does not declare, and a repeated key each raise a parameter assertion.
MVKeySet MVCheckedKeySet(MVKeySet keys, const pf::Class& cls, const MVKeySet* baseKeys);
