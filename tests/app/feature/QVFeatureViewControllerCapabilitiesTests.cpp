// The object interaction and brush control capabilities of a feature screen, over the clarity
// feature with test stand-ins for the object interaction subsystem and for the parts of the brush
// subsystem the screen only hands data to (control behaviour, overlay data creator and drawer); the
// overlay models are the brush subsystem's own.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVViewNavigationView.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/screen/brushes/QVBrushControlBehavior.h"
#include "app/feature/screen/brushes/QVBrushControlFactory.h"
#include "app/feature/screen/brushes/QVBrushControlProvider.h"
#include "app/feature/screen/brushes/QVBrushOverlayDrawer.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/feature/screen/objects/QVObjectSnapIndicationView.h"
#include "app/feature/screen/objects/QVObjectSnapperFactory.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/brushes/overlay/QVBrushOverlayModel.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVFeatureViewControllerCapabilitiesTests_ {

// --- Stand-ins for the object interaction subsystem.

using Log = std::vector<std::string>;

class ObjectsHandler : public QVBasicProcessorObjectsHandler {
    PF_CLASS(ObjectsHandler, QVBasicProcessorObjectsHandler)
public:
    void useAsActiveObject(const std::shared_ptr<pf::Object>& object) override {
        QVBasicProcessorObjectsHandler::useAsActiveObject(object);
        if (log) log->push_back(object ? "active " + object->objectClass().name() : "no active object");
    }
    void setList(const std::vector<std::shared_ptr<pf::Object>>& list) {
        removeAllObjects();
        for (const auto& object : list) addObject(object);
    }
    Log* log = nullptr;
};

class Decal : public pf::Object {
    PF_CLASS(Decal, pf::Object)
};

// A clarity processor with objects, as a decal feature's processor would be.
class ObjectsClarityProcessor : public QVClarityProcessor, public QVProcessorObjectInteraction {
    PF_CLASS(ObjectsClarityProcessor, QVClarityProcessor)
public:
    using QVClarityProcessor::QVClarityProcessor;
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override { return handler; }
    std::shared_ptr<ObjectsHandler> handler = std::make_shared<ObjectsHandler>();
};

class HighlightingView : public QVObjectHighlightingView {
public:
    void setBorderColor(const pf::Color& color) override { borderColor = color; }
    void setViewOffset(pf::Point offset) override { viewOffset = offset; }
    std::optional<pf::Color> borderColor;
    std::optional<pf::Point> viewOffset;
};

class SnapIndicationView : public QVObjectSnapIndicationView {
public:
    void addSnapModule(const std::shared_ptr<QVSnapModule>&) override {}
    void removeSnapModule(const std::shared_ptr<QVSnapModule>&) override {}
    void removeAllSnapModules() override {}
    void refreshSnapIndicatorVisualization() override { ++refreshes; }
    int refreshes = 0;
};

// A snapper that remembers what it was made for and the canvas frame it was made over.
class Snapper : public pf::Object, public QVObjectSnapping, public QVSnapModuleDelegateProvider {
    PF_CLASS(Snapper, pf::Object)
public:
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value&) override {
        return object;
    }
    void resetState() override {}
    std::shared_ptr<QVSnapModuleDelegate> delegate() const override { return delegate_; }
    void setDelegate(const std::shared_ptr<QVSnapModuleDelegate>& d) override { delegate_ = d; }
    std::string kind;
    pf::Rect canvasFrame;

private:
    std::shared_ptr<QVSnapModuleDelegate> delegate_;
};

// Adopts only one of the two protocols a snapper needs.
class HalfSnapper : public pf::Object, public QVObjectSnapping {
    PF_CLASS(HalfSnapper, pf::Object)
public:
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& o,
                                                       const pf::Value&) override {
        return o;
    }
    void resetState() override {}
};

class SnapperFactory : public QVObjectSnapperFactory {
public:
    explicit SnapperFactory(std::shared_ptr<MVView> view) : QVObjectSnapperFactory(view), view(std::move(view)) {}
    std::shared_ptr<pf::Object> defaultObjectSnapperOfType(QVObjectDefaultSnapperType type) override {
        auto snapper = std::make_shared<Snapper>();
        snapper->kind = "default " + std::to_string(type.value());
        snapper->canvasFrame = view->frame();
        ++made;
        return snapper;
    }
    std::shared_ptr<MVView> view;
    int made = 0;
};

// Follows the behaviour's contract: snappers are asked for when an interaction starts with
// objects selected; the selection is reported to the delegate after it changed.
class ObjectBehavior : public QVObjectInteractionBehavior {
    PF_CLASS(ObjectBehavior, pf::Object)
public:
    ObjectBehavior(std::shared_ptr<pf::View> parent, std::size_t limit) : parentView(parent), selectionLimit(limit) {
        highlighting = std::make_shared<HighlightingView>();
        parent->addSubview(highlighting);
    }
    static void describe(pf::ClassDescription<ObjectBehavior>& d) { qv_describeObjectInteractionBehavior(d); }

    std::shared_ptr<QVObjectHighlightingView> highlightingView() const override { return highlighting; }
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override { return handler.lock(); }
    void setObjectsHandler(const std::shared_ptr<QVProcessorObjectsHandler>& h) override { handler = h; }
    void setDelegate(const std::shared_ptr<QVObjectInteractionDelegate>& d) override { delegate = d; }
    void setValidatorProvider(const std::shared_ptr<QVObjectTransformationValidatorProvider>& p) override {
        validatorProvider = p;
    }
    void setObjectSnapperProvider(const std::shared_ptr<QVObjectSnapperProvider>& p) override { snapperProvider = p; }

    void selectObject(const std::shared_ptr<pf::Object>& object) override {
        changeValue("hasSelectedObjects", [&] { selected = object; });
        if (auto d = delegate.lock()) d->objectSelected(object);
    }
    void deselectObject(const std::shared_ptr<pf::Object>& object) override {
        changeValue("hasSelectedObjects", [&] { selected = nullptr; });
        if (auto d = delegate.lock()) d->objectDeselected(object);
    }
    void deselectAllObjects() override {
        if (selected) deselectObject(selected);
    }
    bool isSelectedObject(const std::shared_ptr<pf::Object>& o) const override { return o && o == selected; }
    bool hasSelectedObjects() const override { return selected != nullptr; }
    bool selectAddedObjects() const override { return selectAdded; }
    void setSelectAddedObjects(bool s) override { selectAdded = s; }
    std::uint64_t longPressMode() const override { return mode; }
    void setLongPressMode(std::uint64_t m) override { mode = m; }
    bool recognizeLongPressAndPanSimultaneously() const override { return simultaneous; }
    void setRecognizeLongPressAndPanSimultaneously(bool s) override { simultaneous = s; }
    bool ignoreUserGestures() const override { return ignoring; }
    void setIgnoreUserGestures(bool i) override { ignoring = i; }

    // A gesture on a selected object.
    void transform() {
        if (auto provider = snapperProvider.lock()) snappers = provider->objectSnappers();
        if (auto d = delegate.lock()) d->objectTransformationWillBegin();
        if (auto d = delegate.lock()) d->objectTransformationEnded();
    }

    std::shared_ptr<pf::View> parentView;
    std::size_t selectionLimit;
    std::shared_ptr<HighlightingView> highlighting;
    std::weak_ptr<QVProcessorObjectsHandler> handler;
    std::weak_ptr<QVObjectInteractionDelegate> delegate;
    std::weak_ptr<QVObjectTransformationValidatorProvider> validatorProvider;
    std::weak_ptr<QVObjectSnapperProvider> snapperProvider;
    std::shared_ptr<pf::Object> selected;
    std::vector<std::shared_ptr<pf::Object>> snappers;
    bool selectAdded = false;
    std::uint64_t mode = 0;
    bool simultaneous = false, ignoring = false;
};

