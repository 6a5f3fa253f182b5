/*
 * Holds one life-cycle step as a plain number, which subclasses may fix by overriding the getter;
 * names and descriptions are derived from it on request.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/ClassDescription.h"

// The application's life cycle, as the application delegate and the main screen report it.
class QVAppLifecycleEvent : public pf::Object {
    PF_CLASS(QVAppLifecycleEvent, pf::Object)
public:
    // The values index the name table in the source file, so a new one belongs at the end, with
    // its name.
    enum : std::uint64_t {
        DidEnterBackground = 0,
        WillEnterForeground,
        DidBecomeActive,
        DidReceiveMemoryWarning,
        DeviceTokenReceived,
        TraitCollectionChanged,
        DidFinishLaunching,
        WillTerminate
    };

    static std::shared_ptr<QVAppLifecycleEvent> event(std::uint64_t type);

    // Overridden by QVDeviceTokenReceivedEvent, where a value passed to setType therefore has no
    // visible effect.
    virtual std::uint64_t type() const { return type_; }
    void setType(std::uint64_t type) { type_ = type; }
    std::optional<std::string> typeName() const;
    std::string description() const override;

    static void describe(pf::ClassDescription<QVAppLifecycleEvent>& d) {
        d.property("type", &QVAppLifecycleEvent::type, &QVAppLifecycleEvent::setType);
    }

private:
    // An event whose type was never set reads as DidEnterBackground.
    std::uint64_t type_ = 0;
};
