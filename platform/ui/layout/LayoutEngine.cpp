#include "platform/ui/layout/LayoutEngine.h"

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
        case LayoutAttribute::Width:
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

Status layoutError(const Status& solverStatus) {
    return pf::Error(UIErrorDomain, UIErrorUnsatisfiableConstraints, solverStatus.error().localizedDescription());
}

}  // namespace

LayoutEngine::LayoutEngine(LayoutItem& root) : root_(root) {}

LayoutEngine::~LayoutEngine() {
    for (auto& [item, entry] : entries_) const_cast<LayoutItem*>(item)->engine_ = nullptr;
    for (LayoutConstraint* c : constraints_) {
        c->engine_ = nullptr;
        c->solverConstraint_.reset();
    }
}

// ---- items ------------------------------------------------------------------------------------

bool LayoutEngine::isPinned(const LayoutItem& item) const {
    return &item == &root_ || item.translates_;
}

void LayoutEngine::retain(LayoutItem& item) {
    auto [it, added] = entries_.try_emplace(&item);
    ++it->second.uses;
    if (!added) return;
    item.engine_ = this;
    if (&item != &root_) {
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

void LayoutEngine::release(LayoutItem& item) {
    auto it = entries_.find(&item);
    if (it == entries_.end() || --it->second.uses > 0) return;
    LayoutItem* superitem = it->second.superitem;
    removeItemConstraints(it->second);
    entries_.erase(it);
    item.engine_ = nullptr;
    if (superitem) release(*superitem);
}

void LayoutEngine::addPins(LayoutItem& item, Entry& entry) {
    Rect r = item.layoutRect();
    LinearExpression x(item.leftVariable()), y(item.topVariable());
    if (entry.superitem) {
        x -= LinearExpression(entry.superitem->leftVariable());
        y -= LinearExpression(entry.superitem->topVariable());
    } else {
        // The root is the origin of the coordinates the engine solves in.
        r.origin = Point::zero();
    }
    entry.pins = {
        LinearConstraint(x - r.origin.x, LinearRelation::Equal),
        LinearConstraint(y - r.origin.y, LinearRelation::Equal),
        LinearConstraint(LinearExpression(item.widthVariable()) - r.size.width, LinearRelation::Equal),
        LinearConstraint(LinearExpression(item.heightVariable()) - r.size.height, LinearRelation::Equal),
    };
    entry.pinnedRect = r;
    entry.pinned = true;
    for (const LinearConstraint& pin : entry.pins) {
        Status s = solver_.addConstraint(pin);
        if (!s) throw std::logic_error("LayoutEngine: pinning a new item failed: " + s.error().debugDescription());
    }
}

Status LayoutEngine::updateIntrinsic(LayoutItem& item, Entry& entry) {
    Size size = item.intrinsicContentSize();
    Status result;
    for (int slot = 0; slot < 4; ++slot) {
        bool horizontal = slot < 2;
        bool hugging = slot % 2 == 0;
        double metric = horizontal ? size.width : size.height;
        LayoutAxis axis = horizontal ? LayoutAxis::Horizontal : LayoutAxis::Vertical;
        LayoutPriority priority =
            hugging ? item.contentHuggingPriority(axis) : item.contentCompressionResistancePriority(axis);
        std::optional<LinearConstraint>& current = entry.intrinsic[slot];
        bool wanted = metric >= 0 && priority > 0;
        if (current && wanted && current->priority() == priority) {
            if (Status s = solver_.setConstant(*current, -metric); !s && result) result = layoutError(s);
            continue;
        }
        if (current) {
            static_cast<void>(solver_.removeConstraint(*current));  // held by the solver: cannot fail
            current.reset();
        }
        if (!wanted) continue;
        const SolverVariable& length = horizontal ? item.widthVariable() : item.heightVariable();
        LinearConstraint c(LinearExpression(length) - metric,
                           hugging ? LinearRelation::LessOrEqual : LinearRelation::GreaterOrEqual, priority);
        if (Status s = solver_.addConstraint(c); !s) {
            if (result) result = layoutError(s);
            continue;
        }
        current = c;
    }
    return result;
}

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
    if (it == entries_.end() || !it->second.pinned) return {};
    Entry& entry = it->second;
    Rect r = item.layoutRect();
    if (!entry.superitem) r.origin = Point::zero();
    double wanted[4] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
    double held[4] = {entry.pinnedRect.origin.x, entry.pinnedRect.origin.y, entry.pinnedRect.size.width,
                      entry.pinnedRect.size.height};
    Status result;
    for (int i = 0; i < 4; ++i) {
        if (wanted[i] == held[i]) continue;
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
    if (it == entries_.end() || it->second.pinned) return {};
    Status s = updateIntrinsic(item, it->second);
    solutionChanged();
    return s;
}

Status LayoutEngine::itemTranslationChanged(LayoutItem& item) {
    auto it = entries_.find(&item);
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
    retain(*c.first_);
    if (c.second_) retain(*c.second_);
    const LayoutItem* container = c.second_ && !isDimension(c.firstAttribute_) ? c.container_ : nullptr;
    LinearExpression e = attributeExpression(*c.first_, c.firstAttribute_, container);
    if (c.second_) e -= attributeExpression(*c.second_, c.secondAttribute_, container) * c.multiplier_;
    e.setConstant(-c.constant_);
    LinearConstraint lc(e, solverRelation(c.relation_), c.priority_);
    if (Status s = solver_.addConstraint(lc); !s) {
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
    if (c.solverConstraint_) static_cast<void>(solver_.removeConstraint(*c.solverConstraint_));  // held: cannot fail
    c.solverConstraint_.reset();
    c.engine_ = nullptr;
    constraints_.erase(&c);
    if (c.second_) release(*c.second_);
    if (c.first_) release(*c.first_);
    solutionChanged();
}

Status LayoutEngine::updateConstant(LayoutConstraint& c, double constant) {
    Status s = solver_.setConstant(*c.solverConstraint_, -constant);
    if (!s) return layoutError(s);
    solutionChanged();
    return {};
}

Status LayoutEngine::updatePriority(LayoutConstraint& c) {
    // The priority decides the objective row the constraint's errors sit in: re-enter it.
    LinearConstraint old = *c.solverConstraint_;
    LinearExpression e = old.expression();
    e.setConstant(-c.constant_);
    LinearConstraint changed(e, old.relation(), c.priority_);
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
    notified_ = true;
    root_.constraintLayoutNeedsUpdate();
}

void LayoutEngine::refresh() {
    notified_ = false;
    if (!stale_) return;
    solver_.updateVariables();
    stale_ = false;
}

std::optional<Rect> LayoutEngine::solvedRect(const LayoutItem& item) {
    refresh();
    auto it = entries_.find(&item);
    if (it == entries_.end()) return std::nullopt;
    return rectOf(item, it->second);
}

void LayoutEngine::applyToSubitems(LayoutItem& parent) {
    refresh();
    for (LayoutItem* child : parent.layoutSubitems()) {
        auto it = entries_.find(child);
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
        applyToSubitems(*item);
        for (LayoutItem* child : item->layoutSubitems()) pending.push_back(child);
    }
}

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
        e.setConstant(solver_.constantOf(c).value());
        out.emplace_back(e, c.relation(), c.priority());
    }
    return out;
}

}  // namespace pf
