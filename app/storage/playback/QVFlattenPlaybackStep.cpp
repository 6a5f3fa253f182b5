/*
 * Supplies the fixed texts of a flatten step and an infinite cost, building the undo and redo
 * texts from the localized action name.
 */
#include "app/storage/playback/QVFlattenPlaybackStep.h"

#include <limits>

#include "app/storage/playback/QVPlaybackDescriptions.h"

std::string QVFlattenPlaybackStep::localizedActionDescription() {
    return qv_localizedPlaybackText("Flatten");
}

double QVFlattenPlaybackStep::playbackCost() const {
    // Stays infinite when finite costs are added, so the sum exceeds any finite threshold.
    return std::numeric_limits<double>::infinity();
}

std::optional<std::string> QVFlattenPlaybackStep::playbackUndoDescription() const {
    return qv_undoDescriptionForAction(localizedActionDescription());
}

std::optional<std::string> QVFlattenPlaybackStep::playbackRedoDescription() const {
    return qv_redoDescriptionForAction(localizedActionDescription());
}
