#pragma once

#include "MVEngine/painting/MVRoundBrush.h"

// A round brush that paints a stored image back: each dab lays the history texture's colour
// found at the same place of the target, shaped by the round dab and weighted by opacity, flow
// and intensity, premultiplied source-over. Without a history texture it paints opaque white.
// The history texture is sampled with nearest filtering during a draw; its own filtering is the
// same before and after.
class QVHistoryBrush : public MVRoundBrush {
    PF_CLASS(QVHistoryBrush, MVRoundBrush)
public:
    static void describe(pf::ClassDescription<QVHistoryBrush>& d) {
        d.factory([] { return make<QVHistoryBrush>(); });
    }

    std::shared_ptr<MVProgram> createProgram() override;
    // The rect drawer with the dab as source and the history under "historyTexture".
    std::shared_ptr<MVRectDrawer> createDrawer() override;
    // "flow", "opacity" and "intensity"; the history stage has no mode.
    void updateProgramForCurrentProperties() override;
    // Premultiplied source-over, whatever the round brush's mode.
    MVRenderState dabRenderState() const override;
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;

    const std::shared_ptr<MVTexture>& historyTexture() const { return historyTexture_; }
    // None brings the default back.
    void setHistoryTexture(std::shared_ptr<MVTexture> historyTexture);
    // 1 × 1 opaque white with nearest filtering, made on first use.
    const std::shared_ptr<MVTexture>& defaultHistoryTexture();
    const std::shared_ptr<MVTexture>& actualHistoryTexture();

protected:
    QVHistoryBrush() = default;

private:
    std::shared_ptr<MVTexture> historyTexture_;
    std::shared_ptr<MVTexture> defaultHistoryTexture_;
};
