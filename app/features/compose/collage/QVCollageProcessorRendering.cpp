/*
 * Two flags steer each render: shouldUpdateGrid_ asks for the layout and every cell to be redone,
 * shouldRenderSelectedImage_ for one cell. Preprocessing brings the mask, the images texture and
 * the frame processor up to date in that order, then clears both flags. Postprocessing lays the
 * frame over the images and, during a drag, the lifted photo over that. outputTexture_ also serves
 * as the scratch target while cells are composed, so the frame pass has to follow the composing.
 * During a drag selectedImageModel_ follows the finger, while switchingImageModel_ keeps the
 * placement the photo had at the start.
 */
#include "app/features/compose/collage/QVCollageProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRotatedRect.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/compose/collage/QVCollageFullResolutionRender.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "app/features/compose/collage/QVCollageSingleImageProcessor.h"

// The collage's rendering: a photo dragged onto another cell to swap the two, the output textures
// and the mask processor, each cell's photo composed into the images texture and the frame
// processor over it. The full-resolution render's steps are QVCollageFullResolutionRender's.

namespace {

// Share of collageMaxDimension_ that the longer side of a lifted photo takes up: at 1200 it is
// drawn 300 long, unless the minimum scaling makes it larger.
constexpr double kSwitchingImageLongSideFraction = 0.25;

pf::Point addPoints(pf::Point a, pf::Point b) {
    return {a.x + b.x, a.y + b.y};
}

}  // namespace

// ---- Swapping ----

