/*
 * Turns layout constraints, pinned rectangles and intrinsic sizes into linear constraints for one
 * incremental solver, and reads item rectangles back from its variables. Uses of an item are
 * counted: the first puts in its pins or intrinsic constraints, the last takes them out. A change
 * goes to the solver at once, but the variables are written out only when a rectangle is next read
 * or applied. Fitting runs the same steps in a scratch engine that shares the items' variables
 * without registering itself with them.
 */
#include "platform/ui/layout/LayoutEngine.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutItem.h"

namespace pf {

namespace {

// An attribute of an item as a linear expression, in the coordinates of `container` (positions)
// or as a length (sizes).
LinearExpression attributeExpression(const LayoutItem& item, LayoutAttribute attribute, const LayoutItem* container) {
    LinearExpression e;
    switch (attribute) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading:
            e = LinearExpression(item.leftVariable());
            break;
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing:
            // The solver has no variable for a right or bottom edge or a center; each is built
            // from origin and length, so left 20 and width 100 give a right edge of 120.
            e = LinearExpression(item.leftVariable()) + LinearExpression(item.widthVariable());
            break;
        case LayoutAttribute::CenterX:
            e = LinearExpression(item.leftVariable()) + LinearExpression(item.widthVariable(), 0.5);
            break;
        case LayoutAttribute::Top:
            e = LinearExpression(item.topVariable());
            break;
        case LayoutAttribute::Bottom:
            e = LinearExpression(item.topVariable()) + LinearExpression(item.heightVariable());
            break;
        case LayoutAttribute::CenterY:
            e = LinearExpression(item.topVariable()) + LinearExpression(item.heightVariable(), 0.5);
            break;
        case LayoutAttribute::FirstBaseline:
        case LayoutAttribute::LastBaseline: {
            // The item gives its baseline as an offset from one of its own edges. With reference
            // Bottom and offset -4 the expression is top + height - 4.
            BaselinePosition p = item.baselinePosition(attribute == LayoutAttribute::LastBaseline);
            if (p.reference != LayoutAttribute::Top && p.reference != LayoutAttribute::CenterY) {
                // Folding every other reference into Bottom also means the recursive call below
                // never meets a baseline again.
                p.reference = LayoutAttribute::Bottom;
            }
            // No container is passed, because the subtraction after the switch takes its origin
            // off once for the whole expression.
            e = attributeExpression(item, p.reference, nullptr);
            e.setConstant(e.constant() + p.offset);
            break;
        }
        case LayoutAttribute::Width:
            // Lengths return early: they have no origin, so the container must not be subtracted
            // from them.
            return LinearExpression(item.widthVariable());
        case LayoutAttribute::Height:
            return LinearExpression(item.heightVariable());
        case LayoutAttribute::NotAnAttribute:
            return {};
    }
    if (container) {
        e -= LinearExpression(isVerticalPosition(attribute) ? container->topVariable() : container->leftVariable());
    }
    return e;
}

LinearRelation solverRelation(LayoutRelation r) {
    switch (r) {
        case LayoutRelation::LessThanOrEqual:
            return LinearRelation::LessOrEqual;
        case LayoutRelation::Equal:
            return LinearRelation::Equal;
        case LayoutRelation::GreaterThanOrEqual:
            return LinearRelation::GreaterOrEqual;
    }
    return LinearRelation::Equal;
}

bool isBaseline(LayoutAttribute a) {
    return a == LayoutAttribute::FirstBaseline || a == LayoutAttribute::LastBaseline;
}

// The solver's form of a constraint with the given constant.
LinearConstraint solverForm(const LayoutConstraint& c, const LayoutItem* container, double constant) {
    // Everything moves to one side, so the solver compares with zero: width = 0.5 * other width +
    // 8 becomes width - 0.5 * other width - 8 = 0.
    LinearExpression e = attributeExpression(*c.firstItem(), c.firstAttribute(), container);
    // Positions are taken relative to the container before multiplying, which matters when the
    // multiplier is not 1. With the container at 100, the second item's left at 110 and a
    // multiplier of 2, the first lands 20 inside the container, at 120, and not at 220.
    if (c.secondItem()) e -= attributeExpression(*c.secondItem(), c.secondAttribute(), container) * c.multiplier();
    // Baselines bring their offsets as constants of their own.
    e.setConstant(e.constant() - constant);
    return LinearConstraint(e, solverRelation(c.relation()), c.priority());
}

// Gives the solver's failure the UI error domain and code, keeping its text. It reads error(), so
// it may be called only with a failed status.
Status layoutError(const Status& solverStatus) {
    return pf::Error(UIErrorDomain, UIErrorUnsatisfiableConstraints, solverStatus.error().localizedDescription());
}

}  // namespace

