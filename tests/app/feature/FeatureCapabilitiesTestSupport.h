/*
 * Builds a feature screen on a temporary copy of the clarity model and records what the screen
 * hands to its object and brush collaborators. The fixture installs ObjectFactory and BrushFactory
 * in the default injector; the screen obtains its collaborators through them, and the factories
 * keep what they made so that a test can inspect or drive it. A test calls makeScreen with extra
 * plist keys, assigns the result to screen, then calls open, which shows it in a window and
 * advances one frame. The injector, the current GL context and the animation state are shared by
 * the process, so SetUp installs them and TearDown undoes that in a set order.
 */
#pragma once

// What the tests of a feature screen's object interaction and brush control capabilities share:
// the clarity feature with test stand-ins for the object interaction subsystem and for the parts of
// the brush subsystem the screen only hands data to (control behaviour, overlay data creator and
// drawer; the overlay models are the brush subsystem's own), the screen and its fixture.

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

namespace QVFeatureViewControllerCapabilitiesTestSupport_ {

// --- Stand-ins for the object interaction subsystem.

using Log = std::vector<std::string>;

// Adds a log of activations to the real handler. The base class acts first and the entry is
// written afterwards, so the log records activations that have already taken effect.
class ObjectsHandler : public QVBasicProcessorObjectsHandler {
    PF_CLASS(ObjectsHandler, QVBasicProcessorObjectsHandler)
public:
    void useAsActiveObject(const std::shared_ptr<pf::Object>& object) override {
        QVBasicProcessorObjectsHandler::useAsActiveObject(object);
        if (log) log->push_back(object ? "active " + object->objectClass().name() : "no active object");
    }
    // Replaces the whole list by emptying it and adding the objects one at a time, in the order
    // given.
    void setList(const std::vector<std::shared_ptr<pf::Object>>& list) {
        removeAllObjects();
        for (const auto& object : list) addObject(object);
    }
    // Not owned, and null means no logging. Whatever it points to must outlive the handler's last
    // activation; pointing it at a screen's log interleaves both kinds of entry in one sequence.
    Log* log = nullptr;
};

// Carries no data; tests need just its identity and its class name, which ends up in the log.
class Decal : public pf::Object {
    PF_CLASS(Decal, pf::Object)
};

// A clarity processor with objects, as a decal feature's processor would be.
class ObjectsClarityProcessor : public QVClarityProcessor, public QVProcessorObjectInteraction {
    PF_CLASS(ObjectsClarityProcessor, QVClarityProcessor)
public:
    using QVClarityProcessor::QVClarityProcessor;
    // Returns the same handler for the processor's whole life, so a test that uses the handler
    // member works on the very object the screen sees.
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override { return handler; }
    std::shared_ptr<ObjectsHandler> handler = std::make_shared<ObjectsHandler>();
};

// Both values are optional so that a test can tell a setter that was never called from one called
// with a default value.
class HighlightingView : public QVObjectHighlightingView {
public:
    void setBorderColor(const pf::Color& color) override { borderColor = color; }
    void setViewOffset(pf::Point offset) override { viewOffset = offset; }
    std::optional<pf::Color> borderColor;
    std::optional<pf::Point> viewOffset;
};

// Drops the snap modules and counts refreshes, so a test can compare the count before and after an
// action.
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
        // Hands the object back untouched: no position is ever corrected, and tests look at which
        // snappers were made and supplied.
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
    // A cast of this object to QVSnapModuleDelegateProvider yields null, which makes it the input
    // for code that must tell a complete snapper from an incomplete one.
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
    // The base is initialised before the member, so it receives view before the member's
    // initialiser moves from the parameter.
    explicit SnapperFactory(std::shared_ptr<MVView> view) : QVObjectSnapperFactory(view), view(std::move(view)) {}
    std::shared_ptr<pf::Object> defaultObjectSnapperOfType(QVObjectDefaultSnapperType type) override {
        auto snapper = std::make_shared<Snapper>();
        // Encodes the requested type in text, so a test can check both which snappers were asked
        // for and in what order.
        snapper->kind = "default " + std::to_string(type.value());
        // Copied at creation, so later layout of the view leaves it alone. It shows whether the
        // view already had its final frame when the snapper was made.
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
    // Holds at most one selected object. Delegate, handler and providers are weak references, so
    // each use locks them first and does nothing, or returns null, once the other side is gone.
    PF_CLASS(ObjectBehavior, pf::Object)
public:
    // The highlighting view joins the parent at construction, so it can be looked up among the
    // parent's subviews at once. The limit is only recorded for tests to read; selectObject does
    // not consult it.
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
        // changeValue wraps the assignment so that observers of hasSelectedObjects hear of it. The
        // delegate is told afterwards and therefore already finds the new selection in place.
        // Selecting a second object replaces the first without a deselection report.
        changeValue("hasSelectedObjects", [&] { selected = object; });
        if (auto d = delegate.lock()) d->objectSelected(object);
    }
    void deselectObject(const std::shared_ptr<pf::Object>& object) override {
        // Clears the selection whichever object is passed in.
        changeValue("hasSelectedObjects", [&] { selected = nullptr; });
        if (auto d = delegate.lock()) d->objectDeselected(object);
    }
    void deselectAllObjects() override {
        if (selected) deselectObject(selected);
    }
    // The null check matters when nothing is selected: without it a null argument would equal the
    // null selection and count as selected.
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
    // Weak, so storing the collaborators here does not extend their lives or form an ownership
    // cycle with a screen that owns this behaviour.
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

// Makes the object interaction parts on request and remembers the latest of each kind. A second
// screen in the same test overwrites these members, so take a copy of the first screen's parts
// before opening another.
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
        // Enforces an order on the caller: the snap indication view has to exist before the
        // behaviour is made. A null view or snap view fails loudly here instead of later.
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
    // Binds the instance the fixture holds rather than a type, so the screen's calls land in the
    // object the test inspects.
    void configure() override { bind<QVObjectInteractionFactory>(factory); }
    std::shared_ptr<ObjectFactory> factory;
};

