#pragma once

#include <memory>

namespace pf {

// The application object of the toolkit: what the whole application shares about its input.
// Main thread only.
class Application {
public:
    static Application& shared();

    // While interaction events are ignored, windows start tracking no new touch; touches that were
    // already down go on to their end, so that no control is left half pressed. Calls nest: each
    // begin needs its end; ending more often than beginning is a programming error.
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return ignoring_ > 0; }

    // A begin whose end comes when the returned handle goes (or is reset), whatever path the
    // holder takes; transitions hold one so that a transition that never completes cannot leave
    // the application deaf.
    class IgnoringScope {
    public:
        IgnoringScope();
        ~IgnoringScope();
        IgnoringScope(const IgnoringScope&) = delete;
        IgnoringScope& operator=(const IgnoringScope&) = delete;
    };
    [[nodiscard]] std::unique_ptr<IgnoringScope> ignoreInteractionEvents();

private:
    Application() = default;
    int ignoring_ = 0;
};

}  // namespace pf
