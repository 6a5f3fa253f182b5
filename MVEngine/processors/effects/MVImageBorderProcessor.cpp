/*
 * Draws two layers of border tiles over a photo and leaves out, draw by draw, the layers that
 * cannot reach the pixels drawn. layerWidths() feeds the uniforms as well as
 * programDefinesForRect() and interiorClearOfTheBands(), so the shader and the choice of program
 * work from the same thicknesses. An uncut draw of a rectangle keeps it in drawnRect_ while it
 * runs, and preprocess() reads it there to choose the defines. A screen draw that shows both
 * border and clear interior is split by piecesOfDraw(), and each piece gets its own defines.
 */
#include "MVEngine/processors/effects/MVImageBorderProcessor.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVImageBorderFsh.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"

namespace {

// Forgets the rectangle of a draw when it ends, by an exception too.
struct ImageBorderDrawnRectReset {
    // A reference to the member itself, so the guard must be a local of the draw and end before
    // the processor does.
    std::optional<cv::Rect2d>& rect;
    ~ImageBorderDrawnRectReset() { rect.reset(); }
};

}  // namespace

MVImageBorderProcessor::MVImageBorderProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                               const MVProgramFactory& factory)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVImageBorderFsh::source(), std::move(input),
                              {{MVImageBorderFsh::frontTexture(), defaultFrontTexture()},
                               {MVImageBorderFsh::backTexture(), defaultBackTexture()}},
                              std::move(output), factory) {
    // None of the property setters writes this uniform, so the constructor does.
    setObjectForKeyedSubscript(pf::Value(aspectRatio()), MVImageBorderFsh::aspectRatio());
    resetInputModel();
}

double MVImageBorderProcessor::aspectRatio() const {
    const cv::Size2d size = inputSize();
    return size.width / size.height;
}

bool MVImageBorderProcessor::isValidTexture(const std::shared_ptr<MVTexture>& texture) {
    return texture && texture->size().width == texture->size().height;
}

// One pixel is square, so the tile passes isValidTexture(). Its value of 0.5 lies above the
// default edge1 of 0.25, which makes a layer with this tile a solid band.
std::shared_ptr<MVTexture> MVImageBorderProcessor::defaultBorderTexture() {
    auto texture = MVTexture::byteRedTextureWithSize({1, 1});
    texture->clearWithColor({0.5f, 0.5f, 0.5f, 0.5f});
    return texture;
}

// The thickness is a fraction of the shorter side, so the component along the longer side is
// scaled down to give the same number of pixels. For a 2000 x 1000 input with width 0.125 and
// spread 0.125, the front is (0.0625, 0.125), 125 pixels both ways, and the back is (0.125, 0.25),
// 250 pixels both ways. A negative spread makes the back thinner than the front, or zero or less,
// which the callers treat as no layer.
std::pair<MVVector2, MVVector2> MVImageBorderProcessor::layerWidths() const {
    const double a = aspectRatio(), w = width(), s = spread();
    if (a < 1)
        return {{static_cast<float>(w), static_cast<float>(a * w)},
                {static_cast<float>(w + s), static_cast<float>(a * (w + s))}};
    return {{static_cast<float>(w / a), static_cast<float>(w)},
            {static_cast<float>((w + s) / a), static_cast<float>(w + s)}};
}

// The back thickness depends on both properties, so a change of either one writes both uniforms.
void MVImageBorderProcessor::updateWithWidthAndSpread() {
    const auto [front, back] = layerWidths();
    setObjectForKeyedSubscript(valueWithMVVector2(front), MVImageBorderFsh::frontWidth());
    setObjectForKeyedSubscript(valueWithMVVector2(back), MVImageBorderFsh::backWidth());
}

std::vector<std::string> MVImageBorderProcessor::programDefinesForRect(const cv::Rect2d& rect) const {
    const cv::Size2d size = outputSize();
    // A pixel's margin on every side keeps the rounding of the interpolated coordinates on the
    // safe side: a fragment near the rectangle's edge may still be shaded with the layer.
    const double left = rect.x - 1, top = rect.y - 1, right = rect.x + rect.width + 1,
                 bottom = rect.y + rect.height + 1;
    // The smallest distance from the rectangle to a left or right edge, as a fraction of the width
    // like the layer's x. For a 1000 x 800 output and a rectangle at (100, 100) of 200 x 200,
    // clearX is 99 / 1000 = 0.099 and clearY is 99 / 800 = 0.124, so a layer of (0.08, 0.1) is
    // left out. A rectangle touching an edge gives a negative value, which keeps each layer of
    // positive thickness.
    const double clearX = std::min(left, size.width - right) / size.width;
    const double clearY = std::min(top, size.height - bottom) / size.height;
    // The program's coverage test: a layer covers where the distance to the nearest edge is below
    // its thickness, along either axis, and only with both thicknesses above 0.
    const auto coversNothing = [&](MVVector2 w) {
        return opacity() == 0 || !(w.x > 0 && w.y > 0) || (clearX >= w.x && clearY >= w.y);
    };
    const std::pair<MVVector2, MVVector2> widths = layerWidths();
    std::vector<std::string> defines;
    if (coversNothing(widths.first)) defines.emplace_back("MV_NO_FRONT_LAYER");
    if (coversNothing(widths.second)) defines.emplace_back("MV_NO_BACK_LAYER");
    return defines;
}

