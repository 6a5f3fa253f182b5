#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVVector.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/BoundedProperty.h"

class MVTexture;

// Draws a picture scaled into a texture of another size and lays a coloured border over its edges,
// whose inner edge is a rectangle with rounded corners. It works on the CPU with Cairo, over the
// mapped memory of the two textures (the texture's drawing bridge converts premultiplied colour
// once, both ways); there is no GPU program.
//
// Border geometry for an output of W × H: the inner rectangle is the output scaled about its
// centre by 1 − 0.25 × width horizontally and by 1 − 0.25 × width × W / H vertically (clamped at
// 0), so both sides shrink by the same length W × width / 4 until the band covers the whole
// height; its corners are rounded by cornerRadius × 0.15 × min(W, H), at most half its shorter
// side. The band between the output's edge and the inner rectangle is filled (even-odd) in
// `color` at `opacity`.
//
// `fastRendering` draws without anti-aliasing and with nearest-pixel scaling, for the frames of a
// drag; the setters only check and store (nothing is drawn until process()). Runs on the caller's
// thread, the one whose GL context made the textures.
class QVRoundedRectBorderProcessor : public MVImageProcessor {
    PF_CLASS(QVRoundedRectBorderProcessor, MVImageProcessor)

public:
    // Both textures must be given (parameter assertions "inputTexture", "outputTexture").
    QVRoundedRectBorderProcessor(std::shared_ptr<MVTexture> inputTexture, std::shared_ptr<MVTexture> outputTexture);

    // Colour of the border band.
    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{1, 1, 1}))
    // Thickness of the band: each side shrinks by width × W / 4.
    PF_BOUNDED_PROPERTY(double, width, Width, 0.0, 1.0, 0.0)
    // Opacity of the band.
    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 1.0)
    // Rounding of the inner corners: cornerRadius × 0.15 × the shorter side.
    PF_BOUNDED_PROPERTY(double, cornerRadius, CornerRadius, 0.0, 1.0, 0.0)

    bool fastRendering() const { return fastRendering_; }
    void setFastRendering(bool fastRendering) { fastRendering_ = fastRendering; }

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    void setInputTexture(std::shared_ptr<MVTexture> texture);
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    void setOutputTexture(std::shared_ptr<MVTexture> texture);

    // The input drawn over the whole output, then the border band on top.
    void process() override;

    // The border's outline in output pixels (origin top-left): the outer rectangle and the rounded
    // inner one, to be filled with the even-odd rule.
    pf::Path constructBorderPath() const;
    // The same for any output size.
    static pf::Path borderPathForSize(pf::Size size, double width, double cornerRadius);
    // The inner rectangle and its corner radius (before the path limits the radius).
    static pf::Rect innerRectForSize(pf::Size size, double width);
    static double innerCornerRadiusForSize(pf::Size size, double cornerRadius);

private:
    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
    bool fastRendering_ = false;
};
