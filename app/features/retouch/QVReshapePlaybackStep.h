#pragma once

#include <cstddef>
#include <memory>

#include "app/features/retouch/QVReshapeMode.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/storage/playback/QVPlaybackSnapshot.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// The processor's base brush parameters at one touch of a reshape gesture. Immutable.
class QVReshapeTransactionMetadata : public pf::Model {
    PF_CLASS(QVReshapeTransactionMetadata, pf::Model)
public:
    PF_READONLY_PROPERTY(double, density, Density, 0.0)
    PF_READONLY_PROPERTY(double, pressure, Pressure, 0.0)
    // Content pixels.
    PF_READONLY_PROPERTY(double, diameter, Diameter, 0.0)

    QVReshapeTransactionMetadata() = default;
    static std::shared_ptr<QVReshapeTransactionMetadata> initWithDensity(double density, double pressure,
                                                                         double diameter);
};

// One reshape gesture as a step of the in-feature history: the tool and, per touch sample
// ("mini-step") in touch order, the base parameters the processor used, the centre in content
// pixels and the tool's argument: the direction as a point for refine, reshape and push left (as
// the screen passed it, neither normalised nor turned), the scale as a number for bloat, the null
// marker for restore. The cost is the number of centres × 0.01, computed afresh, so a snapshot
// falls about every 100 touch samples.
//
// Stored through the playback storage as a keyed archive of these fields. A stored step is
// checked when it is rebuilt (`didLoad`) and again by `validationStatus` before a replay: arrays
// of unequal length, an unknown mode, a centre that is not a point, an argument of the wrong
// kind for the mode or metadata that is not metadata is an error, never an assertion.
class QVReshapePlaybackStep : public QVPlaybackStep {
    PF_CLASS(QVReshapePlaybackStep, QVPlaybackStep)
public:
    static constexpr double kEstimatedTimeForMiniStep = 0.01;

    PF_READONLY_PROPERTY(QVReshapeMode, mode, Mode)
    // QVReshapeTransactionMetadata objects.
    PF_READONLY_PROPERTY(pf::Array, metadata, Metadata)
    // Boxed pf::Point values.
    PF_READONLY_PROPERTY(pf::Array, centers, Centers)
    PF_READONLY_PROPERTY(pf::Array, arguments, Arguments)

    QVReshapePlaybackStep() = default;
    // Keeps copies of the arrays. Unequal lengths are a parameter assertion (a programming error
    // of the recorder; stored steps are checked by validationStatus instead).
    static std::shared_ptr<QVReshapePlaybackStep> initWithMode(QVReshapeMode mode, pf::Array metadata,
                                                               pf::Array centers, pf::Array arguments);

    std::size_t miniStepCount() const { return centers().size(); }
    double playbackCost() const override { return double(centers().size()) * kEstimatedTimeForMiniStep; }

    // Whether the fields make a step that can be replayed (see the class comment).
    pf::Status validationStatus() const;
    pf::Status didLoad() override;

    // The mini-step's parts, for a step that passed validationStatus.
    pf::Point centerAtIndex(std::size_t index) const;
    std::shared_ptr<QVReshapeTransactionMetadata> metadataAtIndex(std::size_t index) const;
};

// The mesh displacement texture after a step, as an independent copy in the mesh's own float
// format. Stored by the playback storage as a raw texture file.
class QVReshapePlaybackSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(QVReshapePlaybackSnapshot, QVPlaybackSnapshot)
public:
    PF_PROPERTY(std::shared_ptr<MVTexture>, meshTexture, MeshTexture)

    QVReshapePlaybackSnapshot() = default;
    // The texture must be given (parameter assertion); the caller hands a fresh copy.
    static std::shared_ptr<QVReshapePlaybackSnapshot> initWithMeshTexture(std::shared_ptr<MVTexture> texture);
    // A snapshot read back without its texture is damaged.
    pf::Status didLoad() override;
};
