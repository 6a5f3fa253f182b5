#include "MVEngine/view/MVEAGLView.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLLayerDrawable.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVRenderbuffer.h"
#include "MVKit/MVAssert.h"
#include "platform/ui/render/GLLayer.h"
#include "platform/ui/render/RenderServer.h"

namespace {

// A render target no view uses: that of a view that went away, or one made ahead on the GPU queue.
// Fresh storage of a screen's size is zeroed page by page by the renderer on the thread that makes
// it, tens of milliseconds on the main thread; the next view of the same size takes this one
// instead.
struct SpareRenderTarget {
    cv::Size size;
    std::shared_ptr<MVRenderbuffer> renderbuffer;
    unsigned texture = 0;
    std::weak_ptr<pf::GLSharegroup> sharegroup;
    // Behind the target's last use (or its making) in the context that parked it.
    std::shared_ptr<MVGLSync> lastUse;
};

struct SpareRenderTargets {
    std::mutex lock;
    std::optional<SpareRenderTarget> spare;
    // A target is being made on the GPU queue.
    bool reserving = false;
};

SpareRenderTargets& spareRenderTargets() {
    static auto* targets = new SpareRenderTargets();  // never destroyed: views may outlive statics
    return *targets;
}

void releaseRenderTarget(SpareRenderTarget target) {
    if (target.texture) MVGLDeletionQueue::releaseShared(MVGLObjectType::Texture, target.texture, target.sharegroup);
    // The renderbuffer goes with its last reference, in its own group.
}

// Keeps the target in place of any kept before (the size last used is the likeliest next).
void parkRenderTarget(SpareRenderTarget target) {
    std::optional<SpareRenderTarget> dropped;
    {
        auto& targets = spareRenderTargets();
        std::lock_guard guard(targets.lock);
        dropped = std::exchange(targets.spare, std::move(target));
    }
    if (dropped) releaseRenderTarget(std::move(*dropped));
}

std::optional<SpareRenderTarget> takeRenderTarget(cv::Size size, const std::shared_ptr<pf::GLSharegroup>& group) {
    auto& targets = spareRenderTargets();
    std::lock_guard guard(targets.lock);
    if (!targets.spare || targets.spare->size != size || targets.spare->sharegroup.lock() != group)
        return std::nullopt;
    return std::exchange(targets.spare, std::nullopt);
}

}  // namespace

bool MVEAGLView::keepsRenderTarget(cv::Size pixels) {
    auto context = MVGLContext::currentContext();
    if (!context) return false;
    auto& targets = spareRenderTargets();
    std::lock_guard guard(targets.lock);
    return targets.spare && targets.spare->size == pixels && targets.spare->sharegroup.lock() == context->sharegroup();
}

void MVEAGLView::reserveRenderTarget(cv::Size size, MVGPUQueue& queue) {
    if (size.width <= 0 || size.height <= 0) return;
    {
        auto& targets = spareRenderTargets();
        std::lock_guard guard(targets.lock);
        if ((targets.spare && targets.spare->size == size && !targets.spare->sharegroup.expired()) ||
            targets.reserving)
            return;
        targets.reserving = true;
    }
    const auto finished = [] {
        auto& targets = spareRenderTargets();
        std::lock_guard guard(targets.lock);
        targets.reserving = false;
    };
    queue.runAsync(
        [size, finished] {
            // Storage that cannot be made ahead is made by the view that needs it, which reports
            // what fails there; nothing of a failure here leaves the block.
            SpareRenderTarget target;
            try {
                target.size = size;
                target.sharegroup = MVGLContext::currentContext()->sharegroup();
                if (auto texture = pf::GLLayer::makeDrawableTexture(size.width, size.height)) {
                    target.texture = *texture;
                    target.renderbuffer = MVRenderbuffer::renderbufferWithSize(size);
                    target.lastUse = MVGLSync::insert();
                    parkRenderTarget(std::exchange(target, SpareRenderTarget{}));
                }
            } catch (...) {
                releaseRenderTarget(std::move(target));
            }
            finished();
        });
}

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

MVEAGLView::~MVEAGLView() {
    // The render target stays for the next view of its size, behind a fence of this context's
    // last use of it.
    auto layer = std::static_pointer_cast<pf::GLLayer>(this->layer());
    if (!renderbuffer_ || !layer || MVGLContext::currentContext() != context_) return;
    if (layer->drawableWidth() != drawableSize_.width || layer->drawableHeight() != drawableSize_.height) return;
    SpareRenderTarget target;
    target.size = drawableSize_;
    target.sharegroup = layer->drawableSharegroup();
    target.texture = layer->takeDrawable();
    if (!target.texture) return;
    target.renderbuffer = std::move(renderbuffer_);
    target.lastUse = MVGLSync::insert();
    parkRenderTarget(std::move(target));
}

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
    if (auto spare = takeRenderTarget(target, context_->sharegroup())) {
        if (spare->lastUse) spare->lastUse->waitOnGPU();
        renderbuffer_ = std::move(spare->renderbuffer);
        drawable_->setSpareTexture(spare->texture, context_->sharegroup());
        framebuffer_ = context_->fboPool()->fboWithRenderbuffer(renderbuffer_);
        // Transparent black until the first frame, as fresh storage comes.
        framebuffer_->clearWithColor(MVVector4{0, 0, 0, 0});
    } else {
        renderbuffer_ = MVRenderbuffer::renderbufferWithDrawable(*drawable_);
        framebuffer_ = context_->fboPool()->fboWithRenderbuffer(renderbuffer_);
    }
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
    // Asked again in each frame's display pass, it draws in the first one that shows it.
    if (isFadingInUnseen()) {
        pf::RenderServer::shared().addDisplayAwaitingShow(layer());
        return false;
    }
    framebuffer_->bindAndDraw([&] { drawRect(bounds()); });
    renderbuffer_->present(*drawable_);
    return true;
}

bool MVEAGLView::isFadingInUnseen() const {
    // Below half a level of the window's output, whatever the view draws rounds away.
    constexpr double kUnseenOpacity = 0.5 / 255;
    double shown = 1, meant = 1;
    for (auto l = layer(); l; l = l->superlayer()) {
        meant *= l->opacity();
        shown *= l->hasAnimations() ? l->presentationLayer()->opacity() : l->opacity();
    }
    return shown < kUnseenOpacity && meant >= kUnseenOpacity;
}

void MVEAGLView::drawRect(const pf::Rect& rect) {
    if (auto delegate = delegate_.lock()) delegate->eaglViewDrawInRect(*this, rect);
}
