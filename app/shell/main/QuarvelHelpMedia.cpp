// Makes the media of the shipped help documents from Quarvel's own frames: the application is
// launched offscreen over a demo photo, a feature screen is opened and worked as a user would
// (items selected, a value dragged, presets tried), and what the window shows is written as
// pictures (JPEG) and a short clip (H.264 MP4 without sound). scripts/generate_help_media runs it
// and writes into resources/help/v1.2.5/; nothing is downloaded.
//
//   quarvel_help_media OUTPUT_FOLDER
//
// The run uses a folder of its own for the app folders, so the user's sessions are not touched.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVKit/MVLogger.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/localization/QVError.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/BuildTree.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/render/RenderServer.h"

namespace {

constexpr double kSettleSeconds = 60;
constexpr int kFramesPerSecond = 15;

class StandardErrorLogTarget : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

int fail(const std::string& what) {
    std::fprintf(stderr, "quarvel_help_media: %s\n", what.c_str());
    return 1;
}

// Runs the main loop until nothing on screen moves any more and a little time has passed, so
// that a value just written has been processed and drawn.
void settle() {
    (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.15);
    auto& server = pf::RenderServer::shared();
    (void)pf::RunLoop::main()->runUntil([&] { return server.isSettled(); },
                                        kSettleSeconds);
    server.renderFrame();
}

// The window as it shows now, BGR, at half its pixel size (the point size of the screen).
cv::Mat frame(pf::Window& window) {
    auto image = window.renderImage();
    if (!image || (*image)->mat().empty()) return {};
    cv::Mat bgr, half;
    cv::cvtColor((*image)->mat(), bgr, cv::COLOR_RGBA2BGR);
    cv::resize(bgr, half, cv::Size(bgr.cols / 2 & ~1, bgr.rows / 2 & ~1), 0, 0, cv::INTER_AREA);
    return half;
}

// The part of a frame (at half size) that the canvas covers.
cv::Mat canvasPart(const cv::Mat& picture, const QVFeatureViewController& screen, const pf::Window& window) {
    const auto& canvas = screen.mvView();
    const pf::Rect r = canvas->convertRectToView(canvas->bounds(), nullptr);
    const double scale = double(picture.cols) / window.bounds().width();
    cv::Rect part(int(r.minX() * scale), int(r.minY() * scale), int(r.width() * scale) & ~1, int(r.height() * scale) & ~1);
    part &= cv::Rect(0, 0, picture.cols, picture.rows);
    return picture(part).clone();
}

bool writeJPEG(const std::filesystem::path& path, const cv::Mat& picture) {
    if (picture.empty()) return false;
    std::printf("quarvel_help_media: %s (%d x %d)\n", path.string().c_str(), picture.cols, picture.rows);
    return cv::imwrite(path.string(), picture, {cv::IMWRITE_JPEG_QUALITY, 82, cv::IMWRITE_JPEG_OPTIMIZE, 1});
}

// Encodes BGR frames of one even size as H.264 in an MP4 file, with no sound.
bool writeMP4(const std::filesystem::path& path, const std::vector<cv::Mat>& frames) {
    if (frames.empty()) return false;
    const int width = frames[0].cols, height = frames[0].rows;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0 || !format) return false;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
    bool ok = context && stream && picture && packet && scaler;
    if (ok) {
        context->width = width;
        context->height = height;
        context->time_base = AVRational{1, kFramesPerSecond};
        context->framerate = AVRational{kFramesPerSecond, 1};
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->gop_size = kFramesPerSecond * 2;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(context->priv_data, "preset", "slow", 0);
        av_opt_set(context->priv_data, "crf", "28", 0);
        av_opt_set(context->priv_data, "tune", "stillimage", 0);
        ok = avcodec_open2(context, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, context) >= 0;
    }
    if (ok) {
        stream->time_base = context->time_base;
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = width;
        picture->height = height;
        ok = av_frame_get_buffer(picture, 0) >= 0 && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(format, nullptr) >= 0;
    }
    auto drain = [&](AVFrame* input) {
        if (avcodec_send_frame(context, input) < 0) return false;
        while (avcodec_receive_packet(context, packet) >= 0) {
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
        return true;
    };
    for (std::size_t i = 0; ok && i < frames.size(); ++i) {
        ok = av_frame_make_writable(picture) >= 0;
        const std::uint8_t* source[] = {frames[i].data};
        const int stride[] = {int(frames[i].step)};
        if (ok) sws_scale(scaler, source, stride, 0, height, picture->data, picture->linesize);
        picture->pts = std::int64_t(i);
        ok = ok && drain(picture);
    }
    ok = ok && drain(nullptr) && av_write_trailer(format) >= 0;
    if (format && format->pb) avio_closep(&format->pb);
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&context);
    avformat_free_context(format);
    if (ok) std::printf("quarvel_help_media: %s (%zu frames, %d x %d)\n", path.string().c_str(), frames.size(), width, height);
    return ok;
}

bool selectItem(QVFeatureViewController& screen, const std::shared_ptr<QVFeatureItem>& item) {
    screen.toolbarsViewController()->selectItem(item, true, true);
    settle();
    return screen.selectedItem() == item || screen.selectedCategory() == item;
}

