#include "platform/ui/render/LayerRenderer.h"

#include <cairo.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "platform/graphics/BitmapContext.h"
#include "platform/ui/render/Layer.h"

namespace pf {

namespace {

// Bitmaps larger than this on a side are cut down to the part around the bounds.
constexpr double kMaxSide = 8192;

bool visible(const Color& c) {
    return c.alpha > 0;
}

bool hasShadow(const Layer& l) {
    return l.shadowOpacity() > 0 && visible(l.shadowColor()) && !l.masksToBounds();
}

bool hasBorder(const Layer& l) {
    return l.borderWidth() > 0 && visible(l.borderColor());
}

bool hasBackground(const Layer& l) {
    return l.backgroundColor() && visible(*l.backgroundColor());
}

// The extent of background, contents, own drawing and class content (no shadow, no border).
Rect bodyExtent(const Layer& l) {
    Rect r = Rect::null();
    const Rect b = l.bounds();
    if (hasBackground(l)) r = r.unionWith(b);
    if (l.drawsContent()) r = r.unionWith(l.masksToBounds() ? b : l.drawingExtent());
    if (l.contents()) {
        const Rect c = LayerRenderer::contentsRect(l);
        r = r.unionWith(l.masksToBounds() ? c.intersection(b) : c);
    }
    if (l.hasOwnContent()) {
        const Rect c = l.ownContentExtent();
        r = r.unionWith(l.masksToBounds() ? c.intersection(b) : c);
    }
    return r;
}

Rect shadowCaster(const Layer& l) {
    if (l.shadowPath()) return l.shadowPath()->boundingBox();
    Rect r = bodyExtent(l);
    if (hasBorder(l)) r = r.unionWith(l.bounds());
    return r;
}

// The contents image, each of its stretchable parts drawn over its own rect.
void drawContentsImage(const Layer& l, BitmapContext& ctx) {
    const auto slices = LayerRenderer::contentsSlices(l);
    if (slices.size() == 1 && slices.front().source == Rect::make(0, 0, 1, 1)) {
        ctx.drawImage(*l.contents(), slices.front().destination);
        return;
    }
    const cv::Mat upright = l.contents()->uprightMat();
    for (const auto& slice : slices) {
        // At least one pixel of source: a centre of no width stretches the column at its place.
        const int x0 = std::clamp(int(std::floor(slice.source.minX() * upright.cols + 1e-9)), 0, upright.cols - 1);
        const int y0 = std::clamp(int(std::floor(slice.source.minY() * upright.rows + 1e-9)), 0, upright.rows - 1);
        const int x1 = std::clamp(int(std::ceil(slice.source.maxX() * upright.cols - 1e-9)), x0 + 1, upright.cols);
        const int y1 = std::clamp(int(std::ceil(slice.source.maxY() * upright.rows - 1e-9)), y0 + 1, upright.rows);
        auto part = Image::withMat(upright(cv::Rect(x0, y0, x1 - x0, y1 - y0)));
        if (part) ctx.drawImage(**part, slice.destination);
    }
}

void drawBody(Layer& l, BitmapContext& ctx) {
    const Path rounded = LayerRenderer::roundedBounds(l);
    if (hasBackground(l)) {
        ctx.setFillColor(*l.backgroundColor());
        ctx.fillPath(rounded);
    }
    if (l.contents()) {
        ctx.saveGState();
        if (l.masksToBounds()) ctx.clip(rounded);
        drawContentsImage(l, ctx);
        ctx.restoreGState();
    }
    if (l.drawsContent()) {
        ctx.saveGState();
        if (l.masksToBounds())
            ctx.clip(rounded);
        else
            ctx.clipToRect(l.drawingExtent());
        ctx.setFillColor(Color::black());
        ctx.setStrokeColor(Color::black());
        ctx.setLineWidth(1);
        l.drawInContext(ctx);
        ctx.restoreGState();
        l.clearNeedsDisplay();
    }
    if (l.hasOwnContent()) {
        ctx.saveGState();
        if (l.masksToBounds()) ctx.clip(rounded);
        l.drawOwnContent(ctx);
        ctx.restoreGState();
    }
}

void drawBorder(const Layer& l, BitmapContext& ctx) {
    if (!hasBorder(l)) return;
    const Rect b = l.bounds();
    const double w = std::min({l.borderWidth(), b.width() / 2, b.height() / 2});
    Path ring = LayerRenderer::roundedBounds(l);
    const double inner = std::max(0.0, l.cornerRadius() - w);
    ring.addRoundedRect(b.insetBy(w, w), inner, inner);
    ctx.setFillColor(l.borderColor());
    ctx.fillPath(ring, FillRule::EvenOdd);
}

// The shadow is blurred in device space: the caster is drawn into a scratch bitmap with the
// context's transform, its alpha blurred and shifted, and painted as a mask in the shadow colour.
void drawShadow(Layer& l, BitmapContext& ctx) {
    const AffineTransform ctm = ctx.ctm();
    const double det = std::fabs(ctm.determinant());
    if (det == 0 || !std::isfinite(det)) return;
    const Rect caster = shadowCaster(l);
    if (caster.isEmpty()) return;
    const double sigma = l.shadowRadius() / 2 * std::sqrt(det);
    const double margin = std::ceil(3 * sigma) + 1;
    const Size offset = ctm.applyToSize(l.shadowOffset());
    const Rect device = Rect::make(0, 0, ctx.width(), ctx.height());
    // Only the part of the caster whose shadow can land on the bitmap.
    const Rect dest = ctm.applyToRect(caster).insetBy(-margin, -margin).offsetBy(offset.width, offset.height);
    const Rect visibleDest = dest.intersection(device.insetBy(-1, -1));
    if (visibleDest.isEmpty()) return;
    const Rect source = visibleDest.offsetBy(-offset.width, -offset.height).insetBy(-margin, -margin).integral();
    const int w = int(source.width()), h = int(source.height());
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return;

    auto scratch = BitmapContext::makeDirect(w, h);
    if (!scratch) return;
    BitmapContext& s = **scratch;
    s.setCTM(ctm.concatenating(AffineTransform::makeTranslation(-source.minX(), -source.minY())));
    if (l.shadowPath()) {
        s.setFillColor(Color::black());
        s.fillPath(*l.shadowPath());
    } else {
        drawBody(l, s);
        drawBorder(l, s);
    }
    cairo_surface_t* target = cairo_get_target(s.cairo());
    cairo_surface_flush(target);
    const cv::Mat argb(h, w, CV_8UC4, cairo_image_surface_get_data(target),
                       std::size_t(cairo_image_surface_get_stride(target)));

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_surface_flush(mask);
    cv::Mat alpha(h, w, CV_8UC1, cairo_image_surface_get_data(mask), std::size_t(cairo_image_surface_get_stride(mask)));
    // Cairo's ARGB32 keeps alpha in the top byte of a native-endian word.
    const int alphaByte = (std::endian::native == std::endian::little) ? 3 : 0;
    cv::extractChannel(argb, alpha, alphaByte);
    if (sigma > 0) cv::GaussianBlur(alpha, alpha, cv::Size(0, 0), sigma, sigma, cv::BORDER_CONSTANT);
    cairo_surface_mark_dirty(mask);

    cairo_t* cr = ctx.cairo();
    const Color& c = l.shadowColor();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * l.shadowOpacity());
    cairo_mask_surface(cr, mask, source.minX() + offset.width, source.minY() + offset.height);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

// Device pixels that the layer and its sublayers can touch when drawn with `ctm` as the layer's
// user space: their own content, their shadows grown by the blur's reach, and a margin for
// anti-aliasing and filtering. Null when nothing shows.
Rect treeDeviceReach(const Layer& l, const AffineTransform& ctm) {
    if (l.isHidden() || l.opacity() <= 0) return Rect::null();
    Rect r = Rect::null();
    const Rect own = LayerRenderer::extent(l, LayerRenderer::Part::All);
    if (!own.isNull()) r = ctm.applyToRect(own);
    if (hasShadow(l)) {
        const Rect caster = shadowCaster(l);
        if (!caster.isNull()) {
            const double det = std::fabs(ctm.determinant());
            const double sigma = l.shadowRadius() / 2 * std::sqrt(det);
            const double reach = std::ceil(3 * sigma) + 2;
            const Size offset = ctm.applyToSize(l.shadowOffset());
            r = r.unionWith(ctm.applyToRect(caster).offsetBy(offset.width, offset.height).insetBy(-reach, -reach));
        }
    }
    Rect below = Rect::null();
    for (const auto& child : l.sublayers())
        below = below.unionWith(treeDeviceReach(*child, child->transformToSuperlayer().concatenating(ctm)));
    if (!below.isNull() && l.masksToBounds()) below = below.intersection(ctm.applyToRect(l.bounds()).insetBy(-2, -2));
    r = r.unionWith(below);
    return r.isNull() ? r : r.insetBy(-2, -2);
}

// Device pixels that drawing the layer's tree with `ctm` can paint: as treeDeviceReach, and also
// the shadows that trees cast of everything they draw. Null when nothing shows.
Rect treeDevicePaint(const Layer& l, const AffineTransform& ctm) {
    if (l.isHidden() || l.opacity() <= 0) return Rect::null();
    Rect r = Rect::null();
    const Rect own = LayerRenderer::extent(l, LayerRenderer::Part::All);
    if (!own.isNull()) r = ctm.applyToRect(own);
    Rect below = Rect::null();
    for (const auto& child : l.sublayers())
        below = below.unionWith(treeDevicePaint(*child, child->transformToSuperlayer().concatenating(ctm)));
    if (!below.isNull() && l.masksToBounds()) below = below.intersection(ctm.applyToRect(l.bounds()).insetBy(-2, -2));
    r = r.unionWith(below);
    if (hasShadow(l)) {
        // A tree's shadow is cast by all it draws, a lone layer's by its caster.
        const bool treeShadow = !l.shadowPath() && !l.sublayers().empty();
        const Rect caster = treeShadow ? r : ctm.applyToRect(shadowCaster(l));
        if (!caster.isNull()) {
            const double sigma = l.shadowRadius() / 2 * std::sqrt(std::fabs(ctm.determinant()));
            const double reach = std::ceil(3 * sigma) + 2;
            const Size offset = ctm.applyToSize(l.shadowOffset());
            r = r.unionWith(caster.offsetBy(offset.width, offset.height).insetBy(-reach, -reach));
        }
    }
    return r.isNull() ? r : r.insetBy(-2, -2);
}

// Clips to the device pixels that drawing the layer's tree can paint, so that a group pushed next
// is a surface of that size (Cairo sizes a group to the clip) rather than of the whole target,
// which a large target pays for in allocating, clearing and compositing with every tree. No clip
// where the extent is unknown.
void clipToTreeReach(const Layer& l, BitmapContext& ctx) {
    const Rect reach = treeDevicePaint(l, ctx.ctm());
    if (reach.isNull()) return;
    const Rect limit = Rect::make(-1, -1, ctx.width() + 2, ctx.height() + 2);
    const Rect area = reach.intersection(limit).integral();
    if (area.isNull() || !std::isfinite(area.minX()) || !std::isfinite(area.maxX()) ||
        !std::isfinite(area.minY()) || !std::isfinite(area.maxY()))
        return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, area.minX(), area.minY(), area.width(), area.height());
    cairo_restore(cr);
    cairo_clip(cr);
}

// A whole tree's shadow: the alpha of what the layer and its sublayers drew (the group `drawn`,
// lined up with the context's current user space), blurred in device space, shifted, and painted
// in the shadow colour under that drawing. The group holds nothing outside `groupArea` (device
// pixels, within the target), so the mask covers that area grown by the blur's reach only.
void drawTreeShadow(const Layer& l, BitmapContext& ctx, cairo_pattern_t* drawn, const cv::Rect& groupArea) {
    const AffineTransform ctm = ctx.ctm();
    const double det = std::fabs(ctm.determinant());
    if (det == 0 || !std::isfinite(det)) return;
    const cv::Rect target(0, 0, ctx.width(), ctx.height());
    if (target.empty() || groupArea.empty()) return;
    const double sigma = l.shadowRadius() / 2 * std::sqrt(det);
    const int margin = sigma > 0 ? int(std::ceil(3 * sigma)) + 1 : 0;
    const cv::Rect maskArea =
        cv::Rect(groupArea.x - margin, groupArea.y - margin, groupArea.width + 2 * margin,
                 groupArea.height + 2 * margin) &
        target;
    if (maskArea.empty()) return;
    const int w = maskArea.width, h = maskArea.height;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t* m = cairo_create(mask);
    cairo_matrix_t matrix;
    cairo_get_matrix(ctx.cairo(), &matrix);
    cairo_translate(m, -maskArea.x, -maskArea.y);
    cairo_transform(m, &matrix);
    cairo_set_source(m, drawn);
    cairo_paint(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);

    cv::Mat alpha(h, w, CV_8UC1, cairo_image_surface_get_data(mask), std::size_t(cairo_image_surface_get_stride(mask)));
    const cv::Rect drawnRect = cv::boundingRect(alpha);
    if (drawnRect.empty()) {
        cairo_surface_destroy(mask);
        return;
    }
    if (sigma > 0) {
        // Only around what was drawn, as far as the target reaches; the rest of the mask stays
        // clear, and the target's edges blur as if clear beyond them.
        const cv::Rect area = (cv::Rect(drawnRect.x + maskArea.x - margin, drawnRect.y + maskArea.y - margin,
                                        drawnRect.width + 2 * margin, drawnRect.height + 2 * margin) &
                               target) -
                              maskArea.tl();
        cv::Mat part = alpha(area);
        cv::GaussianBlur(part, part, cv::Size(0, 0), sigma, sigma, cv::BORDER_CONSTANT);
    }
    cairo_surface_mark_dirty(mask);

    const Size offset = ctm.applyToSize(l.shadowOffset());
    cairo_t* cr = ctx.cairo();
    const Color& c = l.shadowColor();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * l.shadowOpacity());
    cairo_mask_surface(cr, mask, maskArea.x + offset.width, maskArea.y + offset.height);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

}  // namespace

