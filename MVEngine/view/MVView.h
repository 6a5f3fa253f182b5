#pragma once

#include <limits>
#include <memory>
#include <opencv2/core/types.hpp>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/view/MVEAGLView.h"
#include "MVEngine/view/MVViewNavigationView.h"
#include "MVKit/MVVector.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/views/View.h"

namespace pf {
class Screen;
class TapGestureRecognizer;
}  // namespace pf
class MVFbo;
class MVGLContext;
class MVImage;
class MVPyramidProcessor;
class MVRectDrawer;
class MVTexture;
class MVView;
class MVViewPixelGrid;
class MVViewReducedCopyRebuild;

// Updates the content, supplies another texture to show, or draws content and overlays itself.
// Every member is optional (the defaults do nothing).
class MVViewDrawDelegate {
public:
    virtual ~MVViewDrawDelegate() = default;
    // Redraw this rectangle (content pixels) of the content texture, whose framebuffer is bound.
    virtual void mvViewUpdateContentInRect(MVView&, const cv::Rect2d&) {}
    // Draw overlays into the bound screen framebuffer; the transform takes content pixels to
    // framebuffer pixels, y down. Called after the content and the pixel grid.
    virtual void mvViewDrawOverlayAboveContentWithTransform(MVView&, const pf::AffineTransform&) {}
    // A texture to show instead of the content texture in this frame, or none.
    virtual std::shared_ptr<MVTexture> alternativeContentTexture() { return nullptr; }
    // True when the delegate drew the texture itself (the visible rectangle in content pixels),
    // so that the view draws no content of its own.
    virtual bool mvViewDrawProcessedContent(MVView&, const std::shared_ptr<MVTexture>&, const cv::Rect2d&) {
        return false;
    }
};

// Receives the canvas's raw touches while forwarding is on.
class MVViewTouchDelegate {
public:
    virtual ~MVViewTouchDelegate() = default;
    virtual void mvViewAttachedToDelegate(MVView& view) = 0;
    virtual void mvViewDetachedFromDelegate(MVView& view) = 0;
    virtual void mvViewTouchesBegan(MVView&, const pf::TouchList&, pf::Event*) {}
    virtual void mvViewTouchesMoved(MVView&, const pf::TouchList&, pf::Event*) {}
    virtual void mvViewTouchesEnded(MVView&, const pf::TouchList&, pf::Event*) {}
    virtual void mvViewTouchesCancelled(MVView&, const pf::TouchList&, pf::Event*) {}
    // Drop any touch in progress: the GL view is about to be rebuilt.
    virtual void mvViewStopTouchHandling(MVView&) {}
};

// Told about navigation and the user's gestures.
class MVViewNavigationDelegate {
public:
    virtual ~MVViewNavigationDelegate() = default;
    // The visible content rectangle in content points.
    virtual void mvViewDidNavigateToRect(const pf::Rect&) {}
    virtual void mvViewUserPanned() {}
    virtual void mvViewUserPinched() {}
    virtual void mvViewUserDoubleTapped() {}
};

class MVViewFramebufferDelegate {
public:
    virtual ~MVViewFramebufferDelegate() = default;
    // The on-screen framebuffer's new size in pixels.
    virtual void mvViewFramebufferChangedToSize(MVView&, cv::Size2d) {}
};

// What coordinate conversions between the canvas and its content are built on.
class MVViewContentDimensionProvider {
public:
    virtual ~MVViewContentDimensionProvider() = default;
    virtual double contentScaleFactor() const = 0;
    // Content pixels.
    virtual cv::Size2d contentSize() const = 0;
    // The content shown by the whole view, in content pixels.
    virtual cv::Rect2d visibleContentRect() const = 0;
};

// Posted by a canvas for itself when it asks for a redraw while display-link animations run.
inline constexpr const char* MVViewSetNeedsDisplayNotification = "MVViewSetNeedsDisplay";

