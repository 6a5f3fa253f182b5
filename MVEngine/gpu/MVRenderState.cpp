/*
 * Builds blending states as plain values and sets them on a GL context for the length of a block.
 * The named modes go through blending(), and withScissorBox() returns an altered copy, so a state
 * can be refined without changing the one it came from. executeInScope() captures the context's
 * values, calls apply() and then runs the block; apply() alone puts nothing back.
 */
#include "MVEngine/gpu/MVRenderState.h"

#include "MVEngine/gpu/MVGL.h"
#include "MVKit/MVAssert.h"

namespace {

constexpr MVGLContextBlendEquation kAdd{GL_FUNC_ADD, GL_FUNC_ADD};

}  // namespace

MVRenderState MVRenderState::blending(MVGLContextBlendFunc func, MVGLContextBlendEquation equation) {
    MVRenderState state;
    state.blend = Blend{func, equation};
    return state;
}

MVRenderState MVRenderState::sourceOver() {
    return blending({GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, kAdd);
}

MVRenderState MVRenderState::destinationOut() {
    return blending({GL_ZERO, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, kAdd);
}

MVRenderState MVRenderState::destinationIn() {
    return blending({GL_ZERO, GL_ZERO, GL_SRC_ALPHA, GL_SRC_ALPHA}, kAdd);
}

// Source alpha keeps the factor one, so it is not multiplied by itself. Source colour 0.8 with
// alpha 0.5 over colour 0.4 with alpha 1 gives colour 0.8 * 0.5 + 0.4 * 0.5 = 0.6 and alpha 0.5 +
// 1 * 0.5 = 1.
MVRenderState MVRenderState::straightSourceOver() {
    return blending({GL_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, kAdd);
}

MVRenderState MVRenderState::withScissorBox(const cv::Rect2d& box) const {
    MVRenderState state = *this;
    state.scissorBox = box;
    return state;
}

void MVRenderState::apply(MVGLContext& context) const {
    context.setBlendEnabled(blend.has_value());
    // With blending off, the function and equation stay as they were, since GL ignores them then.
    if (blend) {
        context.setBlendFunc(blend->func);
        context.setBlendEquation(blend->equation);
    }
    context.setDepthTestEnabled(false);
    context.setStencilTestEnabled(false);
    context.setFaceCullingEnabled(false);
    // Every pass writes all four channels, whatever mask its caller left on.
    context.setColorMask({true, true, true, true});
    if (scissorBox) {
        context.setScissorTestEnabled(true);
        context.setScissorBox(*scissorBox);
    }
}

void MVRenderState::executeInScope(const std::function<void()>& block) const {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "Drawing needs a current context");
    executeInScope(*context, block);
}

void MVRenderState::executeInScope(MVGLContext& context, const std::function<void()>& block) const {
    MVParameterAssert(block);
    // Restored by a guard rather than executeAndPreserveState(), which leaves a throwing block's
    // changes in place: a pass that fails must not leave its blending behind either.
    struct Restore {
        MVGLContext& context;
        MVGLContextValues values;
        // The values are captured before apply() changes anything.
        ~Restore() { context.setCurrentStateFromValues(values); }
    } restore{context, context.valuesForCurrentState()};
    apply(context);
    block();
}