Path LayerRenderer::roundedBounds(const Layer& l) {
    const double r = l.cornerRadius();
    return r > 0 ? Path::withRoundedRect(l.bounds(), r, r) : Path::withRect(l.bounds());
}

Rect LayerRenderer::contentsRect(const Layer& l) {
    const Rect b = l.bounds().standardized();
    const auto& image = l.contents();
    if (!image) return b;
    const Size natural = image->size();
    const double ratio = image->scale() / l.contentsScale();
    const double sw = natural.width * ratio, sh = natural.height * ratio;
    const auto at = [&](double fx, double fy, double w, double h) {
        return Rect::make(b.minX() + (b.width() - w) * fx, b.minY() + (b.height() - h) * fy, w, h);
    };
    switch (l.contentsGravity()) {
        case ContentsGravity::Resize:
            return b;
        case ContentsGravity::ResizeAspect:
        case ContentsGravity::ResizeAspectFill: {
            if (sw <= 0 || sh <= 0) return b;
            const double fx = b.width() / sw, fy = b.height() / sh;
            const double f = l.contentsGravity() == ContentsGravity::ResizeAspect ? std::min(fx, fy) : std::max(fx, fy);
            return at(0.5, 0.5, sw * f, sh * f);
        }
        case ContentsGravity::Center:
            return at(0.5, 0.5, sw, sh);
        case ContentsGravity::Top:
            return at(0.5, 0, sw, sh);
        case ContentsGravity::Bottom:
            return at(0.5, 1, sw, sh);
        case ContentsGravity::Left:
            return at(0, 0.5, sw, sh);
        case ContentsGravity::Right:
            return at(1, 0.5, sw, sh);
        case ContentsGravity::TopLeft:
            return at(0, 0, sw, sh);
        case ContentsGravity::TopRight:
            return at(1, 0, sw, sh);
        case ContentsGravity::BottomLeft:
            return at(0, 1, sw, sh);
        case ContentsGravity::BottomRight:
            return at(1, 1, sw, sh);
    }
    return b;
}

