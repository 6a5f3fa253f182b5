#pragma once

// Shared by the benchmarks that open feature screens: the brushes subsystem's brush controls bound
// in the default injector while the object lives, as the application binds them, so that screens
// with a mask or brush items find their controls.
#include <memory>

#include "app/feature/screen/brushes/QVBrushControlFactory.h"
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"

namespace featurebench {

class BrushControlsInstalled {
public:
    BrushControlsInstalled() { pf::Injector::defaultInjector()->addModule(module_); }
    ~BrushControlsInstalled() { pf::Injector::defaultInjector()->removeModule(module_); }
    BrushControlsInstalled(const BrushControlsInstalled&) = delete;
    BrushControlsInstalled& operator=(const BrushControlsInstalled&) = delete;

private:
    class Module : public pf::InjectorModule {
    public:
        void configure() override { bind<QVBrushControlFactory>(std::make_shared<QVBrushControlFactoryImpl>()); }
    };
    std::shared_ptr<Module> module_ = std::make_shared<Module>();
};

}  // namespace featurebench
