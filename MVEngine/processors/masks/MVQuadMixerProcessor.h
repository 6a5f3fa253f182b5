#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat3x3.hpp>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVEngine/processors/masks/MVBlendMode.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVQuad.h"

class MVProgramVariants;
class MVQuadDrawer;

// Where the mixer's mask lies, fixed at creation.
enum MVMixerMaskMode : std::uint64_t {
    // The mask has the front's size and moves with the front.
    MVMixerMaskModeFront = 0,
    // The mask has the back's size and stays aligned with the back and the output.
    MVMixerMaskModeBack = 1,
};

// Composites a front image over a back image into the output in one pass: the front lands on the
// quad `frontQuad` of the output (in perspective), blends with the mode `blendMode`
// (MVBlendModeShaderLibrary; back, front and output premultiplied, as every texture of the
// engine) and is weighted by `frontOpacity`, the front's alpha and the mask's red channel. Outside
// the front quad the back shows unchanged.
//
// The output may be the back (or the front or the mask): the pass then samples a working copy of
// it (MVGPUImageProcessor), of only the drawn rectangle for the back in a partial update.
class MVQuadMixerProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVQuadMixerProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("blendMode", kMVDeclaredBoundedKeys, "frontQuad")

public:
    // In front mode the mask must have the front's size, in back mode the back's (parameter
    // assertions).
    MVQuadMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front,
                         std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output, std::uint64_t maskMode);
    ~MVQuadMixerProcessor() override;

    // Any value reaches the program; values above 10 blend as normal.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::uint64_t, blendMode, BlendMode, MVBlendModeNormal, writeBlendMode())
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, frontOpacity, FrontOpacity, 0.0, 1.0, 1.0)
    // In output pixels; by default the unit square at the origin. No quad shows no front.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::shared_ptr<MVQuad>, frontQuad, FrontQuad,
                                          MVQuad::quadFromRect(pf::Rect::make(0, 0, 1, 1)), updateFrontMatrix())

    std::uint64_t maskMode() const { return maskMode_; }
    void setMaskMode(std::uint64_t maskMode) { maskMode_ = maskMode; }
    // Normalised output position to homogeneous normalised front (mask) position, column-major.
    const glm::mat3& frontMatrix() const { return frontMatrix_; }
    void setFrontMatrix(const glm::mat3& matrix);
    const glm::mat3& maskMatrix() const { return maskMatrix_; }
    void setMaskMatrix(const glm::mat3& matrix);
    // Whether the output is the back.
    bool useLastFragColor() const { return useLastFragColor_; }
    // Stored only; the processor draws with its own drawer.
    const std::shared_ptr<MVQuadDrawer>& quadDrawer() const { return quadDrawer_; }
    void setQuadDrawer(std::shared_ptr<MVQuadDrawer> drawer) { quadDrawer_ = std::move(drawer); }

    // The defines of the program an on-screen draw uses now: MV_NORMAL_BLEND for the normal mode
    // (and the values that blend as normal), MV_UNIFORM_MASK while the mask is known to be of one
    // colour (its fill colour). Empty: the full program.
    std::vector<std::string> screenProgramDefines() const;

protected:
    // The back is sampled at the drawn pixel only.
    int samplingMargin() const override { return 1; }
    // A frame drawn on screen while the front moves goes through the program of
    // screenProgramDefines(); whole and partial passes into the output keep the full program.
    void drawPartialOrScreenRect(const RectDraw& draw) override;

private:
    static const std::shared_ptr<MVTexture>& verifiedBack(const std::shared_ptr<MVTexture>& back,
                                                          const std::shared_ptr<MVTexture>& front,
                                                          const std::shared_ptr<MVTexture>& mask,
                                                          const std::shared_ptr<MVTexture>& output,
                                                          std::uint64_t maskMode);

    void writeBlendMode();
    void updateFrontMatrix();

    std::uint64_t maskMode_ = MVMixerMaskModeFront;
    glm::mat3 frontMatrix_{0.0f};
    glm::mat3 maskMatrix_{1.0f};
    bool useLastFragColor_ = false;
    std::shared_ptr<MVQuadDrawer> quadDrawer_;
    std::shared_ptr<MVProgramVariants> screenVariants_;
};