// --- Stand-ins for the brushes subsystem.

// Maps one brush parameter's slider value (0 to 1) onto a range of a brush property.
class AdjustModel : public pf::Object {
    // The mapping is linear: with min 10 and max 50, slider 0.5 means 30 on the brush, and 30
    // reads back as 0.5. Reading divides by max - min, so the two must differ.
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
    // Supplies the brush, the adjust models and the overlay model from one object. The setters
    // below announce their changes to observers, which lets a test swap a value while the screen
    // is open.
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
        // The key must match the property name that observers use; the move happens inside the
        // callback so that the change falls between the before and after notifications.
        changeValue("brushParameterAdjustmentModels", [&] { models = std::move(m); });
    }
    void setOverlay(std::shared_ptr<QVBrushOverlayModel> o) {
        changeValue("brushOverlayModel", [&] { setBrushOverlayModel(std::move(o)); });
    }
    // Assigned directly, without a change notification, so set it before the target is handed to
    // the screen.
    std::shared_ptr<MVBrush> brush;
    pf::Value models;
};

// Writes slider values to the target's brush through the adjust model of each parameter; a
// parameter without one keeps its slider value here.
class BrushBehavior : public QVBrushControlBehavior {
    // Works in slider units from 0 to 1 on the outside and in brush units on the inside. Model and
    // brush are looked up anew on every call, so a new target or brush takes effect with the next
    // read or write.
    PF_CLASS(BrushBehavior, pf::Object)
public:
    explicit BrushBehavior(pf::Value models) : models(std::move(models)) {}
    std::shared_ptr<pf::Object> targetObject() const override { return target; }
    // Held strongly, unlike the weak references of ObjectBehavior: the target lives at least as
    // long as it is set here.
    void setTargetObject(const std::shared_ptr<pf::Object>& t) override { target = t; }

// Turns one parameter into a getter, a setter and a default getter. #name becomes the lookup
// string, so the name has to equal AdjustModel::parameter exactly; Name is its capitalised form,
// since the preprocessor cannot change case.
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
        // Pairs a key with pointers to its accessors, so one loop can register all the parameters
        // instead of repeating three registrations for each.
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
            // Plain ASCII arithmetic, valid because the names start with a lower-case letter:
            // brushSize becomes BrushSize, giving the keys minBrushSize and maxBrushSize.
            capitalized[0] = char(capitalized[0] - 'a' + 'A');
            // The member pointers are copied into the lambdas, so the registered accessors do not
            // refer back to the loop variable.
            d.property(key.name, [get = key.get](const BrushBehavior& b) { return (b.*get)(); },
                       [set = key.set](BrushBehavior& b, double v) { (b.*set)(v); });
            // The bounds are those of the slider, constant for every parameter; the range of an
            // adjust model stays hidden behind the getter and setter.
            d.property("min" + capitalized, [](const BrushBehavior&) { return 0.0; });
            d.property("max" + capitalized, [](const BrushBehavior&) { return 1.0; });
        }
    }

    pf::Value models;
    std::shared_ptr<pf::Object> target;
    // Used only while a parameter has no adjust model or there is no brush. Values kept here are
    // not carried over to a brush that appears later.
    std::map<std::string, double> sliders;

