/*
 * Builds the shader program and its sampler bindings once, at construction, and afterwards only
 * rewrites uniforms. The public constructor hands its textures to verifiedSetup, which checks them
 * and decides how the front is read; the private constructor passes that result to the base class
 * and then writes the first uniform values. Positions are kept in back pixels on the outside and
 * converted to normalised coordinates just before they reach the shader.
 */
#include "app/vg/rendering/QVVGBaseProcessor.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVProgramFactory.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "app/vg/rendering/QVVGFsh.h"
#include "app/vg/rendering/QVVGVsh.h"

// What has to be known before the base class is constructed. It travels as an argument because no
// member can be written that early.
struct QVVGBaseProcessor::Setup {
    bool fetch = false;
    std::shared_ptr<MVRectDrawer> drawer;
};

// Static, since it runs while neither the base nor any member exists yet.
QVVGBaseProcessor::Setup QVVGBaseProcessor::verifiedSetup(const std::shared_ptr<MVTexture>& back,
                                                          const std::shared_ptr<MVTexture>& middle,
                                                          const std::shared_ptr<MVTexture>& front,
                                                          const std::shared_ptr<MVTexture>& mask,
                                                          const std::shared_ptr<MVTexture>& output) {
    // Comes first because the size check below already dereferences back and output.
    MVParameterAssert(back && middle && front && mask && output, "Mixer textures cannot be nil");
    MVParameterAssert(back->size() == output->size(), "Back size (%g, %g) must equal output size (%g, %g)",
                      back->size().width, back->size().height, output->size().width, output->size().height);
    Setup setup;
    // Compares the texture objects, not their contents. Without a current context fetch stays
    // false, and the front is then read from the working copy.
    if (front == output) {
        const auto context = MVGLContext::currentContext();
        setup.fetch = context && context->supportedExtensions().contains(kFramebufferFetchExtension);
    }
    // The two lines go in front of the source because GLSL wants an extension directive ahead of
    // any other code. A required extension fails to compile where it is missing, so it is added
    // only after the context has confirmed it.
    std::string fragment = QVVGFsh::source();
    if (setup.fetch)
        fragment = std::string("#extension GL_EXT_shader_framebuffer_fetch : require\n#define QV_VG_FRAMEBUFFER_FETCH 1\n") +
                   fragment;
    // The front is the drawer's initial source; the processor's source (back) replaces it per pass.
    setup.drawer = MVRectDrawer::drawerWithProgram(
        MVGPUImageProcessor::programFactory()->programWithSources(QVVGVsh::source(), fragment), front);
    return setup;
}

// The textures are passed on as copies. The order in which arguments are evaluated is unspecified,
// so moving one could empty it before verifiedSetup has read it.
QVVGBaseProcessor::QVVGBaseProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> middle,
                                     std::shared_ptr<MVTexture> front, std::shared_ptr<MVTexture> mask,
                                     std::shared_ptr<MVTexture> output)
    : QVVGBaseProcessor(verifiedSetup(back, middle, front, mask, output), back, middle, front, mask, output) {}

QVVGBaseProcessor::QVVGBaseProcessor(const Setup& setup, std::shared_ptr<MVTexture> back,
                                     std::shared_ptr<MVTexture> middle, std::shared_ptr<MVTexture> front,
                                     std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output)
    // Read through fetch, the front sampler is never read: it gets the middle, so that no sampler
    // holds the texture being drawn into. Otherwise a front that is the output is sampled from the
    // base's working copy of it.
    : MVOneShotImageProcessor(setup.drawer, back,
                              {{QVVGFsh::maskTexture(), mask},
                               {QVVGFsh::middleTexture(), middle},
                               {QVVGFsh::frontTexture(), setup.fetch ? middle : front}},
                              output),
      backSize_(back->size()),
      middleRect_(0, 0, back->size().width, back->size().height),
      useLastFragData_(front == output),
      readsFrontThroughFetch_(setup.fetch) {
    // Depends on the front being the output, not on fetch, so it is also set when the working copy
    // is used.
    if (useLastFragData_) setObjectForKeyedSubscript(pf::Value(true), QVVGFsh::useLastFragData());
    // The initialiser filled the field but wrote no uniform. The reset that follows does not do it
    // either, as the rectangle is outside the input model.
    setMiddleRect(middleRect_);
    resetInputModel();
}

// The sides are divisors below, hence the demand that they be positive.
void QVVGBaseProcessor::setMiddleRect(const cv::Rect2d& rect) {
    MVParameterAssert(rect.width > 0 && rect.height > 0, "Middle rectangle (%g, %g) must have positive sides",
                      rect.width, rect.height);
    middleRect_ = rect;
    // Normalised back position to normalised middle position: the scale, then the offset. The
    // whole back gives exactly (1, 1, 0, 0), so that the middle is then read at the back's texel.
    const double sx = backSize_.width / rect.width, sy = backSize_.height / rect.height;
    // For a back of 400 by 200 and a rectangle at (100, 50) of 200 by 100 this is (2, 2, -0.5,
    // -0.5): back x 100 is 0.25 and lands on 0, back x 300 is 0.75 and lands on 1.
    setObjectForKeyedSubscript(valueWithMVVector4(MVVector4{static_cast<float>(sx), static_cast<float>(sy),
                                                            static_cast<float>(-rect.x / rect.width),
                                                            static_cast<float>(-rect.y / rect.height)}),
                               QVVGFsh::middleTransform());
}

// Runs as the reaction to a new front quad and reads the property, so the quad has to be stored
// already. A null quad gives the zero matrix, as one that cannot be inverted does.
void QVVGBaseProcessor::updateFrontMatrix() {
    frontMatrix_ = frontQuad() ? MVInverseQuadTransformWithScaling(frontQuad().get(), backSize_.width, backSize_.height)
                               : glm::mat3(0.0f);
    setObjectForKeyedSubscript(valueWithGLKMatrix3(frontMatrix_), QVVGFsh::frontMatrix());
}

// Written out by hand so that the stored value and the uniform change inside the same changeValue
// block.
void QVVGBaseProcessor::setOpacity(double opacity) {
    changeValue("opacity", [&] {
        _verifyAndSetOpacity(opacity);
        setObjectForKeyedSubscript(pf::Value(opacity), QVVGFsh::opacity());
    });
}

// The reaction to a new blend mode; it sends the stored value, not an argument.
void QVVGBaseProcessor::writeBlendMode() {
    setObjectForKeyedSubscript(pf::Value(blendMode()), QVVGFsh::blendMode());
}
