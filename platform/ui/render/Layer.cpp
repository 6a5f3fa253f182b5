/*
 * Keeps the tree of model layers with their properties, and works out how they look at a given
 * moment. Setters go through change(), and didChange() gives a layer new version numbers, which
 * tell what has to be drawn again, and asks the render server for a frame. Animations leave the
 * model alone: presentationLayerAt() copies it and applies their values to the copy. Layout marks
 * climb the tree so that layoutTree() can visit just the marked branches. A superlayer owns its
 * sublayers, while their pointer back to it is raw and must be cleared when they part.
 */
#include "platform/ui/render/Layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "platform/foundation/Clock.h"
#include "platform/foundation/LogSink.h"
#include "platform/ui/animation/AnimatableValue.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/render/Transaction.h"

namespace pf {

namespace {

// Runs an animation's start or stop handler; one that throws is logged and the others still run.
void runHandler(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {  // an animation handler runs from the render loop: nothing may escape it
        log(LogLevel::Error, std::string("An animation handler failed: ") + e.what());
    } catch (...) {
        log(LogLevel::Error, "An animation handler failed.");
    }
}

template <class T>
Value box(const T& v) {
    if constexpr (std::is_arithmetic_v<T>)
        return Value(v);
    else
        return Value::fromStruct(v);
}

// Returns nothing when the value is of another kind, so that a keyed setter can refuse it and
// leave the layer as it was.
template <class T>
std::optional<T> unbox(const Value& v) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.isNumber()) return std::nullopt;
        return v.boolValue();
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (!v.isNumber()) return std::nullopt;
        return static_cast<T>(v.doubleValue());
    } else {
        return v.structValue<T>();
    }
}

// Splits at the first dot: "bounds.origin.x" gives "bounds" and "origin.x", while a path without a
// dot has an empty rest. The views point into the caller's string and must not outlive it.
std::pair<std::string_view, std::string_view> splitKeyPath(std::string_view path) {
    const auto dot = path.find('.');
    if (dot == std::string_view::npos) return {path, {}};
    return {path.substr(0, dot), path.substr(dot + 1)};
}

}  // namespace

// One line per keyed property: the name, whether changes animate implicitly, and the getter and
// setter through the public accessors (so that keyed changes behave as direct ones).
#define PF_LAYER_KEY(name, animatable, content, Type, getter, setter)                    \
    Layer::KeyEntry {                                                                    \
        name, animatable, content, [](const Layer& l) { return box<Type>(l.getter()); }, \
            [](Layer& l, const Value& v) {                                               \
                auto x = unbox<Type>(v);                                                 \
                if (x) l.setter(*x);                                                     \
                return x.has_value();                                                    \
            }                                                                            \
    }

// The first flag lets a change animate implicitly; the second says that it alters the layer's
// drawing, which applyAnimations() goes by when it decides whether an animated copy may reuse the
// model's drawing. Properties without an entry, such as the mask or the shadow path, cannot be
// reached by key and so cannot be animated.
const Layer::KeyEntry Layer::kKeys[] = {
    PF_LAYER_KEY("bounds", true, true, Rect, bounds, setBounds),
    PF_LAYER_KEY("position", true, false, Point, position, setPosition),
    PF_LAYER_KEY("anchorPoint", true, false, Point, anchorPoint, setAnchorPoint),
    PF_LAYER_KEY("transform", true, false, AffineTransform, transform, setTransform),
    PF_LAYER_KEY("opacity", true, false, double, opacity, setOpacity),
    PF_LAYER_KEY("hidden", false, false, bool, isHidden, setHidden),
    PF_LAYER_KEY("masksToBounds", false, true, bool, masksToBounds, setMasksToBounds),
    PF_LAYER_KEY("cornerRadius", true, true, double, cornerRadius, setCornerRadius),
    PF_LAYER_KEY("borderWidth", true, true, double, borderWidth, setBorderWidth),
    PF_LAYER_KEY("borderColor", true, true, Color, borderColor, setBorderColor),
    PF_LAYER_KEY("shadowColor", true, true, Color, shadowColor, setShadowColor),
    PF_LAYER_KEY("shadowOpacity", true, true, double, shadowOpacity, setShadowOpacity),
    PF_LAYER_KEY("shadowOffset", true, true, Size, shadowOffset, setShadowOffset),
    PF_LAYER_KEY("shadowRadius", true, true, double, shadowRadius, setShadowRadius),
    PF_LAYER_KEY("contentsScale", false, true, double, contentsScale, setContentsScale),
    PF_LAYER_KEY("contentsCenter", true, true, Rect, contentsCenter, setContentsCenter),
    // An optional colour: nil is no background.
    Layer::KeyEntry{"backgroundColor", true, true,
                    [](const Layer& l) { return l.backgroundColor() ? box(*l.backgroundColor()) : Value(); },
                    [](Layer& l, const Value& v) {
                        if (v.isNil()) {
                            l.setBackgroundColor(std::nullopt);
                            return true;
                        }
                        auto c = unbox<Color>(v);
                        if (c) l.setBackgroundColor(*c);
                        return c.has_value();
                    }},
    Layer::KeyEntry{"contents", false, true, [](const Layer& l) { return Value(l.contents()); },
                    [](Layer& l, const Value& v) {
                        // Nil clears the contents; an object that is not an Image is refused, and
                        // the old contents stay.
                        if (!v.isNil() && !v.objectAs<Image>()) return false;
                        l.setContents(v.objectAs<Image>());
                        return true;
                    }},
};

