/*
 * Makes the painting brush, the eraser and the preview brush of direct painting, and passes slider
 * changes on to them. Brushes come out of the inherited brushWithModel, which calls back into
 * applyModelToBrush and baseColorTextureForColorDynamicsEffect here, so that erasers and colour
 * effects read the real input instead of the canvas. The preview brush is made from a recoloured
 * copy of the model and borrows the painting brush's tips. Values are changed inside the existing
 * brushes, so the setters announce "brush" with an empty change to have dependent keys read again.
 */
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"

#include <algorithm>
#include <string_view>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVCategory.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/features/brushes/brushes/QVHistoryBrush.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVMultiTextureBrushModel.h"
#include "app/features/brushes/models/QVSingleTextureBrushModel.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {

// The built-in models: a plain round brush, and an eraser that paints the input back.
constexpr const char* kDirectPaintingDefaultBrushModel =
    R"j({"brushType": "QVBrushTypeRound", "intensity": "(1, 1, 1, 1)"})j";
// The isEraser flag is what applyModelToBrush looks for when it hands a brush the input texture,
// and the history type is what its assertion there demands.
constexpr const char* kDirectPaintingEraserModel =
    R"j({"brushType": "QVBrushTypeHistory", "isEraser": true, "intensity": "(1, 1, 1, 1)", "scale": 0.75,
        "flow": 0.5, "opacity": 1, "spacing": 0.03, "hardness": 0.2})j";

// The texts are compiled in, so one that does not parse or makes no model is a programming error:
// it asserts with the caller's message instead of returning an error.
std::shared_ptr<QVBrushModel> directPaintingBuiltInModel(const char* json, const char* failure) {
    auto parsed = pf::Json::parse(json);
    MVAssert(parsed.ok(), "%s", failure);
    auto model = pf::JsonModelAdapter::modelFromJson<QVBrushModel>(*parsed);
    MVAssert(model.ok(), "%s: %s", failure, model ? "" : model.error().description().c_str());
    return std::move(model).value();
}

// The output, once both textures are known to be given: it is the processor's source too.
std::shared_ptr<MVTexture> directPaintingCheckedOutput(const std::shared_ptr<MVTexture>& input,
                                                       const std::shared_ptr<MVTexture>& output) {
    // Called from the base class initialiser, so the assertions run before the base constructor
    // receives a texture.
    MVParameterAssert(input, "input");
    MVParameterAssert(output, "output");
    return output;
}

// Indexes into valueSet_, from 0 for size to 5 for opacity; the array's length of 6 has to grow
// with this list.
enum DirectPaintingValue { kSizeSet, kSpacingSet, kFlowSet, kHardnessSet, kSigmaSet, kOpacitySet };

}  // namespace

// Bases are initialised before members, so input is still whole when directPaintingCheckedOutput
// looks at it and is moved into realInputTexture_ afterwards. The base gets the output twice, as
// source and as output.
QVDirectPaintingProcessor::QVDirectPaintingProcessor(std::shared_ptr<MVTexture> input,
                                                     std::shared_ptr<MVTexture> output)
    : QVBrushesProcessor(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source(),
                         directPaintingCheckedOutput(input, output), {}, output),
      realInputTexture_(std::move(input)) {
    // Both calls need realInputTexture_ in place: the eraser takes it as its history texture while
    // it is being made.
    createBrush();
    createEraser();
}

void QVDirectPaintingProcessor::createBrush() {
    auto model = directPaintingBuiltInModel(kDirectPaintingDefaultBrushModel, "Invalid default brush model");
    // Uses brushWithModel and not configureBrushWithModel, so no preview brush exists until a
    // model is configured. Code that touches visualizableBrush_ has to allow for null.
    auto brush = brushWithModel(model);
    MVAssert(brush.ok(), "Invalid default brush model");
    setBrush(std::move(brush).value());
}

