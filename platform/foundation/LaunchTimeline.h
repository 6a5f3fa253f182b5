#pragma once

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// The moments of a launch, for measuring where its time goes: when the environment variable
// QUARVEL_LAUNCH_TIMELINE names a file, each moment's first occurrence is appended to it as a line
// "<nanoseconds of CLOCK_MONOTONIC> <name>" as it happens, so a program that started this one reads
// them beside its own clock (the same clock in every process of the machine), even while this one
// still runs. Without the variable nothing is recorded. Safe to call from any thread.
class LaunchTimeline {
public:
    // Names of the moments the application marks, in launch order.
    static constexpr const char* kMain = "main";
    static constexpr const char* kResourcesChecked = "resources-checked";
    static constexpr const char* kGLContextReady = "gl-context-ready";
    static constexpr const char* kInjectorReady = "injector-ready";
    static constexpr const char* kWindowMade = "window-made";
    static constexpr const char* kFirstFrameDrawn = "first-frame-drawn";
    static constexpr const char* kWindowMapped = "window-mapped";
    static constexpr const char* kReducedPhotoDecoded = "reduced-photo-decoded";
    static constexpr const char* kReducedPhotoDrawn = "reduced-photo-drawn";
    static constexpr const char* kFullSizePhotoLoaded = "full-size-photo-loaded";
    static constexpr const char* kFullSizePhotoDrawn = "full-size-photo-drawn";
    // The first frame that drew a photo, reduced or full-size.
    static constexpr const char* kPhotoDrawn = "photo-drawn";
    // The screenshot mode: the screen has settled; its screenshot is written.
    static constexpr const char* kSettled = "settled";
    static constexpr const char* kScreenshotWritten = "screenshot-written";

    // Records the moment now, once: later marks of the same name are ignored.
    static void mark(std::string_view name);
    // Records the moment when the next window frame has been drawn (frameDrawn).
    static void markWithNextFrame(std::string_view name);
    // Called by the window after each frame it has drawn: marks the first frame and the moments
    // waiting for a frame.
    static void frameDrawn();
    // Whether marks are recorded in this process.
    static bool isRecording();
    // Whether a mark waits for a frame (the first frame included) while marks are recorded.
    static bool hasMarksWaitingForFrame();
};



namespace launch_timeline_detail {

struct Recorder {
    int fd = -1;
    std::mutex mutex;
    std::set<std::string, std::less<>> marked;
    std::vector<std::string> waitingForFrame;

    Recorder() {
        const char* path = std::getenv("QUARVEL_LAUNCH_TIMELINE");
        if (path && *path) fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    // Under the lock.
    void write(std::string_view name, long long nanoseconds) {
        if (!marked.emplace(name).second) return;
        char line[160];
        const int n = std::snprintf(line, sizeof line, "%lld %.*s\n", nanoseconds, int(name.size()), name.data());
        if (n <= 0) return;
        // A line that does not reach the file is only a moment missing from the measurement.
        const ssize_t written = ::write(fd, line, std::size_t(std::min(n, int(sizeof line) - 1)));
        (void)written;
    }
};

inline Recorder& recorder() {
    static Recorder* r = new Recorder;  // never destroyed: marks may come while statics go
    return *r;
}

inline long long monotonicNanoseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace launch_timeline_detail

inline bool LaunchTimeline::isRecording() {
    return launch_timeline_detail::recorder().fd >= 0;
}

inline bool LaunchTimeline::hasMarksWaitingForFrame() {
    launch_timeline_detail::Recorder& r = launch_timeline_detail::recorder();
    if (r.fd < 0) return false;
    std::lock_guard lock(r.mutex);
    return !r.waitingForFrame.empty() || !r.marked.count(kFirstFrameDrawn);
}

inline void LaunchTimeline::mark(std::string_view name) {
    launch_timeline_detail::Recorder& r = launch_timeline_detail::recorder();
    if (r.fd < 0) return;
    const long long now = launch_timeline_detail::monotonicNanoseconds();
    std::lock_guard lock(r.mutex);
    r.write(name, now);
}

inline void LaunchTimeline::markWithNextFrame(std::string_view name) {
    launch_timeline_detail::Recorder& r = launch_timeline_detail::recorder();
    if (r.fd < 0) return;
    std::lock_guard lock(r.mutex);
    if (!r.marked.count(name)) r.waitingForFrame.emplace_back(name);
}

inline void LaunchTimeline::frameDrawn() {
    launch_timeline_detail::Recorder& r = launch_timeline_detail::recorder();
    if (r.fd < 0) return;
    const long long now = launch_timeline_detail::monotonicNanoseconds();
    std::lock_guard lock(r.mutex);
    r.write(kFirstFrameDrawn, now);
    for (const auto& name : r.waitingForFrame) r.write(name, now);
    r.waitingForFrame.clear();
}

}  // namespace pf
