/*
 * Lets the user paint a mask: a canvas behaviour holds the mask texture and runs the strokes,
 * while this class supplies the brushes, the fills and the redraws. Brushes are built on first use
 * from the models of a custom or default provider, completed with default values, and then kept
 * until the provider is replaced. The controls write each value to the painting and erasing
 * brushes and to a preview brush together, inside change notifications, so that one brush can
 * answer for the others. Stroke callbacks reach the delegate and mark either the screen or the
 * touched part of the content for redraw. Instances must come from initWithMask, since most
 * methods use the canvas behaviour it sets up.
 */
#include "app/features/brushes/QVMaskBehavior.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRotatedRect.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/features/brushes/canvas/QVCanvasSolidColorPlaybackSnapshot.h"
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasTextureCopyPlaybackSnapshot.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushModel.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushParameterAdjustModel.h"
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "platform/foundation/Device.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {

constexpr const char* kMaskBrushIdentifier = "MaskBrush";

// Without an injector or without tables the key itself is the text, so a caller gets a string to
// show either way.
std::string maskBehaviorFeaturesText(const char* key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->featuresTable())[key] : std::string(key);
}

// Nil and null both count as lacking, so a model that holds an explicit null gets the same default
// as one without the key.
bool maskBehaviorValueAbsent(const pf::Value& value) {
    return value.isNil() || value.isNull();
}

// Exact float comparison is enough here, because full and empty fills write exactly 1 and 0 to the
// four components. A null colour matches no value, and a solid 0.5 is neither full nor empty.
bool maskBehaviorIsSolid(MVVector4 color, float value) {
    return !color.isNull() && color.x == value && color.y == value && color.z == value && color.w == value;
}

// f × 99 + 1, truncated: 1 at the bottom of the range, 100 at the top.
std::string maskBehaviorPresentableFraction(double fraction) {
    char text[32];
    // The cast drops the fraction: 0.5 gives 50.5 and shows 50, and 0.995 gives 99.505 and shows
    // 99, so 100 appears only at the very top of the range.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::trunc(fraction * 99 + 1)));
    return text;
}

}  // namespace

std::string QVMaskFillPlaybackStep::localizedActionName() const {
    return maskBehaviorFeaturesText("Quarvel.Fill");
}

// Each initWithMask calls this; the once flag makes later calls do nothing, and callers on other
// threads wait until the first has finished.
void QVMaskBehavior::registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        QVBrushWrapperModel::registerClasses();
        pf::registerClasses<QVCanvasStrokePlaybackStep, QVCanvasClearPlaybackStep, QVCanvasTextureCopyPlaybackSnapshot,
                            QVCanvasSolidColorPlaybackSnapshot, QVMaskClearPlaybackStep, QVMaskFillPlaybackStep,
                            QVMaskBehavior>();
    });
}

// --- Set-up.

std::shared_ptr<QVMaskBehavior> QVMaskBehavior::initWithMask(std::shared_ptr<MVTexture> mask,
                                                             double maskToContentScalingFactor,
                                                             std::shared_ptr<MVView> mvView) {
    MVParameterAssert(maskToContentScalingFactor != 0, "maskToContentScalingFactor != 0");
    registerClasses();
    auto behavior = std::make_shared<QVMaskBehavior>();
    // Copied, not moved, because the same pointer is moved into the canvas behaviour below.
    behavior->mvView_ = mvView;
    behavior->defaultBrushModelProvider_ = std::make_shared<QVMaskBehaviorBrushModelProvider>();
    // The canvas behaviour asks at once for its initial state: the full mask.
    behavior->canvasBehavior_ =
        QVCanvasBehavior::initWithCanvas(std::move(mask), maskToContentScalingFactor, std::move(mvView), behavior);
    behavior->canvasBehavior_->setPlaybackProviderName(behavior->className());
    // The behaviour owns the observation, so a strong pointer in the callback would form a cycle
    // and keep the behaviour alive for good.
    std::weak_ptr<QVMaskBehavior> weak = behavior;
    behavior->solidColorObservation_ =
        behavior->canvasBehavior_->observe("canvasSolidColor", pf::ObservingOptions::New, [weak](const pf::KeyValueChange&) {
            auto self = weak.lock();
            if (!self) return;
            const MVVector4 color = self->canvasBehavior_->canvasSolidColor();
            const bool simple = maskBehaviorIsSolid(color, 0) || maskBehaviorIsSolid(color, 1);
            // Observers hear only of a change in the answer. Going from an empty to a full mask
            // changes the colour but stays simple, so nothing is sent.
            if (simple != self->maskAtSimpleState_)
                self->changeValue("maskAtSimpleState", [&] { self->maskAtSimpleState_ = simple; });
        });
    return behavior;
}

