// Every processor's input-model keys, name by name and in order, as stored models hold them. The
// stored model is a dictionary that keeps its insertion order: a processor writes its keys in this
// order into projects, undo steps and presets, and a stored model is set back key by key in the
// order it was written, so a list that changed its order would write other bytes and run the
// setters' reactions in another order. The expected lists are those the processors held before
// their keys came from the property declarations.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"
#include "MVEngine/processors/effects/MVBWProcessor.h"
#include "MVEngine/processors/effects/MVBasicOilPaintingProcessor.h"
#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"
#include "MVEngine/processors/effects/MVDuoProcessor.h"
#include "MVEngine/processors/effects/MVImageBorderProcessor.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "MVEngine/processors/masks/MVMixerProcessor.h"
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"
#include "MVEngine/processors/retouch/MVPatchProcessor.h"
#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"
#include "MVKit/MVException.h"
#include "app/features/artistic/QVPaintingProcessor.h"
#include "app/features/artistic/QVSketchProcessor.h"
#include "app/features/brushes/processors/QVBrushesProcessor.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/common/frames/QVImageFrameProcessor.h"
#include "app/features/common/frames/QVImageTileableFrameProcessor.h"
#include "app/features/compose/QVMixerProcessor.h"
#include "app/features/compose/border/QVBorderProcessor.h"
#include "app/features/compose/border/QVBorderWithTransformProcessor.h"
#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/features/compose/collage/QVCollageSingleImageProcessor.h"
#include "app/features/compose/frame/QVFrameWithTransformProcessor.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"
#include "app/features/geometry/crop/QVCropProcessor.h"
#include "app/features/objects/meme/QVMemeProcessor.h"
#include "app/features/retouch/QVCircularPatchProcessor.h"
#include "app/features/retouch/QVReshapeProcessor.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "app/vg/rendering/QVVGBaseProcessor.h"
#include "app/vg/rendering/QVVGRenderProcessor.h"