class ObjectFactory : public QVObjectInteractionFactory {
public:
    std::shared_ptr<QVObjectSnapIndicationView> makeSnapIndicationView(const pf::Rect& frame,
                                                                       const std::shared_ptr<MVView>& view) override {
        madeForView = view;
        auto snap = std::make_shared<SnapIndicationView>();
        snap->setFrame(frame);
        snapView = snap;
        return snap;
    }
    std::shared_ptr<QVObjectInteractionBehavior> makeObjectInteractionBehavior(
        const std::shared_ptr<MVView>& view, const std::shared_ptr<QVObjectSnapIndicationView>& snap,
        const std::shared_ptr<pf::View>& parent, std::size_t limit) override {
        if (!view || !snap) throw std::invalid_argument("both views are needed");
        behavior = std::make_shared<ObjectBehavior>(parent, limit);
        return behavior;
    }
    std::shared_ptr<QVObjectSnapperFactory> makeSnapperFactory(const std::shared_ptr<MVView>& view) override {
        snappers = std::make_shared<SnapperFactory>(view);
        return snappers;
    }
    std::shared_ptr<MVView> madeForView;
    std::shared_ptr<SnapIndicationView> snapView;
    std::shared_ptr<ObjectBehavior> behavior;
    std::shared_ptr<SnapperFactory> snappers;
};

class ObjectFactoryModule : public pf::InjectorModule {
public:
    explicit ObjectFactoryModule(std::shared_ptr<ObjectFactory> factory) : factory(std::move(factory)) {}
    void configure() override { bind<QVObjectInteractionFactory>(factory); }
    std::shared_ptr<ObjectFactory> factory;
};

// --- Stand-ins for the brushes subsystem.

// Maps one brush parameter's slider value (0 to 1) onto a range of a brush property.
class AdjustModel : public pf::Object {
    PF_CLASS(AdjustModel, pf::Object)
public:
    AdjustModel(std::string parameter, std::string keyPath, double min, double max)
        : parameter(std::move(parameter)), keyPath(std::move(keyPath)), min(min), max(max) {}
    std::string parameter, keyPath;
    double min, max;
};

// A painting target in all four roles, as the mask behaviour is, over one engine brush; it keeps
// its overlay model in the brush subsystem's provider.
class BrushTarget : public pf::Object,
                    public QVBrushControlProvider,
                    public QVVisualizableBrushProvider,
                    public QVBrushParameterAdjustModelProvider,
                    public QVBrushOverlayModelProvider {
    PF_CLASS(BrushTarget, pf::Object)
public:
    static void describe(pf::ClassDescription<BrushTarget>& d) {
        qv_describeVisualizableBrushProvider(d);
        qv_describeBrushParameterAdjustModelProvider(d);
        qv_describeBrushOverlayModelProvider(d);
    }
    std::shared_ptr<MVBrush> visualizableBrush() const override { return brush; }
    pf::Value brushParameterAdjustmentModels() const override { return models; }
    void setModels(pf::Value m) {
        changeValue("brushParameterAdjustmentModels", [&] { models = std::move(m); });
    }
    void setOverlay(std::shared_ptr<QVBrushOverlayModel> o) {
        changeValue("brushOverlayModel", [&] { setBrushOverlayModel(std::move(o)); });
    }
    std::shared_ptr<MVBrush> brush;
    pf::Value models;
};

// Writes slider values to the target's brush through the adjust model of each parameter; a
// parameter without one keeps its slider value here.
class BrushBehavior : public QVBrushControlBehavior {
    PF_CLASS(BrushBehavior, pf::Object)
public:
    explicit BrushBehavior(pf::Value models) : models(std::move(models)) {}
    std::shared_ptr<pf::Object> targetObject() const override { return target; }
    void setTargetObject(const std::shared_ptr<pf::Object>& t) override { target = t; }

#define BRUSH_BEHAVIOR_PARAMETER(name, Name, fallback) \
    double name() const override {                     \
        return value(#name);                           \
    }                                                  \
    void set##Name(double v) override {                \
        setValue(#name, v);                            \
    }                                                  \
    double default##Name() const override {            \
        return defaultValue(#name, fallback);          \
    }
    BRUSH_BEHAVIOR_PARAMETER(brushSize, BrushSize, 0.5)
    BRUSH_BEHAVIOR_PARAMETER(brushSpacing, BrushSpacing, 0.5)
    BRUSH_BEHAVIOR_PARAMETER(brushFlow, BrushFlow, 0.5)
    BRUSH_BEHAVIOR_PARAMETER(brushHardness, BrushHardness, 0.5)
    BRUSH_BEHAVIOR_PARAMETER(brushFeather, BrushFeather, 0.5)
    BRUSH_BEHAVIOR_PARAMETER(brushEdgeAvoidance, BrushEdgeAvoidance, 0.5)
#undef BRUSH_BEHAVIOR_PARAMETER
    // Brush items of a model (the shared mask category's sliders) reach the values by key.
    static void describe(pf::ClassDescription<BrushBehavior>& d) {
        struct Key {
            const char* name;
            double (BrushBehavior::*get)() const;
            void (BrushBehavior::*set)(double);
        };
        static const Key keys[] = {{"brushSize", &BrushBehavior::brushSize, &BrushBehavior::setBrushSize},
                                   {"brushSpacing", &BrushBehavior::brushSpacing, &BrushBehavior::setBrushSpacing},
                                   {"brushFlow", &BrushBehavior::brushFlow, &BrushBehavior::setBrushFlow},
                                   {"brushHardness", &BrushBehavior::brushHardness, &BrushBehavior::setBrushHardness},
                                   {"brushFeather", &BrushBehavior::brushFeather, &BrushBehavior::setBrushFeather},
                                   {"brushEdgeAvoidance", &BrushBehavior::brushEdgeAvoidance,
                                    &BrushBehavior::setBrushEdgeAvoidance}};
        for (const Key& key : keys) {
            std::string capitalized = key.name;
            capitalized[0] = char(capitalized[0] - 'a' + 'A');
            d.property(key.name, [get = key.get](const BrushBehavior& b) { return (b.*get)(); },
                       [set = key.set](BrushBehavior& b, double v) { (b.*set)(v); });
            d.property("min" + capitalized, [](const BrushBehavior&) { return 0.0; });
            d.property("max" + capitalized, [](const BrushBehavior&) { return 1.0; });
        }
    }

    pf::Value models;
    std::shared_ptr<pf::Object> target;
    std::map<std::string, double> sliders;

private:
    std::shared_ptr<AdjustModel> modelFor(const std::string& parameter) const {
        if (!models.isArray()) return nullptr;
        for (const auto& m : models.array())
            if (auto model = m.objectAs<AdjustModel>(); model && model->parameter == parameter) return model;
        return nullptr;
    }
    std::shared_ptr<MVBrush> brush() const {
        auto* provider = dynamic_cast<QVVisualizableBrushProvider*>(target.get());
        return provider ? provider->visualizableBrush() : nullptr;
    }
    double value(const std::string& parameter) const {
        auto model = modelFor(parameter);
        auto b = brush();
        if (!model || !b) {
            auto it = sliders.find(parameter);
            return it == sliders.end() ? 0 : it->second;
        }
        auto v = b->valueForKeyPath(model->keyPath);
        return v.ok() ? (v->doubleValue() - model->min) / (model->max - model->min) : 0;
    }
    void setValue(const std::string& parameter, double slider) {
        auto model = modelFor(parameter);
        auto b = brush();
        if (!model || !b) {
            sliders[parameter] = slider;
            return;
        }
        EXPECT_TRUE(
            b->setValueForKeyPath(pf::Value(model->min + slider * (model->max - model->min)), model->keyPath).ok());
    }
    double defaultValue(const std::string& parameter, double fallback) const {
        auto model = modelFor(parameter);
        auto b = brush();
        if (!model || !b) return fallback;
        const double d = qv_defaultValueForKeyPath(*b, model->keyPath).doubleValue();
        return (d - model->min) / (model->max - model->min);
    }
};

// A real overlay layout for the ratios: two strokes of two key frames with the seeds 7 and 8, and a
// background of one polygon in the colour.
std::shared_ptr<QVBrushOverlayLayoutModel> overlayLayout(std::vector<double> ratios, double height, pf::Color color) {
    auto layout = std::make_shared<QVBrushOverlayLayoutModel>();
    layout->setApplicableAspectRatios(std::move(ratios));
    layout->setBrushOverlayHeight(height);
    layout->setKeyFrames(std::vector<std::vector<MVVector2>>{{{0, 0.5f}, {1, 0.5f}}, {{0, 1}, {1, 0}}});
    layout->setBrushRandomStateSeeds(std::vector<std::uint64_t>{7, 8});
    layout->setBoxModel(std::make_shared<QVBrushOverlayStrokeBoxModel>());
    auto polygon = std::make_shared<QVBrushOverlayBackgroundPolygonModel>();
    polygon->setVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    polygon->setColor(color);
    auto background = std::make_shared<QVBrushOverlayBackgroundModel>();
    background->setPolygonModels({polygon});
    layout->setBackgroundModel(background);
    return layout;
}

std::shared_ptr<QVBrushOverlayModel> overlayModel(std::vector<std::shared_ptr<QVBrushOverlayLayoutModel>> layouts,
                                                  std::optional<QVBrushBlendMode> blendMode) {
    auto model = std::make_shared<QVBrushOverlayModel>();
    EXPECT_TRUE(QVBrushOverlayModel::validateLayoutModels(layouts).ok());
    model->setLayoutModels(std::move(layouts));
    model->setBlendMode(blendMode);
    return model;
}

// The panel: its background texture drawn into the rectangle of the bound framebuffer.
class OverlayDrawer : public QVBrushOverlayDrawer {
public:
    explicit OverlayDrawer(std::shared_ptr<MVTexture> background) : background(std::move(background)) {}
    std::shared_ptr<MVBrush> brush() const override { return brush_; }
    void setBrush(const std::shared_ptr<MVBrush>& b) override { brush_ = b; }
    double opacity() const override { return opacity_; }
    void setOpacity(double o) override { opacity_ = o; }
    pf::Value strokes() const override { return strokes_; }
    void setStrokes(const pf::Value& s) override { strokes_ = s; }
    void setBrushRandomStateSeeds(const std::optional<std::vector<std::uint64_t>>& s) override { seeds = s; }
    void setBlendMode(std::optional<QVBrushBlendMode> m) override {
        blendMode = m;
        blendModeSet = true;
    }
    void setTinted(bool t) override { tinted = t; }
    void setTintColor(MVVector3 c) override { tint = c; }
    cv::Size2d overlaySize() const override { return background->size(); }
    void drawInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) override {
        auto context = MVGLContext::currentContext();
        scissorWhileDrawing = context->scissorTestEnabled();
        drawnRects.push_back(rect);
        MVRectDrawer::drawerWithSourceTexture(background)
            ->drawRectInFramebufferWithSize(rect, framebufferSize, cv::Rect2d(cv::Point2d(0, 0), background->size()));
    }
    std::shared_ptr<MVTexture> background;
    std::optional<std::vector<std::uint64_t>> seeds;
    std::optional<QVBrushBlendMode> blendMode;
    bool blendModeSet = false;
    bool tinted = false;
    std::optional<MVVector3> tint;
    std::optional<bool> scissorWhileDrawing;
    std::vector<cv::Rect2d> drawnRects;

private:
    std::shared_ptr<MVBrush> brush_;
    double opacity_ = 1;
    pf::Value strokes_;
};

