/*
 * Replays the sample strokes over a copy of the background and draws the result into the
 * framebuffer. Both halves share overlayTexture_: the painter writes it and the rect drawer reads
 * it, so painting has to finish before drawing. Apart from the opacity, which goes straight to the
 * shader, the settings are merely held until paintStrokes runs. There the stroke replay is wrapped
 * in nested blocks, each of which changes one aspect of the painter's brush and puts it back.
 */
#include "app/features/brushes/overlay/QVBrushOverlayDrawerImpl.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrushRandomState.h"
#include "MVEngine/painting/MVPainter.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/features/brushes/brushes/QVBrushWithBlendMode.h"
#include "app/features/brushes/brushes/QVBrushWithTintColor.h"
#include "app/features/brushes/overlay/QVBrushOverlayFsh.h"

namespace {

// Runs the block between a change and its undoing; the undoing runs also when the block throws.
void performBetween(const std::function<void()>& change, const std::function<void()>& block,
                    const std::function<void()>& undo) {
    change();
    try {
        block();
    } catch (...) {  // restores the state it changed, then passes the exception on
        undo();
        throw;
    }
    undo();
}

// Called from the constructor's initialiser list, so a missing background fails before the
// constructor body asks it for its size.
std::shared_ptr<MVTexture> overlayBackground(std::shared_ptr<MVTexture> backgroundTexture) {
    MVParameterAssert(backgroundTexture);
    return backgroundTexture;
}

}  // namespace

std::shared_ptr<QVBrushOverlayDrawerImpl> QVBrushOverlayDrawerImpl::drawerWithBackgroundTexture(
    std::shared_ptr<MVTexture> backgroundTexture) {
    // The constructor is protected, which std::make_shared could not reach, hence the plain new.
    return std::shared_ptr<QVBrushOverlayDrawerImpl>(new QVBrushOverlayDrawerImpl(std::move(backgroundTexture)));
}

QVBrushOverlayDrawerImpl::QVBrushOverlayDrawerImpl(std::shared_ptr<MVTexture> backgroundTexture)
    : backgroundTexture_(overlayBackground(std::move(backgroundTexture))) {
    // The same size as the background, so that copying the background in paintStrokes fills the
    // whole panel.
    overlayTexture_ = MVTexture::byteRGBATextureWithSize(backgroundTexture_->size());
    auto program = MVProgram::programWithSources(MVPassthroughShaderVsh::source(), QVBrushOverlayFsh::source());
    overlayDrawer_ = MVRectDrawer::drawerWithProgram(std::move(program), overlayTexture_);
    overlayDrawer_->setRenderState(MVRenderState::sourceOver());
    painter_ = MVPainter::painterWithMode(1, overlayTexture_);
    // Besides this call only setOpacity sends the uniform; without it the default opacity of 1
    // would not reach the shader until somebody changed the value.
    updateProgramForCurrentProperties();
}

std::shared_ptr<MVBrush> QVBrushOverlayDrawerImpl::brush() const {
    return painter_->brush();
}

void QVBrushOverlayDrawerImpl::setBrush(const std::shared_ptr<MVBrush>& brush) {
    // The static_cast in the message relies on brushSuitsOverlay: it returns false for
    // edge-avoiding brushes alone. An unsuitable brush is still handed to the painter, and
    // paintStrokes asks again on each run, because the brush's mode may change after it was set.
    if (brush && !brushSuitsOverlay(*brush))
        MVLogError("The brush overlay shows the background alone: an edge-avoiding brush paints its sample only in "
                   "the blend mode (%u), this one is in mode %u",
                   unsigned(MVRoundBrushModeBlend), static_cast<const MVEdgeAvoidingBrush&>(*brush).mode());
    painter_->setBrush(brush);
}

bool QVBrushOverlayDrawerImpl::brushSuitsOverlay(const MVBrush& brush) {
    const auto* edgeAvoiding = dynamic_cast<const MVEdgeAvoidingBrush*>(&brush);
    return !edgeAvoiding || edgeAvoiding->mode() == MVRoundBrushModeBlend;
}

void QVBrushOverlayDrawerImpl::setOpacity(double opacity) {
    changeValue("opacity", [&] { _verifyAndSetOpacity(opacity); });
    // Sent after the bounded setter, since the uniform is read back from opacity(). A path that
    // changed the property without this call would leave the shader drawing with the old value.
    updateProgramForCurrentProperties();
}

void QVBrushOverlayDrawerImpl::updateProgramForCurrentProperties() {
    overlayDrawer_->setUniform(QVBrushOverlayFsh::opacity(), pf::Value(opacity()));
}

void QVBrushOverlayDrawerImpl::setStrokes(const pf::Value& strokes) {
    if (strokes == strokes_) return;
    // The typed list is built aside and stored together with the value at the end. An element that
    // fails its assertion thus leaves strokes_ and strokeList_ as they were and still matching
    // each other.
    std::vector<std::shared_ptr<MVPainterStroke>> list;
    if (!strokes.isNil()) {
        MVParameterAssert(strokes.isArray(), "The overlay's strokes are an array of painter strokes");
        for (const pf::Value& element : strokes.array()) {
            auto stroke = element.objectAs<MVPainterStroke>();
            MVParameterAssert(stroke, "Every overlay stroke is an MVPainterStroke");
            list.push_back(std::move(stroke));
        }
    }
    strokes_ = strokes;
    strokeList_ = std::move(list);
}

void QVBrushOverlayDrawerImpl::setBrushRandomStateSeeds(const std::optional<std::vector<std::uint64_t>>& seeds) {
    // The count is not compared with the strokes here but in paintStrokes, so strokes and seeds
    // can be set in either order between two draws.
    seeds_ = seeds;
}

