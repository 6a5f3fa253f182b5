// The settings of a feature's processor come back from an undo step or a store that may be
// damaged: every key of every feature processor's stored settings, set to what such a store could
// hold, is taken or refused with a status that says why in words, never raised.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/artistic/QVPaintingProcessor.h"
#include "app/features/artistic/QVSketchProcessor.h"
#include "app/features/compose/border/QVBorderWithTransformProcessor.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropProcessor.h"
#include "app/features/retouch/QVReshapeProcessor.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/StoredModelWalk.h"

namespace {

using Texture = std::shared_ptr<MVTexture>;

// Supplies small textures to the processor factories. The helpers are static so that the
// captureless lambdas in the table can call them, and each call makes a new texture, so no two
// processors share one.
class QVStoredSettingsWalkTest : public gputest::GPUTest3 {
protected:
    static Texture image() { return MVTexture::byteRGBATextureWithSize(cv::Size2d(24, 16)); }
    // Masks are a half-sized single channel, as the feature screens make them.
    static Texture mask() {
        // Half of the 24 by 16 image in both directions gives 12 by 8, with one 8-bit channel.
        return MVTexture::textureWithSize(cv::Size2d(12, 8), MVGLPixelFormat(MVGLPixelFormatR8Unorm), true);
    }
    // cv::Mat takes rows before columns, so (16, 24) matches an image 24 wide and 16 high. The
    // value 255 is full strength at each pixel.
    static Texture fullMask() { return MVTexture::textureWithImage(cv::Mat(16, 24, CV_8U, cv::Scalar(255))); }
};

TEST_F(QVStoredSettingsWalkTest, EveryFeatureProcessorTakesOrRefusesHostileStoredSettings) {
    // Comes before the first processor is built or given a stored model.
    QVArtisticFeaturesRegisterClasses();
    // Pairs a label with a factory instead of a finished processor, so textures are created when
    // the loop reaches an entry. Argument order differs between entries: urban takes two images
    // and then two masks, while most take image, mask, image.
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<MVImageProcessor>()>>> processors = {
        {"adjust", [] { return std::make_shared<QVAdjustProcessor>(image(), mask(), image()); }},
        {"black and white", [] { return std::make_shared<QVBWProcessor>(image(), mask(), image()); }},
        {"clarity", [] { return std::make_shared<QVClarityProcessor>(image(), mask(), image()); }},
        {"analog", [] { return std::make_shared<QVAnalogProcessor>(image(), mask(), image()); }},
        {"tilt shift", [] { return std::make_shared<QVTiltShiftProcessor>(image(), mask(), image()); }},
        {"duo", [] { return std::make_shared<QVDuoProcessor>(image(), mask(), image()); }},
        {"target", [] { return std::make_shared<QVTargetProcessor>(image(), mask(), image()); }},
        {"urban", [] { return std::make_shared<QVUrbanProcessor>(image(), image(), mask(), mask()); }},
        {"reshape", [] { return std::make_shared<QVReshapeProcessor>(image(), mask(), image()); }},
        {"border", [] { return std::make_shared<QVBorderWithTransformProcessor>(image(), mask(), image()); }},
        {"crop and perspective", [] { return std::make_shared<QVCropAndPerspectiveProcessor>(image(), 1); }},
        {"crop", [] { return std::make_shared<QVCropProcessor>(image()); }},
        {"vavezido", [] { return std::make_shared<QVVavezidoProcessor>(image(), 200); }},
        {"sketch",
         [] {
             // The sketch processor gets a canvas cleared to one uniform half-strength value, so
             // its content is defined before use.
             auto canvas = MVTexture::byteRGBATextureWithSize(cv::Size2d(24, 16));
             canvas->clearWithColor(MVVector4{0.5f, 0.5f, 0.5f, 0.5f});
             return std::make_shared<QVSketchProcessor>(image(), canvas, image(), fullMask());
         }},
        {"painting",
         [] {
             // The output is made with the properties of the input, so the two agree in size and
             // format, and the full mask covers the same 24 by 16 pixels.
             auto input = MVMMTexture::makeWithImage(cv::Mat(16, 24, CV_8UC4, cv::Scalar(90, 120, 200, 255)));
             return std::make_shared<QVPaintingProcessor>(input, MVMMTexture::makeWithPropertiesOf(*input), fullMask());
         }},
    };
    for (const auto& [name, make] : processors) {
        // Built inside the loop body and released at its end, so settings left behind by one walk
        // cannot reach the next processor. The label goes along to the walk.
        auto processor = make();
        qvtest::walkHostileStoredModels(*processor, name);
    }
}

}  // namespace
