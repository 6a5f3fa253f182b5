// The animated session's costly parts, each beside a reference timed in the same run:
//   - one 640 x 640 step frame (the picture placed on its blurred background, the caption band
//     drawn with Cairo), beside a copy pass of a texture of that size;
//   - one 1.18 s still clip of such a frame (H.264 in MPEG-4, the frame at 0 and at the end),
//     beside libx264 through libavcodec encoding the same frame once, without a file;
//   - the frames and clips of a 20-step session (22 segments, as the sharer plans them at the
//     default settings: 1.18 s, 20 × 1.36 s, 0.36 s), beside libx264 encoding as many frames as
//     the clips hold;
//   - merging five 640-pixel segments (about 5 s of video) beside the ffmpeg tool's own xfade chain
//     on the same files with the same encoder settings;
//   - the whole 20-step session (frames, clips and merge) beside libx264 encoding as many frames as
//     the merged video holds, at the merger's settings.
// Prints the ratios.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "app/export/animated/QVAnimatedSessionSharer.h"
#include "app/export/animated/QVAnimatedSessionSingleFrameVideoProducer.h"
#include "app/export/animated/QVAnimatedSessionStepProcessor.h"
#include "app/export/animated/QVAnimatedSessionVideoMerger.h"
#include "app/library/assets/QVFilePath.h"
#include "bench/ProcessorBenchSupport.h"
#include "bench/RatioReporter.h"
#include "app/foundation/settings/QVAnimatedSessionSettings.h"
#include "app/storage/projects/QVProject.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/VideoSegmentMerger.h"

