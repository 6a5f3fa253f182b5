#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/TraitCollection.h"
#include "platform/ui/views/View.h"

// Layouts stated once per trait collection. A view keeps, in registration order, one list of
// constraints per trait collection it was given, and the list it installed through this
// mechanism; a QVView or QVToolbar parent swaps its direct subviews' lists when its traits
// change. Main thread only, like all view code.

using QVConstraintList = std::vector<std::shared_ptr<pf::LayoutConstraint>>;

// What a block receives to state one set of constraints for its view: constraints made with the
// view's anchors are added here and kept without being installed.
class QVConstraintMaker {
public:
    explicit QVConstraintMaker(pf::View& view) : view_(view) {}
    pf::View& view() const { return view_; }
    void add(std::shared_ptr<pf::LayoutConstraint> constraint) { constraints_.push_back(std::move(constraint)); }
    const QVConstraintList& constraints() const { return constraints_; }

private:
    pf::View& view_;
    QVConstraintList constraints_;
};

using QVConstraintsBlock = std::function<void(QVConstraintMaker&)>;

// The standard trait sets.
pf::TraitCollection qv_verticalCompactTraits();
pf::TraitCollection qv_verticalRegularTraits();
pf::TraitCollection qv_regularRegularTraits();

// The registered trait collections of the view, their constraint lists (parallel), and the list
// installed now (none before the first install).
const std::vector<pf::TraitCollection>& qv_traits(const pf::View& view);
const std::vector<QVConstraintList>& qv_constraintsForTraits(const pf::View& view);
const std::optional<QVConstraintList>& qv_constraints(const pf::View& view);

// Registers the vertical-compact set, then the default under vertical regular; installs the set
// that matches the view's traits and returns it (none when nothing matches).
std::optional<QVConstraintList> qv_makeDefaultConstraints(pf::View& view, const QVConstraintsBlock& defaultBlock,
                                                          const QVConstraintsBlock& verticalCompactBlock);
// Registers regular/regular, vertical compact, then the default under vertical regular.
std::optional<QVConstraintList> qv_makeDefaultConstraints(pf::View& view, const QVConstraintsBlock& defaultBlock,
                                                          const QVConstraintsBlock& verticalCompactBlock,
                                                          const QVConstraintsBlock& regularRegularBlock);
// One set per (block, traits) pair, in order; installs the set of the first of the given trait
// collections that the view's traits contain. A set that matches nothing is logged as never to
// be installed, unless the view's superview is a QVView or a QVToolbar, which install it later.
std::optional<QVConstraintList> qv_makeAndInstallConstraintsFromBlocks(pf::View& view,
                                                                       const std::vector<QVConstraintsBlock>& blocks,
                                                                       const std::vector<pf::TraitCollection>& traits);
// Makes one set and registers it; installs nothing.
QVConstraintList qv_makeConstraints(pf::View& view, const QVConstraintsBlock& block, const pf::TraitCollection& traits);
// Registers the list under the traits (appended to that traits' list when already registered).
void qv_addConstraints(pf::View& view, const QVConstraintList& constraints, const pf::TraitCollection& traits);
// Installs the set of the first registered trait collection that `traits` contains, without
// uninstalling anything; false when none matches.
bool qv_installConstraintsForTraitCollection(pf::View& view, const pf::TraitCollection& traits);
std::optional<std::size_t> qv_indexOfContainedTraits(const pf::TraitCollection& traits,
                                                     const std::vector<pf::TraitCollection>& array);
// Installs each constraint and adds it to the installed list (none installs nothing).
void qv_installConstraints(pf::View& view, const std::optional<QVConstraintList>& constraints);
void qv_uninstallCurrentlyInstalledConstraints(pf::View& view);
// Uninstalls the installed list and forgets every registered set.
void qv_uninstallAllConstraints(pf::View& view);

// Combining traits: the display scale is 0 (unspecified) or at least 1.
pf::TraitCollection qv_traitCollectionWithIdiom(std::optional<pf::UserInterfaceIdiom> idiom,
                                                pf::UserInterfaceSizeClass verticalSizeClass,
                                                pf::UserInterfaceSizeClass horizontalSizeClass, double displayScale);
pf::TraitCollection qv_traitCollectionWithVerticalClass(pf::UserInterfaceSizeClass verticalClass,
                                                        pf::UserInterfaceSizeClass horizontalClass);
pf::TraitCollection qv_traitCollectionForCompactHorizontalPad();
pf::TraitCollection qv_traitCollectionForRegularHorizontalPad();
inline constexpr double kQVUserInterfaceDisplayScaleUnspecified = 0;
