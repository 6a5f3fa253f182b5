#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Object.h"

namespace pf {

// The platform's values.
enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

// One button of an alert or action sheet: its title, its look and what it does once the alert has
// gone.
class AlertAction : public Object {
public:
    using Handler = std::function<void(AlertAction& action)>;

    static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, Handler handler = {});
    AlertAction(std::string title, AlertActionStyle style, Handler handler);

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Runs the handler (nothing without one).
    void perform();

    // Told when the enabled flag changes (the alert's button follows it).
    void setEnabledObserver(std::function<void()> observer) { enabledObserver_ = std::move(observer); }

private:
    std::string title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
    std::function<void()> enabledObserver_;
};

}  // namespace pf