std::vector<LayerRenderer::ContentsSlice> LayerRenderer::contentsSlices(const Layer& l) {
    std::vector<ContentsSlice> slices;
    const Rect placed = contentsRect(l);
    const Rect unit = Rect::make(0, 0, 1, 1);
    const Rect c = l.contentsCenter();
    if (placed.isEmpty()) return slices;
    if (c == unit || !l.contents()) {
        slices.push_back({placed, unit});
        return slices;
    }
    const Size natural = l.contents()->size();
    const double ratio = l.contents()->scale() / l.contentsScale();
    // The caps keep their size in points, shrunk together when the rect is smaller than they are.
    const auto edges = [](double from, double length, double imageLength, double c0, double c1) {
        double before = c0 * imageLength, after = (1 - c1) * imageLength;
        if (before + after > length && before + after > 0) {
            const double f = length / (before + after);
            before *= f;
            after *= f;
        }
        return std::array<double, 4>{from, from + before, from + length - after, from + length};
    };
    const auto xs = edges(placed.minX(), placed.width(), natural.width * ratio, c.minX(), c.maxX());
    const auto ys = edges(placed.minY(), placed.height(), natural.height * ratio, c.minY(), c.maxY());
    const std::array<double, 4> us = {0, c.minX(), c.maxX(), 1}, vs = {0, c.minY(), c.maxY(), 1};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const Rect destination =
                Rect::make(xs[std::size_t(i)], ys[std::size_t(j)], xs[std::size_t(i + 1)] - xs[std::size_t(i)],
                           ys[std::size_t(j + 1)] - ys[std::size_t(j)]);
            if (destination.width() <= 0 || destination.height() <= 0) continue;
            slices.push_back({destination, Rect::make(us[std::size_t(i)], vs[std::size_t(j)],
                                                      us[std::size_t(i + 1)] - us[std::size_t(i)],
                                                      vs[std::size_t(j + 1)] - vs[std::size_t(j)])});
        }
    }
    return slices;
}

