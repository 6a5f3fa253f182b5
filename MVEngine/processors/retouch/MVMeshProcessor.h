#pragma once

#include <memory>
#include <opencv2/core/types.hpp>
#include <string>

#include "MVEngine/processors/framework/MVOneShotBaseImageProcessor.h"

class MVMeshDrawer;

// Draws its input into its output through a regular grid of vertices, each moved by the
// displacement held in its texel of a mesh texture that the processor owns: texel (i, j) of an
// mw × mh mesh is the vertex at (i / (mw - 1), j / (mh - 1)) of the input, corners on corners, and
// its first two channels move it in normalised input units (1 is the input's whole width or
// height). The content at each vertex is drawn where its displacement puts it, interpolated
// linearly over the grid's triangles. Whoever owns the processor writes the displacements; the
// processor has no algorithm of its own. Like every one-pass processor it also redraws a
// rectangle of the output (the whole mesh drawn, clipped to the rectangle, since any vertex may
// land there) or draws into the bound screen framebuffer. It never clears the output: what the
// warped grid does not cover keeps its contents.
class MVMeshProcessor : public MVOneShotBaseImageProcessor {
    PF_CLASS(MVMeshProcessor, MVOneShotBaseImageProcessor)

public:
    // The passthrough fragment shader.
    MVMeshProcessor(std::shared_ptr<MVTexture> input, cv::Size2d meshSize, std::shared_ptr<MVTexture> output);
    // The fragment shader reads "sourceTexture" at the varying vTexcoord. Source, input and output
    // must be given, in that order, and the mesh must have at least 2 × 2 whole vertices
    // (parameter assertions): a grid of one column or row has no cells to draw.
    MVMeshProcessor(const std::string& fragmentSource, std::shared_ptr<MVTexture> input, cv::Size2d meshSize,
                    std::shared_ptr<MVTexture> output);

    // A mesh texture of the size: two half floats of displacement per vertex (in four channels),
    // all zero.
    static std::shared_ptr<MVTexture> meshTextureWithSize(cv::Size2d meshSize);

    // The output inside the rectangle as process() draws it.
    void processInRect(const cv::Rect2d& rect) override;

    // All displacements back to zero: the input is drawn as it is.
    void resetMesh();
    // The mesh texture itself, the same object for the processor's life; what is written into it
    // shows at the next draw.
    const std::shared_ptr<MVTexture>& meshDisplacementTexture() const { return meshTexture_; }
    const std::shared_ptr<MVMeshDrawer>& meshDrawer() const { return meshDrawer_; }

private:
    MVMeshProcessor(std::shared_ptr<MVMeshDrawer> drawer, std::shared_ptr<MVTexture> input,
                    std::shared_ptr<MVTexture> output);

    std::shared_ptr<MVMeshDrawer> meshDrawer_;
    std::shared_ptr<MVTexture> meshTexture_;
};