// Records the layouts and placements it is given; a stroke is the number of its key frames.
class OverlayDataCreator : public QVBrushOverlayDataCreator {
public:
    OverlayDataCreator(std::vector<QVBrushOverlayConversionData>* placements,
                       std::vector<const QVBrushOverlayLayoutModel*>* layouts)
        : placements(placements), layouts(layouts) {}
    pf::Value strokesFromModel(const QVBrushOverlayLayoutModel& layout,
                               const QVBrushOverlayConversionData& data) override {
        placements->push_back(data);
        layouts->push_back(&layout);
        if (!layout.keyFrames()) return pf::Value();
        pf::Array strokes;
        for (const auto& frames : *layout.keyFrames()) strokes.push_back(pf::Value(frames.size()));
        return strokes;
    }
    // An opaque magenta band.
    std::shared_ptr<MVTexture> backgroundTextureWithSize(cv::Size size, const QVBrushOverlayLayoutModel&) override {
        auto texture = MVTexture::textureWithSize(cv::Size2d(size), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        texture->clearWithColor(MVVector4{1, 0, 1, 1});
        return texture;
    }
    std::vector<QVBrushOverlayConversionData>* placements;
    std::vector<const QVBrushOverlayLayoutModel*>* layouts;
};

class BrushFactory : public QVBrushControlFactory {
public:
    std::shared_ptr<QVBrushControlBehavior> makeBrushControlBehavior(const pf::Value& models) override {
        behaviors.push_back(std::make_shared<BrushBehavior>(models));
        return behaviors.back();
    }
    std::shared_ptr<QVBrushOverlayDataCreator> makeBrushOverlayDataCreator() override {
        return std::make_shared<OverlayDataCreator>(&placements, &layouts);
    }
    std::shared_ptr<QVBrushOverlayDrawer> makeBrushOverlayDrawer(const std::shared_ptr<MVTexture>& texture) override {
        drawers.push_back(std::make_shared<OverlayDrawer>(texture));
        return drawers.back();
    }
    std::vector<std::shared_ptr<BrushBehavior>> behaviors;
    std::vector<std::shared_ptr<OverlayDrawer>> drawers;
    std::vector<QVBrushOverlayConversionData> placements;
    std::vector<const QVBrushOverlayLayoutModel*> layouts;
};

class BrushFactoryModule : public pf::InjectorModule {
public:
    explicit BrushFactoryModule(std::shared_ptr<BrushFactory> factory) : factory(std::move(factory)) {}
    void configure() override { bind<QVBrushControlFactory>(factory); }
    std::shared_ptr<BrushFactory> factory;
};

// --- The screen.

// The clarity model with the given keys added at its top level and the processor class replaced.
std::filesystem::path writeCapabilitiesModel(const std::filesystem::path& folder, const std::string& name,
                                             const std::string& extraKeys, const std::string& processorClass,
                                             bool maskMode = true) {
    const auto source = pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist");
    EXPECT_TRUE(source.has_value());
    std::ifstream in(source.value_or(""));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string processorKey = "<string>QVClarityProcessor</string>";
    const std::size_t at = text.find(processorKey);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, processorKey.size(), "<string>" + processorClass + "</string>");
    if (!maskMode) {
        const std::string mask = "<key>hasMaskMode</key>\n\t<true/>";
        const std::size_t m = text.find(mask);
        EXPECT_NE(m, std::string::npos);
        text.replace(m, mask.size(), "<key>hasMaskMode</key>\n\t<false/>");
        // Without a mask there is no mask category: its sliders edit the mask behaviour.
        const std::string category = "<dict>\n\t\t\t<key>type</key>\n\t\t\t<string>QVFeatureMaskCategory</string>\n\t\t</dict>";
        const std::size_t c = text.find(category);
        EXPECT_NE(c, std::string::npos);
        if (c != std::string::npos) text.erase(c, category.size());
    }
    const std::size_t category = text.find("<key>featureCategory</key>");
    text.insert(category, extraKeys);
    const auto path = folder / (name + ".plist");
    std::ofstream(path) << text;
    return path;
}

class CapabilitiesScreen : public QVFeatureViewController {
public:
    using QVFeatureViewController::QVFeatureViewController;
    std::filesystem::path modelPlistPath() const override { return plistPath; }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        // Models without a mask mode get no mask texture: the clarity processor then works
        // everywhere.
        auto mask = maskTexture();
        if (!mask) mask = MVTexture::textureWithImage(cv::Mat(68, 101, CV_8U, cv::Scalar(255)));
        if (model()->featureProcessorClass() == &ObjectsClarityProcessor::staticClass())
            return std::make_shared<ObjectsClarityProcessor>(imageProcessorInputTexture(), mask, featureTexture());
        return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), mask, featureTexture());
    }
    using QVFeatureViewController::verifyValidityOfModel;
    std::vector<std::shared_ptr<pf::Object>> customSnappers() const override { return custom; }
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override {
        return {QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter),
                QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90)};
    }
    using QVFeatureViewController::QVUndoTransactionBoundary;

    std::filesystem::path plistPath;
    std::vector<std::shared_ptr<pf::Object>> custom;
    Log log;