void QVDirectPaintingProcessor::createEraser() {
    auto model = directPaintingBuiltInModel(kDirectPaintingEraserModel, "Invalid eraser model");
    auto eraser = brushWithModel(model);
    MVAssert(eraser.ok(), "Invalid eraser model");
    setEraser(std::move(eraser).value());
}

pf::Status QVDirectPaintingProcessor::configureBrushWithModel(const std::shared_ptr<QVBrushModel>& model) {
    // The base goes first: if it refuses the model, this returns with the painting brush and the
    // preview brush both as they were.
    if (auto status = QVBrushesProcessor::configureBrushWithModel(model); !status) return status;
    auto previewModel = visualizableBrushModelFromModel(*model);
    MVAssert(previewModel && &previewModel->objectClass() == &model->objectClass(),
             "The preview model is of another class than its brush's model");
    // The preview's generator gets the same seed as the painting brush's, so both start from the
    // same random sequence. A refusal asserts here, since the same model has just made a painting
    // brush.
    auto preview = brushWithModel(previewModel);
    MVAssert(preview.ok(), "The preview brush refuses its model: %s",
             preview ? "" : preview.error().description().c_str());
    // A texture brush's preview shares the tips the painting brush loaded.
    if (auto single = std::dynamic_pointer_cast<QVSingleTextureBrushModel>(previewModel)) {
        // A name left in the preview model would mean a tip of its own, which the shared texture
        // below is there to replace.
        MVAssert(!single->tipName(), "The preview model names no tip");
        auto from = std::dynamic_pointer_cast<MVSingleTextureBrush>(brush());
        auto to = std::dynamic_pointer_cast<MVSingleTextureBrush>(*preview);
        MVAssert(from && to, "A single-texture model makes single-texture brushes");
        to->setTexture(from->texture());
    } else if (auto multi = std::dynamic_pointer_cast<QVMultiTextureBrushModel>(previewModel)) {
        MVAssert(!multi->tipNames(), "The preview model names no tips");
        auto from = std::dynamic_pointer_cast<MVMultiTextureBrush>(brush());
        auto to = std::dynamic_pointer_cast<MVMultiTextureBrush>(*preview);
        MVAssert(from && to, "A multi-texture model makes multi-texture brushes");
        to->setTextures(from->textures());
    }
    // Stored once the tips are in place, so a texture brush's preview is not kept without them.
    visualizableBrush_ = std::move(preview).value();
    return {};
}

void QVDirectPaintingProcessor::applyModelToBrush(const QVBrushModel& model, MVBrush& brush) {
    QVBrushesProcessor::applyModelToBrush(model, brush);
    // Whether the brush erases is read from the model the brush itself keeps, not from the
    // argument. A brush without an initial model counts as no eraser.
    auto initial = qv_initialModel(brush);
    if (initial && initial->isEraser()) {
        auto* history = dynamic_cast<QVHistoryBrush*>(&brush);
        MVAssert(history, "An eraser is a history brush");
        // The history brush paints from this texture, so erasing brings back the feature's input
        // and not the canvas.
        history->setHistoryTexture(realInputTexture_);
    }
}

std::shared_ptr<MVTexture> QVDirectPaintingProcessor::baseColorTextureForColorDynamicsEffect(
    const std::shared_ptr<QVBrushColorDynamicsEffectModel>& effect) const {
    // The base's input is the canvas itself here; the photo is the real input.
    if (effect && effect->baseColor() &&
        effect->baseColor()->value() == QVBrushColorDynamicsEffectBaseColorFromInputTexture)
        return realInputTexture_;
    // The other cases are the base's: the current texture gives the output, and a missing effect
    // or base colour gives none.
    return QVBrushesProcessor::baseColorTextureForColorDynamicsEffect(effect);
}