void MVImageBorderProcessor::preprocess() {
    MVOneShotImageProcessor::preprocess();
    // Without a stored rectangle the whole output is assumed, which keeps each layer that covers
    // anything.
    setProgramDefines(programDefinesForRect(drawnRect_.value_or(cv::Rect2d(cv::Point2d(), outputSize()))));
}

std::optional<cv::Rect2d> MVImageBorderProcessor::interiorClearOfTheBands() const {
    if (opacity() == 0) return std::nullopt;
    const cv::Size2d size = outputSize();
    // -1 means that no layer has counted yet; one that covers something always gives a band above
    // 0.
    double bandX = -1, bandY = -1;
    for (const MVVector2 w : {layerWidths().first, layerWidths().second}) {
        // Must agree with the coverage test in programDefinesForRect(), or the interior would be
        // cut for a layer that is not drawn.
        if (!(w.x > 0 && w.y > 0)) continue;
        bandX = std::max(bandX, w.x * size.width);
        bandY = std::max(bandY, w.y * size.height);
    }
    if (bandX < 0) return std::nullopt;
    // Two pixels more than the bands: programDefinesForRect() keeps a pixel's margin of its own.
    const double x = std::ceil(bandX) + 2, y = std::ceil(bandY) + 2;
    // With a 2000 x 1000 output and bands of 250 pixels, this is (252, 252) with a size of 1496 x
    // 496. Thick bands make the size negative; piecesOfDraw() then finds no inner part and leaves
    // the draw uncut.
    return cv::Rect2d(x, y, size.width - 2 * x, size.height - 2 * y);
}

// The top and bottom strips take the full width and the side strips only the rows between them, so
// the pieces cover the area without overlap. An area of 100 x 80 with an inner part from (10.4, 8)
// to (89.6, 72) gives the centre (11, 8, 78, 64), strips of 100 x 8 above and below, and strips of
// 11 x 64 at the sides. Rounding inwards leaves a pixel that is only partly inner to a strip,
// which can still draw the tiles.
std::vector<cv::Rect2d> MVImageBorderProcessor::piecesOfDraw(const cv::Rect2d& area, const cv::Rect2d& inner) {
    const double x0 = area.x, y0 = area.y, x1 = area.x + area.width, y1 = area.y + area.height;
    const double ix0 = std::ceil(std::max(inner.x, x0)), iy0 = std::ceil(std::max(inner.y, y0));
    const double ix1 = std::floor(std::min(inner.x + inner.width, x1)),
                 iy1 = std::floor(std::min(inner.y + inner.height, y1));
    if (!(ix1 > ix0 && iy1 > iy0)) return {area};
    std::vector<cv::Rect2d> pieces{cv::Rect2d(ix0, iy0, ix1 - ix0, iy1 - iy0)};
    if (iy0 > y0) pieces.emplace_back(x0, y0, x1 - x0, iy0 - y0);
    if (y1 > iy1) pieces.emplace_back(x0, iy1, x1 - x0, y1 - iy1);
    if (ix0 > x0) pieces.emplace_back(x0, iy0, ix0 - x0, iy1 - iy0);
    if (x1 > ix1) pieces.emplace_back(ix1, iy0, x1 - ix1, iy1 - iy0);
    return pieces;
}

void MVImageBorderProcessor::processInRect(const cv::Rect2d& rect) {
    // Set before the base call, so that a preprocess() within it chooses the program for this
    // rectangle and not for the whole output.
    drawnRect_ = rect;
    const ImageBorderDrawnRectReset reset{drawnRect_};
    MVOneShotImageProcessor::processInRect(rect);
}