protected:
    void objectInteractionUndoTransaction(QVUndoTransactionBoundary boundary, const std::string& text) override {
        log.push_back((boundary == QVUndoTransactionBoundary::Begin ? "begin " : "end ") + text);
        QVFeatureViewController::objectInteractionUndoTransaction(boundary, text);
    }
};

std::shared_ptr<pf::Screen> capabilitiesPhone() {
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>());
}

class QVFeatureViewControllerCapabilitiesTest : public qvtest::UITest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        ObjectsClarityProcessor::staticClass();
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        MVGLContext::setCurrentContext(context);
        const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(bgr.empty());
        cv::Mat resized, rgba;
        cv::resize(bgr, resized, cv::Size(201, 135), 0, 0, cv::INTER_AREA);
        cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
        auto original = MVMMTexture::makeWithImage(rgba);
        session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), original, original, pf::Value(),
                                             nullptr, nullptr, nullptr);
        objectFactory = std::make_shared<ObjectFactory>();
        objectModule = std::make_shared<ObjectFactoryModule>(objectFactory);
        pf::Injector::defaultInjector()->addModule(objectModule);
        brushFactory = std::make_shared<BrushFactory>();
        brushModule = std::make_shared<BrushFactoryModule>(brushFactory);
        pf::Injector::defaultInjector()->addModule(brushModule);
    }
    void TearDown() override {
        if (window) window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        pf::Injector::defaultInjector()->removeModule(objectModule);
        pf::Injector::defaultInjector()->removeModule(brushModule);
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    std::shared_ptr<CapabilitiesScreen> makeScreen(const std::string& extraKeys,
                                                   const std::string& processorClass = "ObjectsClarityProcessor",
                                                   bool maskMode = true) {
        auto s = std::make_shared<CapabilitiesScreen>(session);
        s->plistPath = writeCapabilitiesModel(folder.path(), "Model" + std::to_string(++models), extraKeys,
                                              processorClass, maskMode);
        return s;
    }
    void open() {
        window = pf::Window::make(capabilitiesPhone());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    ObjectsClarityProcessor& processor() const {
        return dynamic_cast<ObjectsClarityProcessor&>(*screen->imageProcessor());
    }

    qvtest::TemporaryDirectory folder;
    int models = 0;
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVSession> session;
    std::shared_ptr<CapabilitiesScreen> screen;
    std::shared_ptr<ObjectFactory> objectFactory;
    std::shared_ptr<ObjectFactoryModule> objectModule;
    std::shared_ptr<BrushFactory> brushFactory;
    std::shared_ptr<BrushFactoryModule> brushModule;
};

const char* const kObjectKeys =
    "<key>hasObjectInteraction</key><true/>"
    "<key>toggleTrashUponSelection</key><true/>"
    "<key>selectAddedObjects</key><true/>";

// Frames pass through layer geometry: equal to the last bits.
testing::AssertionResult rectNear(const pf::Rect& a, const pf::Rect& b) {
    const double e = 1e-9;
    if (std::abs(a.origin.x - b.origin.x) < e && std::abs(a.origin.y - b.origin.y) < e &&
        std::abs(a.size.width - b.size.width) < e && std::abs(a.size.height - b.size.height) < e)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", "
                                       << a.size.height << ") != (" << b.origin.x << ", " << b.origin.y << ", "
                                       << b.size.width << ", " << b.size.height << ")";
}

bool containerHolds(const QVFeatureViewController& s, std::size_t index, const std::shared_ptr<pf::View>& view) {
    const auto& subviews = s.containerBehavior()->containerView(index)->subviews();
    return std::find(subviews.begin(), subviews.end(), view) != subviews.end();
}

// Without hasObjectInteraction nothing of the capability is made; with it the behaviour, its
// views and the snapper factory are in place and wired to the screen and the processor.
TEST_F(QVFeatureViewControllerCapabilitiesTest, ObjectInteractionIsAddedOnlyWhenTheModelAsks) {
    screen = makeScreen("", "QVClarityProcessor");
    open();
    EXPECT_EQ(screen->objectInteractionBehavior(), nullptr);
    EXPECT_EQ(screen->highlightingView(), nullptr);
    EXPECT_EQ(screen->snapIndicationView(), nullptr);
    EXPECT_EQ(screen->snapperFactory(), nullptr);
    EXPECT_EQ(screen->objectsHandler(), nullptr);
    EXPECT_EQ(objectFactory->behavior, nullptr);
    EXPECT_TRUE(screen->containerBehavior()->containerView(1)->subviews().empty());
    window->setRootViewController(nullptr);

    screen = makeScreen(kObjectKeys);
    open();
    auto behavior = objectFactory->behavior;
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(screen->objectInteractionBehavior(), behavior);
    EXPECT_EQ(screen->objectSelectionHandler(), std::static_pointer_cast<QVObjectSelection>(behavior));
    EXPECT_EQ(screen->highlightingView(), behavior->highlighting);
    EXPECT_EQ(objectFactory->madeForView, screen->mvView());
    EXPECT_EQ(behavior->selectionLimit, 1u);
    EXPECT_EQ(behavior->parentView, std::static_pointer_cast<pf::View>(screen->qv_containerView(0)));
    EXPECT_TRUE(containerHolds(*screen, 0, behavior->highlighting));
    ASSERT_NE(screen->snapIndicationView(), nullptr);
    EXPECT_TRUE(containerHolds(*screen, 1, screen->snapIndicationView()));
    EXPECT_TRUE(screen->snapIndicationView()->clipsToBounds());
    const auto inWindow = [](const std::shared_ptr<pf::View>& v) { return v->convertRectToView(v->bounds(), nullptr); };
    EXPECT_TRUE(rectNear(inWindow(screen->snapIndicationView()), inWindow(screen->mvView())))
        << "edges pinned to the canvas";
    ASSERT_TRUE(behavior->highlighting->borderColor);
    EXPECT_EQ(*behavior->highlighting->borderColor, *qv_colorForCategory(screen->model()->featureCategory()));
    EXPECT_EQ(behavior->delegate.lock().get(), static_cast<QVObjectInteractionDelegate*>(screen.get()));
    EXPECT_EQ(behavior->validatorProvider.lock().get(),
              static_cast<QVObjectTransformationValidatorProvider*>(screen.get()));
    EXPECT_EQ(behavior->snapperProvider.lock().get(), static_cast<QVObjectSnapperProvider*>(screen.get()));
    EXPECT_TRUE(behavior->selectAdded);
    EXPECT_EQ(behavior->objectsHandler(), processor().handler);

    // A new processor hands its own objects to the behaviour.
    auto replacement = std::make_shared<ObjectsClarityProcessor>(screen->imageProcessorInputTexture(),
                                                                 screen->maskTexture(), screen->featureTexture());
    screen->setImageProcessor(replacement);
    EXPECT_EQ(behavior->objectsHandler(), replacement->handler);
}

// Object interaction on a processor without objects, or without the subsystem bound, is a
// programming error with its message, and the injector keeps nothing of the screen.
TEST_F(QVFeatureViewControllerCapabilitiesTest, ObjectInteractionMisconfigurationsRaise) {
    auto plain = makeScreen(kObjectKeys, "QVClarityProcessor");
    try {
        plain->loadViewIfNeeded();
        ADD_FAILURE() << "a processor without objects is refused";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(std::string(e.what()).find("Processor must conform to QVProcessorObjectInteraction protocol when "
                                             "supporting object interaction"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(plain->isInjectorInstalled());

    pf::Injector::defaultInjector()->removeModule(objectModule);
    auto unbound = makeScreen(kObjectKeys);
    EXPECT_THROW(unbound->loadViewIfNeeded(), MVInternalInconsistencyException);
    EXPECT_FALSE(unbound->isInjectorInstalled());
}

// The snappers are made when an interaction starts, over the laid-out canvas: while the screen is
// built the canvas frame is still zero, and snappers made then would snap to nothing.
TEST_F(QVFeatureViewControllerCapabilitiesTest, SnappersAreFetchedWhenAnInteractionStarts) {
    screen = makeScreen(kObjectKeys);
    auto custom = std::make_shared<Snapper>();
    custom->kind = "custom";
    screen->custom = {custom, custom};
    screen->loadViewIfNeeded();
    ASSERT_NE(objectFactory->snappers, nullptr);
    EXPECT_EQ(objectFactory->snappers->made, 0) << "no snapper is made while the screen is built";
    EXPECT_EQ(screen->mvView()->frame().size.width, 0);
    EXPECT_TRUE(screen->objectSnappers().empty()) << "a canvas without a frame has no snappers";

    open();
    auto& behavior = *objectFactory->behavior;
    auto decal = std::make_shared<Decal>();
    processor().handler->setList({decal});
    behavior.selectObject(decal);
    behavior.transform();
    std::vector<std::string> kinds;
    for (const auto& s : behavior.snappers) {
        auto snapper = std::dynamic_pointer_cast<Snapper>(s);
        ASSERT_NE(snapper, nullptr);
        kinds.push_back(snapper->kind);
        if (snapper != custom) {
            EXPECT_EQ(snapper->canvasFrame, screen->mvView()->frame()) << snapper->kind;
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"custom", "default 0", "default 1"}));
    EXPECT_GT(screen->mvView()->frame().size.width, 0);

    // A custom snapper must adopt both snapper protocols.
    screen->custom = {std::make_shared<HalfSnapper>()};
    EXPECT_THROW((void)screen->objectSnappers(), MVInternalInconsistencyException);
}

// The highlighting frame covers the visible image: at the fit it is the converted content; zoomed
// in past the canvas's top left its origin stays on the canvas while its size stays the image's.
// Framebuffer changes of this canvas refresh the snap lines; those of another canvas do not.
TEST_F(QVFeatureViewControllerCapabilitiesTest, TheHighlightingFrameFollowsTheVisibleImage) {
    screen = makeScreen(kObjectKeys);
    open();
    auto& highlighting = *objectFactory->behavior->highlighting;
    const auto& canvas = *screen->mvView();
    const cv::Size2d content = canvas.contentSize();
    const pf::Rect whole{{0, 0}, {content.width, content.height}};

    screen->updateHighlightingView();
    pf::Rect r = convertRectFromContentToView(canvas, whole);
    ASSERT_GE(r.origin.y, 0) << "the fitted photo lies inside the canvas";
    EXPECT_TRUE(
        rectNear(highlighting.frame(),
                 pf::Rect{{r.origin.x + canvas.frame().origin.x, r.origin.y + canvas.frame().origin.y}, r.size}));
    ASSERT_TRUE(highlighting.viewOffset);
    EXPECT_TRUE(rectNear(pf::Rect{*highlighting.viewOffset, {0, 0}}, pf::Rect{r.origin, {0, 0}}));

    screen->mvView()->navigationView()->zoomToRect(cv::Rect2d(content.width / 2, content.height / 2, 20, 20), false);
    frame();
    screen->mvViewDidNavigateToRect(pf::Rect::zero());
    r = convertRectFromContentToView(canvas, whole);
    ASSERT_LT(r.origin.x, 0);
    ASSERT_LT(r.origin.y, 0);
    EXPECT_TRUE(rectNear(highlighting.frame(), pf::Rect{canvas.frame().origin, r.size}));
    EXPECT_EQ(*highlighting.viewOffset, (pf::Point{0, 0}));
    EXPECT_GT(highlighting.frame().size.width, canvas.frame().size.width);

    const int refreshes = objectFactory->snapView->refreshes;
    auto other = MVView::make(pf::Rect{{0, 0}, {50, 50}});
    highlighting.setFrame(pf::Rect::zero());
    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(other, pf::Size{100, 100}));
    EXPECT_EQ(objectFactory->snapView->refreshes, refreshes);
    EXPECT_EQ(highlighting.frame(), pf::Rect::zero()) << "another canvas's change moves nothing";
    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(screen->mvView(), pf::Size{100, 100}));
    EXPECT_EQ(objectFactory->snapView->refreshes, refreshes + 1);
    EXPECT_EQ(highlighting.frame().origin, canvas.frame().origin);
    EXPECT_THROW(screen->objectInteractionMVViewFramebufferChangeEvent(nullptr), MVInvalidArgumentException);
}

// Holding compare hides the highlighting and snap views; with toggleTrashUponSelection the
// selection shows and hides the Trash item, without it the item is left alone.
TEST_F(QVFeatureViewControllerCapabilitiesTest, CompareAndSelectionDriveTheObjectViewsAndTrash) {
    for (const bool toggles : {true, false}) {
        SCOPED_TRACE(toggles ? "toggles trash" : "leaves trash alone");
        screen = makeScreen(toggles ? kObjectKeys : "<key>hasObjectInteraction</key><true/>");
        open();
        auto& behavior = *objectFactory->behavior;
        auto& bar = *screen->stateBar();
        EXPECT_FALSE(behavior.highlighting->isHidden());
        screen->stateBarViewItemTouchedDown(bar, QVStateBarItemCompare);
        EXPECT_TRUE(behavior.highlighting->isHidden());
        EXPECT_TRUE(screen->snapIndicationView()->isHidden());
        screen->stateBarViewItemTouchedUp(bar, QVStateBarItemCompare);
        EXPECT_FALSE(behavior.highlighting->isHidden());
        EXPECT_FALSE(screen->snapIndicationView()->isHidden());

        const bool trashHidden = bar.isItemHidden(QVStateBarItemTrash);
        auto decal = std::make_shared<Decal>();
        processor().handler->setList({decal});
        behavior.selectObject(decal);
        EXPECT_EQ(bar.isItemHidden(QVStateBarItemTrash), toggles ? false : trashHidden);
        behavior.deselectAllObjects();
        EXPECT_EQ(bar.isItemHidden(QVStateBarItemTrash), toggles ? true : trashHidden);
        window->setRootViewController(nullptr);
    }
}

// Selecting makes the object the active one, last in the order, inside one "Change order" step;
// deselecting leaves no active object without a step; a transformation gesture is one "Transform
// object" step.
TEST_F(QVFeatureViewControllerCapabilitiesTest, SelectionAndTransformationAreUndoSteps) {
    screen = makeScreen(kObjectKeys);
    open();
    auto& behavior = *objectFactory->behavior;
    auto& handler = *processor().handler;
    handler.log = &screen->log;
    auto first = std::make_shared<Decal>(), second = std::make_shared<Decal>();
    handler.setList({first, second});

    behavior.selectObject(first);
    EXPECT_EQ(screen->log, (Log{"begin " + qv_objectZOrderChange(), "active Decal", "end " + qv_objectZOrderChange()}));
    EXPECT_EQ(handler.activeObject(), first);
    EXPECT_EQ(handler.objects(), (std::vector<std::shared_ptr<pf::Object>>{second, first}));

    screen->log.clear();
    behavior.transform();
    EXPECT_EQ(screen->log, (Log{"begin " + qv_objectTransformation(), "end " + qv_objectTransformation()}));

    screen->log.clear();
    behavior.deselectAllObjects();
    EXPECT_EQ(screen->log, (Log{"no active object"}));
    EXPECT_EQ(handler.activeObject(), nullptr);
    handler.log = nullptr;
}

// --- Brush controls.

const char* const kBrushKeys = "<key>hasBrushControls</key><true/><key>hasBrushControlOverlay</key><true/>";

const pf::Color kWideBackground = pf::Color::rgba(0.2, 0.4, 0.6, 1);
const pf::Color kTallBackground = pf::Color::rgba(0.6, 0.4, 0.2, 1);

// A target over a round brush with adjust models for size, flow and hardness, and an overlay model
// that multiplies, with a wide layout 60 points high and a tall one 80 points high.
std::shared_ptr<BrushTarget> makeBrushTarget() {
    auto target = std::make_shared<BrushTarget>();
    target->brush = MVBrush::make<MVRoundBrush>();
    target->models = pf::Array{pf::Value(std::make_shared<AdjustModel>("brushSize", "scale", 0.01, 10.0)),
                               pf::Value(std::make_shared<AdjustModel>("brushFlow", "flow", 0.01, 1.0)),
                               pf::Value(std::make_shared<AdjustModel>("brushHardness", "hardness", 0.0, 1.0))};
    target->setBrushOverlayModel(overlayModel(
        {overlayLayout({1.5, 4.0 / 3}, 60, kWideBackground), overlayLayout({0.6, 0.75}, 80, kTallBackground)},
        QVBrushBlendMode(QVBrushBlendModeMultiply)));
    return target;
}

void performBrushHandler(QVFeatureViewController& screen, const std::string& name) {
    ASSERT_TRUE(screen.respondsTo(name)) << name;
    qv_safePerformSelector(screen, name);
}

// The capability comes with brush controls or a mask mode and a bound brushes subsystem; a mask
// feature without the subsystem still opens, without brush controls.
TEST_F(QVFeatureViewControllerCapabilitiesTest, BrushControlsAreAddedOnlyWhenTheModelAsks) {
    struct Case {
        const char* name;
        const char* keys;
        bool maskMode, bound, expected;
    };
    const Case cases[] = {
        {"brush controls", kBrushKeys, false, true, true},
        {"mask mode", "", true, true, true},
        {"neither", "", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bound) pf::Injector::defaultInjector()->removeModule(brushModule);
        brushFactory->behaviors.clear();
        screen = makeScreen(c.keys, "QVClarityProcessor", c.maskMode);
        open();
        EXPECT_EQ(screen->brushControlBehavior() != nullptr, c.expected);
        // The initial call makes one behaviour, the canvas's first framebuffer another.
        EXPECT_EQ(brushFactory->behaviors.size(), c.expected ? 2u : 0u);
        for (const auto& behavior : brushFactory->behaviors)
            EXPECT_TRUE(behavior->models.isNil()) << "no provider, no adjust models";
        window->setRootViewController(nullptr);
        screen.reset();
        if (!c.bound) pf::Injector::defaultInjector()->addModule(brushModule);
    }
    // A mask's sliders edit the brush controls: without the brushes subsystem the screen cannot
    // be built, and says why.
    pf::Injector::defaultInjector()->removeModule(brushModule);
    screen = makeScreen("", "QVClarityProcessor", true);
    EXPECT_CONTAINS(painttest::reasonOf<MVInternalInconsistencyException>([&] { (void)screen->view(); }),
                    "the brushes subsystem has bound no factory");
    screen.reset();
    pf::Injector::defaultInjector()->addModule(brushModule);
}

// A provider's adjust models rebuild the behaviour, which keeps the target set before; the brush
// items drive the target's brush, and the reset handlers put the behaviour's defaults back (brush
// spacing has none: its item resets as a value).
TEST_F(QVFeatureViewControllerCapabilitiesTest, BrushItemsDriveTheTargetsBrush) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    open();
    auto target = makeBrushTarget();
    EXPECT_THROW(screen->setBrushControlTargetObject(std::make_shared<Decal>()), MVInvalidArgumentException);
    screen->setBrushControlTargetObject(target);
    EXPECT_EQ(screen->brushControlTargetObject(), target);
    const std::size_t made = brushFactory->behaviors.size();
    screen->setBrushParameterAdjustModelProvider(target);
    auto behavior = std::dynamic_pointer_cast<BrushBehavior>(screen->brushControlBehavior());
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(brushFactory->behaviors.size(), made + 1);
    EXPECT_EQ(behavior->models, target->models);
    EXPECT_EQ(behavior->targetObject(), target) << "the target survives the rebuild";
    auto behaviorByKey = screen->valueForKeyPath("brushControlBehavior");
    ASSERT_TRUE(behaviorByKey.ok());
    EXPECT_EQ(behaviorByKey->objectAs<pf::Object>(), behavior) << "items reach the behaviour by key path";

    auto& brush = dynamic_cast<MVRoundBrush&>(*target->brush);
    behavior->setBrushHardness(0.25);
    behavior->setBrushSize(1.0);
    behavior->setBrushFlow(0.0);
    EXPECT_DOUBLE_EQ(brush.hardness(), 0.25);
    EXPECT_DOUBLE_EQ(brush.scale(), 10.0) << "the top of the slider is the top of the range";
    EXPECT_DOUBLE_EQ(brush.flow(), 0.01);
    performBrushHandler(*screen, "brushHardnessReset");
    performBrushHandler(*screen, "brushSizeReset");
    performBrushHandler(*screen, "brushFlowReset");
    EXPECT_DOUBLE_EQ(brush.hardness(), brush.defaultHardness());
    EXPECT_DOUBLE_EQ(brush.scale(), brush.defaultScale());
    EXPECT_DOUBLE_EQ(brush.flow(), brush.defaultFlow());
    behavior->setBrushFeather(0.9);
    behavior->setBrushEdgeAvoidance(0.9);
    performBrushHandler(*screen, "brushFeatherReset");
    performBrushHandler(*screen, "brushEdgeAvoidanceReset");
    EXPECT_DOUBLE_EQ(behavior->brushFeather(), 0.5);
    EXPECT_DOUBLE_EQ(behavior->brushEdgeAvoidance(), 0.5);
    EXPECT_FALSE(screen->respondsTo("brushSpacingReset"));
    for (const char* key :
         {"brushSize", "brushSpacing", "brushFlow", "brushHardness", "brushFeather", "brushEdgeAvoidance"})
        for (const char* suffix : {"Selected", "Deselected", "ValueChanged:"})
            EXPECT_TRUE(screen->respondsTo(std::string(key) + suffix)) << key << suffix;

    // New models from the provider: a new behaviour over the same target.
    target->setModels(pf::Array{pf::Value(std::make_shared<AdjustModel>("brushSize", "scale", 1.0, 2.0))});
    ASSERT_EQ(brushFactory->behaviors.size(), made + 2);
    EXPECT_EQ(screen->brushControlBehavior(), brushFactory->behaviors.back());
    EXPECT_EQ(screen->brushControlTargetObject(), target);
    screen->brushControlBehavior()->setBrushSize(0.5);
    EXPECT_DOUBLE_EQ(brush.scale(), 1.5);
}

