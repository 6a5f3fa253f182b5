#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

// A decorative border over a photo, in one pass: two layers of square tiles along the four edges,
// the front one `width` thick and the back one `width + spread`, both in fractions of the input's
// shorter side so that the border is equally thick on every side. Each layer has its own tile,
// symmetrization and flips; a frame colour, an opacity and two edge values shape the look. Every
// setter writes its uniforms at once; nothing is derived from the input, so a caller may redraw
// the input between passes.
//
// A draw whose rectangle lies clear of a layer's band (most of a zoomed-in view) uses a program
// without that layer and its tile read; clear of both bands, it copies the input. A screen draw
// that reaches into the bands (a fitted photo) draws the part of the framebuffer inside them,
// cut on whole pixels by the scissor, with the copying program, and only the strips along the
// edges with the tiles.
//
// Subclasses that mask the effect build the program through a factory of their own.
class MVImageBorderProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVImageBorderProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)

public:
    MVImageBorderProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                           const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    // The front layer's thickness in fractions of the shorter side (0 or less: no front layer).
    PF_BOUNDED_PROPERTY(double, width, Width, -1.0, 1.0, 0.0, updateWithWidthAndSpread())
    // The back layer's thickness less the front's, in the same unit.
    PF_BOUNDED_PROPERTY(double, spread, Spread, -1.0, 1.0, 0.0, updateWithWidthAndSpread())
    // Colour of the border's tiles.
    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{1, 1, 1}),
                        writeUniform("frameColor", valueWithMVVector3(color())))
    // Weight of the border over the photo.
    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 1.0, writeUniform("opacity", pf::Value(opacity())))

    // Square tiles; none stores a new default tile, anything not square fails a parameter
    // assertion and the previous tile stays.
    const std::shared_ptr<MVTexture>& frontTexture() const { return frontTexture_; }
    void setFrontTexture(std::shared_ptr<MVTexture> texture);
    std::shared_ptr<MVTexture> defaultFrontTexture() const { return defaultBorderTexture(); }
    MV_STORED_KEY(frontTexture)
    const std::shared_ptr<MVTexture>& backTexture() const { return backTexture_; }
    void setBackTexture(std::shared_ptr<MVTexture> texture);
    std::shared_ptr<MVTexture> defaultBackTexture() const { return defaultBorderTexture(); }
    MV_STORED_KEY(backTexture)

    // Passed to the program as they are (values above 8 use the tile unchanged).
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::uint64_t, frontSymmetrization, FrontSymmetrization, 0,
                                          writeUniform("frontSymmetrization",
                                                       pf::Value(static_cast<double>(frontSymmetrization()))))
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::uint64_t, backSymmetrization, BackSymmetrization, 0,
                                          writeUniform("backSymmetrization",
                                                       pf::Value(static_cast<double>(backSymmetrization()))))
    // Tile value below which a layer covers nothing.
    PF_BOUNDED_PROPERTY(double, edge0, Edge0, 0.0, 0.5, 0.0, writeUniform("edge0", pf::Value(edge0())))
    // Tile value from which a layer covers fully; between the two it fades (smoothstep).
    PF_BOUNDED_PROPERTY(double, edge1, Edge1, 0.0, 0.5, 0.25, writeUniform("edge1", pf::Value(edge1())))
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(bool, frontFlipHorizontal, FrontFlipHorizontal, false,
                                          writeUniform("frontFlipHorizontal", pf::Value(frontFlipHorizontal())))
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(bool, frontFlipVertical, FrontFlipVertical, false,
                                          writeUniform("frontFlipVertical", pf::Value(frontFlipVertical())))
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(bool, backFlipHorizontal, BackFlipHorizontal, false,
                                          writeUniform("backFlipHorizontal", pf::Value(backFlipHorizontal())))
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(bool, backFlipVertical, BackFlipVertical, false,
                                          writeUniform("backFlipVertical", pf::Value(backFlipVertical())))

    // Input width / input height.
    double aspectRatio() const;
    static bool isValidTexture(const std::shared_ptr<MVTexture>& texture);
    // A new 1 x 1 one-byte tile of 0.5.
    static std::shared_ptr<MVTexture> defaultBorderTexture();
    // "frontWidth" and "backWidth" from width, spread and the aspect ratio.
    void updateWithWidthAndSpread();
    // The front and back thicknesses the program receives, across the width and the height.
    std::pair<MVVector2, MVVector2> layerWidths() const;
    // The program's defines for a draw of `rect` (output pixels): MV_NO_FRONT_LAYER and
    // MV_NO_BACK_LAYER for the layers that cover none of it.
    std::vector<std::string> programDefinesForRect(const cv::Rect2d& rect) const;

    // In output pixels, the part of the output that no layer covers, with a margin; none when no
    // layer covers anything.
    std::optional<cv::Rect2d> interiorClearOfTheBands() const;
    // The pieces a draw of `area` (framebuffer pixels, rows downwards) is cut into: the part of
    // `inner` inside it with its sides rounded inwards to whole pixels, first, and the strips of
    // `area` around it; `area` alone when that part is empty.
    static std::vector<cv::Rect2d> piecesOfDraw(const cv::Rect2d& area, const cv::Rect2d& inner);

    void preprocess() override;
    void processInRect(const cv::Rect2d& rect) override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // A border tile from the engine's resources by its file name ("Border3.png"). Names come from
    // stored models, so only a plain file name is looked up: one with a path separator, "..", or
    // no file of that name gives the default tile, with the error logged.
    static std::shared_ptr<MVTexture> borderTextureNamed(const std::string& name);
    static bool isPlainResourceName(const std::string& name);

private:
    void writeUniform(const char* name, const pf::Value& value) { setObjectForKeyedSubscript(value, name); }
    void storeTexture(std::shared_ptr<MVTexture>& field, std::shared_ptr<MVTexture> texture, const char* key,
                      const char* condition, const char* message);

    std::shared_ptr<MVTexture> frontTexture_;
    std::shared_ptr<MVTexture> backTexture_;
    // The output rectangle of the draw under way; none for a whole-output pass.
    std::optional<cv::Rect2d> drawnRect_;
    PF_DETAIL_MEMBER(textures) {
        d.property("frontTexture", &pfSelf::frontTexture, &pfSelf::setFrontTexture)
            .property("defaultFrontTexture", &pfSelf::defaultFrontTexture)
            .property("backTexture", &pfSelf::backTexture, &pfSelf::setBackTexture)
            .property("defaultBackTexture", &pfSelf::defaultBackTexture);
    }
};