LayoutEngine::LayoutEngine(LayoutItem& root) : root_(root) {}

// A set fitting_ is what marks a scratch engine; retain, addPins and the destructor branch on it.
LayoutEngine::LayoutEngine(LayoutItem& root, const Fitting& fitting) : root_(root), fitting_(fitting) {}

LayoutEngine::~LayoutEngine() {
    // A fitting engine never registered itself with the items or the constraints.
    if (fitting_) return;
    // Items and constraints still held are written to here, so one that dies before the engine
    // must have left through forgetItem or remove.
    for (auto& [item, entry] : entries_) const_cast<LayoutItem*>(item)->engine_ = nullptr;
    for (LayoutConstraint* c : constraints_) {
        c->engine_ = nullptr;
        c->solverConstraint_.reset();
    }
}

// ---- items ------------------------------------------------------------------------------------

bool LayoutEngine::isPinned(const LayoutItem& item) const {
    // The root is pinned even when it does not translate, since nothing above it in the tree could
    // place it.
    return &item == &root_ || item.translates_;
}

// Counts one use of the item. The first use also retains the superitem, so the whole chain up to
// the root is in the solver. An item named by two constraints has two uses but adds only one to
// its superitem.
void LayoutEngine::retain(LayoutItem& item) {
    auto [it, added] = entries_.try_emplace(&item);
    ++it->second.uses;
    if (!added) return;
    if (!fitting_) item.engine_ = this;
    if (&item != &root_) {
        // Remembered in the entry so that release gives back the same superitem that was retained
        // here.
        it->second.superitem = item.layoutSuperitem();
        if (it->second.superitem) retain(*it->second.superitem);
    }
    // retain() of the superitem may have rehashed the map.
    Entry& entry = entries_.at(&item);
    if (isPinned(item)) {
        addPins(item, entry);
    } else {
        // New variables cannot clash with anything, so the intrinsic constraints always go in.
        static_cast<void>(updateIntrinsic(item, entry));
    }
}

// The counterpart of retain. Only the last use takes the item out, and then its one use of the
// superitem is given back, which may empty the chain upwards.
void LayoutEngine::release(LayoutItem& item) {
    auto it = entries_.find(&item);
    if (it == entries_.end() || --it->second.uses > 0) return;
    // Copied out because erasing the entry destroys it. The superitem is released last, after the
    // pins that mention its variables have left the solver.
    LayoutItem* superitem = it->second.superitem;
    removeItemConstraints(it->second);
    entries_.erase(it);
    item.engine_ = nullptr;
    if (superitem) release(*superitem);
}