// Which parameters the target's brush has: hardness and feather for round brushes, edge avoidance
// for edge-avoiding ones; observers hear of a new target.
TEST_F(QVFeatureViewControllerCapabilitiesTest, TheTargetsBrushTellsWhichParametersItHas) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    open();
    struct Case {
        const char* name;
        std::shared_ptr<MVBrush> brush;
        bool hardness, edgeAvoidance;
    };
    const Case cases[] = {
        {"edge avoiding", MVBrush::make<MVEdgeAvoidingBrush>(), true, true},
        {"round", MVBrush::make<MVRoundBrush>(), true, false},
        {"plain", MVBrush::make<MVBrush>(), false, false},
        {"none", nullptr, false, false},
    };
    int notified = 0;
    auto observation =
        qv_observe(*screen, "supportsBrushEdgeAvoidance", [&](const pf::Value&, const pf::Value&) { ++notified; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = std::make_shared<BrushTarget>();
        target->brush = c.brush;
        const int before = notified;
        const bool had = screen->supportsBrushEdgeAvoidance();
        screen->setBrushControlTargetObject(target);
        EXPECT_EQ(notified > before, had != c.edgeAvoidance) << "observers hear each change";
        EXPECT_EQ(screen->visualizableBrushOverlayBrush(), c.brush);
        EXPECT_EQ(screen->supportsBrushHardness(), c.hardness);
        EXPECT_EQ(screen->supportsBrushFeather(), c.hardness);
        EXPECT_EQ(screen->supportsBrushEdgeAvoidance(), c.edgeAvoidance);
        auto byKey = screen->valueForKey("supportsBrushEdgeAvoidance");
        ASSERT_TRUE(byKey.ok());
        EXPECT_EQ(byKey->boolValue(), c.edgeAvoidance);
    }
}

