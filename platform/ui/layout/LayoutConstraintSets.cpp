/*
 * Keeps constraint lists keyed by trait collection and swaps which list is active. install first
 * deactivates what it holds, then activates the first registered set that the current traits
 * contain. Registration order therefore decides between overlapping sets, and a broad set
 * registered early hides a narrower one behind it.
 */
#include "platform/ui/layout/LayoutConstraintSets.h"

namespace pf {

void LayoutConstraintSets::add(const TraitCollection& traits,
                               const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (Set& set : sets_) {
        if (set.traits == traits) {
            set.constraints.insert(set.constraints.end(), constraints.begin(), constraints.end());
            return;
        }
    }
    sets_.push_back({traits, constraints});
}

const std::vector<std::shared_ptr<LayoutConstraint>>* LayoutConstraintSets::constraintsFor(
    const TraitCollection& traits) const {
    for (const Set& set : sets_)
        if (set.traits == traits) return &set.constraints;
    return nullptr;
}

std::optional<std::size_t> LayoutConstraintSets::indexOfContainedTraits(const TraitCollection& current) const {
    for (std::size_t i = 0; i < sets_.size(); ++i)
        if (current.containsTraits(sets_[i].traits)) return i;
    return std::nullopt;
}

Result<bool> LayoutConstraintSets::install(const TraitCollection& current) {
    uninstall();
    std::optional<std::size_t> index = indexOfContainedTraits(current);
    if (!index) return false;
    // A copy, so a later add() to this set does not change what uninstall() deactivates. It is
    // stored before activation, so a failed install can still be undone.
    installed_ = sets_[*index].constraints;
    if (Status s = LayoutConstraint::activate(installed_); !s) return s.error();
    return true;
}

void LayoutConstraintSets::uninstall() {
    LayoutConstraint::deactivate(installed_);
    installed_.clear();
}

void LayoutConstraintSets::clear() {
    uninstall();
    sets_.clear();
}

}  // namespace pf
