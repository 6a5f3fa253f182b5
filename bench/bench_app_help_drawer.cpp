// The help drawer of Clarity with the shipped help media, served from the bundle's help folder
// through the cached help provider, on a phone screen of 375 x 667 points:
//   - a scroll frame of the help view with 12 boxes (the shipped document's items in turn: clip,
//     slideshow, pictures, texts), moving 13 points a frame (layout, centre of attention, cell
//     preparation, a drawn frame), beside the same scroll of a plain collection view of 12 coloured
//     boxes of the same size, drawn the same way;
//   - a clip's start from the provider's cache to its first shown picture (0.5 s is the aim),
//     beside libavformat and libavcodec opening the same file and decoding its first picture;
//   - one frame of the drawer's 0.5 s slide (the animation stepped 1/60 s on a manual clock and
//     the window drawn), beside the 16.7 ms that a frame at 60 frames per second may take.
// Prints the ratios.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/help/documents/QVHelpDocument.h"
#include "app/help/drawer/QVHelpDrawerViewController.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/help/views/QVHelpCells.h"
#include "app/help/views/QVHelpView.h"
#include "app/help/views/QVHelpViewController.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageManager.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/VideoPlayer.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_help_drawer {

namespace fs = std::filesystem;

// Lengths are in points. The budget is 1000 / 60, about 16.67 ms a frame.
constexpr double kWidth = 375, kHeight = 667, kStep = 13, kBudgetMs = 1000.0 / 60;
constexpr long kBoxes = 12;

// The fixture fills both fields before it builds the injector, so that configure() has instances
// to bind.
class HelpBenchModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVStorageManager> storage;
    std::shared_ptr<QVHelpRemoteResourcesProvider> provider;
    void configure() override {
        bind<QVStorageManager>(storage);
        bind<QVHelpRemoteResourcesProvider>(provider);
    }
};

// App folders, a store and the cached help provider over the bundle's help folder, for the run.
struct HelpFixture {
    // The process id in the name keeps benchmark processes that run at the same time out of each
    // other's folders.
    fs::path root = fs::temp_directory_path() / ("quarvel-bench-help-drawer-" + std::to_string(::getpid()));
    // Declared before the storage manager that is opened with it, so it is made earlier and
    // destroyed later.
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<HelpBenchModule> module = std::make_shared<HelpBenchModule>();
    std::shared_ptr<pf::Injector> injector;
    std::shared_ptr<QVFeature> feature;
    std::shared_ptr<QVHelpDocument> document;
    std::vector<std::shared_ptr<QVHelpItem>> items;
    // The first video item of the document, or null when it has none; ready() then fails.
    std::shared_ptr<QVHelpVideoItem> clip;

    // The order matters: the feature classes are registered before a feature is loaded by name,
    // and the root override is set before the documents folder is asked for, so the database lands
    // in the temporary folder. A feature or document that does not load ends the constructor early
    // and leaves ready() false.
    HelpFixture() {
        pf::RunLoop::declareMainThread();
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        pf::AppFolders::setRootOverride(root);
        fs::create_directories(pf::AppFolders::documentsDirectory());
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections);
        module->storage = storage;
        module->provider = std::make_shared<QVHelpRemoteResourcesProvider>(QVHelpRemoteResourcesProvider::defaultServerURL(),
                                                                           storage);
        injector = std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{module});
        pf::Injector::setDefaultInjector(injector);
        if (auto loaded = QVFeature::loadFeatureNamed("QVClarityFeatureModel")) feature = *loaded;
        if (!feature) return;
        if (auto loaded = QVHelpDocument::helpDocumentForFeature(*feature)) document = *loaded;
        if (!document) return;
        std::vector<std::shared_ptr<QVHelpItem>> shipped;
        for (const auto& section : document->sections)
            for (const auto& item : section->items) {
                shipped.push_back(item);
                // The cast gives null for an item that is not a video, so clip stays empty until
                // the first video comes and is not replaced afterwards.
                if (!clip) clip = std::dynamic_pointer_cast<QVHelpVideoItem>(item);
            }
        // The items repeat in document order until there are twelve. With five shipped items, box
        // 5 shows item 0 again and box 11 shows item 1. The check for an empty list also keeps the
        // modulo from dividing by zero.
        for (long i = 0; i < kBoxes && !shipped.empty(); ++i) items.push_back(shipped[std::size_t(i) % shipped.size()]);
    }
    // Runs at process exit, as the fixture is a function's static. The error code overload keeps a
    // failed removal from throwing out of the destructor.
    ~HelpFixture() {
        pf::Injector::setDefaultInjector(nullptr);
        storage.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        pf::AppFolders::setRootOverride(std::nullopt);
    }
    // Benchmarks that use the fixture check this first and skip with an error when it is false,
    // since they dereference the clip or the document without further tests.
    bool ready() const { return feature && document && items.size() == std::size_t(kBoxes) && clip; }
    // A one-section document of the 12 boxes.
    std::shared_ptr<QVHelpDocument> twelveBoxes() const {
        // The new section shares the item objects with the fixture; only the section and the
        // document around them are made anew on each call.
        auto section = std::make_shared<QVHelpSection>();
        section->items = items;
        auto twelve = std::make_shared<QVHelpDocument>();
        twelve->sections = {section};
        return twelve;
    }
};

