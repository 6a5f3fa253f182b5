#pragma once

#include <memory>
#include <optional>

#include "MVEngine/view/MVViewNavigationState.h"
#include "platform/runtime/ClassDescription.h"

class QVPhotoDrawerNavigationState;

// What a feature screen starts from, handed over by the main screen: the canvas's zoom and offset
// and the photo drawer's album stack. Either may be absent (a canvas not yet set up, a screen
// without a photo drawer).
class QVNavigationState : public pf::Object {
    PF_CLASS(QVNavigationState, pf::Object)
public:
    static std::shared_ptr<QVNavigationState> navigationStateWithMVViewState(
        std::optional<MVViewNavigationState> mvViewState,
        std::shared_ptr<QVPhotoDrawerNavigationState> photoDrawerState);

    const std::optional<MVViewNavigationState>& mvViewState() const { return mvViewState_; }
    void setMvViewState(std::optional<MVViewNavigationState> state) { mvViewState_ = std::move(state); }
    const std::shared_ptr<QVPhotoDrawerNavigationState>& photoDrawerState() const { return photoDrawerState_; }
    void setPhotoDrawerState(std::shared_ptr<QVPhotoDrawerNavigationState> state) {
        photoDrawerState_ = std::move(state);
    }

private:
    std::optional<MVViewNavigationState> mvViewState_;
    std::shared_ptr<QVPhotoDrawerNavigationState> photoDrawerState_;
};