void QVCollageProcessor::beginSwitchingPositionOfImage(const std::shared_ptr<QVCollageImageModel>& cell,
                                                       pf::Point location) {
    MVAssert(!isInSwitchingPositionsState_, "!self.isInSwitchingPositionsState");
    // A blank cell has no photo to lift. Leaving before any state changes means the later end or
    // abort call finds no drag and does nothing.
    if (!cell || cell->isBlank()) return;
    setSelectedImageModel(cell);
    // The copy has to be taken before the placement is overwritten below. An abort reads
    // translation, scaling and rotation back from it, and composeCell draws the cell left behind
    // from it.
    switchingImageModel_ = cell->copy();
    isInSwitchingPositionsState_ = true;
    cell->setIsInSwitchingPositionsState(true);
    const cv::Size2d size = cell->imageTexture()->size();
    // The scaling is relative to the texture's own size: with a maximum of 1200 and a 2000 by 1500
    // photo it is 300 / 2000 = 0.15.
    const double scaling = std::max(collageMaxDimension_ * kSwitchingImageLongSideFraction /
                                        std::max(size.width, size.height),
                                    kMinSelectedImageScaling);
    const pf::Point center = centerOfModel(*cell);
    cell->setScaling(scaling);
    cell->setRotation(cell->defaultRotation());
    // Translations count from the cell's centre, so this puts the photo's centre under the finger:
    // location (300, 200) with centre (100, 150) gives (200, 50). endSwitchingPositionOfImage adds
    // the centre back to find the drop point.
    cell->setTranslationFromCenter({location.x - center.x, location.y - center.y});
    updateProcessorToSelectedImageModelProperties();
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

void QVCollageProcessor::endSwitchingPositionOfImage(const std::shared_ptr<QVCollageImageModel>& cell) {
    MVParameterAssert(cell == selectedImageModel_, "transformedImageModel == self.selectedImageModel");
    if (!isInSwitchingPositionsState_) return;
    // The photo's own centre decides the target cell. A drop outside the cells, or back on the
    // photo's own cell, counts as an abort and restores the old placement.
    const pf::Point point = addPoints(centerOfModel(*cell), cell->translationFromCenter());
    auto target = imageModelCenterContainedIn(point);
    if (!target || target == cell) {
        abortSwitchingPositionOfImage();
        return;
    }
    // Both are held in locals because the cell is overwritten before the target receives them;
    // reading them afterwards would hand the target its own photo back.
    auto texture = cell->imageTexture();
    auto asset = cell->imageAsset();
    // Dropping on a blank cell moves the photo instead of swapping: the cell it came from turns
    // blank but keeps its quad, so the layout stays as it was.
    if (target->isBlank())
        cell->resetToBlankWithContainingQuad(cell->containingQuad());
    else
        cell->replaceImageTexture(target->imageTexture(), target->imageAsset());
    target->replaceImageTexture(texture, asset);
    isInSwitchingPositionsState_ = false;
    cell->setIsInSwitchingPositionsState(false);
    switchingImageModel_ = nullptr;
    dragFrames_.reset();
    setSelectedImageModel(target);
    // Two cells have new contents, so redrawing just the selected one would leave the other stale.
    shouldUpdateGrid_ = true;
}

// Puts the dragged photo back where the drag began, using the copy taken at its start. Without a
// drag it changes nothing, so finalOutputTexture can call it unconditionally.
void QVCollageProcessor::abortSwitchingPositionOfImage() {
    if (!isInSwitchingPositionsState_) return;
    if (selectedImageModel_ && switchingImageModel_) {
        selectedImageModel_->setTranslationFromCenter(switchingImageModel_->translationFromCenter());
        selectedImageModel_->setScaling(switchingImageModel_->scaling());
        selectedImageModel_->setRotation(switchingImageModel_->rotation());
        selectedImageModel_->setIsInSwitchingPositionsState(false);
        updateProcessorToSelectedImageModelProperties();
    }
    isInSwitchingPositionsState_ = false;
    switchingImageModel_ = nullptr;
    dragFrames_.reset();
    // The images texture may still hold the cell in its veiled look from the drag; recomposing the
    // grid replaces it.
    shouldUpdateGrid_ = true;
}

// ---- Textures and masks ----

void QVCollageProcessor::setOutputTexture(std::shared_ptr<MVTexture> texture) {
    changeValue("outputTexture", [&] { outputTexture_ = std::move(texture); });
}

// Replaces the two internal textures at once but only returns the output, leaving the caller to
// install it with setOutputTexture. All three share size and pixel format, which the single image
// processor's size checks depend on. inputTexture_ must exist, as its pixel format is used.
std::shared_ptr<MVTexture> QVCollageProcessor::makeOutputTexturesWithSize(pf::Size size) {
    auto output = MVTexture::textureWithSize(cv::Size2d(size.width, size.height), inputTexture_->pixelFormat(), true);
    collageImagesTexture_ = MVTexture::textureWithPropertiesOf(*output);
    placedImageTexture_ = MVTexture::textureWithPropertiesOf(*output);
    // The frame processor is bound to its input and output when constructed, so the existing one
    // would go on using the replaced textures.
    frameProcessorNeedsRebuild_ = true;
    return output;
}

void QVCollageProcessor::resetOutputTexturesWithSize(pf::Size size) {
    setOutputTexture(makeOutputTexturesWithSize(size));
}

std::shared_ptr<MVTexture> QVCollageProcessor::makeCollageMaskProcessorAndTexturesWithSize(pf::Size size) {
    maskTexture_ = MVTexture::byteRedTextureWithSize(cv::Size2d(size.width, size.height));
    std::vector<std::shared_ptr<const MVQuad>> quads;
    // The quads go in cell order, because updateCollageImageMaskBlankImages later addresses each
    // quad by its cell's index.
    for (const auto& cell : cells()) quads.push_back(cell->containingQuad());
    collageMaskProcessor_ = std::make_shared<QVCollageMaskProcessor>(maskTexture_, std::move(quads));
    return makeOutputTexturesWithSize(size);
}

void QVCollageProcessor::createCollageMaskProcessorWithSize(pf::Size size) {
    setOutputTexture(makeCollageMaskProcessorAndTexturesWithSize(size));
}

void QVCollageProcessor::updateCollageImageMaskBlankImages() {
    // A cell without a photo has one look on screen, during a drag and in the accepted photo: the
    // frame at full strength (the mask processor's blank opacity stays 1).
    const auto current = cells();
    for (std::size_t i = 0; i < current.size(); ++i) collageMaskProcessor_->setImageQuadAsBlank(current[i]->isBlank(), i);
}

void QVCollageProcessor::processCollageMaskProcessor() {
    updateCollageImageMaskBlankImages();
    // A drag frame changes none of these, so it draws neither mask.
    if (collageMaskProcessor_->separatorCornerRoundness() != separatorCornerRoundness())
        collageMaskProcessor_->setSeparatorCornerRoundness(separatorCornerRoundness());
    // The setter is called only when the product of width and factor differs from the stored one.
    // Exact comparison works here because unchanged factors give the same product each time.
    const double width = separatorWidth() * collageSeparatorWidthFactor();
    if (collageMaskProcessor_->separatorWidth() != width) collageMaskProcessor_->setSeparatorWidth(width);
    collageMaskProcessor_->process();
}

// ---- Rendering ----

void QVCollageProcessor::preprocessWithCompletion(std::function<void()> completion) {
    // In this case the full-resolution render takes over the whole step together with the
    // completion, and nothing below runs.
    if (shouldRenderFullResImages_ && shouldUpdateGrid_) {
        fullResolutionRender_->renderGrid(std::move(completion));
        return;
    }
    // The layout is updated first, since the mask and the cells drawn below are based on it. The
    // flag stays set until preprocessFinalizeWithCompletion, so the later test still sees it.
    if (shouldUpdateGrid_) updateCollageWithAspectRatio();
    processCollageMaskProcessor();
    if (shouldUpdateGrid_) {
        // The composing may finish later through the full-resolution path, so the callback must
        // not keep the processor alive. If it is gone by then, neither the finalizing nor the
        // completion runs. shared_from_this needs the processor to be owned by a shared_ptr.
        std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
        renderAllImagesOnImagesTextureWithCompletion([weakSelf, completion] {
            if (auto self = weakSelf.lock()) self->preprocessFinalizeWithCompletion(completion);
        });
        return;
    }
    // Reached only without a grid update, which would already have drawn the selected cell along
    // with the others.
    if (shouldRenderSelectedImage_) renderSelectedImageOnImagesTexture();
    preprocessFinalizeWithCompletion(completion);
}

void QVCollageProcessor::preprocessFinalizeWithCompletion(const std::function<void()>& completion) {
    updateFrameProcessor();
    // The flags are cleared before the completion is called, so a new render requested from inside
    // it is not wiped out.
    shouldUpdateGrid_ = false;
    shouldRenderSelectedImage_ = false;
    if (completion) completion();
}

void QVCollageProcessor::renderAllImagesOnImagesTextureWithCompletion(std::function<void()> completion) {
    // Every cell is drawn at its current placement, the dragged photo's own one too.
    switchingCellComposed_ = false;
    // The cells are composed in place in the images texture, each over its own bounds.
    collageImagesTexture_->clearWithColor(backgroundColor());
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    processSingleImageProcessorWithImageModelIndex(0, 0, [weakSelf, completion] {
        if (!weakSelf.lock()) return;
        if (completion) completion();
    });
}

// Walks the cells by calling itself with the next index, until cellAt finds none and the
// completion runs. renderedImages counts the cells with a photo: for photo, blank, photo the calls
// go (0, 0), (1, 1), (2, 1), (3, 2). The completion must not be empty, as it is called unchecked.
void QVCollageProcessor::processSingleImageProcessorWithImageModelIndex(std::size_t index, std::size_t renderedImages,
                                                                        std::function<void()> completion) {
    const auto cell = cellAt(index);
    if (!cell) {
        completion();
        return;
    }
    if (cell->isBlank()) {
        processSingleImageProcessorWithImageModelIndex(index + 1, renderedImages, std::move(completion));
        return;
    }
    if (!shouldRenderFullResImages_) {
        composeCell(cell, cell->imageTexture());
        processSingleImageProcessorWithImageModelIndex(index + 1, renderedImages + 1, std::move(completion));
        return;
    }
    // The full state of the walk is handed over, and this call does nothing more once renderCell
    // returns.
    fullResolutionRender_->renderCell(cell, index, renderedImages, std::move(completion));
}

// Rounds the quad's bounding box outward to whole pixels, adds a pixel on each side and clips to
// the images texture. In a 400 by 300 texture, a box at (10.4, 0) sized 100.2 by 50 gives x from 9
// to 112 and y from 0 to 51, so {9, 0, 103, 51}. A box wholly outside yields a zero width or
// height, never a negative one.
cv::Rect2d QVCollageProcessor::cellBounds(const QVCollageImageModel& cell) const {
    const pf::Rect r = cell.containingQuad()->boundingRect();
    const cv::Size2d size = collageImagesTexture_->size();
    const double x0 = std::max(0.0, std::floor(r.origin.x) - 1), y0 = std::max(0.0, std::floor(r.origin.y) - 1);
    const double x1 = std::min(size.width, std::ceil(r.origin.x + r.size.width) + 1);
    const double y1 = std::min(size.height, std::ceil(r.origin.y + r.size.height) + 1);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

void QVCollageProcessor::composeCell(const std::shared_ptr<QVCollageImageModel>& cell,
                                     const std::shared_ptr<MVTexture>& imageTexture) {
    const auto& input = collageImagesTexture_;
    const auto& output = outputTexture_;
    std::shared_ptr<QVCollageImageModel> positioned = cell;
    double alpha = 0;
    // The copy made at the drag's start is not one of the collage's cells, so the selected model
    // supplies the index and the quad while the copy supplies the placement. The non-zero alpha
    // veils the photo in the background colour.
    if (isInSwitchingPositionsState_ && cell == switchingImageModel_) {
        positioned = selectedImageModel_;
        alpha = kSwitchingImageAlpha;
    }
    const std::size_t index = indexOfCell(positioned.get());
    // indexOfCell reports a missing cell as -1 converted to size_t, the type's largest value.
    if (index == static_cast<std::size_t>(-1)) {
        MVLogError("Model not found for index: %lu, modeForIndex: %p number of objects: %lu, inSwitchingState: %d, "
                   "selectedImageModel: %p",
                   static_cast<unsigned long>(index), static_cast<const void*>(positioned.get()),
                   static_cast<unsigned long>(numberOfCollageImages()), isInSwitchingPositionsState_ ? 1 : 0,
                   static_cast<const void*>(selectedImageModel_.get()));
        MVParameterAssert(false, "index != NSNotFound");
    }
    // Mapping key and textures are fixed at construction, so each cell gets a new processor.
    // Passing placedImageTexture_ spares it from allocating a scratch texture of its own.
    collageSingleImageProcessor_ = std::make_shared<QVCollageSingleImageProcessor>(
        input, imageTexture, static_cast<double>(index) * collageMaskProcessor_->imageMappingKey(),
        kImageMappingKeyValidator, collageMaskProcessor_->mappingTexture(), output, placedImageTexture_);

    double scaling = cell->scaling();
    pf::Point translation = addPoints(originForImageModel(*cell), cell->translationFromCenter());
    if (shouldRenderFullResImages_) {
        // The stored scaling refers to the smaller texture on the cell. If that is 500 wide and
        // the full photo 2000, the ratio is 4 and a scaling of 0.8 becomes 0.2, giving a width of
        // 400 either way. The origin is recomputed because the larger photo must be centred on the
        // cell: centre (300, 200) and size 2000 by 1500 give (-700, -550) before the cell's own
        // translation.
        const double ratio = imageTexture->size().width / cell->imageTexture()->size().width;
        if (ratio > 0) {
            scaling /= ratio;
            const pf::Point center = centerOfModel(*cell);
            const cv::Size2d size = imageTexture->size();
            translation = addPoints({center.x - size.width / 2, center.y - size.height / 2},
                                    cell->translationFromCenter());
        }
    }
    const MVVector4 background = backgroundColor();
    collageSingleImageProcessor_->setImageTranslation(translation);
    collageSingleImageProcessor_->setImageRotation(cell->rotation());
    collageSingleImageProcessor_->setImageScaling(scaling);
    collageSingleImageProcessor_->setBackgroundColor(MVVector3{background.x, background.y, background.z});
    collageSingleImageProcessor_->setAlpha(alpha);
    // The cell's key matches only inside its own quad (the positioned cell's while dragging).
    const cv::Rect2d bounds = cellBounds(*positioned);
    if (!(bounds.width > 0 && bounds.height > 0)) return;
    collageSingleImageProcessor_->processInRect(bounds);
    const auto region = MVRotatedRect::rect(pf::Rect::make(bounds.x, bounds.y, bounds.width, bounds.height));
    // The pass cannot write into the texture it reads, so the result is copied back for the next
    // cell to build on. Copying the whole rectangle leaves neighbours intact, because pixels
    // outside the cell's quad came through the pass unchanged.
    MVRectCopyProcessor back(output, input);
    back.setInputRect(region);
    back.setOutputRect(region);
    back.process();
}

void QVCollageProcessor::renderSelectedImageOnImagesTexture() {
    const auto cell = isInSwitchingPositionsState_ ? switchingImageModel_ : selectedImageModel_;
    if (!cell) return;
    // A drag moves only the photo drawn on top: its own cell keeps the look of the drag's start.
    if (isInSwitchingPositionsState_ && switchingCellComposed_) return;
    composeCell(cell, cell->imageTexture());
    // Outside a drag this stores false, so each request composes the cell again; during a drag it
    // stores true and later frames return early.
    switchingCellComposed_ = isInSwitchingPositionsState_;
}

void QVCollageProcessor::updateFrameProcessor() {
    if (frameProcessorNeedsRebuild_ || !frameProcessor_) {
        frameProcessor_ = std::make_shared<QVFrameBaseProcessor>(collageImagesTexture_, outputTexture_);
        // The mask changes only with the grid, when the frame processor is made anew.
        frameProcessor_->setCustomFrameMask(maskTexture_);
        frameProcessorNeedsRebuild_ = false;
    }
    // These are set on each render because pattern, rotations and colour can change without the
    // processor being rebuilt.
    frameProcessor_->setPatternModelName(patternModelName_);
    frameProcessor_->setPatternRotations(patternRotations());
    frameProcessor_->setColor(color());
}

void QVCollageProcessor::process() {
    preprocess();
    postprocess();
}

void QVCollageProcessor::postprocess() {
    // Without a frame pass (after an accept's render, until the grid update makes it anew) there
    // is no collage to draw yet.
    if (isInSwitchingPositionsState_ && frameProcessor_)
        drawFramedCollageUnderDrag();
    else if (frameProcessor_)
        frameProcessor_->process();
    // A queued selection is consumed whether or not it is applied; the index check drops a cell
    // that has since left the collage.
    if (nextSelectedImageModel_) {
        auto next = std::move(nextSelectedImageModel_);
        nextSelectedImageModel_ = nullptr;
        if (indexOfCell(next.get()) != static_cast<std::size_t>(-1)) setSelectedImageModel(next);
    }
    updateDelegateOnSelectedImageModelReady();
    // Drawn last so that the lifted photo lies above both the collage and its frame.
    if (isInSwitchingPositionsState_) drawSwitchingImage();
}

void QVCollageProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    preprocess();
    postprocessToFrameBufferWithSize(size, outputRect);
}

void QVCollageProcessor::postprocessToFrameBufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    if (!frameProcessor_) return;
    // Without a drag the frame processor can draw straight into the framebuffer. During one, the
    // photo has to go on top, so both are drawn into outputTexture_ and the result is copied out.
    if (!isInSwitchingPositionsState_) {
        frameProcessor_->processToFramebufferWithSize(size, outputRect);
        return;
    }
    drawFramedCollageUnderDrag();
    updateDelegateOnSelectedImageModelReady();
    drawSwitchingImage();
    MVRectCopyProcessor(outputTexture_, outputTexture_).processToFramebufferWithSize(size, outputRect);
}