#undef PF_LAYER_KEY

std::shared_ptr<Layer> Layer::make() {
    return std::make_shared<Layer>();
}

Layer::Layer() = default;

Layer::~Layer() {
    // Sublayers held elsewhere outlive this layer and would otherwise keep a dangling pointer to
    // it.
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
    // Whoever waits for these animations hears that they stopped short.
    std::vector<std::function<void()>> calls;
    for (auto& e : animations_) stopEntry(e, false, calls);
    animations_.clear();
    // These go through runHandler() because an exception leaving a destructor would end the
    // program.
    for (auto& call : calls) runHandler(call);
}

// Geometry ---------------------------------------------------------------------------------------

void Layer::setBounds(const Rect& bounds) {
    // Read before change() stores the new bounds. A new origin with the same size only scrolls the
    // content, so it asks for neither a redraw nor a layout.
    const Size oldSize = s_.bounds.size;
    change("bounds", s_.bounds, bounds, oldSize != bounds.size);
    if (oldSize != bounds.size) {
        if (needsDisplayOnBoundsChange_) setNeedsDisplay();
        setNeedsLayout();
    }
}

void Layer::setPosition(Point position) {
    change("position", s_.position, position, false);
}

void Layer::setAnchorPoint(Point anchor) {
    change("anchorPoint", s_.anchorPoint, anchor, false);
}

void Layer::setTransform(const AffineTransform& transform) {
    change("transform", s_.transform, transform, false);
}

// Moves the anchor point to the origin, applies the transform about it, then moves it to the
// position. With bounds (0, 0, 100, 40), anchor (0.5, 0.5), position (60, 40) and no transform,
// the shifts are (-50, -20) and (60, 40), so the top left corner lands at (10, 20).
AffineTransform Layer::transformToSuperlayer() const {
    const Rect& b = s_.bounds;
    const double ax = b.origin.x + s_.anchorPoint.x * b.size.width;
    const double ay = b.origin.y + s_.anchorPoint.y * b.size.height;
    return AffineTransform::makeTranslation(-ax, -ay)
        .concatenating(s_.transform)
        .concatenating(AffineTransform::makeTranslation(s_.position.x, s_.position.y));
}

Rect Layer::frame() const {
    return transformToSuperlayer().applyToRect(s_.bounds);
}

// Works back from the frame to position and bounds, and leaves the bounds' origin alone: frame
// (10, 20, 100, 40) with anchor (0.5, 0.5) gives position (60, 40). The transform plays no part
// here, so frame() is sure to return the same rect when the transform is the identity, but not
// otherwise.
void Layer::setFrame(const Rect& frame) {
    const Rect f = frame.standardized();
    setPosition({f.origin.x + s_.anchorPoint.x * f.size.width, f.origin.y + s_.anchorPoint.y * f.size.height});
    setBounds({s_.bounds.origin, f.size});
}

// Appearance -------------------------------------------------------------------------------------

