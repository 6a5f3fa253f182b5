/*
 * Merges one optional custom colour and two observed colour collections into a sectioned list for
 * a selector view. An edit of a collection arrives as a key-value change, is turned into index
 * paths of that collection's section and goes on to the delegate. The custom colour has no
 * collection behind it, so its setter reports to the delegate directly. In both cases the stored
 * colours have already changed when the delegate is told, so counts it asks for then match the
 * report.
 */
#include "app/controls/QVColorPickerDataSource.h"

#include "MVKit/MVAssert.h"
#include "app/controls/QVColorCollection.h"
#include "app/controls/QVColorPickerCell.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/foundation/IndexSet.h"

std::shared_ptr<QVColorPickerDataSource> QVColorPickerDataSource::initWithSystemColors(
    std::shared_ptr<QVColorCollection> systemColors, std::shared_ptr<QVColorCollection> userColors) {
    // Both are checked up front because observeCollections() and the section methods use the
    // collections without a null check.
    if (!systemColors) MVRaiseParameterAssertion("systemColors", __PRETTY_FUNCTION__, __FILE__, __LINE__, {});
    if (!userColors) MVRaiseParameterAssertion("userColors", __PRETTY_FUNCTION__, __FILE__, __LINE__, {});
    auto dataSource = std::make_shared<QVColorPickerDataSource>();
    dataSource->systemColors_ = std::move(systemColors);
    dataSource->userColors_ = std::move(userColors);
    // Called on the finished object, not from a constructor: shared_from_this() needs a shared
    // pointer that already owns it.
    dataSource->observeCollections();
    return dataSource;
}

void QVColorPickerDataSource::observeCollections() {
    // Held weakly by the collections: the observations lapse with the data source.
    auto self = std::static_pointer_cast<QVColorPickerDataSource>(shared_from_this());
    systemColors_->addObserver(self, "colors", pf::ObservingOptions::New,
                               [](QVColorPickerDataSource& source, const pf::KeyValueChange& change) {
                                   // A prior notice comes before the edit is made. Passing it on
                                   // would report the same edit twice, the first time while the
                                   // section still has its old count.
                                   if (!change.isPrior) source.colorsUpdated(change, SystemColorsSection);
                               });
    userColors_->addObserver(self, "colors", pf::ObservingOptions::New,
                             [](QVColorPickerDataSource& source, const pf::KeyValueChange& change) {
                                 if (!change.isPrior) source.colorsUpdated(change, UserColorsSection);
                             });
}

// Indexes 1 and 3 in section 1 become the paths of items 1 and 3 there, in the set's order; an
// empty set gives no paths.
std::vector<pf::IndexPath> QVColorPickerDataSource::indexSetToIndexPathsArrayAtSection(const pf::IndexSet& indexes,
                                                                                       long section) {
    std::vector<pf::IndexPath> paths;
    for (std::size_t index : indexes.indexes()) paths.push_back(pf::IndexPath::make(long(index), section));
    return paths;
}

// All indexes of one change go out in a single delegate call. Without a delegate the change is
// dropped, except that a setting still fails the assertion.
void QVColorPickerDataSource::colorsUpdated(const pf::KeyValueChange& change, long section) {
    const std::vector<pf::IndexPath> paths = indexSetToIndexPathsArrayAtSection(change.indexes, section);
    auto target = delegate();
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Insertion:
            if (target) target->selectorViewDataSourceItemsInsertedAtIndexPaths(*this, paths);
            break;
        case pf::KeyValueChange::Kind::Removal:
            if (target) target->selectorViewDataSourceItemsDeletedAtIndexPaths(*this, paths);
            break;
        case pf::KeyValueChange::Kind::Replacement:
            if (target) target->selectorViewDataSourceItemsUpdatedAtIndexPaths(*this, paths);
            break;
        // Reached when setColors() is called on a watched collection, so edit the collections
        // through their add, insert, replace and remove methods.
        case pf::KeyValueChange::Kind::Setting:
            // The platform's change kinds number a setting 1.
            MVRaiseAssertion("change.kind != Setting", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                             MVAssertionMessage("Invalid notification sent from colors collection: %lu", 1ul));
    }
}

