#include "app/features/compose/collage/QVCollageFullResolutionRender.h"

#include <exception>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"

void QVCollageFullResolutionRender::start(double collageMaxDimension, TextureCompletion completion) {
    MVParameterAssert(collageMaxDimension > 0, "collageMaxDimension > 0");
    QVCollageProcessor& p = processor_;
    p.setIsReady(false);
    p.shouldRenderFullResImages_ = true;
    p.abortSwitchingPositionOfImage();

    // The user's placements and the cells' quads, restored exactly when the render is done.
    auto run = std::make_shared<Run>();
    run->workingDimension = p.collageMaxDimension_;
    run->completion = std::move(completion);
    const double f = collageMaxDimension / run->workingDimension;
    for (const auto& cell : p.cells()) {
        run->saved.push_back({cell, cell->translationFromCenter(), cell->scaling(), cell->containingQuad()});
        const pf::Point t = cell->translationFromCenter();
        cell->setTranslationFromCenter({t.x * f, t.y * f});
        cell->setScaling(cell->scaling() * f);
    }
    p.collageMaxDimension_ = collageMaxDimension;
    // The grid update that starts the render makes the output textures at the full size.
    p.shouldUpdateGrid_ = true;

    std::weak_ptr<QVCollageProcessor> weakProcessor = std::static_pointer_cast<QVCollageProcessor>(p.shared_from_this());
    p.preprocessWithCompletion([this, weakProcessor, run] {
        if (weakProcessor.lock()) renderResult(run);
    });
}

