#pragma once

// A behaviour with a drawer the user drags. Adopters are runtime objects whose class declares the
// key "drawerInteractionInProgress" and change it with changeValue, so that a mutex can observe it.
class QVDrawerBehavior {
public:
    virtual ~QVDrawerBehavior() = default;
    virtual bool isDrawerInteractionEnabled() const = 0;
    // Allows or forbids dragging the drawer.
    virtual void setDrawerInteractionEnabled(bool enabled) = 0;
    // True while the user drags the drawer.
    virtual bool isDrawerInteractionInProgress() const = 0;
};
