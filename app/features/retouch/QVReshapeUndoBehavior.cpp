/*
 * Records reshape gestures as playback steps and plays them back. While a transaction is open,
 * each operation called on this object appends one sample to three parallel arrays; ending it
 * packs them into a step and pushes that to the playback engine. In the other direction, snapshots
 * are put back into the processor's mesh and steps are replayed through the processor's own
 * operations. The delegate and the playback engine are held weakly, so they are locked anew for
 * each use and may turn out null.
 */
#include "app/features/retouch/QVReshapeUndoBehavior.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"

void QVReshapeUndoBehavior::beginTransactionWithReshapeMode(QVReshapeMode mode) {
    MVParameterAssert(mode.name().has_value(), "mode");
    MVAssert(!transactionMode_, "Cannot start a transaction while already in one");
    transactionMode_ = mode;
    // Emptied at the start and not at the end, so the getters still show the last gesture's
    // samples after it is closed.
    transactionCenters_.clear();
    transactionArguments_.clear();
    transactionMetadata_.clear();
}

void QVReshapeUndoBehavior::recordMiniStep(std::uint64_t mode, const char* message, pf::Point center,
                                           pf::Value argument) {
    MVAssert(transactionMode_, "Should not receive mini-steps while not in transaction");
    // A step stores a single mode for all its samples, so a sample of another tool would be
    // replayed as the wrong operation.
    MVAssert(transactionMode_->value() == mode, "%s", message);
    auto owner = delegate();
    auto processor = owner ? owner->reshapeProcessor() : nullptr;
    MVAssert(processor, "self.delegate.reshapeProcessor");
    // One entry goes into each array per call, which keeps their lengths equal as initWithMode
    // requires.
    transactionCenters_.push_back(pf::Value::fromStruct(center));
    transactionArguments_.push_back(std::move(argument));
    // These are the base values without the tool's factors, because a replay applies the factors
    // again. With a base diameter of 200, refine works at 520 pixels; storing 520 would replay at
    // 1352.
    transactionMetadata_.push_back(pf::Value(QVReshapeTransactionMetadata::initWithDensity(
        processor->baseDensity(), processor->basePressure(), processor->baseDiameter())));
}

void QVReshapeUndoBehavior::refineWithCenter(pf::Point center, pf::Point direction) {
    recordMiniStep(QVReshapeModeRefine, "Should only receive refine mini-steps in the current transaction", center,
                   pf::Value::fromStruct(direction));
}

void QVReshapeUndoBehavior::reshapeWithCenter(pf::Point center, pf::Point direction) {
    recordMiniStep(QVReshapeModeReshape, "Should only receive reshape mini-steps in the current transaction", center,
                   pf::Value::fromStruct(direction));
}

// The direction is kept as the drag came in. The quarter turn belongs to the processor, and
// recording a turned one would turn it twice on replay.
void QVReshapeUndoBehavior::pushLeftWithCenter(pf::Point center, pf::Point direction) {
    recordMiniStep(QVReshapeModePushLeft, "Should only receive push left mini-steps in the current transaction",
                   center, pf::Value::fromStruct(direction));
}

void QVReshapeUndoBehavior::bloatWithCenter(pf::Point center, double scale) {
    recordMiniStep(QVReshapeModeBloat, "Should only receive bloat mini-steps in the current transaction", center,
                   pf::Value(scale));
}

void QVReshapeUndoBehavior::reconstructWithCenter(pf::Point center) {
    // The null marker fills the slot, so the arguments stay as long as the centres.
    recordMiniStep(QVReshapeModeRestore, "Should only receive restore mini-steps in the current transaction", center,
                   pf::Value::null());
}

void QVReshapeUndoBehavior::endTransactionWithLocalizedTitle(const std::optional<std::string>& title) {
    MVAssert(transactionMode_, "Cannot end a transaction while not in one");
    auto step = QVReshapePlaybackStep::initWithMode(*transactionMode_, transactionMetadata_, transactionCenters_,
                                                    transactionArguments_);
    step->setUndoDescription(qv_undoDescriptionForAction(title));
    step->setRedoDescription(qv_redoDescriptionForAction(title));
    // With 250 samples the cost is 2.5. A gesture without samples still makes a step, at cost 0.
    step->setCost(step->playbackCost());
    // Closed before the push, so that a missing engine or a failed push cannot leave the
    // transaction open and trip the assertion in the next begin.
    transactionMode_.reset();
    if (auto engine = playbackEngine())
        if (auto pushed = engine->pushStep(step, *this); !pushed)
            MVLogError("Could not push reshape playback step: %s", pushed.error().description().c_str());
}

void QVReshapeUndoBehavior::pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    if (auto engine = playbackEngine())
        if (auto pushed = engine->pushStep(step, *this); !pushed)
            MVLogError("Could not push custom reshape playback step: %s", pushed.error().description().c_str());
}