void Layer::setOpacity(double opacity) {
    // Not a number: no opacity to show, the layer keeps its own.
    if (std::isnan(opacity)) return;
    change("opacity", s_.opacity, std::clamp(opacity, 0.0, 1.0), false);
}
void Layer::setHidden(bool hidden) {
    change("hidden", s_.hidden, hidden, false);
}
void Layer::setMasksToBounds(bool masks) {
    change("masksToBounds", s_.masksToBounds, masks, true);
}
void Layer::setBackgroundColor(std::optional<Color> color) {
    change("backgroundColor", s_.backgroundColor, color, true);
}
void Layer::setCornerRadius(double radius) {
    // With 0.0 as the first argument, a radius that is not a number becomes 0 too, because
    // std::max returns its first argument when the comparison is false.
    change("cornerRadius", s_.cornerRadius, std::max(0.0, radius), true);
}
void Layer::setBorderWidth(double width) {
    change("borderWidth", s_.borderWidth, std::max(0.0, width), true);
}
void Layer::setBorderColor(const Color& color) {
    change("borderColor", s_.borderColor, color, true);
}
void Layer::setShadowColor(const Color& color) {
    change("shadowColor", s_.shadowColor, color, true);
}
void Layer::setShadowOpacity(double opacity) {
    change("shadowOpacity", s_.shadowOpacity, std::clamp(opacity, 0.0, 1.0), true);
}
void Layer::setShadowOffset(Size offset) {
    change("shadowOffset", s_.shadowOffset, offset, true);
}
void Layer::setShadowRadius(double radius) {
    change("shadowRadius", s_.shadowRadius, std::max(0.0, radius), true);
}
void Layer::setShadowPath(std::optional<Path> path) {
    change("shadowPath", s_.shadowPath, path, true);
}
void Layer::setContents(std::shared_ptr<Image> image) {
    change("contents", s_.contents, image, true);
}
void Layer::setContentsGravity(ContentsGravity gravity) {
    change("contentsGravity", s_.contentsGravity, gravity, true);
}
// Null takes the mask off. The isDescendantOf() test catches what the superlayer_ test misses: the
// root above this layer has no superlayer, yet as a mask it would end up inside its own tree.
void Layer::setMask(std::shared_ptr<Layer> mask) {
    if (mask) {
        if (mask.get() == this || mask->superlayer_ || mask->isPresentation_ || isDescendantOf(mask.get()))
            throw std::invalid_argument("Layer: a mask must be a layer of its own, in no tree");
    }
    change("mask", s_.mask, mask, true);
}

void Layer::setContentsCenter(const Rect& center) {
    const Rect c = center.standardized();
    if (!std::isfinite(c.minX()) || !std::isfinite(c.minY()) || !std::isfinite(c.maxX()) || !std::isfinite(c.maxY()))
        return;
    // Keeps the rect within the unit square. The far edges are clamped from the near ones up, so
    // the size cannot go negative: 0.8 to 1.3 becomes 0.8 to 1, and 1.2 to 1.5 becomes an empty
    // span at 1.
    const double x0 = std::clamp(c.minX(), 0.0, 1.0), y0 = std::clamp(c.minY(), 0.0, 1.0);
    const double x1 = std::clamp(c.maxX(), x0, 1.0), y1 = std::clamp(c.maxY(), y0, 1.0);
    change("contentsCenter", s_.contentsCenter, Rect::make(x0, y0, x1 - x0, y1 - y0), true);
}

void Layer::setContentsScale(double scale) {
    // Zero, negative and not-a-number scales fail the test and become 1.
    change("contentsScale", s_.contentsScale, scale > 0 ? scale : 1.0, true);
}
void Layer::setOpaque(bool opaque) {
    change("opaque", s_.opaque, opaque, false);
}

// The numbers are shared by all layers and start at 1, which leaves 0 free to mean "no version" in
// applyAnimations() and settledVersion_. The counter is atomic so that calls on different threads
// get different numbers.
std::uint64_t Layer::newContentVersion() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

// A content change gives both versions the same new number; another change moves changeVersion_
// alone, so a kept drawing stays usable. Presentation copies stop here, because applying
// animations to them through the setters must not ask for yet another frame.
void Layer::didChange(bool content) {
    if (isPresentation_) return;
    changeVersion_ = newContentVersion();
    if (content) contentVersion_ = changeVersion_;
    RenderServer::shared().setNeedsFrame();
}

// Tree -------------------------------------------------------------------------------------------

std::shared_ptr<Layer> Layer::superlayer() const {
    if (!superlayer_) return nullptr;
    return std::static_pointer_cast<Layer>(superlayer_->shared_from_this());
}

// Counts a layer as its own descendant, which lets insertAt() refuse both the layer itself and its
// ancestors with one test.
bool Layer::isDescendantOf(const Layer* ancestor) const {
    for (const Layer* l = this; l; l = l->superlayer_)
        if (l == ancestor) return true;
    return false;
}

