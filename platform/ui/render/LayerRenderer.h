#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"

namespace pf {

class BitmapContext;
class Layer;

// Premultiplied pixels in Cairo's ARGB32 layout (bytes B, G, R, A on little-endian hosts) that
// cover `rect` of a layer's bounds coordinates, at `scale` pixels per point. The compositor
// uploads them as they are: premultiplied colour blends and filters without dark fringes.
struct LayerBitmap {
    // Cairo's own surface, drawn straight into; `pixels` is a view of its words.
    std::shared_ptr<BitmapContext> surface;
    cv::Mat pixels;
    Rect rect;
    double scale = 1;
};

// Draws layers with Cairo: a layer's own content (what it shows apart from its sublayers) for the
// compositor, and whole layer trees into a bitmap context.
//
// A layer's own content is, from the bottom: its shadow, its background (rounded by the corner
// radius), its contents image (placed by the gravity), its own drawing (clipped to the bounds, or
// to the layer's drawing extent where its delegate draws further),
// the content of its class (a shape) and, above the sublayers, its border. With masksToBounds the
// contents and the sublayers are clipped to the rounded bounds and the shadow is not drawn.
class LayerRenderer {
public:
    // Below: everything under the sublayers; Border: what lies over them; All: both; Background:
    // the (rounded) background alone, for layers whose contents image is drawn apart.
    enum class Part { Below, Border, All, Background };

    // True when the layer's contents image can be drawn on its own, between its background and its
    // border, without changing what shows: nothing it draws itself lies over the image and no
    // shadow is cast from it. The compositor then keeps the image as a texture and scales it there.
    static bool drawsContentsApart(const Layer& layer);

    // True when the layer's own content is nothing but a plain rect of its background colour (no
    // corners, border, shadow, image or drawing), which the compositor fills without a bitmap.
    static bool isPlainBackground(const Layer& layer);
    // True when the part shows nothing.
    static bool isEmpty(const Layer& layer, Part part);
    // The rect of bounds coordinates that the part covers (null when nothing).
    static Rect extent(const Layer& layer, Part part);

    // The part drawn into new pixels; nothing when the part is empty. Clears the layer's
    // needsDisplay flag once its own drawing has run.
    static std::optional<LayerBitmap> render(Layer& layer, double scale, Part part);
    // Draws the part into a context whose user space is the layer's bounds coordinates.
    static void drawContent(Layer& layer, BitmapContext& context, Part part);

    // Draws the layer and its sublayers, as their model values stand, into the context; the
    // layer's bounds coordinates are the context's user space. Hidden layers are skipped;
    // opacity applies to each layer and its sublayers as a group. GL drawables are not drawn. A
    // layer's shadow is cast by everything it shows, its sublayers included (a shadow path, when
    // set, instead); the compositor's own bitmaps cast it from the layer's own content only.
    static void renderInContext(Layer& layer, BitmapContext& context);

    // The layer's bounds, rounded by its corner radius.
    static Path roundedBounds(const Layer& layer);
    // Where the contents image lies in bounds coordinates.
    static Rect contentsRect(const Layer& layer);
    // The contents image cut by the layer's contentsCenter: each part's rect in bounds coordinates
    // and the part of the upright image it shows, in unit coordinates (one part when the whole
    // image stretches). Parts of no area are left out.
    struct ContentsSlice {
        Rect destination;
        Rect source;
    };
    static std::vector<ContentsSlice> contentsSlices(const Layer& layer);
};

}  // namespace pf
