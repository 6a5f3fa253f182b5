#pragma once

// Shared by the benchmarks of the editing canvas: a canvas in a window on the main run loop, set
// up with its content and laid out by one rendered frame, in a context of the compositor's
// sharegroup; and the wait for the GPU that ends each timed step.
#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace canvasbench {

inline void waitForGPU() {
    MVGLSync::insert()->clientWait();
}

struct CanvasInWindow {
    explicit CanvasInWindow(const cv::Mat& content) {
        pf::RunLoop::declareMainThread();
        window = pf::Window::make();
        window->makeKeyAndVisible();
        context = MVGLContext::make(pf::Compositor::sharegroup().value());
        MVGLContext::setCurrentContext(context);
        canvas = MVView::make(window->bounds());
        window->addSubview(canvas);
        canvas->setupWithContext(context, MVMMTexture::makeWithImage(content));
        pf::RenderServer::shared().renderFrame();
    }

    std::shared_ptr<pf::Window> window;
    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVView> canvas;
};

}  // namespace canvasbench
