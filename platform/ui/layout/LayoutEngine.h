#pragma once

#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"
#include "platform/ui/layout/ConstraintSolver.h"
#include "platform/ui/layout/LayoutAttribute.h"
#include "platform/ui/layout/LayoutPriority.h"

namespace pf {

class LayoutItem;
class LayoutConstraint;

// The solver of one tree of layout items, owned by the tree's root. It holds the variables of
// the items that constraints mention (and of their superitems, which their rectangles are
// relative to), with, for each:
// - an item that translates its rectangle (and the root, always): four required constraints
//   that pin its rectangle, moved by constant changes when the rectangle changes;
// - any other item: the optional (or required) constraints of its intrinsic size, at its content
//   hugging and compression resistance priorities.
// Every change reaches the solver incrementally and tells the root
// (LayoutItem::constraintLayoutNeedsUpdate) once until the next application; the items'
// rectangles are written only when applied (applyToSubitems, applyToTree), and only where they
// changed.
class LayoutEngine {
public:
    explicit LayoutEngine(LayoutItem& root);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    LayoutItem& root() const { return root_; }

    struct Fitting {
        Size target;
        LayoutPriority horizontalPriority;
        LayoutPriority verticalPriority;
    };
    // LayoutItem::systemLayoutSizeFittingSize: solves the constraints within the item's subtree
    // in an engine of their own.
    static Size fittingSize(const LayoutItem& item, const Fitting& fitting);

    // The solved rectangle of an item the engine holds, relative to its superitem.
    std::optional<Rect> solvedRect(const LayoutItem& item);
    // Sets the solved rectangle of each subitem that the engine lays out.
    void applyToSubitems(LayoutItem& parent);
    // applyToSubitems over the whole tree, from the root down.
    void applyToTree();

    // Everything in the solver, for checking layouts against another solver.
    std::vector<LinearConstraint> solverConstraints() const;
    const ConstraintSolver& solver() const { return solver_; }

private:
    friend class LayoutConstraint;
    friend class LayoutItem;

    struct Entry {
        int uses = 0;
        LayoutItem* superitem = nullptr;
        bool pinned = false;
        std::vector<LinearConstraint> pins;
        Rect pinnedRect;
        // Width hugging, width compression resistance, height hugging, height compression.
        std::array<std::optional<LinearConstraint>, 4> intrinsic;
        // The size the intrinsic constraints hold.
        Size intrinsicSize{NoIntrinsicMetric, NoIntrinsicMetric};
    };

    Status add(LayoutConstraint& constraint);
    void remove(LayoutConstraint& constraint);
    Status updateConstant(LayoutConstraint& constraint, double constant);
    Status updatePriority(LayoutConstraint& constraint);
    Status reenter(LayoutConstraint& constraint);
    static const LayoutItem* containerOf(const LayoutConstraint& constraint);

    Status itemRectChanged(LayoutItem& item);
    Status itemIntrinsicChanged(LayoutItem& item);
    Status itemTranslationChanged(LayoutItem& item);
    Status itemBaselineChanged(LayoutItem& item);
    void forgetItem(LayoutItem& item);

    void retain(LayoutItem& item);
    void release(LayoutItem& item);
    bool isPinned(const LayoutItem& item) const;
    void addPins(LayoutItem& item, Entry& entry);
    void addFittingPins(LayoutItem& item, Entry& entry);
    Status updateIntrinsic(LayoutItem& item, Entry& entry);
    Status updateIntrinsic(LayoutItem& item, Entry& entry, Size size);
    // A fitting engine's further solve for items whose intrinsic size follows their width: true
    // when some item's size at its solved width differed from the one held (and was taken).
    bool refitWrappingItems();
    void removeItemConstraints(Entry& entry);
    // Marks the solution for writing out and tells the root once.
    void solutionChanged();
    void refresh();
    Rect rectOf(const LayoutItem& item, const Entry& entry) const;

    // A fitting engine: a scratch solve of one subtree, unknown to its items and constraints.
    LayoutEngine(LayoutItem& root, const Fitting& fitting);

    LayoutItem& root_;
    std::optional<Fitting> fitting_;
    ConstraintSolver solver_;
    std::unordered_map<const LayoutItem*, Entry> entries_;
    std::unordered_set<LayoutConstraint*> constraints_;
    bool stale_ = false;
    bool notified_ = false;
};

}  // namespace pf
