#pragma once

#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/runtime/Class.h"

// The classes of the bus events, as models and stored data may name them (tool-tip signals name
// the event classes they observe). A name is looked up only among these classes: a class that the
// runtime knows for another purpose is not an event class, whatever its name.
class QVEventClasses {
public:
    // Every event class of the application, in a fixed order.
    static const std::vector<const pf::Class*>& all();
    // The event class of that name; an error for any other name. "NSObject" names the root class,
    // which observes every event.
    static pf::Result<const pf::Class*> classNamed(std::string_view name);
};