// Builds a key from what the framed collage is drawn with: the frame processor, the output,
// colour, rotations, pattern name and the generation IDs of the images and mask textures. A new
// input to the frame pass belongs in here too, or a change in it would not show in the key.
std::string QVCollageProcessor::framedCollageSignature() const {
    char pointers[64];
    std::snprintf(pointers, sizeof pointers, "%p %p ", static_cast<const void*>(frameProcessor_.get()),
                  static_cast<const void*>(outputTexture_.get()));
    const MVVector3 c = color();
    char parameters[128];
    // %a writes floating-point values exactly, whereas %f would print 0.1234567 and 0.1234568
    // alike. snprintf cuts off whatever does not fit, so the buffer must grow with added fields.
    std::snprintf(parameters, sizeof parameters, "%a %a %a %llu ", c.x, c.y, c.z,
                  static_cast<unsigned long long>(patternRotations()));
    return std::string(pointers) + parameters + patternModelName_ + "|" + collageImagesTexture_->generationID() + "|" +
           maskTexture_->generationID();
}

// Dereferences frameProcessor_, so callers check it first, as both drawing paths here do.
void QVCollageProcessor::drawFramedCollageUnderDrag() {
    dragFrames_.drawFramedCollage(*frameProcessor_, outputTexture_, framedCollageSignature());
}