const std::shared_ptr<MVTexture>& QVMaskBehavior::maskTexture() const {
    return canvasBehavior_->canvasTexture();
}

double QVMaskBehavior::maskToContentScalingFactor() const {
    return canvasBehavior_->canvasToContentScalingFactor();
}

void QVMaskBehavior::setEdgeAvoidingTexture(std::shared_ptr<MVTexture> texture) {
    changeValue("edgeAvoidingTexture", [&] { edgeAvoidingTexture_ = std::move(texture); });
    // Only brushes that exist already are updated; those built later take the texture in
    // finishBrush. The preview brushes are left out on purpose, as they work without an input
    // texture.
    if (edgeAvoidingPaintingBrush_) edgeAvoidingPaintingBrush_->setInputTexture(edgeAvoidingTexture_);
    if (edgeAvoidingErasingBrush_) edgeAvoidingErasingBrush_->setInputTexture(edgeAvoidingTexture_);
}

// Drops every cached brush, so that the next use builds it from the new provider's models. Values
// the controls had put on the old brushes go with them, but the stored strength stays and still
// sets the flow of new brushes whose model has none. The whole exchange lies inside the
// notification, so observers compare the state before and after it.
void QVMaskBehavior::setCustomBrushModelProvider(const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& provider) {
    changeValue("currentBrushModel", [&] {
        customBrushModelProvider_ = provider;
        paintingBrush_.reset();
        edgeAvoidingPaintingBrush_.reset();
        erasingBrush_.reset();
        edgeAvoidingErasingBrush_.reset();
        strengthPreviewBrush_.reset();
        changeValue("visualizableBrush", [&] { visualizableBrush_.reset(); });
    });
}

const QVMaskBehaviorBrushModelProvider& QVMaskBehavior::brushModelProvider() const {
    // The custom provider is held weakly, so its owner must keep it alive. Once it is gone,
    // brushes built from then on come from the default models, while cached ones stay as they are.
    if (auto custom = customBrushModelProvider_.lock()) return *custom;
    MVAssert(defaultBrushModelProvider_, "No brush model provider");
    return *defaultBrushModelProvider_;
}

// --- Mask operations.

void QVMaskBehavior::setInitialMaskValue(float value) {
    // Written as two positive comparisons, the check refuses NaN as well. The value is only
    // stored; the mask takes it at the next reset.
    MVParameterAssert(value >= 0 && value <= 1, "The initial mask value %g is outside [0, 1]", double(value));
    initialMaskValue_ = value;
}

void QVMaskBehavior::resetMask() {
    const float v = initialMaskValue_;
    canvasBehavior_->clearWithColor(MVVector4{v, v, v, v}, false);
}

// The fill passes false and the step is pushed separately, so that the history receives the mask's
// own step class with its own action name.
void QVMaskBehavior::clearMask() {
    canvasBehavior_->clearWithColor(MVVector4{0, 0, 0, 0}, false);
    canvasBehavior_->pushCustomStep(std::make_shared<QVMaskClearPlaybackStep>());
}

// The counterpart of clearMask: it fills with 1 and pushes the step whose name is looked up under
// "Quarvel.Fill".
void QVMaskBehavior::fillMask() {
    canvasBehavior_->clearWithColor(MVVector4{1, 1, 1, 1}, false);
    canvasBehavior_->pushCustomStep(std::make_shared<QVMaskFillPlaybackStep>());
}

// --- Brushes.

pf::Dictionary QVMaskBehavior::dictionaryCompletedWithDefaults(const QVBrushModel& model) {
    const auto adjustModel = maskBrushAdjustModel();
    MVAssert(adjustModel, "The mask brushes have exactly one adjust model");
    const auto& adjust = *adjustModel;
    // The defaults go into this dictionary, and the caller's model stays unchanged. With the size
    // range of 0.5 to 1.0 a missing scale becomes 0.75.
    pf::Dictionary values = model.dictionaryValue();
    // Only what the model lacks: a recorded stroke's model carries the scale and spacing it was
    // painted with, and its replay must paint the same dabs.
    if (maskBehaviorValueAbsent(values.get(pf::Value("scale"))))
        values.set(pf::Value("scale"), pf::Value((adjust.minScale() + adjust.maxScale()) / 2));
    // A missing spacing takes the value for the largest scale, the denser of the two: 0.02, or
    // 0.075 on the slow devices.
    if (maskBehaviorValueAbsent(values.get(pf::Value("spacing"))))
        values.set(pf::Value("spacing"), pf::Value(adjust.brushSpacingForMaxScale()));
    return values;
}

