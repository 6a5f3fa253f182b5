#include "platform/ui/views/View.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/foundation/LogSink.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/GestureDispatcher.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/layout/LayoutEngine.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/render/Transaction.h"
#include "platform/ui/views/Window.h"

namespace pf {

namespace {

ContentsGravity gravityFor(ContentMode mode) {
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return ContentsGravity::Resize;
        case ContentMode::ScaleAspectFit:
            return ContentsGravity::ResizeAspect;
        case ContentMode::ScaleAspectFill:
            return ContentsGravity::ResizeAspectFill;
        case ContentMode::Center:
            return ContentsGravity::Center;
        case ContentMode::Top:
            return ContentsGravity::Top;
        case ContentMode::Bottom:
            return ContentsGravity::Bottom;
        case ContentMode::Left:
            return ContentsGravity::Left;
        case ContentMode::Right:
            return ContentsGravity::Right;
        case ContentMode::TopLeft:
            return ContentsGravity::TopLeft;
        case ContentMode::TopRight:
            return ContentsGravity::TopRight;
        case ContentMode::BottomLeft:
            return ContentsGravity::BottomLeft;
        case ContentMode::BottomRight:
            return ContentsGravity::BottomRight;
    }
    return ContentsGravity::Resize;
}

// New start and length of a frame's span along one axis after the superview's length changed by
// `delta`, sharing the change among the flexible parts in proportion to their lengths.
void autoresize(double& start, double& length, double oldOuter, double delta, bool flexStart, bool flexLength,
                bool flexEnd) {
    const double end = oldOuter - start - length;
    const double parts[3] = {flexStart ? start : 0, flexLength ? length : 0, flexEnd ? end : 0};
    const int flexible = int(flexStart) + int(flexLength) + int(flexEnd);
    if (flexible == 0) return;
    const double total = parts[0] + parts[1] + parts[2];
    auto share = [&](int i, bool flex) {
        if (!flex) return 0.0;
        return total > 0 ? delta * parts[i] / total : delta / flexible;
    };
    start += share(0, flexStart);
    length += share(1, flexLength);
}

}  // namespace

std::shared_ptr<View> View::make(const Rect& frame) {
    return std::make_shared<View>(frame);
}

View::View(const Rect& frame) : View(frame, Layer::make()) {}

View::View(const Rect& frame, std::shared_ptr<Layer> layer) : layer_(std::move(layer)) {
    if (!layer_) throw std::invalid_argument("View needs a layer");
    layer_->setDelegate(this);
    // A new view starts where it is put, even inside an animation block.
    Transaction::begin();
    Transaction::setDisableActions(true);
    layer_->setContentsScale(Screen::mainScreen()->scale());
    layer_->setFrame(frame);
    Transaction::commit();
}

View::~View() {
    layer_->setDelegate(nullptr);
    // Recognizers held elsewhere too outlive the view, without it.
    for (auto& r : recognizers_) r->view_ = nullptr;
    // Guides held elsewhere outlive the view without it and without their constraints.
    for (auto& guide : layoutGuides_) guide->detachFromOwner();
    for (auto& sub : subviews_) {
        // Views that others still hold become roots of trees of their own, taking along the
        // constraints among themselves; the rest go with this view.
        const bool survives = sub.use_count() > 1;
        if (survives) sub->layoutSuperitemWillChange();
        sub->superview_ = nullptr;
        if (survives) logLayoutFailure(sub->layoutSuperitemDidChange(), "a view left its destroyed superview");
    }
    // While this view's layout item is whole, which their constraints may still name.
    subviews_.clear();
}

void logLayoutFailure(const Status& status, const char* what) {
    if (!status)
        log(LogLevel::Warning,
            std::string("Constraints broken when ") + what + ": " + status.error().localizedDescription());
}

std::shared_ptr<View> View::self() const {
    return std::static_pointer_cast<View>(std::const_pointer_cast<Object>(shared_from_this()));
}

// Geometry ---------------------------------------------------------------------------------------

void View::setFrame(const Rect& frame) {
    const Size oldSize = bounds().size;
    layer_->setFrame(frame);
    geometryDidChange(oldSize);
}