// The interior is found in output pixels, moved and scaled into framebuffer pixels for the cut,
// and each piece is mapped back to output pixels to choose its program. If 2000 x 1000 output
// pixels fill a 1000 x 500 framebuffer, sx and sy are 0.5 and an interior starting at 252 starts
// at 126.
void MVImageBorderProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    const std::optional<cv::Rect2d> interior = interiorClearOfTheBands();
    // An empty output rectangle has no scale to divide by, so it takes the uncut path.
    const bool drawn = outputRect.width > 0 && outputRect.height > 0;
    // Framebuffer pixels per output pixel.
    const double sx = drawn ? size.width / outputRect.width : 0, sy = drawn ? size.height / outputRect.height : 0;
    const cv::Rect2d area(cv::Point2d(), size);
    std::vector<cv::Rect2d> pieces{area};
    if (drawn && interior)
        pieces = piecesOfDraw(area, cv::Rect2d((interior->x - outputRect.x) * sx, (interior->y - outputRect.y) * sy,
                                               interior->width * sx, interior->height * sy));
    // One piece means that the view is all interior, shows none of it, or has no covering layer.
    // One program then serves the whole draw, chosen in preprocess() from drawnRect_.
    if (pieces.size() == 1) {
        drawnRect_ = outputRect;
        const ImageBorderDrawnRectReset reset{drawnRect_};
        MVOneShotImageProcessor::processToFramebufferWithSize(size, outputRect);
        return;
    }
    // This path does not go through the base class's screen draw, so it prepares the pass itself.
    // The defines chosen here are for the whole output and are replaced for each piece below.
    preprocess();
    processWithPlacement(
        [&](const std::shared_ptr<MVNextIterationPlacement>& placement) {
            drawer()->setSourceTexture(placement->sourceTexture());
            const cv::Rect2d sourceRect =
                sourceRectForFramebufferSize(size, outputRect, placement->sourceTexture()->size());
            const cv::Rect2d targetRect =
                targetRectForFramebufferSize(size, outputRect, placement->targetFbo()->size());
            const auto context = MVGLContext::currentContext();
            MVAssert(context, "Drawing needs a current context");
            // Every piece draws the one quad of the whole draw, clipped to the piece by the scissor
            // (within any scissor box the caller drew with), so that each pixel interpolates its
            // coordinates exactly as an uncut draw does.
            const std::optional<cv::Rect2d> callerBox =
                context->scissorTestEnabled() ? std::optional<cv::Rect2d>(context->scissorBox()) : std::nullopt;
            // On screen the drawers turn the rows over (row 0 at the top); offscreen row 0 is the
            // framebuffer's first.
            const bool flipped = context->renderingToScreen();
            for (const cv::Rect2d& piece : pieces) {
                // Pieces count rows downwards from the top. On screen, a top strip of 63 rows in a
                // framebuffer 500 high therefore gets a box starting at 437.
                cv::Rect2d box(piece.x, flipped ? size.height - piece.y - piece.height : piece.y, piece.width,
                               piece.height);
                if (callerBox) box &= *callerBox;
                if (box.empty()) continue;
                // Dividing by the scale undoes the mapping used for the cut, because the layer
                // test works in output pixels. The defines are set before the drawer for this
                // piece is fetched.
                setProgramDefines(programDefinesForRect(cv::Rect2d(
                    outputRect.x + piece.x / sx, outputRect.y + piece.y / sy, piece.width / sx, piece.height / sy)));
                const auto drawing = drawingDrawer();
                MVRenderState::replace().withScissorBox(box).executeInScope(
                    *context, [&] { drawing->drawRectInFramebufferWithSize(targetRect, size, sourceRect); });
            }
        },
        cv::Rect2d());
}

// `key` names both the changed property and the shader's sampler, so the two must stay the same
// string. The squareness check comes before changeValue(), so a rejected tile touches neither the
// field nor the bound texture.
void MVImageBorderProcessor::storeTexture(std::shared_ptr<MVTexture>& field, std::shared_ptr<MVTexture> texture,
                                          const char* key, const char* condition, const char* message) {
    if (!texture) texture = defaultBorderTexture();
    if (!isValidTexture(texture))
        MVRaiseParameterAssertion(condition, __PRETTY_FUNCTION__, __FILE__, __LINE__, message);
    changeValue(key, [&] {
        field = texture;
        setAuxiliaryTexture(texture, key);
    });
}

void MVImageBorderProcessor::setFrontTexture(std::shared_ptr<MVTexture> texture) {
    storeTexture(frontTexture_, std::move(texture), MVImageBorderFsh::frontTexture(),
                 "[self isValidTexture:frontTexture]", "Front texture should be square.");
}

void MVImageBorderProcessor::setBackTexture(std::shared_ptr<MVTexture> texture) {
    storeTexture(backTexture_, std::move(texture), MVImageBorderFsh::backTexture(), "[self isValidTexture:backTexture]",
                 "Back texture should be square.");
}

bool MVImageBorderProcessor::isPlainResourceName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    // Refuses two dots anywhere, so "Border..3.png" fails as well, while "Border3.png" passes.
    if (name.find("..") != std::string::npos) return false;
    // A std::string can hold a zero byte, at which code reading it as a C string would stop and
    // see a shorter name.
    return name.find('\0') == std::string::npos;
}

// Each failure has its own log message and ends in the default tile, so a stored model with a bad
// name still gets a border. The shape of a loaded image is not checked here; storeTexture() does
// that when the tile is set.
std::shared_ptr<MVTexture> MVImageBorderProcessor::borderTextureNamed(const std::string& name) {
    if (!isPlainResourceName(name)) {
        MVLogError("Border image name '%s' is not a plain resource name; the default tile is used", name.c_str());
        return defaultBorderTexture();
    }
    const auto bundle = MVEngineBundle();
    if (!bundle || !mv_pathForResource(*bundle, name)) {
        MVLogError("Border image '%s' cannot be found in the engine's resources; the default tile is used",
                   name.c_str());
        return defaultBorderTexture();
    }
    auto image = MVLoadMatFromBundle(*bundle, name);
    if (!image) {
        MVLogError("Border image '%s' cannot be read (%s); the default tile is used", name.c_str(),
                   image.error().localizedDescription().c_str());
        return defaultBorderTexture();
    }
    return MVTexture::textureWithImage(*image);
}