// The one route by which brushes are made here: check the model, complete it, build the brush,
// finish it. Each failure is returned as an error, so that a caller with a recorded model can
// refuse it, while makeMaskBrush turns the same failure into an assertion.
pf::Result<std::shared_ptr<MVBrush>> QVMaskBehavior::buildBrush(const std::shared_ptr<QVBrushModel>& model) const {
    // Models come from recorded strokes too: one that cannot make a brush is refused.
    if (auto status = qv_checkBrushModelForBuilding(model); !status) return status.error();
    // Rebuilt with the model's own class, so an edge-avoiding model stays one and the cast to the
    // base class below holds.
    auto completed = pf::Model::withDictionary(model->objectClass(), dictionaryCompletedWithDefaults(*model));
    if (!completed) return completed.error();
    auto completedModel = std::static_pointer_cast<QVBrushModel>(std::move(completed).value());
    auto brush = qv_brushFromModel(completedModel);
    if (!brush) return brush.error();
    // The model is passed as it was given, not the completed one, because finishBrush asks what
    // the model itself lacked.
    finishBrush(**brush, *model);
    return brush;
}

// A flow the model lacks follows the strength. The scale stays the completed model's, which always
// has one (the model's own or the middle of the size range), so a brush opens inside its size
// slider.
void QVMaskBehavior::finishBrush(MVBrush& brush, const QVBrushModel& model) const {
    // The pointer form of the cast gives null for a brush that does not avoid edges, which then
    // simply gets no texture.
    if (auto edges = dynamic_cast<MVEdgeAvoidingBrush*>(&brush)) edges->setInputTexture(edgeAvoidingTexture_);
    const double strength = brushStrength();
    // The fourth power keeps low strengths gentle: strength 0.5 adds 0.0625 of the flow range to
    // the minimum, and strength 1 gives the maximum. A flow recorded in the model wins, so that a
    // replayed stroke keeps its own.
    if (maskBehaviorValueAbsent(model.dictionaryValue().get(pf::Value("flow"))))
        brush.setFlow(brush.minFlow() + std::pow(strength, 4) * (brush.maxFlow() - brush.minFlow()));
}

// Builds a fresh brush for each call, apart from the cached ones, so changes to it do not reach
// the brushes behind the controls.
pf::Result<std::shared_ptr<MVBrush>> QVMaskBehavior::brushWithModel(const std::shared_ptr<QVBrushModel>& model) {
    return buildBrush(model);
}

// For models that must be valid, those of the provider and those derived from them, so a failure
// is an assertion here and not an error to handle.
std::shared_ptr<MVBrush> QVMaskBehavior::makeMaskBrush(const std::shared_ptr<QVBrushModel>& model,
                                                       const pf::Class& expected) const {
    auto brush = buildBrush(model);
    // The error is read only on failure, because a successful result has none to describe.
    MVAssert(brush.ok(), "Invalid model: %s", brush ? "" : brush.error().description().c_str());
    // This class check is what allows the callers to use static casts on the result.
    MVAssert(*brush && (*brush)->objectClass().isSubclassOf(expected), "The mask brush is not a %s",
             expected.name().c_str());
    return std::move(brush).value();
}

// Built on first use and then the same instance until the provider changes, which is why the
// controls can write to it directly and the values last. The three getters that follow work the
// same way.
std::shared_ptr<MVRoundBrush> QVMaskBehavior::paintingBrush() const {
    if (!paintingBrush_)
        paintingBrush_ = std::static_pointer_cast<MVRoundBrush>(
            makeMaskBrush(brushModelProvider().modelOfPaintingBrush(), MVRoundBrush::staticClass()));
    return paintingBrush_;
}

std::shared_ptr<MVEdgeAvoidingBrush> QVMaskBehavior::edgeAvoidingPaintingBrush() const {
    if (!edgeAvoidingPaintingBrush_)
        edgeAvoidingPaintingBrush_ = std::static_pointer_cast<MVEdgeAvoidingBrush>(makeMaskBrush(
            brushModelProvider().modelOfEdgeAvoidingPaintingBrush(), MVEdgeAvoidingBrush::staticClass()));
    return edgeAvoidingPaintingBrush_;
}

std::shared_ptr<MVRoundBrush> QVMaskBehavior::erasingBrush() const {
    if (!erasingBrush_)
        erasingBrush_ = std::static_pointer_cast<MVRoundBrush>(
            makeMaskBrush(brushModelProvider().modelOfErasingBrush(), MVRoundBrush::staticClass()));
    return erasingBrush_;
}

std::shared_ptr<MVEdgeAvoidingBrush> QVMaskBehavior::edgeAvoidingErasingBrush() const {
    if (!edgeAvoidingErasingBrush_)
        edgeAvoidingErasingBrush_ = std::static_pointer_cast<MVEdgeAvoidingBrush>(makeMaskBrush(
            brushModelProvider().modelOfEdgeAvoidingErasingBrush(), MVEdgeAvoidingBrush::staticClass()));
    return edgeAvoidingErasingBrush_;
}