void QVColorPickerDataSource::setCustomColor(std::optional<pf::Color> color) {
    // Two empty values are equal as well, so past this line at least one of the old and new values
    // is a colour.
    if (color == customColor_) return;
    const bool had = customColor_.has_value();
    // Stored before the delegate is told, so that numberOfItemsInSection() already gives the new
    // count, 0 or 1.
    customColor_ = color;
    auto target = delegate();
    if (!target) return;
    const std::vector<pf::IndexPath> paths{indexPathForCustomColor()};
    if (had && color)
        target->selectorViewDataSourceItemsUpdatedAtIndexPaths(*this, paths);
    else if (color)
        target->selectorViewDataSourceItemsInsertedAtIndexPaths(*this, paths);
    else
        target->selectorViewDataSourceItemsDeletedAtIndexPaths(*this, paths);
}

std::optional<pf::IndexPath> QVColorPickerDataSource::indexPathForColor(const pf::Color& color) const {
    // Comparing texts lets a colour that went through the picker's components still match its
    // swatch despite tiny rounding differences.
    return indexPathForKey(qv_hexString(color));
}

std::optional<pf::IndexPath> QVColorPickerDataSource::indexPathForKey(const std::string& key) const {
    // The custom colour is searched first and hides an equal palette colour, so a caller that
    // wants the palette swatch must clear the custom colour beforehand.
    for (long section = 0; section < 3; ++section) {
        const std::vector<pf::Color> colors = colorsInSection(section);
        for (std::size_t item = 0; item < colors.size(); ++item)
            if (qv_hexString(colors[item]) == key) return pf::IndexPath::make(long(item), section);
    }
    return std::nullopt;
}

std::vector<pf::Color> QVColorPickerDataSource::colorsInSection(long section) const {
    std::vector<pf::Color> colors;
    auto append = [&colors](const QVColorCollection& collection) {
        // Elements that are no colour are skipped, so positions here agree with the collection's
        // own indexes as long as it holds colours alone.
        for (std::size_t i = 0; i < collection.count(); ++i)
            if (auto color = collection.colorAtIndex(i)) colors.push_back(*color);
    };
    switch (section) {
        case CustomColorSection:
            if (customColor_) colors.push_back(*customColor_);
            break;
        case UserColorsSection:
            append(*userColors_);
            break;
        case SystemColorsSection:
            append(*systemColors_);
            break;
        default:
            break;
    }
    return colors;
}

std::optional<pf::Color> QVColorPickerDataSource::colorAtIndexPath(pf::IndexPath path) const {
    if (path.item < 0) return std::nullopt;
    const std::vector<pf::Color> colors = colorsInSection(path.section);
    // Item 2 of a section with two colours is already past the end and gives none.
    if (std::size_t(path.item) >= colors.size()) return std::nullopt;
    return colors[std::size_t(path.item)];
}

std::size_t QVColorPickerDataSource::numberOfItemsInSection(long section) {
    switch (section) {
        case CustomColorSection:
            return customColor_ ? 1 : 0;
        case UserColorsSection:
            return userColors_->count();
        case SystemColorsSection:
            return systemColors_->count();
        default:
            return 0;
    }
}

std::vector<const pf::Class*> QVColorPickerDataSource::cellClassesForSelectorView() {
    return {&QVColorPickerCell::staticClass()};
}

const pf::Class& QVColorPickerDataSource::cellClassForIndexPath(pf::IndexPath) {
    return QVColorPickerCell::staticClass();
}

void QVColorPickerDataSource::prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) {
    auto* colorCell = dynamic_cast<QVColorPickerCell*>(&cell);
    // A cell of another class is left untouched.
    if (!colorCell) return;
    // Colour, bar colour and plus sign are all set each time, because a reused cell still carries
    // those of its previous swatch.
    colorCell->setColor(colorAtIndexPath(path));
    colorCell->setSelectionIndicatorColor(selectionIndicatorColor_ ? *selectionIndicatorColor_ : qv_activeColor());
    colorCell->setShowSaveIndicator(path.section == CustomColorSection);
}
