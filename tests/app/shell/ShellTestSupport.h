#pragma once

#include <memory>

#include "app/shell/launch/QVAppDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Window.h"

namespace qvtest {

// Ends a launched application's run as the process's end does, so that nothing of it stays in
// the test process: the delegate is told, a presented screen goes, the window lets its screens go
// and hides, and the queued work that this leaves runs. The delegate is released.
inline void endApplicationRun(std::shared_ptr<QVAppDelegate>& delegate) {
    if (!delegate) return;
    delegate->applicationWillTerminate();
    if (auto window = delegate->window()) {
        if (auto root = window->rootViewController(); root && root->presentedViewController())
            root->dismissViewController(false);
        pf::RunLoop::main()->runUntilIdle();
        window->setRootViewController(nullptr);
        window->setHidden(true);
    }
    delegate.reset();
    pf::RunLoop::main()->runUntilIdle();
}

}  // namespace qvtest
