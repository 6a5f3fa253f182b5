#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/layout/LayoutConstraintSets.h"
#include "platform/ui/layout/LayoutGuide.h"
#include "platform/ui/layout/LayoutItem.h"
#include "platform/ui/layout/TraitCollection.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Responder.h"

namespace pf {

class BitmapContext;
class ViewController;
class GestureRecognizer;
class Window;

// The platform's values.
enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// Which parts of a view's frame follow a change of its superview's size (the platform's bits).
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1u << 0,
    AutoresizingFlexibleWidth = 1u << 1,
    AutoresizingFlexibleRightMargin = 1u << 2,
    AutoresizingFlexibleTopMargin = 1u << 3,
    AutoresizingFlexibleHeight = 1u << 4,
    AutoresizingFlexibleBottomMargin = 1u << 5,
};

// Options of view animations (the platform's bits).
enum ViewAnimationOptions : unsigned {
    ViewAnimationOptionNone = 0,
    ViewAnimationOptionAllowUserInteraction = 1u << 1,
    ViewAnimationOptionBeginFromCurrentState = 1u << 2,
    ViewAnimationOptionRepeat = 1u << 3,
    ViewAnimationOptionAutoreverse = 1u << 4,
    ViewAnimationOptionCurveEaseInOut = 0u << 16,
    ViewAnimationOptionCurveEaseIn = 1u << 16,
    ViewAnimationOptionCurveEaseOut = 2u << 16,
    ViewAnimationOptionCurveLinear = 3u << 16,
};
// Options of keyframe animation blocks, with the platform's values: how values between keyframes
// are reached (straight, held, or on a smooth curve through them).
enum ViewKeyframeAnimationOptions : unsigned {
    ViewKeyframeAnimationOptionNone = 0,
    ViewKeyframeAnimationOptionAllowUserInteraction = 1u << 1,
    ViewKeyframeAnimationOptionCalculationModeLinear = 0u << 10,
    ViewKeyframeAnimationOptionCalculationModeDiscrete = 1u << 10,
    ViewKeyframeAnimationOptionCalculationModeCubic = 3u << 10,
};
constexpr ViewKeyframeAnimationOptions operator|(ViewKeyframeAnimationOptions a, ViewKeyframeAnimationOptions b) {
    return ViewKeyframeAnimationOptions(unsigned(a) | unsigned(b));
}

constexpr ViewAnimationOptions operator|(ViewAnimationOptions a, ViewAnimationOptions b) {
    return ViewAnimationOptions(unsigned(a) | unsigned(b));
}

// A rectangle of the screen that draws, takes touches and holds subviews. A view's geometry and
// looks live in its layer (frame, bounds, center, transform, alpha, hidden, background colour,
// clipping); the view adds the tree of views, hit testing, layout, touch handling and animations.
//
// Views are made with make() or std::make_shared and used on the main thread. A superview holds
// its subviews; a subview knows its superview without holding it.
//
// A view is a layout item: constraints between the anchors of views of one tree are solved by the
// engine of the tree's root and applied in the root's layout pass, before its layoutSubviews. A
// view whose rectangle is not translated into constraints (setTranslatesAutoresizingMaskIntoConstraints
// false) is placed by them; every other view stays where its frame puts it, and its superview's
// autoresizing moves it.
class View : public Responder, public LayerDelegate, public LayoutItem {
public:
    static std::shared_ptr<View> make(const Rect& frame = Rect::zero());
    explicit View(const Rect& frame = Rect::zero());
    ~View() override;

    const std::shared_ptr<Layer>& layer() const { return layer_; }

    // Geometry.
    Rect frame() const { return layer_->frame(); }
    void setFrame(const Rect& frame);
    Rect bounds() const { return layer_->bounds(); }
    void setBounds(const Rect& bounds);
    Point center() const { return layer_->position(); }
    // Overridable, so that a view moved by others (a dragged pane under physics) can keep its
    // centre within limits.
    virtual void setCenter(Point center);
    const AffineTransform& transform() const { return layer_->transform(); }
    void setTransform(const AffineTransform& transform) { layer_->setTransform(transform); }

