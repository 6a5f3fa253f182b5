#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/Object.h"
#include "platform/ui/animation/Animation.h"

namespace pf {

class BitmapContext;
class CompletionGroup;
class Layer;

// How a layer's contents image is placed in its bounds. Top is the small-y edge.
enum class ContentsGravity {
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Resize,            // stretched over the bounds
    ResizeAspect,      // as large as fits, centred, proportions kept
    ResizeAspectFill,  // as small as covers, centred, proportions kept
};

// What a layer asks of the object it belongs to (a view). The delegate is not owned: it clears
// itself with setDelegate(nullptr) before it goes.
class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;
    // The action for a change of `key`: an animation to start, or an empty pointer for none.
    // Nothing (nullopt) lets the layer decide by itself.
    virtual std::optional<std::shared_ptr<Animation>> actionForLayer(const Layer& layer, std::string_view key) = 0;
    // Draws the layer's own content, in its bounds' coordinates.
    virtual void drawLayer(Layer& layer, BitmapContext& context) = 0;
    virtual void layoutSublayersOfLayer(Layer& layer) = 0;
    // Shows new content by other means than Cairo drawing (a GL layer's owner draws with GL and
    // presents); true when it did. Called in the frame's display pass after setNeedsDisplay.
    virtual bool displayLayer(Layer&) { return false; }
    // The rect of the layer's bounds coordinates that drawLayer reaches, where it reaches past
    // the bounds (the marks of a label's text); none: the bounds.
    virtual std::optional<Rect> drawingExtentOfLayer(const Layer&) const { return std::nullopt; }
};

// One node of the retained drawing tree. A layer has geometry (bounds, position in its superlayer
// of its anchor point, a transform about that point), content drawn by the toolkit (background,
// rounded corners, border, shadow, a contents image, or drawing of its own) and sublayers drawn
// over it. Changing a property of a layer that belongs to no view starts an implicit animation of
// that property unless the transaction disables actions (see Transaction) or the layer has not
// been shown in a frame yet (a layer being set up takes its values at once); a view's layer
// animates only inside the view's animation blocks.
//
// Properties can also be read and written by key path ("opacity", "position.x", "bounds.size",
// "transform.scale.y", "borderColor") with boxed values (numbers, and Point, Size, Rect,
// AffineTransform and Color structs); these are the paths animations name.
//
// Layers are used on the main thread only.
class Layer : public Object {
public:
    static std::shared_ptr<Layer> make();
    Layer();
    ~Layer() override;

    // Geometry.
    Rect bounds() const { return s_.bounds; }
    void setBounds(const Rect& bounds);
    Point position() const { return s_.position; }
    void setPosition(Point position);
    // In unit coordinates of the bounds: (0.5, 0.5) is the centre.
    Point anchorPoint() const { return s_.anchorPoint; }
    void setAnchorPoint(Point anchor);
    const AffineTransform& transform() const { return s_.transform; }
    void setTransform(const AffineTransform& transform);
    // The bounds as they lie in the superlayer (the bounding box when transformed). Setting it
    // sets the position and the bounds size.
    Rect frame() const;
    void setFrame(const Rect& frame);
    // Maps the layer's bounds coordinates into its superlayer's.
    AffineTransform transformToSuperlayer() const;