// The panel is built once the canvas has a framebuffer: a background as wide as the framebuffer
// and as tall as the layout and the value slider, the layout for the canvas's aspect ratio, the
// strokes placed below the slider, tinted in the feature's colour; the first drawer waits
// invisible and without brush. Selecting a brush item fades it in over 0.05 s with the target's
// brush, selecting again restarts the fade, leaving removes it on the next frame.
TEST_F(QVFeatureViewControllerCapabilitiesTest, TheSampleStrokePanelFadesWithTheBrushItems) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    auto target = makeBrushTarget();
    screen->loadViewIfNeeded();
    screen->setBrushOverlayModelProvider(target);
    screen->setBrushParameterAdjustModelProvider(target);
    screen->setBrushControlTargetObject(target);
    EXPECT_TRUE(brushFactory->drawers.empty()) << "no drawer before the canvas has a framebuffer";
    open();
    ASSERT_EQ(brushFactory->drawers.size(), 1u);
    auto drawer = brushFactory->drawers.front();
    EXPECT_EQ(screen->brushOverlayDrawer(), drawer);
    const auto& canvas = *screen->mvView();
    const cv::Size2d framebuffer = canvas.framebufferSize();
    const double scale = canvas.contentScaleFactor();
    const double slider = qv_valueSliderHeight(*window->screen());
    EXPECT_EQ(drawer->overlaySize(), cv::Size2d(std::ceil(framebuffer.width), std::ceil((80 + slider) * scale)))
        << "the tall layout for a portrait canvas";
    const double canvasRatio = canvas.frame().size.width / canvas.frame().size.height;
    ASSERT_LT(canvasRatio, 1) << "a portrait canvas";
    const auto tall = target->brushOverlayModel()->layoutModels().at(1);
    ASSERT_FALSE(brushFactory->layouts.empty());
    EXPECT_EQ(brushFactory->layouts.back(), tall.get());
    EXPECT_EQ(target->brushOverlayModel()->layoutModelForAspectRatio(canvasRatio), tall);
    ASSERT_FALSE(brushFactory->placements.empty());
    const QVBrushOverlayConversionData placed = brushFactory->placements.back();
    EXPECT_DOUBLE_EQ(placed.scale, framebuffer.width / drawer->overlaySize().width);
    EXPECT_TRUE(rectNear(placed.rect, pf::Rect{{0, slider * scale},
                                               {framebuffer.width, drawer->overlaySize().height - slider * scale}}));
    EXPECT_EQ(drawer->strokes(), (pf::Value(pf::Array{pf::Value(2), pf::Value(2)}))) << "the creator's strokes";
    EXPECT_EQ(drawer->seeds, (std::vector<std::uint64_t>{7, 8}));
    ASSERT_TRUE(drawer->blendMode);
    EXPECT_EQ(drawer->blendMode->value(), std::uint64_t(QVBrushBlendModeMultiply));
    EXPECT_TRUE(drawer->tinted);
    const MVVector4 category = mv_mvVector(*qv_colorForCategory(screen->model()->featureCategory()));
    ASSERT_TRUE(drawer->tint);
    EXPECT_EQ(*drawer->tint, (MVVector3{category.x, category.y, category.z}));
    EXPECT_EQ(drawer->opacity(), 0);
    EXPECT_EQ(drawer->brush(), nullptr);
    EXPECT_FALSE(screen->shouldDrawBrushOverlay());

    performBrushHandler(*screen, "brushSizeSelected");
    EXPECT_EQ(drawer->brush(), target->brush);
    frame();
    EXPECT_TRUE(screen->shouldDrawBrushOverlay());
    EXPECT_EQ(drawer->opacity(), 0) << "the fade starts at the drawer's opacity";
    frame();
    const double partway = drawer->opacity();
    EXPECT_GT(partway, 0);
    EXPECT_LT(partway, 1);
    // Selected again in the middle: a new fade from where the panel is.
    performBrushHandler(*screen, "brushFlowSelected");
    frame();
    EXPECT_DOUBLE_EQ(drawer->opacity(), partway);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_DOUBLE_EQ(drawer->opacity(), 1);
    EXPECT_TRUE(screen->shouldDrawBrushOverlay());

    // A value change hands the drawer the brush as it now is.
    auto replaced = MVBrush::make<MVEdgeAvoidingBrush>();
    target->brush = replaced;
    qv_safePerformSelector(*screen, "brushFlowValueChanged:", pf::Value(0.3));
    EXPECT_EQ(drawer->brush(), replaced);

    // Leaving in the middle of a fade-in removes the panel on the next frame.
    performBrushHandler(*screen, "brushHardnessSelected");
    frame();
    frame();
    performBrushHandler(*screen, "brushHardnessDeselected");
    frame();
    EXPECT_FALSE(screen->shouldDrawBrushOverlay());
    EXPECT_EQ(drawer->opacity(), 0);
}

