/*
 * Free functions that act on the views, controllers, layers and images passed to them and keep no
 * state between calls, plus a view that is touchable only where its subviews are. The rotation
 * helper is the one with a life beyond its call: its snapshot is owned by blocks given to the
 * transition coordinator and removes itself when they go. The image helpers work pixel by pixel
 * into a new buffer and leave their input's pixels unchanged.
 */
#include "app/foundation/views/QVViewUtilities.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/render/Transaction.h"

namespace {
// Lets callers of the trait helpers leave out a branch: an empty function is skipped, where
// calling it would throw.
void run(const std::function<void()>& block) {
    if (block) block();
}
}  // namespace

// Only Compact selects the compact branch, so an unspecified size class counts as regular.
void qv_verticalRegular(const pf::TraitCollection& traits, const std::function<void()>& regular,
                        const std::function<void()>& compact) {
    run(traits.verticalSizeClass == pf::UserInterfaceSizeClass::Compact ? compact : regular);
}

void qv_horizontalRegular(const pf::TraitCollection& traits, const std::function<void()>& regular,
                          const std::function<void()>& compact) {
    run(traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Compact ? compact : regular);
}

// An idiom that is neither phone nor pad, or is not set, runs neither block.
void qv_phoneIdiom(const pf::TraitCollection& traits, const std::function<void()>& phone,
                   const std::function<void()>& pad) {
    if (traits.idiom == pf::UserInterfaceIdiom::Phone) run(phone);
    if (traits.idiom == pf::UserInterfaceIdiom::Pad) run(pad);
}

void qv_performWithoutAnimation(const std::function<void()>& block) {
    MVParameterAssert(static_cast<bool>(block));
    pf::Transaction::begin();
    // Set after begin so that it applies to this transaction, and before the block so that the
    // block's changes are covered.
    pf::Transaction::setDisableActions(true);
    block();
    pf::Transaction::commit();
}

namespace {

// The still picture of a rotation: it leaves the screen when the last owner of it goes without
// having handed it to the fade-out, so that no path of the transition leaves it behind.
struct QVRotationSnapshot {
    std::shared_ptr<pf::View> view;
    bool handedOver = false;
    // The view must be set before the last owner lets go, as it is used here without a null check.
    ~QVRotationSnapshot() {
        if (!handedOver) view->removeFromSuperview();
    }
};

}  // namespace

// Pictures the view and gives the picture the frame that the view's bounds occupy in the other
// view's coordinates, so that it covers the original once added there. The caller does the adding;
// a failed snapshot returns its error.
pf::Result<std::shared_ptr<pf::View>> qv_snapshotFramedInView(pf::View& view, const pf::View* screenView) {
    auto snapshot = view.snapshotViewReusingUnchangedPicture();
    if (!snapshot) return snapshot.error();
    std::shared_ptr<pf::View> result = std::move(snapshot).value();
    result->setFrame(view.convertRectToView(view.bounds(), screenView));
    return result;
}