// Starts from the edge-avoiding painting model and replaces only its identifier and mode, so the
// preview opens with the look of the brush it stands for. The controls read their values from this
// brush, and setOnBrushes writes to it along with the four mask brushes.
std::shared_ptr<MVBrush> QVMaskBehavior::visualizableBrush() const {
    if (visualizableBrush_) return visualizableBrush_;
    auto source = brushModelProvider().modelOfEdgeAvoidingPaintingBrush();
    MVAssert(source, "Invalid visualizableBrush model");
    pf::Dictionary values = source->dictionaryValue();
    values.set(pf::Value("identifier"), pf::Value("VisualizableBrush"));
    values.set(pf::Value("mode"), pf::Value::fromStruct(QVRoundBrushMode(QVRoundBrushModeBlend)));
    auto model = pf::Model::withDictionary<QVEdgeAvoidingBrushModel>(values);
    MVAssert(model.ok(), "Invalid visualizableBrush model: %s", model ? "" : model.error().description().c_str());
    // Finishing the brush hands it the photo's edge texture, so the texture has to be taken off
    // after this call and not before.
    auto brush = std::static_pointer_cast<MVEdgeAvoidingBrush>(makeMaskBrush(*model, MVEdgeAvoidingBrush::staticClass()));
    // The preview paints over a panel, not over the photo.
    brush->setInputTexture(nullptr);
    visualizableBrush_ = brush;
    return visualizableBrush_;
}

// Builds whichever of the four do not exist yet. The preview brush is not among them, so a change
// of strength leaves its flow and scale alone.
std::vector<std::shared_ptr<MVBrush>> QVMaskBehavior::maskBrushes() const {
    return {paintingBrush(), erasingBrush(), edgeAvoidingPaintingBrush(), edgeAvoidingErasingBrush()};
}

// The order of the modes matters beyond this switch: 0 and 1 paint, 2 and 3 erase, and
// currentBrushDescription tells them apart by comparing with 2. The even modes avoid edges, the
// odd ones are round.
std::shared_ptr<MVBrush> QVMaskBehavior::currentBrush() {
    switch (brushMode()) {
        case 0: return edgeAvoidingPaintingBrush();
        case 1: return paintingBrush();
        case 2: return edgeAvoidingErasingBrush();
        case 3: return erasingBrush();
        default: MVParameterAssert(false, "No mask brush for the brush mode %llu", (unsigned long long)brushMode());
    }
    return nullptr;
}

std::shared_ptr<QVBrushOverlayModel> QVMaskBehavior::brushOverlayModel() const {
    // A failed load is remembered as well as a successful one, so a damaged file is read once and
    // not at each call.
    if (brushOverlayModel_ || brushOverlayModelUnreadable_) return brushOverlayModel_;
    auto injector = pf::Injector::defaultInjector();
    auto loader = injector ? injector->get<QVMTLLoader>() : nullptr;
    // Without a registered loader a local one does the same work, so the panel does not depend on
    // the injector.
    if (!loader) loader = std::make_shared<QVMTLLoader>();
    // A damaged file leaves the mask without its overlay panel; the brushes still paint.
    brushOverlayModel_ = loader->modelNamed<QVBrushOverlayModel>("QVBrushOverlayDefaultModel");
    brushOverlayModelUnreadable_ = !brushOverlayModel_;
    return brushOverlayModel_;
}

// Slow devices get a wider spacing and so fewer dabs for the same stroke: at the smallest scale
// 0.1 against 0.025, about a quarter of them. The size and sigma ranges are the same on all
// devices.
std::shared_ptr<QVEdgeAvoidingBrushParameterAdjustModel> QVMaskBehavior::maskBrushAdjustModelForDevice(
    const pf::Device& device) {
    const UIDeviceKind kind = mv_deviceKind(device);
    const bool lowPerformance = kind == UIDeviceKindIPhone4S || kind == UIDeviceKindIPod5G ||
                                kind == UIDeviceKindIPad2G || kind == UIDeviceKindIPad3G || kind == UIDeviceKindIPad4G;
    const pf::Dictionary json = {
        {pf::Value("type"), pf::Value("QVBrushParameterAdjustModelTypeEdgeAvoiding")},
        {pf::Value("identifier"), pf::Value(kMaskBrushIdentifier)},
        {pf::Value("minScale"), pf::Value(0.5)},
        {pf::Value("maxScale"), pf::Value(1.0)},
        {pf::Value("brushSpacingForMinScale"), pf::Value(lowPerformance ? 0.1 : 0.025)},
        {pf::Value("brushSpacingForMaxScale"), pf::Value(lowPerformance ? 0.075 : 0.02)},
        {pf::Value("minSigma"), pf::Value(0.01)},
        {pf::Value("maxSigma"), pf::Value(0.21)},
    };
    // Asked for as the base class; the "type" entry selects the edge-avoiding subclass, and the
    // cast below verifies that it did.
    auto model = pf::JsonModelAdapter::modelFromJson<QVBrushParameterAdjustBaseModel>(pf::Value(json));
    MVAssert(model.ok(), "The mask brush adjust model: %s", model ? "" : model.error().description().c_str());
    auto adjust = std::dynamic_pointer_cast<QVEdgeAvoidingBrushParameterAdjustModel>(*model);
    MVAssert(adjust, "The mask brush adjust model is not an edge-avoiding one");
    return adjust;
}