void QVCollageFullResolutionRender::renderGrid(std::function<void()> completion) {
    // The cells' quads at full size here; the full-size textures and masks, then the cells, each a
    // step of its own on the GPU queue's thread while the screen keeps drawing. Making the textures
    // costs most of a second at 4096 pixels a side on a software renderer (the driver allocates and
    // zeroes their storage): the new output is handed over on the main thread, where its observers
    // are told.
    const pf::Size size = processor_.updateGridWithAspectRatio();
    continueOnNextTurn([this, completion, size](QVCollageProcessor&) {
        auto made = std::make_shared<FullSizeTextures>();
        makeFullSizeTextures(size, made, 0, [completion, made, size](QVCollageProcessor& self) {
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
}

void QVCollageFullResolutionRender::makeFullSizeTextures(pf::Size size, std::shared_ptr<FullSizeTextures> made,
                                                         std::size_t step, Step next) {
    // One texture a step. Their storage is allocated outside the share group (the driver holds a
    // group's texture lock while it gives a new texture its memory, and the window's frames
    // would wait for that lock); a step each still lets the queue's other work and the frames'
    // rasterizing in between the tens of milliseconds each allocation takes.
    const cv::Size2d pixels(size.width, size.height);
    Step work;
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
            next(processor_);
            return;
    }
    continueOnGPUQueue(std::move(work), [this, size, made, step, next = std::move(next)](QVCollageProcessor&) {
        makeFullSizeTextures(size, made, step + 1, next);
    });
}

void QVCollageFullResolutionRender::renderCell(const std::shared_ptr<QVCollageImageModel>& cell, std::size_t index,
                                               std::size_t renderedImages, std::function<void()> completion) {
    MVAssert(processor_.shouldRenderFullResImages_, "self.shouldRenderFullResImages");
    std::weak_ptr<QVCollageProcessor> weakProcessor =
        std::static_pointer_cast<QVCollageProcessor>(processor_.shared_from_this());
    processor_.loadImagePixelsForImageModel(cell, [this, weakProcessor, cell, index, renderedImages,
                                                   completion](std::optional<cv::Mat> pixels) {
        auto processor = weakProcessor.lock();
        if (!processor) return;
        // The photo is uploaded and its cell composed on the GPU queue's thread.
        const std::uint64_t load = processor->loadNumber_;
        continueOnGPUQueue(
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

void QVCollageFullResolutionRender::renderResult(std::shared_ptr<Run> run) {
    // The frame pass, then the working-size textures (the full-size images and placed textures
    // go there), each a step on the GPU queue's thread, whose rasterizing the window's frames
    // share. Then the working state and the completion. The full-size output itself is the result:
    // a copy would cost another full-size texture and a full-size copy pass, and the processor
    // draws into the working-size output from then on.
    auto result = std::make_shared<std::shared_ptr<MVTexture>>();
    auto workingOutput = std::make_shared<std::shared_ptr<MVTexture>>();
    continueOnGPUQueue(
        [result](QVCollageProcessor& self) {
            self.frameProcessor_->process();
            *result = self.outputTexture_;
        },
        [this, run, result, workingOutput](QVCollageProcessor&) {
            continueOnGPUQueue(
                [run, workingOutput](QVCollageProcessor& self) {
                    *workingOutput =
                        self.makeOutputTexturesWithSize(pf::Size{run->workingDimension, run->workingDimension});
                },
                [this, run, result, workingOutput](QVCollageProcessor&) {
                    finish(*run, *result, std::move(*workingOutput));
                });
        });
}

void QVCollageFullResolutionRender::finish(const Run& run, std::shared_ptr<MVTexture> rendered,
                                           std::shared_ptr<MVTexture> workingOutput) {
    QVCollageProcessor& p = processor_;
    p.shouldRenderFullResImages_ = false;
    for (const auto& placement : run.saved) {
        placement.cell->setTranslationFromCenter(placement.translation);
        placement.cell->setScaling(placement.scaling);
        placement.cell->setContainingQuad(placement.quad);
    }
    p.updateProcessorToSelectedImageModelProperties();
    p.collageMaxDimension_ = run.workingDimension;
    if (workingOutput)
        p.setOutputTexture(std::move(workingOutput));
    else
        p.resetOutputTexturesWithSize(pf::Size{run.workingDimension, run.workingDimension});
    // The frame pass drew into the result handed over: it goes, and the grid update that follows
    // makes it anew on the working-size textures, so that nothing draws into the result again.
    p.frameProcessor_.reset();
    p.shouldUpdateGrid_ = true;
    if (run.completion) run.completion(std::move(rendered));
    p.setIsReady(true);
}

void QVCollageFullResolutionRender::continueOnNextTurn(Step step) {
    std::weak_ptr<QVCollageProcessor> weakProcessor =
        std::static_pointer_cast<QVCollageProcessor>(processor_.shared_from_this());
    pf::DispatchQueue::main()->async([weakProcessor, step = std::move(step)] {
        auto processor = weakProcessor.lock();
        if (!processor) return;
        try {
            step(*processor);
        } catch (const std::exception& error) {  // the render step runs in a queued block: nothing may escape it
            MVLogError("The collage render stopped: %s", error.what());
        }
    });
}

void QVCollageFullResolutionRender::continueOnGPUQueue(Step work, Step next) {
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    if (!queue || !MVGLContext::currentContext()) {
        work(processor_);
        continueOnNextTurn(std::move(next));
        return;
    }
    std::weak_ptr<QVCollageProcessor> weakProcessor =
        std::static_pointer_cast<QVCollageProcessor>(processor_.shared_from_this());
    // The loan is the render's last member and the render the processor's: a processor that goes
    // drains it first, so the work never outlives what it draws with.
    QVCollageProcessor* processor = &processor_;
    loan_ = MVContextLoan::lend(
        queue, [processor, work = std::move(work)] { work(*processor); },
        [weakProcessor, next = std::move(next)](const pf::Status& done) {
            auto self = weakProcessor.lock();
            if (!self) return;
            if (!done) MVLogError("The collage render step failed: %s", done.error().description().c_str());
            try {
                next(*self);
            } catch (const std::exception& error) {  // the render step runs in a queued block: nothing may escape it
                MVLogError("The collage render stopped: %s", error.what());
            }
        });
}
