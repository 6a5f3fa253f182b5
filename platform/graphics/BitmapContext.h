#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/BitmapFormat.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace pf {

class Font;

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
// The platform's values.
enum class InterpolationQuality { Default = 0, None = 1, Low = 2, High = 3, Medium = 4 };
// Normal draws over what is there; Copy replaces it (alpha included) inside the shape.
enum class BlendMode { Normal, Copy };

// A 2-D drawing context over a bitmap, usually memory that someone else owns (texture memory
// handed out by the engine). User space starts at the top-left pixel with y growing downwards,
// one unit per pixel, until the transform (CTM) is changed.
//
// Drawing is done by Cairo on a premultiplied copy of the pixels; the bitmap receives the result
// at flush() and when the context goes away. Pixels nothing drew over keep their exact bytes. The
// bitmap must stay alive, and nobody else may write it, while the context lives. Grey bitmaps are
// drawn in RGB and receive the luma.
//
// Misuse that the caller's code alone decides (restoring a state that was never saved, ending a
// layer that was never begun, a negative dash length) throws std::logic_error or
// std::invalid_argument; bad memory or sizes are reported as errors by the factories.
class BitmapContext {
public:
    // Over caller-owned memory: width × height pixels, bytesPerRow ≥ width × bytes per pixel.
    static Result<std::shared_ptr<BitmapContext>> create(void* data, int width, int height, std::size_t bytesPerRow,
                                                         BitmapFormat format);
    // Over a matrix's pixels (CV_8UC4 RGBA or CV_8UC1 grey); the context holds a reference to them.
    static Result<std::shared_ptr<BitmapContext>> withMat(const cv::Mat& pixels);
    // Over its own memory, transparent black (grey: black).
    static Result<std::shared_ptr<BitmapContext>> make(int width, int height, BitmapFormat format);
    // Transparent, drawn straight into Cairo's surface: data() and bytesPerRow() are Cairo's own
    // premultiplied 32-bit words (bytes B, G, R, A on little-endian hosts) and nothing is ever
    // converted, so renderers that upload Cairo's words as they are pay for no copy.
    static Result<std::shared_ptr<BitmapContext>> makeDirect(int width, int height);

    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    BitmapFormat format() const { return format_; }
    // Whether the context draws straight into Cairo's words (makeDirect).
    bool isDirect() const { return direct_; }
    std::uint8_t* data() const { return data_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }

    // Writes what has been drawn so far into the bitmap.
    void flush();
    // A copy of the bitmap as it stands after a flush, at scale 1.
    std::shared_ptr<Image> makeImage();

    // Graphics state: colours, alpha, blend mode, line settings, interpolation, antialiasing,
    // transform and clip are saved and restored together.
    void saveGState();
    void restoreGState();

    AffineTransform ctm() const { return state_.ctm; }
    void setCTM(const AffineTransform& transform);
    // The new step applies to user-space points first, before the current transform.
    void concatCTM(const AffineTransform& transform);
    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double angle);

    void setFillColor(const Color& color) { state_.fill = color; }
    void setStrokeColor(const Color& color) { state_.stroke = color; }
    Color fillColor() const { return state_.fill; }
    Color strokeColor() const { return state_.stroke; }
    // Multiplies everything drawn, from 0 to 1.
    void setAlpha(double alpha);
    void setBlendMode(BlendMode mode) { state_.blend = mode; }
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    // Alternating painted and skipped lengths, starting `phase` into the pattern; an empty list
    // draws solid lines. Negative lengths, or lengths that are all zero, are invalid.
    void setLineDash(double phase, const std::vector<double>& lengths);
    void setInterpolationQuality(InterpolationQuality quality) { state_.interpolation = quality; }
    void setShouldAntialias(bool antialias);

    void fillPath(const Path& path, FillRule rule = FillRule::Winding);
    void strokePath(const Path& path);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    // Makes the rect transparent black (black in a grey bitmap), within the clip.
    void clearRect(const Rect& rect);

    // Narrows the clip to the path's inside (the clip only ever shrinks until a restore).
    void clip(const Path& path, FillRule rule = FillRule::Winding);
    void clipToRect(const Rect& rect);

    // Draws glyphs of a colour face (Font::hasColorGlyphs) as the face paints them, each with its
    // origin on the baseline at its point (user space, y down), at the font's size: bitmap
    // pictures are scaled to it. The fill colour's alpha and the context's alpha apply; its hue
    // does not.
    void drawColorGlyphs(const Font& font, const std::uint32_t* glyphs, const Point* positions, std::size_t count);

    // Draws the image upright (its orientation applied) stretched over the rect.
    void drawImage(const Image& image, const Rect& rect);

    // Colour bands between the start and the end (the gradient's locations 0 and 1). Nothing is
    // drawn beyond them unless the options ask for the end colours to extend.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options = 0);
    void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, unsigned options = 0);

    // Drawing until the matching end goes into a transparent layer, composited as a whole with
    // the alpha and blend mode in force at the begin. Inside the layer they start afresh (alpha
    // 1, Normal). A layer saves the graphics state and its end restores it.
    void beginTransparencyLayer();
    void endTransparencyLayer();

    // For platform code that draws with Cairo itself; the caller leaves the Cairo state as found.
    cairo_t* cairo() const { return cr_; }

private:
    struct GState {
        AffineTransform ctm;
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        InterpolationQuality interpolation = InterpolationQuality::Default;
        // A transform that collapses the plane: Cairo refuses it, and nothing could be seen.
        bool degenerate = false;
    };
    struct Saved {
        GState state;
        bool layer;
    };

    BitmapContext(std::uint8_t* data, int width, int height, std::size_t bytesPerRow, BitmapFormat format,
                  cv::Mat holder, cairo_surface_t* surface, bool direct = false);
    static Result<std::shared_ptr<BitmapContext>> build(std::uint8_t* data, int width, int height,
                                                        std::size_t bytesPerRow, BitmapFormat format, cv::Mat holder);

    void applyCTM();
    void setOperator(BlendMode mode);
    void setSourceColor(const Color& color);
    void paintPattern(cairo_pattern_t* pattern);
    void drawGradient(cairo_pattern_t* pattern, const Gradient& gradient, unsigned options);
    void check(const char* operation) const;

    std::uint8_t* data_;
    int width_, height_;
    std::size_t bytesPerRow_;
    BitmapFormat format_;
    cv::Mat holder_;  // keeps memory alive for withMat and make
    cairo_surface_t* surface_;
    cairo_t* cr_;
    bool direct_;
    GState state_;
    std::vector<Saved> saved_;
};

}  // namespace pf
