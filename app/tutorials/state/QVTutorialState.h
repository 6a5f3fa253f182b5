#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/tutorials/catalog/QVTutorialsCatalog.h"

// The state of tutorial mode for the whole run: the tutorial the user practises (none when
// tutorial mode is off) and the slide at which it reopens. Not stored: after a restart tutorial mode
// is off. Setting a tutorial that differs from the one held (field by field) first resets the slide
// to 0; setting an equal one keeps it. Observers run synchronously on the main thread, after each
// change of the tutorial to one that is not equal to the old one. Main thread only.
class QVTutorialState {
public:
    using Observer = std::function<void(const QVTutorialModelPtr& activeTutorial)>;
    // Observation ends when the handle goes.
    using Observation = std::shared_ptr<void>;

    const QVTutorialModelPtr& activeTutorial() const { return activeTutorial_; }
    void setActiveTutorial(QVTutorialModelPtr tutorial);
    std::uint64_t currentSlideIndex() const { return currentSlideIndex_; }
    void setCurrentSlideIndex(std::uint64_t index) { currentSlideIndex_ = index; }

    // The block runs at once with the current tutorial, then after every change.
    [[nodiscard]] Observation observeActiveTutorialWithInitial(Observer observer);

private:
    QVTutorialModelPtr activeTutorial_;
    std::uint64_t currentSlideIndex_ = 0;
    std::vector<std::weak_ptr<Observer>> observers_;
};
