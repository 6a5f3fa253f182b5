/*
 * Reads and writes a layout's key frames, lays a more specific layout over a general one, and
 * checks that the outcome can be painted. Merging goes key by key, each with its own rule for what
 * counts as given, so a merged layout can combine strokes from one source with seeds or limits
 * from the other. That is why validateForOverlay belongs after the last merge: it compares the
 * counts that the merge rules leave unchecked.
 */
#include "app/features/brushes/overlay/QVBrushOverlayLayoutModel.h"

#include <set>

#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"

namespace {

// Errors made here share code 1, so only the message tells one cause from another.
pf::Error overlayLayoutError(const std::string& message) {
    return qv_errorWithCode(1, message);
}

// Each stroke an array of "(x, y)" strings; a value that is not an array reads as none, a stroke
// that is not an array of strings is an error.
std::shared_ptr<const pf::ValueTransformer> keyFramesTransformer() {
    // Both lambdas capture the shared pointer by value, which keeps the vector transformer alive
    // as long as the transformer returned here.
    const auto vector = MVTransformers::MVVector2Transformer();
    return pf::ValueTransformer::make(
        [vector](const pf::Value& json) -> pf::Result<pf::Value> {
            const pf::Array* strokes = json.asArray();
            if (!strokes) return pf::Value();
            pf::Array result;
            // The nesting is kept: [["(0, 0)", "(1, 0.5)"], ["(0.2, 0.8)"]] becomes an array of
            // two strokes, with two vectors and one. The first bad stroke or frame ends the
            // reading with an error, so no partly read list is returned.
            for (const pf::Value& stroke : *strokes) {
                const pf::Array* frames = stroke.asArray();
                if (!frames) return overlayLayoutError("A stroke of the key frames is not a list: " + stroke.description());
                pf::Array vectors;
                for (const pf::Value& frame : *frames) {
                    if (!frame.isString())
                        return overlayLayoutError("A key frame is not a vector text: " + frame.description());
                    auto transformed = vector->transformedValue(frame);
                    if (!transformed) return transformed.error();
                    vectors.push_back(*transformed);
                }
                result.push_back(pf::Value(std::move(vectors)));
            }
            return pf::Value(std::move(result));
        },
        [vector](const pf::Value& value) -> pf::Result<pf::Value> {
            const pf::Array* strokes = value.asArray();
            if (!strokes) return pf::Value();
            pf::Array result;
            for (const pf::Value& stroke : *strokes) {
                pf::Array texts;
                // A stroke that is not an array is written as an empty list instead of being
                // dropped, so later strokes keep their index and with it their seed and limit.
                if (const pf::Array* frames = stroke.asArray())
                    for (const pf::Value& frame : *frames) {
                        auto text = vector->reverseTransformedValue(frame);
                        if (!text) return text.error();
                        texts.push_back(*text);
                    }
                result.push_back(pf::Value(std::move(texts)));
            }
            return pf::Value(std::move(result));
        });
}

}  // namespace

void QVBrushOverlayLayoutModel::describe(pf::ClassDescription<QVBrushOverlayLayoutModel>& d) {
    d.jsonTransformer("keyFrames", keyFramesTransformer());
}

pf::Status QVBrushOverlayLayoutModel::mergeApplicableAspectRatiosFromModel(const QVBrushOverlayLayoutModel& model) const {
    // As sets, the order and repetition of ratios do not matter, and an absent list equals an
    // empty one: [1.5, 0.75, 1.5] matches [0.75, 1.5]. The values are compared exactly, so 1.33
    // and 1.333 differ.
    const auto asSet = [](const std::optional<std::vector<double>>& ratios) {
        return ratios ? std::set<double>(ratios->begin(), ratios->end()) : std::set<double>();
    };
    if (asSet(applicableAspectRatios()) != asSet(model.applicableAspectRatios()))
        return overlayLayoutError("A brush overlay layout can only be merged over a layout of the same aspect ratios.");
    return {};
}