// Covers the rotation with a still picture: the picture is laid over the view in the container,
// turned back against the rotation alongside it, then faded out and removed. Without a container
// or a picture the function logs and returns, and the rotation goes on without the cover.
void qv_animateRotationByShowingStaticSnapshotWithTransitionCoordinator(
    pf::ViewController& controller, const std::shared_ptr<pf::TransitionCoordinator>& coordinator) {
    MVParameterAssert(static_cast<bool>(coordinator));
    const std::string name = controller.className();
    MVLogDebug("Rotation animation will begin for %s", name.c_str());
    // A transform that cannot be inverted falls back to identity, so the picture is then not
    // turned back.
    const pf::AffineTransform inverse =
        coordinator->targetTransform().inverted().value_or(pf::AffineTransform::identity());
    const std::shared_ptr<pf::View>& view = controller.view();
    const std::shared_ptr<pf::View>& container = coordinator->containerView();
    if (!container) {
        MVLogError("Rotation snapshot for %s: the transition has no container view", name.c_str());
        return;
    }
    // Taken before anything is added to the container, so the picture does not include itself.
    auto still = view->snapshotViewAfterScreenUpdates(false);
    if (!still) {
        MVLogError("Rotation snapshot for %s failed: %s", name.c_str(), still.error().description().c_str());
        return;
    }
    // Shared by both blocks below. If the coordinator drops them without running the completion,
    // the last reference goes and the destructor takes the picture off the screen.
    auto snapshot = std::make_shared<QVRotationSnapshot>();
    snapshot->view = *still;
    pf::Transaction::begin();
    snapshot->view->setFrame(view->convertRectToView(view->bounds(), container.get()));
    container->addSubview(snapshot->view);
    pf::Transaction::commit();
    // Shown with the next frame, which comes before anything the transition changes is drawn.
    pf::RenderServer::shared().setNeedsFrame();

    // Held weakly so that the stored block does not prolong the container's life; if it has gone,
    // only the centring is skipped.
    std::weak_ptr<pf::View> weakContainer = container;
    auto alongside = [snapshot, inverse, weakContainer](pf::TransitionContext&) {
        pf::View& still = *snapshot->view;
        // The inverse is added to the transform the picture already has. The centre is set
        // afterwards from the container's bounds at that moment, which the rotation may have
        // changed.
        still.setTransform(still.transform().concatenating(inverse));
        if (auto into = weakContainer.lock()) still.setCenter({into->bounds().midX(), into->bounds().midY()});
    };
    auto completion = [snapshot, name](pf::TransitionContext&) {
        MVLogDebug("Rotation animation did end for %s", name.c_str());
        // Must be set before this block is released: otherwise the destructor would remove the
        // picture at once and there would be nothing left to fade. From here the fade's own
        // completion removes it.
        snapshot->handedOver = true;
        auto still = snapshot->view;
        pf::View::animateWithDuration(
            0.25, [still] { still->setAlpha(0); },
            [still, name](bool) {
                MVLogDebug("Post-rotation animation did end for %s", name.c_str());
                still->removeFromSuperview();
            });
    };
    // A transition that has ended takes nothing more: the snapshot leaves with the blocks.
    static_cast<void>(coordinator->animateAlongsideTransition(std::move(alongside), std::move(completion)));
}

// Matches by identity and also unhides the given view, so it can switch between sibling pages
// whatever was hidden before.
void qv_hideAllSubviewsExcept(pf::View& view, const pf::View& shown) {
    const auto& subviews = view.subviews();
    MVParameterAssert(std::any_of(subviews.begin(), subviews.end(), [&](const auto& s) { return s.get() == &shown; }),
                      "Given view must be a subview of the receiver");
    for (const auto& subview : subviews) subview->setHidden(subview.get() != &shown);
}

// Animates only the alpha; a view whose hidden flag is set stays hidden. Starting from the current
// state lets a show that interrupts a hide go on from the alpha reached. The block's shared
// pointer keeps the view alive, which requires that a shared_ptr already owns it.
void qv_showViewWithDuration(pf::View& view, double duration, pf::View::Completion completion) {
    auto target = std::static_pointer_cast<pf::View>(view.shared_from_this());
    pf::View::animateWithDuration(
        duration, 0, pf::ViewAnimationOptionBeginFromCurrentState | pf::ViewAnimationOptionCurveEaseIn,
        [target] { target->setAlpha(1); }, std::move(completion));
}

void qv_hideViewWithDuration(pf::View& view, double duration, pf::View::Completion completion) {
    auto target = std::static_pointer_cast<pf::View>(view.shared_from_this());
    pf::View::animateWithDuration(
        duration, 0, pf::ViewAnimationOptionBeginFromCurrentState | pf::ViewAnimationOptionCurveEaseOut,
        [target] { target->setAlpha(0); }, std::move(completion));
}

