#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/render/Layer.h"

namespace pf {

// A layer that draws a path (in its bounds coordinates, which it may leave): filled with the
// fill colour by the fill rule, then stroked with the stroke colour, line width, dash, caps and
// joins. The fill is opaque black and the stroke absent until set; an absent colour draws nothing.
class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> make();

    const std::optional<Path>& path() const { return sh_.path; }
    void setPath(std::optional<Path> path);
    const std::optional<Color>& fillColor() const { return sh_.fillColor; }
    void setFillColor(std::optional<Color> color);
    FillRule fillRule() const { return sh_.fillRule; }
    void setFillRule(FillRule rule);
    const std::optional<Color>& strokeColor() const { return sh_.strokeColor; }
    void setStrokeColor(std::optional<Color> color);
    double lineWidth() const { return sh_.lineWidth; }
    void setLineWidth(double width);
    double miterLimit() const { return sh_.miterLimit; }
    void setMiterLimit(double limit);
    LineCap lineCap() const { return sh_.lineCap; }
    void setLineCap(LineCap cap);
    LineJoin lineJoin() const { return sh_.lineJoin; }
    void setLineJoin(LineJoin join);
    // Painted and skipped lengths in turn; empty draws solid lines. Negative lengths, or lengths
    // that are all zero, are a programming error (std::invalid_argument).
    const std::vector<double>& lineDashPattern() const { return sh_.lineDashPattern; }
    void setLineDashPattern(std::vector<double> pattern);
    double lineDashPhase() const { return sh_.lineDashPhase; }
    void setLineDashPhase(double phase);
    // The part of the path that is stroked, as fractions of its length from 0 to 1 (values are
    // clamped; values that are not numbers are ignored). Nothing is stroked when the start is not
    // below the end. Both animate, as a progress ring is drawn.
    double strokeStart() const { return sh_.strokeStart; }
    void setStrokeStart(double fraction);
    double strokeEnd() const { return sh_.strokeEnd; }
    void setStrokeEnd(double fraction);

    bool hasOwnContent() const override;
    void drawOwnContent(BitmapContext& context) const override;
    Rect ownContentExtent() const override;

protected:
    const KeyEntry* findKey(std::string_view name) const override;
    std::shared_ptr<Layer> makeEmptyCopy() const override;
    void copyPropertiesTo(Layer& other) const override;

private:
    struct ShapeState {
        std::optional<Path> path;
        std::optional<Color> fillColor = Color::black();
        FillRule fillRule = FillRule::Winding;
        std::optional<Color> strokeColor;
        double lineWidth = 1;
        double miterLimit = 10;
        LineCap lineCap = LineCap::Butt;
        LineJoin lineJoin = LineJoin::Miter;
        std::vector<double> lineDashPattern;
        double lineDashPhase = 0;
        double strokeStart = 0;
        double strokeEnd = 1;
    };
    static const KeyEntry kShapeKeys[];

    ShapeState sh_;
};

}  // namespace pf
