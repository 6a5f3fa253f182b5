#pragma once
// Shared by the benchmarks that measure on the application's own main screen: the application
// launched as the program launches it (QVAppDelegate, the real main screen and its modules) over a
// root of its own, in an offscreen window whose frames the display link drives; one such launch at
// a time in the process; and the longest time the main thread went without turning its run loop
// (a beat queued on the main queue every millisecond). With a display (DISPLAY set and
// EGL_PLATFORM=x11, under xvfb-run say) the application's window opens on the desktop as it does
// for a user, its frames are presented there, and the longest time between two presented frames
// is measured as well (FrameGapWatch); headless the window is offscreen and nothing is presented.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVSession.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace mainscreenbench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kTimeout = 120;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest gap between two turns of the main queue while it runs.
class StallMonitor {
public:
    StallMonitor() {
        last_ = Clock::now();
        running_ = std::make_shared<bool>(true);
        beat();
    }
    ~StallMonitor() { stop(); }
    // The longest gap so far, the gap up to now included.
    double stop() {
        if (*running_) {
            longest_ = std::max(longest_, msSince(last_));
            *running_ = false;
        }
        return longest_;
    }

private:
    void beat() {
        auto running = running_;
        pf::DispatchQueue::main()->after(0.001, [this, running] {
            if (!*running) return;
            longest_ = std::max(longest_, msSince(last_));
            last_ = Clock::now();
            beat();
        });
    }
    Clock::time_point last_;
    double longest_ = 0;
    std::shared_ptr<bool> running_;
};

// The longest time the application's desktop window went without presenting a frame, from the
// watch's start until `stop` (the start counts as a frame). Headless (no window on the desktop)
// there is nothing to watch.
class FrameGapWatch {
public:
    explicit FrameGapWatch(QVAppDelegate& delegate) {
        auto window = delegate.window();
        if (window && window->isOnDesktop()) host_ = window->host();
        if (host_) host_->watchFrameGaps();
    }
    bool inWindow() const { return host_ != nullptr; }
    double stop() {
        if (host_ && !stopped_) longest_ = host_->longestFrameGapMilliseconds();
        stopped_ = true;
        return longest_;
    }

private:
    pf::WindowHost* host_ = nullptr;
    bool stopped_ = false;
    double longest_ = 0;
};

// Whether the launched application's window is on the desktop.
inline bool inWindow(QVAppDelegate& delegate) {
    auto window = delegate.window();
    return window && window->isOnDesktop();
}

// The frame gaps of a benchmark's waits, as its counters: `longest_frame_gap_ms` and `window` 1
// in a window on the desktop; `window` 0 headless, where no frame is presented.
inline void reportFrameGap(benchmark::State& state, bool window, double longestGapMs) {
    state.counters["window"] = window ? 1 : 0;
    if (window) state.counters["longest_frame_gap_ms"] = longestGapMs;
}

// The resident set size of the process now, in megabytes (from /proc/self/statm).
inline double residentMegabytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

inline bool still() {
    return pf::RenderServer::shared().isSettled();
}

// A 4000 × 3000 photo (procbench::photoSizedImage: each call draws new pixels) written as a JPEG
// of quality 92.
inline void writePhotoSizedJpeg(const fs::path& file) {
    cv::Mat rgba = procbench::photoSizedImage(), bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    fs::create_directories(file.parent_path());
    cv::imwrite(file.string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 92});
}

// The application launched over a root of its own in the temporary folder (its app folders under
// "home"), with a 4000 × 3000 photo open and settled. `prepare` runs once the app folders point
// there, before the launch (a photo library to fill, for one). `problem` says what went wrong.
class LaunchedApp {
public:
    using Prepare = std::function<void(LaunchedApp&)>;
    explicit LaunchedApp(const std::string& name, const Prepare& prepare = nullptr) {
        pf::RunLoop::declareMainThread();
        QVFeatureRegisterClasses();
        root = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        fs::create_directories(root);
        photo = root / "photo-4000x3000.jpg";
        writePhotoSizedJpeg(photo);
        pf::AppFolders::setRootOverride(root / "home");
        previousInjector = pf::Injector::defaultInjector();
        if (prepare) prepare(*this);
        delegate = std::make_shared<QVAppDelegate>();
        if (pf::Status launched = delegate->applicationDidFinishLaunching(); !launched) {
            problem = launched.error().debugDescription();
            return;
        }
        main = QVHeadlessRun::mainScreen(*delegate);
        if (pf::Status opened = openPhoto(); !opened) problem = opened.error().debugDescription();
    }
    virtual ~LaunchedApp() {
        if (delegate) {
            delegate->applicationWillTerminate();
            if (auto window = delegate->window()) {
                window->setRootViewController(nullptr);
                window->setHidden(true);
            }
        }
        main.reset();
        delegate.reset();
        pf::RunLoop::main()->runUntilIdle();
        pf::Injector::setDefaultInjector(previousInjector);
        MVGLContext::setCurrentContext(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    LaunchedApp(const LaunchedApp&) = delete;
    LaunchedApp& operator=(const LaunchedApp&) = delete;

    // Opens the photo (again) on the main screen, as a new project, and waits until it settles.
    pf::Status openPhoto() {
        auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
        if (!opened) return opened.error();
        return QVHeadlessRun::waitUntilSettled(*delegate, kTimeout, *opened);
    }
    // A GPU copy of the session's photo, finished.
    double copyPassMs() {
        auto photoTexture = main->session()->mainScreenTexture();
        const auto start = Clock::now();
        auto copy = photoTexture->clone();
        MVGLSync::insert()->clientWait();
        return msSince(start);
    }
    // The main screen alone, with a session, and nothing on screen moving.
    bool atRest() {
        return main->session() && !main->featureViewController() &&
               !delegate->rootViewController()->presentedViewController() && still();
    }
    // Taps ✓ on the feature screen's top bar and runs the main run loop until the screen has gone
    // and the main screen has drawn its photo and finished drawing it; false when that did not
    // come within the timeout. The screen is let go of right after the tap, as the main screen
    // lets go of it. `stallMs` is the longest main-thread stall meanwhile, `frameGapMs` the
    // longest time between two frames the window presented (0 headless).
    bool acceptAndWait(std::shared_ptr<QVFeatureViewController> screen, double& stallMs, double& frameGapMs) {
        if (!screen) return false;
        StallMonitor monitor;
        FrameGapWatch frames(*delegate);
        screen->featureTopBarDidAcceptChanges(*screen->topBar());
        screen.reset();
        const bool done = pf::RunLoop::main()->runUntil([&] { return atRest(); }, kTimeout);
        pf::RenderServer::shared().renderFrame();
        MVGLSync::insert()->clientWait();
        stallMs = monitor.stop();
        frameGapMs = frames.stop();
        return done;
    }

    fs::path root;
    fs::path photo;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<QVAppDelegate> delegate;
    std::shared_ptr<QVMainViewController> main;
    std::string problem;
};

// The one launch in the process: a benchmark file's benchmarks share it, and a file that needs
// another kind of launch ends it first. Ended in the files' finish hooks, before the process exits.
inline std::unique_ptr<LaunchedApp>& launchedApp() {
    static std::unique_ptr<LaunchedApp> app;
    return app;
}

// The running launch of kind A, or a fresh one (made by A's default constructor) once any other
// launch has ended.
template <class A>
A& launched() {
    auto& slot = launchedApp();
    if (auto* running = dynamic_cast<A*>(slot.get())) return *running;
    slot.reset();
    slot = std::make_unique<A>();
    return static_cast<A&>(*slot);
}

}  // namespace mainscreenbench