void View::setBounds(const Rect& bounds) {
    const Size oldSize = this->bounds().size;
    layer_->setBounds(bounds);
    geometryDidChange(oldSize);
}

void View::setCenter(Point center) {
    layer_->setPosition(center);
    geometryDidChange(bounds().size);
}

void View::geometryDidChange(Size oldSize) {
    if (bounds().size != oldSize) resizeSubviews(oldSize);
    logLayoutFailure(layoutRectDidChange(), "a view was moved");
}

std::vector<LayoutItem*> View::layoutSubitems() const {
    std::vector<LayoutItem*> items;
    items.reserve(subviews_.size() + layoutGuides_.size());
    for (const auto& sub : subviews_) items.push_back(sub.get());
    for (const auto& guide : layoutGuides_) items.push_back(guide.get());
    return items;
}

std::shared_ptr<LayoutGuide> View::addLayoutGuide() {
    auto guide = std::make_shared<LayoutGuide>(*this);
    layoutGuides_.push_back(guide);
    return guide;
}

Rect View::layoutRect() const {
    const Size size = bounds().size;
    const Point position = layer_->position(), anchor = layer_->anchorPoint();
    return {{position.x - anchor.x * size.width, position.y - anchor.y * size.height}, size};
}

void View::setLayoutRect(const Rect& proposed) {
    // Constraints can pass a view through a negative size on the way to a solution. Taken as a
    // frame would take it, standardised, so that the view and the subviews it autoresizes (whose
    // frames are standardised too) keep measuring the same span.
    const Rect rect = proposed.standardized();
    Rect b = bounds();
    b.size = rect.size;
    setBounds(b);
    const Point anchor = layer_->anchorPoint();
    setCenter({rect.origin.x + anchor.x * rect.size.width, rect.origin.y + anchor.y * rect.size.height});
}

void View::resizeSubviews(Size oldSize) {
    if (!autoresizesSubviews_) return;
    const Size newSize = bounds().size;
    const auto children = subviews_;
    for (const auto& sub : children) {
        const unsigned m = sub->autoresizingMask_;
        // Constraints place the views that do not translate their rectangle.
        if (m == AutoresizingNone || !sub->translatesAutoresizingMaskIntoConstraints()) continue;
        Rect f = sub->frame();
        autoresize(f.origin.x, f.size.width, oldSize.width, newSize.width - oldSize.width,
                   m & AutoresizingFlexibleLeftMargin, m & AutoresizingFlexibleWidth,
                   m & AutoresizingFlexibleRightMargin);
        autoresize(f.origin.y, f.size.height, oldSize.height, newSize.height - oldSize.height,
                   m & AutoresizingFlexibleTopMargin, m & AutoresizingFlexibleHeight,
                   m & AutoresizingFlexibleBottomMargin);
        sub->setFrame(f);
    }
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    layer_->setContentsGravity(gravityFor(mode));
    layer_->setNeedsDisplayOnBoundsChange(mode == ContentMode::Redraw);
}

Size View::sizeThatFits(Size) const {
    return bounds().size;
}

void View::sizeToFit() {
    const Size s = sizeThatFits(bounds().size);
    Rect f = frame();
    f.size = s;
    setFrame(f);
}

void View::draw(BitmapContext&, const Rect&) {}

