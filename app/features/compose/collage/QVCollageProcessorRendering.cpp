#include "app/features/compose/collage/QVCollageProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRotatedRect.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "app/features/compose/collage/QVCollageSingleImageProcessor.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"

// The collage's rendering: a photo dragged onto another cell to swap the two, the output textures
// and the mask processor, each cell's photo composed into the images texture, the frame
// processor over it, and the full-resolution render.

namespace {

constexpr double kSwitchingImageLongSideFraction = 0.25;

pf::Point addPoints(pf::Point a, pf::Point b) {
    return {a.x + b.x, a.y + b.y};
}

}  // namespace

// ---- Swapping ----

void QVCollageProcessor::beginSwitchingPositionOfImage(const std::shared_ptr<QVCollageImageModel>& cell,
                                                       pf::Point location) {
    MVAssert(!isInSwitchingPositionsState_, "!self.isInSwitchingPositionsState");
    if (!cell || cell->isBlank()) return;
    setSelectedImageModel(cell);
    switchingImageModel_ = cell->copy();
    isInSwitchingPositionsState_ = true;
    cell->setIsInSwitchingPositionsState(true);
    const cv::Size2d size = cell->imageTexture()->size();
    const double scaling = std::max(collageMaxDimension_ * kSwitchingImageLongSideFraction /
                                        std::max(size.width, size.height),
                                    kMinSelectedImageScaling);
    const pf::Point center = centerOfModel(*cell);
    cell->setScaling(scaling);
    cell->setRotation(cell->defaultRotation());
    cell->setTranslationFromCenter({location.x - center.x, location.y - center.y});
    updateProcessorToSelectedImageModelProperties();
    shouldRenderSelectedImage_ = true;
    switchingCellComposed_ = false;
}

void QVCollageProcessor::endSwitchingPositionOfImage(const std::shared_ptr<QVCollageImageModel>& cell) {
    MVParameterAssert(cell == selectedImageModel_, "transformedImageModel == self.selectedImageModel");
    if (!isInSwitchingPositionsState_) return;
    const pf::Point point = addPoints(centerOfModel(*cell), cell->translationFromCenter());
    auto target = imageModelCenterContainedIn(point);
    if (!target || target == cell) {
        abortSwitchingPositionOfImage();
        return;
    }
    auto texture = cell->imageTexture();
    auto asset = cell->imageAsset();
    if (target->isBlank())
        cell->resetToBlankWithContainingQuad(cell->containingQuad());
    else
        cell->replaceImageTexture(target->imageTexture(), target->imageAsset());
    target->replaceImageTexture(texture, asset);
    isInSwitchingPositionsState_ = false;
    cell->setIsInSwitchingPositionsState(false);
    switchingImageModel_ = nullptr;
    framedCollageUnderDrag_ = nullptr;
    setSelectedImageModel(target);
    shouldUpdateGrid_ = true;
}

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
    framedCollageUnderDrag_ = nullptr;
    shouldUpdateGrid_ = true;
}

// ---- Textures and masks ----

void QVCollageProcessor::setOutputTexture(std::shared_ptr<MVTexture> texture) {
    changeValue("outputTexture", [&] { outputTexture_ = std::move(texture); });
}

std::shared_ptr<MVTexture> QVCollageProcessor::makeOutputTexturesWithSize(pf::Size size) {
    auto output = MVTexture::textureWithSize(cv::Size2d(size.width, size.height), inputTexture_->pixelFormat(), true);
    collageImagesTexture_ = MVTexture::textureWithPropertiesOf(*output);
    placedImageTexture_ = MVTexture::textureWithPropertiesOf(*output);
    frameProcessorNeedsRebuild_ = true;
    return output;
}

void QVCollageProcessor::resetOutputTexturesWithSize(pf::Size size) {
    setOutputTexture(makeOutputTexturesWithSize(size));
}

std::shared_ptr<MVTexture> QVCollageProcessor::makeCollageMaskProcessorAndTexturesWithSize(pf::Size size) {
    maskTexture_ = MVTexture::byteRedTextureWithSize(cv::Size2d(size.width, size.height));
    std::vector<std::shared_ptr<const MVQuad>> quads;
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
    const double width = separatorWidth() * collageSeparatorWidthFactor();
    if (collageMaskProcessor_->separatorWidth() != width) collageMaskProcessor_->setSeparatorWidth(width);
    collageMaskProcessor_->process();
}

// ---- Rendering ----

