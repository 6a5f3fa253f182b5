#pragma once

#include <memory>

#include "app/library/requests/QVImageRequestOperation.h"

class MVImageLoader;
class QVFilePath;
class QVImageRequestParameters;
class QVThumbnailGenerator;

// The image and metadata of an image file. The metadata is always read; when the parameters
// want another size than the file's, the thumbnail generator makes the image at that size
// (aspect-filled, so a thumbnail is centre-cropped and a reduced full image keeps its aspect),
// otherwise the file is loaded whole, its pixels decoded from the bytes its metadata was read from
// (the file is read once). A cancelled request stops before each of these steps (reading
// the metadata, making the thumbnail, loading the file) and keeps no image.
class QVFileImageRequestOperation : public QVImageRequestOperation {
public:
    QVFileImageRequestOperation(std::shared_ptr<QVFilePath> path,
                                std::shared_ptr<const QVImageRequestParameters> parameters);

    const std::shared_ptr<QVFilePath>& path() const { return path_; }
    const std::shared_ptr<const QVImageRequestParameters>& parameters() const { return parameters_; }
    // Filled from the default injector when the operation is made.
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    void setImageLoader(std::shared_ptr<MVImageLoader> loader) { imageLoader_ = std::move(loader); }
    const std::shared_ptr<QVThumbnailGenerator>& thumbnailGenerator() const { return thumbnailGenerator_; }
    void setThumbnailGenerator(std::shared_ptr<QVThumbnailGenerator> generator) {
        thumbnailGenerator_ = std::move(generator);
    }

protected:
    void startAssetOperation() override;

private:
    std::shared_ptr<QVFilePath> path_;
    std::shared_ptr<const QVImageRequestParameters> parameters_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<QVThumbnailGenerator> thumbnailGenerator_;
};