private:
    // The first matching entry wins. Elements that are not an AdjustModel are skipped, and a value
    // that is not an array counts as having no models.
    std::shared_ptr<AdjustModel> modelFor(const std::string& parameter) const {
        if (!models.isArray()) return nullptr;
        for (const auto& m : models.array())
            if (auto model = m.objectAs<AdjustModel>(); model && model->parameter == parameter) return model;
        return nullptr;
    }
    std::shared_ptr<MVBrush> brush() const {
        // dynamic_cast on a null pointer gives null, so a missing target and a target without a
        // brush role both end up as no brush.
        auto* provider = dynamic_cast<QVVisualizableBrushProvider*>(target.get());
        return provider ? provider->visualizableBrush() : nullptr;
    }
    double value(const std::string& parameter) const {
        auto model = modelFor(parameter);
        auto b = brush();
        if (!model || !b) {
            auto it = sliders.find(parameter);
            // A parameter that was never set reads as 0, not as its default of 0.5.
            return it == sliders.end() ? 0 : it->second;
        }
        auto v = b->valueForKeyPath(model->keyPath);
        // Undoes the mapping of setValue: a brush value of 30 in the range 10 to 50 gives (30 -
        // 10) / 40 = 0.5. A key path the brush cannot resolve reads as 0.
        return v.ok() ? (v->doubleValue() - model->min) / (model->max - model->min) : 0;
    }
    void setValue(const std::string& parameter, double slider) {
        auto model = modelFor(parameter);
        auto b = brush();
        if (!model || !b) {
            sliders[parameter] = slider;
            return;
        }
        // Interpolates into the range: slider 0.25 between 10 and 50 writes 20. The slider is not
        // clamped here, and a brush that refuses the value or the path fails the test.
        EXPECT_TRUE(
            b->setValueForKeyPath(pf::Value(model->min + slider * (model->max - model->min)), model->keyPath).ok());
    }
    double defaultValue(const std::string& parameter, double fallback) const {
        auto model = modelFor(parameter);
        auto b = brush();
        if (!model || !b) return fallback;
        // The brush's own default, converted to slider units by the same formula as value(). The
        // macro's fallback applies only when there is no model or no brush.
        const double d = qv_defaultValueForKeyPath(*b, model->keyPath).doubleValue();
        return (d - model->min) / (model->max - model->min);
    }
};

// A real overlay layout for the ratios: two strokes of two key frames with the seeds 7 and 8, and a
// background of one polygon in the colour.
inline std::shared_ptr<QVBrushOverlayLayoutModel> overlayLayout(std::vector<double> ratios, double height, pf::Color color) {
    auto layout = std::make_shared<QVBrushOverlayLayoutModel>();
    layout->setApplicableAspectRatios(std::move(ratios));
    layout->setBrushOverlayHeight(height);
    // The outer list is the strokes, the inner one their key frames: the first runs level at
    // height 0.5, the second from (0, 1) to (1, 0).
    layout->setKeyFrames(std::vector<std::vector<MVVector2>>{{{0, 0.5f}, {1, 0.5f}}, {{0, 1}, {1, 0}}});
    // One seed for each stroke; adding a stroke above calls for another seed here.
    layout->setBrushRandomStateSeeds(std::vector<std::uint64_t>{7, 8});
    layout->setBoxModel(std::make_shared<QVBrushOverlayStrokeBoxModel>());
    auto polygon = std::make_shared<QVBrushOverlayBackgroundPolygonModel>();
    // The four corners of the unit square, so in normalised coordinates the polygon covers the
    // whole background.
    polygon->setVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    polygon->setColor(color);
    auto background = std::make_shared<QVBrushOverlayBackgroundModel>();
    background->setPolygonModels({polygon});
    layout->setBackgroundModel(background);
    return layout;
}

