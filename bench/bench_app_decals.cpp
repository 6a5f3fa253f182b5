// The Decals screen with ten stickers over a 4000 × 3000 photo in a 1920 × 1080 window, each
// figure beside a reference timed in the same run:
//   - one drag frame of the selected sticker (the movement step through the interaction facade:
//     validation, the snapper chain, the write-back; then the canvas frame the processor draws
//     straight to the screen) beside one frame of the same canvas redrawn from its content
//     texture (a copy pass at the framebuffer size). The aim is 30 frames per second;
//   - rebuilding the render processor after Add (the clone's step, the new processor made with
//     the old one, and the next frame) beside drawing the same eleven stickers once into a texture
//     of the photo's size, and beside a copy pass of the photo;
//   - selecting another sticker (the selection and the next frame) and undoing an Add (the
//     history's replay, the rebuilt processor and the next frame), each beside a copy pass of the
//     photo. The aim of Add, select and undo is 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/brushes/QVBrushControlFactory.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"
#include "app/features/objects/QVDecalsViewController.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "app/interaction/facade/QVObjectInteractionFacade.h"
#include "app/interaction/highlighting/QVObjectHighlightingView.h"
#include "app/interaction/transformation/QVObjectTransformationBehavior.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "bench/ProcessorBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_decals {

using Clock = std::chrono::steady_clock;

void waitForDecalsGPU() {
    MVGLSync::insert()->clientWait();
}

double secondsFrom(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each benchmark's figure and its reference, in milliseconds per iteration, for the report.
struct DecalsFigures {
    double ms = 0, referenceMs = 0;
};
DecalsFigures dragFigures, rebuildFigures, addFigures, selectFigures, undoFigures;

// A copy pass of the photo into a texture of its size, timed to the GPU's end: the reference of
// the steps that a full-size render would dominate.
class PhotoCopyPass {
public:
    explicit PhotoCopyPass(const std::shared_ptr<MVTexture>& photo)
        : whole_(0, 0, photo->size().width, photo->size().height),
          fbo_(MVFbo::fboWithTexture(MVTexture::byteRGBATextureWithSize(photo->size()))),
          drawer_(MVRectDrawer::drawerWithSourceTexture(photo)) {
        drawer_->drawRect(whole_, fbo_, whole_);
        waitForDecalsGPU();
    }
    double seconds() {
        const auto start = Clock::now();
        drawer_->drawRect(whole_, fbo_, whole_);
        waitForDecalsGPU();
        return secondsFrom(start);
    }

private:
    cv::Rect2d whole_;
    std::shared_ptr<MVFbo> fbo_;
    std::shared_ptr<MVRectDrawer> drawer_;
};

class DecalsBenchModule : public pf::InjectorModule {
public:
    void configure() override {
        bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>());
        bind<QVBrushControlFactory>(std::make_shared<QVBrushControlFactoryImpl>());
    }
};

struct DecalsFixture {
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVTexture> photo;
    std::shared_ptr<QVSession> session;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<DecalsBenchModule> module = std::make_shared<DecalsBenchModule>();
    std::shared_ptr<QVDecalsViewController> screen;

    DecalsFixture() {
        pf::RunLoop::declareMainThread();
        QVFeatureRegisterClasses();
        QVObjectsFeaturesRegisterClasses();
        pf::Injector::defaultInjector()->addModule(module);
        context = MVGLContext::make(pf::Compositor::sharegroup().value());
        MVGLContext::setCurrentContext(context);
        photo = MVMMTexture::makeWithImage(procbench::photoSizedImage());
        session = QVSession::initWithProject(QVProject::initWithSourceAsset(nullptr), photo, photo, pf::Value(),
                                             nullptr, nullptr, nullptr);
        pf::DeviceProfile profile;
        profile.screenSize = {960, 540};
        profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
        window->makeKeyAndVisible();
    }
    ~DecalsFixture() {
        window->setRootViewController(nullptr);
        screen.reset();
        pf::RenderServer::shared().renderFrame();
        pf::Injector::defaultInjector()->removeModule(module);
    }
    static void frame() {
        pf::RunLoop::main()->runUntilIdle();
        pf::RenderServer::shared().renderFrame();
        waitForDecalsGPU();
    }
    // The screen with ten stickers added one by one (each picked with nothing selected), the last
    // one selected. False when a sticker does not land.
    bool openWithTenStickers() {
        screen = std::make_shared<QVDecalsViewController>(session);
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        frame();
        const char* stickers[] = {"Heart", "Ring", "Nested", "Tall"};
        for (int i = 0; i < 10; ++i) {
            screen->deselectSelectedVGObject();
            screen->decalsItemSelected(screen->model()->itemForKeyPath(std::string("Decals.") + stickers[i % 4]));
            if (!pf::RunLoop::main()->runUntil([&] { return !screen->vgObjectRequestOperation(); }, 30)) return false;
            frame();
        }
        return screen->objectModels().size() == 10 && screen->selectedVGObject();
    }
    std::shared_ptr<QVObjectInteractionFacade> facade() const {
        return std::dynamic_pointer_cast<QVObjectInteractionFacade>(screen->objectInteractionBehavior());
    }
};

