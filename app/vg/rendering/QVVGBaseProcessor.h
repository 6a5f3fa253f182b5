#pragma once

#include <cstdint>
#include <memory>

#include <glm/mat3x3.hpp>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVEngine/processors/masks/MVBlendMode.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVQuad.h"

// The one-pass layer mixer of vector objects. In one draw it puts the cached layer of the inactive
// objects ("middle", which covers `middleRect` of the back, by default the whole back) and the
// layer of the active object ("front", whose unit square lands on `frontQuad` of the back) over
// the photo ("back"), admitted where the user's mask is 1, with one blend mode and one opacity
// (QVVGFsh). Outside its rectangle the middle is transparent. All textures are premultiplied.
//
// The output may be the front (the content-resolution mixer draws the active object into its
// output first): the front is then read as the colour the output already holds at each fragment,
// through framebuffer fetch where the context offers it, otherwise from the processor base's
// working copy of the output. The front sampler never reads the texture being drawn into.
//
// Each property change updates its uniform at once; nothing is drawn until `process` or the
// screen processing runs. GL thread only.
class QVVGBaseProcessor : public MVOneShotImageProcessor {
    PF_CLASS(QVVGBaseProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("frontQuad", kMVDeclaredBoundedKeys, "blendMode")

public:
    // All five textures present, the back of the output's size (parameter assertions). The middle
    // may have any size: its rectangle places it.
    QVVGBaseProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> middle,
                      std::shared_ptr<MVTexture> front, std::shared_ptr<MVTexture> mask,
                      std::shared_ptr<MVTexture> output);

    // In back pixels; by default the whole back. A quad whose transform cannot be inverted shows
    // no front (the zero matrix).
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::shared_ptr<MVQuad>, frontQuad, FrontQuad,
                                          MVQuad::quadFromRect(pf::Rect::make(0, 0, backSize_.width, backSize_.height)),
                                          updateFrontMatrix())
    // In back pixels; both sides above 0 (parameter assertion). Not part of the input model: the
    // owner places the middle for each pass.
    const cv::Rect2d& middleRect() const { return middleRect_; }
    void setMiddleRect(const cv::Rect2d& rect);
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, opacity, Opacity, 0.0, 1.0, 1.0)
    // An MVBlendMode value; values above 10 blend as normal.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::uint64_t, blendMode, BlendMode, MVBlendModeNormal, writeBlendMode())

    // The back's pixel size at creation.
    cv::Size2d backSize() const { return backSize_; }
    // Inverse of the front quad's transform times diag(backSize, 1), column-major.
    const glm::mat3& frontMatrix() const { return frontMatrix_; }
    // Whether the front is the output.
    bool useLastFragData() const { return useLastFragData_; }
    // Whether the front is read through framebuffer fetch (only when it is the output and the
    // context offers the extension).
    bool readsFrontThroughFetch() const { return readsFrontThroughFetch_; }

    static constexpr const char* kFramebufferFetchExtension = "GL_EXT_shader_framebuffer_fetch";

protected:
    // Back, middle and mask are sampled at the drawn pixel only.
    int samplingMargin() const override { return 1; }

private:
    struct Setup;
    QVVGBaseProcessor(const Setup& setup, std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> middle,
                      std::shared_ptr<MVTexture> front, std::shared_ptr<MVTexture> mask,
                      std::shared_ptr<MVTexture> output);
    static Setup verifiedSetup(const std::shared_ptr<MVTexture>& back, const std::shared_ptr<MVTexture>& middle,
                               const std::shared_ptr<MVTexture>& front, const std::shared_ptr<MVTexture>& mask,
                               const std::shared_ptr<MVTexture>& output);

    void updateFrontMatrix();
    void writeBlendMode();

    cv::Size2d backSize_;
    cv::Rect2d middleRect_;
    glm::mat3 frontMatrix_{1.0f};
    bool useLastFragData_ = false;
    bool readsFrontThroughFetch_ = false;
};
