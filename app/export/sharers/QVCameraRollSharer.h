#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/export/sharers/QVSharer.h"

namespace pf {
class DispatchQueue;
class FileManager;
class PhotoLibrary;
class PhotoLibraryWriter;
}  // namespace pf
class QVPhotosFetchingAdapter;

// Saves every photo of the share, encoded with the export settings (with its metadata where the
// level keeps it), as a new photo of the photo library. The encoding and the file's writing run on
// workers, up to kConcurrentEncodings photos at once while the next ones load; the main thread only
// hands the written files to the library, in the photos' order. Each photo goes through a temporary file
// "Quarvel<n>.<extension>", removed once the library has answered. A photo that fails is recorded
// (the first error wins) and the others are still saved; the completion comes once, after the
// last photo, with that error. Without access to the library it alerts, fails with the code-9
// "no authorization" error and loads nothing.
class QVCameraRollSharer : public QVSharer {
    PF_CLASS(QVCameraRollSharer, QVSharer)
public:
    using QVSharer::QVSharer;
    // A share that goes removes the copies written for photos whose turn for the library had not come.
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
    // Hands the photo's written file to the library, and removes the file once it has answered.
    void addWrittenPhotoToLibrary(const std::string& path);
    // The photo's encoding has begun: the next photo is handed over when an encoder is free.
    void encodingStarted(std::function<void()> handNextPhoto);
    // The photo's file is written (or its error known): the encoder is free, and the photos whose
    // turn has come go to the library.
    void encodingFinished(std::size_t index, std::optional<std::string> path, std::optional<pf::Error> error);
    // One more photo saved or failed; after the last, the completion.
    void photoFinished();
    void savedAllToCameraRoll();
    void handleUnauthorizedAssetsLibraryWithCompletion(const QVSharerCompletion& completion,
                                                       const std::shared_ptr<QVSharerDelegate>& delegate);
    void recordError(pf::Error error);
    void sharerDidInitialize() override;

private:
    std::shared_ptr<pf::PhotoLibraryWriter> libraryWriter();

    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter_;
    std::shared_ptr<pf::FileManager> fileManager_;
    std::shared_ptr<pf::PhotoLibrary> photoLibrary_;
    std::shared_ptr<pf::PhotoLibraryWriter> writer_;
    std::optional<pf::Error> error_;
    std::shared_ptr<pf::DispatchQueue> encodingQueue_;
    std::size_t encodingPhotos_ = 0;
    // Photos handed over while every encoder was busy, the first first.
    std::deque<std::function<void()>> waitingHandOvers_;
    // Photos written out of their turn, by index, and the next one the library takes.
    struct WrittenPhoto {
        std::optional<std::string> path;
        std::optional<pf::Error> error;
    };
    std::map<std::size_t, WrittenPhoto> writtenPhotos_;
    std::size_t nextPhotoToLibrary_ = 0;
    std::size_t finishedPhotos_ = 0;
};