std::shared_ptr<QVBrushModel> QVDirectPaintingProcessor::visualizableBrushModelFromModel(const QVBrushModel& model) {
    // The model is taken apart into a dictionary, changed there and built anew, so the caller's
    // model keeps its own intensity and tips.
    pf::Dictionary values = model.dictionaryValue();
    const pf::Color color = qv_colorForCategory(QVCategory(QVCategoryBrushes)).value_or(pf::Color::white());
    // The whole vector is replaced, alpha included, so nothing of the model's own intensity
    // reaches the preview.
    values.set(pf::Value("intensity"), pf::Value::fromStruct(mv_mvVector(color)));
    if (dynamic_cast<const QVSingleTextureBrushModel*>(&model)) values.remove(pf::Value("tipName"));
    if (dynamic_cast<const QVMultiTextureBrushModel*>(&model)) values.remove(pf::Value("tipNames"));
    // Built with the model's own class and not QVBrushModel, so a subclass keeps its type; the
    // cast below and the class assertion in configureBrushWithModel rely on it.
    auto built = pf::Model::withDictionary(model.objectClass(), values);
    if (!built) return nullptr;
    return std::static_pointer_cast<QVBrushModel>(std::move(built).value());
}

// The typed getters cast on each call, because setBrush can swap in another kind of brush. They
// return null for a different kind and when there is no brush.
std::shared_ptr<MVRoundBrush> QVDirectPaintingProcessor::roundBrush() const {
    return std::dynamic_pointer_cast<MVRoundBrush>(brush());
}
std::shared_ptr<MVRoundBrush> QVDirectPaintingProcessor::roundVisualizableBrush() const {
    return std::dynamic_pointer_cast<MVRoundBrush>(visualizableBrush_);
}
std::shared_ptr<MVEdgeAvoidingBrush> QVDirectPaintingProcessor::edgeAvoidingBrush() const {
    return std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(brush());
}
std::shared_ptr<MVEdgeAvoidingBrush> QVDirectPaintingProcessor::edgeAvoidingVisualizableBrush() const {
    return std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(visualizableBrush_);
}

// --- The brush controls.

void QVDirectPaintingProcessor::applyModel(const std::shared_ptr<pf::Model>& model) {
    auto brushModel = std::dynamic_pointer_cast<QVBrushModel>(model);
    MVParameterAssert(brushModel, "model");
    // The painting brush decides: if it refuses the model, the preview is not touched and no
    // change is announced. A refusal by the preview is logged and the painting brush keeps its new
    // values.
    if (auto status = brushModel->applyToBrush(*brush()); !status) {
        MVLogError("The brush keeps its values: %s", status.error().description().c_str());
        return;
    }
    if (visualizableBrush_)
        if (auto preview = visualizableBrushModelFromModel(*brushModel))
            if (auto status = preview->applyToBrush(*visualizableBrush_); !status)
                MVLogError("The preview brush keeps its values: %s", status.error().description().c_str());
    // The brush object is the same, just its values differ. The empty change makes observers of
    // "brush" and of the keys that depend on it read again.
    changeValue("brush", [] {});
}

std::shared_ptr<pf::Model> QVDirectPaintingProcessor::initialBrushModel() const {
    return brush() ? qv_initialModel(*brush()) : nullptr;
}

std::shared_ptr<pf::Model> QVDirectPaintingProcessor::currentBrushModel() const {
    return brush() ? qv_currentModel(*brush()) : nullptr;
}

void QVDirectPaintingProcessor::setOnBothBrushes(const char* key, double value, bool roundOnly,
                                                 bool edgeAvoidingOnly) {
    for (const std::shared_ptr<MVBrush>& target : {brush(), visualizableBrush_}) {
        if (!target) continue;
        // The kind is tested for each brush on its own, so a preview of another kind is passed
        // over while the painting brush still gets the value.
        if (roundOnly && !dynamic_cast<MVRoundBrush*>(target.get())) continue;
        if (edgeAvoidingOnly && !dynamic_cast<MVEdgeAvoidingBrush*>(target.get())) continue;
        // A failure is logged and the loop goes on, so one brush refusing a value does not keep it
        // from the other.
        if (auto status = target->setValueForKeyPath(pf::Value(value), key); !status)
            MVLogError("The brush keeps its %s: %s", key, status.error().description().c_str());
    }
    changeValue("brush", [] {});
}

