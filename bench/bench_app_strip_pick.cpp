// Picking a 12 MP photo (4000 × 3000 JPEG, as a phone camera takes it) in the main screen's photo
// strip, beside a reference measured in the same run:
//   - from the selection of the strip's item (the toolbars controller tells the main screen, as a
//     tap on the cell does) through the photo-library request, the session's textures and the
//     canvas set up with the photo, to the first frame drawn with it and finished on the GPU; the
//     picks alternate between two photos of the library, so that each one opens a new session,
//     beside
//   - libjpeg-turbo decoding the same file to RGBA pixels, read from disk each time.
// The aim for the pick is one second. Headless (EGL_PLATFORM=surfaceless) the window draws into a
// buffer; given a display (EGL_PLATFORM=x11 under Xvfb) it is a window on the desktop, as a user
// sees it, and the "desktop" counter says 1; there each frame of the progress bar that runs
// through the load is presented on the X server, as in the program's window.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "bench/AppBenchSupport.h"
#include "bench/ProcessorBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoFetchResult.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/render/RenderServer.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_strip_pick {

constexpr double kSettleSeconds = 60;

struct Fixture {
    fs::path root;
    std::vector<fs::path> photos;
    std::vector<std::string> identifiers;

    Fixture() {
        root = fs::temp_directory_path() / ("bench-strip-" + std::to_string(::getpid()));
        const fs::path roll = root / "Library" / pf::PhotoLibrary::CameraRollFolderName;
        fs::create_directories(roll);
        // Two photographs' worth of JPEG (smooth colour fields under fine noise), different pixels.
        for (int i = 0; i < 2; ++i) {
            cv::Mat rgba = procbench::photoSizedImage(), bgr;
            cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
            const fs::path path = roll / ("IMG_000" + std::to_string(i + 1) + ".jpg");
            cv::imwrite(path.string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 92});
            photos.push_back(path);
        }
        pf::RunLoop::declareMainThread();
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        pf::AppFolders::setRootOverride(root / "store");
        auto library = pf::PhotoLibrary::libraryWithRootDirectory(root / "Library");
        if (library) {
            pf::PhotoLibrary::setSharedPhotoLibrary(*library);
            QVPhotosAssetCache::setSharedCache(nullptr);
            for (const auto& asset : (*library)->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>())
                identifiers.push_back(asset->localIdentifier());
        }
    }
    ~Fixture() {
        QVPhotosAssetCache::setSharedCache(nullptr);
        pf::PhotoLibrary::setSharedPhotoLibrary(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The strip's item of the library photo with that identifier, once the strip has it.
std::shared_ptr<QVFeaturePhotoItem> stripItem(QVMainViewController& main, const std::string& identifier) {
    auto category = std::dynamic_pointer_cast<QVFeatureItemCollection>(
        main.model()->itemForKeyPath(QVMainViewController::kPhotosKey));
    if (!category) return nullptr;
    for (const auto& member : category->items()) {
        auto album = std::dynamic_pointer_cast<QVFeatureItemCollection>(member);
        if (!album) continue;
        for (const auto& item : album->items()) {
            auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
            if (!photo || !photo->assetFront()) continue;
            auto asset = std::dynamic_pointer_cast<QVPhotosAsset>(photo->assetFront()->sourceAsset());
            if (asset && asset->localIdentifier() == identifier) return photo;
        }
    }
    return nullptr;
}

bool showsPhoto(const QVMainViewController& main, const std::string& identifier) {
    auto session = main.session();
    if (!session || main.activeImageRequestOperation() || !session->project()) return false;
    auto asset = std::dynamic_pointer_cast<QVPhotosAsset>(session->project()->sourceAsset());
    return asset && asset->localIdentifier() == identifier;
}

void BM_PickPhotoFromStrip_4000x3000(benchmark::State& state) {
    auto& f = fixture();
    if (f.identifiers.size() != 2) {
        state.SkipWithError("the photo library did not open with the two photos");
        return;
    }
    auto previous = pf::Injector::defaultInjector();
    auto delegate = std::make_shared<QVAppDelegate>();
    if (pf::Status launched = delegate->applicationDidFinishLaunching(); !launched) {
        state.SkipWithError(launched.error().debugDescription().c_str());
        return;
    }
    auto main = QVHeadlessRun::mainScreen(*delegate);
    std::shared_ptr<QVFeaturePhotoItem> items[2];
    const bool ready = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds).ok() &&
                       pf::RunLoop::main()->runUntil(
                           [&] {
                               for (int i = 0; i < 2; ++i) items[i] = stripItem(*main, f.identifiers[i]);
                               return items[0] && items[1];
                           },
                           kSettleSeconds);
    int pick = 0;
    state.counters["desktop"] = delegate->window()->isOnDesktop() ? 1 : 0;
    if (!ready) state.SkipWithError("the main screen did not settle with the library photos in its strip");
    for (auto _ : state) {
        if (!ready) break;
        const std::string& identifier = f.identifiers[pick];
        main->toolbarsViewController()->selectItem(items[pick], false, true);
        const bool shown = pf::RunLoop::main()->runUntil([&] { return showsPhoto(*main, identifier); }, kSettleSeconds);
        pf::RenderServer::shared().renderFrame();
        MVGLSync::insert()->clientWait();
        state.PauseTiming();
        const bool settled = shown && QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds).ok();
        if (!settled) state.SkipWithError("the picked photo was not shown");
        // The strip's cells may be made again after a pick: find the items anew.
        pick = 1 - pick;
        for (int i = 0; i < 2; ++i) items[i] = stripItem(*main, f.identifiers[i]);
        state.ResumeTiming();
        if (!settled || !items[0] || !items[1]) break;
    }
    main.reset();
    appbench::quitApplication(delegate, previous);
}
BENCHMARK(BM_PickPhotoFromStrip_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

struct JPEGError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg-turbo's whole decoding of the bytes to RGBA; false on damaged data.
bool decodeRGBA(const pf::Data& bytes, std::vector<unsigned char>& pixels) {
    jpeg_decompress_struct info;
    JPEGError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<JPEGError*>(common->err)->jump, 1); };
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 4;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void BM_DecodeJPEG_LibjpegTurbo_4000x3000(benchmark::State& state) {
    auto& f = fixture();
    std::vector<unsigned char> pixels;
    int pick = 0;
    for (auto _ : state) {
        auto bytes = pf::FileIO::read(f.photos[pick]);
        if (!bytes || !decodeRGBA(*bytes, pixels) || pixels.size() != std::size_t(procbench::kWidth) * procbench::kHeight * 4) {
            state.SkipWithError("libjpeg-turbo could not decode the photo");
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
        pick = 1 - pick;
    }
}
BENCHMARK(BM_DecodeJPEG_LibjpegTurbo_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void reportStripPick(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string pick = "BM_PickPhotoFromStrip_4000x3000", decode = "BM_DecodeJPEG_LibjpegTurbo_4000x3000";
    if (!t.count(pick) || !t.count(decode) || t[decode] <= 0) return;
    r.heading("\nPicking a photo in the strip, as a ratio to decoding its file:\n");
    r.line("%-40s %9.3f ms = %6.2f x %s (%.3f ms); the aim is 1000 ms\n", pick.c_str(), t[pick], t[pick] / t[decode],
           decode.c_str(), t[decode]);
}

const bool stripPickHooks = benchsupport::addFileHooks({
    .report = reportStripPick,
});

}  // namespace bench_app_strip_pick
}  // namespace