    // Looks.
    double alpha() const { return layer_->opacity(); }
    void setAlpha(double alpha) { layer_->setOpacity(alpha); }
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool hidden) { layer_->setHidden(hidden); }
    const std::optional<Color>& backgroundColor() const { return layer_->backgroundColor(); }
    virtual void setBackgroundColor(std::optional<Color> color) { layer_->setBackgroundColor(color); }
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    bool isOpaque() const { return layer_->isOpaque(); }
    virtual void setOpaque(bool opaque) { layer_->setOpaque(opaque); }
    double contentScaleFactor() const { return layer_->contentsScale(); }
    virtual void setContentScaleFactor(double scale) { layer_->setContentsScale(scale); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);

    // Interaction.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    // A view that does not take several touches gets only the first of the touches on it.
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    // While an exclusive-touch view is being touched no other view of its window receives new
    // touches, and it receives none while other views are touched.
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    // This view or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(long tag) const;

    // The tree. Adding a view takes it from its previous superview; adding a view to itself or to
    // one of its descendants is a programming error (std::invalid_argument).
    std::shared_ptr<View> superview() const;
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<Window> window() const;
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOfView(const View* view) const;

    // Notifications of changes of the tree, for subclasses.
    virtual void willMoveToSuperview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window*) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}

    // Hit testing: the deepest visible, interactive view under the point (in this view's
    // coordinates), later subviews first; nothing when the point is outside this view, or this
    // view is hidden, transparent (alpha 0.01 or less) or takes no touches.
    virtual std::shared_ptr<View> hitTest(Point point, Event* event);
    virtual bool pointInside(Point point, Event* event) const;

    // Coordinates: between this view and another of the same window; a null view stands for the
    // window's coordinates.
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    // Layout: layoutSubviews runs for views marked by setNeedsLayout in the next layout pass (or
    // at once in layoutIfNeeded). A change of the bounds size marks the view and resizes the
    // subviews by their autoresizing masks.
    void setNeedsLayout() { layer_->setNeedsLayout(); }
    // Constraints are brought up to date first (updateConstraintsIfNeeded on the tree's root).
    void layoutIfNeeded();

    // The update-constraints pass: before each layout pass, updateConstraints runs once for every
    // view marked by setNeedsUpdateConstraints, subviews before their superview, so that a view
    // changes its constraints in one place however many changes asked for it. Marking a view also
    // marks it for layout.
    void setNeedsUpdateConstraints();
    bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
    // Runs the pass over this view and its subviews now.
    void updateConstraintsIfNeeded();
    virtual void updateConstraints() {}
    virtual void layoutSubviews() {}
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }
    // The size that suits the view within the given one; the current size unless a class knows.
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // intrinsicContentSize (from LayoutItem) is the size the content asks for, NoIntrinsicMetric
    // where it asks for none; classes whose content decides it call invalidateIntrinsicContentSize
    // when the content changes.

    // Constraint layout (see LayoutItem for anchors and priorities).
    LayoutItem* layoutSuperitem() const override { return superview_; }
    std::vector<LayoutItem*> layoutSubitems() const override;
    // The untransformed rectangle: the centre less the anchor point's share of the bounds size.
    Rect layoutRect() const override;
    void setLayoutRect(const Rect& rect) override;
    void constraintLayoutNeedsUpdate() override { setNeedsLayout(); }
    bool stretchesWithSuperitem(LayoutAxis axis) const override {
        return autoresizingMask_ &
               (axis == LayoutAxis::Horizontal ? AutoresizingFlexibleWidth : AutoresizingFlexibleHeight);
    }

    // The traits of the environment: the window's, or, outside a window, those of the main
    // screen's device profile. When the window's traits change, every view of it is told (top
    // down); the default installs the view's constraint sets for the new traits.
    TraitCollection traitCollection() const;
    virtual void traitCollectionDidChange(const TraitCollection& previous);
    // One set of constraints per trait collection, kept with the view (made on first use).
    LayoutConstraintSets& layoutConstraintSets();
    // A new layout guide of this view, kept as long as the view.
    std::shared_ptr<LayoutGuide> addLayoutGuide();
    const std::vector<std::shared_ptr<LayoutGuide>>& layoutGuides() const { return layoutGuides_; }
    bool hasLayoutConstraintSets() const { return constraintSets_ != nullptr; }

    // Drawing of its own: draw() runs when the view has been marked with setNeedsDisplay, with a
    // context whose user space is the view's bounds coordinates.
    virtual void setNeedsDisplay() { layer_->setNeedsDisplay(); }
    virtual void setNeedsDisplayInRect(const Rect&) { layer_->setNeedsDisplay(); }
    virtual void draw(BitmapContext& context, const Rect& rect);
    // The rect of bounds coordinates that draw() reaches, where it reaches past the bounds (a
    // label's stacked marks): the drawing is clipped to it rather than to the bounds. None by
    // default. A view whose reach changes marks itself with setNeedsDisplay.
    virtual std::optional<Rect> drawingExtent() const { return std::nullopt; }

    // The view and its subviews as they show now (animations included) in an RGBA image of its
    // bounds at the scale of its window's screen (the main screen's outside a window).
    Result<std::shared_ptr<Image>> snapshotImage() const;
    // A new view of the same size that shows snapshotImage as its contents, still while the view
    // changes; with afterScreenUpdates the view lays out first.
    Result<std::shared_ptr<View>> snapshotViewAfterScreenUpdates(bool afterScreenUpdates);
    // Like snapshotViewAfterScreenUpdates(false), for views pictured again and again while they
    // rarely change (the bars of screen transitions): the view keeps the picture it takes and
    // shows it again while nothing in its layer tree has changed since (no property, content,
    // sublayer or animation of a shown layer) at the same scale, with no drawing at all. A tree
    // with running animations or GL content is drawn anew each time.
    Result<std::shared_ptr<View>> snapshotViewReusingUnchangedPicture();

    std::shared_ptr<Responder> nextResponder() const override;

    // Animations. The changes that `animations` makes to frame, bounds, center, transform, alpha
    // and background colour of views are animated from what shows now to the new values; other
    // changes apply at once. The completion is called on the main queue once every animation of
    // the block has stopped, with finished false when one was removed or replaced before its end
    // (at the next turn of the main queue when nothing was animated). A duration of 0 or less
    // changes everything at once.
    using Completion = std::function<void(bool finished)>;
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    Completion completion = {});
    static void animateWithDuration(double duration, double delay, ViewAnimationOptions options,
                                    const std::function<void()>& animations, Completion completion);
    // A spring that settles within the duration: a damping ratio of 1 arrives without overshoot;
    // the velocity is in whole distances per second.
    static void animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                                    ViewAnimationOptions options, const std::function<void()>& animations,
                                    Completion completion);
    // Keyframes: inside `animations`, the changes of each addKeyframeWithRelativeStartTime block
    // are reached over its part of the duration (its start and length are fractions of the
    // duration); between keyframes a property holds its value, and changes made outside any
    // keyframe take the whole duration. Each changed property gets one animation through its
    // keyframes' values, linear, held or cubic as the options say; the completion is called as
    // for other blocks. A duration of 0 or less changes everything at once.
    static void animateKeyframesWithDuration(double duration, double delay, ViewKeyframeAnimationOptions options,
                                             const std::function<void()>& animations, Completion completion = {});
    // Outside a keyframe block the changes apply at once. Start and length are clamped to 0…1.
    static void addKeyframeWithRelativeStartTime(double frameStartTime, double frameRelativeDuration,
                                                 const std::function<void()>& animations);
    // Makes the changes at once; animation blocks run inside do not animate either, and
    // areAnimationsEnabled answers false meanwhile.
    static void performWithoutAnimation(const std::function<void()>& changes);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // While a view animation that does not allow user interaction runs on it, a view takes no
    // touches.
    bool isInteractionBlockedByAnimation() const { return blockingAnimations_ > 0; }

    // Gesture recognizers see the touches that begin in this view or its subviews (see
    // GestureRecognizer). The view holds them; adding one takes it from any other view, and one
    // taken away stops following its touches.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // LayerDelegate.
    std::optional<std::shared_ptr<Animation>> actionForLayer(const Layer& layer, std::string_view key) override;
    void drawLayer(Layer& layer, BitmapContext& context) override;
    void layoutSublayersOfLayer(Layer& layer) override;
    std::optional<Rect> drawingExtentOfLayer(const Layer&) const override { return drawingExtent(); }