// Stacks the image over the title with insets computed from their present frames, so both must be
// laid out first and the call repeated when either changes. An image of 20 by 20, a title of 40 by
// 10 and a padding of 6 total 36: the image insets become {-16, 0, 0, -40} and the title insets
// {0, -20, -26, 0}.
void qv_centerVerticallyWithPadding(pf::Button& button, double padding) {
    const pf::Size image = button.imageView()->frame().size;
    const pf::Size title = button.titleLabel()->frame().size;
    const double total = image.height + title.height + padding;
    button.setImageEdgeInsets({-(total - image.height), 0, 0, -title.width});
    button.setTitleEdgeInsets({0, -image.width, -(total - title.height), 0});
}

namespace {
// A constraint that cannot be activated is logged and the remaining ones are still tried.
void activate(const std::shared_ptr<pf::LayoutConstraint>& constraint) {
    if (pf::Status status = constraint->setActive(true); !status)
        MVLogError("Constraint %s cannot hold: %s", constraint->description().c_str(),
                   status.error().description().c_str());
}
}  // namespace

// Puts an invisible, zero-height spacer before, between and after the subviews and makes all
// spacers equally wide, so the layout shares out the free width. Two subviews of 20 in a width of
// 100 leave 60, or 20 for each of three spacers. With no subviews, a single spacer spans the view.
// The spacers stay as subviews, so a second call would space them too.
void qv_equallySpaceSubviews(pf::View& view) {
    // A copy, because adding the spacers changes the view's own list.
    const std::vector<std::shared_ptr<pf::View>> subviews = view.subviews();
    const std::size_t n = subviews.size();
    std::vector<std::shared_ptr<pf::View>> spacers;
    for (std::size_t i = 0; i <= n; ++i) {
        auto spacer = pf::View::make();
        view.addSubview(spacer);
        if (pf::Status status = spacer->setTranslatesAutoresizingMaskIntoConstraints(false); !status)
            MVLogError("Spacer of %s: %s", view.description().c_str(), status.error().description().c_str());
        spacers.push_back(std::move(spacer));
    }
    pf::View& first = *spacers.front();
    activate(first.leadingAnchor().constraintEqualTo(view.leadingAnchor()));
    activate(first.heightAnchor().constraintEqualToConstant(0));
    activate(first.topAnchor().constraintEqualTo(view.topAnchor()));
    activate(spacers.back()->trailingAnchor().constraintEqualTo(view.trailingAnchor()));
    // Spacer i sits between subview i - 1 and subview i. The first has no left neighbour and the
    // last no right one; their outer edges were tied to the view above.
    for (std::size_t i = 0; i <= n; ++i) {
        pf::View& spacer = *spacers[i];
        if (i > 0) {
            activate(spacer.widthAnchor().constraintEqualTo(first.widthAnchor()));
            activate(spacer.heightAnchor().constraintEqualTo(first.heightAnchor()));
            activate(spacer.topAnchor().constraintEqualTo(first.topAnchor()));
            activate(spacer.leadingAnchor().constraintEqualTo(subviews[i - 1]->trailingAnchor()));
        }
        if (i < n) activate(spacer.trailingAnchor().constraintEqualTo(subviews[i]->leadingAnchor()));
    }
}

namespace {
// The order is the containment contract: the parent takes the child, the view is placed, and only
// then is the child told that it has moved. The callers differ only in how they place the view.
template <class Place>
void addChild(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child, Place place) {
    parent.addChildViewController(child);
    place(child->view());
    child->didMoveToParentViewController(&parent);
}
}  // namespace

void qv_addChildViewController(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                               pf::View& into) {
    addChild(parent, child, [&](const std::shared_ptr<pf::View>& v) { into.addSubview(v); });
}

void qv_insertChildViewControllerBelow(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                                       pf::View& into, const pf::View& sibling) {
    addChild(parent, child, [&](const std::shared_ptr<pf::View>& v) { into.insertSubviewBelow(v, &sibling); });
}

void qv_insertChildViewControllerAbove(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                                       pf::View& into, const pf::View& sibling) {
    addChild(parent, child, [&](const std::shared_ptr<pf::View>& v) { into.insertSubviewAbove(v, &sibling); });
}

// The mirror of adding: the child is told first, while its view is still in place, and is detached
// from the parent last.
void qv_removeChildViewController(const std::shared_ptr<pf::ViewController>& child) {
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
}