// `index` refers to the list before the layer is taken out of it. Moving A in [A, B, C] to index 2
// puts it before C: without A, C is at 1, so the index drops to 1 and the result is [B, A, C]. An
// index past the end means the end.
void Layer::insertAt(const std::shared_ptr<Layer>& layer, std::size_t index) {
    // The refusals come before the first change, so a throw here leaves both the old and the new
    // place as they were.
    if (!layer) throw std::invalid_argument("Layer: cannot add a null sublayer");
    if (isDescendantOf(layer.get())) throw std::invalid_argument("Layer: a layer cannot become its own sublayer");
    if (isPresentation_ || layer->isPresentation_)
        throw std::invalid_argument("Layer: presentation layers do not take sublayers");
    auto keep = layer;  // removing it from its old place may drop the last reference
    if (layer->superlayer_ == this) {
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        const auto old = std::size_t(it - sublayers_.begin());
        // Moved to where it already is, the layer changes nothing and marks nothing.
        if (std::min(old < index ? index - 1 : index, sublayers_.size() - 1) == old) return;
        sublayers_.erase(it);
        if (old < index) --index;
    } else if (Layer* old = layer->superlayer_) {
        // A move keeps the layer's animations (removeFromSuperlayer would end them).
        auto& siblings = old->sublayers_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
        layer->superlayer_ = nullptr;
        old->setNeedsLayout();
        old->didChange(false);
    }
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    // Must be set before the marking below, which climbs from superlayer_.
    keep->superlayer_ = this;
    // The new sublayer's pending layout must be reachable from here and from every layer above.
    if (keep->needsLayout_ || keep->descendantNeedsLayout_) keep->markLayoutPathDirty();
    setNeedsLayout();
    didChange(false);
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    insertAt(layer, sublayers_.size() + (layer && layer->superlayer_ == this ? 1 : 0));
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    insertAt(layer, index);
}

// When the sibling is not in this layer, the new sublayer goes to the front; insertAt() clamps the
// index.
void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
    insertAt(layer, it == sublayers_.end() ? sublayers_.size() + 1 : std::size_t(it - sublayers_.begin()) + 1);
}

// When the sibling is not in this layer, the new sublayer goes to the back.
void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
    insertAt(layer, it == sublayers_.end() ? 0 : std::size_t(it - sublayers_.begin()));
}

namespace {

// Walks a copy of the sublayers, because stop handlers run on the way and may change the tree.
// Layers without animations are passed over, so that they are not marked as changed for nothing.
void endAnimationsInTree(Layer& layer) {
    if (layer.hasAnimations()) layer.removeAllAnimations();
    const auto subs = layer.sublayers();
    for (const auto& sub : subs) endAnimationsInTree(*sub);
}

}  // namespace

// Taken off its superlayer, the layer and its sublayers end their animations (unfinished): off
// the screen nothing shows them. A layer moved to another superlayer keeps them (insertAt), and a
// destroyed one ends its own.
void Layer::removeFromSuperlayer() {
    Layer* parent = superlayer_;
    if (!parent) return;
    // The superlayer's list may hold the last reference; this one keeps the layer alive until its
    // animations have ended.
    auto keep = std::static_pointer_cast<Layer>(shared_from_this());
    auto& siblings = parent->sublayers_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    superlayer_ = nullptr;
    parent->setNeedsLayout();
    parent->didChange(false);
    // Comes last, so that the stop handlers it runs find the layer already out of the tree.
    endAnimationsInTree(*this);
}

// Coordinates ------------------------------------------------------------------------------------

AffineTransform Layer::transformToRoot() const {
    // The result leads to the space the root layer lies in, so the root's own position and
    // transform are included.
    AffineTransform m = transformToSuperlayer();
    if (!isPresentation_) {
        for (const Layer* p = superlayer_; p; p = p->superlayer_) m = m.concatenating(p->transformToSuperlayer());
        return m;
    }
    // A copy has no superlayer of its own, so the way up goes through its model, with each
    // superlayer taken as it appears at the copy's time. Once the model is gone, the copy's own
    // transform is what remains.
    auto model = std::static_pointer_cast<const Layer>(model_.lock());
    if (!model) return m;
    for (const Layer* p = model->superlayer_; p; p = p->superlayer_)
        m = m.concatenating(p->presentationLayerAt(presentationTime_)->transformToSuperlayer());
    return m;
}

// Goes through the space the root lies in, which is also what a null layer stands for. When the
// target's transform cannot be inverted, as with a scale of 0, the point comes back in root
// coordinates.
Point Layer::convertPointTo(Point point, const Layer* layer) const {
    const Point inRoot = transformToRoot().apply(point);
    if (!layer) return inRoot;
    auto inverse = layer->transformToRoot().inverted();
    return inverse ? inverse->apply(inRoot) : inRoot;
}