// A framebuffer change of this canvas rebuilds the behaviour and the drawer, which keeps the brush
// and opacity of the one it replaces; a change of another canvas changes nothing.
TEST_F(QVFeatureViewControllerCapabilitiesTest, AFramebufferChangeRebuildsThePanel) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    auto target = makeBrushTarget();
    screen->loadViewIfNeeded();
    screen->setBrushOverlayModelProvider(target);
    screen->setBrushParameterAdjustModelProvider(target);
    screen->setBrushControlTargetObject(target);
    open();
    performBrushHandler(*screen, "brushSizeSelected");
    for (int i = 0; i < 6; ++i) frame();
    auto first = screen->brushOverlayDrawer();
    auto behavior = screen->brushControlBehavior();
    ASSERT_NE(first, nullptr);
    ASSERT_DOUBLE_EQ(first->opacity(), 1);

    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(MVView::make(pf::Rect{{0, 0}, {10, 10}}), pf::Size{20, 20}));
    EXPECT_EQ(screen->brushOverlayDrawer(), first);
    EXPECT_EQ(screen->brushControlBehavior(), behavior);

    QVEventBus::post(QVFrameBufferSizeChangeEvent::mvView(screen->mvView(), pf::Size{20, 20}));
    auto second = screen->brushOverlayDrawer();
    EXPECT_NE(second, first);
    EXPECT_NE(screen->brushControlBehavior(), behavior);
    EXPECT_EQ(screen->brushControlTargetObject(), target);
    EXPECT_DOUBLE_EQ(second->opacity(), 1);
    EXPECT_EQ(second->brush(), target->brush);
    EXPECT_FALSE(second->strokes().isNull());

    // Another overlay model whose layout has an equal background (another object) keeps the drawer
    // and hands it the new model's settings: no blend mode.
    auto same = overlayModel({overlayLayout({1}, 80, kTallBackground)}, std::nullopt);
    ASSERT_NE(same->layoutModels()[0]->backgroundModel(),
              target->brushOverlayModel()->layoutModels()[1]->backgroundModel());
    auto secondDrawer = std::dynamic_pointer_cast<OverlayDrawer>(second);
    ASSERT_NE(secondDrawer, nullptr);
    secondDrawer->blendModeSet = false;
    target->setOverlay(same);
    EXPECT_EQ(screen->brushOverlayDrawer(), second);
    EXPECT_TRUE(secondDrawer->blendModeSet);
    EXPECT_FALSE(secondDrawer->blendMode);
    // Another background makes a new drawer, which keeps the panel as it was.
    target->setOverlay(overlayModel({overlayLayout({1}, 80, kWideBackground)}, std::nullopt));
    auto third = screen->brushOverlayDrawer();
    EXPECT_NE(third, second);
    EXPECT_DOUBLE_EQ(third->opacity(), 1);
    EXPECT_EQ(third->brush(), target->brush);
}