// Visits a layer before its sublayers. The sublayers are copied after the block has run, so layers
// it adds below this one are visited too, and changes made deeper down do not disturb the loop.
void qv_inOrderTraverseEveryLayer(pf::Layer& layer, const std::function<void(pf::Layer&)>& block) {
    MVParameterAssert(static_cast<bool>(block));
    block(layer);
    const auto sublayers = layer.sublayers();
    for (const auto& sublayer : sublayers) qv_inOrderTraverseEveryLayer(*sublayer, block);
}

namespace {
// Adds the offset gathered from the ancestors to the layer's origin and passes the sum down. A
// layer at (10, 5) with a sublayer at (2, 3) and no other offset gives the sublayer (12, 8).
void flatten(pf::Layer& root, const std::shared_ptr<pf::Layer>& layer, pf::Point offset,
             std::vector<std::shared_ptr<pf::Layer>>& out) {
    pf::Rect frame = layer->frame();
    frame.origin = {frame.origin.x + offset.x, frame.origin.y + offset.y};
    const auto sublayers = layer->sublayers();
    for (const auto& sublayer : sublayers) flatten(root, sublayer, frame.origin, out);
    if (layer.get() != &root) {
        layer->setFrame(frame);
        out.push_back(layer);
    }
}
}  // namespace

void qv_flattenLayerTree(pf::Layer& root) {
    std::vector<std::shared_ptr<pf::Layer>> flattened;
    const pf::Rect rootFrame = root.frame();
    for (const auto& sublayer : std::vector<std::shared_ptr<pf::Layer>>(root.sublayers()))
        flatten(root, sublayer, rootFrame.origin, flattened);
    // Layers are moved only after the whole walk, so the tree keeps its shape while the offsets
    // are gathered.
    for (const auto& layer : flattened) {
        layer->removeFromSuperlayer();
        root.addSublayer(layer);
    }
}

void qv_setPathToUnionOfPathsInLayerTree(pf::ShapeLayer& layer, pf::Layer& root) {
    pf::Path path;
    qv_inOrderTraverseEveryLayer(root, [&path](pf::Layer& each) {
        auto* shape = dynamic_cast<pf::ShapeLayer*>(&each);
        // Plain layers and shape layers without a path add nothing; the root itself is visited and
        // counts if it is a shape.
        if (!shape || !shape->path()) return;
        const pf::Point origin = shape->frame().origin;
        path.addPath(*shape->path(), pf::AffineTransform::makeTranslation(origin.x, origin.y));
    });
    layer.setPath(std::move(path));
}

// Makes a filled bitmap in screen pixels and tags it with the screen's scale, so that it measures
// about the asked size in points. Null is returned when the context or the image cannot be made.
std::shared_ptr<pf::Image> qv_coloredImage(const std::optional<pf::Color>& color, pf::Size size) {
    MVParameterAssert(color.has_value(), "Image color must not be nil");
    MVParameterAssert(!(size == pf::Size::zero()), "Image size must not be (0 ,0)");
    const double scale = pf::Screen::mainScreen()->scale();
    // Rounded up and at least one pixel: 10.5 points at scale 2 give 21 pixels, and 0.3 points
    // give 1.
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    auto context = pf::BitmapContext::make(w, h, pf::BitmapFormat::RGBA8);
    if (!context) return nullptr;
    (*context)->setFillColor(*color);
    (*context)->fillRect(pf::Rect::make(0, 0, w, h));
    (*context)->flush();
    auto image = pf::Image::withMat((*context)->makeImage()->mat(), scale);
    return image ? *image : nullptr;
}

