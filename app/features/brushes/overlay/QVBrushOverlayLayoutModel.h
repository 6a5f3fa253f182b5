#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/features/brushes/overlay/QVBrushOverlayBackgroundModel.h"
#include "app/features/brushes/overlay/QVBrushOverlayStrokeBoxModel.h"
#include "platform/foundation/Result.h"

// The brush overlay for some canvas aspect ratios (width / height): the sample strokes' key
// frames, normalised to the stroke box, one random seed per stroke, optional limits on the points
// each stroke paints, the stroke box and the background. Every key is the property's name; key
// frames are arrays of "(x, y)" strings, one array per stroke.
class QVBrushOverlayLayoutModel : public pf::Model {
    PF_CLASS(QVBrushOverlayLayoutModel, pf::Model)
public:
    PF_PROPERTY(std::optional<std::vector<double>>, applicableAspectRatios, ApplicableAspectRatios)
    // Points, without the value slider's strip.
    PF_PROPERTY(double, brushOverlayHeight, BrushOverlayHeight, 140.0)
    PF_PROPERTY(std::optional<std::vector<std::uint64_t>>, brushRandomStateSeeds, BrushRandomStateSeeds)
    PF_PROPERTY(std::optional<std::vector<std::vector<MVVector2>>>, keyFrames, KeyFrames)
    PF_PROPERTY(std::optional<std::vector<std::uint64_t>>, numberOfSamplePoints, NumberOfSamplePoints)
    PF_PROPERTY(std::shared_ptr<QVBrushOverlayStrokeBoxModel>, boxModel, BoxModel)
    PF_PROPERTY(std::shared_ptr<QVBrushOverlayBackgroundModel>, backgroundModel, BackgroundModel)

    static void describe(pf::ClassDescription<QVBrushOverlayLayoutModel>& d);

    // Merges the other layout (the same class) into this one, key by key. Layouts merge only over
    // the same aspect ratios (as sets; two absent lists match): other ratios are an error and
    // leave this layout as it was.
    pf::Status mergeFromModel(const QVBrushOverlayLayoutModel& model);
    pf::Status mergeApplicableAspectRatiosFromModel(const QVBrushOverlayLayoutModel& model) const;
    void mergeBrushRandomStateSeedsFromModel(const QVBrushOverlayLayoutModel& model);
    void mergeKeyFramesFromModel(const QVBrushOverlayLayoutModel& model);
    void mergeNumberOfSamplePointsFromModel(const QVBrushOverlayLayoutModel& model);
    void mergeBoxModelFromModel(const QVBrushOverlayLayoutModel& model);
    void mergeBackgroundModelFromModel(const QVBrushOverlayLayoutModel& model);

    // Whether the layout can draw an overlay: key frames and seeds of one count, a background,
    // and, when sample points are limited, exactly two strokes of two key frames each with one
    // limit per seed. An error says what is missing.
    pf::Status validateForOverlay() const;
};