// Pins for the scratch engine. The root sits at zero and is only pulled towards the target size at
// the given priorities, so stronger content can make it larger or smaller. Other pinned items are
// placed relative to their superitem, which retain must have set in the entry.
void LayoutEngine::addFittingPins(LayoutItem& item, Entry& entry) {
    const LayoutPriority priorities[2] = {fitting_->horizontalPriority, fitting_->verticalPriority};
    const double targets[2] = {fitting_->target.width, fitting_->target.height};
    const SolverVariable* lengths[2] = {&item.widthVariable(), &item.heightVariable()};
    if (&item == &root_) {
        entry.pins = {LinearConstraint(LinearExpression(item.leftVariable()), LinearRelation::Equal),
                      LinearConstraint(LinearExpression(item.topVariable()), LinearRelation::Equal)};
        for (int axis = 0; axis < 2; ++axis) {
            // Priorities above required are capped to required.
            entry.pins.emplace_back(LinearExpression(*lengths[axis]) - targets[axis], LinearRelation::Equal,
                                    std::min(priorities[axis], LayoutPriorityRequired));
        }
    } else {
        // A translated subitem keeps its place; one that stretches with its superitem keeps its
        // margins instead of its length.
        const Rect r = item.layoutRect();
        const Rect outer = entry.superitem->layoutRect();
        entry.pins = {LinearConstraint(LinearExpression(item.leftVariable()) -
                                           LinearExpression(entry.superitem->leftVariable()) - r.origin.x,
                                       LinearRelation::Equal),
                      LinearConstraint(LinearExpression(item.topVariable()) -
                                           LinearExpression(entry.superitem->topVariable()) - r.origin.y,
                                       LinearRelation::Equal)};
        const SolverVariable* outerLengths[2] = {&entry.superitem->widthVariable(), &entry.superitem->heightVariable()};
        const double own[2] = {r.size.width, r.size.height};
        const double outerOwn[2] = {outer.size.width, outer.size.height};
        for (int axis = 0; axis < 2; ++axis) {
            LinearExpression e(*lengths[axis]);
            if (item.stretchesWithSuperitem(axis == 0 ? LayoutAxis::Horizontal : LayoutAxis::Vertical)) {
                e -= LinearExpression(*outerLengths[axis]);
                // Keeps the difference between the two lengths. An item 280 wide in a superitem
                // 320 wide gets the constant 40, so when the superitem solves to 400 the item
                // becomes 360.
                e.setConstant(outerOwn[axis] - own[axis]);
            } else {
                e.setConstant(-own[axis]);
            }
            entry.pins.emplace_back(e, LinearRelation::Equal);
        }
    }
    entry.pinned = true;
    for (const LinearConstraint& pin : entry.pins) {
        // The fitting engine's items are new to its solver; a pin cannot clash with another pin.
        static_cast<void>(solver_.addConstraint(pin));
    }
}

void LayoutEngine::addPins(LayoutItem& item, Entry& entry) {
    if (fitting_) return addFittingPins(item, entry);
    Rect r = item.layoutRect();
    LinearExpression x(item.leftVariable()), y(item.topVariable());
    if (entry.superitem) {
        x -= LinearExpression(entry.superitem->leftVariable());
        y -= LinearExpression(entry.superitem->topVariable());
    } else {
        // The root is the origin of the coordinates the engine solves in.
        r.origin = Point::zero();
    }
    // The order x, y, width, height is relied on by itemRectChanged, which addresses the pins by
    // index. Each has the form expression - value = 0, so moving a pin means setting its constant
    // to the negated value.
    entry.pins = {
        LinearConstraint(x - r.origin.x, LinearRelation::Equal),
        LinearConstraint(y - r.origin.y, LinearRelation::Equal),
        LinearConstraint(LinearExpression(item.widthVariable()) - r.size.width, LinearRelation::Equal),
        LinearConstraint(LinearExpression(item.heightVariable()) - r.size.height, LinearRelation::Equal),
    };
    // The rectangle the solver now holds, against which itemRectChanged looks for differences.
    entry.pinnedRect = r;
    entry.pinned = true;
    for (const LinearConstraint& pin : entry.pins) {
        Status s = solver_.addConstraint(pin);
        if (!s) throw std::logic_error("LayoutEngine: pinning a new item failed: " + s.error().debugDescription());
    }
}

Status LayoutEngine::updateIntrinsic(LayoutItem& item, Entry& entry) {
    return updateIntrinsic(item, entry, item.intrinsicContentSize());
}

