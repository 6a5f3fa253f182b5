/*
 * Draws the small pictures that feature items show, such as stickers, fonts, crop ratios, borders,
 * brushes and blend modes. subjectOf() turns an item's value into a Subject, whose kind picks one
 * of the drawing functions in pictureForItem(). Those either draw vector shapes through drawn() or
 * compose pixels from the kept bundle squares with blendOver() and roundedPicture(). Results go
 * into a map keyed by subject, title, size and screen scale. prepareBundleImagesOfFeature() can be
 * called beforehand: it collects the image names that the same subjects will need and has them
 * read in the background.
 */
#include "app/icons/QVItemPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string_view>
#include <tuple>
#include <utility>

#include "MVKit/MVBundle.h"
#include "MVKit/MVEnumRegistry.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVQuad.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/icons/QVItemPictureSources.h"
#include "app/features/artistic/QVPaintingStylizationModel.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "app/features/compose/border/QVBorderModel.h"
#include "app/features/compose/collage/QVCollageGridWrapModel.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SVGReader.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/TextLayout.h"

namespace {
namespace item_pictures {

// What a picture shows: its kind, and the resource or parameter it is drawn from.
struct Subject {
    // One of the words that pictureForItem() compares with. A new kind needs a branch there, and
    // one in bundleImagesOf() if it uses bundle images.
    std::string kind;
    std::string resource;
    // The item's model value where the drawing needs more than the resource name.
    pf::Value value;
    // Set for fonts alone, whose picture is this text. key() leaves it out, and pictureForItem()
    // adds it to its own cache key.
    std::string title;
    std::string key() const { return kind + ":" + resource; }
};

// The light and dark greys the drawings use on the toolbar's dark ground.
const pf::Color kLight = pf::Color::grey(0.86);
const pf::Color kPaper = pf::Color::grey(0.92);
const pf::Color kDarkPaper = pf::Color::grey(0.28);
const pf::Color kFrameColour = pf::Color::rgba(0.96, 0.94, 0.89);

// The bundle images' kept squares, and a square of one at `side` pixels.
cv::Mat squareOf(const cv::Mat& rgba, int side) {
    return QVItemPictureSources::squareOf(rgba, side);
}

// The result shares its pixels with the kept square. Read it or resize it into a new matrix, but
// do not draw into it.
cv::Mat keptBundleSquare(const std::string& name) {
    return QVItemPictureSources::shared().keptSquare(QVItemPictureSources::imageLoader(), name);
}

// A bundle image's middle square at `side` pixels, from its kept square.
cv::Mat bundleSquare(const std::string& name, int side) {
    return QVItemPictureSources::shared().square(name, side);
}

// Named in one place because it is both drawn by samplePhoto() and read ahead through
// bundleImagesOf().
constexpr const char* kSamplePhotoName = "DemoPhoto1.jpg";

// The small photo that frames, borders and patterns are shown on.
cv::Mat samplePhoto(int side) {
    return bundleSquare(kSamplePhotoName, side);
}

// Straight RGBA pixels as an image at the scale.
std::shared_ptr<pf::Image> imageFromRGBA(const cv::Mat& rgba, double scale) {
    auto image = pf::Image::withMat(rgba, scale);
    if (!image) {
        MVLogError("Item picture: %s", image.error().description().c_str());
        return nullptr;
    }
    return image.value();
}

// Draws with Cairo over transparent pixels in points (the context scaled to the screen).
std::shared_ptr<pf::Image> drawn(pf::Size size, double scale,
                                 const std::function<void(pf::BitmapContext&, pf::Size)>& draw) {
    // Rounded up so that a fraction of a pixel is not cut off, and at least 1 so that the matrix
    // is not empty.
    const int width = std::max(1, int(std::ceil(size.width * scale)));
    const int height = std::max(1, int(std::ceil(size.height * scale)));
    cv::Mat pixels(height, width, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    {
        // The context draws into the memory of `pixels`. It is flushed and then ends with this
        // scope, before the pixels are made into an image.
        auto context = pf::BitmapContext::withMat(pixels);
        if (!context) {
            MVLogError("Item picture: %s", context.error().description().c_str());
            return nullptr;
        }
        (*context)->scaleCTM(scale, scale);
        draw(**context, size);
        (*context)->flush();
    }
    return imageFromRGBA(pixels, scale);
}

// Pastes straight RGBA `top` over `base` (same size) where `coverage` (0...1) says.
void blendOver(cv::Mat& base, const cv::Mat& top, const cv::Mat& coverage) {
    for (int y = 0; y < base.rows; ++y)
        for (int x = 0; x < base.cols; ++x) {
            // The mask and the top's own alpha multiply. A half-covered opaque 200 over an opaque
            // 100 gives a = 0.5 and oa = 1, hence 150. Over a transparent base the colour stays
            // 200 and only the alpha is halved. The matrices must be CV_8UC4, with a CV_32F
            // coverage, as at() does not convert.
            const float a = coverage.at<float>(y, x) * top.at<cv::Vec4b>(y, x)[3] / 255.f;
            cv::Vec4b& d = base.at<cv::Vec4b>(y, x);
            const cv::Vec4b& s = top.at<cv::Vec4b>(y, x);
            const float da = d[3] / 255.f, oa = a + da * (1 - a);
            // The colours are straight, so the weighted sum is divided by the resulting alpha;
            // where that is 0 the division is skipped and the pixel becomes black and transparent.
            for (int c = 0; c < 3; ++c)
                d[c] = oa > 0 ? cv::saturate_cast<uchar>((s[c] * a + d[c] * da * (1 - a)) / oa) : 0;
            d[3] = cv::saturate_cast<uchar>(oa * 255);
        }
}

// A rounded square mask (0...1) of the given side in pixels.
cv::Mat roundedMask(int side, double radius) {
    cv::Mat mask(side, side, CV_8U, cv::Scalar(0));
    const int r = std::max(1, int(radius));
    // Two crossing bands leave the four corners open, and the circles fill them. With side 100 and
    // radius 12 the upright band covers columns 12 to 87, and the circles are centred on 12 and
    // 87, so that they meet the bands without a gap.
    cv::rectangle(mask, cv::Rect(r, 0, side - 2 * r, side), cv::Scalar(255), cv::FILLED);
    cv::rectangle(mask, cv::Rect(0, r, side, side - 2 * r), cv::Scalar(255), cv::FILLED);
    for (const cv::Point c : {cv::Point(r, r), cv::Point(side - 1 - r, r), cv::Point(r, side - 1 - r),
                              cv::Point(side - 1 - r, side - 1 - r)})
        cv::circle(mask, c, r, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    cv::Mat out;
    mask.convertTo(out, CV_32F, 1 / 255.0);
    return out;
}

// The picture's square in pixels: the whole icon square, less a small margin.
struct Square {
    int canvas;  // the image's side in pixels
    int side;    // the drawing's side
    int origin;  // its offset from the image's edges
};
Square squareFor(pf::Size size, double scale, double inset = 0.08) {
    // The shorter side decides. A size of 44 by 44 points at scale 2 gives a canvas of 88 pixels,
    // a margin of round(7.04) = 7 and a drawing side of 74.
    const int canvas = std::max(1, int(std::ceil(std::min(size.width, size.height) * scale)));
    const int margin = int(std::round(canvas * inset));
    return {canvas, std::max(1, canvas - 2 * margin), margin};
}

// A picture square holding `content` (straight RGBA, side × side) with rounded corners.
std::shared_ptr<pf::Image> roundedPicture(const cv::Mat& content, const Square& square, double scale) {
    cv::Mat canvas(square.canvas, square.canvas, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    // A view into the canvas, not a copy: blending into it writes the canvas, and the margin
    // around it stays transparent.
    cv::Mat area = canvas(cv::Rect(square.origin, square.origin, square.side, square.side));
    blendOver(area, content, roundedMask(square.side, square.side * 0.12));
    return imageFromRGBA(canvas, scale);
}

cv::Vec4b rgbaOf(const pf::Color& c) {
    // Clamped before the conversion, so a component outside 0...1 ends at 0 or 255. A grey of 0.28
    // becomes 71.
    const auto ch = [](double v) { return cv::saturate_cast<uchar>(255 * std::clamp(v, 0.0, 1.0)); };
    return {ch(c.red), ch(c.green), ch(c.blue), ch(c.alpha)};
}

// --- The kinds

// A drawing whose ink is mostly dark (a black sticker) would vanish on the dark toolbar: it goes
// on a light rounded tile instead.
std::shared_ptr<pf::Image> onLightTileWhenDark(const std::shared_ptr<pf::Image>& picture, double scale) {
    const cv::Mat& pixels = picture->mat();
    double luma = 0, weight = 0;
    for (int y = 0; y < pixels.rows; ++y)
        for (int x = 0; x < pixels.cols; ++x) {
            // Each pixel counts by its alpha, so the transparent surroundings do not darken the
            // mean. Channels are in RGBA order.
            const cv::Vec4b p = pixels.at<cv::Vec4b>(y, x);
            const double a = p[3] / 255.0;
            luma += a * (0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) / 255.0;
            weight += a;
        }
    // An empty drawing has no weight and is returned as it is, which also avoids dividing by zero.
    // Pure blue has a luma of 0.11 and gets the tile; a middle grey of 0.5 does not.
    if (weight <= 0 || luma / weight >= 0.3) return picture;
    const int side = std::min(pixels.cols, pixels.rows);
    cv::Mat tile(pixels.rows, pixels.cols, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    cv::Mat square = tile(cv::Rect((pixels.cols - side) / 2, (pixels.rows - side) / 2, side, side));
    const cv::Mat paper(side, side, CV_8UC4, rgbaOf(kPaper));
    blendOver(square, paper, roundedMask(side, side * 0.14));
    // The paper is already on the tile, and the drawing goes over it at full coverage, so its own
    // alpha alone decides where paper shows.
    blendOver(tile, pixels, cv::Mat(pixels.size(), CV_32F, cv::Scalar(1)));
    return imageFromRGBA(tile, scale);
}

std::shared_ptr<pf::Image> stickerPicture(const Subject& subject, pf::Size size, double scale) {
    // A drawing that is missing or damaged is said, naming the file; the item shows no picture.
    auto document = mv_readDrawingResource(pf::Bundle::main(), subject.resource);
    if (!document) {
        mv_logRefusedResource(document.error());
        return nullptr;
    }
    pf::Rect box = document->viewBox;
    // Written as "not greater than zero" so that a NaN is refused as well. The scale below divides
    // by both sides.
    if (box.isNull() || !(box.width() > 0) || !(box.height() > 0)) return nullptr;
    auto picture = drawn(size, scale, [&](pf::BitmapContext& context, pf::Size canvas) {
        const double inset = canvas.width * 0.08;
        // The tighter of the two directions wins, which keeps the proportions. On a 44 by 44
        // canvas the inset is 3.52, and a box of 100 by 50 gets min(0.3696, 0.7392) = 0.3696.
        const double fit = std::min((canvas.width - 2 * inset) / box.width(), (canvas.height - 2 * inset) / box.height());
        // The order matters: the last transform acts on the drawing first. The view box's origin
        // is moved to zero, then the box is scaled, then centred on the canvas.
        context.translateCTM((canvas.width - box.width() * fit) / 2, (canvas.height - box.height() * fit) / 2);
        context.scaleCTM(fit, fit);
        context.translateCTM(-box.origin.x, -box.origin.y);
        // A std::function, captured by reference, so that the lambda can call itself for child
        // nodes. Opacity is handed down multiplied: 0.5 within 0.5 paints at 0.25. It applies to
        // single shapes, not to a finished group, so overlapping children show through one
        // another.
        std::function<void(const pf::SVGNode&, double)> draw = [&](const pf::SVGNode& node, double opacity) {
            opacity *= node.opacity;
            // Saved and restored around the node together with its children, so that they share
            // its translation and the next sibling starts from the parent's position.
            context.saveGState();
            context.translateCTM(node.translation.x, node.translation.y);
            if (node.kind == pf::SVGNode::Kind::Shape) {
                if (node.fill) {
                    pf::Color fill = *node.fill;
                    fill.alpha *= opacity;
                    context.setFillColor(fill);
                    context.fillPath(node.path, node.fillRule);
                }
                // Stroked after the fill, so that the inner half of the line is not covered by it.
                if (node.stroke && node.strokeWidth > 0) {
                    pf::Color stroke = *node.stroke;
                    stroke.alpha *= opacity;
                    context.setStrokeColor(stroke);
                    context.setLineWidth(node.strokeWidth);
                    context.setLineJoin(pf::LineJoin::Round);
                    context.setLineCap(pf::LineCap::Round);
                    context.strokePath(node.path);
                }
            }
            for (const auto& child : node.children) draw(child, opacity);
            context.restoreGState();
        };
        draw(document->root, 1);
    });
    return picture ? onLightTileWhenDark(picture, scale) : nullptr;
}

std::shared_ptr<pf::Image> fontPicture(const Subject& subject, pf::Size size, double scale) {
    const std::string text = subject.title.empty() ? std::string("Aa") : subject.title;
    pf::TextAttributes attributes;
    attributes.font = pf::Font::withName(subject.resource, 20);
    attributes.color = kLight;
    // Laid out at a trial size of 20 points to learn how much room the text takes; the real size
    // follows from that.
    pf::TextLayout measure(pf::AttributedString(text, attributes));
    const pf::Size natural = measure.size();
    if (!(natural.width > 0) || !(natural.height > 0)) return nullptr;
    // As large as fits the square's width, at most half its height.
    const double fit = std::min(size.width * 0.96 / natural.width, size.height * 0.5 / natural.height);
    attributes.font = pf::Font::withName(subject.resource, 20 * fit);
    pf::TextLayout layout(pf::AttributedString(text, attributes));
    return drawn(size, scale, [&](pf::BitmapContext& context, pf::Size canvas) {
        // Measured again rather than scaled from the trial, so the text is centred by its real
        // extent.
        const pf::Size s = layout.size();
        layout.draw(context, {(canvas.width - s.width) / 2, (canvas.height - s.height) / 2});
    });
}

// "16x9" → 16 / 9, "235x1" → 2.35; none for anything else ("Free").
std::optional<double> ratioFromName(const std::string& name) {
    const auto x = name.find('x');
    // Text must stand on both sides of the "x", so a name that starts or ends with its first "x"
    // gives none.
    if (x == std::string::npos || x == 0 || x + 1 >= name.size()) return std::nullopt;
    double w = std::atof(name.substr(0, x).c_str());
    const double h = std::atof(name.substr(x + 1).c_str());
    // atof() returns 0 for text that is not a number, so such names end here too, and h cannot be
    // 0 in the division.
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    if (name.substr(0, x) == "235") w = 2.35;
    return w / h;
}

std::shared_ptr<pf::Image> ratioPicture(const Subject& subject, pf::Size size, double scale) {
    const std::optional<double> ratio = ratioFromName(subject.resource);
    return drawn(size, scale, [&](pf::BitmapContext& context, pf::Size canvas) {
        const double room = std::min(canvas.width, canvas.height) * 0.8;
        const double r = ratio.value_or(1.0);
        // The longer side takes the whole room. On a 44-point canvas the room is 35.2, and 16x9
        // gives 35.2 by 19.8.
        const double w = r >= 1 ? room : room * r, h = r >= 1 ? room / r : room;
        const pf::Rect rect = pf::Rect::make((canvas.width - w) / 2, (canvas.height - h) / 2, w, h);
        const double line = std::max(1.0, canvas.width / 18);
        context.setLineWidth(line);
        context.setStrokeColor(kLight);
        if (ratio) {
            context.setFillColor(pf::Color::grey(0.86, 0.3));
            context.fillRect(rect);
            // Moved in by half the line, because a stroke straddles its path; its outer edge then
            // falls on the rectangle's.
            context.strokeRect(rect.insetBy(line / 2, line / 2));
        } else {
            // A free crop: four corner marks and a dashed outline between them.
            context.setLineDash(0, {line * 1.5, line * 1.5});
            context.strokeRect(rect.insetBy(line / 2, line / 2));
            // The dash has to be cleared, or the corner marks would be dashed as well.
            context.setLineDash(0, {});
            context.setLineWidth(line * 1.6);
            const double arm = room * 0.28;
            pf::Path corners;
            // Half of the thicker 1.6 line, for the same reason as above.
            const pf::Rect in = rect.insetBy(line * 0.8, line * 0.8);
            // The signs point from each corner into the rectangle. A mark runs from the end of one
            // arm over the corner to the end of the other, as a single line with a join at the
            // corner.
            for (const auto& [corner, dx, dy] :
                 {std::tuple{pf::Point{in.minX(), in.minY()}, 1.0, 1.0}, std::tuple{pf::Point{in.maxX(), in.minY()}, -1.0, 1.0},
                  std::tuple{pf::Point{in.minX(), in.maxY()}, 1.0, -1.0},
                  std::tuple{pf::Point{in.maxX(), in.maxY()}, -1.0, -1.0}}) {
                corners.moveTo({corner.x + dx * arm, corner.y});
                corners.lineTo(corner);
                corners.lineTo({corner.x, corner.y + dy * arm});
            }
            context.strokePath(corners);
        }
    });
}

std::shared_ptr<pf::Image> gridPicture(const Subject& subject, pf::Size size, double scale) {
    // The grid comes from the value, not from the resource, which serves as the key alone. A value
    // of another class or without a grid gives no picture.
    auto wrap = std::dynamic_pointer_cast<QVCollageGridWrapModel>(subject.value.asObject());
    if (!wrap || !wrap->gridModel()) return nullptr;
    const auto quads = wrap->gridModel()->normalizedContainingQuads();
    if (quads.empty()) return nullptr;
    return drawn(size, scale, [&](pf::BitmapContext& context, pf::Size canvas) {
        const double side = std::min(canvas.width, canvas.height) * 0.84;
        const pf::Point origin{(canvas.width - side) / 2, (canvas.height - side) / 2};
        pf::Path cells;
        for (const auto& quad : quads) {
            const auto& c = quad->corners();
            // The quads' corners are in fractions of the collage, so they are multiplied by the
            // side and moved to the centred square.
            cells.moveTo({origin.x + c[0].x * side, origin.y + c[0].y * side});
            for (int i = 1; i < 4; ++i) cells.lineTo({origin.x + c[i].x * side, origin.y + c[i].y * side});
            cells.closeSubpath();
        }
        context.setFillColor(pf::Color::grey(0.86, 0.35));
        // One path holds the cells of the whole grid, so a single fill and a single stroke paint
        // them alike.
        context.fillPath(cells);
        context.setStrokeColor(kLight);
        context.setLineWidth(std::max(1.0, canvas.width / 24));
        context.setLineJoin(pf::LineJoin::Round);
        context.strokePath(cells);
    });
}

// A photo inset in a ring of `ring` (straight RGBA, side × side), the ring `width` pixels wide.
cv::Mat photoInRing(const cv::Mat& ring, int side, int width) {
    // Cloned because the photo is written into the result, and the caller's ring must stay as it
    // was.
    cv::Mat out = ring.clone();
    // With side 74 and width 14 the photo gets 46 pixels. If nothing is left inside, or the photo
    // is missing, the plain ring is returned.
    const int inner = side - 2 * width;
    if (inner <= 0) return out;
    const cv::Mat photo = samplePhoto(inner);
    if (!photo.empty()) photo.copyTo(out(cv::Rect(width, width, inner, inner)));
    return out;
}

std::shared_ptr<pf::Image> patternPicture(const Subject& subject, pf::Size size, double scale) {
    const Square square = squareFor(size, scale);
    cv::Mat ring;
    if (subject.resource == "Solid") {
        ring = cv::Mat(square.side, square.side, CV_8UC4, rgbaOf(kFrameColour));
    } else {
        const bool repeated = subject.resource.ends_with("Repeated");
        // Removes the eight letters of "Repeated": the repeated pattern uses the same file as the
        // plain one, only laid two by two at half size.
        const std::string base = repeated ? subject.resource.substr(0, subject.resource.size() - 8) : subject.resource;
        const cv::Mat tile = keptBundleSquare("Pattern" + base + ".png");
        if (tile.empty()) return nullptr;
        if (repeated) {
            // The half is rounded up so that two of them cover an odd side: 75 gives 38, two make
            // 76, and the cut below takes 75. Rounded down they would make 74, and the cut would
            // reach outside.
            const cv::Mat half = squareOf(tile, (square.side + 1) / 2);
            cv::Mat row, both;
            cv::hconcat(half, half, row);
            cv::vconcat(row, row, both);
            ring = both(cv::Rect(0, 0, square.side, square.side)).clone();
        } else {
            ring = squareOf(tile, square.side);
        }
    }
    // The ring is a fifth of the side wide: 14 pixels for a side of 74.
    return roundedPicture(photoInRing(ring, square.side, std::max(2, square.side / 5)), square, scale);
}

// The mask file of a frame bundle ("QVFrameBundleHeart" → "HeartFrameMask").
std::string frameMaskName(const std::string& bundle) {
    return bundle == "Simple" ? "SimpleBaseMask" : bundle + "FrameMask";
}

std::shared_ptr<pf::Image> framePicture(const Subject& subject, pf::Size size, double scale) {
    const Square square = squareFor(size, scale);
    const cv::Mat mask = keptBundleSquare(frameMaskName(subject.resource) + ".png");
    // A freshly resized matrix, so the frame can be blended into it below without touching the
    // kept photo.
    cv::Mat photo = samplePhoto(square.side);
    if (mask.empty() || photo.empty()) return nullptr;
    // White in the mask is the frame, black the photo.
    cv::Mat grey, coverage;
    // The conversion needs four channels, which a grey mask has since keptSquare() widened it.
    cv::cvtColor(squareOf(mask, square.side), grey, cv::COLOR_RGBA2GRAY);
    grey.convertTo(coverage, CV_32F, 1 / 255.0);
    const cv::Mat frame(square.side, square.side, CV_8UC4, rgbaOf(kFrameColour));
    blendOver(photo, frame, coverage);
    return roundedPicture(photo, square, scale);
}

std::shared_ptr<pf::Image> borderPicture(const Subject& subject, pf::Size size, double scale) {
    auto border = std::dynamic_pointer_cast<QVBorderModel>(subject.value.asObject());
    if (!border) return nullptr;
    const Square square = squareFor(size, scale);
    const cv::Mat front = bundleSquare(border->frontTextureName(), square.side);
    const cv::Mat back = bundleSquare(border->backTextureName(), square.side);
    // The front texture is required; without a back texture the front shows in its place.
    if (front.empty()) return nullptr;
    const int outer = std::max(2, square.side / 7);
    cv::Mat picture = front.clone();
    const int inner = square.side - 2 * outer;
    // Taken from and pasted to the same rectangle, so the back texture keeps its position under
    // the frame.
    if (!back.empty() && inner > 0) back(cv::Rect(outer, outer, inner, inner)).copyTo(picture(cv::Rect(outer, outer, inner, inner)));
    // For a side of 74 the front is 10 pixels wide, and the photo starts at 10 + 4 = 14, which
    // leaves a strip of 4 pixels of the back texture around it.
    const int photoWidth = outer + std::max(1, square.side / 16);
    return roundedPicture(photoInRing(picture, square.side, photoWidth), square, scale);
}

std::shared_ptr<pf::Image> brushPicture(const Subject& subject, pf::Size size, double scale) {
    auto wrapper = std::dynamic_pointer_cast<QVBrushWrapperModel>(subject.value.asObject());
    auto brush = wrapper ? wrapper->brushModel() : nullptr;
    if (!brush) return nullptr;
    const MVVector4 intensity = brush->intensity();
    // A NaN in the first component marks a brush without a colour of its own, which is drawn in a
    // near-black ink.
    const bool hasColour = !std::isnan(intensity.x);
    const pf::Color ink =
        hasColour ? pf::Color::rgba(intensity.x, intensity.y, intensity.z, 1) : pf::Color::grey(0.1);
    const double luma = 0.3 * ink.red + 0.59 * ink.green + 0.11 * ink.blue;
    const std::string type = brush->brushType() ? brush->brushType()->name().value_or("") : std::string();
    auto round = std::dynamic_pointer_cast<QVRoundBrushModel>(brush);
    // A brush without a known hardness counts as 0.5, which is below the 0.6 tested further down,
    // so it gets the soft halo.
    const double hardness = round && round->hardness() ? *round->hardness() : 0.5;
    const double diameter = brush->baseDiameter().value_or(40);
    return drawn(size, scale, [&](pf::BitmapContext& context, pf::Size canvas) {
        const double side = std::min(canvas.width, canvas.height);
        const pf::Rect tile = pf::Rect::make((canvas.width - side) / 2 + side * 0.06, (canvas.height - side) / 2 + side * 0.06,
                                             side * 0.88, side * 0.88);
        // A paper that the stroke's colour shows on.
        context.setFillColor(luma < 0.5 ? kPaper : kDarkPaper);
        context.fillPath(pf::Path::withRoundedRect(tile, tile.width() * 0.14, tile.width() * 0.14));
        const double w = tile.width(), x0 = tile.minX(), y0 = tile.minY();
        // One full sine wave across the tile: t = 0 lies at mid height, t = 0.25 at 0.28 of the
        // height, t = 0.75 at 0.72, and t = 1 at mid height again.
        const auto at = [&](double t) {  // an S along the tile
            return pf::Point{x0 + w * (0.16 + 0.68 * t), y0 + w * (0.5 - 0.22 * std::sin(t * 2 * std::numbers::pi))};
        };
        // A diameter of 40 is the normal thickness. Beyond 60 it stays at 1.5 times that and below
        // 10 at a quarter, so that extreme brushes still fit the tile and can be seen.
        const double thickness = std::clamp(diameter / 40.0, 0.25, 1.5) * w * 0.14;
        context.setLineCap(pf::LineCap::Round);
        context.setLineJoin(pf::LineJoin::Round);
        const int steps = 48;
        // The curve is painted in short pieces so that width and colour can change along it. The
        // round caps overlap and hide the joints.
        auto strokeSegment = [&](double t0, double t1, double width, pf::Color colour) {
            pf::Path segment;
            segment.moveTo(at(t0));
            segment.lineTo(at(t1));
            context.setLineWidth(width);
            context.setStrokeColor(colour);
            context.strokePath(segment);
        };
        if (type.find("SingleTexture") != std::string::npos) {
            // Stamps along the stroke: small stars.
            for (int i = 0; i <= 5; ++i) {
                const pf::Point c = at(i / 5.0);
                const double r = thickness * 0.9;
                pf::Path star;
                for (int k = 0; k < 10; ++k) {
                    // Ten points, 36 degrees apart and starting at the top, alternate between the
                    // full radius and 0.45 of it, which makes a star with five tips.
                    const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
                    const double rr = k % 2 ? r * 0.45 : r;
                    const pf::Point p{c.x + rr * std::cos(a), c.y + rr * std::sin(a)};
                    if (k == 0)
                        star.moveTo(p);
                    else
                        star.lineTo(p);
                }
                star.closeSubpath();
                context.setFillColor(ink);
                context.fillPath(star);
            }
            // Stamped brushes end here, as stitched ones do below, and so get no halo.
            return;
        }
        if (type.find("Stitches") != std::string::npos) {
            // Twelve stitches, each two steps long with two steps of gap after it.
            for (int i = 0; i < steps; i += 4) strokeSegment(i / double(steps), (i + 2) / double(steps), thickness * 0.7, ink);
            return;
        }
        for (int i = 0; i < steps; ++i) {
            const double t = i / double(steps), t1 = (i + 1) / double(steps);
            double width = thickness;
            pf::Color colour = ink;
            // The first matching name decides. A fading stroke goes from 1.2 to about 0.22 times
            // the thickness and from full alpha to about 0.31.
            if (type.find("Fading") != std::string::npos) {
                width *= 1.2 - t;
                colour.alpha = 1.0 - 0.7 * t;
            } else if (type.find("Resizing") != std::string::npos) {
                // The sine makes three swells along the stroke, between 0.45 and 1 times the
                // thickness.
                width *= 0.45 + 0.55 * std::abs(std::sin(t * 3 * std::numbers::pi));
            } else if (type.find("MultiTexture") != std::string::npos) {
                width *= 0.5;
                colour.alpha = 0.55 + 0.45 * std::abs(std::sin(t * 37));
            }
            // Half a point is the least width, so that the thin end of a stroke does not vanish.
            strokeSegment(t, t1, std::max(0.5, width), colour);
        }
        // Soft brushes and effect brushes: a wider, faint halo around the core.
        if (hardness < 0.6 || type.find("Effects") != std::string::npos || type.find("EdgeAvoiding") != std::string::npos) {
            pf::Color halo = ink;
            halo.alpha = 0.25;
            // Painted after the core and from the plain thickness, so the halo keeps an even width
            // even where the core varies.
            for (int i = 0; i < steps; ++i) strokeSegment(i / double(steps), (i + 1) / double(steps), thickness * 1.9, halo);
        }
    });
}

// One channel of a blend of `s` (top) onto `d`, both 0...1.
double blendChannel(std::string_view mode, double s, double d) {
    const auto overlay = [](double a, double b) { return b < 0.5 ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b); };
    if (mode == "Darken") return std::min(s, d);
    if (mode == "Multiply") return s * d;
    if (mode == "Lighten") return std::max(s, d);
    if (mode == "Screen") return 1 - (1 - s) * (1 - d);
    if (mode == "Overlay") return overlay(s, d);
    // Hard light is overlay with the layers swapped, so that the top decides between darkening and
    // lightening. For s = 0.22 and d = 0.98 overlay gives 0.9688 and hard light 0.4312.
    if (mode == "HardLight") return overlay(d, s);
    if (mode == "SoftLight")
        return s < 0.5 ? d - (1 - 2 * s) * d * (1 - d)
                       : d + (2 * s - 1) * ((d < 0.25 ? ((16 * d - 12) * d + 4) * d : std::sqrt(d)) - d);
    // A black top would divide by zero, and is answered with black.
    if (mode == "ColorBurn") return s <= 0 ? 0 : 1 - std::min(1.0, (1 - d) / s);
    if (mode == "PlusLighter") return std::min(1.0, s + d);
    if (mode == "PlusDarker") return std::max(0.0, s + d - 1);
    return s;  // Normal, and Seamless (a seamless paste shows its top as it is)
}

std::shared_ptr<pf::Image> blendPicture(const Subject& subject, pf::Size size, double scale) {
    const Square square = squareFor(size, scale, 0.04);
    const int n = square.canvas;
    cv::Mat out(n, n, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    // On a canvas of 88 pixels the radius is 26.4 and the centres are about 30 apart, so the discs
    // overlap widely and each still has a part of its own.
    const double r = n * 0.3;
    const cv::Point2d a(n * 0.36, n * 0.4), b(n * 0.64, n * 0.6);
    // The lower disc is orange and the upper one blue: far apart in each channel but green, so the
    // modes give clearly different overlaps.
    const double da[3] = {0.98, 0.62, 0.18}, sb[3] = {0.22, 0.55, 0.98};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Distances are taken from the middle of the pixel, which keeps the discs centred.
            const cv::Point2d p(x + 0.5, y + 0.5);
            // Coverage of each disc with a one-pixel soft edge.
            const double ca = std::clamp(r - cv::norm(p - a) + 0.5, 0.0, 1.0);
            const double cb = std::clamp(r - cv::norm(p - b) + 0.5, 0.0, 1.0);
            cv::Vec4b& o = out.at<cv::Vec4b>(y, x);
            double rgb[3];
            for (int c = 0; c < 3; ++c) {
                const double blended = blendChannel(subject.resource, sb[c], da[c]);
                // The second disc over the first: blended where both are, itself where only it is.
                const double top = ca * blended + (1 - ca) * sb[c];
                rgb[c] = cb * top + (1 - cb) * da[c];
            }
            // The share covered by either disc: two half coverages give 0.5 + 0.5 × 0.5 = 0.75.
            const double alpha = cb + ca * (1 - cb);
            for (int c = 0; c < 3; ++c) o[c] = cv::saturate_cast<uchar>(255 * rgb[c]);
            o[3] = cv::saturate_cast<uchar>(255 * alpha);
        }
    return imageFromRGBA(out, scale);
}

// Takes the enum field's name without its class prefix. A name not listed gives no swatch, and
// pictureForItem() then logs the item.
std::optional<pf::Color> filterColour(std::string_view name) {
    if (name == "Red") return pf::Color::rgba(0.9, 0.2, 0.2);
    if (name == "Green") return pf::Color::rgba(0.25, 0.75, 0.3);
    if (name == "Blue") return pf::Color::rgba(0.2, 0.4, 0.95);
    if (name == "Orange") return pf::Color::rgba(0.98, 0.55, 0.15);
    if (name == "Yellow") return pf::Color::rgba(0.98, 0.86, 0.2);
    if (name == "Gray" || name == "Grey") return pf::Color::grey(0.6);
    return std::nullopt;
}

std::shared_ptr<pf::Image> swatchPicture(const Subject& subject, pf::Size size, double scale) {
    const std::optional<pf::Color> colour = filterColour(subject.resource);
    if (!colour) return nullptr;
    return drawn(size, scale, [&](pf::BitmapContext& context, pf::Size canvas) {
        const double d = std::min(canvas.width, canvas.height) * 0.7;
        const pf::Rect disc = pf::Rect::make((canvas.width - d) / 2, (canvas.height - d) / 2, d, d);
        context.setFillColor(*colour);
        context.fillPath(pf::Path::withEllipseInRect(disc));
        context.setStrokeColor(kLight);
        // The light rim keeps a dark swatch apart from the toolbar's ground.
        context.setLineWidth(std::max(1.0, canvas.width / 30));
        context.strokePath(pf::Path::withEllipseInRect(disc));
    });
}

std::shared_ptr<pf::Image> imagePicture(const Subject& subject, pf::Size size, double scale) {
    const Square square = squareFor(size, scale);
    const cv::Mat content = bundleSquare(subject.resource, square.side);
    if (content.empty()) return nullptr;
    // Overlays with transparency show on a dark tile, as they would on a photo.
    cv::Mat tile(square.side, square.side, CV_8UC4, rgbaOf(kDarkPaper));
    // Full coverage throughout, so the content's own alpha decides how much of the tile shows.
    cv::Mat coverage(square.side, square.side, CV_32F, cv::Scalar(1));
    blendOver(tile, content, coverage);
    return roundedPicture(tile, square, scale);
}

std::shared_ptr<pf::Image> nonePicture(pf::Size size, double scale) {
    return drawn(size, scale, [&](pf::BitmapContext& context, pf::Size canvas) {
        const double d = std::min(canvas.width, canvas.height) * 0.62;
        const pf::Rect disc = pf::Rect::make((canvas.width - d) / 2, (canvas.height - d) / 2, d, d);
        context.setStrokeColor(kLight);
        context.setLineWidth(std::max(1.0, canvas.width / 20));
        context.strokePath(pf::Path::withEllipseInRect(disc));
        pf::Path slash;
        // The radius times the cosine of 45 degrees, which puts both ends of the slash on the
        // circle: for d = 20 this is 7.07.
        const double k = d / 2 * std::numbers::sqrt2 / 2;
        slash.moveTo({disc.midX() - k, disc.midY() + k});
        slash.lineTo({disc.midX() + k, disc.midY() - k});
        context.strokePath(slash);
    });
}

// --- Telling the kind

std::optional<std::string> enumFieldName(const pf::Value& value, std::string* className) {
    if (!value.isStruct()) return std::nullopt;
    // Enum values are boxed as structs, and their encoding tells the registry which enum they
    // belong to. An unknown struct gives none and leaves `className` untouched.
    const MVEnumClass* cls = MVEnumRegistry::enumClassWithTypeEncoding(value.structEncoding());
    if (!cls) return std::nullopt;
    if (className) *className = cls->name();
    return cls->nameOfBoxedEnum(value);
}

std::string withoutPrefix(const std::string& text, std::string_view prefix) {
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

// An item without a value among items with values, in a collection that keeps one of them
// chosen: the choice of none ("no leak", "no frame").
bool isNoneAmongChoices(const QVFeatureSelectableItem& item) {
    auto collection = item.superitem();
    if (!collection || !collection->isOneOfManyCollection()) return false;
    for (const auto& other : collection->items()) {
        auto choice = std::dynamic_pointer_cast<QVFeatureSelectableItem>(other);
        // The item itself is passed over, and one sibling with a value is enough. A collection
        // whose choices have no values offers no "none" picture.
        if (choice && choice.get() != &item && !choice->value().isNil() && !choice->value().isNull()) return true;
    }
    return false;
}

std::optional<Subject> subjectOf(const QVFeatureItem& item) {
    const auto* selectable = dynamic_cast<const QVFeatureSelectableItem*>(&item);
    if (!selectable) return std::nullopt;
    const pf::Value& value = selectable->value();
    // An empty string counts as no value, like nil and null. This test must come first, as the
    // text branch below would give such an item no picture.
    if (value.isNil() || value.isNull() || (value.asString() && value.asString()->empty()))
        return isNoneAmongChoices(*selectable) ? std::optional<Subject>(Subject{"none", "", value, ""}) : std::nullopt;
    if (const std::string* text = value.asString()) {
        // The prefixes are tested before the dot, so a pattern or frame name is not taken for a
        // file.
        if (text->starts_with("QVFramePattern")) return Subject{"pattern", withoutPrefix(*text, "QVFramePattern"), value, ""};
        if (text->starts_with("QVFrameBundle")) return Subject{"frame", withoutPrefix(*text, "QVFrameBundle"), value, ""};
        // A dot marks the text as a file name with its extension; other text has no picture.
        if (text->find('.') != std::string::npos) return Subject{"image", *text, value, ""};
        return std::nullopt;
    }
    std::string enumClass;
    if (auto field = enumFieldName(value, &enumClass)) {
        // Fields carry their class's name in front: QVCropRatio16x9 of QVCropRatio would become
        // "16x9", which ratioFromName() can read.
        const std::string name = withoutPrefix(*field, enumClass);
        if (enumClass.ends_with("BlendMode")) return Subject{"blend", name, value, ""};
        if (enumClass == "QVAspectRatio" || enumClass == "QVCropRatio") return Subject{"ratio", name, value, ""};
        if (enumClass.ends_with("ColorFilter")) return Subject{"swatch", name, value, ""};
        // Enums of other classes are known but have no picture, and the search ends here.
        return std::nullopt;
    }
    auto object = value.asObject();
    if (!object) return std::nullopt;
    if (auto shape = std::dynamic_pointer_cast<QVVGShapeImportModel>(object))
        return Subject{"sticker", shape->identifier(), value, ""};
    if (auto text = std::dynamic_pointer_cast<QVVGTextImportModel>(object))
        return Subject{"font", text->identifier(), value, item.localizedTitle()};
    // A grid has no name of its own, so the item's key path and its feature's key tell it from
    // others in the cache. The drawing reads the model from the value.
    if (std::dynamic_pointer_cast<QVCollageGridWrapModel>(object))
        return Subject{"grid", item.keyPath() + "@" + (item.feature() ? item.feature()->key() : std::string()), value, ""};
    // The joined names serve as the cache key only; borderPicture() takes the two textures from
    // the model.
    if (auto border = std::dynamic_pointer_cast<QVBorderModel>(object))
        return Subject{"border", border->frontTextureName() + "+" + border->backTextureName(), value, ""};
    if (std::dynamic_pointer_cast<QVBrushWrapperModel>(object))
        return Subject{"brush", item.keyPath() + "@" + (item.feature() ? item.feature()->key() : std::string()), value, ""};
    if (auto style = std::dynamic_pointer_cast<QVPaintingStylizationModel>(object))
        if (style->samplingTextureName()) return Subject{"image", *style->samplingTextureName(), value, ""};
    return std::nullopt;
}

// This map has no lock, unlike the one in QVItemPictureSources, so it must not be used from two
// threads at once.
std::map<std::string, std::shared_ptr<pf::Image>>& cache() {
    static std::map<std::string, std::shared_ptr<pf::Image>> pictures;
    return pictures;
}

}  // namespace item_pictures
}  // namespace

// The key names what is shown, not how: size, scale and a font's title are not part of it, and two
// fonts that differ in title alone share it.
std::optional<std::string> QVItemPictures::pictureKeyForItem(const QVFeatureItem& item) {
    auto subject = item_pictures::subjectOf(item);
    if (!subject) return std::nullopt;
    return subject->key();
}

std::shared_ptr<pf::Image> QVItemPictures::pictureForItem(const QVFeatureItem& item, pf::Size size) {
    using namespace item_pictures;
    auto subject = subjectOf(item);
    // A size that is zero, negative or NaN is refused here, before it can reach the cache key or
    // the drawing code.
    if (!subject || !(size.width > 0) || !(size.height > 0)) return nullptr;
    // The scale is part of the key, so a change of the screen's scale leads to a new picture
    // instead of a blurred old one.
    const double scale = pf::Screen::mainScreen()->scale();
    // A font's picture is its title, so the title is part of what it shows.
    const std::string key = subject->key() + "|" + subject->title + "|" + std::to_string(size.width) + "x" +
                            std::to_string(size.height) + "@" + std::to_string(scale);
    auto& pictures = cache();
    // A null picture is found here as well: an item that could not be drawn is logged once and not
    // tried again until clearCache().
    if (auto found = pictures.find(key); found != pictures.end()) return found->second;
    std::shared_ptr<pf::Image> picture;
    const std::string& kind = subject->kind;
    if (kind == "sticker")
        picture = stickerPicture(*subject, size, scale);
    else if (kind == "font")
        picture = fontPicture(*subject, size, scale);
    else if (kind == "ratio")
        picture = ratioPicture(*subject, size, scale);
    else if (kind == "grid")
        picture = gridPicture(*subject, size, scale);
    else if (kind == "pattern")
        picture = patternPicture(*subject, size, scale);
    else if (kind == "frame")
        picture = framePicture(*subject, size, scale);
    else if (kind == "border")
        picture = borderPicture(*subject, size, scale);
    else if (kind == "brush")
        picture = brushPicture(*subject, size, scale);
    else if (kind == "blend")
        picture = blendPicture(*subject, size, scale);
    else if (kind == "swatch")
        picture = swatchPicture(*subject, size, scale);
    else if (kind == "image")
        picture = imagePicture(*subject, size, scale);
    else if (kind == "none")
        picture = nonePicture(size, scale);
    // Items without a subject have already returned above, so this reports subjects that were
    // recognised but could not be drawn.
    if (!picture) MVLogError("No picture for the item %s (%s)", item.keyPath().c_str(), subject->key().c_str());
    pictures[key] = picture;
    return picture;
}

void QVItemPictures::clearCache() {
    // Both stores are emptied. Clearing the pictures alone would draw them again from the old
    // squares.
    item_pictures::cache().clear();
    QVItemPictureSources::shared().clear();
}

namespace {

// The bundle images an item's picture is drawn from.
std::vector<std::string> bundleImagesOf(const QVFeatureItem& item) {
    using namespace item_pictures;
    const auto subject = subjectOf(item);
    if (!subject) return {};
    const std::string& kind = subject->kind;
    // These names must match the ones the drawing functions build. If they differ, the picture is
    // still drawn, but its file is then read at that moment instead of ahead.
    if (kind == "image") return {subject->resource};
    if (kind == "frame") return {frameMaskName(subject->resource) + ".png", kSamplePhotoName};
    if (kind == "pattern") {
        // The solid frame is a flat colour, so the photo is its only file.
        if (subject->resource == "Solid") return {kSamplePhotoName};
        const bool repeated = subject->resource.ends_with("Repeated");
        const std::string base = repeated ? subject->resource.substr(0, subject->resource.size() - 8) : subject->resource;
        return {"Pattern" + base + ".png", kSamplePhotoName};
    }
    if (kind == "border")
        if (auto border = std::dynamic_pointer_cast<QVBorderModel>(subject->value.asObject()))
            return {border->frontTextureName(), border->backTextureName(), kSamplePhotoName};
    // The other kinds use no bundle square: they are drawn as shapes, text or computed pixels.
    return {};
}

void collectBundleImages(const QVFeatureItemPtr& item, std::set<std::string>& names) {
    if (!item) return;
    // A collection stands for its children at whatever depth; its own picture, if it has one, is
    // not counted.
    if (auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(item)) {
        for (const auto& child : collection->items()) collectBundleImages(child, names);
        return;
    }
    // The set drops repeats, such as the sample photo that patterns, frames and borders share.
    for (auto& name : bundleImagesOf(*item)) names.insert(std::move(name));
}

}  // namespace

void QVItemPictures::prepareBundleImagesOfFeature(const QVFeature& feature, std::function<void()> ready) {
    std::set<std::string> names;
    // The item tree is walked here, on the caller's thread; the background blocks get plain names
    // and do not touch the feature.
    for (const auto& category : feature.categories()) collectBundleImages(category, names);
    // Called even when no names were found, because `ready` must still run, in a later turn of the
    // main queue.
    QVItemPictureSources::shared().readAhead(std::move(names), std::move(ready));
}
