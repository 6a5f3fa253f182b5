/*
 * Keeps one process-wide map from names to transformers behind a reader-writer lock. Changes take
 * the lock exclusively and lookups share it; a lookup hands out its own shared_ptr, so the lock is
 * not held while the transformer runs. Lookup by property type only works out a name and then goes
 * through find.
 */
#include "platform/runtime/ValueTransformerRegistry.h"

#include <map>
#include <shared_mutex>

#include "platform/runtime/Class.h"

namespace pf {

namespace {
struct TransformerRegistry {
    std::shared_mutex mutex;
    std::map<std::string, std::shared_ptr<const ValueTransformer>, std::less<>> transformers;
};
TransformerRegistry& transformerRegistry() {
    // Never destroyed: models may be read or written until the very end of the process.
    static TransformerRegistry* r = new TransformerRegistry;
    return *r;
}
}  // namespace

// Registering null under a name removes the entry, so find never meets a stored null.
void ValueTransformerRegistry::set(std::string name, std::shared_ptr<const ValueTransformer> transformer) {
    auto& r = transformerRegistry();
    std::unique_lock lock(r.mutex);
    if (transformer)
        r.transformers.insert_or_assign(std::move(name), std::move(transformer));
    else
        r.transformers.erase(name);
}

void ValueTransformerRegistry::remove(std::string_view name) {
    auto& r = transformerRegistry();
    std::unique_lock lock(r.mutex);
    if (auto it = r.transformers.find(name); it != r.transformers.end()) r.transformers.erase(it);
}

std::shared_ptr<const ValueTransformer> ValueTransformerRegistry::find(std::string_view name) {
    auto& r = transformerRegistry();
    std::shared_lock lock(r.mutex);
    auto it = r.transformers.find(name);
    return it == r.transformers.end() ? nullptr : it->second;
}

std::shared_ptr<const ValueTransformer> ValueTransformerRegistry::findForType(const PropertyType& type) {
    // An array of objects gets null: its boxed type is Array, so isObjectReference() is false even
    // though objectClass is set.
    if (type.boxed == Value::Type::Struct) return find(type.encoding);
    if (type.isObjectReference()) return find(type.objectClass().name());
    return nullptr;
}

}  // namespace pf
