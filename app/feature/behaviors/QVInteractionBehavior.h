#pragma once

#include <memory>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "platform/runtime/ClassDescription.h"

class MVView;

// Switches the canvas between interaction providers: the default provider (the feature screen)
// owns it while no behaviour is active; an active behaviour's interaction replaces the default one
// and the previous owner is told to resign. The switch only enables and disables recognizers; each
// provider adds its own to the canvas once. The enforced navigation mode restricts whatever the
// providers ask. Main thread only.
class QVInteractionBehavior : public pf::Object {
    PF_CLASS(QVInteractionBehavior, pf::Object)
public:
    // The default provider is held weakly; its interaction is applied at once.
    static std::shared_ptr<QVInteractionBehavior> make(
        std::shared_ptr<MVView> mvView,
        const std::shared_ptr<QVFeatureInteractionProvider>& defaultInteractionProvider);

    QVInteractionBehavior() = default;

    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    void setMvView(std::shared_ptr<MVView> mvView) { mvView_ = std::move(mvView); }

    std::shared_ptr<QVFeatureInteractionProvider> defaultInteractionProvider() const {
        return defaultInteractionProvider_.lock();
    }
    // Observes the provider's interaction (with an initial call) for as long as the switch lives.
    void setDefaultInteractionProvider(const std::shared_ptr<QVFeatureInteractionProvider>& provider);

    const std::shared_ptr<QVFeatureInteractionProvider>& activeBehavior() const { return activeBehavior_; }
    void setActiveBehavior(const std::shared_ptr<QVFeatureInteractionProvider>& behavior);

    const std::shared_ptr<QVFeatureInteraction>& activeInteraction() const { return activeInteraction_; }
    // Deactivates the current interaction and activates the new one, also when they are the same.
    void setActiveInteraction(const std::shared_ptr<QVFeatureInteraction>& interaction);

    // Applies the interaction to the canvas (nil: mode 0 restricted, nothing else).
    void activateInteraction(const std::shared_ptr<QVFeatureInteraction>& interaction);
    // Disables the interaction's recognizers.
    void deactivateInteraction(const std::shared_ptr<QVFeatureInteraction>& interaction);

    // "activeBehavior" is observable (the value is the behaviour as an object).
    static void describe(pf::ClassDescription<QVInteractionBehavior>& d);

    // The mode applied for a wanted one under the enforced mode.
    unsigned enforcedNavigationModeForMode(unsigned mode) const;
    unsigned enforcedNavigationMode() const { return enforcedNavigationMode_; }
    void setEnforcedNavigationMode(unsigned mode);

private:
    // The provider as the runtime object whose "interaction" is observed.
    static pf::Object& observable(const std::shared_ptr<QVFeatureInteractionProvider>& provider);
    pf::Observation observeInteraction(const std::shared_ptr<QVFeatureInteractionProvider>& provider,
                                       bool onlyWithoutActiveBehavior);

    std::shared_ptr<MVView> mvView_;
    std::weak_ptr<QVFeatureInteractionProvider> defaultInteractionProvider_;
    std::shared_ptr<QVFeatureInteraction> activeInteraction_;
    std::shared_ptr<QVFeatureInteractionProvider> activeBehavior_;
    unsigned enforcedNavigationMode_ = 0;
    pf::Observation defaultObservation_;
    pf::Observation activeObservation_;
};
