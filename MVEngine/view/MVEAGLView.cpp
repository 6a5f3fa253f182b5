#include "MVEngine/view/MVEAGLView.h"

#include <cmath>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLLayerDrawable.h"
#include "MVEngine/gpu/MVRenderbuffer.h"
#include "MVKit/MVAssert.h"
#include "platform/ui/render/GLLayer.h"

std::shared_ptr<MVEAGLView> MVEAGLView::make(const pf::Rect& frame, std::shared_ptr<MVGLContext> context,
                                             double contentScaleFactor) {
    auto view = std::make_shared<MVEAGLView>(frame, std::move(context), contentScaleFactor);
    view->observeApplication();
    return view;
}

MVEAGLView::MVEAGLView(const pf::Rect& frame, std::shared_ptr<MVGLContext> context, double contentScaleFactor)
    : View(frame, pf::GLLayer::make()), context_(std::move(context)) {
    MVParameterAssert(context_);
    View::setContentScaleFactor(contentScaleFactor);
    setOpaque(true);
}

MVEAGLView::~MVEAGLView() = default;

void MVEAGLView::observeApplication() {
    auto center = pf::NotificationCenter::defaultCenter();
    std::weak_ptr<MVEAGLView> weak = std::static_pointer_cast<MVEAGLView>(shared_from_this());
    willResignActive_ = center->addObserver(MVApplicationWillResignActiveNotification, [weak](const pf::Notification&) {
        if (auto view = weak.lock()) view->drawingDisabled_ = true;
    });
    didBecomeActive_ = center->addObserver(MVApplicationDidBecomeActiveNotification, [weak](const pf::Notification&) {
        auto view = weak.lock();
        if (!view || !view->drawingDisabled_) return;
        view->drawingDisabled_ = false;
        view->setNeedsDisplay();
    });
    // What was put off while the context was lent is done when it comes back.
    contextReturned_ = center->addObserver(MVGLContextReturnedNotification, context_, [weak](const pf::Notification&) {
        auto view = weak.lock();
        if (!view || !view->waitingForContext_) return;
        view->waitingForContext_ = false;
        view->setNeedsLayout();
        view->setNeedsDisplay();
    });
}

void MVEAGLView::layoutSubviews() {
    View::layoutSubviews();
    if (MVContextLoan::isContextLent(*context_)) {
        waitingForContext_ = true;
        return;
    }
    updateRenderTarget();
    setNeedsDisplay();
}

void MVEAGLView::didMoveToWindow() {
    View::didMoveToWindow();
    if (window()) setNeedsLayout();
}

void MVEAGLView::updateRenderTarget() {
    const double scale = contentScaleFactor();
    const cv::Size target(static_cast<int>(std::floor(bounds().width() * scale)),
                          static_cast<int>(std::floor(bounds().height() * scale)));
    if (target == drawableSize_) return;
    if (!context_->isSetAsCurrentContext()) MVGLContext::setCurrentContext(context_);
    framebuffer_.reset();
    renderbuffer_.reset();
    drawable_.reset();
    drawableSize_ = {0, 0};
    // A drawable without pixels has no storage to make: a size with one zero side is no target.
    if (target.width <= 0 || target.height <= 0) return;
    drawable_ = std::make_shared<MVGLLayerDrawable>(std::static_pointer_cast<pf::GLLayer>(layer()), target);
    renderbuffer_ = MVRenderbuffer::renderbufferWithDrawable(*drawable_);
    framebuffer_ = context_->fboPool()->fboWithRenderbuffer(renderbuffer_);
    const cv::Size2d size = renderbuffer_->size();
    drawableSize_ = {static_cast<int>(size.width), static_cast<int>(size.height)};
}

bool MVEAGLView::displayLayer(pf::Layer&) {
    if (drawingDisabled_) return true;
    // The last picture stays while another thread works with the context.
    if (MVContextLoan::isContextLent(*context_)) {
        waitingForContext_ = true;
        return true;
    }
    if (!context_->isSetAsCurrentContext()) MVGLContext::setCurrentContext(context_);
    if (!framebuffer_) return true;
    framebuffer_->bindAndDraw([&] { drawRect(bounds()); });
    renderbuffer_->present(*drawable_);
    return true;
}

void MVEAGLView::drawRect(const pf::Rect& rect) {
    if (auto delegate = delegate_.lock()) delegate->eaglViewDrawInRect(*this, rect);
}