Point Layer::convertPointFrom(Point point, const Layer* layer) const {
    const Point inRoot = layer ? layer->transformToRoot().apply(point) : point;
    auto inverse = transformToRoot().inverted();
    return inverse ? inverse->apply(inRoot) : inRoot;
}

// Joins the transforms before applying them, because a rect taken through each in turn would be
// boxed twice: turned by 45 degrees and back, it would come out larger.
Rect Layer::convertRectTo(const Rect& rect, const Layer* layer) const {
    AffineTransform m = transformToRoot();
    if (layer) {
        auto inverse = layer->transformToRoot().inverted();
        if (inverse) m = m.concatenating(*inverse);
    }
    return m.applyToRect(rect);
}

Rect Layer::convertRectFrom(const Rect& rect, const Layer* layer) const {
    AffineTransform m = layer ? layer->transformToRoot() : AffineTransform::identity();
    auto inverse = transformToRoot().inverted();
    if (inverse) m = m.concatenating(*inverse);
    return m.applyToRect(rect);
}

// Drawing and layout -----------------------------------------------------------------------------

void Layer::setNeedsDisplay() {
    needsDisplay_ = true;
    if (drawsWithCairo()) drawsContent_ = true;
    didChange(true);
    // Only a layer with a delegate has someone to ask for its display, so others are not queued.
    // The lock fails while no shared pointer holds the layer, as in a constructor, and then it is
    // not queued either.
    if (delegate_ && !isPresentation_)
        if (auto self = weak_from_this().lock())
            RenderServer::shared().addPendingDisplay(std::static_pointer_cast<Layer>(self));
}

void Layer::displayIfNeeded() {
    // The mark goes away only when the delegate returns true; without a delegate, or with one that
    // declines, it stays set.
    if (needsDisplay_ && delegate_ && delegate_->displayLayer(*this)) needsDisplay_ = false;
}

void Layer::drawInContext(BitmapContext& context) {
    if (!isPresentation_) {
        if (delegate_) delegate_->drawLayer(*this, context);
        return;
    }
    // A presentation copy draws through its model's delegate, while both live.
    auto model = std::static_pointer_cast<const Layer>(model_.lock());
    // The delegate is handed the copy and not the model, so that it draws the animated values.
    if (model && model->delegate_) model->delegate_->drawLayer(*this, context);
}

Rect Layer::drawingExtent() const {
    const LayerDelegate* delegate = delegate_;
    // Declared out here so that the model stays alive while its delegate is being asked.
    std::shared_ptr<const Layer> model;
    if (isPresentation_) {
        model = std::static_pointer_cast<const Layer>(model_.lock());
        delegate = model ? model->delegate_ : nullptr;
    }
    const Rect b = bounds();
    if (!delegate) return b;
    const std::optional<Rect> reach = delegate->drawingExtentOfLayer(*this);
    // The delegate can widen the extent but cannot shrink it below the bounds.
    return reach ? b.unionWith(*reach) : b;
}

void Layer::markLayoutPathDirty() {
    // Stops at the first marked layer, relying on the rule that the layers above a marked one are
    // marked too. Code that clears a mark or links a layer into a tree must keep to it, or a
    // pending layout further down would not be found.
    for (Layer* p = superlayer_; p && !p->descendantNeedsLayout_; p = p->superlayer_) p->descendantNeedsLayout_ = true;
}

void Layer::setNeedsLayout() {
    if (isPresentation_) return;
    needsLayout_ = true;
    markLayoutPathDirty();
    RenderServer::shared().setNeedsFrame();
}

void Layer::layoutSublayers() {
    if (delegate_) delegate_->layoutSublayersOfLayer(*this);
}

