// The object interaction and brush control capabilities of a feature screen, over the clarity
// feature with test stand-ins for the object interaction and brush subsystems.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVEngine/view/MVViewNavigationView.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/feature/screen/objects/QVObjectSnapIndicationView.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/views/QVViewUtilities.h"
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
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVFeatureViewControllerCapabilitiesTests_ {

// --- Stand-ins for the object interaction subsystem.

using Log = std::vector<std::string>;

class ObjectsHandler : public QVProcessorObjectsHandler {
    PF_CLASS(ObjectsHandler, pf::Object)
public:
    void useAsActiveObject(const std::shared_ptr<pf::Object>& object) override {
        if (object) {
            auto it = std::find(objects.begin(), objects.end(), object);
            if (it == objects.end()) throw std::invalid_argument("not one of the handler's objects");
            objects.erase(it);
            objects.push_back(object);
        }
        active = object;
        if (log) log->push_back(object ? "active " + object->objectClass().name() : "no active object");
    }
    std::vector<std::shared_ptr<pf::Object>> objects;
    std::shared_ptr<pf::Object> active;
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
    explicit SnapperFactory(std::shared_ptr<MVView> view) : view(std::move(view)) {}
    std::shared_ptr<pf::Object> defaultObjectSnapperOfType(QVObjectDefaultSnapperType type) override {
        auto snapper = std::make_shared<Snapper>();
        snapper->kind = "default " + std::to_string(type);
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

// --- The screen.

// The clarity model with the given keys added at its top level and the processor class replaced.
std::filesystem::path writeCapabilitiesModel(const std::filesystem::path& folder, const std::string& name,
                                             const std::string& extraKeys, const std::string& processorClass) {
    const auto source = pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist");
    EXPECT_TRUE(source.has_value());
    std::ifstream in(source.value_or(""));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string processorKey = "<string>QVClarityProcessor</string>";
    const std::size_t at = text.find(processorKey);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, processorKey.size(), "<string>" + processorClass + "</string>");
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
        if (model()->featureProcessorClass() == &ObjectsClarityProcessor::staticClass())
            return std::make_shared<ObjectsClarityProcessor>(imageProcessorInputTexture(), maskTexture(),
                                                             featureTexture());
        return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    }
    std::vector<std::shared_ptr<pf::Object>> customSnappers() const override { return custom; }
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override {
        return {QVObjectDefaultSnapperTypeCenter, QVObjectDefaultSnapperTypeAngle90};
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
    }
    void TearDown() override {
        if (window) window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        pf::Injector::defaultInjector()->removeModule(objectModule);
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
    }
    std::shared_ptr<CapabilitiesScreen> makeScreen(const std::string& extraKeys,
                                                   const std::string& processorClass = "ObjectsClarityProcessor") {
        auto s = std::make_shared<CapabilitiesScreen>(session);
        s->plistPath =
            writeCapabilitiesModel(folder.path(), "Model" + std::to_string(++models), extraKeys, processorClass);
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
    processor().handler->objects = {decal};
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
        processor().handler->objects = {decal};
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
    handler.objects = {first, second};

    behavior.selectObject(first);
    EXPECT_EQ(screen->log, (Log{"begin " + qv_objectZOrderChange(), "active Decal", "end " + qv_objectZOrderChange()}));
    EXPECT_EQ(handler.active, first);
    EXPECT_EQ(handler.objects, (std::vector<std::shared_ptr<pf::Object>>{second, first}));

    screen->log.clear();
    behavior.transform();
    EXPECT_EQ(screen->log, (Log{"begin " + qv_objectTransformation(), "end " + qv_objectTransformation()}));

    screen->log.clear();
    behavior.deselectAllObjects();
    EXPECT_EQ(screen->log, (Log{"no active object"}));
    EXPECT_EQ(handler.active, nullptr);
    handler.log = nullptr;
}

}  // namespace QVFeatureViewControllerCapabilitiesTests_
}  // namespace