std::shared_ptr<View> View::viewWithTag(long tag) const {
    if (tag_ == tag) return self();
    for (const auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

// Tree -------------------------------------------------------------------------------------------

std::shared_ptr<View> View::superview() const {
    return superview_ ? superview_->self() : nullptr;
}

std::shared_ptr<Window> View::window() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    // A window that is being destroyed (its views leave it from their owners' destructors) is
    // no longer anyone's window.
    if (auto* w = dynamic_cast<const Window*>(v))
        return std::static_pointer_cast<Window>(std::const_pointer_cast<Object>(w->weak_from_this().lock()));
    return nullptr;
}

bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

void View::notifyWindowChange(Window* to, bool before) {
    before ? willMoveToWindow(to) : didMoveToWindow();
    if (controller_) before ? controller_->viewWillMoveToWindow(to) : controller_->viewDidMoveToWindow();
    const auto children = subviews_;
    for (const auto& sub : children) sub->notifyWindowChange(to, before);
}

void View::detachFromSuperview(bool notify) {
    View* parent = superview_;
    if (!parent) return;
    auto keep = self();
    Window* oldWindow = parent->window().get();
    if (notify) {
        parent->willRemoveSubview(this);
        willMoveToSuperview(nullptr);
        if (oldWindow) notifyWindowChange(nullptr, true);
        layoutSuperitemWillChange();
    }
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    superview_ = nullptr;
    // A view taken away ends its animations; one that moves (no notification) keeps them, its
    // layer moving with the insertion that follows.
    if (notify) layer_->removeFromSuperlayer();
    if (notify) {
        logLayoutFailure(layoutSuperitemDidChange(), "a view was removed from its superview");
        if (oldWindow) notifyWindowChange(nullptr, false);
        didMoveToSuperview();
    }
}

void View::insertAt(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view) throw std::invalid_argument("View: cannot add a null subview");
    if (isDescendantOfView(view.get())) throw std::invalid_argument("View: a view cannot become its own subview");
    auto keep = view;
    Window* newWindow = window().get();
    if (view->superview_ == this) {
        // A move among siblings: no hierarchy notifications.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        const auto old = std::size_t(it - subviews_.begin());
        // Moved to where it already is, the view changes nothing and marks nothing.
        if (std::min(old < index ? index - 1 : index, subviews_.size() - 1) == old) return;
        subviews_.erase(it);
        if (old < index) --index;
    } else {
        Window* oldWindow = view->window().get();
        if (view->superview_) view->superview_->willRemoveSubview(view.get());
        view->willMoveToSuperview(this);
        if (oldWindow != newWindow) view->notifyWindowChange(newWindow, true);
        view->layoutSuperitemWillChange();
        view->detachFromSuperview(false);
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), keep);
        keep->superview_ = this;
        // A pending update-constraints pass below stays reachable from the new root.
        if (keep->subtreeNeedsUpdateConstraints_)
            for (View* v = this; v && !v->subtreeNeedsUpdateConstraints_; v = v->superview_)
                v->subtreeNeedsUpdateConstraints_ = true;
        layer_->insertSublayer(keep->layer_, layerIndexFor(index));
        logLayoutFailure(keep->layoutSuperitemDidChange(), "a view was added to a superview");
        if (oldWindow != newWindow) keep->notifyWindowChange(newWindow, false);
        keep->didMoveToSuperview();
        didAddSubview(keep.get());
        setNeedsLayout();
        return;
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(index), keep);
    layer_->insertSublayer(keep->layer_, layerIndexFor(index));
}

// Subview layers sit among the layer's sublayers in subview order: after the layer of the
// subview below, or before that of the subview above.
std::size_t View::layerIndexFor(std::size_t viewIndex) const {
    const auto& layers = layer_->sublayers();
    auto position = [&](const std::shared_ptr<View>& v) {
        return std::size_t(std::find(layers.begin(), layers.end(), v->layer_) - layers.begin());
    };
    if (viewIndex > 0) {
        const std::size_t below = position(subviews_[viewIndex - 1]);
        if (below < layers.size()) return below + 1;
    }
    if (viewIndex + 1 < subviews_.size()) {
        const std::size_t above = position(subviews_[viewIndex + 1]);
        if (above < layers.size()) return above;
    }
    return layers.size();
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertAt(view, subviews_.size() + (view && view->superview_ == this ? 1 : 0));
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    insertAt(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    if (it == subviews_.end()) return addSubview(view);
    insertAt(view, std::size_t(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    if (it == subviews_.end()) return addSubview(view);
    insertAt(view, std::size_t(it - subviews_.begin()));
}

void View::removeFromSuperview() {
    detachFromSuperview(true);
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it != subviews_.end()) insertAt(*it, subviews_.size() + 1);
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it != subviews_.end()) insertAt(*it, 0);
}

// Gesture recognizers ----------------------------------------------------------------------------

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) throw std::invalid_argument("View: cannot add a null gesture recognizer");
    if (View* previous = recognizer->view_) {
        if (previous == this) return;
        previous->removeGestureRecognizer(recognizer.get());
    }
    recognizer->view_ = this;
    recognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) return;
    auto keep = *it;
    recognizers_.erase(it);
    keep->view_ = nullptr;
    GestureDispatcher::shared().detach(*keep);
}

