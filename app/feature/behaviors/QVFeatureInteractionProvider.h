#pragma once

#include <memory>

#include "app/feature/behaviors/QVFeatureInteraction.h"

// A behaviour that can own the canvas. Adopters are runtime objects whose class declares the key
// "interaction" (qv_describeInteraction below) and that change what interaction() answers only
// inside changeValue("interaction", ...), so that the switch re-applies it at once.
class QVFeatureInteractionProvider {
public:
    virtual ~QVFeatureInteractionProvider() = default;
    virtual std::shared_ptr<QVFeatureInteraction> interaction() const = 0;
    // The provider became the owner of the canvas.
    virtual void activateInteraction() {}
    // The provider stopped being the owner.
    virtual void resignInteraction() {}
};

// Declares the observable key "interaction" of a provider class, from its describe().
template <class T>
void qv_describeInteraction(pf::ClassDescription<T>& d) {
    d.property("interaction", [](const T& provider) { return provider.interaction(); });
}