    // Appearance.
    double opacity() const { return s_.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return s_.hidden; }
    void setHidden(bool hidden);
    // Clips the contents and the sublayers to the bounds (rounded by the corner radius); also
    // hides the shadow outside the bounds.
    bool masksToBounds() const { return s_.masksToBounds; }
    void setMasksToBounds(bool masks);
    const std::optional<Color>& backgroundColor() const { return s_.backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    double cornerRadius() const { return s_.cornerRadius; }
    void setCornerRadius(double radius);
    // The border lies inside the bounds and is drawn over the sublayers.
    double borderWidth() const { return s_.borderWidth; }
    void setBorderWidth(double width);
    const Color& borderColor() const { return s_.borderColor; }
    void setBorderColor(const Color& color);
    // The shadow is cast by the shadow path when there is one, else by what the layer draws itself
    // (background, border, contents, own drawing; not the sublayers). The radius is the blur's
    // radius in points (a Gaussian with a standard deviation of half of it).
    const Color& shadowColor() const { return s_.shadowColor; }
    void setShadowColor(const Color& color);
    double shadowOpacity() const { return s_.shadowOpacity; }
    void setShadowOpacity(double opacity);
    Size shadowOffset() const { return s_.shadowOffset; }
    void setShadowOffset(Size offset);
    double shadowRadius() const { return s_.shadowRadius; }
    void setShadowRadius(double radius);
    const std::optional<Path>& shadowPath() const { return s_.shadowPath; }
    void setShadowPath(std::optional<Path> path);
    // An image shown in the bounds, placed by the gravity; contentsScale is its pixels per point.
    const std::shared_ptr<Image>& contents() const { return s_.contents; }
    void setContents(std::shared_ptr<Image> image);
    ContentsGravity contentsGravity() const { return s_.contentsGravity; }
    void setContentsGravity(ContentsGravity gravity);
    double contentsScale() const { return s_.contentsScale; }
    void setContentsScale(double scale);
    // The part of the contents image (in unit coordinates of the image) that stretches; the parts
    // around it keep their size, as a stretchable image's caps do (scaled down together when the
    // image is drawn smaller than they are). The whole image (the default) stretches evenly.
    // Rects outside the unit square are clamped to it.
    const Rect& contentsCenter() const { return s_.contentsCenter; }
    void setContentsCenter(const Rect& center);
    // A layer whose alpha masks this layer and its sublayers (its colours do not show), placed in
    // this layer's bounds coordinates by its own frame. It belongs to no tree: a mask with a
    // superlayer, or the layer itself, is a programming error (std::invalid_argument).
    const std::shared_ptr<Layer>& mask() const { return s_.mask; }
    void setMask(std::shared_ptr<Layer> mask);
    // A promise that the layer covers its bounds with opaque pixels.
    bool isOpaque() const { return s_.opaque; }
    void setOpaque(bool opaque);

    // The tree. Adding a layer takes it from its previous superlayer; adding a layer to itself or
    // to one of its own sublayers is a programming error (std::invalid_argument).
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<Layer> superlayer() const;
    void addSublayer(const std::shared_ptr<Layer>& layer);
    // At the index (clamped to the end).
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void removeFromSuperlayer();
    bool isDescendantOf(const Layer* ancestor) const;

    // Coordinate conversion between layers of one tree (layers of different trees meet in their
    // roots' coordinates). A null layer stands for the root's coordinates.
    Point convertPointTo(Point point, const Layer* layer) const;
    Point convertPointFrom(Point point, const Layer* layer) const;
    Rect convertRectTo(const Rect& rect, const Layer* layer) const;
    Rect convertRectFrom(const Rect& rect, const Layer* layer) const;
    // Maps the layer's coordinates to its root's (through the presentation values when this is a
    // presentation layer).
    AffineTransform transformToRoot() const;

    // Drawing of its own: the layer draws itself (drawInContext, or its delegate) once
    // setNeedsDisplay() has been called, and again at each later call. A delegate that displays
    // the layer itself (displayLayer) is asked first, in the next frame's display pass.
    void setNeedsDisplay();
    // Asks the delegate to display the layer now when it needs display.
    void displayIfNeeded();
    bool needsDisplay() const { return needsDisplay_; }
    bool drawsContent() const { return drawsContent_; }
    bool needsDisplayOnBoundsChange() const { return needsDisplayOnBoundsChange_; }
    void setNeedsDisplayOnBoundsChange(bool needs) { needsDisplayOnBoundsChange_ = needs; }
    // Draws the layer's own content (after background and contents image, before the border),
    // in bounds coordinates. The default asks the delegate.
    virtual void drawInContext(BitmapContext& context);
    // The rect (bounds coordinates) that the layer's own drawing reaches and is clipped to: its
    // bounds, with what the delegate draws past them (through the model's delegate for a
    // presentation copy).
    Rect drawingExtent() const;
    // Called by the renderer once it has drawn the content.
    void clearNeedsDisplay() { needsDisplay_ = false; }
    // Content that a layer class draws of its own accord (a shape layer's path), after the
    // background, contents and own drawing and before the border; not clipped to the bounds.
    virtual bool hasOwnContent() const { return false; }
    virtual void drawOwnContent(BitmapContext&) const {}
    // The rect (bounds coordinates) that drawOwnContent reaches; null for none.
    virtual Rect ownContentExtent() const { return Rect::null(); }
    // Changes whenever something that the layer draws itself changes; no two states of any layers
    // share a version. A presentation copy whose content is mid-animation has version 0 (its
    // drawing cannot be kept); one whose content animations have all ended and hold their final
    // values has a version of its own that stays until the model or its animations change.
    std::uint64_t contentVersion() const { return contentVersion_; }
    // Changes whenever anything of the layer that a frame shows changes: a property, its content,
    // its sublayers (added, removed, reordered) or its animations. Drawn from the counter of the
    // content versions, so a later change always has a larger version.
    std::uint64_t changeVersion() const { return changeVersion_; }
    // Whether the layer's pixels come from elsewhere (a GL drawable) rather than from its
    // properties and its own drawing: its picture can change with no change of the layer.
    bool drawsFromElsewhere() const { return !drawsWithCairo(); }

    // Layout: layoutSublayers runs (through the delegate for a view's layer) in the next layout
    // pass after setNeedsLayout, and at once from layoutIfNeeded.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out the topmost superlayer that needs it and everything below it that needs it.
    void layoutIfNeeded();
    virtual void layoutSublayers();

    LayerDelegate* delegate() const { return delegate_; }
    void setDelegate(LayerDelegate* delegate) { delegate_ = delegate; }

    // Animations. The layer keeps a copy of the animation, with its begin time set to now when it
    // was 0; one under an existing key replaces it (the replaced one stops unfinished). The
    // animation's key path must name a property of the layer.
    void addAnimation(const Animation& animation, std::string key);
    std::shared_ptr<const Animation> animationForKey(std::string_view key) const;
    // The removed animation stops unfinished.
    void removeAnimationForKey(std::string_view key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !animations_.empty(); }

    // A copy of the layer as it shows now: its properties with every animation applied at the
    // current clock time. It has no sublayers; its superlayer chain is the presentation of the
    // model's (for conversions). Without animations the values are the model's.
    std::shared_ptr<Layer> presentationLayer() const;
    std::shared_ptr<Layer> presentationLayerAt(double time) const;
    // The layer a presentation copy was made from; the layer itself otherwise.
    std::shared_ptr<Layer> modelLayer() const;
    bool isPresentation() const { return isPresentation_; }
    // Whether a frame has shown the layer; the compositor marks it.
    bool hasBeenShown() const { return shown_; }
    void markShown() { shown_ = true; }

    // Called by the animation clock: starts and ends animations whose time has come at `time`,
    // telling their handlers. True while the layer still has animations.
    bool advanceAnimations(double time);

    // Key-value access by dotted key path.
    std::optional<Value> valueForKeyPath(std::string_view keyPath) const;
    // False when the path names no property, or the value does not fit it.
    bool setValueForKeyPath(const Value& value, std::string_view keyPath);
    // Whether a change of the property starts an implicit animation.
    virtual bool isAnimatableKey(std::string_view key) const;

    std::string description() const override;

protected:
    // Subclasses with keyed properties of their own describe them here and chain up.
    struct KeyEntry {
        std::string_view name;
        bool animatable;
        bool content;  // a change alters what the layer draws itself
        Value (*get)(const Layer&);
        bool (*set)(Layer&, const Value&);
    };
    virtual const KeyEntry* findKey(std::string_view name) const;
    // Presentation copies: a new layer of the same class, and the copying of each class's
    // properties into it.
    virtual std::shared_ptr<Layer> makeEmptyCopy() const;
    virtual void copyPropertiesTo(Layer& other) const;
    // Layers whose content comes from elsewhere (GL) have no Cairo drawing of their own.
    virtual bool drawsWithCairo() const { return true; }

    // For setters: stores `value` in `field` when it differs, runs the action of `key`, and marks
    // the content changed when `content` is set.
    template <class T>
    void change(std::string_view key, T& field, const T& value, bool content) {
        if (field == value) return;
        auto action = actionFor(key);
        std::optional<Value> before;
        if (action) before = presentationLayer()->valueForKeyPath(key);
        field = value;
        didChange(content);
        if (action) runAction(std::move(action), key, before);
    }
    void didChange(bool content);

private:
    struct State {
        Rect bounds;
        Point position;
        Point anchorPoint{0.5, 0.5};
        AffineTransform transform;
        double opacity = 1;
        bool hidden = false;
        bool masksToBounds = false;
        std::optional<Color> backgroundColor;
        double cornerRadius = 0;
        double borderWidth = 0;
        Color borderColor = Color::black();
        Color shadowColor = Color::black();
        double shadowOpacity = 0;
        Size shadowOffset{0, -3};
        double shadowRadius = 3;
        std::optional<Path> shadowPath;
        std::shared_ptr<Image> contents;
        ContentsGravity contentsGravity = ContentsGravity::Resize;
        double contentsScale = 1;
        Rect contentsCenter = Rect::make(0, 0, 1, 1);
        std::shared_ptr<Layer> mask;
        bool opaque = false;
    };
    struct AnimationEntry {
        std::string key;
        std::shared_ptr<PropertyAnimation> animation;
        std::shared_ptr<CompletionGroup> group;
        bool started = false;
        bool stopped = false;
    };
    static const KeyEntry kKeys[];

    std::shared_ptr<Animation> actionFor(std::string_view key) const;
    void runAction(std::shared_ptr<Animation> action, std::string_view key, const std::optional<Value>& before);
    void stopEntry(AnimationEntry& entry, bool finished, std::vector<std::function<void()>>& calls);
    void applyAnimations(Layer& copy, double time) const;
    void insertAt(const std::shared_ptr<Layer>& layer, std::size_t index);
    void markLayoutPathDirty();
    static void layoutTree(Layer& layer);

    State s_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    Layer* superlayer_ = nullptr;
    LayerDelegate* delegate_ = nullptr;
    std::vector<AnimationEntry> animations_;
    static std::uint64_t newContentVersion();
    std::uint64_t contentVersion_ = newContentVersion();
    std::uint64_t changeVersion_ = contentVersion_;
    // The version of the held final values of ended content animations, and the model's version
    // it was made for (0: none yet).
    mutable std::uint64_t settledVersion_ = 0;
    mutable std::uint64_t settledBase_ = 0;
    bool needsDisplay_ = false;
    bool drawsContent_ = false;
    bool needsDisplayOnBoundsChange_ = false;
    bool needsLayout_ = false;
    bool descendantNeedsLayout_ = false;
    bool isPresentation_ = false;
    bool shown_ = false;
    double presentationTime_ = 0;
    std::weak_ptr<const Object> model_;
};

}  // namespace pf