// The editing canvas: shows one content texture, or frame by frame an alternative texture that
// its draw delegate supplies; lets the user zoom and pan it (a navigation view below a GL view);
// draws the background colour or a checkerboard under transparent content, a pixel grid at high
// zoom and the delegate's overlays; and hands raw touches to a touch delegate in the navigation
// modes that allow it (3 and 4). Content is updated lazily: callers mark content rectangles dirty,
// and at the next frame the draw delegate redraws them into the content texture before the frame
// is composed.
//
// The visible content rectangle, the content shown by the whole view, fills the whole
// framebuffer; the content inset only cuts the edges off (the scissor box), as the navigation
// view fits the content inside it. Main thread only; the GL context must belong to the toolkit's
// sharegroup.
class MVView : public pf::View,
               public MVViewContentDimensionProvider,
               public MVEAGLViewDelegate,
               public MVViewNavigationViewDelegate {
public:
    static constexpr unsigned kPixelsPerCheckerboardSquare = 16;

    // For the main screen unless a screen is given. Nothing is built before setup.
    static std::shared_ptr<MVView> make(const pf::Rect& frame, std::shared_ptr<pf::Screen> screen = nullptr);
    MVView(const pf::Rect& frame, std::shared_ptr<pf::Screen> screen);
    ~MVView() override;

    // Builds everything, once: a second call does nothing.
    void setupWithContext(const std::shared_ptr<MVGLContext>& context, const std::shared_ptr<MVTexture>& texture,
                          std::optional<MVViewNavigationState> state = std::nullopt);
    // Another content texture; a new size returns the navigation to the fit. Requests no redraw.
    void replaceContentWith(const std::shared_ptr<MVTexture>& texture);

    // Redraw requests. A rectangle (content pixels) is clipped to the content and united with the
    // dirty one; the whole content replaces it. When only rectangles were asked for since the last
    // frame, and the frame's size, target, visible rectangle, content texture and background are
    // those of the last frame, the next frame redraws only the part of the framebuffer that shows
    // them (grown by what smoothing and the reduced copy can carry) and keeps the rest: the
    // content must then have changed only inside the rectangles. Any other request redraws all.
    void setNeedsDisplayContentInRect(const cv::Rect2d& rect);
    void setNeedsDisplayContent();
    // For the content texture's owner that drew into it itself, outside the draw delegate's
    // update: the rectangle (content pixels) holds everything it drew since the view last saw the
    // content (the last frame or declaration). The reduced copy is redrawn only around it and the
    // next frame, when nothing else asks for more, only where it shows; the draw delegate is not
    // asked to redraw it. A change of the content that is not declared still redraws everything.
    void contentDidChangeInRect(const cv::Rect2d& rect);
    void setNeedsDisplay() override;
    void setNeedsDisplayInRect(const pf::Rect&) override { setNeedsDisplay(); }

    // Navigation.
    std::optional<MVViewNavigationState> navigationState() const;
    // Only between views of equal bounds sizes and equal content sizes.
    void navigateToStateOfView(const MVView& other);
    unsigned navigationMode() const { return navigationMode_; }
    void setNavigationMode(unsigned mode);
    bool forwardTouchesToDelegate() const { return forwardTouchesToDelegate_; }
    void setForwardTouchesToDelegate(bool forward);
    pf::EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const pf::EdgeInsets& inset);
    double maxZoomScale() const { return maxZoomScale_; }
    void setMaxZoomScale(double scale);
    double minZoomScaleFactor() const { return minZoomScaleFactor_; }
    void setMinZoomScaleFactor(double factor);
    double doubleTapZoomFactor() const { return doubleTapZoomFactor_; }
    void setDoubleTapZoomFactor(double factor);
    unsigned doubleTapLevels() const { return doubleTapLevels_; }
    void setDoubleTapLevels(unsigned levels);
    const std::shared_ptr<pf::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<pf::PinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }
    const std::shared_ptr<pf::TapGestureRecognizer>& doubleTapGestureRecognizer() const { return doubleTap_; }

    // Geometry.
    double contentScaleFactor() const override;
    // Always the screen's native scale.
    void setContentScaleFactor(double) override;
    cv::Size2d contentSize() const override;
    cv::Rect2d visibleContentRect() const override;
    cv::Size2d framebufferSize() const;
    double zoomScale() const;
    std::shared_ptr<pf::View> viewForContentCoordinates() const;
    // Content pixels to framebuffer pixels (y down), the rectangle filling the framebuffer.
    pf::AffineTransform transformForVisibleContentRect(const cv::Rect2d& rect) const;

    // The canvas as it would show now, upright, of the framebuffer's size.
    std::shared_ptr<MVImage> snapshotView();
    // The whole frame into the framebuffer, bound as a screen framebuffer.
    void drawToFbo(const std::shared_ptr<MVFbo>& fbo);

    // Looks.
    void setBackgroundColor(std::optional<pf::Color> color) override;
    bool contentTransparency() const { return contentTransparency_; }
    void setContentTransparency(bool transparency) { contentTransparency_ = transparency; }
    bool checkerboardPattern() const { return checkerboardPattern_; }
    void setCheckerboardPattern(bool checkerboard);

    // Whether a content changed all over (a new texture of the same size, or a change no rectangle
    // declared) redraws the reduced copy on the GPU queue, when there is one for this context's
    // share group, instead of inside the next frame: the copy drawn last shows until the new one is
    // complete, then the canvas redraws with it. A new texture of another size than the copy's
    // has its levels made there too, and shows itself, unreduced, meanwhile. Off by default.
    bool rebuildsReducedCopyOnGPUQueue() const { return rebuildsReducedCopyOnGPUQueue_; }
    void setRebuildsReducedCopyOnGPUQueue(bool rebuild) { rebuildsReducedCopyOnGPUQueue_ = rebuild; }
    // Whether such a redraw is under way.
    bool isRebuildingReducedCopy() const { return displayCopyRebuild_ != nullptr; }

    // While detached, content updates are skipped and dirty rectangles dropped.
    void detachFbo();
    void reattachFbo();
    // Sends the view's own touch handler of the phase an empty set of touches and no event.
    void simulateTouchesOfPhase(pf::TouchPhase phase);

    // Delegates (held weakly).
    std::shared_ptr<MVViewDrawDelegate> drawDelegate() const { return drawDelegate_.lock(); }
    void setDrawDelegate(const std::shared_ptr<MVViewDrawDelegate>& d) { drawDelegate_ = d; }
    std::shared_ptr<MVViewTouchDelegate> touchDelegate() const { return touchDelegate_.lock(); }
    void setTouchDelegate(const std::shared_ptr<MVViewTouchDelegate>& delegate);
    std::shared_ptr<MVViewNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(const std::shared_ptr<MVViewNavigationDelegate>& d) { navigationDelegate_ = d; }
    std::shared_ptr<MVViewFramebufferDelegate> framebufferDelegate() const { return framebufferDelegate_.lock(); }
    void setFramebufferDelegate(const std::shared_ptr<MVViewFramebufferDelegate>& d) { framebufferDelegate_ = d; }

    // The parts, for the screens built on the canvas.
    const std::shared_ptr<MVGLContext>& context() const { return context_; }
    const std::shared_ptr<MVTexture>& contentTexture() const { return contentTexture_; }
    const std::shared_ptr<MVEAGLView>& eaglView() const { return eaglView_; }
    const std::shared_ptr<MVViewNavigationView>& navigationView() const { return navigationView_; }
    const std::shared_ptr<MVViewPixelGrid>& pixelGrid() const { return pixelGrid_; }
    // The dirty rectangle in content pixels; null when clean.
    const pf::Rect& contentRectToUpdate() const { return contentRectToUpdate_; }

    // View.
    void layoutSubviews() override;
    void touchesBegan(const pf::TouchList& touches, pf::Event* event) override;
    void touchesMoved(const pf::TouchList& touches, pf::Event* event) override;
    void touchesEnded(const pf::TouchList& touches, pf::Event* event) override;
    void touchesCancelled(const pf::TouchList& touches, pf::Event* event) override;

    // MVEAGLViewDelegate.
    void eaglViewDrawInRect(MVEAGLView& view, const pf::Rect& rect) override;
    // MVViewNavigationViewDelegate.
    void didNavigateToRect(const pf::Rect& rect) override;
    void userPanned() override;
    void userPinched() override;
    void userDoubleTapped() override;
    void navigationGestureRecognizersDidChange(const MVGestureRecognizerSet& from,
                                               const MVGestureRecognizerSet& to) override;