// The fixture, with its folders and injector in force (other files set their own).
HelpFixture& fixture() {
    // Built on the first call, which each benchmark makes ahead of its timed loop, so loading the
    // document is not measured.
    static HelpFixture f;
    pf::AppFolders::setRootOverride(f.root);
    pf::Injector::setDefaultInjector(f.injector);
    return f;
}

std::shared_ptr<pf::Window> phoneWindow() {
    auto window = pf::Window::make();
    window->setFrame(pf::Rect::make(0, 0, kWidth, kHeight));
    window->makeKeyAndVisible();
    return window;
}

// One frame of the scroll: 13 points down, back to the top at the end, laid out and drawn. Whether
// it went back to the top.
bool scrollFrame(pf::Window& window, pf::CollectionView& collection) {
    // The step is not clamped to the end. With a maximum offset of 100, a scroll at 91 would reach
    // 104, so that frame jumps to the top instead. The top is minus the upper inset: an inset of
    // 20 gives an offset of -20.
    double y = collection.contentOffset().y + kStep;
    const bool wrapped = y > collection.maximumContentOffset().y;
    if (wrapped) y = -collection.contentInset().top;
    collection.setContentOffset({0, y});
    window.layoutIfNeeded();
    benchmark::DoNotOptimize(window.renderImage());
    return wrapped;
}

// Scrolls down 13 points a frame and back to the top at the end, drawing each frame; ms per frame.
// One whole pass comes first, untimed: the process's first frames make the GL context, load the
// fonts and make each kind of cell once, as a running application has done before its help opens.
double scrollFrames(benchmark::State& state, pf::Window& window, pf::CollectionView& collection) {
    // The first step reads the maximum offset, which depends on a finished layout. The warm-up
    // pass then ends at the first wrap, or after 1000 frames (13,000 points) if the content is
    // longer than that.
    window.layoutIfNeeded();
    for (int frame = 0; frame < 1000 && !scrollFrame(window, collection); ++frame) {
    }
    // The clock starts after the warm-up. The time is taken here as well as by the library because
    // the closing report needs the figure as a plain number.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) scrollFrame(window, collection);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 1000 * seconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// Each benchmark leaves its result here for the report at the end. Zero means it did not run or
// was skipped. The library may call a benchmark several times while it settles the iteration
// count, and the last call's figure stays.
double helpScrollMs = 0, plainScrollMs = 0, clipStartMs = 0, firstPictureMs = 0, slideFrameMs = 0;

void BM_HelpViewScrollFrame12Boxes(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) return state.SkipWithError("Clarity's help document does not load");
    // Nothing in this benchmark advances the manual clock, so time on it stands at 100 s for the
    // whole scroll.
    auto clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope scope(clock);
    auto window = phoneWindow();
    auto view = QVHelpView::make(pf::Rect::make(0, 0, kWidth, kHeight));
    window->addSubview(view);
    auto source = std::make_shared<QVHelpDataSource>(f.twelveBoxes(), f.feature, f.module->provider);
    view->setDataSource(source);
    helpScrollMs = scrollFrames(state, *window, *view->collectionView());
    state.counters["ms_per_frame"] = helpScrollMs;
    state.counters["box"] = view->boxSize();
    // The view is taken out and the queued main-loop work drained while the window, the data
    // source and the clock scope still exist.
    view->removeFromSuperview();
    pf::RunLoop::main()->runUntilIdle();
}
BENCHMARK(BM_HelpViewScrollFrame12Boxes)->Unit(benchmark::kMillisecond);

// An empty cell class, so that the reference pays for cell reuse and drawing but for no content.
class PlainBox : public pf::CollectionViewCell {
    PF_CLASS(PlainBox, pf::CollectionViewCell)
public:
};