// The item of that key in the collection or, depth first, in a collection within it (presets sit
// in sections of their category).
std::shared_ptr<QVFeatureItem> itemWithKey(const QVFeatureItemCollection& collection, const std::string& key) {
    for (const auto& item : collection.items()) {
        if (item->key() == key) return item;
        if (auto inner = std::dynamic_pointer_cast<QVFeatureItemCollection>(item))
            if (auto found = itemWithKey(*inner, key)) return found;
    }
    return nullptr;
}

// The clarity help: the screen with its Clarity tool selected, the photo before and after, the
// four presets, and a clip of a drag that raises clarity.
int clarity(QVAppDelegate& delegate, const std::filesystem::path& out) {
    auto main = QVHeadlessRun::mainScreen(delegate);
    if (auto opened = QVHeadlessRun::openFeature(delegate, "Clarity", kSettleSeconds); !opened)
        return fail("cannot open the clarity screen: " + qv_errorCauseDescription(opened.error()));
    auto screen = std::dynamic_pointer_cast<QVClarityViewController>(main->featureViewController());
    if (!screen) return fail("the clarity screen is not up");
    auto& window = *delegate.window();
    auto select = [&](const std::string& keyPath) {
        auto item = screen->model()->itemForKeyPath(keyPath);
        return item && selectItem(*screen, item);
    };
    std::filesystem::create_directories(out / "clarity");
    if (!select("Adjust") || !select("Adjust.Clarity")) return fail("the clarity screen has no Clarity tool");
    const cv::Mat before = frame(window);
    if (!writeJPEG(out / "clarity/before.jpg", canvasPart(before, *screen, window)))
        return fail("cannot write the picture before");

    // The clip: a finger drawn sideways across the canvas, a step a frame, with a still start and end.
    std::vector<cv::Mat> clip(kFramesPerSecond / 2, before);
    auto& drag = *screen->adjustBehavior();
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    const double width = screen->mvView()->bounds().width();
    for (int step = 0; step < 2 * kFramesPerSecond; ++step) {
        drag.mvViewPanned(pf::GestureRecognizerState::Changed, {width * 0.75 / (2 * kFramesPerSecond), 0});
        settle();
        clip.push_back(frame(window));
    }
    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    settle();
    const cv::Mat after = frame(window);
    for (int i = 0; i < kFramesPerSecond; ++i) clip.push_back(after);
    if (!writeMP4(out / "clarity/drag.mp4", clip)) return fail("cannot write the clip");
    if (!writeJPEG(out / "clarity/overview.jpg", after)) return fail("cannot write the screen");
    if (!writeJPEG(out / "clarity/after.jpg", canvasPart(after, *screen, window)))
        return fail("cannot write the picture after");

    if (!select("Presets")) return fail("the clarity screen has no presets");
    for (const char* preset : {"Soft", "Crisp", "Deep", "Drama"}) {
        auto presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Presets"));
        auto item = presets ? itemWithKey(*presets, preset) : nullptr;
        if (!item || !selectItem(*screen, item)) return fail(std::string("no preset ") + preset);
        std::string name = preset;
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!writeJPEG(out / ("clarity/preset-" + name + ".jpg"), canvasPart(frame(window), *screen, window)))
            return fail("cannot write the preset " + name);
    }
    return 0;
}

int run(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = std::filesystem::absolute(argv[1]);
    MVLogger::sharedLogger().registerTarget(std::make_shared<StandardErrorLogTarget>());
    av_log_set_level(AV_LOG_ERROR);
    if (const char* named = std::getenv(pf::Bundle::ResourcesEnvironmentVariable); !named || !*named)
        if (const auto& built = pf::BuildTree::ofThisProgram())
            pf::Bundle::setMainPathOverride(built->sourceDir() / "resources");
    // App folders of its own, emptied afterwards.
    const auto root = std::filesystem::temp_directory_path() / ("quarvel-help-media-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    pf::AppFolders::setRootOverride(root);
    struct RemoveRoot {
        std::filesystem::path path;
        ~RemoveRoot() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeRoot{root};

    pf::RunLoop::declareMainThread();
    QVFeatureRegisterClasses();
    QVToneFeaturesRegisterClasses();
    auto delegate = std::make_shared<QVAppDelegate>();
    if (pf::Status launched = delegate->applicationDidFinishLaunching(); !launched)
        return fail("cannot start: " + qv_errorCauseDescription(launched.error()));
    delegate->applicationDidBecomeActive();
    // The building photo: its edges and textures show what clarity does.
    auto opened = QVHeadlessRun::openPhoto(*delegate, pf::Bundle::main().path() / "DemoPhoto2.jpg");
    if (!opened) return fail("cannot open the demo photo: " + qv_errorCauseDescription(opened.error()));
    if (pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened); !settled)
        return fail("cannot show the demo photo: " + qv_errorCauseDescription(settled.error()));
    const int status = clarity(*delegate, out);
    delegate->applicationWillTerminate();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {  // the process's entry: the last place a failure is said before exiting
        return fail(e.what());
    }
}