bool LayerRenderer::isPlainBackground(const Layer& l) {
    return hasBackground(l) && l.cornerRadius() == 0 && !hasBorder(l) && !hasShadow(l) && !l.contents() &&
           !l.drawsContent() && !l.hasOwnContent();
}

bool LayerRenderer::drawsContentsApart(const Layer& l) {
    return l.contents() && !hasShadow(l) && !l.drawsContent() && !l.hasOwnContent();
}

Rect LayerRenderer::extent(const Layer& l, Part part) {
    Rect r = Rect::null();
    if (part == Part::Background) return hasBackground(l) ? l.bounds() : r;
    if (part != Part::Border) {
        r = bodyExtent(l);
        if (hasShadow(l)) {
            const Rect caster = shadowCaster(l);
            if (!caster.isEmpty()) {
                const double reach = std::ceil(1.5 * l.shadowRadius()) + 1;
                r = r.unionWith(
                    caster.offsetBy(l.shadowOffset().width, l.shadowOffset().height).insetBy(-reach, -reach));
            }
        }
    }
    if ((part == Part::Border || part == Part::All) && hasBorder(l)) r = r.unionWith(l.bounds());
    return r;
}

bool LayerRenderer::isEmpty(const Layer& l, Part part) {
    return extent(l, part).isEmpty();
}

