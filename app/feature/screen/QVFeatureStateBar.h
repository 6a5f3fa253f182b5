#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/Observation.h"

class QVFeatureViewController;
class QVStateBarHidingBehavior;

// The state bar of a feature screen: which of its buttons show and whether they are enabled
// (compare while there is something to compare with, flatten once the processor changed the
// photo, undo and redo with the history), what a press and the compare button's touches do, and
// the behaviour that hides the bar while strokes run under it.
//
// The screen owns it and stays the bar's delegate (it hands each call on here); the actions a
// press leads to (undoState, flattenPressed, trashPressed, ...) and the hidden items stay the
// screen's, for subclasses to override. Main thread only.
class QVFeatureStateBar {
public:
    explicit QVFeatureStateBar(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureStateBar(const QVFeatureStateBar&) = delete;
    QVFeatureStateBar& operator=(const QVFeatureStateBar&) = delete;

    void createListeners();
    void createHidingBehavior();
    const std::shared_ptr<QVStateBarHidingBehavior>& hidingBehavior() const { return hidingBehavior_; }

    // Nothing for a hidden type; otherwise enables or disables the item, then shows it.
    void showItem(std::uint64_t item, bool enabled);
    void hideItem(std::uint64_t item);
    void updateUndoRedoButtons();

    void itemPressed(std::uint64_t item);
    // Holding compare shows the original.
    void itemTouchedDown(std::uint64_t item);
    void itemTouchedUp(std::uint64_t item);

private:
    QVFeatureViewController& screen_;
    std::shared_ptr<QVStateBarHidingBehavior> hidingBehavior_;
    std::vector<pf::Observation> observations_;
};