void QVCollageProcessor::continueOnNextTurn(std::function<void(QVCollageProcessor&)> step) {
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    pf::DispatchQueue::main()->async([weakSelf, step = std::move(step)] {
        auto self = weakSelf.lock();
        if (!self) return;
        try {
            step(*self);
        } catch (const std::exception& error) {  // the render step runs in a queued block: nothing may escape it
            MVLogError("The collage render stopped: %s", error.what());
        }
    });
}

void QVCollageProcessor::continueOnGPUQueue(std::function<void(QVCollageProcessor&)> work,
                                            std::function<void(QVCollageProcessor&)> next) {
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    if (!queue || !MVGLContext::currentContext()) {
        work(*this);
        continueOnNextTurn(std::move(next));
        return;
    }
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    // The loan is the processor's last member: a processor that goes drains it first, so the work
    // never outlives what it draws with.
    QVCollageProcessor* processor = this;
    fullResolutionStepLoan_ = MVContextLoan::lend(
        queue, [processor, work = std::move(work)] { work(*processor); },
        [weakSelf, next = std::move(next)](const pf::Status& done) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (!done) MVLogError("The collage render step failed: %s", done.error().debugDescription().c_str());
            try {
                next(*self);
            } catch (const std::exception& error) {  // the render step runs in a queued block: nothing may escape it
                MVLogError("The collage render stopped: %s", error.what());
            }
        });
}

void QVCollageProcessor::makeFullSizeTexturesOnGPUQueue(pf::Size size, std::shared_ptr<FullSizeTextures> made,
                                                        std::size_t step,
                                                        std::function<void(QVCollageProcessor&)> next) {
    // One texture a step: the driver holds the share group's texture lock while it gives a new
    // texture its memory, and the window's frames wait for that lock. Made in one step, the
    // full-size set held the frames up for a fifth of a second; each texture alone holds them up
    // for less than a frame's budget of the wait.
    const cv::Size2d pixels(size.width, size.height);
    std::function<void(QVCollageProcessor&)> work;
    switch (step) {
        case 0:
            work = [made, pixels](QVCollageProcessor& self) {
                made->mask = MVTexture::byteRedTextureWithSize(pixels);
                std::vector<std::shared_ptr<const MVQuad>> quads;
                for (const auto& cell : self.cells()) quads.push_back(cell->containingQuad());
                made->maskProcessor = std::make_shared<QVCollageMaskProcessor>(made->mask, std::move(quads));
            };
            break;
        case 1:
            work = [made, pixels](QVCollageProcessor& self) {
                made->output = MVTexture::textureWithSize(pixels, self.inputTexture_->pixelFormat(), true);
            };
            break;
        case 2:
            work = [made](QVCollageProcessor& self) {
                if (!made->output) return;
                made->images = MVTexture::textureWithPropertiesOf(*made->output);
                made->images->clearWithColor(self.backgroundColor());
            };
            break;
        case 3:
            work = [made](QVCollageProcessor&) {
                if (made->output) made->placed = MVTexture::textureWithPropertiesOf(*made->output);
            };
            break;
        case 4:
            work = [made](QVCollageProcessor& self) {
                if (!made->maskProcessor || !made->output || !made->images || !made->placed) return;
                self.maskTexture_ = made->mask;
                self.collageMaskProcessor_ = made->maskProcessor;
                self.collageImagesTexture_ = made->images;
                self.placedImageTexture_ = made->placed;
                self.frameProcessorNeedsRebuild_ = true;
                self.processCollageMaskProcessor();
                made->masked = true;
            };
            break;
        default:
            next(*this);
            return;
    }
    continueOnGPUQueue(std::move(work), [size, made, step, next = std::move(next)](QVCollageProcessor& self) {
        self.makeFullSizeTexturesOnGPUQueue(size, made, step + 1, next);
    });
}