void QVBrushOverlayLayoutModel::mergeBrushRandomStateSeedsFromModel(const QVBrushOverlayLayoutModel& model) {
    // Being present is enough here: an empty seed list replaces this one's, whereas an empty key
    // frame list is ignored by mergeKeyFramesFromModel.
    if (model.brushRandomStateSeeds()) setBrushRandomStateSeeds(model.brushRandomStateSeeds());
}

void QVBrushOverlayLayoutModel::mergeKeyFramesFromModel(const QVBrushOverlayLayoutModel& model) {
    if (model.keyFrames() && !model.keyFrames()->empty()) setKeyFrames(model.keyFrames());
}

void QVBrushOverlayLayoutModel::mergeNumberOfSamplePointsFromModel(const QVBrushOverlayLayoutModel& model) {
    if (model.numberOfSamplePoints()) setNumberOfSamplePoints(model.numberOfSamplePoints());
}

void QVBrushOverlayLayoutModel::mergeBoxModelFromModel(const QVBrushOverlayLayoutModel& model) {
    if (!model.boxModel()) return;
    // The merge needs a box to write into, and it gets one of this layout's own. Adopting the
    // other layout's pointer would let a later merge into this layout alter that one too.
    if (!boxModel()) setBoxModel(std::make_shared<QVBrushOverlayStrokeBoxModel>());
    boxModel()->mergeFromModel(*model.boxModel());
}

void QVBrushOverlayLayoutModel::mergeBackgroundModelFromModel(const QVBrushOverlayLayoutModel& model) {
    if (!model.backgroundModel()) return;
    // An own, empty background for the same reason. If the other background has no polygons, this
    // one stays empty but present, which is enough for validateForOverlay.
    if (!backgroundModel()) setBackgroundModel(std::make_shared<QVBrushOverlayBackgroundModel>());
    backgroundModel()->mergePolygonModelsFromModel(*model.backgroundModel());
}

pf::Status QVBrushOverlayLayoutModel::mergeFromModel(const QVBrushOverlayLayoutModel& model) {
    // Comes before any setter, so a refused merge leaves this layout unchanged.
    if (auto status = mergeApplicableAspectRatiosFromModel(model); !status) return status;
    // A key without a rule of its own takes the other's value: the model merged in is the more
    // specific one, and its initialiser gives every such key a value.
    setBrushOverlayHeight(model.brushOverlayHeight());
    mergeBrushRandomStateSeedsFromModel(model);
    mergeKeyFramesFromModel(model);
    mergeNumberOfSamplePointsFromModel(model);
    mergeBoxModelFromModel(model);
    mergeBackgroundModelFromModel(model);
    return {};
}

pf::Status QVBrushOverlayLayoutModel::validateForOverlay() const {
    // The checks below dereference both optionals, so this one has to come first.
    if (!keyFrames() || !brushRandomStateSeeds())
        return overlayLayoutError("A brush overlay layout needs key frames and random seeds.");
    // Catches merges that replaced one list but not the other: three strokes with three seeds,
    // overlaid with two strokes and no seeds, end up as two against three and are refused. The
    // drawer asserts the same equality before it paints.
    if (keyFrames()->size() != brushRandomStateSeeds()->size())
        return overlayLayoutError("A brush overlay layout needs one random seed per stroke.");
    if (!backgroundModel()) return overlayLayoutError("A brush overlay layout needs a background.");
    if (numberOfSamplePoints()) {
        // The seeds already equal the strokes in number, so two strokes mean two seeds and
        // therefore exactly two limits. A layout that passes with limits is thus one that
        // strokesFromModel treats as limited, and its limit index stays in range.
        if (keyFrames()->size() != 2 || numberOfSamplePoints()->size() != brushRandomStateSeeds()->size())
            return overlayLayoutError("A limited brush overlay layout has two strokes, each with its limit.");
        // A limited stroke is built from its first and last point alone, and the data creator
        // asserts that there are exactly two; here the same condition comes back as an error the
        // caller can handle.
        for (const auto& stroke : *keyFrames())
            if (stroke.size() != 2)
                return overlayLayoutError("A limited brush overlay stroke has a start and an end key frame.");
    }
    return {};
}
