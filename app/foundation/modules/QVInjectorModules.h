#pragma once

#include <memory>
#include <vector>

namespace pf {
class Injector;
class InjectorModule;
}  // namespace pf

// Adding and removing modules while the application runs (screens add their QVFeatureModule while
// they are up). Adding configures the module and merges its bindings over those in force;
// removing deletes every key the module bound, whoever's binding is under the key by then, and
// does nothing for a module that is not in the injector. Lists go in list order.
void qv_addModule(pf::Injector& injector, const std::shared_ptr<pf::InjectorModule>& module);
void qv_addModules(pf::Injector& injector, const std::vector<std::shared_ptr<pf::InjectorModule>>& modules);
void qv_removeModule(pf::Injector& injector, const std::shared_ptr<pf::InjectorModule>& module);
void qv_removeModules(pf::Injector& injector, const std::vector<std::shared_ptr<pf::InjectorModule>>& modules);

// New modules of the application's default injector in the order the launch installs them, so
// that a key bound twice keeps the later binding: default, import, camera, storage, analytics,
// settings, sessions, tutorials, JSON, deep linking, help and push notifications.
std::vector<std::shared_ptr<pf::InjectorModule>> qv_defaultInjectorModules();
