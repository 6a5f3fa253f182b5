#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"
#include "platform/ui/layout/LayoutAnchor.h"
#include "platform/ui/layout/LayoutAttribute.h"
#include "platform/ui/layout/LayoutPriority.h"
#include "platform/ui/layout/SolverVariable.h"

namespace pf {

class LayoutConstraint;
class LayoutEngine;

// The target of a fitting-size calculation that asks for the smallest size the constraints allow.
inline constexpr Size LayoutFittingCompressedSize{0, 0};

// Where an item's baseline lies: a distance below one of its own vertical edges or its centre.
struct BaselinePosition {
    LayoutAttribute reference = LayoutAttribute::Bottom;
    double offset = 0;
};

// What constraint layout needs of a view: its place in the tree, the rectangle it is laid out
// in and its intrinsic size. A view derives from this class, implements the pure members and
// calls the hooks below when its tree or its own rectangle changes.
//
// Constraints relate items of one tree. The tree's root owns the engine that solves them (made
// when the first constraint is activated); positions are solved in the root's coordinates and
// handed to each item relative to its superitem. An item that translates its rectangle into
// constraints (the default, as for views made in code) is held where it is; the engine sets
// the rectangle of every other item it knows.
class LayoutItem {
public:
    LayoutItem();
    virtual ~LayoutItem();
    LayoutItem(const LayoutItem&) = delete;
    LayoutItem& operator=(const LayoutItem&) = delete;

    // ---- provided by the view --------------------------------------------------------------
    virtual LayoutItem* layoutSuperitem() const = 0;
    virtual std::vector<LayoutItem*> layoutSubitems() const = 0;
    // The untransformed rectangle in the superitem's coordinates (a view's centre and bounds
    // size, so that a transform survives layout).
    virtual Rect layoutRect() const = 0;
    virtual void setLayoutRect(const Rect& rect) = 0;
    // NoIntrinsicMetric in a component the item has no natural size for.
    virtual Size intrinsicContentSize() const { return {NoIntrinsicMetric, NoIntrinsicMetric}; }
    // For content that wraps to the width it is given (a multi-line label without a preferred
    // line width): the intrinsic size when laid out at `width`. A fitting-size calculation solves
    // with intrinsicContentSize first, then again with this at the width the first solution gave.
    // None (the default): the intrinsic size does not depend on the width.
    virtual std::optional<Size> intrinsicContentSizeAtWidth(double /*width*/) const { return std::nullopt; }
    // Called on the root of a tree when its solved layout changed: a view marks itself for
    // layout, so that its next layout pass applies the engine (LayoutEngine::applyToTree).
    virtual void constraintLayoutNeedsUpdate() {}
    // The first (or last) baseline of the item's content. An item without text has its baseline
    // at its bottom edge; an item with text reports it and calls baselineDidChange when it moves.
    virtual BaselinePosition baselinePosition(bool last) const;
    // Whether the item keeps its margins to its superitem when the superitem's width (height)
    // changes (a view's flexible-size autoresizing), for fitting-size calculations.
    virtual bool stretchesWithSuperitem(LayoutAxis) const { return false; }

    // ---- hooks the view calls ---------------------------------------------------------------
    // After the item's rectangle was set from outside the engine (only items that translate
    // their rectangle are held to it). Fails when a required constraint cannot follow; the
    // engine then keeps the old rectangle.
    Status layoutRectDidChange();
    // Before the superitem changes (removal from the tree or a move): constraints that tie the
    // subtree to items outside it are deactivated, the rest leave the old tree's engine.
    void layoutSuperitemWillChange();
    // After the superitem changed: the subtree's constraints join the new tree's engine. Fails
    // when some of them cannot hold there; those are deactivated.
    Status layoutSuperitemDidChange();
    Status invalidateIntrinsicContentSize();
    // After baselinePosition changed: constraints to the item's baselines follow.
    Status baselineDidChange();