// Brings the four intrinsic constraints in line with the size: hugging keeps a length at or below
// the metric, compression resistance at or above it. Slots 0 and 1 are for the width, 2 and 3 for
// the height, with hugging on the even ones, so slot 3 is height >= metric.
Status LayoutEngine::updateIntrinsic(LayoutItem& item, Entry& entry, Size size) {
    // Recorded before the solver is asked, so refitWrappingItems does not take the same size again
    // even if one of the constraints is refused.
    entry.intrinsicSize = size;
    Status result;
    for (int slot = 0; slot < 4; ++slot) {
        bool horizontal = slot < 2;
        bool hugging = slot % 2 == 0;
        double metric = horizontal ? size.width : size.height;
        LayoutAxis axis = horizontal ? LayoutAxis::Horizontal : LayoutAxis::Vertical;
        LayoutPriority priority =
            hugging ? item.contentHuggingPriority(axis) : item.contentCompressionResistancePriority(axis);
        std::optional<LinearConstraint>& current = entry.intrinsic[slot];
        // A negative metric means the item has no intrinsic length on this axis; that or a
        // priority of zero leaves the slot empty.
        bool wanted = metric >= 0 && priority > 0;
        if (current && wanted && current->priority() == priority) {
            // With the priority unchanged only the constant moves: going from width <= 100 to
            // width <= 120 sets -120 in place of -100, without taking the constraint out.
            if (Status s = solver_.setConstant(*current, -metric); !s && result) result = layoutError(s);
            continue;
        }
        if (current) {
            static_cast<void>(solver_.removeConstraint(*current));  // held by the solver: cannot fail
            // Emptied before the new constraint is tried, so after a refusal the slot does not
            // name something the solver no longer holds.
            current.reset();
        }
        if (!wanted) continue;
        const SolverVariable& length = horizontal ? item.widthVariable() : item.heightVariable();
        LinearConstraint c(LinearExpression(length) - metric,
                           hugging ? LinearRelation::LessOrEqual : LinearRelation::GreaterOrEqual, priority);
        if (Status s = solver_.addConstraint(c); !s) {
            // The first error is the one returned, and the remaining slots are still brought up to
            // date.
            if (result) result = layoutError(s);
            continue;
        }
        current = c;
    }
    return result;
}

// Leaves the entry itself in place and empty, ready for itemTranslationChanged to fill it with the
// other kind of constraints.
void LayoutEngine::removeItemConstraints(Entry& entry) {
    // Each of these is held by the solver, so removing it cannot fail.
    for (const LinearConstraint& pin : entry.pins) static_cast<void>(solver_.removeConstraint(pin));
    entry.pins.clear();
    entry.pinned = false;
    for (auto& c : entry.intrinsic) {
        if (c) static_cast<void>(solver_.removeConstraint(*c));
        c.reset();
    }
}

Status LayoutEngine::itemRectChanged(LayoutItem& item) {
    auto it = entries_.find(&item);
    // An unpinned item's rectangle is a result of the solver and not an input, so its changes are
    // ignored here.
    if (it == entries_.end() || !it->second.pinned) return {};
    Entry& entry = it->second;
    Rect r = item.layoutRect();
    // As in addPins, the root's origin counts as zero, so moving the root changes nothing in the
    // solver.
    if (!entry.superitem) r.origin = Point::zero();
    double wanted[4] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
    double held[4] = {entry.pinnedRect.origin.x, entry.pinnedRect.origin.y, entry.pinnedRect.size.width,
                      entry.pinnedRect.size.height};
    Status result;
    for (int i = 0; i < 4; ++i) {
        if (wanted[i] == held[i]) continue;
        // Each component is sent on its own. If only the width goes from 100 to 120, just pins[2]
        // gets the constant -120. A refused component keeps its old value in held, so the next
        // call sees the difference and tries again.
        if (Status s = solver_.setConstant(entry.pins[i], -wanted[i]); s) {
            held[i] = wanted[i];
        } else if (result) {
            result = layoutError(s);
        }
    }
    entry.pinnedRect = Rect::make(held[0], held[1], held[2], held[3]);
    solutionChanged();
    return result;
}

