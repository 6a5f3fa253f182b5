/*
 * Paints dabs whose blending with the target happens in the fragment stage, by one of two paths
 * fixed when the program is created. With framebuffer fetch the base class draws the dabs; without
 * it, drawRects copies the pixels under a dab into a working texture and then draws the dab from
 * that copy. The program and readsTargetThroughFetch_ belong together, so drawRects relies on
 * createProgram having run. Colours and properties reach both stages under the same uniform names.
 */
#include "app/features/brushes/brushes/QVEffectsBrush.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrushVsh.h"
#include "MVKit/MVColorVector.h"
#include "app/features/brushes/brushes/QVEffectsBrushFsh.h"

std::shared_ptr<MVProgram> QVEffectsBrush::createProgram() {
    const auto context = MVGLContext::currentContext();
    // No current context counts as no extension, which selects the working copy stage.
    readsTargetThroughFetch_ = context && context->supportedExtensions().contains(kFramebufferFetchExtension);
    return MVProgram::programWithSources(MVBrushVsh::source(), readsTargetThroughFetch_
                                                                   ? QVEffectsBrushFsh::source()
                                                                   : QVEffectsBrushWorkingCopyFsh::source());
}

void QVEffectsBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                               const MVRotatedRects& sourceRects) {
    if (readsTargetThroughFetch_) {
        MVMultiTextureBrush::drawRects(targetRects, fbo, sourceRects);
        return;
    }
    MVParameterAssert(targetRects.size() == sourceRects.size());
    auto target = std::dynamic_pointer_cast<MVTexture>(fbo->attachment());
    MVAssert(target != nullptr, "Without framebuffer fetch the effects brush paints into textures only");
    // The copy is kept from call to call while size and format match; a first call, with no copy
    // yet, also comes in here. The drawer is made in the same branch, so it exists whenever the
    // copy does.
    if (!workingCopy_ || workingCopy_->size() != target->size() || workingCopy_->pixelFormat() != target->pixelFormat()) {
        workingCopy_ = MVTexture::textureWithPropertiesOf(*target);
        workingCopyFbo_ = MVFbo::fboWithTexture(workingCopy_);
        copyDrawer_ = MVRectDrawer::drawerWithSourceTexture(target);
        // Replacing makes the copy equal to the target's pixels; blending would mix in what an
        // earlier dab left there.
        copyDrawer_->setRenderState(MVRenderState::replace());
    }
    // Another target of the same size and format reuses the copy, so the source has to be set on
    // each call or the drawer would read the former target.
    copyDrawer_->setSourceTexture(target);
    updateSingleChannelTargetForFramebuffer(*fbo);
    const cv::Size2d size = fbo->size();
    drawer()->setAuxiliaryTexture(workingCopy_, QVEffectsBrushWorkingCopyFsh::targetTexture());
    program()->setObjectForKeyedSubscript(
        pf::Value::fromStruct(MVVector2{static_cast<float>(size.width), static_cast<float>(size.height)}),
        QVEffectsBrushWorkingCopyFsh::targetSize());
    const auto& tips = textures();
    const auto count = static_cast<std::uint32_t>(tips.size());
    for (std::size_t i = 0; i < targetRects.size(); ++i) {
        // The multi-texture brush's order per dab: colour, one random number, the draw.
        if (const auto& color = targetRects[i]->color())
            program()->setObjectForKeyedSubscript(pf::Value::fromStruct(mv_mvVector(*color)),
                                                  QVEffectsBrushFsh::intensity());
        // Drawn before the bounds test, so a dab outside the target uses up its number too and the
        // tips of later dabs do not depend on clipping.
        const std::uint32_t tip = random()->randomUnsignedIntegerBelow(count);
        // The pixels the dab can reach, whole, inside the target: copied as they are now.
        const pf::Rect bounds = targetRects[i]->boundingRect();
        // Rounding outwards takes in partly covered pixels: an origin of 10.3 and a width of 5
        // give 10 to 16. An origin of -2.5 with the same width gives 0 to 3 after the clamp.
        const double x0 = std::max(0.0, std::floor(bounds.origin.x)), y0 = std::max(0.0, std::floor(bounds.origin.y));
        const double x1 = std::min(size.width, std::ceil(bounds.origin.x + bounds.size.width));
        const double y1 = std::min(size.height, std::ceil(bounds.origin.y + bounds.size.height));
        // A dab beyond the edge ends up with its sides crossed: on a target 100 wide, a dab from
        // 120 to 130 has x0 = 120 and x1 = 100.
        if (!(x1 > x0 && y1 > y0)) continue;
        const cv::Rect2d box(x0, y0, x1 - x0, y1 - y0);
        // The same box serves as source and destination, so a pixel keeps its place in the copy.
        // Pixels outside the box may be out of date. Copy and draw alternate dab by dab, since the
        // next copy has to contain this dab.
        workingCopyFbo_->bindAndDraw([&] { copyDrawer_->drawRectInFramebufferWithSize(box, size, box); });
        drawer()->setSourceTexture(tips[tip]);
        fbo->bindAndDraw([&] { drawer()->drawRotatedRectInFramebufferWithSize(targetRects[i], size, sourceRects[i]); });
    }
}

void QVEffectsBrush::updateProgramForCurrentProperties() {
    // The base brush's flow, opacity, intensity and dab state, without the texture brush's
    // "premultiplied", which this stage does not have.
    MVBrush::updateProgramForCurrentProperties();
    // Without a program the values just stay in the fields, and a later refresh reads them.
    if (!program()) return;
    program()->setObjectForKeyedSubscript(pf::Value(blendMode_.value()), QVEffectsBrushFsh::blendMode());
    program()->setObjectForKeyedSubscript(pf::Value::fromStruct(tintColor()), QVEffectsBrushFsh::tintColor());
    program()->setObjectForKeyedSubscript(pf::Value(tinted()), QVEffectsBrushFsh::useTintColor());
}

MVRenderState QVEffectsBrush::dabRenderState() const {
    // The stage's output already includes the target's colour, so blending again would count that
    // colour twice.
    return MVRenderState::replace();
}

void QVEffectsBrush::setBlendMode(QVBrushBlendMode blendMode) {
    MVParameterAssert(blendMode.name().has_value(), "blendMode");
    if (blendMode == blendMode_) return;
    changeValue("blendMode", [&] { blendMode_ = blendMode; });
    // Comes after the assignment because the refresh reads blendMode_. It also sends a tinted
    // value that was still waiting.
    updateProgramForCurrentProperties();
}
