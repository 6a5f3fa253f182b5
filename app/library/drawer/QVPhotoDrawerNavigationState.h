#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/ClassDescription.h"

// The photo drawer's album stack, carried from one screen to the next so that the drawer reopens
// where the user left it: the grid levels above the album list, bottom first, each given by the
// album providers it shows (objects adopting QVAssetCollectionProvider).
class QVPhotoDrawerNavigationState : public pf::Object {
    PF_CLASS(QVPhotoDrawerNavigationState, pf::Object)
public:
    using ProvidersLevel = std::vector<std::shared_ptr<pf::Object>>;
    using ProvidersStack = std::vector<ProvidersLevel>;

    QVPhotoDrawerNavigationState() = default;

    static std::shared_ptr<QVPhotoDrawerNavigationState> navigationStateWithProvidersStack(ProvidersStack stack);
    // One level over the camera roll alone.
    static std::shared_ptr<QVPhotoDrawerNavigationState> defaultNavigationState();

    const ProvidersStack& providersStack() const { return providersStack_; }
    void setProvidersStack(ProvidersStack stack) { providersStack_ = std::move(stack); }

private:
    ProvidersStack providersStack_;
};