inline std::shared_ptr<QVBrushOverlayModel> overlayModel(
    std::vector<std::shared_ptr<QVBrushOverlayLayoutModel>> layouts, std::optional<QVBrushBlendMode> blendMode) {
    auto model = std::make_shared<QVBrushOverlayModel>();
    // Checked before the next line moves the layouts away. Tests thus start from a set that the
    // real model accepts, and a bad set is reported here rather than as odd behaviour of the
    // screen.
    EXPECT_TRUE(QVBrushOverlayModel::validateLayoutModels(layouts).ok());
    model->setLayoutModels(std::move(layouts));
    model->setBlendMode(blendMode);
    return model;
}

// The panel: its background texture drawn into the rectangle of the bound framebuffer.
class OverlayDrawer : public QVBrushOverlayDrawer {
public:
    // Stores the settings it receives for inspection and draws nothing but the background, so a
    // test can find the panel in the rendered pixels.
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
        // Needed because an empty blend mode is a legitimate argument: the flag separates a call
        // with nothing from no call at all.
        blendModeSet = true;
    }
    void setTinted(bool t) override { tinted = t; }
    void setTintColor(MVVector3 c) override { tint = c; }
    cv::Size2d overlaySize() const override { return background->size(); }
    void drawInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) override {
        auto context = MVGLContext::currentContext();
        // Read during the draw itself, since the caller may change the scissor state again before
        // a test gets to look.
        scissorWhileDrawing = context->scissorTestEnabled();
        drawnRects.push_back(rect);
        // The source rectangle spans the full texture, which is therefore stretched to fill rect
        // whatever its size.
        MVRectDrawer::drawerWithSourceTexture(background)
            ->drawRectInFramebufferWithSize(rect, framebufferSize, cv::Rect2d(cv::Point2d(0, 0), background->size()));
    }
    std::shared_ptr<MVTexture> background;
    std::optional<std::vector<std::uint64_t>> seeds;
    std::optional<QVBrushBlendMode> blendMode;
    bool blendModeSet = false;
    bool tinted = false;
    std::optional<MVVector3> tint;
    // Empty until the first draw, then overwritten by each later one, while drawnRects grows by
    // one entry for each draw.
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
    // The two vectors belong to BrushFactory, so the records survive the creator and creators from
    // the same factory add to the same lists. The factory must outlive them.
    OverlayDataCreator(std::vector<QVBrushOverlayConversionData>* placements,
                       std::vector<const QVBrushOverlayLayoutModel*>* layouts)
        : placements(placements), layouts(layouts) {}
    pf::Value strokesFromModel(const QVBrushOverlayLayoutModel& layout,
                               const QVBrushOverlayConversionData& data) override {
        placements->push_back(data);
        // Keeps the address for comparing identity with a layout the test holds; it must not be
        // dereferenced after that layout is gone.
        layouts->push_back(&layout);
        // A layout without key frames gives an empty value, not an empty array, but its placement
        // has already been recorded by then.
        if (!layout.keyFrames()) return pf::Value();
        pf::Array strokes;
        // For the layout built by overlayLayout this yields the array 2, 2: two strokes with two
        // key frames each.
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

// Keeps each behaviour and drawer in creation order, so the last element belongs to the latest
// request and the sizes tell how many were made.
class BrushFactory : public QVBrushControlFactory {
public:
    std::shared_ptr<QVBrushControlBehavior> makeBrushControlBehavior(const pf::Value& models) override {
        behaviors.push_back(std::make_shared<BrushBehavior>(models));
        return behaviors.back();
    }
    std::shared_ptr<QVBrushOverlayDataCreator> makeBrushOverlayDataCreator() override {
        // Passes the addresses of this factory's own vectors; they stay valid as elements are
        // added, because it is the vector and not an element that is pointed to.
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
inline std::filesystem::path writeCapabilitiesModel(const std::filesystem::path& folder, const std::string& name,
                                                    const std::string& extraKeys, const std::string& processorClass,
                                                    bool maskMode = true) {
    const auto source = pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist");
    EXPECT_TRUE(source.has_value());
    std::ifstream in(source.value_or(""));
    // The extra parentheses around the first iterator are required: without them the line would
    // declare a function instead of a string.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string processorKey = "<string>QVClarityProcessor</string>";
    // The plist is edited as plain text, so the searched strings have to match the file to the
    // character. A change in its layout shows up as a failed expectation here.
    const std::size_t at = text.find(processorKey);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, processorKey.size(), "<string>" + processorClass + "</string>");
    if (!maskMode) {
        // The line break and the tab are part of the match, as the key and its value sit on
        // separate lines of the file.
        const std::string mask = "<key>hasMaskMode</key>\n\t<true/>";
        const std::size_t m = text.find(mask);
        EXPECT_NE(m, std::string::npos);
        text.replace(m, mask.size(), "<key>hasMaskMode</key>\n\t<false/>");
        // Without a mask there is no mask category: its sliders edit the mask behaviour.
        const std::string category = "<dict>\n\t\t\t<key>type</key>\n\t\t\t<string>QVFeatureMaskCategory</string>\n\t\t</dict>";
        const std::size_t c = text.find(category);
        EXPECT_NE(c, std::string::npos);
        // erase throws for a position past the end, so this guard lets the failed expectation
        // above be reported instead.
        if (c != std::string::npos) text.erase(c, category.size());
    }
    // Searched after the replacements, since they shift positions. Inserting just before this key
    // puts the extra keys into the same dictionary, so they must be complete key and value pairs.
    const std::size_t category = text.find("<key>featureCategory</key>");
    text.insert(category, extraKeys);
    const auto path = folder / (name + ".plist");
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before its path is returned.
    std::ofstream(path) << text;
    return path;
}

// The real view controller with its model path, processor and snappers under the test's control.
// Set plistPath and custom before the screen is opened, as the overrides simply return what the
// members hold at the time.
class CapabilitiesScreen : public QVFeatureViewController {
public:
    using QVFeatureViewController::QVFeatureViewController;
    std::filesystem::path modelPlistPath() const override { return plistPath; }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        // Models without a mask mode get no mask texture: the clarity processor then works
        // everywhere.
        auto mask = maskTexture();
        // Fully white, 101 wide and 68 high: half of the fixture's 201 by 135 image, rounded up.
        if (!mask) mask = MVTexture::textureWithImage(cv::Mat(68, 101, CV_8U, cv::Scalar(255)));
        // Follows the class named in the model, so the processorClass argument of makeScreen
        // decides. The plain clarity processor does not have the object interaction interface of
        // ObjectsClarityProcessor.
        if (model()->featureProcessorClass() == &ObjectsClarityProcessor::staticClass())
            return std::make_shared<ObjectsClarityProcessor>(imageProcessorInputTexture(), mask, featureTexture());
        return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), mask, featureTexture());
    }
    std::vector<std::shared_ptr<pf::Object>> customSnappers() const override { return custom; }
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override {
        // The order is visible to tests, as SnapperFactory records the type of each request.
        return {QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter),
                QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90)};
    }
    using QVFeatureViewController::QVUndoTransactionBoundary;

    std::filesystem::path plistPath;
    std::vector<std::shared_ptr<pf::Object>> custom;
    Log log;

