#pragma once

#include <memory>

#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/compose/QVTransformablePhotoProcessor.h"
#include "platform/runtime/ClassDescription.h"

class MVTexture;

using QVFrameWithTransformProcessorBase = QVTransformablePhotoProcessor<QVFrameBaseProcessor>;

// The Frame feature's processor: the frame base processor over the canvas of the photo the user
// moves, scales and turns (QVTransformablePhotoProcessor).
class QVFrameWithTransformProcessor : public QVFrameWithTransformProcessorBase {
    PF_CLASS(QVFrameWithTransformProcessor, QVFrameWithTransformProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS("frameBundleName", "patternModelName", "widthFactor", "color", "globalFrameMaskAlpha",
                                 "patternScalingFactor", "patternRotations", "objects")

public:
    QVFrameWithTransformProcessor(std::shared_ptr<MVTexture> image, std::shared_ptr<MVTexture> mask,
                                  std::shared_ptr<MVTexture> output);

    static void describe(pf::ClassDescription<QVFrameWithTransformProcessor>& d);
};
