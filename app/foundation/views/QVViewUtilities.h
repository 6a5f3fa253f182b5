#pragma once

#include <functional>
#include <memory>

#include "app/foundation/views/QVView.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/layout/TraitCollection.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/widgets/Button.h"

// Small helpers the application's screens share. A missing block is skipped.

// The compact block when the size class is compact, otherwise (regular or unspecified) the
// regular block.
void qv_verticalRegular(const pf::TraitCollection& traits, const std::function<void()>& regular,
                        const std::function<void()>& compact);
void qv_horizontalRegular(const pf::TraitCollection& traits, const std::function<void()>& regular,
                          const std::function<void()>& compact);
// The phone block on a phone, the pad block on a pad, nothing for any other (or no) idiom.
void qv_phoneIdiom(const pf::TraitCollection& traits, const std::function<void()>& phone,
                   const std::function<void()>& pad);

// Runs the block in a layer transaction with implicit actions switched off.
void qv_performWithoutAnimation(const std::function<void()>& block);

// Hides every subview except `shown`, which must be one of them and is shown.
void qv_hideAllSubviewsExcept(pf::View& view, const pf::View& shown);
// Animates only the alpha (to 1 easing in, to 0 easing out); the hidden flag is left alone.
void qv_showViewWithDuration(pf::View& view, double duration, pf::View::Completion completion = {});
void qv_hideViewWithDuration(pf::View& view, double duration, pf::View::Completion completion = {});

// Puts the image above the title, both centred, `padding` points apart, through the image and
// title edge insets. Reads the current frames of the image view and title label, so call it after
// the title and image are set and laid out.
void qv_centerVerticallyWithPadding(pf::Button& button, double padding);

// Spreads the current subviews horizontally with equal gaps: adds n + 1 empty spacer views (after
// the existing subviews) of one width, before, between and after them. The subviews' own widths
// and vertical positions stay with their own constraints. Each call adds another set of spacers.
void qv_equallySpaceSubviews(pf::View& view);

// Child controllers: add the child, put its view into `into` (last, or below/above a sibling),
// then tell the child it moved; removing reverses it.
void qv_addChildViewController(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                               pf::View& into);
void qv_insertChildViewControllerBelow(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                                       pf::View& into, const pf::View& sibling);
void qv_insertChildViewControllerAbove(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                                       pf::View& into, const pf::View& sibling);
void qv_removeChildViewController(const std::shared_ptr<pf::ViewController>& child);

// A still picture of the view's bounds, framed where the view shows in `screenView` (the window
// when none), for transitions that move pictures of bars in place of the bars themselves.
pf::Result<std::shared_ptr<pf::View>> qv_snapshotFramedInView(pf::View& view, const pf::View* screenView);

// Covers a size transition with a still picture of the controller's view; call it from
// viewWillTransitionToSize. The snapshot goes into the transition's container at once, in the
// place of the view, and turns against the coordinator's target transform while staying centred in
// the container, so that it keeps its orientation on the screen while the content turns; when
// the transition ends it fades out over 0.25 s and leaves. It leaves however the transition ends
// (also when it ended already or its coordinator goes without ending it). When no snapshot can
// be taken the failure is logged and the transition goes on uncovered.
void qv_animateRotationByShowingStaticSnapshotWithTransitionCoordinator(
    pf::ViewController& controller, const std::shared_ptr<pf::TransitionCoordinator>& coordinator);

// Layer trees: the block for the layer and every layer below it, depth first, a layer before its
// sublayers.
void qv_inOrderTraverseEveryLayer(pf::Layer& layer, const std::function<void(pf::Layer&)>& block);
// Moves every layer below `root` to be its direct sublayer, each keeping its size with its origin
// moved by the origins of its former ancestors (the root's own included); appended in post-order.
void qv_flattenLayerTree(pf::Layer& root);
// Gives `layer` one new path holding the path of every shape layer in `root`'s tree (root
// included), in traversal order, each moved by that shape layer's frame origin. The subpaths sit
// side by side; nothing is merged.
void qv_setPathToUnionOfPathsInLayerTree(pf::ShapeLayer& layer, pf::Layer& root);

// An image of the size filled with the colour, at the main screen's scale.
std::shared_ptr<pf::Image> qv_coloredImage(const std::optional<pf::Color>& color, pf::Size size);
// A new image of the same size and scale: inside the receiver's shape (its alpha as a mask) the
// colour, with the receiver drawn over it in multiply blend; transparent outside. A grey receiver
// is taken as opaque.
std::shared_ptr<pf::Image> qv_colorizeWithColor(const pf::Image& image, const pf::Color& color);
// Every channel of every pixel (alpha included) times the factor, rounded half to even and
// clamped; none for an image that is not four 8-bit channels.
std::shared_ptr<pf::Image> qv_colorizeWithAlpha(const pf::Image& image, double alpha);
// A grey image as four channels (grey in red, green and blue, alpha 255); others as they are.
std::shared_ptr<pf::Image> qv_rgbaImage(const std::shared_ptr<pf::Image>& image);

// A view that takes touches only where a visible, interactive subview does, so touches on its
// empty parts reach the views behind it.
class QVTransparentView : public QVView {
public:
    using QVView::QVView;
    static std::shared_ptr<QVTransparentView> make(const pf::Rect& frame = pf::Rect::zero());
    bool pointInside(pf::Point point, pf::Event* event) const override;
};
