/*
 * Turns changes to a feature's processor into playback steps, and turns steps and snapshots back
 * into processor state. Begin and end calls keep two parallel stacks, and the end that empties
 * them compares the state captured at the outermost begin with the current one and pushes a step
 * if they differ. Replay and snapshot restore both go through restoreProcessorState, which writes
 * to the screen through the delegate. The delegate must therefore be set before a transaction,
 * replay or snapshot, whereas without an engine steps are simply not recorded.
 */
#include "app/storage/undo/QVProcessorUndoBehavior.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"
#include "app/storage/playback/QVProcessorPlaybackSnapshot.h"
#include "app/foundation/localization/QVError.h"

void QVProcessorUndoBehaviorDelegate::playCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    MVAssert(false, "Delegate does not implement method to handle custom step: %s",
             step ? step->objectClass().name().c_str() : "(null)");
}

QVProcessorUndoBehaviorDelegate& QVProcessorUndoBehavior::requireDelegate() const {
    auto d = delegate_.lock();
    MVAssert(d, "The processor undo behaviour has no delegate");
    return *d;
}

// Reads the state afresh from the delegate on each call, so two calls around a gesture give two
// independent values to compare. The intensity is captured even when no preset is active.
std::shared_ptr<QVProcessorUndoBehaviorProcessorState> QVProcessorUndoBehavior::currentProcessorState() {
    auto& d = requireDelegate();
    return std::make_shared<QVProcessorUndoBehaviorProcessorState>(
        d.imageProcessorInputModel(), d.uniqueIdentifierForPresetItem(d.imageProcessorPresetItem()),
        d.imageProcessorPresetIntensity());
}

// A nested begin also clears a pending switch of step recording, so a request to switch after the
// current transaction has to come after the last begin.
void QVProcessorUndoBehavior::beginTransactionWithUndoDescription(const std::optional<std::string>& description) {
    transactionProcessorStateStack_.push_back(currentProcessorState());
    transactionDescriptionStack_.push_back(description);
    postTransactionOperation_ = NoOperation;
}

void QVProcessorUndoBehavior::endTransactionWithRedoDescription(const std::optional<std::string>& description) {
    MVAssert(!transactionProcessorStateStack_.empty() && !transactionDescriptionStack_.empty(),
             "Invalid state of transaction stack");
    auto start = transactionProcessorStateStack_.back();
    transactionProcessorStateStack_.pop_back();
    std::optional<std::string> undoDescription = transactionDescriptionStack_.back();
    transactionDescriptionStack_.pop_back();
    // With two open transactions the first end leaves one entry and returns here, dropping the
    // inner start state and both inner descriptions. The second end compares against the outermost
    // start, so the nested gestures become a single step.
    if (!transactionProcessorStateStack_.empty()) return;

    auto current = currentProcessorState();
    if (!transactionStepsEnabled_ || current->isEqual(*start)) {
        performPostTransactionOperation();
        return;
    }
    std::optional<std::string> redoDescription = description;
    // Descriptions are used as given only when both are present. If either is missing, both are
    // derived from the one passed to this end, and an undo description given at begin is
    // discarded.
    if (!redoDescription || !undoDescription) {
        undoDescription = qv_undoDescriptionForAction(description);
        redoDescription = qv_redoDescriptionForAction(description);
    }
    // The step holds the state after the gesture, so replaying it brings back the result rather
    // than the starting point.
    auto step = QVProcessorInputModelPlaybackStep::initWithProcessorState(*current);
    step->setUndoDescription(undoDescription);
    step->setRedoDescription(redoDescription);
    step->setCost(0);
    if (auto engine = playbackEngine_.lock())
        if (auto pushed = engine->pushStep(step, *this); !pushed)
            MVLogError("Could not push processor input model playback step: %s",
                       qv_errorCauseDescription(pushed.error()).c_str());
    // Applied after the push, so the transaction now ending is still recorded, or skipped, under
    // the old setting.
    performPostTransactionOperation();
}

void QVProcessorUndoBehavior::performPostTransactionOperation() {
    if (postTransactionOperation_ == NoOperation) return;
    transactionStepsEnabled_ = postTransactionOperation_ == EnableOperation;
    postTransactionOperation_ = NoOperation;
}

