/*
 * Bundles the canvas state and the photo drawer state into a new object, passing on an absent one
 * as absent.
 */
#include "app/feature/model/QVNavigationState.h"

std::shared_ptr<QVNavigationState> QVNavigationState::navigationStateWithMVViewState(
    std::optional<MVViewNavigationState> mvViewState, std::shared_ptr<QVPhotoDrawerNavigationState> photoDrawerState) {
    auto state = std::make_shared<QVNavigationState>();
    state->setMvViewState(std::move(mvViewState));
    state->setPhotoDrawerState(std::move(photoDrawerState));
    return state;
}