void QVCollageProcessor::drawSwitchingImage() {
    // The selected model carries the moving translation; the copy in switchingImageModel_ would
    // draw the photo at its starting place.
    const QVCollageImageModel* cell = selectedImageModel_.get();
    const pf::Point origin =
        cell ? addPoints(originForImageModel(*cell), cell->translationFromCenter()) : pf::Point{0, 0};
    dragFrames_.drawPhoto(cell, origin, outputTexture_);
}

// Called on every postprocess, so the delegate can hear of the same model many times, including
// once per drag frame.
void QVCollageProcessor::updateDelegateOnSelectedImageModelReady() {
    auto delegate = delegate_.lock();
    if (delegate && selectedImageModel_) delegate->selectedImageModelReady(selectedImageModel_);
}

std::shared_ptr<MVTexture> QVCollageProcessor::finalOutputTexture() {
    // Ending the drag first keeps the lifted photo out of the result and requests a grid update,
    // which process then carries out.
    abortSwitchingPositionOfImage();
    process();
    // A clone, because later renders draw into outputTexture_ again.
    auto result = outputTexture_->clone();
    return result;
}

void QVCollageProcessor::processFullResWithCollageMaxDimension(double collageMaxDimension,
                                                               TextureCompletion completion) {
    fullResolutionRender_->start(collageMaxDimension, std::move(completion));
}