std::shared_ptr<QVEdgeAvoidingBrushParameterAdjustModel> QVMaskBehavior::maskBrushAdjustModel() {
    // Once per process, also when two mask behaviours ask at the same time.
    static const std::shared_ptr<QVEdgeAvoidingBrushParameterAdjustModel> model = [] {
        // The device is looked at only when the first caller arrives, so a device profile must be
        // in place by then.
        auto device = pf::Device::currentDevice();
        MVAssert(device, "No device profile");
        return maskBrushAdjustModelForDevice(*device);
    }();
    return model;
}

pf::Value QVMaskBehavior::brushParameterAdjustmentModels() const {
    // An array with a single entry, because the four mask brushes share one set of ranges.
    return pf::Value(pf::Array{pf::Value(std::static_pointer_cast<pf::Object>(maskBrushAdjustModel()))});
}

// --- Strokes.

void QVMaskBehavior::canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) {
    // Fills the behaviour that was passed in, not canvasBehavior_, which is still null when the
    // first reset arrives from inside initWithCanvas.
    const float v = initialMaskValue_;
    behavior.clearWithColor(MVVector4{v, v, v, v}, false);
}

void QVMaskBehavior::canvasBehaviorStrokeStarted(QVCanvasBehavior&) {
    // Starts from the null rectangle, which adds nothing to a union, so the first dab alone sets
    // the bounds. Without this the region of the previous stroke would be redrawn again.
    currentStrokeBoundingRect_ = pf::Rect::null();
    if (auto d = delegate()) d->maskBehaviorStrokeStarted(*this);
}

void QVMaskBehavior::canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior&,
                                                             const std::vector<std::shared_ptr<MVRotatedRect>>& rects) {
    pf::Rect painted = pf::Rect::null();
    for (const auto& rect : rects)
        if (rect) painted = painted.unionWith(rect->boundingRect());
    if (!mvView_) return;
    // There are two ways to redraw. When painting goes straight to the screen, only the screen is
    // refreshed and the touched region is collected for the stroke's end; otherwise the content
    // under this change is rendered at once.
    if (updateScreenOnPaint()) {
        mvView_->setNeedsDisplay();
        currentStrokeBoundingRect_ = currentStrokeBoundingRect_.unionWith(painted);
    } else if (!painted.isNull()) {
        mvView_->setNeedsDisplayContentInRect(contentRectForNormalizedMaskRect(painted));
    }
}

void QVMaskBehavior::canvasBehaviorStrokeEnded(QVCanvasBehavior&) {
    // The delegate is told first, so whatever it switches at the end of a stroke is in place when
    // the content is requested.
    if (auto d = delegate()) d->maskBehaviorStrokeEnded(*this);
    // The region is null when each change has already rendered its own part, and then nothing is
    // left to do here.
    if (!currentStrokeBoundingRect_.isNull() && mvView_)
        mvView_->setNeedsDisplayContentInRect(contentRectForNormalizedMaskRect(currentStrokeBoundingRect_));
}

cv::Rect2d QVMaskBehavior::contentRectForNormalizedMaskRect(const pf::Rect& rect) const {
    // Mask rectangles run from 0 to 1 on both axes: on a content 1000 wide, minX 0.25 and width
    // 0.5 become 250 and 500. Without a view the size is zero, and so is the result.
    const cv::Size2d content = mvView_ ? mvView_->contentSize() : cv::Size2d();
    const pf::Rect scaled = pf::Rect::make(rect.minX() * content.width, rect.minY() * content.height,
                                           rect.width() * content.width, rect.height() * content.height)
                                .integral();
    return cv::Rect2d(scaled.origin.x, scaled.origin.y, scaled.size.width, scaled.size.height);
}

std::optional<std::string> QVMaskBehavior::currentBrushDescription() {
    return maskBehaviorFeaturesText(brushMode() < 2 ? "Quarvel.Apply" : "Quarvel.Wipe");
}

