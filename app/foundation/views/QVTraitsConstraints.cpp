/*
 * Keeps a main-thread table from views to their constraint sets, and switches sets on and off in
 * it. A block fills a maker, the maker's list is registered under a trait collection, and the
 * first registered collection contained in the view's traits decides which list becomes active.
 * Registering and installing are separate steps, so a set made now can be activated by a later
 * trait change. Installing only adds, so a swap has to uninstall the current list first.
 */
#include "app/foundation/views/QVTraitsConstraints.h"

#include <map>

#include "MVKit/MVAssert.h"
#include "app/foundation/views/QVView.h"
#include "app/toolbars/bars/QVToolbar.h"

namespace {

// The first two lists are parallel: entry i of one belongs to entry i of the other, so they must
// grow and be cleared together. The installed list is separate and holds shared pointers to the
// constraints activated through this table; it is absent until the first install and afterwards
// present, even when empty.
struct Record {
    std::vector<pf::TraitCollection> traits;
    std::vector<QVConstraintList> constraintsForTraits;
    std::optional<QVConstraintList> installed;
};

// The lists live beside the views they belong to, keyed by the view's identity; entries of views
// that have gone are dropped as the table is used.
using Table = std::map<std::weak_ptr<const pf::Object>, Record, std::owner_less<std::weak_ptr<const pf::Object>>>;

Table& table() {
    static Table t;
    return t;
}

// Finds the view's record, creating an empty one if needed, so even the read accessors add an
// entry. Expired keys are swept first. Ordering by owner keeps an expired key in its place and
// stops a new view at a reused address from inheriting the old record. The view must already be
// owned by a shared_ptr, otherwise its key is empty and the next call sweeps it away. References
// to a live view's record survive other insertions and erasures, as map nodes do not move.
Record& recordOf(const pf::View& view) {
    Table& t = table();
    for (auto it = t.begin(); it != t.end();) it = it->first.expired() ? t.erase(it) : std::next(it);
    return t[view.weak_from_this()];
}

void logNeverInstalled(const pf::View& view) {
    auto parent = view.superview();
    // With no superview both casts give null, so the message is logged for a detached view too.
    if (dynamic_cast<QVView*>(parent.get()) || dynamic_cast<QVToolbar*>(parent.get())) return;
    MVLogError("Making constraints that will never be installed for view: %s", view.description().c_str());
}

}  // namespace

pf::TraitCollection qv_verticalCompactTraits() {
    return pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Compact);
}

pf::TraitCollection qv_verticalRegularTraits() {
    return pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Regular);
}

pf::TraitCollection qv_regularRegularTraits() {
    return pf::TraitCollection::combining(
        pf::TraitCollection::withVerticalSizeClass(pf::UserInterfaceSizeClass::Regular),
        pf::TraitCollection::withHorizontalSizeClass(pf::UserInterfaceSizeClass::Regular));
}

const std::vector<pf::TraitCollection>& qv_traits(const pf::View& view) {
    return recordOf(view).traits;
}

const std::vector<QVConstraintList>& qv_constraintsForTraits(const pf::View& view) {
    return recordOf(view).constraintsForTraits;
}

const std::optional<QVConstraintList>& qv_constraints(const pf::View& view) {
    return recordOf(view).installed;
}

std::optional<QVConstraintList> qv_makeDefaultConstraints(pf::View& view, const QVConstraintsBlock& defaultBlock,
                                                          const QVConstraintsBlock& verticalCompactBlock) {
    MVParameterAssert(static_cast<bool>(defaultBlock));
    MVParameterAssert(static_cast<bool>(verticalCompactBlock));
    // The blocks and the trait collections pair up by position, so both lists must keep the same
    // order.
    return qv_makeAndInstallConstraintsFromBlocks(view, {verticalCompactBlock, defaultBlock},
                                                  {qv_verticalCompactTraits(), qv_verticalRegularTraits()});
}

std::optional<QVConstraintList> qv_makeDefaultConstraints(pf::View& view, const QVConstraintsBlock& defaultBlock,
                                                          const QVConstraintsBlock& verticalCompactBlock,
                                                          const QVConstraintsBlock& regularRegularBlock) {
    MVParameterAssert(static_cast<bool>(defaultBlock));
    MVParameterAssert(static_cast<bool>(verticalCompactBlock));
    MVParameterAssert(static_cast<bool>(regularRegularBlock));
    // Order matters here: traits that are regular both ways contain the first collection and the
    // last, and the first match wins. With the default in front, the regular/regular set would
    // never be chosen.
    return qv_makeAndInstallConstraintsFromBlocks(
        view, {regularRegularBlock, verticalCompactBlock, defaultBlock},
        {qv_regularRegularTraits(), qv_verticalCompactTraits(), qv_verticalRegularTraits()});
}

std::optional<QVConstraintList> qv_makeAndInstallConstraintsFromBlocks(pf::View& view,
                                                                       const std::vector<QVConstraintsBlock>& blocks,
                                                                       const std::vector<pf::TraitCollection>& traits) {
    MVParameterAssert(blocks.size() == traits.size(),
                      "blocksArray and traitsArray are coupled and must be of equal size");
    std::vector<QVConstraintList> made;
    // Every block runs, also those that do not match now, so that their constraints are ready when
    // the traits change.
    for (std::size_t i = 0; i < blocks.size(); ++i) made.push_back(qv_makeConstraints(view, blocks[i], traits[i]));
    std::optional<QVConstraintList> result;
    // The index is looked up among the collections of this call, not among those registered
    // earlier. With three sets, a view that is regular vertically and compact horizontally passes
    // over the first two and gets index 2, the default.
    if (auto index = qv_indexOfContainedTraits(view.traitCollection(), traits))
        result = made[*index];
    else
        logNeverInstalled(view);
    // An empty result is passed on as well: it activates nothing but marks the view as having been
    // through an install.
    qv_installConstraints(view, result);
    return result;
}

