#pragma once

#include <memory>
#include <string>

#include "app/shell/launch/QVAppDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"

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

// The button of a view's subtree that shows the title; none when no button does.
inline std::shared_ptr<pf::Button> buttonTitled(const pf::View& view, const std::string& title) {
    for (const auto& sub : view.subviews()) {
        if (auto button = std::dynamic_pointer_cast<pf::Button>(sub); button && button->currentTitle() == title)
            return button;
        if (auto found = buttonTitled(*sub, title)) return found;
    }
    return nullptr;
}

}  // namespace qvtest
