// What the export benchmarks share: the injector module their sharers need, photo-like pictures
// to save and send, and libjpeg-turbo encoding a picture as their reference.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/export/QVExportSettings.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/FileManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"

// After <cstdio>: libjpeg's header uses FILE without including it.
#include <jpeglib.h>

namespace benchsupport {

// The export settings, the photo library (with its fetching adapter), the file manager and a bus
// of the benchmark's own.
class ExportBenchModule : public pf::InjectorModule {
public:
    ExportBenchModule(std::shared_ptr<QVExportSettings> settings, std::shared_ptr<pf::PhotoLibrary> library)
        : settings_(std::move(settings)), library_(std::move(library)) {}
    void configure() override {
        bind<QVExportSettings>(settings_);
        bind<pf::PhotoLibrary>(library_);
        bind<QVPhotosFetchingAdapter>(std::make_shared<QVPhotosFetchingAdapter>(library_));
        bind<pf::FileManager>(pf::FileManager::defaultManager());
        bind<QVEventBus>(std::make_shared<QVEventBus>());
    }

private:
    std::shared_ptr<QVExportSettings> settings_;
    std::shared_ptr<pf::PhotoLibrary> library_;
};

// A smooth, photo-like picture: noise blurred into soft gradients with fine grain on top.
inline cv::Mat photoLikePixels(int seed, int width, int height) {
    cv::RNG random(static_cast<std::uint64_t>(seed));
    cv::Mat coarse(height / 40, width / 40, CV_8UC3), pixels, grain(height, width, CV_8UC3);
    random.fill(coarse, cv::RNG::UNIFORM, 0, 256);
    cv::resize(coarse, pixels, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    random.fill(grain, cv::RNG::NORMAL, 0, 6);
    pixels += grain;
    return pixels;
}

// A BGR picture encoded by libjpeg-turbo at a quality into `*buffer` (libjpeg's own memory when
// null, grown as it needs; the caller frees what libjpeg made).
inline void encodeWithLibjpegInto(const cv::Mat& bgr, int quality, unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(bgr.cols);
    info.image_height = static_cast<JDIMENSION>(bgr.rows);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bgr.ptr<unsigned char>(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
}

}  // namespace benchsupport