std::shared_ptr<pf::Image> qv_colorizeWithColor(const pf::Image& image, const pf::Color& color) {
    cv::Mat rgba;
    // The conversion sets alpha to 255, so a grey image counts as fully covered everywhere.
    if (image.mat().type() == CV_8UC1)
        cv::cvtColor(image.mat(), rgba, cv::COLOR_GRAY2RGBA);
    else
        rgba = image.mat();
    // Premultiplied throughout: the colour is filled with the mask's coverage, the receiver is
    // composited over it with the separable multiply blend, and that result is kept only where the
    // mask covers.
    const double ca = std::clamp(color.alpha, 0.0, 1.0);
    // The colour is clamped and premultiplied once, as it is the same for every pixel.
    const double cp[3] = {std::clamp(color.red, 0.0, 1.0) * ca, std::clamp(color.green, 0.0, 1.0) * ca,
                          std::clamp(color.blue, 0.0, 1.0) * ca};
    cv::Mat out(rgba.size(), CV_8UC4);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            const cv::Vec4b in = rgba.at<cv::Vec4b>(y, x);
            const double m = in[3] / 255.0;
            // The pixel's own alpha serves both as its coverage and as the mask, and the fill's
            // alpha is the colour's scaled by it.
            const double sa = m, da = ca * m;
            const double alpha = m * (sa + da - sa * da) + (1 - m) * da;
            cv::Vec4b& o = out.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 3; ++c) {
                const double s = in[c] / 255.0 * sa, d = cp[c] * m;
                // For an opaque pixel and an opaque colour the last two terms vanish and a plain
                // product remains: 200 times a channel of 0.5 gives 100.
                const double blended = s * d + s * (1 - da) + d * (1 - sa);
                const double premultiplied = m * blended + (1 - m) * d;
                // The result is stored with straight alpha, so the premultiplication is undone; a
                // fully transparent pixel becomes 0 instead of dividing by zero.
                const double straight = alpha > 0 ? premultiplied / alpha : 0;
                o[c] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(straight * 255), 0.0, 255.0));
            }
            o[3] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(alpha * 255), 0.0, 255.0));
        }
    auto made = pf::Image::withMat(out, image.scale());
    return made ? *made : nullptr;
}

// Scales all four channels alike, colour as well as alpha, so 200 at 0.5 becomes 100 and results
// above 255 are capped. Images that are not 8-bit with four channels give null.
std::shared_ptr<pf::Image> qv_colorizeWithAlpha(const pf::Image& image, double alpha) {
    if (image.mat().type() != CV_8UC4) return nullptr;
    cv::Mat out(image.mat().size(), CV_8UC4);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            const cv::Vec4b in = image.mat().at<cv::Vec4b>(y, x);
            cv::Vec4b& o = out.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 4; ++c)
                o[c] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(in[c] * alpha), 0.0, 255.0));
        }
    auto made = pf::Image::withMat(out, image.scale());
    return made ? *made : nullptr;
}

// Expands single-channel grey to opaque RGBA. Null and images of other types come back as the same
// pointer, and so does the grey original if the new image cannot be made, so callers must not
// count on a copy.
std::shared_ptr<pf::Image> qv_rgbaImage(const std::shared_ptr<pf::Image>& image) {
    if (!image || image->mat().type() != CV_8UC1) return image;
    cv::Mat out(image->mat().size(), CV_8UC4);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            const std::uint8_t g = image->mat().at<std::uint8_t>(y, x);
            out.at<cv::Vec4b>(y, x) = cv::Vec4b(g, g, g, 255);
        }
    auto made = pf::Image::withMat(out, image->scale());
    return made ? *made : image;
}

std::shared_ptr<QVTransparentView> QVTransparentView::make(const pf::Rect& frame) {
    return std::make_shared<QVTransparentView>(frame);
}

// Claims a point only where a visible, interactive subview claims it, so touches in the gaps can
// reach what lies behind. Hidden, fully transparent and disabled subviews are passed over, and
// with no subviews nothing is claimed.
bool QVTransparentView::pointInside(pf::Point point, pf::Event* event) const {
    for (const auto& subview : subviews()) {
        if (subview->isHidden() || subview->alpha() <= 0 || !subview->isUserInteractionEnabled()) continue;
        // The subview expects the point in its own coordinates, so it is converted first.
        if (subview->pointInside(subview->convertPointFromView(point, this), event)) return true;
    }
    return false;
}
