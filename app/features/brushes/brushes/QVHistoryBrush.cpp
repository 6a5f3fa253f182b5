/*
 * Runs the round brush's drawing with a second texture, the history, bound beside the dab.
 * actualHistoryTexture is the one place that chooses between the set texture and the white
 * default, so the drawer's binding and the filtering in drawRects concern the same texture.
 */
#include "app/features/brushes/brushes/QVHistoryBrush.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrushFsh.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrushVsh.h"
#include "app/features/brushes/brushes/QVHistoryBrushFsh.h"

std::shared_ptr<MVProgram> QVHistoryBrush::createProgram() {
    return MVProgram::programWithSources(MVEdgeAvoidingBrushVsh::source(), QVHistoryBrushFsh::source());
}

std::shared_ptr<MVRectDrawer> QVHistoryBrush::createDrawer() {
    // The drawer is built from both the dab texture and the program, so they have to exist first.
    MVAssert(texture());
    MVAssert(program());
    return MVRectDrawer::drawerWithProgram(program(), texture(),
                                           {{QVHistoryBrushFsh::historyTexture(), actualHistoryTexture()}});
}

void QVHistoryBrush::updateProgramForCurrentProperties() {
    // Calls MVBrush directly and passes over the round brush's own version, because this program
    // declares no mode uniform.
    MVBrush::updateProgramForCurrentProperties();
}

MVRenderState QVHistoryBrush::dabRenderState() const {
    return MVRenderState::sourceOver();
}

const std::shared_ptr<MVTexture>& QVHistoryBrush::defaultHistoryTexture() {
    if (!defaultHistoryTexture_) {
        // A single texel gives the same colour wherever it is sampled, so the default needs no
        // particular size.
        defaultHistoryTexture_ = MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar::all(255)));
        defaultHistoryTexture_->setMinFilterInterpolation(MVTextureInterpolationNearest);
        defaultHistoryTexture_->setMagFilterInterpolation(MVTextureInterpolationNearest);
    }
    return defaultHistoryTexture_;
}

const std::shared_ptr<MVTexture>& QVHistoryBrush::actualHistoryTexture() {
    return historyTexture_ ? historyTexture_ : defaultHistoryTexture();
}

void QVHistoryBrush::setHistoryTexture(std::shared_ptr<MVTexture> historyTexture) {
    historyTexture_ = std::move(historyTexture);
    // Before a drawer exists there is nothing to rebind; createDrawer later asks for the actual
    // texture itself. The field is assigned first because actualHistoryTexture reads it.
    if (drawer()) drawer()->setAuxiliaryTexture(actualHistoryTexture(), QVHistoryBrushFsh::historyTexture());
    updateProgramForCurrentProperties();
}

void QVHistoryBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                               const MVRotatedRects& sourceRects) {
    // Holding its own pointer keeps this texture alive until its filtering has been put back.
    const std::shared_ptr<MVTexture> history = actualHistoryTexture();
    history->executeAndPreserveParameters([&] {
        history->setMinFilterInterpolation(MVTextureInterpolationNearest);
        history->setMagFilterInterpolation(MVTextureInterpolationNearest);
        MVRoundBrush::drawRects(targetRects, fbo, sourceRects);
    });
}