void Layer::layoutTree(Layer& layer) {
    // The layout may drop the last reference to this layer, which is still used afterwards.
    auto keep = layer.weak_from_this().lock();
    // A layout may mark the layer again (it resizes its own sublayers); a few rounds settle it.
    for (int round = 0; round < 4 && layer.needsLayout_; ++round) {
        // Cleared before the call, so that a mark set during the layout survives and starts
        // another round. A mark left after four rounds waits for the next pass, so a layout that
        // marks itself each time cannot loop forever.
        layer.needsLayout_ = false;
        layer.layoutSublayers();
    }
    if (!layer.descendantNeedsLayout_) return;
    // Cleared before the children are visited, so that marks set by their layouts are kept.
    layer.descendantNeedsLayout_ = false;
    const auto children = layer.sublayers_;  // layouts may change the list
    // A layout that throws does not keep its siblings from theirs; what it left undone below it
    // stays marked for the next pass, and the first failure goes on up once all are done.
    std::exception_ptr failure;
    for (const auto& child : children) {
        // An earlier sibling's layout may have moved this child to another layer or taken it out.
        if (child->superlayer_ != &layer || !(child->needsLayout_ || child->descendantNeedsLayout_)) continue;
        try {
            layoutTree(*child);
        } catch (...) {  // lays out the other children first, then passes the first failure on
            if (!failure) failure = std::current_exception();
            // The mark on this layer was cleared above, so the path up from the child is marked
            // again. As the failure passes on upwards, each level does the same for its own child.
            if (child->descendantNeedsLayout_) child->markLayoutPathDirty();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void Layer::layoutIfNeeded() {
    // Starts at the highest marked superlayer, because its layout may resize the layers below it.
    // The loop runs on to the root, so with the second and fourth superlayers marked, the fourth
    // is chosen. With none marked, the pass starts at this layer.
    Layer* top = this;
    for (Layer* p = superlayer_; p; p = p->superlayer_)
        if (p->needsLayout_) top = p;
    if (top->needsLayout_ || top->descendantNeedsLayout_) layoutTree(*top);
}

// Keys -------------------------------------------------------------------------------------------

const Layer::KeyEntry* Layer::findKey(std::string_view name) const {
    // Subclasses with keys of their own search those first and then fall back on this table.
    for (const KeyEntry& k : kKeys)
        if (k.name == name) return &k;
    return nullptr;
}

bool Layer::isAnimatableKey(std::string_view key) const {
    // The first part of the path decides: "bounds.origin" animates because "bounds" does.
    const KeyEntry* k = findKey(splitKeyPath(key).first);
    return k && k->animatable;
}

std::optional<Value> Layer::valueForKeyPath(std::string_view keyPath) const {
    auto [head, rest] = splitKeyPath(keyPath);
    const KeyEntry* k = findKey(head);
    // An unknown key gives no value at all, unlike a known property that holds nil, such as a
    // missing background colour.
    if (!k) return std::nullopt;
    Value whole = k->get(*this);
    if (rest.empty()) return whole;
    return AnimatableValue::component(whole, rest);
}

bool Layer::setValueForKeyPath(const Value& value, std::string_view keyPath) {
    auto [head, rest] = splitKeyPath(keyPath);
    const KeyEntry* k = findKey(head);
    if (!k) return false;
    if (rest.empty()) return k->set(*this, value);
    // A component is set by reading the whole value, replacing the part and passing the whole to
    // the property's setter, whose limits then apply. Setting "bounds.origin" in this way keeps
    // the size.
    auto whole = AnimatableValue::withComponent(k->get(*this), rest, value);
    return whole && k->set(*this, *whole);
}

// Actions and animations -------------------------------------------------------------------------

std::shared_ptr<Animation> Layer::actionFor(std::string_view key) const {
    // Copies must not animate: applyAnimations() sets their values through the same setters as
    // direct changes.
    if (isPresentation_ || Transaction::disableActions()) return nullptr;
    if (delegate_) {
        // The delegate's answer is final even when it holds a null animation, which means none. An
        // empty optional leaves the choice to the implicit animation below.
        if (auto decided = delegate_->actionForLayer(*this, key)) return *decided;
    }
    if (!shown_ || !isAnimatableKey(key)) return nullptr;
    auto implicit = BasicAnimation::withKeyPath(std::string(key));
    implicit->setDuration(Transaction::animationDuration());
    implicit->setTimingFunction(Transaction::animationTimingFunction());
    return implicit;
}

// Works on a copy, since the action is filled in here and may be in use elsewhere. `before` is the
// value from before the change, and becomes the start only when a basic animation has no from, to
// or by value of its own.
void Layer::runAction(std::shared_ptr<Animation> action, std::string_view key, const std::optional<Value>& before) {
    auto animation = action->copy();
    if (auto property = std::dynamic_pointer_cast<PropertyAnimation>(animation)) {
        if (property->keyPath().empty()) property->setKeyPath(std::string(key));
        auto basic = std::dynamic_pointer_cast<BasicAnimation>(property);
        if (basic && basic->fromValue().isNil() && basic->toValue().isNil() && basic->byValue().isNil() && before) {
            Value from = *before;
            // From no colour: the new colour fades in.
            if (from.isNil())
                if (auto now = valueForKeyPath(key); now && now->structValue<Color>())
                    from = Value::fromStruct(now->structValue<Color>()->withAlpha(0));
            basic->setFromValue(from);
        }
    }
    addAnimation(*animation, std::string(key));
}

// Stores a copy, so later changes to the caller's animation have no effect here. What can be
// refused is checked before the layer changes. A key replaces the animation already under it,
// which stops as unfinished, while animations without a key run side by side.
void Layer::addAnimation(const Animation& animation, std::string key) {
    if (isPresentation_) throw std::invalid_argument("Layer: presentation layers do not take animations");
    auto property = std::dynamic_pointer_cast<PropertyAnimation>(animation.copy());
    if (!property) throw std::invalid_argument("Layer: only property animations can be added");
    if (!valueForKeyPath(property->keyPath()))
        throw std::invalid_argument("Layer: no animatable property at key path \"" + property->keyPath() + "\"");
    // A begin time of 0 stands for now.
    if (property->beginTime() == 0) property->setBeginTime(RenderServer::shared().now());

    std::vector<std::function<void()>> calls;
    if (!key.empty()) {
        for (auto it = animations_.begin(); it != animations_.end(); ++it) {
            if (it->key != key) continue;
            stopEntry(*it, false, calls);
            animations_.erase(it);
            break;
        }
    }
    // The settled drawing was made from the old set of animations and no longer fits.
    settledVersion_ = 0;
    changeVersion_ = newContentVersion();
    AnimationEntry entry{std::move(key), property, Transaction::currentCompletionGroup()};
    // Each animation counted here is matched by one animationStopped() call, which stopEntry()
    // queues.
    if (entry.group) entry.group->animationAdded();
    animations_.push_back(std::move(entry));
    if (auto self = weak_from_this().lock())
        RenderServer::shared().addAnimatingLayer(std::static_pointer_cast<Layer>(self));
    RenderServer::shared().setNeedsFrame();
    // The handlers run last, as they may add or remove animations themselves and so change the
    // list.
    for (auto& call : calls) call();
}

// Queues the handlers instead of running them, because the callers are still walking animations_.
// The stopped flag makes an animation report its end once, whether it finishes, is removed or goes
// with its layer.
void Layer::stopEntry(AnimationEntry& entry, bool finished, std::vector<std::function<void()>>& calls) {
    if (entry.stopped) return;
    entry.stopped = true;
    if (entry.animation->didStop()) {
        auto animation = entry.animation;
        calls.push_back([animation, finished] { animation->didStop()(*animation, finished); });
    }
    if (entry.group) {
        auto group = std::move(entry.group);
        calls.push_back([group, finished] { group->animationStopped(finished); });
    }
}

std::shared_ptr<const Animation> Layer::animationForKey(std::string_view key) const {
    for (const auto& e : animations_)
        if (e.key == key) return e.animation;
    return nullptr;
}

void Layer::removeAnimationForKey(std::string_view key) {
    std::vector<std::function<void()>> calls;
    // One match is enough, since addAnimation() keeps non-empty keys unique. An empty key takes
    // out the first animation that was added without one.
    for (auto it = animations_.begin(); it != animations_.end(); ++it) {
        if (it->key != key) continue;
        stopEntry(*it, false, calls);
        animations_.erase(it);
        break;
    }
    settledVersion_ = 0;
    didChange(false);
    for (auto& call : calls) call();
}

void Layer::removeAllAnimations() {
    std::vector<std::function<void()>> calls;
    for (auto& e : animations_) stopEntry(e, false, calls);
    // Emptied before the handlers run, so that an animation added by one of them is not lost.
    animations_.clear();
    settledVersion_ = 0;
    didChange(false);
    for (auto& call : calls) call();
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& e : animations_)
        if (!e.key.empty()) keys.push_back(e.key);
    return keys;
}

// Starts and stops what is due at `time`, and returns whether an animation has yet to end. That is
// asked after the handlers have run, so one they added counts too.
bool Layer::advanceAnimations(double time) {
    std::vector<std::function<void()>> calls;
    for (auto& e : animations_) {
        if (e.stopped) continue;
        // When the time has jumped past a whole animation, both of its handlers are queued in this
        // one call, the start before the stop.
        if (!e.started && time >= e.animation->beginTime()) {
            e.started = true;
            if (e.animation->didStart()) {
                auto animation = e.animation;
                calls.push_back([animation] { animation->didStart()(*animation); });
            }
        }
        if (time >= e.animation->endTime()) stopEntry(e, true, calls);
    }
    const auto before = animations_.size();
    // A finished animation that is not removed on completion stays in the list, where
    // applyAnimations() still consults it.
    animations_.erase(
        std::remove_if(animations_.begin(), animations_.end(),
                       [](const AnimationEntry& e) { return e.stopped && e.animation->isRemovedOnCompletion(); }),
        animations_.end());
    if (animations_.size() != before) {
        // Without the removed animations the layer may look different, so another frame is needed.
        settledVersion_ = 0;
        didChange(false);
    }
    for (auto& call : calls) runHandler(call);
    return std::any_of(animations_.begin(), animations_.end(), [](const AnimationEntry& e) { return !e.stopped; });
}

// Presentation -----------------------------------------------------------------------------------

std::shared_ptr<Layer> Layer::makeEmptyCopy() const {
    // Subclasses return their own type here, because their copyPropertiesTo() casts to it.
    return std::make_shared<Layer>();
}

void Layer::copyPropertiesTo(Layer& other) const {
    // Sublayers, delegate and animations are not copied: a copy finds its delegate and its
    // superlayers through its model.
    other.s_ = s_;
    other.contentVersion_ = contentVersion_;
    other.drawsContent_ = drawsContent_;
}

// Applies the animations in the order they were added, each starting from the value the earlier
// ones left on the copy, and then decides which content version the copy carries.
void Layer::applyAnimations(Layer& copy, double time) const {
    bool changedContent = false;
    bool contentMoving = false;
    for (const auto& e : animations_) {
        const auto fraction = e.animation->fractionAt(time);
        if (!fraction) continue;
        const std::string& path = e.animation->keyPath();
        auto current = copy.valueForKeyPath(path);
        if (!current) continue;
        auto v = e.animation->valueAt(*fraction, *current);
        if (v && copy.setValueForKeyPath(*v, path)) {
            const KeyEntry* k = copy.findKey(splitKeyPath(path).first);
            // Animating only the bounds' origin scrolls the layer and leaves its drawing usable;
            // "bounds" as a whole and "bounds.size" count as content.
            const bool movesOnly = k && k->name == "bounds" && path.rfind("bounds.origin", 0) == 0;
            const bool content = k && k->content && !movesOnly;
            changedContent = changedContent || content;
            contentMoving = contentMoving || (content && time < e.animation->endTime());
        }
    }
    if (!changedContent) return;
    // What animated values draw is not what the model drew. While they move, version 0 keeps the
    // renderer from reusing any drawing; once every one holds its final value, the drawing of
    // those values is kept under a version of its own.
    if (contentMoving) {
        copy.contentVersion_ = 0;
        return;
    }
    // Say content version 7 settles and is given 12: later frames get 12 again and can reuse that
    // drawing. Once the model's content moves on to 15, the base of 7 no longer matches and a new
    // number is taken.
    if (settledVersion_ == 0 || settledBase_ != contentVersion_) {
        settledBase_ = contentVersion_;
        settledVersion_ = newContentVersion();
    }
    copy.contentVersion_ = settledVersion_;
}

std::shared_ptr<Layer> Layer::presentationLayer() const {
    return presentationLayerAt(RenderServer::shared().now());
}

std::shared_ptr<Layer> Layer::presentationLayerAt(double time) const {
    const Layer* model = this;
    std::shared_ptr<const Object> keep;
    // Asked of a copy, this starts again from the model, so that animations are not applied on top
    // of animated values. A copy whose model is gone returns itself, with the values it already
    // holds.
    if (isPresentation_) {
        keep = model_.lock();
        if (!keep) return std::static_pointer_cast<Layer>(std::const_pointer_cast<Object>(shared_from_this()));
        model = static_cast<const Layer*>(keep.get());
    }
    auto copy = model->makeEmptyCopy();
    // Set before the animations are applied, so that the setters neither ask for frames nor start
    // implicit animations on the copy.
    copy->isPresentation_ = true;
    copy->presentationTime_ = time;
    model->copyPropertiesTo(*copy);
    copy->model_ = model->weak_from_this();
    // Called on the model, which remembers the settled version from one copy to the next.
    model->applyAnimations(*copy, time);
    return copy;
}

std::shared_ptr<Layer> Layer::modelLayer() const {
    // When the model is gone, the copy itself is returned in its place, so the result is not null.
    if (isPresentation_) {
        if (auto m = model_.lock()) return std::static_pointer_cast<Layer>(std::const_pointer_cast<Object>(m));
    }
    return std::static_pointer_cast<Layer>(std::const_pointer_cast<Object>(shared_from_this()));
}

std::string Layer::description() const {
    std::ostringstream out;
    const Rect f = frame();
    out << "<Layer " << static_cast<const void*>(this) << "; frame = (" << f.origin.x << " " << f.origin.y << "; "
        << f.size.width << " " << f.size.height << ")";
    if (s_.opacity != 1) out << "; opacity = " << s_.opacity;
    if (s_.hidden) out << "; hidden";
    out << ">";
    return out.str();
}

}  // namespace pf
