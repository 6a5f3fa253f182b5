#pragma once

#include <string>

#include "app/storage/playback/QVPlaybackStep.h"

// The screen's flatten of its result into its input. It costs infinitely much, so a snapshot
// always follows it; its texts come from the "Flatten" action whatever was stored.
class QVFlattenPlaybackStep : public QVPlaybackStep {
    PF_CLASS(QVFlattenPlaybackStep, QVPlaybackStep)
public:
    static std::string localizedActionDescription();
    double playbackCost() const override;
    std::optional<std::string> playbackUndoDescription() const override;
    std::optional<std::string> playbackRedoDescription() const override;
};
