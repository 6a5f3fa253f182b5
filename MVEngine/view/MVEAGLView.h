#pragma once

#include <memory>
#include <opencv2/core/types.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/views/View.h"

class MVEAGLView;
class MVFbo;
class MVGLContext;
class MVGLLayerDrawable;
class MVGPUQueue;
class MVRenderbuffer;

// Draws a GL-backed view's content.
class MVEAGLViewDelegate {
public:
    virtual ~MVEAGLViewDelegate() = default;
    // Called with the view's framebuffer bound and its context current; `rect` is its bounds.
    virtual void eaglViewDrawInRect(MVEAGLView& view, const pf::Rect& rect) = 0;
};

// The notifications of the application going inactive and active again, during which GL-backed
// views draw nothing.
inline constexpr const char* MVApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
inline constexpr const char* MVApplicationDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";

// A view whose content is drawn with GL. It keeps a renderbuffer for its GL layer's drawable,
// of its bounds' size in pixels (rounded down), and a framebuffer over it; whenever the layer is
// displayed (in the frame's display pass, after a display request) it binds the framebuffer, lets
// its delegate draw and presents the renderbuffer. The context, given at creation, is made current
// before every change of the render target and every display, and left current; it must belong to
// the toolkit's sharegroup (pf::Compositor::sharegroup()) so that the compositor can show the
// drawable. While the application is inactive nothing is drawn; becoming active again asks for
// one display. While the context is lent to another thread (MVContextLoan) the view keeps its
// last picture and its render target, and lays out and displays once the context is back. A view
// fading in from nothing (it, or a view it lies in, animates its opacity up from one too low to
// show) draws in the first frame in which it shows instead of in the frame that starts the fade:
// that frame composites the rest of the incoming screen, and a picture drawn then would not show.
// Main thread only.
class MVEAGLView : public pf::View {
public:
    static std::shared_ptr<MVEAGLView> make(const pf::Rect& frame, std::shared_ptr<MVGLContext> context,
                                            double contentScaleFactor);
    // A view that goes away with its context current leaves its render target (renderbuffer and
    // drawable texture) to the next view of the same pixel size in the group, which starts from
    // transparent black as with fresh storage; one target is kept, the last left. This has the
    // queue make one of the size ahead, unless one is kept or being made: making the storage of a
    // screen-sized target costs the thread that makes it tens of milliseconds on a software
    // renderer.
    static void reserveRenderTarget(cv::Size pixels, MVGPUQueue& queue);
    // Whether a target of the size waits for the next view of the current context's group.
    static bool keepsRenderTarget(cv::Size pixels);
    MVEAGLView(const pf::Rect& frame, std::shared_ptr<MVGLContext> context, double contentScaleFactor);
    ~MVEAGLView() override;

    const std::shared_ptr<MVGLContext>& context() const { return context_; }
    std::shared_ptr<MVEAGLViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MVEAGLViewDelegate>& delegate) { delegate_ = delegate; }
    // The renderbuffer's size in pixels; (0, 0) while there is none.
    cv::Size drawableSize() const { return drawableSize_; }
    const std::shared_ptr<MVRenderbuffer>& renderbuffer() const { return renderbuffer_; }
    const std::shared_ptr<MVFbo>& framebuffer() const { return framebuffer_; }
    bool drawingDisabled() const { return drawingDisabled_; }

    // Set once at creation; later calls change nothing.
    void setContentScaleFactor(double) override {}
    void layoutSubviews() override;
    // A view entering a window is laid out there, which builds its render target.
    void didMoveToWindow() override;
    bool displayLayer(pf::Layer& layer) override;
    // Hands the drawing to the delegate.
    void drawRect(const pf::Rect& rect);

private:
    void observeApplication();
    void updateRenderTarget();
    // Whether the view shows too faintly to see in a frame drawn now, while it is meant to show.
    bool isFadingInUnseen() const;

    std::shared_ptr<MVGLContext> context_;
    std::weak_ptr<MVEAGLViewDelegate> delegate_;
    cv::Size drawableSize_{0, 0};
    std::shared_ptr<MVGLLayerDrawable> drawable_;
    std::shared_ptr<MVRenderbuffer> renderbuffer_;
    std::shared_ptr<MVFbo> framebuffer_;
    bool drawingDisabled_ = false;
    bool waitingForContext_ = false;
    pf::NotificationToken willResignActive_;
    pf::NotificationToken didBecomeActive_;
    pf::NotificationToken contextReturned_;
};
