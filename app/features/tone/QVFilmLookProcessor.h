#pragma once

#include <memory>
#include <string>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVFilmProcessor.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVPresetRendering.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "app/features/tone/QVFilmLookMappings.h"
#include "app/features/tone/QVToneImageAssets.h"

// An input model's entries in the order of `keys`, the entries of other keys after them.
pf::Dictionary qv_inputModelInKeyOrder(const pf::Dictionary& model, const MVKeySet& keys);

// The base of the black-and-white and analog processors, whose engine effects are both film
// processors: the preset rendering mode and the bundle image loader they read frames through, the
// grain texture, the grain and vignette-corner mappings, and whole input models applied in the
// declared key order.
//
// Like QVFeatureProcessor, it takes no PF_CLASS of its own; the concrete class names it through an
// alias.
template <class Internal>
class QVFilmLookProcessor : public QVFeatureProcessor<Internal>, public QVPresetAdjusting, public QVPresetRendering {
public:
    bool inPresetRenderingMode() const { return inPresetRenderingMode_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    // The file the frame of `name` loads from: the name, or its "Preset" variant.
    std::string frameFilename(const std::string& name) const {
        return inPresetRenderingMode_ ? qv_presetImageFilename(name) : name;
    }

    // Applies a whole model in the declared key order, whatever order the dictionary has.
    void setInputModel(const pf::Dictionary& model) override {
        QVFeatureProcessor<Internal>::setInputModel(qv_inputModelInKeyOrder(model, *this->classInputModelPropertyKeys()));
    }

protected:
    explicit QVFilmLookProcessor(bool inPresetRenderingMode)
        : inPresetRenderingMode_(inPresetRenderingMode), imageLoader_(qv_toneImageLoader()) {}

    // Hands the bundle's "TonalGrain" texture, repeating, to the engine. Without the image the
    // engine keeps its neutral grain, so grain does nothing; `feature` names the feature in the log.
    void createGrainTexture(const char* feature) {
        static const char* const kGrainImageName = "TonalGrain";
        auto image = MVImageLoader::sharedInstance()->imageNamed(kGrainImageName);
        if (!image) {
            MVLogError("%s: no grain image \"%s\"; grain is off", feature, kGrainImageName);
            return;
        }
        auto grain = MVTexture::textureWithUIImage(image);
        grain->setWrap(MVFilmProcessor::kRepeatWrap);
        this->processor_->setGrainTexture(std::move(grain));
    }
    void applyGrainIntensity(double grainIntensity) {
        this->processor()->setGrainChannelMixer(qv_grainChannelMixerFromGrainIntensity(grainIntensity));
        this->processor()->setGrainAmplitude(qv_grainAmplitudeFromGrainIntensity(grainIntensity));
    }
    void applyVignetteCorner(double vignetteCorner) {
        this->processor()->setVignetteCorner(qv_vignetteCornerForValue(
            vignetteCorner, this->processor()->minVignetteCorner(), this->processor()->maxVignetteCorner()));
    }

    bool inPresetRenderingMode_ = false;
    std::shared_ptr<MVImageLoader> imageLoader_;
};