protected:
    void objectInteractionUndoTransaction(QVUndoTransactionBoundary boundary, const std::string& text) override {
        // The entry is written before the base class runs, so anything the base call logs in turn
        // appears after its begin or end.
        log.push_back((boundary == QVUndoTransactionBoundary::Begin ? "begin " : "end ") + text);
        QVFeatureViewController::objectInteractionUndoTransaction(boundary, text);
    }
};

inline std::shared_ptr<pf::Screen> capabilitiesPhone() {
    return pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>());
}

class QVFeatureViewControllerCapabilitiesTest : public qvtest::UITest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        // Called for its effect and not its result: the class has to be known before a model
        // refers to it by its name in the plist.
        ObjectsClarityProcessor::staticClass();
        MVAnimation::reset();
        auto group = pf::Compositor::sharegroup();
        ASSERT_TRUE(group.ok());
        context = MVGLContext::make(*group);
        // Must come before the textures below are created, as they need a current context.
        MVGLContext::setCurrentContext(context);
        const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(bgr.empty());
        cv::Mat resized, rgba;
        // Odd sides on purpose matter here: the half-size mask of createImageProcessor is rounded
        // up to 101 by 68 to fit them.
        cv::resize(bgr, resized, cv::Size(201, 135), 0, 0, cv::INTER_AREA);
        cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
        auto original = MVMMTexture::makeWithImage(rgba);
        // The same texture serves as both images of the session, so the session begins with no
        // difference between them.
        session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), original, original, pf::Value(),
                                             nullptr, nullptr, nullptr);
        objectFactory = std::make_shared<ObjectFactory>();
        objectModule = std::make_shared<ObjectFactoryModule>(objectFactory);
        // Both modules go in before a test makes its screen, so the screen resolves these
        // factories from its very first request.
        pf::Injector::defaultInjector()->addModule(objectModule);
        brushFactory = std::make_shared<BrushFactory>();
        brushModule = std::make_shared<BrushFactoryModule>(brushFactory);
        pf::Injector::defaultInjector()->addModule(brushModule);
    }
    void TearDown() override {
        // A test that never called open has no window. Detaching the screen first lets the resets
        // below release it and then the window, while the GL context is still current.
        if (window) window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        // The injector outlives the fixture, so modules left behind would leak these factories
        // into the next test.
        pf::Injector::defaultInjector()->removeModule(objectModule);
        pf::Injector::defaultInjector()->removeModule(brushModule);
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    // Returns the screen without storing it; the test assigns it to screen before open or
    // processor is used. The counter gives every model its own file, Model1, Model2 and so on, so
    // several screens in one test do not overwrite each other's plist.
    std::shared_ptr<CapabilitiesScreen> makeScreen(const std::string& extraKeys,
                                                   const std::string& processorClass = "ObjectsClarityProcessor",
                                                   bool maskMode = true) {
        auto s = std::make_shared<CapabilitiesScreen>(session);
        s->plistPath = writeCapabilitiesModel(folder.path(), "Model" + std::to_string(++models), extraKeys,
                                              processorClass, maskMode);
        return s;
    }
    // Needs screen to be set. The window is laid out explicitly before the first frame, so views
    // have their frames when that frame runs.
    void open() {
        window = pf::Window::make(capabilitiesPhone());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
    }
    // One display frame at 60 Hz. Work that is deferred to the next frame needs one such call
    // before it can be checked.
    void frame() { advance(1.0 / 60); }
    ObjectsClarityProcessor& processor() const {
        // Throws std::bad_cast if the screen was made with another processorClass, so use it only
        // with the default one.
        return dynamic_cast<ObjectsClarityProcessor&>(*screen->imageProcessor());
    }

    // Holds the written plists and is a member so that they stay in place throughout the test.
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

// A ready-made fragment for the extraKeys argument of makeScreen; a test can append further pairs
// to it.
inline constexpr const char* kObjectKeys =
    "<key>hasObjectInteraction</key><true/>"
    "<key>toggleTrashUponSelection</key><true/>"
    "<key>selectAddedObjects</key><true/>";

// Frames pass through layer geometry: equal to the last bits.
inline testing::AssertionResult rectNear(const pf::Rect& a, const pf::Rect& b) {
    const double e = 1e-9;
    if (std::abs(a.origin.x - b.origin.x) < e && std::abs(a.origin.y - b.origin.y) < e &&
        std::abs(a.size.width - b.size.width) < e && std::abs(a.size.height - b.size.height) < e)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", "
                                       << a.size.height << ") != (" << b.origin.x << ", " << b.origin.y << ", "
                                       << b.size.width << ", " << b.size.height << ")";
}

// Looks for the view by identity among the direct subviews of the container at index; a view
// nested deeper is not found.
inline bool containerHolds(const QVFeatureViewController& s, std::size_t index, const std::shared_ptr<pf::View>& view) {
    const auto& subviews = s.containerBehavior()->containerView(index)->subviews();
    return std::find(subviews.begin(), subviews.end(), view) != subviews.end();
}

}  // namespace QVFeatureViewControllerCapabilitiesTestSupport_
