/*
 * Filters an event's touches by the address of their view or window, keeping their order; the list
 * is empty when none match.
 */
#include "platform/ui/input/Event.h"

#include "platform/ui/views/Window.h"

namespace pf {

TouchList Event::touchesForView(const View* view) const {
    TouchList out;
    for (const auto& t : touches_)
        if (t->view().get() == view) out.push_back(t);
    return out;
}

TouchList Event::touchesForWindow(const Window* window) const {
    TouchList out;
    for (const auto& t : touches_)
        if (t->window().get() == window) out.push_back(t);
    return out;
}

}  // namespace pf