void LayerRenderer::drawContent(Layer& l, BitmapContext& ctx, Part part) {
    if (part == Part::Background) {
        if (hasBackground(l)) {
            ctx.setFillColor(*l.backgroundColor());
            ctx.fillPath(roundedBounds(l));
        }
        return;
    }
    if (part != Part::Border) {
        if (hasShadow(l)) drawShadow(l, ctx);
        drawBody(l, ctx);
    }
    if (part != Part::Below) drawBorder(l, ctx);
}

std::optional<LayerBitmap> LayerRenderer::render(Layer& l, double scale, Part part) {
    Rect r = extent(l, part);
    if (r.isEmpty() || scale <= 0) return std::nullopt;
    // Keep huge extents (far-reaching paths) to the area around the bounds.
    const double limit = kMaxSide / scale;
    if (r.width() > limit || r.height() > limit) {
        const Rect b = l.bounds();
        r = r.intersection(Rect::make(b.midX() - limit / 2, b.midY() - limit / 2, limit, limit));
        if (r.isEmpty()) return std::nullopt;
    }
    const double x0 = std::floor(r.minX() * scale), y0 = std::floor(r.minY() * scale);
    const double x1 = std::ceil(r.maxX() * scale), y1 = std::ceil(r.maxY() * scale);
    const int w = int(x1 - x0), h = int(y1 - y0);
    if (w <= 0 || h <= 0) return std::nullopt;
    // Drawn straight into Cairo's words, which the compositor uploads as they are.
    auto made = BitmapContext::makeDirect(w, h);
    if (!made) return std::nullopt;
    BitmapContext& ctx = **made;
    ctx.setCTM(AffineTransform::makeScale(scale, scale).concatenating(AffineTransform::makeTranslation(-x0, -y0)));
    drawContent(l, ctx, part);
    ctx.flush();

    LayerBitmap out;
    out.surface = *made;
    out.pixels = cv::Mat(h, w, CV_8UC4, ctx.data(), ctx.bytesPerRow());
    out.rect = Rect::make(x0 / scale, y0 / scale, w / scale, h / scale);
    out.scale = scale;
    return out;
}

