#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

class MVContextLoan;
class MVQuad;
class MVTexture;
class QVCollageImageModel;
class QVCollageMaskProcessor;
class QVCollageProcessor;

// The collage rendered at another long side for an accept, step by step on turns of the main run
// loop and on the GPU queue's thread, so that the screen keeps drawing: the cells' placements
// scaled to the size (and saved), the full-size textures made a texture a step, every photo loaded
// at the device's full size and composed into its cell, the frame pass into the full-size output
// (the result), then the working-size textures made again and the placements put back.
//
// Made and owned by the processor, whose textures and cells its steps draw with; it holds the step
// lent to the GPU queue, and a render that goes (with its processor, whose last member it is)
// waits for that step first. Main thread only.
class QVCollageFullResolutionRender {
public:
    using Step = std::function<void(QVCollageProcessor&)>;
    using TextureCompletion = std::function<void(std::shared_ptr<MVTexture>)>;

    explicit QVCollageFullResolutionRender(QVCollageProcessor& processor) : processor_(processor) {}
    QVCollageFullResolutionRender(const QVCollageFullResolutionRender&) = delete;
    QVCollageFullResolutionRender& operator=(const QVCollageFullResolutionRender&) = delete;

    // Renders the collage with the long side D and hands the result (a texture the processor
    // draws into no more) to the completion on the main queue.
    void start(double collageMaxDimension, TextureCompletion completion);
    // The grid update of the render: the cells' quads at the full size, the full-size textures
    // and masks, then every cell in turn; then `completion`.
    void renderGrid(std::function<void()> completion);
    // The cell's photo loaded at the device's full size, uploaded and composed on the GPU queue's
    // thread; then the cells after it.
    void renderCell(const std::shared_ptr<QVCollageImageModel>& cell, std::size_t index, std::size_t renderedImages,
                    std::function<void()> completion);

private:
    // A cell's placement as the user left it, put back when the render is done.
    struct Placement {
        std::shared_ptr<QVCollageImageModel> cell;
        pf::Point translation;
        double scaling;
        std::shared_ptr<const MVQuad> quad;
    };
    // One render: the placements to put back, the working size to return to, and who waits.
    struct Run {
        std::vector<Placement> saved;
        double workingDimension = 0;
        TextureCompletion completion;
    };
    // The full-size textures, made on the GPU queue a texture a step.
    struct FullSizeTextures {
        std::shared_ptr<MVTexture> mask, output, images, placed;
        std::shared_ptr<QVCollageMaskProcessor> maskProcessor;
        // Every texture made and the masks drawn: the set is the processor's.
        bool masked = false;
    };

    void makeFullSizeTextures(pf::Size size, std::shared_ptr<FullSizeTextures> made, std::size_t step, Step next);
    // The frame pass, whose full-size output is the result, then the working-size textures.
    void renderResult(std::shared_ptr<Run> run);
    void finish(const Run& run, std::shared_ptr<MVTexture> rendered, std::shared_ptr<MVTexture> workingOutput);
    // Runs `step` on a later turn of the main run loop, if the processor still lives then.
    void continueOnNextTurn(Step step);
    // Runs `work` (GL work on the processor's objects) on the GPU queue's thread with the main
    // thread's context lent, so that the screen keeps drawing while a full-size pass runs there,
    // then `next` on the main queue once every command of it has finished; without a GPU queue,
    // the work runs here and `next` on the next turn.
    void continueOnGPUQueue(Step work, Step next);

    QVCollageProcessor& processor_;
    // The step lent to the GPU queue. Last of the members: a render that goes drains it first.
    std::shared_ptr<MVContextLoan> loan_;
};
