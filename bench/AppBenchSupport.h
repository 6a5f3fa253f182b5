#pragma once
// Shared by the benchmarks that run the whole application: ending one run so that the next starts
// from a fresh delegate, window and injector.
#include <memory>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/root/QVWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"

namespace appbench {

// Ends the application the way the platform does, takes its window down, lets the queued work
// drain and puts back the injector and GL context that were current before it launched.
inline void quitApplication(std::shared_ptr<QVAppDelegate>& delegate, const std::shared_ptr<pf::Injector>& previous) {
    delegate->applicationWillTerminate();
    if (auto window = delegate->window()) {
        window->setRootViewController(nullptr);
        window->setHidden(true);
    }
    delegate.reset();
    pf::RunLoop::main()->runUntilIdle();
    pf::Injector::setDefaultInjector(previous);
    MVGLContext::setCurrentContext(nullptr);
}

}  // namespace appbench
