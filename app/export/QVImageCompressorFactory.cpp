/*
 * Chooses an image encoder from the current export settings. make() builds a factory and has the
 * default injector fill in its settings, and imageCompressor() reads them on each call. Without an
 * injector the settings stay null and no encoder is given, so callers must handle a null result.
 */
#include "app/export/QVImageCompressorFactory.h"

#include "MVEngine/storage/MVImageJPEGCompressor.h"
#include "MVEngine/storage/MVImagePNGCompressor.h"
#include "MVEngine/storage/MVImageTIFFCompressor.h"
#include "app/export/QVExportSettings.h"
#include "platform/runtime/Injector.h"

void QVImageCompressorFactory::describe(pf::ClassDescription<QVImageCompressorFactory>& d) {
    d.inject("settings", &QVImageCompressorFactory::settings_);
}

std::shared_ptr<QVImageCompressorFactory> QVImageCompressorFactory::make() {
    auto factory = std::make_shared<QVImageCompressorFactory>();
    if (auto injector = pf::Injector::defaultInjector()) injector->injectDependencies(*factory);
    return factory;
}

std::shared_ptr<MVImageCompression> QVImageCompressorFactory::imageCompressor() const {
    if (!settings_) return nullptr;
    const QVExportQualityLevel level = settings_->qualityLevel();
    switch (level.compressionType().value()) {
        case QVExportCompressionTypeJPEG:
            // Only JPEG takes the level's quality, 0.75 or 0.95. The other two formats are
            // lossless and their encoders are built without it.
            return std::make_shared<MVImageJPEGCompressor>(level.compressionLevel());
        case QVExportCompressionTypePNG:
            return std::make_shared<MVImagePNGCompressor>();
        case QVExportCompressionTypeTIFF:
            return std::make_shared<MVImageTIFFCompressor>();
        default:
            return nullptr;
    }
}
