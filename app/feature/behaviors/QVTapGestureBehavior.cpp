/*
 * Turns a tap of a fixed number of fingers into one delegate call with the position of each
 * finger. The factory checks its arguments, then hangs a disabled recognizer on the canvas; once
 * that is enabled, its action runs didTap, which collects the locations and passes them on. The
 * recognizer also holds the finger count, so setup must come before a count is read or a tap
 * handled.
 */
#include "app/feature/behaviors/QVTapGestureBehavior.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "platform/ui/input/TapGestureRecognizer.h"

std::shared_ptr<QVTapGestureBehavior> QVTapGestureBehavior::make(std::shared_ptr<MVView> mvView,
                                                                 unsigned numberOfTouches) {
    MVParameterAssert(numberOfTouches >= 1 && numberOfTouches <= 10, "Number of touches must be in the range [1, 10]");
    MVParameterAssert(mvView);
    auto behavior = std::make_shared<QVTapGestureBehavior>(Passkey());
    behavior->mvView_ = std::move(mvView);
    behavior->setupWithNumberOfTouches(numberOfTouches);
    return behavior;
}

// Runs after make_shared has returned, because shared_from_this needs an owner; mvView_ must be
// set by then too.
void QVTapGestureBehavior::setupWithNumberOfTouches(unsigned numberOfTouches) {
    tapRecognizer_ = pf::TapGestureRecognizer::make();
    // The recognizer runs the action only while the behaviour lives.
    tapRecognizer_->addTarget(shared_from_this(), [this](pf::GestureRecognizer& recognizer) { didTap(recognizer); });
    tapRecognizer_->setNumberOfTouchesRequired(static_cast<int>(numberOfTouches));
    // Disabled before it joins the canvas, so no tap arrives until it is switched on.
    tapRecognizer_->setEnabled(false);
    mvView_->addGestureRecognizer(tapRecognizer_);
}

unsigned QVTapGestureBehavior::numberOfTouches() const {
    return static_cast<unsigned>(tapRecognizer_->numberOfTouchesRequired());
}

std::shared_ptr<QVFeatureInteraction> QVTapGestureBehavior::interaction() const {
    return QVFeatureInteraction::make(0, {tapRecognizer_});
}

void QVTapGestureBehavior::didTap(pf::GestureRecognizer& recognizer) {
    if (recognizer.state() != pf::GestureRecognizerState::Recognized) return;
    // The locations are read by index up to the required count, so with fewer touches the
    // recognizer would be asked for one it does not have.
    MVAssert(recognizer.numberOfTouches() == numberOfTouches(),
             "Number of touches recognized by tap recognizer does not match the number of touches required");
    const std::vector<pf::Point> locations = tapLocationsInContentCoordinatesForRecognizer(recognizer);
    if (auto delegate = this->delegate()) delegate->tapBehavior(*this, locations);
}

std::vector<pf::Point> QVTapGestureBehavior::tapLocationsInContentCoordinatesForRecognizer(
    const pf::GestureRecognizer& recognizer) const {
    std::vector<pf::Point> locations;
    for (std::size_t i = 0; i < numberOfTouches(); ++i)
        locations.push_back(locationInContentCoordinatesOfTouch(i, recognizer));
    return locations;
}

pf::Point QVTapGestureBehavior::locationInContentCoordinatesOfTouch(std::size_t touch,
                                                                    const pf::GestureRecognizer& recognizer) const {
    // The touch is read in the content view and then scaled: (10, 20) at a scale factor of 2
    // becomes (20, 40).
    const auto view = mvView_->viewForContentCoordinates();
    return recognizer.locationOfTouch(touch, view.get()) * mvView_->contentScaleFactor();
}
