/*
 * Holds an ordered list of boxed colours and reports changes to it under the key "colors".
 * Replacing the whole list goes through changeValue, while edits of single entries go through
 * changeArray with the kind of change and the indexes affected. The edit itself is passed along as
 * a callback, so code that touches colors_ directly would bypass the reporting.
 */
#include "app/controls/QVColorCollection.h"

#include "MVKit/MVAssert.h"
#include "platform/foundation/IndexSet.h"

void QVColorCollection::describe(pf::ClassDescription<QVColorCollection>& d) {
    // The name must match the key passed to changeValue and changeArray below.
    d.property("colors", &QVColorCollection::colors, &QVColorCollection::setColors);
}

std::shared_ptr<QVColorCollection> QVColorCollection::initWithColors(const pf::Array& colors) {
    // Each element is checked before the collection is made, so a value that is not a colour is
    // caught here.
    for (const pf::Value& color : colors)
        if (!color.structValue<pf::Color>())
            MVRaiseParameterAssertion("[color isKindOfClass:[UIColor class]]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                      {});
    auto collection = std::make_shared<QVColorCollection>();
    // Assigned directly, without a change report: nothing can be observing an object just created.
    collection->colors_ = colors;
    return collection;
}

std::shared_ptr<QVColorCollection> QVColorCollection::initWithColors(const std::vector<pf::Color>& colors) {
    pf::Array boxed;
    for (const pf::Color& color : colors) boxed.push_back(pf::Value::fromStruct(color));
    return initWithColors(boxed);
}

void QVColorCollection::setColors(const pf::Array& colors) {
    changeValue("colors", [&] { colors_ = colors; });
}

std::optional<pf::Color> QVColorCollection::colorAtIndex(std::size_t index) const {
    // Reading past the end gives no colour, whereas the editing methods assert on a bad index.
    if (index >= colors_.size()) return std::nullopt;
    return colors_[index].structValue<pf::Color>();
}

void QVColorCollection::addColor(const pf::Color& color) {
    insertColor(color, colors_.size());
}

void QVColorCollection::insertColor(const pf::Color& color, std::size_t index) {
    // An index equal to the size is valid and appends, which addColor relies on: with three
    // colours, 0 to 3 are accepted.
    MVParameterAssert(index <= colors_.size(), "Index %zu beyond %zu colours", index, colors_.size());
    changeArray("colors", pf::KeyValueChange::Kind::Insertion, pf::IndexSet(index), [&] {
        colors_.insert(colors_.begin() + static_cast<std::ptrdiff_t>(index), pf::Value::fromStruct(color));
    });
}

void QVColorCollection::replaceColorAtIndex(std::size_t index, const pf::Color& color) {
    MVParameterAssert(index < colors_.size(), "Index %zu beyond %zu colours", index, colors_.size());
    changeArray("colors", pf::KeyValueChange::Kind::Replacement, pf::IndexSet(index),
                [&] { colors_[index] = pf::Value::fromStruct(color); });
}

// Removes every entry equal to the colour, duplicates included, as one reported change. When
// nothing matches, nothing is reported.
void QVColorCollection::removeColor(const pf::Color& color) {
    pf::IndexSet indexes;
    for (std::size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i].structValue<pf::Color>() == color) indexes.add(i);
    if (indexes.count() == 0) return;
    changeArray("colors", pf::KeyValueChange::Kind::Removal, indexes, [&] {
        const auto all = indexes.indexes();
        // Erasing from the back keeps the remaining indexes valid. To remove 1 and 3 from four
        // entries, 3 goes first; erasing 1 first would leave three entries and put index 3 past
        // the end.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            colors_.erase(colors_.begin() + static_cast<std::ptrdiff_t>(*it));
    });
}

// Only this position is removed, even if the same colour occurs elsewhere.
void QVColorCollection::removeColorAtIndex(std::size_t index) {
    MVParameterAssert(index < colors_.size(), "Index %zu beyond %zu colours", index, colors_.size());
    changeArray("colors", pf::KeyValueChange::Kind::Removal, pf::IndexSet(index),
                [&] { colors_.erase(colors_.begin() + static_cast<std::ptrdiff_t>(index)); });
}

void QVColorCollection::removeAllColors() {
    // An already empty list reports no change; otherwise the reported range covers the size before
    // clearing.
    if (colors_.empty()) return;
    changeArray("colors", pf::KeyValueChange::Kind::Removal, pf::IndexSet::range(0, colors_.size()),
                [&] { colors_.clear(); });
}