void QVCollageProcessor::preprocessWithCompletion(std::function<void()> completion) {
    if (shouldRenderFullResImages_ && shouldUpdateGrid_) {
        // The cells' quads at full size here; the full-size textures and masks, then the cells,
        // each a step of its own on the GPU queue's thread while the screen keeps drawing. Making
        // the textures costs most of a second at 4096 pixels a side on a software renderer (the
        // driver allocates and zeroes their storage): the new output is handed over on the main
        // thread, where its observers are told.
        const pf::Size size = updateGridWithAspectRatio();
        continueOnNextTurn([completion, size](QVCollageProcessor& self) {
            auto made = std::make_shared<FullSizeTextures>();
            self.makeFullSizeTexturesOnGPUQueue(size, made, 0, [completion, made, size](QVCollageProcessor& self) {
                // A step that failed on the queue (its error is logged) leaves the whole set to be
                // made here, as before the textures moved to the queue, so that the accept still ends.
                if (!made->masked) {
                    made->output = self.makeCollageMaskProcessorAndTexturesWithSize(size);
                    self.processCollageMaskProcessor();
                    self.collageImagesTexture_->clearWithColor(self.backgroundColor());
                }
                self.setOutputTexture(std::move(made->output));
                std::weak_ptr<QVCollageProcessor> weakSelf =
                    std::static_pointer_cast<QVCollageProcessor>(self.shared_from_this());
                self.switchingCellComposed_ = false;
                self.processSingleImageProcessorWithImageModelIndex(0, 0, [weakSelf, completion] {
                    // The frame pass comes on a step of its own.
                    if (auto self = weakSelf.lock()) self->preprocessFinalizeWithCompletion(completion);
                });
            });
        });
        return;
    }
    if (shouldUpdateGrid_) updateCollageWithAspectRatio();
    processCollageMaskProcessor();
    if (shouldUpdateGrid_) {
        std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
        renderAllImagesOnImagesTextureWithCompletion([weakSelf, completion] {
            if (auto self = weakSelf.lock()) self->preprocessFinalizeWithCompletion(completion);
        });
        return;
    }
    if (shouldRenderSelectedImage_) renderSelectedImageOnImagesTexture();
    preprocessFinalizeWithCompletion(completion);
}

void QVCollageProcessor::preprocessFinalizeWithCompletion(const std::function<void()>& completion) {
    updateFrameProcessor();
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
    MVAssert(shouldRenderFullResImages_, "self.shouldRenderFullResImages");
    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    loadImagePixelsForImageModel(cell, [weakSelf, cell, index, renderedImages,
                                        completion](std::optional<cv::Mat> pixels) {
        auto self = weakSelf.lock();
        if (!self) return;
        // The photo is uploaded and its cell composed on the GPU queue's thread.
        const std::uint64_t load = self->loadNumber_;
        self->continueOnGPUQueue(
            [cell, pixels = std::move(pixels)](QVCollageProcessor& self) {
                std::shared_ptr<MVTexture> texture;
                if (pixels) {
                    try {
                        texture = MVGLTexture::makeWithImage(*pixels);
                    } catch (const std::exception& error) {  // the GL layer raises a texture the GPU cannot make
                        MVLogError("The photo could not be uploaded: %s", error.what());
                    }
                }
                self.composeCell(cell, texture ? texture : cell->imageTexture());
            },
            [index, renderedImages, completion, load](QVCollageProcessor& self) {
                // A newer load has started over: this render's chain ends here.
                if (self.loadNumber_ != load || !self.shouldRenderFullResImages_) return;
                self.processSingleImageProcessorWithImageModelIndex(index + 1, renderedImages + 1, completion);
            });
    });
}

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
    if (isInSwitchingPositionsState_ && cell == switchingImageModel_) {
        positioned = selectedImageModel_;
        alpha = kSwitchingImageAlpha;
    }
    const std::size_t index = indexOfCell(positioned.get());
    if (index == static_cast<std::size_t>(-1)) {
        MVLogError("Model not found for index: %lu, modeForIndex: %p number of objects: %lu, inSwitchingState: %d, "
                   "selectedImageModel: %p",
                   static_cast<unsigned long>(index), static_cast<const void*>(positioned.get()),
                   static_cast<unsigned long>(numberOfCollageImages()), isInSwitchingPositionsState_ ? 1 : 0,
                   static_cast<const void*>(selectedImageModel_.get()));
        MVParameterAssert(false, "index != NSNotFound");
    }
    collageSingleImageProcessor_ = std::make_shared<QVCollageSingleImageProcessor>(
        input, imageTexture, static_cast<double>(index) * collageMaskProcessor_->imageMappingKey(),
        kImageMappingKeyValidator, collageMaskProcessor_->mappingTexture(), output, placedImageTexture_);

    double scaling = cell->scaling();
    pf::Point translation = addPoints(originForImageModel(*cell), cell->translationFromCenter());
    if (shouldRenderFullResImages_) {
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
    switchingCellComposed_ = isInSwitchingPositionsState_;
}