protected:
    // For classes whose layer is of another kind (a GL layer).
    View(const Rect& frame, std::shared_ptr<Layer> layer);

private:
    void insertAt(const std::shared_ptr<View>& view, std::size_t index);
    std::size_t layerIndexFor(std::size_t viewIndex) const;
    void detachFromSuperview(bool notify);
    void notifyWindowChange(Window* to, bool before);
    void resizeSubviews(Size oldSize);
    void geometryDidChange(Size oldSize);
    friend class Window;
    void propagateTraitChange(const TraitCollection& previous);
    std::shared_ptr<View> self() const;
    friend class ViewController;

    std::shared_ptr<Layer> layer_;
    // The picture snapshotViewReusingUnchangedPicture took last, with the latest change of the
    // layer tree it shows and its scale.
    std::shared_ptr<Image> keptSnapshot_;
    std::uint64_t keptSnapshotChange_ = 0;
    double keptSnapshotScale_ = 0;
    View* superview_ = nullptr;
    bool needsUpdateConstraints_ = false;
    // This view or one below it waits for the update-constraints pass.
    bool subtreeNeedsUpdateConstraints_ = false;
    std::vector<std::shared_ptr<View>> subviews_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    long tag_ = 0;
    int blockingAnimations_ = 0;
    // The controller whose view this is: told of layout and of moves between windows, and next
    // in the responder chain.
    ViewController* controller_ = nullptr;
    std::unique_ptr<LayoutConstraintSets> constraintSets_;
    std::vector<std::shared_ptr<LayoutGuide>> layoutGuides_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

// Logs a failure of constraint layout that a view setter cannot return (a rectangle or intrinsic
// size that a required constraint refuses).
void logLayoutFailure(const Status& status, const char* what);

}  // namespace pf