void LayerRenderer::renderInContext(Layer& root, BitmapContext& ctx) {
    struct Walk {
        static void layer(Layer& l, BitmapContext& ctx, bool isRoot) {
            if (l.isHidden() || l.opacity() <= 0) return;
            ctx.saveGState();
            if (!isRoot) ctx.concatCTM(l.transformToSuperlayer());
            const bool group = l.opacity() < 1;
            if (group) {
                // Undone by the restore at the end of the layer.
                clipToTreeReach(l, ctx);
                ctx.setAlpha(l.opacity());
                ctx.beginTransparencyLayer();
            }
            // A masked layer is drawn into a group of its own, then shown through its mask's alpha.
            cairo_t* cr = ctx.cairo();
            const auto mask = l.mask();
            if (mask) cairo_push_group(cr);
            // A shadow is cast by everything the layer shows, its sublayers included (unless a
            // shadow path says otherwise): the tree is drawn as a group first, its shadow under it.
            const bool treeShadow = hasShadow(l) && !l.shadowPath() && !l.sublayers().empty();
            // The group and the shadow's mask cover only the pixels the tree can reach.
            cv::Rect groupArea;
            if (treeShadow) {
                const cv::Rect target(0, 0, ctx.width(), ctx.height());
                const Rect reach = treeDeviceReach(l, ctx.ctm());
                const Rect limit = Rect::make(-1, -1, target.width + 2, target.height + 2);
                const Rect area = reach.isNull() ? reach : reach.intersection(limit).integral();
                const bool finite = std::isfinite(area.minX()) && std::isfinite(area.maxX()) &&
                                    std::isfinite(area.minY()) && std::isfinite(area.maxY());
                if (area.isNull() || area.isEmpty())
                    groupArea = cv::Rect();
                else if (!finite)
                    groupArea = target;
                else
                    groupArea = cv::Rect(int(area.minX()), int(area.minY()), int(area.width()), int(area.height())) &
                                target;
                // Undone once the group is drawn.
                cairo_save(cr);
                cairo_save(cr);
                cairo_identity_matrix(cr);
                cairo_rectangle(cr, groupArea.x, groupArea.y, groupArea.width, groupArea.height);
                cairo_restore(cr);
                cairo_clip(cr);
                cairo_push_group(cr);
                drawBody(l, ctx);
            } else {
                drawContent(l, ctx, Part::Below);
            }
            if (!l.sublayers().empty()) {
                ctx.saveGState();
                if (l.masksToBounds()) ctx.clip(roundedBounds(l));
                const auto children = l.sublayers();
                for (const auto& child : children) layer(*child, ctx, false);
                ctx.restoreGState();
            }
            drawContent(l, ctx, Part::Border);
            if (treeShadow) {
                cairo_pattern_t* drawn = cairo_pop_group(cr);
                cairo_restore(cr);
                drawTreeShadow(l, ctx, drawn, groupArea);
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_set_source(cr, drawn);
                cairo_paint(cr);
                cairo_restore(cr);
                cairo_pattern_destroy(drawn);
            }
            if (mask) {
                cairo_pattern_t* drawn = cairo_pop_group(cr);
                cairo_push_group(cr);
                layer(*mask, ctx, false);
                cairo_pattern_t* alpha = cairo_pop_group(cr);
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                cairo_set_source(cr, drawn);
                cairo_mask(cr, alpha);
                cairo_restore(cr);
                cairo_pattern_destroy(alpha);
                cairo_pattern_destroy(drawn);
            }
            if (group) ctx.endTransparencyLayer();
            ctx.restoreGState();
        }
    };
    // The whole tree as one group, so that the context's own alpha applies to it as a whole and
    // the shadows' direct Cairo painting sees an alpha of 1; the group covers only what the tree
    // can reach.
    ctx.saveGState();
    clipToTreeReach(root, ctx);
    ctx.beginTransparencyLayer();
    Walk::layer(root, ctx, true);
    ctx.endTransparencyLayer();
    ctx.restoreGState();
}

}  // namespace pf