Status LayoutEngine::itemIntrinsicChanged(LayoutItem& item) {
    auto it = entries_.find(&item);
    // A pinned item has no intrinsic constraints; its size is read afresh if it is unpinned later.
    if (it == entries_.end() || it->second.pinned) return {};
    Status s = updateIntrinsic(item, it->second);
    solutionChanged();
    return s;
}

Status LayoutEngine::itemTranslationChanged(LayoutItem& item) {
    auto it = entries_.find(&item);
    // Compares what the entry holds with what the item now asks for. The root is pinned either
    // way, so for it this returns here.
    if (it == entries_.end() || it->second.pinned == isPinned(item)) return {};
    removeItemConstraints(it->second);
    Status s;
    if (isPinned(item)) {
        // Held where the last layout put it; a pin that now clashes with a required constraint
        // is the caller's to resolve, as with any rectangle set from outside.
        addPins(item, it->second);
    } else {
        s = updateIntrinsic(item, it->second);
    }
    solutionChanged();
    return s;
}

// Drops the item whatever its use count. A later release of it finds no entry and does nothing.
void LayoutEngine::forgetItem(LayoutItem& item) {
    auto it = entries_.find(&item);
    if (it == entries_.end()) return;
    removeItemConstraints(it->second);
    LayoutItem* superitem = it->second.superitem;
    entries_.erase(it);
    for (auto& [other, entry] : entries_)
        if (entry.superitem == &item) entry.superitem = nullptr;
    if (superitem) release(*superitem);
    solutionChanged();
}

// ---- constraints ------------------------------------------------------------------------------

Status LayoutEngine::add(LayoutConstraint& c) {
    // The items come first, so their pins and intrinsic constraints are already in force when the
    // solver judges the new constraint.
    retain(*c.first_);
    if (c.second_) retain(*c.second_);
    LinearConstraint lc = solverForm(c, containerOf(c), c.constant_);
    if (Status s = solver_.addConstraint(lc); !s) {
        // Gives back the uses taken above. The constraint has not been touched yet, so a refused
        // one stays outside the engine.
        if (c.second_) release(*c.second_);
        release(*c.first_);
        return layoutError(s);
    }
    c.solverConstraint_ = lc;
    c.engine_ = this;
    constraints_.insert(&c);
    solutionChanged();
    return {};
}

void LayoutEngine::remove(LayoutConstraint& c) {
    // The constraint leaves the solver before its items are released, as the last release also
    // takes out their own constraints.
    if (c.solverConstraint_) static_cast<void>(solver_.removeConstraint(*c.solverConstraint_));  // held: cannot fail
    c.solverConstraint_.reset();
    c.engine_ = nullptr;
    constraints_.erase(&c);
    if (c.second_) release(*c.second_);
    if (c.first_) release(*c.first_);
    solutionChanged();
}

const LayoutItem* LayoutEngine::containerOf(const LayoutConstraint& c) {
    // Only a position set against a second item is measured from the container. Sizes have no
    // origin, and a position without a second item stays in the root's coordinates.
    return c.second_ && !isDimension(c.firstAttribute_) ? c.container_ : nullptr;
}

Status LayoutEngine::updateConstant(LayoutConstraint& c, double constant) {
    // Built through solverForm so that baseline offsets are included: a constant of 8 gives -8
    // between plain edges, but -12 when the first item's baseline lies at offset -4. The
    // constraint must be in the engine already, since its solver form is dereferenced below.
    const double solverConstant = solverForm(c, containerOf(c), constant).expression().constant();
    Status s = solver_.setConstant(*c.solverConstraint_, solverConstant);
    if (!s) return layoutError(s);
    solutionChanged();
    return {};
}

Status LayoutEngine::updatePriority(LayoutConstraint& c) {
    // The priority decides the objective row the constraint's errors sit in: re-enter it.
    return reenter(c);
}