std::shared_ptr<QVPlaybackSnapshot> QVReshapeUndoBehavior::takeSnapshot() {
    auto owner = delegate();
    auto processor = owner ? owner->reshapeProcessor() : nullptr;
    if (!processor) return nullptr;
    // A clone is needed because later operations go on changing the live texture and would alter
    // the snapshot with it.
    return QVReshapePlaybackSnapshot::initWithMeshTexture(processor->meshDisplacementTexture()->clone());
}

void QVReshapeUndoBehavior::restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) {
    auto owner = delegate();
    auto processor = owner ? owner->reshapeProcessor() : nullptr;
    if (!processor) return;
    if (!snapshot) {
        processor->resetMeshTexture();
        return;
    }
    auto reshapeSnapshot = std::dynamic_pointer_cast<QVReshapePlaybackSnapshot>(snapshot);
    MVParameterAssert(reshapeSnapshot, "[snapshot isKindOfClass:[QVReshapePlaybackSnapshot class]]");
    const auto& stored = reshapeSnapshot->meshTexture();
    const auto& live = processor->meshDisplacementTexture();
    // The null test has to come first, as the other two dereference the texture. Size and pixel
    // format must both match the live mesh.
    if (!stored || stored->size() != live->size() || stored->pixelFormat() != live->pixelFormat()) {
        // A snapshot read back from a damaged store: refused, the mesh goes back to its rest.
        MVLogError("Could not restore reshape playback snapshot: its mesh does not fit the processor's");
        processor->resetMeshTexture();
        return;
    }
    // Through the engine, which also measures how far the restored mesh reaches: its own record
    // of that belongs to whatever state it held before.
    processor->replaceMeshWithTexture(reshapeSnapshot->meshTexture());
}

// A step of another class, or a null one, passes here: the cast yields null and the empty status
// means success.
pf::Status QVReshapeUndoBehavior::verifyStep(const std::shared_ptr<QVPlaybackStep>& step) {
    if (auto reshapeStep = std::dynamic_pointer_cast<QVReshapePlaybackStep>(step))
        return reshapeStep->validationStatus();
    return {};
}

void QVReshapeUndoBehavior::playStep(const std::shared_ptr<QVPlaybackStep>& step) {
    auto owner = delegate();
    if (!owner) return;
    if (auto reshapeStep = std::dynamic_pointer_cast<QVReshapePlaybackStep>(step)) {
        playReshapeStep(*reshapeStep);
        return;
    }
    MVAssert(owner->handlesCustomSteps(), "Delegate does not implement method to handle custom step: %s",
             step ? step->objectClass().name().c_str() : "(null)");
    owner->playCustomStep(step);
}

void QVReshapeUndoBehavior::playReshapeStep(const QVReshapePlaybackStep& step) {
    // Steps come back from the storage on disk: a damaged one is refused whole, before the first
    // mini-step, so the mesh keeps the snapshot the engine restored.
    if (auto valid = step.validationStatus(); !valid) {
        MVLogError("Could not replay reshape playback step: %s", valid.error().description().c_str());
        return;
    }
    auto owner = delegate();
    auto processor = owner ? owner->reshapeProcessor() : nullptr;
    MVAssert(processor, "self.delegate.reshapeProcessor");
    const std::uint64_t mode = step.mode().value();
    // The operations go to the processor, not to this object's methods of the same names, so a
    // replay records nothing and needs no open transaction.
    for (std::size_t i = 0; i < step.miniStepCount(); ++i) {
        const auto metadata = step.metadataAtIndex(i);
        // Set for each sample, since the values may differ from touch to touch, and before the
        // operation, which reads them. The processor still holds the last sample's values after
        // the loop.
        processor->setBaseDensity(metadata->density());
        processor->setBasePressure(metadata->pressure());
        processor->setBaseDiameter(metadata->diameter());
        const pf::Point center = step.centerAtIndex(i);
        const pf::Value& argument = step.arguments()[i];
        switch (mode) {
            case QVReshapeModeRefine:
                // The dereference relies on the validation above, which lets a step with a drag
                // mode through only if its arguments are points.
                processor->refineWithCenter(center, *argument.structValue<pf::Point>());
                break;
            case QVReshapeModeReshape:
                processor->reshapeWithCenter(center, *argument.structValue<pf::Point>());
                break;
            case QVReshapeModeBloat:
                processor->bloatWithCenter(center, argument.doubleValue());
                break;
            case QVReshapeModePushLeft:
                processor->pushLeftWithCenter(center, *argument.structValue<pf::Point>());
                break;
            case QVReshapeModeRestore:
                processor->reconstructWithCenter(center);
                break;
            default:
                break;
        }
    }
}
