/*
 * Connects an item to the constraint engine of its tree: change hooks report to the engine that
 * holds the item and simply succeed when there is none, while walks up the tree find or create the
 * engine owned by the root. A move takes two calls, layoutSuperitemWillChange before the superitem
 * changes and layoutSuperitemDidChange after it; in between, constraints inside the subtree stay
 * active but are out of the old engine.
 */
#include "platform/ui/layout/LayoutItem.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutEngine.h"

namespace pf {

namespace {

void checkContentPriority(LayoutPriority priority) {
    // The negated range test also rejects NaN, for which both comparisons are false; 0 and 1000
    // themselves pass.
    if (!(priority >= 0 && priority <= LayoutPriorityRequired)) {
        throw std::invalid_argument("A content priority must lie between 0 and 1000");
    }
}

}  // namespace

LayoutItem::LayoutItem() : left_("left"), top_("top"), width_("width"), height_("height") {}

LayoutItem::~LayoutItem() {
    // No virtual member may be called from here: the view part is gone already.
    std::vector<std::shared_ptr<LayoutConstraint>> mine = constraints_;
    // The copied shared pointers keep each constraint alive through these steps, even if detaching
    // changes constraints_.
    for (const auto& c : mine) {
        if (c->engine_) c->engine_->remove(*c);
        c->active_ = false;
        c->detachFromItems();
        c->forgetItem(this);
    }
    for (const auto& weak : mentions_)
        if (auto c = weak.lock()) c->forgetItem(this);
    // engine_ may point to the very engine in ownedEngine_, so it must be used before the reset
    // below destroys that engine.
    if (engine_) engine_->forgetItem(*this);
    ownedEngine_.reset();
}

LayoutItem* LayoutItem::layoutRoot() {
    LayoutItem* item = this;
    while (LayoutItem* up = item->layoutSuperitem()) item = up;
    return item;
}

LayoutEngine& LayoutItem::engineForTree() {
    LayoutItem* root = layoutRoot();
    if (!root->ownedEngine_) root->ownedEngine_ = std::make_unique<LayoutEngine>(*root);
    return *root->ownedEngine_;
}

LayoutEngine* LayoutItem::layoutEngine() const {
    return const_cast<LayoutItem*>(this)->layoutRoot()->ownedEngine_.get();
}

std::vector<LayoutItem*> LayoutItem::subtree() {
    std::vector<LayoutItem*> items{this};
    // Indexing is needed because push_back may reallocate items. Reading the list while it grows
    // gives breadth-first order: a root with children a and b, where a holds c, yields root, a, b,
    // c.
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (LayoutItem* child : items[i]->layoutSubitems()) items.push_back(child);
    }
    return items;
}

Status LayoutItem::layoutRectDidChange() {
    return engine_ ? engine_->itemRectChanged(*this) : Status();
}

Status LayoutItem::invalidateIntrinsicContentSize() {
    return engine_ ? engine_->itemIntrinsicChanged(*this) : Status();
}

BaselinePosition LayoutItem::baselinePosition(bool) const {
    return {};
}

Status LayoutItem::baselineDidChange() {
    return engine_ ? engine_->itemBaselineChanged(*this) : Status();
}

Size LayoutItem::systemLayoutSizeFittingSize(Size target, LayoutPriority horizontalPriority,
                                             LayoutPriority verticalPriority) const {
    return LayoutEngine::fittingSize(*this, {target, horizontalPriority, verticalPriority});
}

bool LayoutItem::hasConstraintsInSubtree() const {
    for (const LayoutItem* item : const_cast<LayoutItem*>(this)->subtree())
        if (!item->constraints_.empty()) return true;
    return false;
}

Status LayoutItem::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    translates_ = translates;
    return engine_ ? engine_->itemTranslationChanged(*this) : Status();
}

Status LayoutItem::setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis) {
    // Checked before the store, so a throw leaves the old priority in place.
    checkContentPriority(priority);
    hugging_[index(axis)] = priority;
    return invalidateIntrinsicContentSize();
}

Status LayoutItem::setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis) {
    checkContentPriority(priority);
    compression_[index(axis)] = priority;
    return invalidateIntrinsicContentSize();
}

void LayoutItem::layoutSuperitemWillChange() {
    std::vector<LayoutItem*> items = subtree();
    std::unordered_set<LayoutItem*> inside(items.begin(), items.end());
    for (LayoutItem* item : items) {
        std::vector<std::shared_ptr<LayoutConstraint>> list = item->constraints_;
        for (const auto& c : list) {
            if (!c->active_) continue;
            if (!inside.count(c->container_)) {
                static_cast<void>(c->setActive(false));  // only takes it out of its engine
            } else if (c->engine_) {
                // active_ stays set, which is how layoutSuperitemDidChange later picks this
                // constraint out for the new tree.
                c->engine_->remove(*c);
            }
        }
    }
    // A root's engine held only this subtree, which has just left it.
    ownedEngine_.reset();
}

Status LayoutItem::layoutSuperitemDidChange() {
    // Under a superitem this item is no longer the root, so engineForTree would pass over an
    // engine of its own.
    if (layoutSuperitem()) ownedEngine_.reset();
    Status result;
    for (LayoutItem* item : subtree()) {
        std::vector<std::shared_ptr<LayoutConstraint>> list = item->constraints_;
        for (const auto& c : list) {
            if (!c->active_ || c->engine_) continue;
            c->container_ = c->commonAncestor();
            if (Status s = c->container_->engineForTree().add(*c); !s) {
                // Keeps the first failure and goes on, so one constraint that cannot hold does not
                // stop the others from joining.
                if (result) result = s;
                c->active_ = false;
                c->detachFromItems();
            }
        }
    }
    return result;
}

void LayoutItem::applyConstraintLayoutToSubitems() {
    if (LayoutEngine* engine = layoutEngine()) engine->applyToSubitems(*this);
}

}  // namespace pf