Status LayoutEngine::itemBaselineChanged(LayoutItem& item) {
    std::vector<LayoutConstraint*> affected;
    for (LayoutConstraint* c : constraints_) {
        if ((c->first_ == &item && isBaseline(c->firstAttribute_)) ||
            (c->second_ == &item && isBaseline(c->secondAttribute_))) {
            affected.push_back(c);
        }
    }
    Status result;
    // A baseline may change the edge it hangs from, so the constraints go in anew.
    for (LayoutConstraint* c : affected) {
        // A refused constraint keeps its old form and the others still go in; the first error is
        // returned.
        if (Status s = reenter(*c); !s && result) result = s;
    }
    return result;
}

// Replaces a constraint's solver form when more than its constant changed. On failure the
// constraint's stored form is left alone and still matches what the solver holds.
Status LayoutEngine::reenter(LayoutConstraint& c) {
    LinearConstraint old = *c.solverConstraint_;
    LinearConstraint changed = solverForm(c, containerOf(c), c.constant_);
    // The old form goes out first, because both at once could clash: a required width = 100 would
    // refuse width = 120.
    static_cast<void>(solver_.removeConstraint(old));  // held by the solver: cannot fail
    if (Status s = solver_.addConstraint(changed); !s) {
        // The old constraint went in before, so it goes in again.
        static_cast<void>(solver_.addConstraint(old));
        return layoutError(s);
    }
    c.solverConstraint_ = changed;
    solutionChanged();
    return {};
}

// ---- results ----------------------------------------------------------------------------------

Rect LayoutEngine::rectOf(const LayoutItem& item, const Entry& entry) const {
    // Variables are in the root's coordinates, so a left of 130 under a superitem at 100 gives x =
    // 30. The values are those last written out, so callers refresh first.
    double x = item.leftVariable().value(), y = item.topVariable().value();
    if (entry.superitem) {
        x -= entry.superitem->leftVariable().value();
        y -= entry.superitem->topVariable().value();
    }
    return Rect::make(x, y, item.widthVariable().value(), item.heightVariable().value());
}

void LayoutEngine::solutionChanged() {
    // Writing the solution out costs a pass over every variable: it waits until someone reads.
    stale_ = true;
    if (notified_) return;
    // Set before the call, so a change made from within it does not notify the root again.
    notified_ = true;
    root_.constraintLayoutNeedsUpdate();
}

void LayoutEngine::refresh() {
    // Cleared even when nothing is stale, so the next change tells the root again.
    notified_ = false;
    if (!stale_) return;
    solver_.updateVariables();
    stale_ = false;
}

std::optional<Rect> LayoutEngine::solvedRect(const LayoutItem& item) {
    // Has to precede the read, since pending changes are in the solver but not yet in the
    // variables.
    refresh();
    auto it = entries_.find(&item);
    if (it == entries_.end()) return std::nullopt;
    return rectOf(item, it->second);
}

void LayoutEngine::applyToSubitems(LayoutItem& parent) {
    refresh();
    for (LayoutItem* child : parent.layoutSubitems()) {
        auto it = entries_.find(child);
        // Items the engine does not hold keep their rectangles, and a pinned item's rectangle is
        // where its pins came from.
        if (it == entries_.end() || it->second.pinned) continue;
        Rect r = rectOf(*child, it->second);
        if (!(child->layoutRect() == r)) child->setLayoutRect(r);
    }
}

void LayoutEngine::applyToTree() {
    std::vector<LayoutItem*> pending{&root_};
    while (!pending.empty()) {
        LayoutItem* item = pending.back();
        pending.pop_back();
        // A parent's subitems get their rectangles before any of them is visited as a parent. The
        // pending list takes the place of recursion, so a deep tree does not use up the call
        // stack.
        applyToSubitems(*item);
        for (LayoutItem* child : item->layoutSubitems()) pending.push_back(child);
    }
}

