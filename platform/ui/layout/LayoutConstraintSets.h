#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/TraitCollection.h"

namespace pf {

// One set of constraints per trait collection, for a layout that changes with the traits (a
// compact vertical size class, regular/regular). Sets are kept in the order they were first
// registered; installing for the current traits activates the first set whose traits those
// contain, after deactivating the set installed before, so a trait change swaps the sets as one
// incremental change of the engine.
class LayoutConstraintSets {
public:
    // Adds the constraints to the set of `traits` (made at the end when new).
    void add(const TraitCollection& traits, const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    std::size_t count() const { return sets_.size(); }
    const std::vector<std::shared_ptr<LayoutConstraint>>* constraintsFor(const TraitCollection& traits) const;
    // The first registered set whose traits `current` contains.
    std::optional<std::size_t> indexOfContainedTraits(const TraitCollection& current) const;

    // Swaps to the set for `current`. False (and nothing installed) when no set matches; the
    // error of a constraint that cannot hold is returned, with the rest of the set installed.
    Result<bool> install(const TraitCollection& current);
    void uninstall();
    // Uninstalls and forgets every set.
    void clear();
    const std::vector<std::shared_ptr<LayoutConstraint>>& installed() const { return installed_; }

private:
    struct Set {
        TraitCollection traits;
        std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    };
    std::vector<Set> sets_;
    std::vector<std::shared_ptr<LayoutConstraint>> installed_;
};

}  // namespace pf
