#pragma once

#include <memory>

#include "app/features/compose/QVTransformablePhotoProcessor.h"
#include "app/features/compose/border/QVBorderProcessor.h"
#include "platform/runtime/ClassDescription.h"

class MVTexture;

using QVBorderWithTransformProcessorBase = QVTransformablePhotoProcessor<QVBorderProcessor>;

// The Border feature's processor: the border processor over the canvas of the photo the user
// moves, scales and turns (QVTransformablePhotoProcessor).
class QVBorderWithTransformProcessor : public QVBorderWithTransformProcessorBase {
    PF_CLASS(QVBorderWithTransformProcessor, QVBorderWithTransformProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS("borderModel", "width", "spread", "opacity", "frontSymmetrization",
                                 "backSymmetrization", "frontFlipHorizontal", "frontFlipVertical", "backFlipHorizontal",
                                 "backFlipVertical", "color", "objects")

public:
    QVBorderWithTransformProcessor(std::shared_ptr<MVTexture> image, std::shared_ptr<MVTexture> mask,
                                   std::shared_ptr<MVTexture> output);

    // A partial run redraws the whole canvas, then the border in the rectangle.
    void processInRect(const cv::Rect2d& rect) override;

    static void describe(pf::ClassDescription<QVBorderWithTransformProcessor>& d);
};
