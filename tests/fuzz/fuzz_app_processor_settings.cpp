// A feature's undo step keeps the processor's settings (its input model, the preset's identifier and
// intensity) as a stored dictionary, read back when the user undoes or redoes. Any stored
// dictionary must be refused with an error or give settings that the processor takes and then
// processes with; refused settings leave the processor's own as they were.
//
// Input: one byte choosing the feature processor, then the stored dictionary, either as the keyed
// archive the stores write (it starts with the archive's magic) or as JSON (numbers, strings,
// arrays and dictionaries, easy for the fuzzer to reshape).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVInputModelCheck.h"
#include "app/features/compose/border/QVBorderWithTransformProcessor.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/retouch/QVReshapeProcessor.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/KeyedUnarchiver.h"

namespace {

using Texture = std::shared_ptr<MVTexture>;

Texture image() { return MVTexture::byteRGBATextureWithSize(cv::Size2d(24, 16)); }
// Masks are a half-sized single channel, as the feature screens make them.
Texture mask() { return MVTexture::textureWithSize(cv::Size2d(12, 8), MVGLPixelFormat(MVGLPixelFormatR8Unorm), true); }

struct Fixture {
    std::shared_ptr<MVGLContext> context;
    std::vector<std::shared_ptr<MVImageProcessor>> processors;
    std::vector<pf::Dictionary> defaults;

    Fixture() {
        context = MVGLContext::make();
        MVGLContext::setCurrentContext(context);
        (void)QVProcessorInputModelPlaybackStep::staticClass();
        // The processors of the features, made as their screens make them.
        processors = {
            std::make_shared<QVAdjustProcessor>(image(), mask(), image()),
            std::make_shared<QVBWProcessor>(image(), mask(), image()),
            std::make_shared<QVClarityProcessor>(image(), mask(), image()),
            std::make_shared<QVAnalogProcessor>(image(), mask(), image()),
            std::make_shared<QVTiltShiftProcessor>(image(), mask(), image()),
            std::make_shared<QVDuoProcessor>(image(), mask(), image()),
            std::make_shared<QVTargetProcessor>(image(), mask(), image()),
            std::make_shared<QVUrbanProcessor>(image(), image(), mask(), mask()),
            std::make_shared<QVReshapeProcessor>(image(), mask(), image()),
            std::make_shared<QVBorderWithTransformProcessor>(image(), mask(), image()),
            std::make_shared<QVCropAndPerspectiveProcessor>(image(), 1),
        };
        for (const auto& processor : processors) defaults.push_back(processor->inputModel());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

pf::Result<pf::Value> storedValue(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view magic = "PFKA";
    if (bytes.size() >= magic.size() && std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) == magic)
        return pf::KeyedUnarchiver::unarchive(bytes);
    return pf::Json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Fixture& f = fixture();
    const std::size_t chosen = data[0] % f.processors.size();
    MVImageProcessor& processor = *f.processors[chosen];
    // Each input starts from the processor as it was made (setting it again only when it changed:
    // some keys load pictures).
    if (processor.inputModel() != f.defaults[chosen]) processor.setInputModel(f.defaults[chosen]);
    const pf::Dictionary before = processor.inputModel();

    auto stored = storedValue(std::span(data + 1, size - 1));
    if (!stored || !stored->asDictionary()) return 0;
    auto step = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(QVProcessorInputModelPlaybackStep::staticClass(),
                                                                      *stored->asDictionary());
    if (!step) return 0;
    auto settings = std::dynamic_pointer_cast<QVProcessorInputModelPlaybackStep>(*step);
    if (!settings) std::abort();
    const pf::Dictionary model = settings->processorState()->inputModel();

    // Settings are taken whole or refused with an error (an exception escaping here stops the
    // fuzzer); refused ones leave the processor's own as they were.
    if (auto set = MVSetStoredInputModel(processor, model); !set) {
        if (processor.inputModel() != before) std::abort();
        return 0;
    }
    // Taken settings read back as settings the processor takes, and are processed with.
    if (!MVCheckInputModel(processor, processor.inputModel())) std::abort();
    processor.process();
    return 0;
}