private:
    std::shared_ptr<MVView> self();
    void setupEAGLView();
    void setupNavigationView(std::optional<MVViewNavigationState> state);
    void setupContentFbo();
    void setupRectDrawer();
    void setupBackground();
    void setupPixelGrid();
    void observeRedrawRequests();
    void readNavigationRecognizers();
    void setPanGestureRecognizer(std::shared_ptr<pf::PanGestureRecognizer> pan);
    void setPinchGestureRecognizer(std::shared_ptr<pf::PinchGestureRecognizer> pinch);
    void setDoubleTapGestureRecognizer(std::shared_ptr<pf::TapGestureRecognizer> doubleTap);
    void moveRecognizer(const std::shared_ptr<pf::GestureRecognizer>& from,
                        const std::shared_ptr<pf::GestureRecognizer>& to);
    // A redraw of the whole frame; the other only of what the content rectangles asked for.
    void requestRedraw();
    void requestContentRedraw();
    void setForwardCallsToTouchDelegate(bool forward);
    void updateForwardCallsToTouchDelegate();

    // Within the box (framebuffer pixels, GL's orientation) when given, else all of it.
    void drawFrame(cv::Size2d framebufferSize, std::optional<cv::Rect2d> box = std::nullopt);
    // The box of the screen frame that the content rectangles asked for since the last frame
    // cover, when only they were asked for and nothing else changed since that frame.
    std::optional<cv::Rect2d> partialFrameBox(cv::Size2d framebufferSize, const cv::Rect2d& visible) const;
    void updateContent();
    void drawContent(const cv::Rect2d& visible, cv::Size2d framebufferSize);
    // The texture to sample for the current zoom: the texture itself, or below half its size a
    // smoothly reduced copy of it, redrawn when the texture changed (only around the rectangles
    // redrawn since, when nothing else changed it); the visible rectangle is moved into the copy's
    // pixels.
    std::shared_ptr<MVTexture> displayTextureForTexture(const std::shared_ptr<MVTexture>& texture, cv::Rect2d* visible);
    // The reduced copy's chains over these levels of the texture, each level to be drawn.
    void makeDisplayCopyChains(const std::shared_ptr<MVTexture>& texture);
    // Starts redrawing the whole reduced copy of the texture on the GPU queue, when the view does
    // so and there is a queue; false when the frame must draw it.
    bool startReducedCopyRebuild(const std::shared_ptr<MVTexture>& texture);
    // Swaps in the levels the GPU queue drew, and redraws.
    void finishReducedCopyRebuild();
    // A declared change of the content for the rebuild under way, from generation `from`.
    void addChangedRectToRebuild(const cv::Rect2d& rect, const std::string& from);
    void drawTransparencyBackground(cv::Size2d framebufferSize);
    void drawOverlays(const cv::Rect2d& visible, cv::Size2d framebufferSize);
    cv::Rect2d scissorBoxForVisibleContentRect(const cv::Rect2d& visible, cv::Size2d framebufferSize) const;
    MVVector4 backgroundColorVector() const;

    std::shared_ptr<pf::Screen> screen_;
    std::shared_ptr<MVGLContext> context_;
    std::shared_ptr<MVViewNavigationView> navigationView_;
    std::shared_ptr<MVEAGLView> eaglView_;
    std::shared_ptr<MVTexture> checkerboardTexture_;
    std::shared_ptr<MVTexture> backgroundTexture_;
    std::shared_ptr<MVTexture> contentTexture_;
    std::shared_ptr<MVFbo> contentFbo_;
    std::shared_ptr<MVRectDrawer> rectDrawer_;
    std::shared_ptr<MVRectDrawer> backgroundDrawer_;
    std::shared_ptr<MVViewPixelGrid> pixelGrid_;
    // Part of the reduced copy, drawn from the content; only the levels shown and those above them
    // are brought up to date.
    struct ReducedCopy {
        std::shared_ptr<MVPyramidProcessor> processor;
        // The content's generation up to which `stale` accounts for every change; empty before the
        // copy is first drawn.
        std::string accountedGenerationID;
        // For each level, the content rectangle changed since it was drawn: empty when it is up
        // to date.
        std::vector<cv::Rect2d> stale;

        void addChangedRect(const cv::Rect2d& rect, const std::string& generationID);
        // Brings the first `levels` levels up to the content: around what changed in them when
        // every change was accounted for, else all of them. True when any was drawn in full.
        bool updateFrom(const MVTexture& content, std::size_t levels);
    };
    std::weak_ptr<MVTexture> displayCopySource_;
    cv::Size2d displayCopyContentSize_;
    std::vector<std::shared_ptr<MVTexture>> displayCopyLevels_;
    // The first level, shown only between half and full size, is apart from the deeper ones, which
    // are drawn from the content without it: a change shown at the fit costs no pass at the
    // largest level.
    ReducedCopy displayCopyFirstLevel_;
    ReducedCopy displayCopyDeeperLevels_;
    // For each level, whether it holds a whole picture of the content (of some generation).
    std::vector<bool> displayCopyLevelsDrawn_;
    // The whole copy being redrawn on the GPU queue, and whether that failed once (the frames
    // draw it themselves from then on).
    std::shared_ptr<MVViewReducedCopyRebuild> displayCopyRebuild_;
    bool displayCopyRebuildFailed_ = false;
    bool rebuildsReducedCopyOnGPUQueue_ = false;
    // The content texture's generation when the view last saw it (a frame, an update or a
    // declared change): declared changes are followed only from there.
    std::string contentGenerationSeen_;
    std::shared_ptr<pf::PanGestureRecognizer> pan_;
    std::shared_ptr<pf::PinchGestureRecognizer> pinch_;
    std::shared_ptr<pf::TapGestureRecognizer> doubleTap_;
    std::weak_ptr<MVViewDrawDelegate> drawDelegate_;
    std::weak_ptr<MVViewTouchDelegate> touchDelegate_;
    std::weak_ptr<MVViewNavigationDelegate> navigationDelegate_;
    std::weak_ptr<MVViewFramebufferDelegate> framebufferDelegate_;
    cv::Size2d previousFramebufferSize_{0, 0};
    pf::Rect contentRectToUpdate_ = pf::Rect::null();
    // What the last screen frame drew and with what, so that the next may redraw only a part.
    struct ScreenFrame {
        cv::Size2d size;
        cv::Rect2d visible;
        const void* target = nullptr;
        std::weak_ptr<MVTexture> content;
        MVVector4 background;
        bool transparency = false;
    };
    std::optional<ScreenFrame> lastScreenFrame_;
    // The content rectangles asked for since the last screen frame, and whether anything else was.
    pf::Rect frameContentRect_ = pf::Rect::null();
    bool fullFrameRequested_ = true;
    // Set when the reduced copy is drawn anew in full, which a partial frame cannot show.
    bool displayCopyDrawnInFull_ = false;
    pf::Rect mostRecentlyUsedEaglViewFrame_;
    pf::EdgeInsets contentInset_;
    double maxZoomScale_ = 16;
    double minZoomScaleFactor_ = 0;
    double doubleTapZoomFactor_ = 3;
    unsigned doubleTapLevels_ = 3;
    unsigned navigationMode_ = MVViewNavigationModeFull;
    bool contentTransparency_ = false;
    bool checkerboardPattern_ = false;
    bool forwardTouchesToDelegate_ = false;
    bool forwardCallsToTouchDelegate_ = false;
    bool isNavigationModeLocked_ = false;
    bool isForwardTouchesToDelegateLocked_ = false;
    pf::NotificationToken redrawObservation_;
};
