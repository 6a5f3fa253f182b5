/*
 * Stores a module's bindings as a list with one entry per key, where binding a key again replaces
 * the earlier binding.
 */
#include "platform/runtime/InjectorModule.h"

#include <algorithm>

namespace pf {

void InjectorModule::add(std::type_index key, std::shared_ptr<detail::InjectorBinding> binding) {
    auto it = std::find_if(bindings_.begin(), bindings_.end(), [&](const auto& b) { return b.first == key; });
    if (it != bindings_.end())
        it->second = std::move(binding);
    else
        bindings_.emplace_back(key, std::move(binding));
}

} // namespace pf
