#pragma once

#include <functional>
#include <opencv2/core/types.hpp>
#include <optional>

#include "MVEngine/gpu/MVGLContext.h"

// The fixed-function state one pass draws with. Every drawer, brush and processor pass runs its
// draw inside executeInScope(): the state is set on the current context there and the context's
// previous state comes back afterwards, so no pass depends on, or leaks into, what ran around it.
//
// Blending is part of every state (off, or one function and equation); depth, stencil and face
// culling are always off, as no pass of the engine uses them, and the colour mask always writes
// red, green, blue and alpha. The scissor is set only when the
// state names a box: without one the scissor stays as the framebuffer binding left it (an
// offscreen framebuffer binds with the scissor off; on screen the view clips to its content).
struct MVRenderState {
    struct Blend {
        MVGLContextBlendFunc func;
        MVGLContextBlendEquation equation;
        bool operator==(const Blend&) const = default;
    };

    // Blending off: the pass writes its fragments as they are.
    static MVRenderState replace() { return {}; }
    // Premultiplied source over destination, for colour and alpha.
    static MVRenderState sourceOver();
    // The destination scaled by one minus the source's alpha (an eraser's coverage).
    static MVRenderState destinationOut();
    // The destination scaled by the source's alpha (an eraser's kept amount).
    static MVRenderState destinationIn();
    // Straight source colour over premultiplied destination: colour weighted by the source's alpha,
    // alpha composited premultiplied.
    static MVRenderState straightSourceOver();
    static MVRenderState blending(MVGLContextBlendFunc func, MVGLContextBlendEquation equation);

    // The same state clipped to the box, in framebuffer pixels.
    MVRenderState withScissorBox(const cv::Rect2d& box) const;

    // Sets the state on the current context, runs the block, and puts the context's previous state
    // back, also when the block throws.
    void executeInScope(const std::function<void()>& block) const;
    void executeInScope(MVGLContext& context, const std::function<void()>& block) const;
    // Sets the state on the context without a scope; for callers already inside one.
    void apply(MVGLContext& context) const;

    std::optional<Blend> blend;
    std::optional<cv::Rect2d> scissorBox;

    bool operator==(const MVRenderState&) const = default;
};
