/*
 * Decides whose interaction drives the canvas and applies it. The default and the active provider
 * are watched through separate observations that both end in setActiveInteraction. The default
 * provider's observation stays in place while a behaviour is active, but its callbacks are dropped
 * then, so its interaction is read afresh when the behaviour leaves. The wanted navigation mode
 * passes through enforcedNavigationModeForMode on its way to the canvas.
 */
#include "app/feature/behaviors/QVInteractionBehavior.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/ui/input/GestureRecognizer.h"

std::shared_ptr<QVInteractionBehavior> QVInteractionBehavior::make(
    std::shared_ptr<MVView> mvView, const std::shared_ptr<QVFeatureInteractionProvider>& defaultInteractionProvider) {
    auto behavior = std::make_shared<QVInteractionBehavior>();
    // The view goes in before the provider: the observation's initial call applies the
    // interaction, and without a view activateInteraction would return early.
    behavior->mvView_ = std::move(mvView);
    behavior->setDefaultInteractionProvider(defaultInteractionProvider);
    return behavior;
}

pf::Object& QVInteractionBehavior::observable(const std::shared_ptr<QVFeatureInteractionProvider>& provider) {
    auto* object = dynamic_cast<pf::Object*>(provider.get());
    MVParameterAssert(object, "An interaction provider must be an observable object");
    return *object;
}

pf::Observation QVInteractionBehavior::observeInteraction(const std::shared_ptr<QVFeatureInteractionProvider>& provider,
                                                          bool onlyWithoutActiveBehavior) {
    // The block holds the behaviour weakly, because the behaviour stores the returned observation
    // and a strong capture could keep it alive through its own member.
    std::weak_ptr<QVInteractionBehavior> weak = std::static_pointer_cast<QVInteractionBehavior>(shared_from_this());
    return qv_observeWithInitial(observable(provider), "interaction",
                                 [weak, onlyWithoutActiveBehavior](const pf::Value&, const pf::Value& value) {
                                     auto self = weak.lock();
                                     if (!self) return;
                                     if (onlyWithoutActiveBehavior && self->activeBehavior_) return;
                                     self->setActiveInteraction(value.objectAs<QVFeatureInteraction>());
                                 });
}

void QVInteractionBehavior::setDefaultInteractionProvider(
    const std::shared_ptr<QVFeatureInteractionProvider>& provider) {
    defaultObservation_.remove();
    defaultInteractionProvider_ = provider;
    if (provider) defaultObservation_ = observeInteraction(provider, true);
}

void QVInteractionBehavior::describe(pf::ClassDescription<QVInteractionBehavior>& d) {
    d.property("activeBehavior", [](const QVInteractionBehavior& b) {
        return std::dynamic_pointer_cast<pf::Object>(b.activeBehavior());
    });
}

void QVInteractionBehavior::setActiveBehavior(const std::shared_ptr<QVFeatureInteractionProvider>& behavior) {
    if (behavior == activeBehavior_) return;
    // Leaving the old owner.
    if (activeBehavior_) {
        // Observation ends before the resignation, so an interaction the old owner changes while
        // resigning isn't applied.
        activeObservation_.remove();
        activeBehavior_->resignInteraction();
    } else if (auto provider = defaultInteractionProvider()) {
        provider->resignInteraction();
    }
    changeValue("activeBehavior", [&] { activeBehavior_ = behavior; });
    if (behavior) {
        // Activation comes first, so the observation's initial call reads the interaction as
        // activation left it.
        behavior->activateInteraction();
        activeObservation_ = observeInteraction(behavior, false);
    } else {
        auto provider = defaultInteractionProvider();
        if (provider) provider->activateInteraction();
        setActiveInteraction(provider ? provider->interaction() : nullptr);
    }
}

void QVInteractionBehavior::setActiveInteraction(const std::shared_ptr<QVFeatureInteraction>& interaction) {
    // Disabling comes first: a recognizer found in both interactions ends up enabled, while the
    // reverse order would leave it off.
    deactivateInteraction(activeInteraction_);
    activeInteraction_ = interaction;
    activateInteraction(interaction);
}

void QVInteractionBehavior::activateInteraction(const std::shared_ptr<QVFeatureInteraction>& interaction) {
    if (!mvView_) return;
    mvView_->setNavigationMode(enforcedNavigationModeForMode(interaction ? interaction->navigationMode() : 0));
    if (interaction)
        for (const auto& recognizer : interaction->gestureRecognizers())
            if (recognizer) recognizer->setEnabled(true);
    mvView_->setTouchDelegate(interaction ? interaction->touchDelegate() : nullptr);
    mvView_->setForwardTouchesToDelegate(interaction && interaction->forwardsMVViewTouches());
}

void QVInteractionBehavior::deactivateInteraction(const std::shared_ptr<QVFeatureInteraction>& interaction) {
    if (!interaction) return;
    for (const auto& recognizer : interaction->gestureRecognizers())
        if (recognizer) recognizer->setEnabled(false);
}

unsigned QVInteractionBehavior::enforcedNavigationModeForMode(unsigned mode) const {
    // Under 2, a wanted 1 becomes 2 and 4 stays 4; under 3, 0 and 1 become 3 while 2 and 4 stay.
    // Enforced values from 4 up give 4 whatever is wanted.
    switch (enforcedNavigationMode_) {
        case 0:
            return mode;
        case 1:
            return mode == 0 ? 1 : mode;
        case 2:
            return mode == 4 ? 4 : 2;
        case 3:
            return mode == 2 || mode == 4 ? mode : 3;
        default:
            return 4;
    }
}

void QVInteractionBehavior::setEnforcedNavigationMode(unsigned mode) {
    enforcedNavigationMode_ = mode;
    // Starts from the mode the interaction wants, not from the one last applied, so going from an
    // enforced 4 back to 0 restores a wanted 1.
    if (mvView_)
        mvView_->setNavigationMode(
            enforcedNavigationModeForMode(activeInteraction_ ? activeInteraction_->navigationMode() : 0));
}