void QVDirectPaintingProcessor::setBrushControlValue(const char* key, double value) {
    const std::string_view name = key;
    if (name == "hardness") {
        // The test comes before the call because setOnBothBrushes announces "brush" even when it
        // skips both brushes; without a round brush, hardness should cause no announcement. Sigma
        // is handled alike.
        if (roundBrush()) setOnBothBrushes(key, value, true);
    } else if (name == "sigma") {
        if (edgeAvoidingBrush()) setOnBothBrushes(key, value, false, true);
    } else {
        setOnBothBrushes(key, value);
    }
}

double QVDirectPaintingProcessor::brushOpacity() const {
    // Opacity has no storage of its own: it is the flow seen as a fraction of its range, so a
    // change of flow shows up here as well.
    return qv_fractionInRangeForKeyPath(*brush(), "flow");
}

void QVDirectPaintingProcessor::setBrushOpacity(double value) {
    // The two assertions also stop a NaN, for which both comparisons are false.
    MVParameterAssert(value >= minBrushOpacity(), "brushOpacity >= self.minBrushOpacity");
    MVParameterAssert(value <= maxBrushOpacity(), "brushOpacity <= self.maxBrushOpacity");
    valueSet_[kOpacitySet] = true;
    // The fraction is turned back into a flow value by the counterpart of the call in
    // brushOpacity, with the same "flow" key; the two have to stay a pair.
    brush()->setFlow(qv_valueForFractionInRange(*brush(), value, "flow"));
    changeValue("brush", [] {});
}

MVVector4 QVDirectPaintingProcessor::brushColor() const {
    return brush()->intensity();
}

void QVDirectPaintingProcessor::describe(pf::ClassDescription<QVDirectPaintingProcessor>& d) {
    using Self = QVDirectPaintingProcessor;
    qv_describeVisualizableBrushProvider(d);
    d.property("realInputTexture", [](const Self& s) { return s.realInputTexture(); });
    d.property("initialBrushModel", [](const Self& s) { return s.initialBrushModel(); });
    d.property("currentBrushModel", [](const Self& s) { return s.currentBrushModel(); });
    d.property("brushColor", [](const Self& s) { return pf::Value::fromStruct(s.brushColor()); });
    // These keys are computed from the brush and send no notice of their own, so a change of
    // "brush" has to announce them.
    d.dependentKey("initialBrushModel", {"brush"});
    d.dependentKey("currentBrushModel", {"brush"});
    d.dependentKey("brushColor", {"brush"});
    d.dependentKey("visualizableBrush", {"brush"});
    // The callback runs with the key of a described control and ties it to "brush", so a slider
    // bound to it reads again after a new brush or a changed value.
    describeBrushControls(d, &Self::valueSet_, [](auto& description, const std::string& key, const std::string&) {
        description.dependentKey(key, {"brush"});
    });
    // Opacity is described by hand, as its accessors are this class's own. Its set flag, the last
    // slot of valueSet_, can be read and written by key too.
    d.property("brushOpacity", &Self::brushOpacity, &Self::setBrushOpacity);
    d.property("minBrushOpacity", [](const Self&) { return minBrushOpacity(); });
    d.property("maxBrushOpacity", [](const Self&) { return maxBrushOpacity(); });
    d.property("defaultBrushOpacity", [](const Self&) { return defaultBrushOpacity(); });
    d.property("__brushOpacitySet", [](const Self& s) { return s.valueSet_[kOpacitySet]; },
               [](Self& s, bool set) { s.valueSet_[kOpacitySet] = set; });
    d.dependentKey("brushOpacity", {"brush"});
}