void BM_DecalsDragFrameTenStickersBesideCopyFrame(benchmark::State& state) {
    DecalsFixture f;
    if (!f.openWithTenStickers()) return state.SkipWithError("the stickers did not land");
    auto facade = f.facade();
    if (!facade) return state.SkipWithError("no interaction facade");
    auto& drag = *facade->transformationBehavior();
    const pf::Point at = f.screen->highlightingView() && f.screen->highlightingView()->quad()
                             ? f.screen->highlightingView()->quad()->center()
                             : pf::Point{480, 270};
    drag.objectTranslationBeganAtLocation(at);
    double dragSeconds = 0, copySeconds = 0;
    int i = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // Back and forth across the canvas' centre lines, so that snapping engages and lets go.
        drag.objectTranslated({(++i % 20) < 10 ? 4.0 : -4.0, 0}, at);
        DecalsFixture::frame();
        const double dragged = secondsFrom(start);
        state.SetIterationTime(dragged);
        dragSeconds += dragged;

        const bool processToScreen = f.screen->processToScreen();
        f.screen->setProcessToScreen(false);
        start = Clock::now();
        f.screen->mvView()->setNeedsDisplay();
        pf::RenderServer::shared().renderFrame();
        waitForDecalsGPU();
        copySeconds += secondsFrom(start);
        f.screen->setProcessToScreen(processToScreen);
    }
    drag.objectTranslationEndedAtLocation(at);
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * dragSeconds / n;
    state.counters["copy_ms"] = 1000 * copySeconds / n;
    state.counters["ratio"] = dragSeconds / copySeconds;
    dragFigures = {1000 * dragSeconds / n, 1000 * copySeconds / n};
    state.counters["framebuffer_w"] = f.screen->mvView()->framebufferSize().width;
    state.counters["framebuffer_h"] = f.screen->mvView()->framebufferSize().height;
}
BENCHMARK(BM_DecalsDragFrameTenStickersBesideCopyFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DecalsRebuildAfterAddBesideRenderingTheObjects(benchmark::State& state) {
    DecalsFixture f;
    if (!f.openWithTenStickers()) return state.SkipWithError("the stickers did not land");
    auto target = MVTexture::byteRGBATextureWithSize(f.photo->size());
    PhotoCopyPass copy(f.photo);
    double rebuildSeconds = 0, renderSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        if (!f.screen->selectedVGObject()) return state.SkipWithError("no sticker selected for Add");
        auto start = Clock::now();
        f.screen->stateBarViewItemPressed(*f.screen->stateBar(), QVStateBarItemAdd);
        DecalsFixture::frame();
        const double rebuilt = secondsFrom(start);
        state.SetIterationTime(rebuilt);
        rebuildSeconds += rebuilt;
        if (f.screen->objectModels().size() != 11) return state.SkipWithError("Add did not clone");

        // The same eleven objects drawn once into a texture of the photo's size.
        const auto objects = f.screen->featureProcessor()->vgObjectsHandler()->objects();
        start = Clock::now();
        target->clearWithColor(MVVector4{0, 0, 0, 0});
        for (const auto& o : objects)
            if (auto control = std::dynamic_pointer_cast<QVVGControlObject>(o))
                control->vgObject()->renderIntoTexture(*target, control->vgObject()->quad(), 1);
        waitForDecalsGPU();
        renderSeconds += secondsFrom(start);
        copySeconds += copy.seconds();

        state.PauseTiming();
        (void)f.screen->featureUndoBehavior()->undo();
        DecalsFixture::frame();
        // Undo leaves nothing selected; Add clones the selected sticker.
        f.screen->objectSelectionHandler()->selectObject(
            f.screen->featureProcessor()->vgObjectsHandler()->objects().back());
        DecalsFixture::frame();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * rebuildSeconds / n;
    state.counters["render_ms"] = 1000 * renderSeconds / n;
    state.counters["copy_ms"] = 1000 * copySeconds / n;
    state.counters["ratio"] = rebuildSeconds / renderSeconds;
    rebuildFigures = {1000 * rebuildSeconds / n, 1000 * renderSeconds / n};
    addFigures = {1000 * rebuildSeconds / n, 1000 * copySeconds / n};
}
BENCHMARK(BM_DecalsRebuildAfterAddBesideRenderingTheObjects)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecalsSelectAnotherStickerBesideCopyOfThePhoto(benchmark::State& state) {
    DecalsFixture f;
    if (!f.openWithTenStickers()) return state.SkipWithError("the stickers did not land");
    PhotoCopyPass copy(f.photo);
    double selectSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        // The lowest sticker: selecting it takes it out of the inactive objects and puts the one
        // selected before in.
        const auto objects = f.screen->featureProcessor()->vgObjectsHandler()->objects();
        const auto before = f.screen->selectedVGObject();
        auto start = Clock::now();
        f.screen->objectSelectionHandler()->selectObject(objects.front());
        DecalsFixture::frame();
        const double selected = secondsFrom(start);
        if (f.screen->selectedVGObject() == before) return state.SkipWithError("the selection did not change");
        state.SetIterationTime(selected);
        selectSeconds += selected;
        copySeconds += copy.seconds();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * selectSeconds / n;
    state.counters["copy_ms"] = 1000 * copySeconds / n;
    state.counters["ratio"] = selectSeconds / copySeconds;
    selectFigures = {1000 * selectSeconds / n, 1000 * copySeconds / n};
}
BENCHMARK(BM_DecalsSelectAnotherStickerBesideCopyOfThePhoto)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_DecalsUndoAddBesideCopyOfThePhoto(benchmark::State& state) {
    DecalsFixture f;
    if (!f.openWithTenStickers()) return state.SkipWithError("the stickers did not land");
    PhotoCopyPass copy(f.photo);
    double undoSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.screen->selectedVGObject())
            f.screen->objectSelectionHandler()->selectObject(
                f.screen->featureProcessor()->vgObjectsHandler()->objects().back());
        f.screen->stateBarViewItemPressed(*f.screen->stateBar(), QVStateBarItemAdd);
        DecalsFixture::frame();
        if (f.screen->objectModels().size() != 11) return state.SkipWithError("Add did not clone");
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!f.screen->featureUndoBehavior()->undo().ok()) return state.SkipWithError("the undo failed");
        DecalsFixture::frame();
        const double undone = secondsFrom(start);
        if (f.screen->objectModels().size() != 10) return state.SkipWithError("the undo did not take the clone away");
        state.SetIterationTime(undone);
        undoSeconds += undone;
        copySeconds += copy.seconds();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ms"] = 1000 * undoSeconds / n;
    state.counters["copy_ms"] = 1000 * copySeconds / n;
    state.counters["ratio"] = undoSeconds / copySeconds;
    undoFigures = {1000 * undoSeconds / n, 1000 * copySeconds / n};
}
BENCHMARK(BM_DecalsUndoAddBesideCopyOfThePhoto)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void reportDecals(benchsupport::RatioReporter& r) {
    auto ratio = [&](const char* what, const DecalsFigures& f, const char* of, const char* aim) {
        if (f.ms > 0 && f.referenceMs > 0)
            r.line("%-44s %10.2f ms = %7.1f x %-30s (%.2f ms; aim %s)\n", what, f.ms, f.ms / f.referenceMs, of,
                   f.referenceMs, aim);
    };
    r.heading("\nDecals with ten stickers, as ratios to references from the same run:\n");
    ratio("Drag frame (step, snapping, screen render)", dragFigures, "a copy frame of the canvas",
          "33 ms, 30 frames per second");
    ratio("Rebuild after Add (step and next frame)", rebuildFigures, "drawing the 11 objects once", "none set");
    ratio("Add (step and next frame)", addFigures, "a copy pass of the photo", "100 ms");
    ratio("Select another sticker (and next frame)", selectFigures, "a copy pass of the photo", "100 ms");
    ratio("Undo an Add (replay and next frame)", undoFigures, "a copy pass of the photo", "100 ms");
}

const bool decalsHooks = benchsupport::addFileHooks({.report = reportDecals});

}  // namespace bench_app_decals
}  // namespace