class PlainBoxes : public pf::CollectionViewDataSource {
public:
    long numberOfItemsInSection(pf::CollectionView&, long) override { return kBoxes; }
    // Dequeuing by this name relies on the benchmark having registered PlainBox before the first
    // layout. The hue follows the item, so item 3 of 12 gets 0.25 and neighbouring boxes differ in
    // colour.
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view, pf::IndexPath p) override {
        auto cell = view.dequeueReusableCell("PlainBox", p);
        cell->setBackgroundColor(pf::Color::fromHSB(double(p.item) / kBoxes, 0.6, 0.8));
        return cell;
    }
};

void BM_PlainCollectionScrollFrame12Boxes(benchmark::State& state) {
    // The side comes from the help view's own rule, so both scrolls show boxes of one size.
    const double side = QVHelpView::boxSizeForViewSize({kWidth, kHeight});
    auto window = phoneWindow();
    auto layout = pf::CollectionViewFlowLayout::make();
    layout->setItemSize({side, side});
    layout->setMinimumLineSpacing(QVHelpView::kPhoneSpacing);
    // The side insets take up all the width that the box leaves, which centres it and gives one
    // box to a row. A side of 335 would leave 20 points on each side.
    layout->setSectionInset({QVHelpView::kPhoneSpacing, (kWidth - side) / 2, QVHelpView::kPhoneSpacing, (kWidth - side) / 2});
    auto collection = pf::CollectionView::make(pf::Rect::make(0, 0, kWidth, kHeight), layout);
    collection->registerCell<PlainBox>();
    auto source = std::make_shared<PlainBoxes>();
    collection->setDataSource(source);
    window->addSubview(collection);
    plainScrollMs = scrollFrames(state, *window, *collection);
    state.counters["ms_per_frame"] = plainScrollMs;
}
BENCHMARK(BM_PlainCollectionScrollFrame12Boxes)->Unit(benchmark::kMillisecond);

void BM_HelpClipStartToFirstPicture(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) return state.SkipWithError("Clarity's help document does not load");
    auto window = phoneWindow();
    const double side = QVHelpView::boxSizeForViewSize({kWidth, kHeight});
    auto cell = std::make_shared<QVHelpVideoCell>(pf::Rect::make(0, 0, side, side));
    cell->setResourcesProvider(f.module->provider);
    window->addSubview(cell);
    // Runs the main loop until the cell's player exists and holds a picture, and gives false if
    // that takes more than 30 seconds. The player is tested first because it may not be there yet.
    auto firstPicture = [&] {
        return pf::RunLoop::main()->runUntil(
            [&] { return cell->videoView()->player() && cell->videoView()->player()->currentImage(); }, 30);
    };
    // The first showing fills the provider's cache.
    cell->setItem(f.clip);
    if (!firstPicture()) return state.SkipWithError("the clip shows no picture");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Clearing the cell comes first, so that the wait is for a newly started clip and cannot
        // be met by the picture of the round before. The clearing is part of the measured time.
        cell->prepareForReuse();
        cell->setItem(f.clip);
        if (!firstPicture()) return state.SkipWithError("the clip shows no picture");
    }
    clipStartMs = 1000 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                  double(std::max<benchmark::IterationCount>(1, state.iterations()));
    cell->prepareForReuse();
    cell->removeFromSuperview();
}
// Real time is used because the wait for a picture may be spent outside the main thread, where its
// CPU time would not show it.
BENCHMARK(BM_HelpClipStartToFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opens the file and decodes its first picture with libavformat and libavcodec alone.
bool decodeFirstPicture(const fs::path& path) {
    AVFormatContext* format = nullptr;
    // On failure libavformat frees the context itself, so there is nothing to release on this
    // return.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return false;
    bool ok = false;
    const AVCodec* codec = nullptr;
    // A stream of -1 stands for a file without readable stream information; a negative result also
    // comes back when there is no video. Either way no codec context is made and the function
    // falls through to the clean-up with false.
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                           : -1;
    AVCodecContext* context = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (context && avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(context, codec, nullptr) == 0) {
        // A decoder may need several packets before it gives a picture, so a receive that yields
        // nothing just moves on to the next packet. Packets of other streams, such as sound, are
        // skipped.
        while (!ok && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0)
                ok = avcodec_receive_frame(context, frame) == 0;
            // Each packet read holds a reference to its data, which must be dropped before the
            // next read reuses the packet.
            av_packet_unref(packet);
        }
        // The file has ended without a picture. A null packet tells the decoder that no more input
        // comes, so it hands out pictures it was holding back.
        if (!ok && avcodec_send_packet(context, nullptr) == 0) ok = avcodec_receive_frame(context, frame) == 0;
    }
    // These calls accept null pointers, so the same clean-up serves the paths on which no codec
    // context was made.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return ok;
}