std::shared_ptr<MVRotatedRect> QVMaskBehavior::canvasRectInContentCoordinates() {
    auto d = delegate();
    return d ? d->canvasRectInContentCoordinates() : nullptr;
}

std::optional<double> QVMaskBehavior::canvasZoomScale() {
    auto d = delegate();
    // A zoom of 1 stands in only for a missing delegate; a delegate that answers with no value has
    // that passed on.
    if (!d) return 1.0;
    return d->canvasZoomScale();
}

// --- The brush controls.

std::shared_ptr<pf::Model> QVMaskBehavior::reducedModel(const std::shared_ptr<QVBrushModel>& model) const {
    auto edges = std::dynamic_pointer_cast<QVEdgeAvoidingBrushModel>(model);
    MVAssert(edges, "The mask brush's model is not a QVEdgeAvoidingBrushModel");
    auto reduced = std::make_shared<QVEdgeAvoidingBrushModel>();
    reduced->setIdentifier(std::string(kMaskBrushIdentifier));
    reduced->setScale(edges->scale());
    reduced->setFlow(edges->flow());
    reduced->setHardness(edges->hardness());
    reduced->setSigma(edges->sigma());
    return reduced;
}

std::shared_ptr<pf::Model> QVMaskBehavior::initialBrushModel() const {
    return reducedModel(qv_initialModel(*edgeAvoidingErasingBrush()));
}

// One brush speaks for all: the controls write to the mask brushes together, and only an
// edge-avoiding one has a sigma as well as the round brush's values.
std::shared_ptr<pf::Model> QVMaskBehavior::currentBrushModel() const {
    return reducedModel(qv_currentModel(*edgeAvoidingErasingBrush()));
}

void QVMaskBehavior::applyModel(const std::shared_ptr<pf::Model>& model) {
    auto edges = std::dynamic_pointer_cast<QVEdgeAvoidingBrushModel>(model);
    MVParameterAssert(edges, "The mask brushes take a QVEdgeAvoidingBrushModel");
    const pf::Dictionary values = edges->dictionaryValue();
    // Makes a model with just the listed keys that the given model has. What it lacks stays unset,
    // so the brushes keep their own value there; if no valid model comes out, the result is null
    // and the brushes concerned are skipped.
    auto partial = [&](const pf::Class& cls, std::initializer_list<const char*> keys) -> std::shared_ptr<QVBrushModel> {
        pf::Dictionary entries{{pf::Value("identifier"), pf::Value(kMaskBrushIdentifier)}};
        for (const char* key : keys)
            if (auto value = values.get(pf::Value(key)); !maskBehaviorValueAbsent(value)) entries.set(pf::Value(key), value);
        auto built = pf::Model::withDictionary(cls, entries);
        if (!built) {
            MVLogError("The mask brushes keep their values: %s", built.error().description().c_str());
            return nullptr;
        }
        return std::static_pointer_cast<QVBrushModel>(std::move(built).value());
    };
    // Two models are needed because sigma belongs to the edge-avoiding class; the round brushes
    // get the same values without it.
    auto round = partial(QVRoundBrushModel::staticClass(), {"scale", "flow", "hardness"});
    auto edgeAware = partial(QVEdgeAvoidingBrushModel::staticClass(), {"scale", "flow", "hardness", "sigma"});
    // A brush that refuses the model is logged and left alone, and the remaining brushes still get
    // theirs.
    auto apply = [](const std::shared_ptr<QVBrushModel>& partialModel, MVBrush& brush) {
        if (!partialModel) return;
        if (auto status = partialModel->applyToBrush(brush); !status)
            MVLogError("The mask brush keeps its values: %s", status.error().description().c_str());
    };
    // One notification surrounds the whole series, so observers are not told while some brushes
    // hold new values and others old ones.
    changeValue("currentBrushModel", [&] {
        apply(round, *paintingBrush());
        apply(round, *erasingBrush());
        apply(edgeAware, *edgeAvoidingPaintingBrush());
        apply(edgeAware, *edgeAvoidingErasingBrush());
        apply(edgeAware, *visualizableBrush());
    });
}

void QVMaskBehavior::setOnBrushes(const char* key, double value) {
    // The brushes are fetched before the notification opens, so that any first build happens
    // outside it.
    const std::shared_ptr<MVBrush> brushes[] = {paintingBrush(), erasingBrush(), edgeAvoidingPaintingBrush(),
                                                edgeAvoidingErasingBrush(), visualizableBrush()};
    changeValue("currentBrushModel", [&] {
        for (const auto& brush : brushes) {
            // Skips a brush that lacks the property, such as a round brush when the key is the
            // sigma.
            if (!brush->objectClass().property(key)) continue;
            if (auto status = brush->setValueForKeyPath(pf::Value(value), key); !status)
                MVLogError("The mask brush keeps its %s: %s", key, status.error().description().c_str());
        }
    });
}

