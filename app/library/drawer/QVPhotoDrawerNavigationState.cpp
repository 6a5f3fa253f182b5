/*
 * Builds album stacks for the photo drawer to restore, either from given levels or as the default.
 */
#include "app/library/drawer/QVPhotoDrawerNavigationState.h"

#include "app/library/collections/QVPhotosAssetCollectionProvider.h"

std::shared_ptr<QVPhotoDrawerNavigationState> QVPhotoDrawerNavigationState::navigationStateWithProvidersStack(
    ProvidersStack stack) {
    auto state = std::make_shared<QVPhotoDrawerNavigationState>();
    state->setProvidersStack(std::move(stack));
    return state;
}

std::shared_ptr<QVPhotoDrawerNavigationState> QVPhotoDrawerNavigationState::defaultNavigationState() {
    // The outer braces make the stack and the inner ones its single level.
    return navigationStateWithProvidersStack({{QVPhotosAssetCollectionProvider::providerWithCameraRoll()}});
}
