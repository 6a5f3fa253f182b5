#include "platform/runtime/Class.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/ValidatedSetting.h"

namespace pf {

Class::Class(std::string name, const Class* superclass) : name_(std::move(name)), superclass_(superclass) {
    if (!superclass_) return;
    // A subclass starts from its base's tables (the base's entries live as long as the base).
    properties_ = superclass_->properties_;
    ordered_ = superclass_->ordered_;
    handlers_ = superclass_->handlers_;
    dependencies_ = superclass_->dependencies_;
    requirements_ = superclass_->requirements_;
    json_ = superclass_->json_;
}

bool Class::isSubclassOf(const Class& other) const {
    for (const Class* c = this; c; c = c->superclass_)
        if (c == &other) return true;
    return false;
}

bool Class::hasOwnMark(std::string_view kind, std::string_view name) const {
    return std::any_of(marks_.begin(), marks_.end(),
                       [&](const Mark& mark) { return mark.kind == kind && mark.name == name; });
}

const Property* Class::property(std::string_view name) const {
    auto p = properties_.find(name);
    return p ? *p : nullptr;
}

const Handler* Class::handler(std::string_view name) const {
    auto h = handlers_.find(name);
    return h ? *h : nullptr;
}

const std::vector<std::string>* Class::keysAffectedBy(std::string_view key) const {
    if (affected_.empty()) return nullptr;
    return affected_.find(key);
}

Result<std::shared_ptr<Object>> Class::makeWithArguments(const Array& arguments) const {
    if (!initializer_)
        return runtimeError(RuntimeErrorCode::NoInitializer, "Class " + name_ + " declares no initializer with arguments");
    if (arguments.size() != initializerArity_)
        return runtimeError(RuntimeErrorCode::InvalidArguments,
                            "The initializer of " + name_ + " takes " + std::to_string(initializerArity_) +
                                " arguments, not " + std::to_string(arguments.size()));
    return initializer_(arguments);
}

void Class::addProperty(Property property) {
    auto owned = std::make_unique<Property>(std::move(property));
    const Property* p = owned.get();
    if (auto existing = properties_.find(p->name)) {
        // A redeclaration (an override of a base's property) keeps the base's position, and a
        // field stays a field, now stored through the new setter when it has one.
        if ((*existing)->isField() && !owned->isField()) owned->store = owned->set ? owned->set : (*existing)->store;
        std::replace(ordered_.begin(), ordered_.end(), *existing, p);
        *existing = p;
    } else {
        properties_.set(p->name, p);
        ordered_.push_back(p);
    }
    ownProperties_.push_back(std::move(owned));
}

namespace {
std::mutex& validatedSettingMutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<const Property*>& validatedSetting() {
    static auto* properties = new std::set<const Property*>();
    return *properties;
}
}  // namespace

void validateWhenSetByName(const Class& cls, std::string_view name) {
    const Property* property = cls.property(name);
    if (!property) throw std::logic_error("no property " + std::string(name) + " of " + cls.name() + " to validate");
    std::lock_guard lock(validatedSettingMutex());
    validatedSetting().insert(property);
}

// Whether setting the property by name runs its own check first (Object::setValueForKey).
bool propertyIsValidatedWhenSet(const Property* property) {
    std::lock_guard lock(validatedSettingMutex());
    return validatedSetting().count(property) != 0;
}

void Class::setValidator(std::string_view name, std::function<Status(const Object&, const Value&)> validate) {
    for (auto& p : ownProperties_)
        if (p->name == name) {
            p->validate = std::move(validate);
            return;
        }
    throw std::logic_error("validator for undeclared property " + std::string(name) + " of " + name_);
}

void Class::addHandler(Handler handler) {
    auto owned = std::make_unique<Handler>(std::move(handler));
    handlers_.set(owned->name, owned.get());
    ownHandlers_.push_back(std::move(owned));
}

void Class::addDependentKey(std::string key, std::vector<std::string> dependencies) {
    if (!dependencies_.find(key)) dependencies_.set(key, {});
    auto& deps = *dependencies_.find(key);
    for (auto& d : dependencies)
        if (std::find(deps.begin(), deps.end(), d) == deps.end()) deps.push_back(std::move(d));
}

void Class::addRequirement(Requirement requirement) {
    auto owned = std::make_unique<Requirement>(std::move(requirement));
    auto it = std::find_if(requirements_.begin(), requirements_.end(),
                           [&](const Requirement* r) { return r->name == owned->name; });
    if (it != requirements_.end())
        *it = owned.get();
    else
        requirements_.push_back(owned.get());
    ownRequirements_.push_back(std::move(owned));
}

void Class::setInitializer(std::size_t arity, std::function<Result<std::shared_ptr<Object>>(const Array&)> initializer) {
    initializerArity_ = arity;
    initializer_ = std::move(initializer);
}

void Class::finish() {
    // A JSON mapping that names a property the class does not have is a slip of its description.
    auto checkMapped = [this](std::string_view property, const auto&) {
        if (!properties_.find(property))
            throw std::logic_error("the JSON mapping of " + name_ + " names no property \"" + std::string(property) + "\"");
    };
    json_.keys.forEach(checkMapped);
    json_.transformers.forEach(checkMapped);

    fields_.clear();
    for (const Property* p : ordered_)
        if (p->isField()) fields_.push_back(p);

    // Invert "derived depends on keys" into "key affects derived keys", following chains of
    // derived keys (a key that depends on a derived key is affected by what that one depends on).
    affected_ = {};
    NameTable<std::vector<std::string>> direct;
    dependencies_.forEach([&](std::string_view derived, const std::vector<std::string>& deps) {
        for (const auto& d : deps) {
            if (!direct.find(d)) direct.set(d, {});
            direct.find(d)->emplace_back(derived);
        }
    });
    direct.forEach([&](std::string_view key, const std::vector<std::string>& firstLevel) {
        std::vector<std::string> reached;
        std::vector<std::string> queue(firstLevel.rbegin(), firstLevel.rend());
        while (!queue.empty()) {
            std::string k = std::move(queue.back());
            queue.pop_back();
            if (k == key || std::find(reached.begin(), reached.end(), k) != reached.end()) continue;
            if (auto next = direct.find(k)) queue.insert(queue.end(), next->rbegin(), next->rend());
            reached.push_back(std::move(k));
        }
        if (!reached.empty()) affected_.set(key, std::move(reached));
    });
}

} // namespace pf