// Hit testing and coordinates --------------------------------------------------------------------

std::shared_ptr<View> View::hitTest(Point point, Event* event) {
    if (isHidden() || !userInteractionEnabled_ || alpha() <= 0.01 || blockingAnimations_ > 0) return nullptr;
    // Collapsed to a line or a point by its transform, nothing of the view shows to be touched.
    if (!layer_->transform().inverted()) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    const auto children = subviews_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Point inside = (*it)->convertPointFromView(point, this);
        if (auto hit = (*it)->hitTest(inside, event)) return hit;
    }
    return self();
}

bool View::pointInside(Point point, Event*) const {
    return bounds().contains(point);
}

namespace {
const Layer* coordinateLayer(const View* view, const View* from) {
    if (view) return view->layer().get();
    auto window = from->window();
    return window ? window->layer().get() : nullptr;
}
}  // namespace

Point View::convertPointToView(Point point, const View* view) const {
    return layer_->convertPointTo(point, coordinateLayer(view, this));
}

Point View::convertPointFromView(Point point, const View* view) const {
    return layer_->convertPointFrom(point, coordinateLayer(view, this));
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
    return layer_->convertRectTo(rect, coordinateLayer(view, this));
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const {
    return layer_->convertRectFrom(rect, coordinateLayer(view, this));
}

std::shared_ptr<Responder> View::nextResponder() const {
    if (controller_) return std::static_pointer_cast<Responder>(controller_->weak_from_this().lock());
    return superview();
}

// Snapshots --------------------------------------------------------------------------------------

namespace {

// Draws the layers of the subtree that wait to be drawn and show in it. Hidden layers show
// nothing, and layers elsewhere in the window (a pane's blurred backdrop behind another screen)
// are not in the image: they stay waiting for the next frame's display pass.
void displayShownLayers(Layer& layer) {
    if (layer.isHidden()) return;
    layer.displayIfNeeded();
    if (const auto& mask = layer.mask()) mask->displayIfNeeded();
    const auto sublayers = layer.sublayers();
    for (const auto& sublayer : sublayers)
        if (sublayer) displayShownLayers(*sublayer);
}

// The latest change of the layers that show in the tree (the masks included); none when the
// tree's picture can change without a change of its layers: an animation runs in it (its picture
// follows the clock) or a layer shows GL content. Hidden layers count for themselves only: what
// lies below them shows again only after they change.
std::optional<std::uint64_t> latestChangeShown(const Layer& layer) {
    if (layer.hasAnimations() || layer.drawsFromElsewhere()) return std::nullopt;
    std::uint64_t latest = layer.changeVersion();
    if (layer.isHidden()) return latest;
    if (const auto& mask = layer.mask()) {
        const auto masked = latestChangeShown(*mask);
        if (!masked) return std::nullopt;
        latest = std::max(latest, *masked);
    }
    for (const auto& sublayer : layer.sublayers()) {
        if (!sublayer) continue;
        const auto below = latestChangeShown(*sublayer);
        if (!below) return std::nullopt;
        latest = std::max(latest, *below);
    }
    return latest;
}

}  // namespace

Result<std::shared_ptr<Image>> View::snapshotImage() const {
    displayShownLayers(*layer_);
    auto compositor = RenderServer::shared().compositor();
    if (!compositor) return compositor.error();
    auto w = window();
    Compositor::Frame frame;
    frame.area = bounds();
    frame.scale = w ? w->screen()->scale() : Screen::mainScreen()->scale();
    frame.time = RenderServer::shared().now();
    return (*compositor)->renderImage(*layer_, frame);
}

namespace {

std::shared_ptr<View> stillShowing(std::shared_ptr<Image> image, Size size, double scale) {
    auto still = View::make(Rect{Point::zero(), size});
    still->layer()->setContentsScale(scale);
    still->layer()->setContents(std::move(image));
    return still;
}

}  // namespace

Result<std::shared_ptr<View>> View::snapshotViewAfterScreenUpdates(bool afterScreenUpdates) {
    if (afterScreenUpdates) layoutIfNeeded();
    auto image = snapshotImage();
    if (!image) return image.error();
    auto w = window();
    return stillShowing(std::move(*image), bounds().size, w ? w->screen()->scale() : Screen::mainScreen()->scale());
}

Result<std::shared_ptr<View>> View::snapshotViewReusingUnchangedPicture() {
    // Layers that display themselves do so first: what they change counts as a change.
    displayShownLayers(*layer_);
    auto w = window();
    const double scale = w ? w->screen()->scale() : Screen::mainScreen()->scale();
    // Taken before drawing: a change made while the picture is drawn makes it stale.
    const std::optional<std::uint64_t> latest = latestChangeShown(*layer_);
    if (!(keptSnapshot_ && latest && *latest == keptSnapshotChange_ && scale == keptSnapshotScale_)) {
        keptSnapshot_.reset();
        auto image = snapshotImage();
        if (!image) return image.error();
        if (latest) {
            keptSnapshot_ = *image;
            keptSnapshotChange_ = *latest;
            keptSnapshotScale_ = scale;
        } else {
            return stillShowing(std::move(*image), bounds().size, scale);
        }
    }
    return stillShowing(keptSnapshot_, bounds().size, scale);
}

// Update-constraints pass -------------------------------------------------------------------------

void View::setNeedsUpdateConstraints() {
    needsUpdateConstraints_ = true;
    for (View* v = this; v && !v->subtreeNeedsUpdateConstraints_; v = v->superview_)
        v->subtreeNeedsUpdateConstraints_ = true;
    setNeedsLayout();
}

void View::updateConstraintsIfNeeded() {
    if (!subtreeNeedsUpdateConstraints_) return;
    subtreeNeedsUpdateConstraints_ = false;
    auto keep = self();
    const auto children = subviews_;
    for (const auto& child : children) child->updateConstraintsIfNeeded();
    if (needsUpdateConstraints_) {
        needsUpdateConstraints_ = false;
        updateConstraints();
    }
}

void View::layoutIfNeeded() {
    View* root = this;
    while (root->superview_) root = root->superview_;
    root->updateConstraintsIfNeeded();
    layer_->layoutIfNeeded();
}

// Layer delegate ---------------------------------------------------------------------------------

void View::drawLayer(Layer&, BitmapContext& context) {
    draw(context, bounds());
}

void View::layoutSublayersOfLayer(Layer&) {
    if (controller_) controller_->viewWillLayout();
    // The root of a tree places the constrained views of the whole tree; their own layout passes
    // follow in this one, as their sizes changed.
    if (LayoutEngine* engine = layoutEngine(); engine && &engine->root() == this) engine->applyToTree();
    layoutSubviews();
    if (controller_) controller_->viewDidLayout();
}

// Traits -----------------------------------------------------------------------------------------

TraitCollection View::traitCollection() const {
    if (auto w = window()) return w->traitCollection();
    return TraitCollection::fromDeviceProfile(*Screen::mainScreen()->profile());
}

void View::traitCollectionDidChange(const TraitCollection&) {
    if (!constraintSets_) return;
    if (auto installed = constraintSets_->install(traitCollection()); !installed) {
        logLayoutFailure(installed.error(), "the constraints for new traits were installed");
    }
}

LayoutConstraintSets& View::layoutConstraintSets() {
    if (!constraintSets_) constraintSets_ = std::make_unique<LayoutConstraintSets>();
    return *constraintSets_;
}

void View::propagateTraitChange(const TraitCollection& previous) {
    auto keep = self();
    traitCollectionDidChange(previous);
    const auto children = subviews_;
    for (const auto& sub : children) sub->propagateTraitChange(previous);
}

}  // namespace pf