// When recording is already off, this only cancels a pending enable. Otherwise the switch waits
// for the outermost end, or happens at once when no transaction is open.
void QVProcessorUndoBehavior::disableTransactionStepsAfterCurrent() {
    if (!transactionStepsEnabled_) {
        postTransactionOperation_ = NoOperation;
        return;
    }
    postTransactionOperation_ = DisableOperation;
    if (transactionProcessorStateStack_.empty()) performPostTransactionOperation();
}

void QVProcessorUndoBehavior::enableTransactionStepsAfterCurrent() {
    if (transactionStepsEnabled_) {
        postTransactionOperation_ = NoOperation;
        return;
    }
    postTransactionOperation_ = EnableOperation;
    if (transactionProcessorStateStack_.empty()) performPostTransactionOperation();
}

// Takes effect at once, even inside a transaction, which can then record its step at its end. When
// recording is already on, it cancels a pending disable instead.
void QVProcessorUndoBehavior::enableTransactionSteps() {
    if (transactionStepsEnabled_)
        postTransactionOperation_ = NoOperation;
    else
        transactionStepsEnabled_ = true;
}

void QVProcessorUndoBehavior::pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    MVAssert(transactionProcessorStateStack_.empty(), "Cannot push custom step while in transaction");
    if (auto engine = playbackEngine_.lock())
        if (auto pushed = engine->pushStep(step, *this); !pushed)
            MVLogError("Could not push custom processor playback step: %s", qv_errorCauseDescription(pushed.error()).c_str());
}

// A preset that can still be found is restored by item and intensity, and the stored input model
// is not applied. If there is no identifier, or it no longer resolves to an item, the preset is
// cleared and the input model is written instead.
void QVProcessorUndoBehavior::restoreProcessorState(const QVProcessorUndoBehaviorProcessorState& state) {
    auto& d = requireDelegate();
    if (state.presetIdentifier())
        if (auto item = d.presetItemWithUniqueIdentifier(state.presetIdentifier())) {
            d.setImageProcessorPresetItem(item);
            d.setImageProcessorPresetIntensity(state.presetIntensity());
            return;
        }
    d.setImageProcessorPresetItem(nullptr);
    d.setImageProcessorInputModel(state.inputModel());
}

void QVProcessorUndoBehavior::playStep(const std::shared_ptr<QVPlaybackStep>& step) {
    if (auto own = std::dynamic_pointer_cast<QVProcessorInputModelPlaybackStep>(step)) {
        restoreProcessorState(*own->processorState());
        return;
    }
    requireDelegate().playCustomStep(step);
}

// A snapshot without a texture means that the input was still the session's image. Otherwise the
// texture is cloned, because the delegate may later copy other content into the live input.
std::shared_ptr<QVPlaybackSnapshot> QVProcessorUndoBehavior::takeSnapshot() {
    auto& d = requireDelegate();
    std::shared_ptr<MVTexture> texture;
    if (!d.isUsingInitialInputTexture())
        if (auto input = d.imageProcessorInputTexture()) {
            texture = input->clone();
            // Copies do not carry the flag, and a stored snapshot keeps its alpha only with it.
            texture->setUsingAlphaChannel(input->usingAlphaChannel());
        }
    return QVProcessorPlaybackSnapshot::initWithProcessorState(*currentProcessorState(), std::move(texture));
}

// A null snapshot is accepted and resets or recreates the processor without restoring a state; a
// snapshot of another type raises.
void QVProcessorUndoBehavior::restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) {
    std::shared_ptr<QVProcessorPlaybackSnapshot> own;
    if (snapshot) {
        own = std::dynamic_pointer_cast<QVProcessorPlaybackSnapshot>(snapshot);
        MVParameterAssert(own);
    }
    auto& d = requireDelegate();
    std::shared_ptr<MVTexture> texture = own ? own->inputTexture() : nullptr;
    // Resetting is enough only when the snapshot has no texture and the input is still the
    // session's image. In the other cases the input is replaced first, possibly with null, and the
    // processor is then recreated.
    if (!texture && d.isUsingInitialInputTexture()) {
        d.resetImageProcessor();
    } else {
        d.replaceImageProcessorInputTextureWithTexture(texture);
        d.recreateImageProcessor();
    }
    // Comes last, so the preset or input model is set on the processor that was just reset or
    // recreated.
    if (own) restoreProcessorState(*own->processorState());
}