void QVCollageProcessor::updateFrameProcessor() {
    if (frameProcessorNeedsRebuild_ || !frameProcessor_) {
        frameProcessor_ = std::make_shared<QVFrameBaseProcessor>(collageImagesTexture_, outputTexture_);
        // The mask changes only with the grid, when the frame processor is made anew.
        frameProcessor_->setCustomFrameMask(maskTexture_);
        frameProcessorNeedsRebuild_ = false;
    }
    frameProcessor_->setPatternModelName(patternModelName_);
    frameProcessor_->setPatternRotations(patternRotations());
    frameProcessor_->setColor(color());
}

void QVCollageProcessor::process() {
    preprocess();
    postprocess();
}

void QVCollageProcessor::postprocess() {
    if (isInSwitchingPositionsState_)
        drawFramedCollageUnderDrag();
    else
        frameProcessor_->process();
    if (nextSelectedImageModel_) {
        auto next = std::move(nextSelectedImageModel_);
        nextSelectedImageModel_ = nullptr;
        if (indexOfCell(next.get()) != static_cast<std::size_t>(-1)) setSelectedImageModel(next);
    }
    updateDelegateOnSelectedImageModelReady();
    if (isInSwitchingPositionsState_) drawSwitchingImage();
}

void QVCollageProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    preprocess();
    postprocessToFrameBufferWithSize(size, outputRect);
}

void QVCollageProcessor::postprocessToFrameBufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    if (!isInSwitchingPositionsState_) {
        frameProcessor_->processToFramebufferWithSize(size, outputRect);
        return;
    }
    drawFramedCollageUnderDrag();
    updateDelegateOnSelectedImageModelReady();
    drawSwitchingImage();
    MVRectCopyProcessor(outputTexture_, outputTexture_).processToFramebufferWithSize(size, outputRect);
}

std::string QVCollageProcessor::framedCollageSignature() const {
    char pointers[64];
    std::snprintf(pointers, sizeof pointers, "%p %p ", static_cast<const void*>(frameProcessor_.get()),
                  static_cast<const void*>(outputTexture_.get()));
    const MVVector3 c = color();
    char parameters[128];
    std::snprintf(parameters, sizeof parameters, "%a %a %a %llu ", c.x, c.y, c.z,
                  static_cast<unsigned long long>(patternRotations()));
    return std::string(pointers) + parameters + patternModelName_ + "|" + collageImagesTexture_->generationID() + "|" +
           maskTexture_->generationID();
}

void QVCollageProcessor::drawFramedCollageUnderDrag() {
    const std::string signature = framedCollageSignature();
    const bool kept = framedCollageUnderDrag_ && signature == framedCollageUnderDragSignature_ &&
                      outputTexture_->generationID() == outputGenerationAfterDragFrame_;
    if (!kept) {
        frameProcessor_->process();
        if (!framedCollageUnderDrag_ || framedCollageUnderDrag_->size() != outputTexture_->size() ||
            !(framedCollageUnderDrag_->pixelFormat() == outputTexture_->pixelFormat()))
            framedCollageUnderDrag_ = MVTexture::textureWithPropertiesOf(*outputTexture_);
        outputTexture_->cloneTo(framedCollageUnderDrag_);
        framedCollageUnderDragSignature_ = signature;
    } else if (!switchingImageCoverage_.empty()) {
        const auto covered = MVRotatedRect::rect(pf::Rect::make(switchingImageCoverage_.x, switchingImageCoverage_.y,
                                                                switchingImageCoverage_.width,
                                                                switchingImageCoverage_.height));
        MVRectCopyProcessor restore(framedCollageUnderDrag_, outputTexture_);
        restore.setInputRect(covered);
        restore.setOutputRect(covered);
        restore.process();
    }
}

void QVCollageProcessor::drawSwitchingImage() {
    switchingImageCoverage_ = cv::Rect();
    if (!selectedImageModel_) return;
    const auto& texture = selectedImageModel_->imageTexture();
    const cv::Size2d size = texture->size();
    MVRectCopyProcessor copy(texture, outputTexture_);
    const auto rect = MVRotatedRect::rectWithSize(
        pf::Size{size.width, size.height},
        addPoints(originForImageModel(*selectedImageModel_), selectedImageModel_->translationFromCenter()),
        selectedImageModel_->scaling(), 0);
    copy.setOutputRect(rect);
    copy.process();
    // Every pixel the photo may have touched, in whole pixels, one more on each side.
    const pf::Rect& r = rect->rect();
    const cv::Size2d output = outputTexture_->size();
    const cv::Rect drawn(cv::Point(int(std::floor(r.origin.x)) - 1, int(std::floor(r.origin.y)) - 1),
                         cv::Point(int(std::ceil(r.origin.x + r.size.width)) + 1,
                                   int(std::ceil(r.origin.y + r.size.height)) + 1));
    switchingImageCoverage_ = drawn & cv::Rect(0, 0, int(output.width), int(output.height));
    outputGenerationAfterDragFrame_ = outputTexture_->generationID();
}