Size LayoutEngine::fittingSize(const LayoutItem& constItem, const Fitting& fitting) {
    LayoutItem& item = const_cast<LayoutItem&>(constItem);
    std::vector<LayoutItem*> items = item.subtree();
    std::unordered_set<const LayoutItem*> inside(items.begin(), items.end());
    std::vector<const LayoutConstraint*> held;
    std::unordered_set<const LayoutConstraint*> seen;
    for (const LayoutItem* sub : items) {
        for (const auto& c : sub->constraints_) {
            // Only active constraints with both ends inside the subtree count; one that reaches
            // outside would bring in items the scratch engine does not solve for.
            if (!c->active_ || !c->container_ || !inside.count(c->first_)) continue;
            if (c->second_ && !inside.count(c->second_)) continue;
            if (seen.insert(c.get()).second) held.push_back(c.get());
        }
    }
    // Without constraints there is nothing to solve: the intrinsic size answers, and the target
    // fills in a missing length. An intrinsic width of 80 with no height and a target of 320 by 50
    // give 80 by 50.
    if (held.empty()) {
        Size intrinsic = item.intrinsicContentSize();
        // A required width is certain to be the final one, so wrapping content can be measured at
        // it directly.
        if (fitting.horizontalPriority >= LayoutPriorityRequired)
            if (auto wrapped = item.intrinsicContentSizeAtWidth(fitting.target.width)) intrinsic = *wrapped;
        return {intrinsic.width >= 0 ? intrinsic.width : fitting.target.width,
                intrinsic.height >= 0 ? intrinsic.height : fitting.target.height};
    }
    LayoutEngine engine(item, fitting);
    // Retained even if no constraint names it, because its pins carry the target size.
    engine.retain(item);
    for (const LayoutConstraint* c : held) {
        engine.retain(*c->first_);
        if (c->second_) engine.retain(*c->second_);
        // A constraint that cannot hold within the subtree is left out here as in the tree's
        // own engine, which reports it.
        static_cast<void>(engine.solver_.addConstraint(solverForm(*c, containerOf(*c), c->constant_)));
    }
    engine.solver_.updateVariables();
    // Wrapping content is as tall as its lines at the width it was given: solve again with that
    // (a few rounds at most; a width rarely depends on a height).
    for (int round = 0; round < 3 && engine.refitWrappingItems(); ++round) engine.solver_.updateVariables();
    // Read while the shared variables still hold this engine's solution.
    const Size size{item.widthVariable().value(), item.heightVariable().value()};
    // The items' unknowns are shared with the tree's engine: it writes its own solution again
    // before anyone reads it.
    if (LayoutEngine* tree = item.layoutEngine()) tree->stale_ = true;
    return size;
}

// Compares each unpinned item's size at its solved width with the one its constraints hold. Text
// held as 300 by 20 but solved to a width of 100 may need three lines, so 100 by 60 is taken and
// the caller solves again. Updating changes entries but adds none, so the loop over the map stays
// valid.
bool LayoutEngine::refitWrappingItems() {
    bool changed = false;
    for (auto& [constItem, entry] : entries_) {
        if (entry.pinned) continue;
        LayoutItem& item = *const_cast<LayoutItem*>(constItem);
        const std::optional<Size> size = item.intrinsicContentSizeAtWidth(item.widthVariable().value());
        if (!size || *size == entry.intrinsicSize) continue;
        // A clash leaves the optional constraints out, as in the first solve.
        static_cast<void>(updateIntrinsic(item, entry, *size));
        changed = true;
    }
    return changed;
}

// The order follows the hash containers, so callers cannot rely on it.
std::vector<LinearConstraint> LayoutEngine::solverConstraints() const {
    std::vector<LinearConstraint> held;
    for (const auto& [item, entry] : entries_) {
        held.insert(held.end(), entry.pins.begin(), entry.pins.end());
        for (const auto& c : entry.intrinsic)
            if (c) held.push_back(*c);
    }
    for (const LayoutConstraint* c : constraints_) held.push_back(*c->solverConstraint_);
    // The solver changes constants in place; copies carry the constants in force.
    std::vector<LinearConstraint> out;
    for (const LinearConstraint& c : held) {
        LinearExpression e = c.expression();
        // The stored copy may be out of date: a pin made at x = 20 and moved to 35 still says -20
        // in its entry, while the solver holds -35.
        e.setConstant(solver_.constantOf(c).value());
        out.emplace_back(e, c.relation(), c.priority());
    }
    return out;
}

}  // namespace pf
