#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Object.h"

class QVColorCollection;

// The colour picker's palette as a selector view's content, in three sections: 0 the custom
// colour (one swatch while there is one), 1 the user colours, 2 the system colours. Every edit of
// the two collections and every change of the custom colour reaches the delegate at once as item
// insertions, deletions or updates. Colours count as the same swatch when their "#AARRGGBB" texts
// agree. Main thread only.
class QVColorPickerDataSource : public pf::Object, public QVSelectorViewDataSource {
    PF_CLASS(QVColorPickerDataSource, pf::Object)
public:
    static constexpr long CustomColorSection = 0;
    static constexpr long UserColorsSection = 1;
    static constexpr long SystemColorsSection = 2;

    // Both collections are required (parameter assertions on "systemColors" and "userColors").
    static std::shared_ptr<QVColorPickerDataSource> initWithSystemColors(
        std::shared_ptr<QVColorCollection> systemColors, std::shared_ptr<QVColorCollection> userColors);
    QVColorPickerDataSource() = default;

    const std::shared_ptr<QVColorCollection>& systemColors() const { return systemColors_; }
    const std::shared_ptr<QVColorCollection>& userColors() const { return userColors_; }

    const std::optional<pf::Color>& customColor() const { return customColor_; }
    // Setting the colour already held reports nothing.
    void setCustomColor(std::optional<pf::Color> color);
    static pf::IndexPath indexPathForCustomColor() { return pf::IndexPath::make(0, CustomColorSection); }

    // The swatch colour of every cell configured from now on; white when none.
    const std::optional<pf::Color>& selectionIndicatorColor() const { return selectionIndicatorColor_; }
    void setSelectionIndicatorColor(std::optional<pf::Color> color) { selectionIndicatorColor_ = color; }

    // The first swatch, searching sections 0, 1, 2 in order, whose colour has the given
    // "#AARRGGBB" text; none when there is none.
    std::optional<pf::IndexPath> indexPathForColor(const pf::Color& color) const;
    std::optional<pf::IndexPath> indexPathForKey(const std::string& key) const;
    // The colours of a section; none for any other section number.
    std::vector<pf::Color> colorsInSection(long section) const;
    std::optional<pf::Color> colorAtIndexPath(pf::IndexPath path) const;

    std::size_t numberOfSections() override { return 3; }
    std::size_t numberOfItemsInSection(long section) override;
    std::vector<const pf::Class*> cellClassesForSelectorView() override;
    const pf::Class& cellClassForIndexPath(pf::IndexPath path) override;
    void prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) override;

    // A change of a watched collection, turned into item changes of the section. A change that
    // replaced the whole list cannot be told item by item and fails an assertion.
    void colorsUpdated(const pf::KeyValueChange& change, long section);
    static std::vector<pf::IndexPath> indexSetToIndexPathsArrayAtSection(const pf::IndexSet& indexes, long section);

private:
    void observeCollections();

    std::shared_ptr<QVColorCollection> systemColors_;
    std::shared_ptr<QVColorCollection> userColors_;
    std::optional<pf::Color> customColor_;
    std::optional<pf::Color> selectionIndicatorColor_;
};