namespace {
namespace bench_app_animated_session {

namespace fs = std::filesystem;
using namespace procbench;

constexpr int kDimension = 640;

// The last figures of each benchmark: its time, its reference's name and time.
struct Figures {
    double ms = 0;
    std::string reference;
    double referenceMs = 0;
};
std::map<std::string, Figures>& figures() {
    static std::map<std::string, Figures> f;
    return f;
}

template <class Job, class Reference>
void measure(benchmark::State& state, const char* name, Job job, Reference reference, const std::string& referenceName) {
    jobBesideReference(state, job, reference, referenceName);
    figures()[name] = {state.counters["ms"], referenceName, state.counters[referenceName + "_ms"]};
}
constexpr double kTransition = 0.18;  // the sharer's at a step duration of 1 s or more

fs::path workFolder() {
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / ("quarvel-bench-animated-" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// A 1000 x 750 photograph-like picture, as a step's image.
const cv::Mat& stepPicture() {
    static const cv::Mat picture = [] {
        cv::Mat rgba;
        cv::resize(photoSizedImage(), rgba, {1000, 750}, 0, 0, cv::INTER_AREA);
        return rgba;
    }();
    return picture;
}

// The segments of a session of `steps` edits as the sharer plans them with captions at the default
// step duration: the finished picture, the original, each step, the finished picture again.
struct Segment {
    std::uint64_t type;
    std::uint64_t index;
    double duration;
};
std::vector<Segment> sessionPlan(int steps) {
    std::vector<Segment> plan{{QVAnimatedSessionStepTypeEdited, 0, 1.18}, {QVAnimatedSessionStepTypeOriginal, 0, 1.36}};
    for (int i = 1; i < steps; ++i) plan.push_back({QVAnimatedSessionStepTypeStep, std::uint64_t(i), 1.36});
    plan.push_back({QVAnimatedSessionStepTypeEdited, std::uint64_t(steps), 0.36});
    return plan;
}

std::shared_ptr<MVTexture> stepFrame(const std::shared_ptr<MVTexture>& picture, const Segment& segment) {
    QVAnimatedSessionStepProcessor processor(picture);
    processor.setType(segment.type);
    processor.setIndex(segment.index);
    processor.setCaption("Adjust");
    processor.setDimension(kDimension);
    processor.process();
    return processor.output();
}

// Writes a clip and runs the main run loop until it is reported; false on a failure.
bool produceClip(const std::shared_ptr<MVTexture>& frame, const fs::path& path, double duration) {
    int done = 0;
    bool ok = false;
    QVAnimatedSessionSingleFrameVideoProducer(frame).produceVideoAssetInPath(
        QVFilePath::filePathWithPath(path.string()), duration, [&](bool success, const std::optional<pf::Error>&) {
            ok = success;
            ++done;
        });
    return pf::RunLoop::main()->runUntil([&] { return done > 0; }, 120) && ok;
}

bool mergeSegments(const std::vector<fs::path>& files, const fs::path& output) {
    std::vector<std::shared_ptr<QVFilePath>> segments;
    for (const auto& f : files) segments.push_back(QVFilePath::filePathWithPath(f.string()));
    auto merger = QVAnimatedSessionVideoMerger::mergerWithSegments(segments);
    if (!merger) return false;
    (*merger)->setTransitionDuration(kTransition);
    int done = 0;
    bool ok = false;
    (*merger)->mergeToVideoAssetInPath(QVFilePath::filePathWithPath(output.string()),
                                       [&](bool success, const std::optional<pf::Error>&) {
                                           ok = success;
                                           ++done;
                                       });
    return pf::RunLoop::main()->runUntil([&] { return done > 0; }, 600) && ok;
}

// libx264 through libavcodec alone: the given pictures (RGBA, one size) encoded in turn into one
// stream, drained, without a container or a file.
bool encodeWithX264(const std::vector<const cv::Mat*>& pictures, const std::map<std::string, std::string>& options) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec || pictures.empty()) return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    const cv::Mat& first = *pictures.front();
    context->width = first.cols;
    context->height = first.rows;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, 30};
    context->framerate = AVRational{30, 1};
    for (const auto& [key, value] : options) av_opt_set(context->priv_data, key.c_str(), value.c_str(), 0);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = sws_getContext(first.cols, first.rows, AV_PIX_FMT_RGBA, first.cols, first.rows,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    bool ok = avcodec_open2(context, codec, nullptr) == 0 && scaler;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = first.cols;
    frame->height = first.rows;
    ok = ok && av_frame_get_buffer(frame, 0) == 0;
    auto drain = [&] {
        while (avcodec_receive_packet(context, packet) == 0) {
            benchmark::DoNotOptimize(packet->data);
            av_packet_unref(packet);
        }
    };
    std::int64_t pts = 0;
    for (const cv::Mat* picture : pictures) {
        if (!ok) break;
        ok = av_frame_make_writable(frame) == 0;
        const std::uint8_t* source[1] = {picture->data};
        const int strides[1] = {int(picture->step)};
        sws_scale(scaler, source, strides, 0, picture->rows, frame->data, frame->linesize);
        frame->pts = pts++;
        ok = ok && avcodec_send_frame(context, frame) == 0;
        drain();
    }
    if (ok) {
        avcodec_send_frame(context, nullptr);
        drain();
    }
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return ok;
}

const std::map<std::string, std::string>& mergerEncoderOptions() {
    static const std::map<std::string, std::string> options{{"preset", pf::VideoSegmentMerger::EncoderPreset},
                                                            {"crf", pf::VideoSegmentMerger::EncoderQuality}};
    return options;
}

void BM_AnimatedSessionStepFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    auto picture = MVTexture::textureWithImage(stepPicture());
    const Segment segment{QVAnimatedSessionStepTypeStep, 7, 1.36};
    auto first = stepFrame(picture, segment);
    if (!first || first->size() != cv::Size2d(kDimension, kDimension)) return state.SkipWithError("no step frame");
    CopyPass copy{first};
    measure(
        state, "BM_AnimatedSessionStepFrameBesideCopy",
        [&] {
            auto frame = stepFrame(picture, segment);
            GPUWait wait(frame);
            wait();
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_AnimatedSessionStepFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AnimatedSessionClipBesideX264OneFrame(benchmark::State& state) {
    makeContextCurrent();
    auto frame = stepFrame(MVTexture::textureWithImage(stepPicture()), {QVAnimatedSessionStepTypeStep, 7, 1.36});
    const cv::Mat pixels = frame->image();
    const fs::path clip = workFolder() / "clip.mp4";
    bool failed = false;
    measure(
        state, "BM_AnimatedSessionClipBesideX264OneFrame", [&] { failed = failed || !produceClip(frame, clip, 1.18); },
        [&] { failed = failed || !encodeWithX264({&pixels}, {}); }, "x264_one_frame");
    if (failed) state.SkipWithError("a clip or the reference encoding failed");
}
BENCHMARK(BM_AnimatedSessionClipBesideX264OneFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// The 22 segments of a 20-step session: frames and clips. Returns the clips' files.
std::vector<fs::path> sessionSegments(const std::shared_ptr<MVTexture>& picture, const std::vector<Segment>& plan,
                                      std::vector<cv::Mat>* frames = nullptr) {
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        auto frame = stepFrame(picture, plan[i]);
        if (frames) frames->push_back(frame->image());
        files.push_back(workFolder() / ("segment" + std::to_string(i) + ".mp4"));
        if (!produceClip(frame, files.back(), plan[i].duration)) return {};
    }
    return files;
}

void BM_AnimatedSession20StepsFramesAndClipsBesideX264(benchmark::State& state) {
    makeContextCurrent();
    auto picture = MVTexture::textureWithImage(stepPicture());
    const auto plan = sessionPlan(20);
    std::vector<cv::Mat> frames;
    if (sessionSegments(picture, plan, &frames).empty()) return state.SkipWithError("the segments are not made");
    // Each clip holds its frame twice.
    std::vector<const cv::Mat*> pictures;
    for (const auto& f : frames) pictures.insert(pictures.end(), {&f, &f});
    bool failed = false;
    measure(
        state, "BM_AnimatedSession20StepsFramesAndClipsBesideX264", [&] { failed = failed || sessionSegments(picture, plan).empty(); },
        [&] { failed = failed || !encodeWithX264(pictures, {}); }, "x264_44_frames");
    if (failed) state.SkipWithError("a segment or the reference encoding failed");
    state.counters["segments"] = double(plan.size());
}
BENCHMARK(BM_AnimatedSession20StepsFramesAndClipsBesideX264)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The ffmpeg tool's xfade chain over the segments, with the merger's transition and settings.
std::string xfadeCommand(const std::vector<fs::path>& files, const std::vector<Segment>& plan, const fs::path& output) {
    std::ostringstream command, filter;
    command << "ffmpeg -v error -y";
    for (const auto& f : files) command << " -i '" << f.string() << "'";
    const double t = 5.0 / 30.0;  // the transition in whole thirtieths, as the merger rounds it
    for (std::size_t i = 0; i < files.size(); ++i) filter << "[" << i << ":v]fps=30,settb=1/30[s" << i << "];";
    double offset = 0;
    std::string last = "s0";
    for (std::size_t i = 1; i < files.size(); ++i) {
        offset += plan[i - 1].duration - t;
        const std::string next = "x" + std::to_string(i);
        filter << "[" << last << "][s" << i << "]xfade=transition=fade:duration=" << t << ":offset=" << offset << "["
               << next << "]" << (i + 1 < files.size() ? ";" : "");
        last = next;
    }
    command << " -filter_complex '" << filter.str() << "' -map '[" << last << "]' -r 30 -c:v libx264 -preset "
            << pf::VideoSegmentMerger::EncoderPreset << " -crf " << pf::VideoSegmentMerger::EncoderQuality
            << " -pix_fmt yuv420p '" << output.string() << "' >/dev/null 2>&1";
    return command.str();
}

void BM_AnimatedSessionMergeFiveSegmentsBesideFFmpegXfade(benchmark::State& state) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) return state.SkipWithError("the ffmpeg tool is not installed");
    makeContextCurrent();
    const std::vector<Segment> plan{{QVAnimatedSessionStepTypeEdited, 0, 1.18},
                                    {QVAnimatedSessionStepTypeOriginal, 0, 1.36},
                                    {QVAnimatedSessionStepTypeStep, 1, 1.36},
                                    {QVAnimatedSessionStepTypeStep, 2, 1.36},
                                    {QVAnimatedSessionStepTypeEdited, 3, 0.36}};
    const auto files = sessionSegments(MVTexture::textureWithImage(stepPicture()), plan);
    if (files.empty()) return state.SkipWithError("the segments are not made");
    const fs::path merged = workFolder() / "merged.mp4", reference = workFolder() / "xfade.mp4";
    const std::string command = xfadeCommand(files, plan, reference);
    bool failed = false;
    measure(
        state, "BM_AnimatedSessionMergeFiveSegmentsBesideFFmpegXfade", [&] { failed = failed || !mergeSegments(files, merged); },
        [&] { failed = failed || std::system(command.c_str()) != 0; }, "ffmpeg_xfade");
    if (failed) state.SkipWithError("the merge or the ffmpeg tool failed");
}
BENCHMARK(BM_AnimatedSessionMergeFiveSegmentsBesideFFmpegXfade)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_AnimatedSessionWhole20StepsBesideX264(benchmark::State& state) {
    makeContextCurrent();
    auto picture = MVTexture::textureWithImage(stepPicture());
    const auto plan = sessionPlan(20);
    std::vector<cv::Mat> frames;
    if (sessionSegments(picture, plan, &frames).empty()) return state.SkipWithError("the segments are not made");
    // As many pictures as the merged video holds at 30 per second, each segment's frame in turn.
    double seconds = -double(plan.size() - 1) * 5.0 / 30.0;
    for (const auto& s : plan) seconds += s.duration;
    const int count = int(seconds * 30 + 0.5);
    std::vector<const cv::Mat*> pictures;
    for (int i = 0; i < count; ++i) pictures.push_back(&frames[std::size_t(i) * frames.size() / std::size_t(count)]);
    const fs::path merged = workFolder() / "session.mp4";
    bool failed = false;
    measure(
        state, "BM_AnimatedSessionWhole20StepsBesideX264",
        [&] {
            const auto files = sessionSegments(picture, plan);
            failed = failed || files.empty() || !mergeSegments(files, merged);
        },
        [&] { failed = failed || !encodeWithX264(pictures, mergerEncoderOptions()); }, "x264_same_frames");
    if (failed) state.SkipWithError("the session or the reference encoding failed");
    state.counters["frames"] = count;
}
BENCHMARK(BM_AnimatedSessionWhole20StepsBesideX264)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The sharer's generation of a session of six edits over a 1000 x 750 picture, as a share makes
// it, while the main thread turns a heartbeat every millisecond: the longest gap between two beats
// is the longest the preview stands still. Beside one step frame drawn on the main thread, which
// is what each segment held the main thread for at the least when the segments were made there.
void BM_AnimatedSessionSharerLongestMainStallBesideStepFrame(benchmark::State& state) {
    makeContextCurrent();
    const auto savedRoot = pf::AppFolders::root();
    pf::AppFolders::setRootOverride(workFolder() / "root");
    auto project = QVProject::initWithSourceAsset(nullptr);
    for (int i = 0; i < 7; ++i) {
        cv::Mat edited = stepPicture().clone();
        edited.forEach<cv::Vec4b>([i](cv::Vec4b& p, const int*) { p[0] = cv::saturate_cast<uchar>(p[0] + 20 * i); });
        if (!project->pushEdit(MVTexture::textureWithImage(edited), std::string(i == 0 ? "Original" : "Adjust")).ok())
            return state.SkipWithError("the project could not be made");
    }
    auto settings = std::make_shared<QVAnimatedSessionSettings>();
    settings->setStepDuration(1.0);
    settings->setAddCaptions(true);
    auto picture = MVTexture::textureWithImage(stepPicture());
    const Segment segment{QVAnimatedSessionStepTypeStep, 3, 1.36};
    bool failed = false;
    double longestStallMs = 0;
    measure(
        state, "BM_AnimatedSessionSharerLongestMainStallBesideStepFrame",
        [&] {
            auto sharer = QVSharer::initWithAssets<QVAnimatedSessionSharer>({});
            sharer->setAnimatedSessionSettings(settings);
            int calls = 0;
            bool ok = false;
            auto last = std::chrono::steady_clock::now();
            double longest = 0;
            std::function<void()> beat = [&] {
                const auto now = std::chrono::steady_clock::now();
                const double gap = std::chrono::duration<double, std::milli>(now - last).count();
                longest = std::max(longest, gap);
                last = now;
                if (calls == 0) pf::DispatchQueue::main()->after(0.001, beat);
            };
            pf::DispatchQueue::main()->after(0.001, beat);
            sharer->generateVideoFromProject(project, nullptr, [&](bool success, const std::optional<pf::Error>&) {
                ok = success;
                ++calls;
            });
            failed = failed || !pf::RunLoop::main()->runUntil([&] { return calls > 0; }, 600) || !ok;
            // The last beat may still be queued: let it run before `beat` goes.
            pf::RunLoop::main()->runUntil([] { return false; }, 0.005);
            longestStallMs = std::max(longestStallMs, longest);
        },
        [&] { failed = failed || !stepFrame(picture, segment); }, "step_frame");
    pf::AppFolders::setRootOverride(savedRoot);
    if (failed) state.SkipWithError("the session was not made");
    state.counters["longest_main_stall_ms"] = longestStallMs;
    // The figure reported is the stall; the whole generation's time is the benchmark's own.
    figures()["BM_AnimatedSessionSharerLongestMainStallBesideStepFrame"].ms = longestStallMs;
}
BENCHMARK(BM_AnimatedSessionSharerLongestMainStallBesideStepFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

void reportAppAnimatedSession(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nThe animated session beside its references, each measured alternately with it in the same iterations:\n");
    for (const auto& [name, f] : figures())
        if (t.count(name) && f.referenceMs > 0)
            r.line("%-52s %10.2f ms = %7.2f x %-16s (%.2f ms)\n", name.c_str(), f.ms, f.ms / f.referenceMs,
                   f.reference.c_str(), f.referenceMs);
}

const bool appAnimatedSessionHooks = benchsupport::addFileHooks({
    .report = reportAppAnimatedSession,
    .finish = [] {
        std::error_code error;
        fs::remove_all(workFolder(), error);
    },
});

}  // namespace bench_app_animated_session
}  // namespace
