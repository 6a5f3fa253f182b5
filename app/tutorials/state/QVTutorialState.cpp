/*
 * Holds the active tutorial and its slide, and calls observers that it references only weakly.
 */
#include "app/tutorials/state/QVTutorialState.h"

void QVTutorialState::setActiveTutorial(QVTutorialModelPtr tutorial) {
    // With no tutorial held, the slide is reset even if none is set again, but observers are then
    // not told.
    const bool changed = !activeTutorial_ || !qv_tutorialsEqual(activeTutorial_, tutorial);
    if (changed) currentSlideIndex_ = 0;
    const bool notify = !qv_tutorialsEqual(activeTutorial_, tutorial);
    activeTutorial_ = std::move(tutorial);
    if (!notify) return;
    // Observers may add or end observations meanwhile.
    std::vector<std::shared_ptr<Observer>> live;
    for (const auto& weak : observers_)
        if (auto observer = weak.lock()) live.push_back(std::move(observer));
    std::erase_if(observers_, [](const std::weak_ptr<Observer>& weak) { return weak.expired(); });
    // Observers get a copy, since one of them may set another tutorial during the loop.
    const auto current = activeTutorial_;
    for (const auto& observer : live) (*observer)(current);
}

QVTutorialState::Observation QVTutorialState::observeActiveTutorialWithInitial(Observer observer) {
    if (!observer) return nullptr;
    auto holder = std::make_shared<Observer>(std::move(observer));
    // The list stores a weak reference, so the returned handle alone keeps the observer alive.
    observers_.push_back(holder);
    (*holder)(activeTutorial_);
    return holder;
}