    // ---- constraint settings ----------------------------------------------------------------
    bool translatesAutoresizingMaskIntoConstraints() const { return translates_; }
    Status setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    // How much the item resists growing beyond (hugging) and shrinking below (compression
    // resistance) its intrinsic size, per axis; 0 switches the side off.
    LayoutPriority contentHuggingPriority(LayoutAxis axis) const { return hugging_[index(axis)]; }
    Status setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis);
    LayoutPriority contentCompressionResistancePriority(LayoutAxis axis) const { return compression_[index(axis)]; }
    Status setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis);

    XAxisAnchor leftAnchor() { return {this, LayoutAttribute::Left}; }
    XAxisAnchor rightAnchor() { return {this, LayoutAttribute::Right}; }
    XAxisAnchor leadingAnchor() { return {this, LayoutAttribute::Leading}; }
    XAxisAnchor trailingAnchor() { return {this, LayoutAttribute::Trailing}; }
    XAxisAnchor centerXAnchor() { return {this, LayoutAttribute::CenterX}; }
    YAxisAnchor topAnchor() { return {this, LayoutAttribute::Top}; }
    YAxisAnchor bottomAnchor() { return {this, LayoutAttribute::Bottom}; }
    YAxisAnchor centerYAnchor() { return {this, LayoutAttribute::CenterY}; }
    DimensionAnchor widthAnchor() { return {this, LayoutAttribute::Width}; }
    DimensionAnchor heightAnchor() { return {this, LayoutAttribute::Height}; }
    YAxisAnchor firstBaselineAnchor() { return {this, LayoutAttribute::FirstBaseline}; }
    YAxisAnchor lastBaselineAnchor() { return {this, LayoutAttribute::LastBaseline}; }

    // The active constraints that mention this item.
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }

    // The size the constraints of the item's subtree give the item when its width and height are
    // pulled towards `target` at the given priorities (required: held to it). Only constraints
    // between items of the subtree count; the item's own rectangle and the layout of its tree are
    // left as they are. Without such constraints: the intrinsic size where the item has one, else
    // the target.
    Size systemLayoutSizeFittingSize(Size target, LayoutPriority horizontalPriority = LayoutPriorityFittingSizeLevel,
                                     LayoutPriority verticalPriority = LayoutPriorityFittingSizeLevel) const;
    // Whether some item of the subtree has active constraints.
    bool hasConstraintsInSubtree() const;

    // ---- layout pass --------------------------------------------------------------------------
    // The engine of this item's tree, if constraints were ever activated in it.
    LayoutEngine* layoutEngine() const;
    // Gives every subitem that the engine lays out its solved rectangle (a view's
    // layoutSubviews does this first).
    void applyConstraintLayoutToSubitems();

    // The item's unknowns in the engine: left and top in the root's coordinates, width, height.
    const SolverVariable& leftVariable() const { return left_; }
    const SolverVariable& topVariable() const { return top_; }
    const SolverVariable& widthVariable() const { return width_; }
    const SolverVariable& heightVariable() const { return height_; }

private:
    friend class LayoutEngine;
    friend class LayoutConstraint;

    static int index(LayoutAxis axis) { return static_cast<int>(axis); }
    LayoutItem* layoutRoot();
    LayoutEngine& engineForTree();
    std::vector<LayoutItem*> subtree();

    SolverVariable left_, top_, width_, height_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    // Every constraint made with this item, active or not, to be told when the item goes.
    std::vector<std::weak_ptr<LayoutConstraint>> mentions_;
    std::unique_ptr<LayoutEngine> ownedEngine_;
    // The engine holding this item's variables (with its pins or intrinsic constraints).
    LayoutEngine* engine_ = nullptr;
    bool translates_ = true;
    std::array<LayoutPriority, 2> hugging_{LayoutPriorityDefaultLow, LayoutPriorityDefaultLow};
    std::array<LayoutPriority, 2> compression_{LayoutPriorityDefaultHigh, LayoutPriorityDefaultHigh};
};

}  // namespace pf
