/*
 * Draws paths, images, gradients and glyphs with Cairo into a bitmap. Unless the context is
 * direct, Cairo works on a surface of its own: the constructor converts the bitmap into it and
 * flush converts the result back, so the bitmap is current only after a flush. Drawing state is
 * split between Cairo, which holds clip, line settings and matrix, and state_, which holds
 * colours, alpha, blend mode, interpolation and the transform. Saved states and transparency
 * layers share one stack, saved_, and must be closed in the reverse order of opening.
 */
#include "platform/graphics/BitmapContext.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/PixelConversion.h"

namespace pf {

namespace {

Error invalid(std::string message) {
    return Error(GraphicsErrorDomain, GraphicsErrorInvalidArgument, std::move(message));
}

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// Cairo puts a context into a lasting error state when it is given a matrix it cannot invert, so
// transforms are tested here first. The offsets are tested separately because they do not enter
// the determinant.
bool invertible(const AffineTransform& t) {
    const double det = t.determinant();
    return det != 0 && std::isfinite(det) && std::isfinite(t.tx) && std::isfinite(t.ty);
}

cairo_filter_t filterFor(InterpolationQuality q) {
    switch (q) {
        case InterpolationQuality::None:
            return CAIRO_FILTER_NEAREST;
        case InterpolationQuality::Low:
            return CAIRO_FILTER_BILINEAR;
        case InterpolationQuality::High:
            return CAIRO_FILTER_BEST;
        case InterpolationQuality::Default:
        case InterpolationQuality::Medium:
            return CAIRO_FILTER_GOOD;
    }
    return CAIRO_FILTER_GOOD;
}

// Cairo's largest image surface side.
constexpr int kMaxSide = 32767;

}  // namespace

Result<std::shared_ptr<BitmapContext>> BitmapContext::build(std::uint8_t* data, int width, int height,
                                                            std::size_t bytesPerRow, BitmapFormat format,
                                                            cv::Mat holder) {
    if (!data) return invalid("A bitmap context needs memory to draw into.");
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return invalid("A bitmap context cannot be " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels (each side from 1 to " + std::to_string(kMaxSide) + ").");
    // Rows may be longer than their pixels need, as with padded memory, but not shorter, since the
    // conversions step through the memory by bytesPerRow.
    if (bytesPerRow < static_cast<std::size_t>(width) * bytesPerPixel(format))
        return invalid("A row of " + std::to_string(width) + " pixels does not fit in " + std::to_string(bytesPerRow) +
                       " bytes.");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface rather than a null pointer. The reason is
    // copied into a string before the surface is released.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        const std::string reason = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return invalid("Cannot make the drawing surface: " + reason);
    }
    // The context takes over the surface and releases it in its destructor.
    return std::shared_ptr<BitmapContext>(
        new BitmapContext(data, width, height, bytesPerRow, format, std::move(holder), surface));
}

Result<std::shared_ptr<BitmapContext>> BitmapContext::create(void* data, int width, int height, std::size_t bytesPerRow,
                                                             BitmapFormat format) {
    // The empty holder means that nothing here keeps the memory alive. The caller's memory must
    // outlast the context, because the destructor still writes to it through flush.
    return build(static_cast<std::uint8_t*>(data), width, height, bytesPerRow, format, cv::Mat());
}

Result<std::shared_ptr<BitmapContext>> BitmapContext::withMat(const cv::Mat& pixels) {
    const auto format = bitmapFormatForMatType(pixels.type());
    if (!format)
        return Error(
            GraphicsErrorDomain, GraphicsErrorUnsupportedFormat,
            "A bitmap context needs 8-bit RGBA or grey pixels, not OpenCV type " + std::to_string(pixels.type()) + ".");
    if (pixels.dims != 2) return invalid("A bitmap context needs a two-dimensional matrix.");
    // Copying a cv::Mat shares its pixels and counts the reference, so the holder keeps a buffer
    // owned by the matrix alive. Passing step[0] lets a view into a larger matrix work, where rows
    // are further apart than their width.
    return build(pixels.data, pixels.cols, pixels.rows, pixels.step[0], *format, pixels);
}

Result<std::shared_ptr<BitmapContext>> BitmapContext::make(int width, int height, BitmapFormat format) {
    // build tests the sides as well, but only after the matrix has been allocated, so bad sizes
    // have to be stopped here.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return invalid("A bitmap context cannot be " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels.");
    cv::Mat pixels = cv::Mat::zeros(height, width, matTypeOf(format));
    return withMat(pixels);
}

Result<std::shared_ptr<BitmapContext>> BitmapContext::makeDirect(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return invalid("A bitmap context cannot be " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels.");
    // Cairo clears a new image surface to transparent black.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        const std::string reason = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return invalid("Cannot make the drawing surface: " + reason);
    }
    // data_ points at the surface's own pixels, so no copying in or out is needed. They are in
    // Cairo's layout, which is why makeImage converts them separately for a direct context.
    return std::shared_ptr<BitmapContext>(new BitmapContext(
        cairo_image_surface_get_data(surface), width, height, std::size_t(cairo_image_surface_get_stride(surface)),
        BitmapFormat::PremultipliedRGBA8, cv::Mat(), surface, true));
}

BitmapContext::BitmapContext(std::uint8_t* data, int width, int height, std::size_t bytesPerRow, BitmapFormat format,
                             cv::Mat holder, cairo_surface_t* surface, bool direct)
    : data_(data),
      width_(width),
      height_(height),
      bytesPerRow_(bytesPerRow),
      format_(format),
      holder_(std::move(holder)),
      surface_(surface),
      cr_(cairo_create(surface)),
      direct_(direct) {
    // Existing pixels are loaded first so that new drawing blends over them.
    if (!direct_) {
        convertBitmapToCairo(data_, bytesPerRow_, format_, cairo_image_surface_get_data(surface_),
                             cairo_image_surface_get_stride(surface_), width_, height_);
        // Cairo has to be told when surface memory was written without it, or it may go on using
        // what it cached.
        cairo_surface_mark_dirty(surface_);
    }
    // The platform's defaults where Cairo's differ.
    cairo_set_line_width(cr_, 1);
    cairo_set_miter_limit(cr_, 10);
}

BitmapContext::~BitmapContext() {
    // Layers still open hold their drawing in a separate group, so they are composited, innermost
    // first, before the final flush. The loop and the flush can throw, and an exception leaving a
    // destructor would end the program.
    try {
        while (!saved_.empty()) saved_.back().layer ? endTransparencyLayer() : restoreGState();
        flush();
    } catch (...) {
        // A context in Cairo's error state has nothing more to give; the bitmap keeps what it had.
    }
    // cairo_create took its own reference to the surface, so both the context and the surface
    // reference have to be released.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// Cairo errors stick: after the first failure later calls do nothing and the status stays. A
// failure in a setter that does not call this is therefore reported under the name of the next
// operation that does.
void BitmapContext::check(const char* operation) const {
    const cairo_status_t status = cairo_status(cr_);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::logic_error(std::string("BitmapContext::") + operation + ": " + cairo_status_to_string(status));
}

void BitmapContext::flush() {
    // Finishes pending drawing, so that the surface memory can be read directly. Drawing inside an
    // open transparency layer is not on this surface until endTransparencyLayer.
    cairo_surface_flush(surface_);
    if (direct_) return;
    convertCairoToBitmap(cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_), data_,
                         bytesPerRow_, format_, width_, height_, /*keepUnchanged=*/true);
}

std::shared_ptr<Image> BitmapContext::makeImage() {
    flush();
    if (direct_) {
        cv::Mat pixels(height_, width_, CV_8UC4);
        convertCairoToBitmap(data_, bytesPerRow_, pixels.data, pixels.step[0], BitmapFormat::RGBA8, width_, height_);
        return Image::withMat(pixels).value();
    }
    // The matrix only wraps data_; clone makes the copy that keeps later drawing out of the
    // returned image.
    cv::Mat pixels = cv::Mat(height_, width_, matTypeOf(format_), data_, bytesPerRow_).clone();
    if (format_ == BitmapFormat::PremultipliedRGBA8) {
        // Images keep their colour straight.
        for (int y = 0; y < pixels.rows; ++y) {
            auto* p = pixels.ptr<cv::Vec4b>(y);
            // Alpha is channel 3 and is left alone, so it can serve as the divisor for all three
            // colours. A stored 64 under alpha 128 stands for a straight value of about 128.
            for (int x = 0; x < pixels.cols; ++x)
                for (int c = 0; c < 3; ++c) p[x][c] = unpremultiply(p[x][c], p[x][3]);
        }
    }
    return Image::withMat(pixels).value();
}

void BitmapContext::saveGState() {
    // Cairo's stack and saved_ have to move together, as each holds a part of the state that the
    // other lacks.
    cairo_save(cr_);
    saved_.push_back({state_, false});
}

void BitmapContext::restoreGState() {
    // A layer on top of the stack was opened with cairo_push_group, not cairo_save, so it can only
    // be closed by endTransparencyLayer.
    if (saved_.empty() || saved_.back().layer)
        throw std::logic_error("BitmapContext::restoreGState without a matching saveGState");
    cairo_restore(cr_);
    state_ = saved_.back().state;
    saved_.pop_back();
}

// For a collapsed transform, such as a scale of 0 by 1, Cairo keeps its previous matrix and only
// the flag is set. The drawing methods test the flag and draw nothing. state_.ctm still holds the
// real transform, and setting an invertible one later resumes drawing.
void BitmapContext::applyCTM() {
    state_.degenerate = !invertible(state_.ctm);
    if (state_.degenerate) return;
    const cairo_matrix_t m = toCairo(state_.ctm);
    cairo_set_matrix(cr_, &m);
}

void BitmapContext::setCTM(const AffineTransform& t) {
    state_.ctm = t;
    applyCTM();
}

void BitmapContext::concatCTM(const AffineTransform& t) {
    // The new transform applies first and the existing one after it, the same order that the
    // translate, scale and rotate calls follow.
    setCTM(t.concatenating(state_.ctm));
}
void BitmapContext::translateCTM(double tx, double ty) {
    setCTM(state_.ctm.translatedBy(tx, ty));
}
void BitmapContext::scaleCTM(double sx, double sy) {
    setCTM(state_.ctm.scaledBy(sx, sy));
}
void BitmapContext::rotateCTM(double angle) {
    setCTM(state_.ctm.rotatedBy(angle));
}

void BitmapContext::setAlpha(double alpha) {
    // std::clamp would pass NaN through, because comparisons with NaN are false, so it is turned
    // into 0 separately.
    state_.alpha = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
}

void BitmapContext::setLineWidth(double width) {
    cairo_set_line_width(cr_, std::isfinite(width) ? std::max(0.0, width) : 0);
}

void BitmapContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::Butt    ? CAIRO_LINE_CAP_BUTT
                            : cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND
                                                    : CAIRO_LINE_CAP_SQUARE);
}

void BitmapContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::Miter   ? CAIRO_LINE_JOIN_MITER
                             : join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                       : CAIRO_LINE_JOIN_BEVEL);
}

void BitmapContext::setMiterLimit(double limit) {
    cairo_set_miter_limit(cr_, limit);
}

void BitmapContext::setLineDash(double phase, const std::vector<double>& lengths) {
    // An empty list is valid and makes lines solid again.
    bool anyPositive = lengths.empty();
    for (double l : lengths) {
        // Written as !(l >= 0) so that NaN is rejected along with negative lengths.
        if (!(l >= 0) || !std::isfinite(l)) throw std::invalid_argument("BitmapContext::setLineDash: invalid length");
        anyPositive = anyPositive || l > 0;
    }
    // Cairo treats an all-zero dash as an error that would disable the context for good. Lengths
    // of 4 and 0 pass, 0 and 0 do not.
    if (!anyPositive) throw std::invalid_argument("BitmapContext::setLineDash: all lengths are zero");
    cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void BitmapContext::setShouldAntialias(bool antialias) {
    cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void BitmapContext::setOperator(BlendMode mode) {
    // Copy replaces what is there, alpha included. Every other mode is drawn as plain source-over.
    cairo_set_operator(cr_, mode == BlendMode::Copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void BitmapContext::setSourceColor(const Color& c) {
    // The context's alpha multiplies the colour's own: 0.5 and 0.5 draw at 0.25.
    cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha * state_.alpha);
    // Set again for each drawing call, because clearRect leaves Cairo's operator on CLEAR.
    setOperator(state_.blend);
}

void BitmapContext::fillPath(const Path& path, FillRule rule) {
    if (state_.degenerate) return;
    cairo_new_path(cr_);
    // Points pass through Cairo's current matrix as they are added, so the transform has to be in
    // place before this.
    path.addToCairo(cr_);
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setSourceColor(state_.fill);
    cairo_fill(cr_);
    check("fillPath");
}

void BitmapContext::strokePath(const Path& path) {
    if (state_.degenerate) return;
    cairo_new_path(cr_);
    path.addToCairo(cr_);
    setSourceColor(state_.stroke);
    // The pen is shaped by the transform in force now: a width of 1 under a scale of 2 covers 2
    // pixels, and an uneven scale gives lines of uneven thickness.
    cairo_stroke(cr_);
    check("strokePath");
}

void BitmapContext::fillRect(const Rect& rect) {
    fillPath(Path::withRect(rect));
}
void BitmapContext::strokeRect(const Rect& rect) {
    strokePath(Path::withRect(rect));
}

void BitmapContext::clearRect(const Rect& rect) {
    if (state_.degenerate) return;
    cairo_new_path(cr_);
    Path::withRect(rect).addToCairo(cr_);
    // Clears to transparent whatever the fill colour, alpha or blend mode, but still within the
    // clip.
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    check("clearRect");
}

// Each clip intersects with the one before, so the area can only shrink until restoreGState, or
// the end of the surrounding layer, brings the earlier one back.
void BitmapContext::clip(const Path& path, FillRule rule) {
    cairo_new_path(cr_);
    if (state_.degenerate) {
        // Under a collapsed transform every shape has no area: nothing can be drawn any more.
        cairo_identity_matrix(cr_);
        // An empty rectangle leaves an empty clip, which also stops drawing after the transform
        // becomes invertible again. Replacing Cairo's matrix does no harm, since the next
        // invertible transform sets it anew.
        cairo_rectangle(cr_, 0, 0, 0, 0);
        cairo_clip(cr_);
        return;
    }
    path.addToCairo(cr_);
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    check("clip");
}

void BitmapContext::clipToRect(const Rect& rect) {
    clip(Path::withRect(rect));
}

// Covers the whole clip area, so callers must clip first if they want less. Cairo takes its own
// reference to the pattern, and the caller still has to release its own. The pattern is placed by
// the transform in force at this call.
void BitmapContext::paintPattern(cairo_pattern_t* pattern) {
    cairo_set_source(cr_, pattern);
    setOperator(state_.blend);
    cairo_paint_with_alpha(cr_, state_.alpha);
}

void BitmapContext::drawColorGlyphs(const Font& font, const std::uint32_t* glyphs, const Point* positions,
                                    std::size_t count) {
    if (state_.degenerate || count == 0) return;
    cairo_font_face_t* face = font.cairoFontFace();
    if (!face) return;
    std::vector<cairo_glyph_t> placed(count);
    for (std::size_t i = 0; i < count; ++i) placed[i] = {glyphs[i], positions[i].x, positions[i].y};
    // Keeps the font face, size and options, and the source colour, from leaking into later
    // drawing.
    cairo_save(cr_);
    cairo_set_font_face(cr_, face);
    cairo_set_font_size(cr_, font.pointSize());
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting would fit outlines and advances to the pixel grid. Without it glyphs keep their
    // shape at any scale.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    // Colour glyphs bring their own colours, so only the fill's alpha is passed on, and
    // setSourceColor multiplies it by the context's alpha.
    setSourceColor(Color::grey(0, state_.fill.alpha));
    cairo_show_glyphs(cr_, placed.data(), static_cast<int>(count));
    cairo_restore(cr_);
    check("drawColorGlyphs");
}

void BitmapContext::drawImage(const Image& image, const Rect& rect) {
    const Rect r = rect.standardized();
    // Standardizing first lets a rect with negative sides draw normally. Empty rects have to stop
    // here, because the sides are divisors further down.
    if (state_.degenerate || r.isEmpty() || r.isInfinite()) return;
    const cv::Mat pixels = image.uprightMat();
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.cols, pixels.rows);
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) {
        // An error surface is released like any other, before the exception leaves.
        cairo_surface_destroy(source);
        throw std::invalid_argument("BitmapContext::drawImage: image too large to draw");
    }
    convertBitmapToCairo(pixels.data, pixels.step[0], image.format(), cairo_image_surface_get_data(source),
                         cairo_image_surface_get_stride(source), pixels.cols, pixels.rows);
    cairo_surface_mark_dirty(source);

    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    // The pattern matrix maps user space to image pixels.
    const double sx = pixels.cols / r.width(), sy = pixels.rows / r.height();
    cairo_matrix_t m;
    // A 100 x 50 image drawn into a 200 x 100 rect at (10, 20) has sx = sy = 0.5 and offsets -5
    // and -10. The rect's corner (10, 20) then maps to pixel (0, 0), and the opposite corner (210,
    // 120) to (100, 50).
    cairo_matrix_init(&m, sx, 0, 0, sy, -r.minX() * sx, -r.minY() * sy);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, filterFor(state_.interpolation));
    // Edge pixels repeat outward so that filtering does not fade the image's border.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);

    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
    // The repeated edge pixels reach without limit, so this clip is what confines the image to its
    // rect.
    cairo_clip(cr_);
    paintPattern(pattern);
    cairo_restore(cr_);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(source);
    // Comes after the clean-up, so that an exception leaks neither pattern nor surface.
    check("drawImage");
}

