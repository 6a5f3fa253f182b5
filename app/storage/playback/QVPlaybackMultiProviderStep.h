#pragma once

#include <memory>
#include <string>

#include "app/storage/playback/QVPlaybackStep.h"

// A provider's step with the name of the provider that pushed it. Its cost, texts and answers are
// the inner step's. Stored flat: "providerName", "class" (the inner step's class) and then every
// entry of the inner step's stored form.
class QVPlaybackMultiProviderStep : public QVPlaybackStep {
    PF_CLASS(QVPlaybackMultiProviderStep, QVPlaybackStep)
public:
    QVPlaybackMultiProviderStep() = default;
    // Both are required (invalid-argument assertions).
    static std::shared_ptr<QVPlaybackMultiProviderStep> initWithStep(std::shared_ptr<QVPlaybackStep> step,
                                                                     std::string providerName);

    const std::string& providerName() const { return providerName_; }
    const std::shared_ptr<QVPlaybackStep>& step() const { return step_; }

    // The other step must be a wrapper too; the inner steps decide, names are not compared.
    bool shouldReplaceStepGoingBackward(const QVPlaybackStep& step) const override;
    bool shouldReplaceStepGoingForward(const QVPlaybackStep& step) const override;
    double playbackCost() const override { return step_->playbackCost(); }
    std::optional<std::string> playbackUndoDescription() const override { return step_->playbackUndoDescription(); }
    std::optional<std::string> playbackRedoDescription() const override { return step_->playbackRedoDescription(); }

    pf::Dictionary storedDictionary() const override;
    // Without "providerName", or with a "class" that is no step: code 5 naming what is wrong.
    pf::Status loadStoredDictionary(const pf::Dictionary& values) override;

private:
    std::string providerName_;
    std::shared_ptr<QVPlaybackStep> step_;
};
