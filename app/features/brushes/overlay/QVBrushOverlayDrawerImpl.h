#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "MVKit/MVBoundedProperty.h"
#include "app/feature/screen/brushes/QVBrushOverlayDrawer.h"
#include "platform/runtime/Object.h"

class MVPainter;
class MVPainterStroke;
class MVRectDrawer;
class MVTexture;

// The brushes subsystem's sample-stroke panel. Every draw starts again from the background: it is
// copied into the panel's texture, the strokes are replayed into it with the brush the user is
// adjusting, each from its seed, and the texture is drawn into the framebuffer at the opacity
// (premultiplied source-over). The same brush and settings therefore show the same sample.
//
// While the strokes are replayed the brush is bent so that the sample reads well over the
// background: the panel's blend mode (a QVBrushWithBlendMode), its tint (a QVBrushWithTintColor,
// while tinted), the background as the image an edge-avoiding brush follows, no base-colour
// texture, and a hue jitter of `hueJitter` for a colour-dynamics brush whose model takes its base
// colour from the input texture (0 for any other). Every change is undone afterwards, in reverse
// order, also when painting fails: the brush is the one the user paints the photo with.
//
// An edge-avoiding brush paints the sample only in the blend mode (MVRoundBrushModeBlend); in any
// other mode it is logged when it is set and the panel shows the background alone.
//
// Main thread, inside the canvas draw pass, with the GL context current that owns the textures.
class QVBrushOverlayDrawerImpl : public pf::Object, public QVBrushOverlayDrawer {
    PF_CLASS(QVBrushOverlayDrawerImpl, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    // The background must be given (parameter assertion "backgroundTexture"); it is never written.
    static std::shared_ptr<QVBrushOverlayDrawerImpl> drawerWithBackgroundTexture(
        std::shared_ptr<MVTexture> backgroundTexture);

    // Opacity of the overlay over the background.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, opacity, Opacity, 0.0, 1.0, 1.0)
    // Colour a tinted brush paints the overlay in.
    PF_BOUNDED_PROPERTY(MVVector3, tintColor, TintColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                        (MVVector3{1, 1, 1}))
    // Hue jitter of the overlay's dabs when the brush takes its colour from the photo.
    PF_BOUNDED_PROPERTY(double, hueJitter, HueJitter, 0.0, 1.0, 0.2)

    // The painter's brush.
    std::shared_ptr<MVBrush> brush() const override;
    void setBrush(const std::shared_ptr<MVBrush>& brush) override;
    // An array of MVPainterStroke values, or nil; anything else fails a parameter assertion and
    // keeps the previous strokes.
    pf::Value strokes() const override { return strokes_; }
    void setStrokes(const pf::Value& strokes) override;
    const std::optional<std::vector<std::uint64_t>>& brushRandomStateSeeds() const { return seeds_; }
    void setBrushRandomStateSeeds(const std::optional<std::vector<std::uint64_t>>& seeds) override;
    std::optional<QVBrushBlendMode> blendMode() const { return blendMode_; }
    void setBlendMode(std::optional<QVBrushBlendMode> mode) override { blendMode_ = mode; }
    bool tinted() const { return tinted_; }
    void setTinted(bool tinted) override { tinted_ = tinted; }
    cv::Size2d overlaySize() const override;
    void drawInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) override;

    const std::shared_ptr<MVTexture>& backgroundTexture() const { return backgroundTexture_; }
    const std::shared_ptr<MVTexture>& overlayTexture() const { return overlayTexture_; }
    const std::shared_ptr<MVPainter>& painter() const { return painter_; }

    // Whether the brush can paint the sample: anything but an edge-avoiding brush in a mode other
    // than blending.
    static bool brushSuitsOverlay(const MVBrush& brush);

    // Which colour-dynamics brushes keep a hue jitter in the sample: those made from a model that
    // takes the base colour from the input texture. The drawer cannot read a brush's model itself;
    // without a predicate no brush does.
    using BrushPredicate = std::function<bool(const MVBrush&)>;
    void setBaseColorFromInputTexturePredicate(BrushPredicate predicate) {
        baseColorFromInputTexture_ = std::move(predicate);
    }

    // Repaints the panel's texture (background and strokes) without drawing it.
    void paintStrokes();

protected:
    explicit QVBrushOverlayDrawerImpl(std::shared_ptr<MVTexture> backgroundTexture);

private:
    void drawStrokes();
    void updateProgramForCurrentProperties();

    using Block = std::function<void()>;
    void performBlockWithOverlayBlendMode(const Block& block);
    void performBlockWithOverlayTintColor(const Block& block);
    void performBlockWithOverlayEdgeTexture(const Block& block);
    void performBlockWithOverlayBaseColorTexture(const Block& block);
    void performBlockWithOverlayHueJitter(const Block& block);

    std::shared_ptr<MVTexture> backgroundTexture_;
    std::shared_ptr<MVTexture> overlayTexture_;
    std::shared_ptr<MVRectDrawer> overlayDrawer_;
    std::shared_ptr<MVPainter> painter_;
    pf::Value strokes_;
    std::vector<std::shared_ptr<MVPainterStroke>> strokeList_;
    std::optional<std::vector<std::uint64_t>> seeds_;
    std::optional<QVBrushBlendMode> blendMode_;
    bool tinted_ = false;
    BrushPredicate baseColorFromInputTexture_;
};