void QVCollageProcessor::updateDelegateOnSelectedImageModelReady() {
    auto delegate = delegate_.lock();
    if (delegate && selectedImageModel_) delegate->selectedImageModelReady(selectedImageModel_);
}

std::shared_ptr<MVTexture> QVCollageProcessor::finalOutputTexture() {
    abortSwitchingPositionOfImage();
    process();
    auto result = outputTexture_->clone();
    return result;
}

void QVCollageProcessor::processFullResWithCollageMaxDimension(double collageMaxDimension,
                                                               TextureCompletion completion) {
    MVParameterAssert(collageMaxDimension > 0, "collageMaxDimension > 0");
    setIsReady(false);
    shouldRenderFullResImages_ = true;
    abortSwitchingPositionOfImage();

    // The user's placements and the cells' quads, restored exactly when the render is done.
    std::vector<Placement> saved;
    const double workingDimension = collageMaxDimension_;
    const double f = collageMaxDimension / workingDimension;
    for (const auto& cell : cells()) {
        saved.push_back({cell, cell->translationFromCenter(), cell->scaling(), cell->containingQuad()});
        const pf::Point t = cell->translationFromCenter();
        cell->setTranslationFromCenter({t.x * f, t.y * f});
        cell->setScaling(cell->scaling() * f);
    }
    collageMaxDimension_ = collageMaxDimension;
    // The grid update that starts the render makes the output textures at the full size.
    shouldUpdateGrid_ = true;

    std::weak_ptr<QVCollageProcessor> weakSelf = std::static_pointer_cast<QVCollageProcessor>(shared_from_this());
    preprocessWithCompletion([weakSelf, saved, workingDimension, completion] {
        auto self = weakSelf.lock();
        if (!self) return;
        // The frame pass and the copy of the result, then the working-size textures (the
        // full-size images and placed textures go there), each a step on the GPU queue's thread:
        // each holds the driver's texture lock, which the window's frames wait for. Then the
        // working state and the completion.
        auto result = std::make_shared<std::shared_ptr<MVTexture>>();
        auto workingOutput = std::make_shared<std::shared_ptr<MVTexture>>();
        self->continueOnGPUQueue(
            [result](QVCollageProcessor& self) {
                self.frameProcessor_->process();
                *result = self.outputTexture_->clone();
            },
            [saved, workingDimension, completion, result, workingOutput](QVCollageProcessor& self) {
                self.continueOnGPUQueue(
                    [workingOutput, workingDimension](QVCollageProcessor& self) {
                        *workingOutput = self.makeOutputTexturesWithSize(pf::Size{workingDimension, workingDimension});
                    },
                    [saved, workingDimension, completion, result, workingOutput](QVCollageProcessor& self) {
                        self.finishFullResolutionRender(saved, workingDimension, *result, std::move(*workingOutput),
                                                        completion);
                    });
            });
    });
}

void QVCollageProcessor::finishFullResolutionRender(const std::vector<Placement>& saved, double workingDimension,
                                                    std::shared_ptr<MVTexture> rendered,
                                                    std::shared_ptr<MVTexture> workingOutput,
                                                    const TextureCompletion& completion) {
    shouldRenderFullResImages_ = false;
    for (const auto& placement : saved) {
        placement.cell->setTranslationFromCenter(placement.translation);
        placement.cell->setScaling(placement.scaling);
        placement.cell->setContainingQuad(placement.quad);
    }
    updateProcessorToSelectedImageModelProperties();
    collageMaxDimension_ = workingDimension;
    if (workingOutput)
        setOutputTexture(std::move(workingOutput));
    else
        resetOutputTexturesWithSize(pf::Size{workingDimension, workingDimension});
    shouldUpdateGrid_ = true;
    if (completion) completion(std::move(rendered));
    setIsReady(true);
}