QVConstraintList qv_makeConstraints(pf::View& view, const QVConstraintsBlock& block,
                                    const pf::TraitCollection& traits) {
    MVParameterAssert(static_cast<bool>(block));
    // Turned off before the block runs, so that constraints derived from the autoresizing mask do
    // not compete with the stated ones. A failure is logged and the set is still made.
    if (pf::Status status = view.setTranslatesAutoresizingMaskIntoConstraints(false); !status)
        MVLogError("Constraints of %s: %s", view.description().c_str(), status.error().description().c_str());
    QVConstraintMaker maker(view);
    block(maker);
    qv_addConstraints(view, maker.constraints(), traits);
    return maker.constraints();
}

// Appends without looking for duplicates, so making a set twice under equal traits keeps the
// constraints of both. Lists already installed are not touched.
void qv_addConstraints(pf::View& view, const QVConstraintList& constraints, const pf::TraitCollection& traits) {
    Record& record = recordOf(view);
    for (std::size_t i = 0; i < record.traits.size(); ++i) {
        if (record.traits[i] == traits) {
            auto& list = record.constraintsForTraits[i];
            list.insert(list.end(), constraints.begin(), constraints.end());
            return;
        }
    }
    record.traits.push_back(traits);
    record.constraintsForTraits.push_back(constraints);
}

// The order of the array is the priority: the first contained collection wins, even if a later one
// is more specific. An empty array gives no index.
std::optional<std::size_t> qv_indexOfContainedTraits(const pf::TraitCollection& traits,
                                                     const std::vector<pf::TraitCollection>& array) {
    for (std::size_t i = 0; i < array.size(); ++i)
        if (traits.containsTraits(array[i])) return i;
    return std::nullopt;
}

bool qv_installConstraintsForTraitCollection(pf::View& view, const pf::TraitCollection& traits) {
    Record& record = recordOf(view);
    std::optional<QVConstraintList> list;
    auto index = qv_indexOfContainedTraits(traits, record.traits);
    if (index) list = record.constraintsForTraits[*index];
    qv_installConstraints(view, list);
    return index.has_value();
}

// Appends to what is installed and deactivates nothing, so callers that swap sets must uninstall
// first.
void qv_installConstraints(pf::View& view, const std::optional<QVConstraintList>& constraints) {
    Record& record = recordOf(view);
    if (!record.installed) record.installed.emplace();
    if (!constraints) return;
    for (const auto& constraint : *constraints) {
        if (pf::Status status = constraint->setActive(true); !status)
            MVLogError("Constraint %s cannot hold: %s", constraint->description().c_str(),
                       status.error().description().c_str());
        // A constraint that could not be activated is listed too, and is therefore part of the
        // next deactivation.
        record.installed->push_back(constraint);
    }
}

void qv_uninstallCurrentlyInstalledConstraints(pf::View& view) {
    Record& record = recordOf(view);
    if (!record.installed) return;
    pf::LayoutConstraint::deactivate(*record.installed);
    // The list is emptied but stays present, and the registered sets remain, so they can be
    // installed again.
    record.installed->clear();
}

void qv_uninstallAllConstraints(pf::View& view) {
    qv_uninstallCurrentlyInstalledConstraints(view);
    Record& record = recordOf(view);
    record.traits.clear();
    record.constraintsForTraits.clear();
}

pf::TraitCollection qv_traitCollectionWithIdiom(std::optional<pf::UserInterfaceIdiom> idiom,
                                                pf::UserInterfaceSizeClass verticalSizeClass,
                                                pf::UserInterfaceSizeClass horizontalSizeClass, double displayScale) {
    // Exactly 0 passes as unspecified and 2 passes as a scale, while 0.5 fails the assertion.
    MVParameterAssert(displayScale == kQVUserInterfaceDisplayScaleUnspecified || displayScale >= 1,
                      "Display scale trait must be either %g or greater than or equal to 1, got %g",
                      kQVUserInterfaceDisplayScaleUnspecified, displayScale);
    pf::TraitCollection traits;
    traits.idiom = idiom;
    traits.verticalSizeClass = verticalSizeClass;
    traits.horizontalSizeClass = horizontalSizeClass;
    traits.displayScale = displayScale;
    return traits;
}

pf::TraitCollection qv_traitCollectionWithVerticalClass(pf::UserInterfaceSizeClass verticalClass,
                                                        pf::UserInterfaceSizeClass horizontalClass) {
    return qv_traitCollectionWithIdiom(std::nullopt, verticalClass, horizontalClass,
                                       kQVUserInterfaceDisplayScaleUnspecified);
}

pf::TraitCollection qv_traitCollectionForCompactHorizontalPad() {
    // The vertical class and the scale stay unspecified, leaving the idiom and the horizontal
    // class as the only stated traits.
    return qv_traitCollectionWithIdiom(pf::UserInterfaceIdiom::Pad, pf::UserInterfaceSizeClass::Unspecified,
                                       pf::UserInterfaceSizeClass::Compact, kQVUserInterfaceDisplayScaleUnspecified);
}

pf::TraitCollection qv_traitCollectionForRegularHorizontalPad() {
    return qv_traitCollectionWithIdiom(pf::UserInterfaceIdiom::Pad, pf::UserInterfaceSizeClass::Unspecified,
                                       pf::UserInterfaceSizeClass::Regular, kQVUserInterfaceDisplayScaleUnspecified);
}
