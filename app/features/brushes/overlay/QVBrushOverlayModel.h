#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/features/brushes/models/QVBrushBlendMode.h"
#include "app/features/brushes/overlay/QVBrushOverlayLayoutModel.h"

// The brush overlay that previews a brush while its sliders move: how its sample strokes are
// blended and tinted, and one layout per range of canvas aspect ratios. Read from the bundle
// ("QVBrushOverlayDefaultModel" and the screens' own) and from brush items, and merged: a partial
// model over a default one. JSON keys are the property names; "blendMode" holds a blend mode's
// name, "tintColor" an "(r, g, b)" text. Data that breaks the rules (an unknown mode, a ratio in
// two layouts, a malformed layout) is an error when it is read or merged, never a raise.
class QVBrushOverlayModel : public pf::Model {
    PF_CLASS(QVBrushOverlayModel, pf::Model)
public:
    PF_PROPERTY(std::optional<QVBrushBlendMode>, blendMode, BlendMode)
    PF_PROPERTY(bool, tinted, Tinted, true)
    // The brushes category's colour, "#3CB9DE".
    PF_PROPERTY(MVVector3, tintColor, TintColor, (MVVector3{60 / 255.0f, 185 / 255.0f, 222 / 255.0f}))
    PF_PROPERTY(std::vector<std::shared_ptr<QVBrushOverlayLayoutModel>>, layoutModels, LayoutModels)

    static void describe(pf::ClassDescription<QVBrushOverlayModel>& d);
    // No aspect ratio in two layouts.
    pf::Status didLoad() override;
    static pf::Status validateLayoutModels(const std::vector<std::shared_ptr<QVBrushOverlayLayoutModel>>& layouts);

    // A new model: the second's values merged over a copy of the first; neither changes. Both must
    // be exactly this class (parameter assertion). Layouts merge pairwise by position when both
    // have some (then their counts and each pair's aspect ratios must match); otherwise the
    // second's layouts, if any, are taken. A mismatch is an error.
    static pf::Result<std::shared_ptr<QVBrushOverlayModel>> modelFromModel(const QVBrushOverlayModel& base,
                                                                            const QVBrushOverlayModel& model);
    // A deep copy (through the JSON form, as the model is stored).
    pf::Result<std::shared_ptr<QVBrushOverlayModel>> deepCopy() const;

    // The layout whose applicable aspect ratio is nearest to the ratio by the relative distance
    // min(|1 - r / x|, |1 - x / r|); the earlier on a tie; the first when no layout lists a ratio;
    // none without layouts. The ratio must be above 0 (parameter assertion).
    std::shared_ptr<QVBrushOverlayLayoutModel> layoutModelForAspectRatio(double aspectRatio) const;

    // Registers the overlay model classes with the class registry.
    static void registerClasses();
};

// What hands a feature screen its brush overlay model; the plain object keeps one model, and
// objects that make their model (the mask behaviour) override brushOverlayModel().
class QVBrushOverlayModelProvider {
public:
    QVBrushOverlayModelProvider() = default;
    explicit QVBrushOverlayModelProvider(std::shared_ptr<QVBrushOverlayModel> model) : model_(std::move(model)) {}
    virtual ~QVBrushOverlayModelProvider() = default;

    virtual std::shared_ptr<QVBrushOverlayModel> brushOverlayModel() const { return model_; }
    void setBrushOverlayModel(std::shared_ptr<QVBrushOverlayModel> model) { model_ = std::move(model); }

private:
    std::shared_ptr<QVBrushOverlayModel> model_;
};
