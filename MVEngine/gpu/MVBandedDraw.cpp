#include "MVEngine/gpu/MVBandedDraw.h"

#include <algorithm>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVKit/MVAssert.h"
#include "platform/foundation/RunLoop.h"

std::vector<cv::Rect> MVBandedDraw::bandsForTarget(const cv::Rect& target) {
    if (target.width <= 0 || target.height <= 0) return {};
    const long long area = static_cast<long long>(target.width) * target.height;
    if (area <= 2LL * kBandPixels) return {target};
    const int rows = std::max(kBandRowMultiple, kBandPixels / target.width / kBandRowMultiple * kBandRowMultiple);
    if (rows >= target.height) return {target};
    std::vector<cv::Rect> bands;
    for (int y = target.y; y < target.y + target.height; y += rows)
        bands.emplace_back(target.x, y, target.width, std::min(rows, target.y + target.height - y));
    return bands;
}

void MVBandedDraw::draw(MVGLContext& context, const std::function<void()>& draw) {
    MVBandedDraw::draw(context, draw, !pf::RunLoop::isMainThread());
}

void MVBandedDraw::draw(MVGLContext& context, const std::function<void()>& draw, bool mayBand) {
    MVParameterAssert(draw);
    if (!mayBand) {
        draw();
        return;
    }
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    cv::Rect target(viewport[0], viewport[1], viewport[2], viewport[3]);
    const bool scissored = context.scissorTestEnabled();
    const cv::Rect2d box = context.scissorBox();
    if (scissored)
        target &= cv::Rect(static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                           static_cast<int>(box.height));
    const std::vector<cv::Rect> bands = bandsForTarget(target);
    if (bands.size() < 2) {
        draw();
        return;
    }
    struct Restore {
        MVGLContext& context;
        bool scissored;
        cv::Rect2d box;
        ~Restore() {
            context.setScissorBox(box);
            context.setScissorTestEnabled(scissored);
        }
    } restore{context, scissored, box};
    context.setScissorTestEnabled(true);
    for (const cv::Rect& band : bands) {
        context.setScissorBox(cv::Rect2d(band));
        draw();
        // Each strip is its own scene for the renderer.
        glFlush();
    }
}