std::shared_ptr<MVRoundBrush> QVMaskBehavior::controlledRoundBrush() const {
    auto round = std::dynamic_pointer_cast<MVRoundBrush>(visualizableBrush());
    MVAssert(round, "The visualizable brush is not a round brush");
    return round;
}

std::shared_ptr<MVEdgeAvoidingBrush> QVMaskBehavior::controlledEdgeAvoidingBrush() const {
    auto edges = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(visualizableBrush());
    MVAssert(edges, "The visualizable brush is not an edge-avoiding brush");
    return edges;
}

// The model the brush was made from has the first word; the brush class's own default counts only
// where that model names no hardness.
double QVMaskBehavior::defaultBrushHardness() const {
    auto round = controlledRoundBrush();
    auto initial = std::dynamic_pointer_cast<QVRoundBrushModel>(qv_initialModel(*round));
    return initial && initial->hardness() ? *initial->hardness() : round->defaultHardness();
}

// The same order as for the hardness: the initial model's sigma first, then the brush's default.
double QVMaskBehavior::defaultBrushSigma() const {
    auto edges = controlledEdgeAvoidingBrush();
    auto initial = std::dynamic_pointer_cast<QVEdgeAvoidingBrushModel>(qv_initialModel(*edges));
    return initial && initial->sigma() ? *initial->sigma() : edges->defaultSigma();
}

double QVMaskBehavior::brushStrength() const {
    // The first read stores the default, also when it comes from building a brush, and from then
    // on "__brushStrengthSet" gives true.
    if (!brushStrength_) brushStrength_ = kDefaultBrushStrength;
    return *brushStrength_;
}

void QVMaskBehavior::setBrushStrength(double strength) {
    MVParameterAssert(strength >= kMinBrushStrength && strength <= kMaxBrushStrength,
                      "The brush strength %g is outside [%g, %g]", strength, kMinBrushStrength, kMaxBrushStrength);
    // Stored before the brushes are fetched, because a brush built by that call already reads the
    // strength in finishBrush.
    changeValue("brushStrength", [&] { brushStrength_ = strength; });
    const auto brushes = maskBrushes();
    changeValue("currentBrushModel", [&] {
        for (const auto& brush : brushes) applyStrength(*brush, strength);
    });
}

// Strength moves flow and size in opposite directions: 1 gives the full flow at the default scale,
// while 0.5 gives the minimum plus 0.0625 of the flow range at the default scale plus 0.25. A weak
// brush is therefore wide and faint, a strong one narrow and dense.
void QVMaskBehavior::applyStrength(MVBrush& brush, double strength) {
    brush.setFlow(brush.minFlow() + std::pow(strength, 4) * (brush.maxFlow() - brush.minFlow()));
    brush.setScale(brush.defaultScale() + (1 - strength) * (1 - strength));
}

std::shared_ptr<MVBrush> QVMaskBehavior::strengthPreviewBrush() const {
    auto preview = visualizableBrush();
    if (!strengthPreviewBrush_) {
        auto model = std::dynamic_pointer_cast<QVBrushModel>(qv_initialModel(*preview));
        MVAssert(model, "The preview brush has no initial model");
        // A separate brush is needed because the strength overwrites flow and scale, which on the
        // shared preview brush belong to the size and flow controls.
        auto built = buildBrush(model);
        MVAssert(built.ok(), "Invalid strength preview model: %s", built ? "" : built.error().description().c_str());
        strengthPreviewBrush_ = std::move(built).value();
        if (auto edges = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(strengthPreviewBrush_))
            edges->setInputTexture(nullptr);
    }
    // The preview's look (its tint, sigma and hardness as the controls left them) with the
    // strength's flow and scale.
    strengthPreviewBrush_->setIntensity(preview->intensity());
    // The result is dropped on purpose: if the model does not apply, the preview keeps the values
    // it had.
    if (auto model = std::dynamic_pointer_cast<QVBrushModel>(qv_currentModel(*preview)))
        (void)model->applyToBrush(*strengthPreviewBrush_);
    // Must come last, since the model applied above brings the preview brush's own flow and scale
    // with it.
    applyStrength(*strengthPreviewBrush_, brushStrength());
    return strengthPreviewBrush_;
}

