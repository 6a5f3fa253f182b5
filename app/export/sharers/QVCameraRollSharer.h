#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "app/export/sharers/QVSharer.h"

namespace pf {
class DispatchQueue;
class PhotoLibrary;
class PhotoLibraryWriter;
}  // namespace pf
class QVPhotosFetchingAdapter;

// Saves every photo of the share, encoded with the export settings (with its metadata where the
// level keeps it), as a new photo of the photo library. Each photo takes its place in the
// library's order when it is handed over; its encoding runs on a worker, up to
// kConcurrentEncodings photos at once while the next ones load, and the encoded bytes go straight
// to the library's writer, which writes the files side by side and adds them in the photos'
// order. A photo counts as processed (the share screen's progress) once the library has it or its
// failure is known, in the photos' order. A photo that fails is recorded (the first error wins)
// and the others are still saved; the completion comes once, after the last photo, with that
// error. Without access to the library it alerts, fails with the code-9 "no authorization" error
// and loads nothing.
class QVCameraRollSharer : public QVSharer {
    PF_CLASS(QVCameraRollSharer, QVSharer)
public:
    using QVSharer::QVSharer;
    // A share that goes gives up the photos still being encoded; those handed to the library
    // already are saved whole.
    ~QVCameraRollSharer() override;

    static std::string name() { return "Camera roll"; }
    // Photos encoded at the same time: each holds its decoded pixels and its encoded data.
    static constexpr std::size_t kConcurrentEncodings = 3;
    static bool isAvailable() { return true; }

    void shareWithCompletion(QVSharerCompletion completion, const std::shared_ptr<QVSharerDelegate>& delegate) override;

    const std::shared_ptr<QVPhotosFetchingAdapter>& fetchingAdapter() const { return fetchingAdapter_; }
    const std::optional<pf::Error>& error() const { return error_; }

    static void describe(pf::ClassDescription<QVCameraRollSharer>& d);

protected:
    void handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t index,
                           std::function<void()> completion) override;
    // The completion comes from savedAllToCameraRoll instead.
    void share() override {}
    // Decoding a photo takes longer than encoding it: the next one decodes while this one waits
    // for the encoder and is encoded.
    bool loadsNextImageAhead() const override { return true; }
    // A photo handed over is not saved yet: its progress comes when the library has it.
    bool reportsProgressWhenHandled() const override { return false; }
    // A photo's encoding has ended: the encoder is free for the next photo.
    void encodingFinished();
    // The library has the photo, or its failure is known; in the photos' order.
    void photoFinished(std::size_t index, const pf::Result<std::string>& saved);
    void savedAllToCameraRoll();
    void handleUnauthorizedAssetsLibraryWithCompletion(const QVSharerCompletion& completion,
                                                       const std::shared_ptr<QVSharerDelegate>& delegate);
    void recordError(pf::Error error);
    void sharerDidInitialize() override;

private:
    std::shared_ptr<pf::PhotoLibraryWriter> libraryWriter();

    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter_;
    std::shared_ptr<pf::PhotoLibrary> photoLibrary_;
    std::shared_ptr<pf::PhotoLibraryWriter> writer_;
    std::optional<pf::Error> error_;
    std::shared_ptr<pf::DispatchQueue> encodingQueue_;
    // Set when the share goes: the encodings still running give their photos up.
    std::shared_ptr<std::atomic<bool>> abandoned_ = std::make_shared<std::atomic<bool>>(false);
    std::size_t encodingPhotos_ = 0;
    // Photos handed over while every encoder was busy, the first first.
    std::deque<std::function<void()>> waitingHandOvers_;
    std::size_t finishedPhotos_ = 0;
};
