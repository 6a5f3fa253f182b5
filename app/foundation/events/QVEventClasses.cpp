/*
 * Keeps the fixed list of event classes and finds a class in it by name. The lookup walks the same
 * list that all() hands out, so a class left out of the list cannot be found by name even though
 * its events can still be created.
 */
#include "app/foundation/events/QVEventClasses.h"

#include <string>

#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVDeviceTokenReceivedEvent.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVHelpRemoteResourcesPrefetchEvent.h"
#include "app/foundation/events/QVImageEvent.h"
#include "app/foundation/events/QVKeyProjectEvent.h"
#include "app/foundation/events/QVOpenURLRequestedEvent.h"
#include "app/foundation/events/QVPrintEvent.h"
#include "app/foundation/events/QVProjectEvent.h"
#include "app/foundation/events/QVPushNotificationEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/events/QVSliderAttachedEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/events/QVWindowLifecycleEvent.h"
#include "platform/runtime/RuntimeError.h"

const std::vector<const pf::Class*>& QVEventClasses::all() {
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. Subclasses have entries of their own beside their base, as
    // QVDeviceTokenReceivedEvent has beside QVAppLifecycleEvent, because a name matches one class
    // exactly and not its descendants.
    static const std::vector<const pf::Class*> classes{
        &QVScreenEvent::staticClass(),
        &QVButtonPressedEvent::staticClass(),
        &QVGestureEvent::staticClass(),
        &QVVisibilityChangedEvent::staticClass(),
        &QVValueAdjustedEvent::staticClass(),
        &QVValueAdjustedRawEvent::staticClass(),
        &QVSliderAttachedEvent::staticClass(),
        &QVAppLifecycleEvent::staticClass(),
        &QVDeviceTokenReceivedEvent::staticClass(),
        &QVPushNotificationEvent::staticClass(),
        &QVOpenURLRequestedEvent::staticClass(),
        &QVWindowLifecycleEvent::staticClass(),
        &QVFrameBufferSizeChangeEvent::staticClass(),
        &QVImageEvent::staticClass(),
        &QVProjectEvent::staticClass(),
        &QVKeyProjectEvent::staticClass(),
        &QVShareEvent::staticClass(),
        &QVPrintEvent::staticClass(),
        &QVHelpRemoteResourcesPrefetchEvent::staticClass(),
    };
    return classes;
}

pf::Result<const pf::Class*> QVEventClasses::classNamed(std::string_view name) {
    // Answered ahead of the search because the root class is not in all(); code that walks the
    // list will not meet it.
    if (name == "NSObject") return &pf::Object::staticClass();
    // Compares whole names with regard to case, so an empty or partial name falls through to the
    // error.
    for (const pf::Class* cls : all())
        if (cls->name() == name) return cls;
    return pf::runtimeError(pf::RuntimeErrorCode::UnknownClass, "No event class is named " + std::string(name));
}