cv::Size2d QVBrushOverlayDrawerImpl::overlaySize() const {
    return overlayTexture_->size();
}

void QVBrushOverlayDrawerImpl::drawInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) {
    paintStrokes();
    // The source rectangle is the whole panel texture, so the panel is stretched or shrunk to fill
    // the target rectangle.
    overlayDrawer_->drawRectInFramebufferWithSize(rect, framebufferSize, cv::Rect2d(cv::Point2d(0, 0), overlaySize()));
}

void QVBrushOverlayDrawerImpl::paintStrokes() {
    // Copied before any early return: with no strokes, no brush or an unsuitable brush, the panel
    // shows the plain background instead of the previous sample.
    backgroundTexture_->cloneTo(overlayTexture_);
    const auto brush = painter_->brush();
    if (strokeList_.empty() || !brush || !brushSuitsOverlay(*brush)) return;
    MVAssert(!seeds_ || strokeList_.size() == seeds_->size(),
             "!self.brushRandomStateSeeds || self.strokes.count == self.brushRandomStateSeeds.count");
    // The blend mode is the outermost change and the hue jitter the innermost, so they are undone
    // from the jitter outwards. All five must enclose drawStrokes, because it is there that the
    // brush's settings are used.
    performBlockWithOverlayBlendMode([&] {
        performBlockWithOverlayTintColor([&] {
            performBlockWithOverlayEdgeTexture([&] {
                performBlockWithOverlayBaseColorTexture([&] { performBlockWithOverlayHueJitter([&] { drawStrokes(); }); });
            });
        });
    });
}

void QVBrushOverlayDrawerImpl::drawStrokes() {
    const auto& brush = painter_->brush();
    for (std::size_t i = 0; i < strokeList_.size(); ++i) {
        const std::uint64_t seed = seeds_ ? (*seeds_)[i] : 0;
        // The random state is set anew before each stroke, so a stroke's sample depends on its own
        // seed and not on how many strokes came before. Without seeds, every stroke starts from
        // seed 0. If the state is refused, the stroke is skipped rather than painted with whatever
        // state the brush still has.
        if (pf::Status status = brush->setRandomState(*MVBrushRandomState::randomStateWithSeed(seed, *brush));
            !status.ok()) {
            MVLogError("A sample stroke of the brush overlay is left out: %s", status.error().description().c_str());
            continue;
        }
        if (pf::Status status = painter_->paintStroke(strokeList_[i]); !status.ok())
            MVLogError("A sample stroke of the brush overlay is left out: %s", status.error().description().c_str());
    }
}

void QVBrushOverlayDrawerImpl::performBlockWithOverlayBlendMode(const Block& block) {
    auto* brush = dynamic_cast<QVBrushWithBlendMode*>(painter_->brush().get());
    // With no blend mode chosen, or a brush that has none, the block still runs, just without a
    // change; the other wrappers treat brushes they do not apply to in the same way.
    if (!blendMode_ || !brush) return block();
    const QVBrushBlendMode previous = brush->blendMode();
    performBetween([&] { brush->setBlendMode(*blendMode_); }, block, [&] { brush->setBlendMode(previous); });
}

void QVBrushOverlayDrawerImpl::performBlockWithOverlayTintColor(const Block& block) {
    auto* brush = dynamic_cast<QVBrushWithTintColor*>(painter_->brush().get());
    if (!tinted_ || !brush) return block();
    // Colour, its set flag and the tinted switch are saved separately, since a brush may hold a
    // colour that does not count as set. On the way back the flag is written after the colour, so
    // the saved flag has the last word.
    const bool wasSet = brush->tintColorIsSet();
    const MVVector3 previous = brush->tintColor();
    const bool wasTinted = brush->tinted();
    performBetween(
        [&] {
            brush->setTintColor(tintColor());
            brush->setTinted(true);
        },
        block,
        [&] {
            brush->setTintColor(previous);
            brush->setTintColorIsSet(wasSet);
            brush->setTinted(wasTinted);
        });
}

void QVBrushOverlayDrawerImpl::performBlockWithOverlayEdgeTexture(const Block& block) {
    auto* brush = dynamic_cast<MVEdgeAvoidingBrush*>(painter_->brush().get());
    if (!brush) return block();
    const auto previous = brush->inputTexture();
    // The brush follows the untouched background, not overlayTexture_, which is the painter's
    // target and already holds the strokes painted so far.
    performBetween([&] { brush->setInputTexture(backgroundTexture_); }, block,
                   [&] { brush->setInputTexture(previous); });
}

void QVBrushOverlayDrawerImpl::performBlockWithOverlayBaseColorTexture(const Block& block) {
    const auto effect = painter_->brush()->colorDynamicsEffect();
    if (!effect) return block();
    const auto previous = effect->baseColorTexture();
    performBetween([&] { effect->setBaseColorTexture(nullptr); }, block,
                   [&] { effect->setBaseColorTexture(previous); });
}

void QVBrushOverlayDrawerImpl::performBlockWithOverlayHueJitter(const Block& block) {
    const auto& brush = painter_->brush();
    const auto effect = brush->colorDynamicsEffect();
    if (!effect) return block();
    const double previous = effect->hueJitter();
    // A missing predicate counts as a no. With the default setting, a brush the predicate accepts
    // paints the sample with jitter 0.2 and any other colour-dynamics brush with 0, whatever
    // jitter the user has given it.
    const double sample = baseColorFromInputTexture_ && baseColorFromInputTexture_(*brush) ? hueJitter() : 0;
    performBetween([&] { effect->setHueJitter(sample); }, block, [&] { effect->setHueJitter(previous); });
}