namespace {
namespace QVProcessorKeyListsTest_ {

using KeyList = std::vector<std::string>;

// The class's keys, or the refusal of its key list as the one entry.
template <class Processor>
std::pair<std::string, KeyList> listed() {
    // Neither a processor instance nor a texture is made: the keys are asked of the class itself.
    // The call can throw, and the test builds its whole table of results before it compares
    // anything. Without the catch, one class whose list is refused would end the test there, with
    // no result for the classes after it. The catch turns the refusal into an ordinary value that
    // is compared like a key list.
    try {
        // The set is reached through a pointer that may be null, so the next line tests it before
        // taking its iterators. A null pointer and an empty set both come out as an empty list.
        // QVBrushesProcessor and QVReshapeProcessor are expected with empty lists, and the
        // comparison does not tell which of the two forms they return.
        const MVKeySet* keys = Processor::inputModelPropertyKeys();
        // The keys are copied into a vector in the order the set yields them. That copy is what
        // makes order count, since two vectors are equal only if their elements match place by
        // place. The name comes from the class at run time, not from the template argument's
        // spelling, so it must equal the key in kExpected exactly. For QVCropProcessor the result
        // is the pair of that name and the list ratioPreset, inverseRatio, cropRectangle.
        return {Processor::staticClass().name(), keys ? KeyList(keys->begin(), keys->end()) : KeyList{}};
    } catch (const MVException& e) {
        // The reason becomes a list of one string in brackets. No expected list holds such an
        // entry, so a refusal fails the comparison, even for a processor whose expected list is
        // empty, and the printed difference shows the reason beside the expected keys. An
        // exception of a type not derived from MVException is not caught here and ends the test.
        return {Processor::staticClass().name(), {"(refused: " + e.reason() + ")"}};
    }
}

// clang-format off
const std::map<std::string, KeyList> kExpected = {
    {"MVAdjustProcessor", {"brightness", "contrast", "exposure", "offset", "blackPointShift", "whitePointShift", "redCurve", "greenCurve", "blueCurve", "greyCurve", "hue", "saturation", "temperature", "tint", "sharpen", "details", "shadows", "fillLight", "highlights", "darksSaturation", "darksHue", "lightsSaturation", "lightsHue", "balance"}},
    {"MVAnalogFilmProcessor", {"brightness", "contrast", "exposure", "offset", "structure", "saturation", "colorGradient", "colorGradientIntensity", "colorGradientFade", "grainTexture", "grainChannelMixer", "grainAmplitude", "vignetteIntensity", "vignetteSpread", "vignetteCorner", "vignetteTransition", "assetTexture", "lightLeakIntensity", "lightLeakRotation", "frameWidth"}},
    {"MVBWProcessor", {"brightness", "contrast", "exposure", "offset", "structure", "colorFilter", "colorGradient", "colorGradientIntensity", "colorGradientFade", "grainTexture", "grainChannelMixer", "grainAmplitude", "vignetteIntensity", "vignetteSpread", "vignetteCorner", "vignetteTransition", "frameTexture", "frameWidth"}},
    {"MVBasicOilPaintingProcessor", {"quantization", "radius"}},
    {"MVClarityProcessor", {"sharpen", "fineContrast", "mediumContrast", "blackPointShift", "flatten", "gain", "saturation"}},
    {"MVColorRangeAdjustProcessor", {"maskType", "center", "diameter", "spread", "angle", "rangeColor", "fuzziness", "hue", "saturation", "exposure", "contrast", "maskColor", "renderingMode", "disableRangeAttenuation"}},
    {"MVDualMaskProcessor", {"maskType", "center", "diameter", "spread", "angle", "invert"}},
    {"MVDuoProcessor", {"maskType", "center", "diameter", "spread", "angle", "blueColor", "redColor", "blendMode", "opacity"}},
    {"MVImageBorderProcessor", {"width", "spread", "color", "opacity", "frontTexture", "backTexture", "frontSymmetrization", "backSymmetrization", "edge0", "edge1", "frontFlipHorizontal", "frontFlipVertical", "backFlipHorizontal", "backFlipVertical"}},
    {"MVMixerProcessor", {"blendMode", "frontTranslation", "frontScaling", "frontRotation", "frontOpacity"}},
    {"MVPatchProcessor", {"sourceRect", "targetRect", "workingSize", "sourceOpacity"}},
    {"MVPerspectiveProcessor", {"scaleMode", "horizontal", "vertical", "rotationAngle", "distortion"}},
    {"MVProceduralVignetting", {"corner", "spread", "transition", "noise", "noiseChannelMixer", "noiseAmplitude"}},
    {"MVQuadMixerProcessor", {"blendMode", "frontOpacity", "frontQuad"}},
    {"MVTiltShiftProcessor", {"maskType", "center", "diameter", "spread", "angle", "invertMask", "intensity"}},
    {"QVAdjustProcessor", {"brightness", "contrast", "exposure", "offset", "hue", "saturation", "temperature", "tint", "sharpen", "details", "shadows", "fillLight", "highlights", "blackPointShift", "whitePointShift", "controlPoints", "darksSaturation", "darksHue", "lightsSaturation", "lightsHue", "balance"}},
    {"QVAnalogProcessor", {"brightness", "contrast", "offset", "structure", "saturation", "grainIntensity", "darksHue", "lightsHue", "hueIntensity", "fade", "colorFade", "vignetteSpread", "vignetteCorner", "vignetteIntensity", "vignetteTransition", "frameTextureName", "frameWidth", "lightLeakTextureName", "lightLeakRotation", "lightLeakIntensity"}},
    {"QVBWProcessor", {"brightness", "contrast", "exposure", "structure", "offset", "colorFilter", "colorFilterIntensity", "grainIntensity", "hue", "hueIntensity", "fade", "vignetteSpread", "vignetteCorner", "vignetteTransition", "vignetteIntensity", "frameTextureName", "frameWidth"}},
    {"QVBorderProcessor", {"borderModel", "width", "spread", "opacity", "frontSymmetrization", "backSymmetrization", "frontFlipHorizontal", "frontFlipVertical", "backFlipHorizontal", "backFlipVertical", "color"}},
    {"QVBorderWithTransformProcessor", {"borderModel", "width", "spread", "opacity", "frontSymmetrization", "backSymmetrization", "frontFlipHorizontal", "frontFlipVertical", "backFlipHorizontal", "backFlipVertical", "color", "objects"}},
    {"QVBrushesProcessor", {}},
    {"QVCircularPatchProcessor", {"circularPatchMode", "sourceCenter", "targetCenter", "radius", "rotation", "flip", "featheringAlpha", "alpha", "smoothingAlpha"}},
    {"QVClarityProcessor", {"sharpen", "fineContrast", "clarity", "saturation", "blackPointShift"}},
    {"QVCollageMaskProcessor", {"separatorCornerRoundness", "separatorWidth"}},
    {"QVCollageProcessor", {"selectedImageAsset", "grid", "aspectRatio", "patternModelName", "color", "separatorCornerRoundness", "separatorWidth", "gridRotations", "patternRotations"}},
    {"QVCollageSingleImageProcessor", {"imageTranslation", "imageScaling", "imageRotation"}},
    {"QVCropAndPerspectiveProcessor", {"flipHorizontal", "flipVertical", "rotations", "perspectiveHorizontal", "perspectiveVertical", "rotationAngle", "distortion", "ratioPreset", "inverseRatio", "cropRectangle"}},
    {"QVCropAndRefitProcessor", {"rowsToDecimate", "colsToDecimate", "ratioPreset", "inverseRatio", "cropRectangle"}},
    {"QVCropProcessor", {"ratioPreset", "inverseRatio", "cropRectangle"}},
    {"QVDuoProcessor", {"maskType", "normalizedCenter", "normalizedDiameter", "spread", "angle", "blueColor", "redColor", "blendMode", "opacity"}},
    {"QVFrameBaseProcessor", {"frameBundleName", "patternModelName", "widthFactor", "color", "globalFrameMaskAlpha", "patternScalingFactor", "patternRotations"}},
    {"QVFrameWithTransformProcessor", {"frameBundleName", "patternModelName", "widthFactor", "color", "globalFrameMaskAlpha", "patternScalingFactor", "patternRotations", "objects"}},
    {"QVImageFrameProcessor", {"widthFactor", "color", "globalBaseMaskAlpha", "globalFrameMaskAlpha"}},
    {"QVImageTileableFrameProcessor", {"widthFactor", "color", "globalBaseMaskAlpha", "globalFrameMaskAlpha", "angle", "additiveAngle", "scalingFactor", "translation"}},
    {"QVMemeProcessor", {"topTextString", "bottomTextString", "memeTopTextHeightFactor", "memeBottomTextHeightFactor"}},
    {"QVMixerProcessor", {"blendMode", "frontOpacity", "frontAsset", "quad"}},
    {"QVPaintingProcessor", {"realism", "stylization", "samplingTransform", "samplingIntensity", "colorVariation", "balance", "canvas", "canvasColor", "lightDirection", "shininess", "brightness", "depth", "exposure", "contrast", "offset", "saturation", "hue"}},
    {"QVReshapeProcessor", {}},
    {"QVSketchProcessor", {"sketchTextureName", "paperTextureName", "paperRotation", "paperOpacity", "transition", "colorOverlay", "details", "lightness", "contrast", "scaling", "crossScaling", "rotation", "rotationThreshold", "edgeDetails", "edgeContrast", "edgeIntensity"}},
    {"QVTargetProcessor", {"maskType", "normalizedCenter", "normalizedDiameter", "spread", "angle", "saturation", "hue", "exposure", "contrast", "disableRangeAttenuation"}},
    {"QVTiltShiftProcessor", {"maskType", "normalizedCenter", "normalizedDiameter", "spread", "angle", "intensity", "invertMask"}},
    {"QVUrbanProcessor", {"urbanTextureName", "urbanRotation", "opacity", "realism", "threshold", "belowThresholdColor", "aboveThresholdColor", "smoothness", "blendMode"}},
    {"QVVGBaseProcessor", {"frontQuad", "opacity", "blendMode"}},
    {"QVVGRenderProcessor", {"objectPermutation", "objectModificationModels", "globalBlendMode", "globalOpacity"}},
    {"QVVavezidoProcessor", {"objects", "backgroundType", "aspectRatio", "isRatioInversed", "patternModelName", "patternRotations", "color", "frameColor", "frameOpacity", "frameWidth", "frameCornerRadius"}},
};
// clang-format on

TEST(QVProcessorKeyListsTest, EveryProcessorKeepsItsStoredKeysInTheirOrder) {
    // The map sorts by class name, so the order of the lines below has no effect on the result. If
    // two classes reported the same name, the map would keep the first and drop the second,
    // leaving it one entry short for the size check to catch. A new processor needs its include, a
    // line here and a row in kExpected. Classes that differ in their prefix alone have separate
    // rows because their orders differ: MVBWProcessor has offset before structure, QVBWProcessor
    // has structure before offset.
    const std::map<std::string, KeyList> actual = {
        listed<MVAdjustProcessor>(),
        listed<MVAnalogFilmProcessor>(),
        listed<MVBWProcessor>(),
        listed<MVBasicOilPaintingProcessor>(),
        listed<MVClarityProcessor>(),
        listed<MVColorRangeAdjustProcessor>(),
        listed<MVDualMaskProcessor>(),
        listed<MVDuoProcessor>(),
        listed<MVImageBorderProcessor>(),
        listed<MVMixerProcessor>(),
        listed<MVPatchProcessor>(),
        listed<MVPerspectiveProcessor>(),
        listed<MVProceduralVignetting>(),
        listed<MVQuadMixerProcessor>(),
        listed<MVTiltShiftProcessor>(),
        listed<QVAdjustProcessor>(),
        listed<QVAnalogProcessor>(),
        listed<QVBWProcessor>(),
        listed<QVBorderProcessor>(),
        listed<QVBorderWithTransformProcessor>(),
        listed<QVBrushesProcessor>(),
        listed<QVCircularPatchProcessor>(),
        listed<QVClarityProcessor>(),
        listed<QVCollageMaskProcessor>(),
        listed<QVCollageProcessor>(),
        listed<QVCollageSingleImageProcessor>(),
        listed<QVCropAndPerspectiveProcessor>(),
        listed<QVCropAndRefitProcessor>(),
        listed<QVCropProcessor>(),
        listed<QVDuoProcessor>(),
        listed<QVFrameBaseProcessor>(),
        listed<QVFrameWithTransformProcessor>(),
        listed<QVImageFrameProcessor>(),
        listed<QVImageTileableFrameProcessor>(),
        listed<QVMemeProcessor>(),
        listed<QVMixerProcessor>(),
        listed<QVPaintingProcessor>(),
        listed<QVReshapeProcessor>(),
        listed<QVSketchProcessor>(),
        listed<QVTargetProcessor>(),
        listed<QVTiltShiftProcessor>(),
        listed<QVUrbanProcessor>(),
        listed<QVVGBaseProcessor>(),
        listed<QVVGRenderProcessor>(),
        listed<QVVavezidoProcessor>(),
    };
    // The loop below walks the expected names and looks them up among the actual ones, so it would
    // not notice a class that is listed above but has no row in the table. Equal sizes close that
    // gap: if the counts match and each expected name is found, the two sets of names are the
    // same. With 45 rows in the table, a 46th class listed above stops the test here.
    ASSERT_EQ(actual.size(), kExpected.size()) << "a processor of the table is missing here or there";
    // The walk goes by name in the map's sorted order, so failures come out in the order of the
    // table whatever the order of the calls above.
    for (const auto& [name, expected] : kExpected) {
        // The comparison prints two lists of keys and not whose they are. The trace adds the
        // processor's name to a failure raised within this pass, and it goes out of scope with the
        // pass, so it does not stick to the next processor.
        SCOPED_TRACE(name);
        const auto found = actual.find(name);
        // This must stop the test and not just record a failure, because the next line reads
        // through the iterator and reading through end() is undefined. It can fail although the
        // sizes agree, for instance when one class reports a changed name: the count stays the
        // same but the old name is gone. The names after it in the table are then left unchecked
        // in that run.
        ASSERT_NE(found, actual.end());
        // Equality here covers the keys, their number and their places. If QVCropProcessor listed
        // inverseRatio before ratioPreset, the same three keys would be there and the check would
        // still fail. The same goes for QVFrameWithTransformProcessor, which must hold the seven
        // keys of QVFrameBaseProcessor first and objects after them. A mismatch is recorded
        // without leaving the loop, so one run reports the lists of several changed processors
        // together.
        EXPECT_EQ(found->second, expected);
    }
}

}  // namespace QVProcessorKeyListsTest_
}  // namespace