// The panel is drawn into the bound framebuffer at the top, over the whole width, with the
// scissor test off whatever the canvas left on, and the state is as it was afterwards; nothing is
// drawn while the panel is not shown.
TEST_F(QVFeatureViewControllerCapabilitiesTest, ThePanelIsDrawnIntoTheBoundFramebuffer) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    auto target = makeBrushTarget();
    screen->loadViewIfNeeded();
    screen->setBrushOverlayModelProvider(target);
    screen->setBrushControlTargetObject(target);
    open();
    auto drawer = brushFactory->drawers.at(0);
    const cv::Size2d panel = drawer->overlaySize();
    const cv::Size2d framebuffer = screen->mvView()->framebufferSize();

    auto target_texture = MVTexture::textureWithSize(framebuffer, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    target_texture->clearWithColor(MVVector4{0, 0, 0, 1});
    auto fbo = MVFbo::fboWithTexture(target_texture);
    auto draw = [&] {
        fbo->bindAndDraw([&] {
            auto& gl = *MVGLContext::currentContext();
            gl.setScissorTestEnabled(true);
            gl.setScissorBox(cv::Rect2d(0, 0, 1, 1));
            screen->drawBrushControlOverlay();
            EXPECT_TRUE(gl.scissorTestEnabled()) << "the pass puts the scissor test back";
            EXPECT_EQ(gl.scissorBox(), cv::Rect2d(0, 0, 1, 1));
            gl.setScissorTestEnabled(false);
        });
    };
    draw();
    EXPECT_TRUE(drawer->drawnRects.empty()) << "not drawn before a brush item is selected";
    double lowest = 0, highest = 0;
    cv::minMaxLoc(target_texture->image().reshape(1), &lowest, &highest);
    EXPECT_EQ(highest, 255) << "only alpha";

    performBrushHandler(*screen, "brushSizeSelected");
    frame();
    for (int i = 0; i < 4; ++i) frame();
    // The canvas's own overlay pass draws it: the band lies across the top of the canvas.
    EXPECT_FALSE(drawer->drawnRects.empty());
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "feature_screen_brush_panel");
    const cv::Mat screenPixels = (*shot)->mat();
    const double pixelsPerPoint = double(screenPixels.cols) / window->bounds().size.width;
    const pf::Rect canvasFrame = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    const auto screenPixel = [&](double x, double y) {
        return screenPixels.at<cv::Vec4b>(int(y * pixelsPerPoint), int(x * pixelsPerPoint));
    };
    const double bandPoints = panel.height / screen->mvView()->contentScaleFactor();
    const cv::Vec4b shownMagenta = screenPixel(canvasFrame.minX() + 2, canvasFrame.minY() + bandPoints / 2);
    EXPECT_GT(shownMagenta[0], 200);
    EXPECT_LT(shownMagenta[1], 40);
    EXPECT_GT(shownMagenta[2], 200);
    const cv::Vec4b below = screenPixel(canvasFrame.midX(), canvasFrame.midY());
    EXPECT_FALSE(below[0] > 200 && below[1] < 40 && below[2] > 200) << "the photo shows below the band";

    drawer->drawnRects.clear();
    draw();
    ASSERT_EQ(drawer->drawnRects.size(), 1u);
    EXPECT_EQ(drawer->drawnRects.front(), cv::Rect2d(cv::Point2d(0, 0), panel));
    ASSERT_TRUE(drawer->scissorWhileDrawing);
    EXPECT_FALSE(*drawer->scissorWhileDrawing);
    const cv::Mat pixels = target_texture->image();
    const int rows = int(panel.height);
    ASSERT_LT(rows, pixels.rows);
    const cv::Vec4b magenta(255, 0, 255, 255), black(0, 0, 0, 255);
    for (const cv::Point p : {cv::Point(0, 0), cv::Point(pixels.cols - 1, 0), cv::Point(pixels.cols / 2, rows - 1)})
        EXPECT_EQ(pixels.at<cv::Vec4b>(p), magenta) << p;
    for (const cv::Point p : {cv::Point(0, rows), cv::Point(pixels.cols - 1, pixels.rows - 1)})
        EXPECT_EQ(pixels.at<cv::Vec4b>(p), black) << p;
}

// A layout must give as many seeds as key frames, and limits its sample points only on a straight
// segment of two key frames with one limit per stroke; the background is required.
TEST_F(QVFeatureViewControllerCapabilitiesTest, OverlayLayoutsAreChecked) {
    screen = makeScreen(kBrushKeys, "QVClarityProcessor");
    open();
    using Frames = std::optional<std::vector<std::vector<MVVector2>>>;
    using Counts = std::optional<std::vector<std::uint64_t>>;
    const std::vector<MVVector2> segment{{0, 0}, {1, 1}};
    const Frames twoStrokes = std::vector<std::vector<MVVector2>>{segment, segment};
    const Frames threeStrokes = std::vector<std::vector<MVVector2>>{segment, segment, segment};
    const Counts two = std::vector<std::uint64_t>{1, 2}, three = std::vector<std::uint64_t>{1, 2, 3};
    struct Case {
        const char* name;
        Frames frames;
        Counts seeds, samplePoints;
        const char* message;
    };
    const Case cases[] = {
        {"valid", twoStrokes, two, std::nullopt, nullptr},
        {"valid with sample points", twoStrokes, two, two, nullptr},
        {"no key frames", std::nullopt, two, std::nullopt, "model.keyFrames"},
        {"no seeds", twoStrokes, std::nullopt, std::nullopt, "model.brushRandomStateSeeds"},
        {"seed count", threeStrokes, two, std::nullopt, "model.keyFrames.count == model.brushRandomStateSeeds.count"},
        {"empty seeds", twoStrokes, std::vector<std::uint64_t>{}, std::nullopt,
         "model.keyFrames.count == model.brushRandomStateSeeds.count"},
        {"sample points on three key frames", threeStrokes, three, three,
         "Limiting number of sample points but key frames do not specify a linear segment."},
        {"sample point count", twoStrokes, two, three,
         "model.numberOfSamplePoints.count == model.brushRandomStateSeeds.count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVBrushOverlayLayoutModel layout;
        layout.setKeyFrames(c.frames);
        layout.setBrushRandomStateSeeds(c.seeds);
        layout.setNumberOfSamplePoints(c.samplePoints);
        if (!c.message) {
            EXPECT_NO_THROW(screen->verifyValidityOfModel(layout));
            continue;
        }
        try {
            screen->verifyValidityOfModel(layout);
            ADD_FAILURE() << "expected: " << c.message;
        } catch (const MVInternalInconsistencyException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }

    auto target = makeBrushTarget();
    auto bare = overlayLayout({1}, 60, kWideBackground);
    bare->setBackgroundModel(nullptr);
    target->setBrushOverlayModel(overlayModel({bare}, std::nullopt));
    EXPECT_THROW(screen->setBrushOverlayModelProvider(target), MVInternalInconsistencyException);
}

// Neither capability keeps the screen alive: a screen dropped in the middle of a fade, with an
// object selected, goes, and the animation it left stops without touching it.
TEST_F(QVFeatureViewControllerCapabilitiesTest, AScreenWithBothCapabilitiesIsReleased) {
    screen = makeScreen(std::string(kObjectKeys) + kBrushKeys);
    auto target = makeBrushTarget();
    screen->loadViewIfNeeded();
    screen->setBrushOverlayModelProvider(target);
    screen->setBrushParameterAdjustModelProvider(target);
    screen->setBrushControlTargetObject(target);
    open();
    auto decal = std::make_shared<Decal>();
    processor().handler->setList({decal});
    objectFactory->behavior->selectObject(decal);
    performBrushHandler(*screen, "brushSizeSelected");
    frame();
    ASSERT_TRUE(screen->shouldDrawBrushOverlay());
    EXPECT_TRUE(objectFactory->behavior->highlighting->isHidden()) << "the panel hides the object frame";
    std::weak_ptr<QVFeatureViewController> weak = screen;
    window->setRootViewController(nullptr);
    screen.reset();
    EXPECT_TRUE(weak.expired());
    frame();
    frame();
}

}  // namespace QVFeatureViewControllerCapabilitiesTests_
}  // namespace