std::string QVMaskBehavior::presentableBrushSize() const {
    // The range is found through the name "brushSize", so the text depends on the keys that
    // describe registers for that control.
    return maskBehaviorPresentableFraction(qv_fractionInRangeForKeyPath(*this, "brushSize"));
}
std::string QVMaskBehavior::presentableBrushSpacing() const {
    return maskBehaviorPresentableFraction(qv_fractionInRangeForKeyPath(*this, "brushSpacing"));
}
std::string QVMaskBehavior::presentableBrushFlow() const {
    return maskBehaviorPresentableFraction(qv_fractionInRangeForKeyPath(*this, "brushFlow"));
}
std::string QVMaskBehavior::presentableBrushSigma() const {
    return maskBehaviorPresentableFraction(qv_fractionInRangeForKeyPath(*this, "brushSigma"));
}
std::string QVMaskBehavior::presentableBrushStrength() const {
    char text[32];
    // Unlike the other texts this is a plain percentage that can start at 0: a strength of 0.756
    // shows 75.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::trunc(brushStrength() * 100)));
    return text;
}

// --- Screen roles.

std::shared_ptr<QVFeatureInteraction> QVMaskBehavior::interaction() const {
    // A disabled mask offers no interaction, so the gestures of the canvas are not available while
    // it is off.
    return isEnabled() ? canvasBehavior_->interaction() : nullptr;
}

void QVMaskBehavior::attachListener(const std::shared_ptr<QVUserInteractionListener>& listener) {
    canvasBehavior_->attachListener(listener);
}

void QVMaskBehavior::detachListener(const std::shared_ptr<QVUserInteractionListener>& listener) {
    canvasBehavior_->detachListener(listener);
}

std::vector<std::shared_ptr<QVUserInteractionListener>> QVMaskBehavior::listeners() const {
    return canvasBehavior_->listeners();
}

// --- Keys.

void QVMaskBehavior::describe(pf::ClassDescription<QVMaskBehavior>& d) {
    using Self = QVMaskBehavior;
    qv_describeInteraction(d);
    qv_describeVisualizableBrushProvider(d);
    qv_describeBrushParameterAdjustModelProvider(d);
    qv_describeBrushOverlayModelProvider(d);
    // The getter depends on isEnabled, so observers of "interaction" must also hear when that flag
    // changes.
    d.dependentKey("interaction", {"isEnabled"});
    d.property("maskAtSimpleState", &Self::maskAtSimpleState);
    d.property("edgeAvoidingTexture", &Self::edgeAvoidingTexture, &Self::setEdgeAvoidingTexture);
    d.property("maskTexture", [](const Self& s) { return s.maskTexture(); });
    d.property("canvasBehavior", [](const Self& s) { return s.canvasBehavior(); });
    // The property takes a const object while currentBrush is not const, as it may build the
    // brush; the cast bridges the two.
    d.property("currentBrush", [](const Self& s) { return const_cast<Self&>(s).currentBrush(); });
    d.dependentKey("currentBrush", {"brushMode"});
    // Has no setter here; changes are announced by hand with changeValue wherever a brush gets new
    // values.
    d.property("currentBrushModel", [](const Self& s) { return s.currentBrushModel(); });

    // The slider items find their texts by name (qv_presentableValueForKeyPath); hardness has none.
    static const std::pair<const char*, std::string (Self::*)() const> presentables[] = {
        {"brushSize", &Self::presentableBrushSize},
        {"brushSpacing", &Self::presentableBrushSpacing},
        {"brushFlow", &Self::presentableBrushFlow},
        {"brushSigma", &Self::presentableBrushSigma},
    };
    describeBrushControls(d, &Self::brushValueSet_,
                          [](auto& description, const std::string& key, const std::string& capitalized) {
                              // Called with the key of a control; a key without an entry in the
                              // table passes through the loop and gets no text.
                              for (const auto& [name, get] : presentables) {
                                  if (key != name) continue;
                                  // The text is registered as a property to read and, below, as a
                                  // handler to call by name. The member pointer is copied into
                                  // each lambda, because these outlive the loop.
                                  description.property("presentable" + capitalized,
                                                       [get = get](const Self& s) { return (s.*get)(); });
                                  description.handler("presentable" + capitalized,
                                                      [get = get](Self& s) { return (s.*get)(); });
                              }
                          });
    d.property("brushStrength", &Self::brushStrength, &Self::setBrushStrength);
    d.property("minBrushStrength", [](const Self&) { return kMinBrushStrength; });
    d.property("maxBrushStrength", [](const Self&) { return kMaxBrushStrength; });
    d.property("defaultBrushStrength", [](const Self&) { return kDefaultBrushStrength; });
    d.property("presentableBrushStrength", &Self::presentableBrushStrength);
    d.handler("presentableBrushStrength", [](Self& s) { return s.presentableBrushStrength(); });
    // Looks at the stored optional directly, because going through brushStrength() would fill it
    // in and make the answer true.
    d.property("__brushStrengthSet", [](const Self& s) { return s.brushStrength_.has_value(); });
}
