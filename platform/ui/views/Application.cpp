#include "platform/ui/views/Application.h"

#include <stdexcept>

namespace pf {

Application& Application::shared() {
    static Application application;
    return application;
}

void Application::beginIgnoringInteractionEvents() {
    ++ignoring_;
}

void Application::endIgnoringInteractionEvents() {
    if (ignoring_ == 0) throw std::logic_error("Application: interaction events are not being ignored");
    --ignoring_;
}

Application::IgnoringScope::IgnoringScope() {
    Application::shared().beginIgnoringInteractionEvents();
}

Application::IgnoringScope::~IgnoringScope() {
    // A holder's end cannot be unbalanced; someone else's extra end must not throw from here.
    auto& application = Application::shared();
    if (application.ignoring_ > 0) --application.ignoring_;
}

std::unique_ptr<Application::IgnoringScope> Application::ignoreInteractionEvents() {
    return std::make_unique<IgnoringScope>();
}

}  // namespace pf
