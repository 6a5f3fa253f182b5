#pragma once

#include <memory>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class MVImageCompression;
class QVExportSettings;

// Gives the engine encoder of the export settings' quality level as it is at the moment of the
// call: a sharer asks for a new encoder for every image, so a change of the level applies from
// the next image on.
class QVImageCompressorFactory : public pf::Object {
    PF_CLASS(QVImageCompressorFactory, pf::Object)
public:
    QVImageCompressorFactory() = default;
    explicit QVImageCompressorFactory(std::shared_ptr<QVExportSettings> settings) : settings_(std::move(settings)) {}
    // A factory over the settings the default injector gives.
    static std::shared_ptr<QVImageCompressorFactory> make();

    const std::shared_ptr<QVExportSettings>& settings() const { return settings_; }
    // JPEG at the level's quality, PNG or TIFF (LZW); none for a level of another format or
    // without settings.
    std::shared_ptr<MVImageCompression> imageCompressor() const;

    static void describe(pf::ClassDescription<QVImageCompressorFactory>& d);

private:
    std::shared_ptr<QVExportSettings> settings_;
};