void BM_LibavcodecFirstPictureOfTheClip(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) return state.SkipWithError("Clarity's help document does not load");
    const fs::path file = pf::Bundle::main().path() / "help" / "v1.2.5" / f.clip->video.value_or("");
    if (!fs::is_regular_file(file)) return state.SkipWithError("the clip is not in the bundle's help folder");
    const auto start = std::chrono::steady_clock::now();
    // The file is opened and closed again in each iteration, so the reference includes the cost of
    // opening, as the clip's start does.
    for (auto _ : state)
        if (!decodeFirstPicture(file)) return state.SkipWithError("libavcodec decodes no picture");
    firstPictureMs = 1000 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                     double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_LibavcodecFirstPictureOfTheClip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HelpDrawerSlideFrame(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready()) return state.SkipWithError("Clarity's help document does not load");
    auto clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope scope(clock);
    auto window = phoneWindow();
    auto drawer = QVHelpDrawerViewController::initWithModel(f.feature);
    window->setRootViewController(drawer);
    window->layoutIfNeeded();
    pf::RunLoop::main()->runUntilIdle();
    double slideStart = 0;
    // Puts the drawer back to closed without animation, drops its help controller and lets queued
    // work finish before opening it again. Each slide therefore starts from the same state, and
    // its start is noted on the manual clock.
    auto startSlide = [&] {
        drawer->helpDrawerView()->closeViewAnimated(false);
        drawer->destroyHelpViewControllerIfNeeded();
        pf::RunLoop::main()->runUntilIdle();
        drawer->openHelpDrawer();
        slideStart = clock->now();
    };
    startSlide();
    double seconds = 0;
    long frames = 0;
    for (auto _ : state) {
        // At 1/60 s a step, the 0.5 s slide lasts about 30 frames. The restart is kept out of the
        // library's timing by the pause, and out of the sum below because that clock is read only
        // afterwards.
        if (clock->now() - slideStart >= QVHelpDrawerViewController::kSlidingAnimationDuration) {
            state.PauseTiming();
            startSlide();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        // The order makes one frame: time moves on, the main loop steps the animation, layout
        // follows the new positions, and the window is drawn.
        clock->advance(1.0 / 60);
        pf::RunLoop::main()->runUntilIdle();
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(window->renderImage());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    slideFrameMs = 1000 * seconds / double(std::max(1L, frames));
    state.counters["ms_per_frame"] = slideFrameMs;
    // A share of 1 uses up the whole frame time; 8.33 ms would give 0.5.
    state.counters["budget_share"] = slideFrameMs / kBudgetMs;
    // Without a help controller the frames would have shown an empty drawer, so the figure is
    // marked as an error.
    if (!drawer->helpViewController()) state.SkipWithError("the drawer holds no help while it slides");
    window->setRootViewController(nullptr);
    pf::RunLoop::main()->runUntilIdle();
}
// A fixed count of 120 steps covers 2 s on the manual clock, about four slides.
BENCHMARK(BM_HelpDrawerSlideFrame)->Unit(benchmark::kMillisecond)->Iterations(120);

// A ratio is printed only when both of its figures were measured, so a filtered run leaves lines
// out and does not divide by zero. The slide needs only its own figure, as the budget is a
// constant.
void reportAppHelpDrawer(benchsupport::RatioReporter& r) {
    r.heading("\nClarity's help drawer beside its references in the same run:\n");
    if (helpScrollMs > 0 && plainScrollMs > 0)
        r.line("%-40s %9.3f ms = %7.2f x a plain collection view's scroll frame (%.3f ms)\n",
               "help view scroll frame, 12 boxes", helpScrollMs, helpScrollMs / plainScrollMs, plainScrollMs);
    if (clipStartMs > 0 && firstPictureMs > 0)
        r.line("%-40s %9.3f ms = %7.2f x libavcodec's first picture of the file (%.3f ms); the aim is 500 ms\n",
               "clip start to its first picture", clipStartMs, clipStartMs / firstPictureMs, firstPictureMs);
    if (slideFrameMs > 0)
        r.line("%-40s %9.3f ms = %7.2f x the 60 fps frame budget (%.3f ms)\n", "drawer slide frame", slideFrameMs,
               slideFrameMs / kBudgetMs, kBudgetMs);
}

// Initialising this constant registers the report during static initialisation, before main runs.
const bool appHelpDrawerHooks = benchsupport::addFileHooks({.report = reportAppHelpDrawer});

}  // namespace bench_app_help_drawer
}  // namespace
