#pragma once

#include <memory>

namespace pf {
class ViewController;
}

// What a deep-link handler may act on: the controller on top, held weakly so that it reads as
// none once that controller is gone. Made anew for every question.
class QVApplicationContext {
public:
    explicit QVApplicationContext(const std::shared_ptr<pf::ViewController>& activeViewController)
        : activeViewController_(activeViewController) {}
    static std::shared_ptr<QVApplicationContext> applicationContextWithActiveViewController(
        const std::shared_ptr<pf::ViewController>& activeViewController) {
        return std::make_shared<QVApplicationContext>(activeViewController);
    }

    std::shared_ptr<pf::ViewController> activeViewController() const { return activeViewController_.lock(); }

private:
    std::weak_ptr<pf::ViewController> activeViewController_;
};