// Takes ownership of the pattern and releases it even when nothing is drawn, so callers can create
// it in the argument list. The gradient fills the whole clip area.
void BitmapContext::drawGradient(cairo_pattern_t* pattern, const Gradient& gradient, unsigned options) {
    const auto& stops = gradient.stops();
    if (!state_.degenerate && !stops.empty()) {
        auto add = [&](double location, const Color& c) {
            cairo_pattern_add_color_stop_rgba(pattern, location, c.red, c.green, c.blue, c.alpha);
        };
        // Cairo can only extend both ends or neither; a clear stop at the same location as an end
        // colour stops the extension on that side with a hard edge.
        if (!(options & GradientDrawsBeforeStartLocation)) add(0, Color::clear());
        // Cairo keeps stops at equal locations in the order they were added, so clear must come
        // first at 0 and last at 1. With no options, a single red stop at 0.5 becomes clear and
        // red at 0, red at 0.5, then red and clear at 1. The stops must be in ascending order, as
        // the first and last supply the end colours.
        add(0, stops.front().color);
        for (const auto& s : stops) add(s.location, s.color);
        add(1, stops.back().color);
        if (!(options & GradientDrawsAfterEndLocation)) add(1, Color::clear());
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        paintPattern(pattern);
    }
    cairo_pattern_destroy(pattern);
    check("drawGradient");
}

void BitmapContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options) {
    drawGradient(cairo_pattern_create_linear(start.x, start.y, end.x, end.y), gradient, options);
}

void BitmapContext::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                                       double endRadius, unsigned options) {
    // Tested before the pattern exists, so there is nothing to release when this throws.
    if (startRadius < 0 || endRadius < 0)
        throw std::invalid_argument("BitmapContext::drawRadialGradient: negative radius");
    drawGradient(
        cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius),
        gradient, options);
}

void BitmapContext::beginTransparencyLayer() {
    // The outer state is saved before the reset below, because its alpha and blend mode are needed
    // when the layer is composited.
    saved_.push_back({state_, true});
    // Drawing now goes to a temporary surface. Cairo also saves its own state here, so clip and
    // line settings changed inside the layer end with it.
    cairo_push_group(cr_);
    // Shapes are drawn at full strength inside the layer and fade together at the end. With an
    // outer alpha of 0.5, two overlapping opaque shapes show no darker overlap.
    state_.alpha = 1;
    state_.blend = BlendMode::Normal;
}

void BitmapContext::endTransparencyLayer() {
    if (saved_.empty() || !saved_.back().layer)
        throw std::logic_error("BitmapContext::endTransparencyLayer without a matching beginTransparencyLayer");
    cairo_pattern_t* layer = cairo_pop_group(cr_);
    // Must come before paintPattern, which reads the outer alpha and blend mode from state_.
    state_ = saved_.back().state;
    saved_.pop_back();
    paintPattern(layer);
    cairo_pattern_destroy(layer);
    check("endTransparencyLayer");
}

}  // namespace pf
