/*
 * Weaves generated rows into a section's loaded rows, keeping both in the one `items` list. Three
 * steps run in a fixed order, and each copies the list, edits the copy and assigns it back whole.
 * Separators come first, while the list holds no header or footer, so none lands beside those two.
 * Each generated row is built from a dictionary of named values, and a failure to build one ends
 * the load with that error.
 */
#include "app/menu/model/QVMenuSection.h"

#include <algorithm>

#include "app/foundation/models/QVValueTransformers.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/model/QVMenuSectionHeaderItem.h"
#include "app/menu/model/QVMenuSeparatorItem.h"

namespace {

// An absent colour becomes a nil value, so the key is still set in the dictionary.
pf::Value qvMenuBoxedColor(const std::optional<pf::Color>& color) {
    return color ? pf::Value::fromStruct(*color) : pf::Value();
}

}  // namespace

// These defaults are in place before any values are read, so `didLoad` sees them wherever nothing
// else was assigned.
QVMenuSection::QVMenuSection() {
    setFont(QVQuarvelMenuFont(QVQuarvelMenuFontBold));
    setFontSize(qv_menuValueForScreen(14, 15, 16));
    setSeparatorColor(qv_quarvelMenuSeparatorColor());
    setHeaderForegroundColor(qv_quarvelMenuSectionTitleColor());
    setHeaderBackgroundColor(qv_quarvelMenuSectionTitleBackgroundColor());
    setFooterColor(pf::Color::clear());
}

pf::Status QVMenuSection::didLoad() {
    if (auto status = createSeparators(); !status) return status;
    if (auto status = createSectionHeader(); !status) return status;
    return createSectionFooter();
}

// Run this once per load: it removes no earlier separators, so a second run would treat them as
// rows and separate them again.
pf::Status QVMenuSection::createSeparators() {
    std::vector<std::shared_ptr<QVMenuItem>> rows = items();
    const double height = separatorHeight() == 0 ? qv_menuOnePixel() : separatorHeight();
    // The step is 2 because each insertion moves the next row along by one. Rows a, b, c become a,
    // s, b, c at i = 1 and a, s, b, s, c at i = 3; i = 5 then equals the size and ends the loop.
    // With no rows or one row nothing is inserted.
    for (std::size_t i = 1; i < rows.size(); i += 2) {
        pf::Dictionary values;
        values.set(pf::Value("backgroundColor"), qvMenuBoxedColor(separatorColor()));
        values.set(pf::Value("height"), pf::Value(height));
        auto separator = pf::Model::withDictionary<QVMenuSeparatorItem>(values);
        if (!separator) return separator.error();
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), *separator);
    }
    setItems(std::move(rows));
    return {};
}

pf::Status QVMenuSection::createSectionHeader() {
    std::vector<std::shared_ptr<QVMenuItem>> rows = items();
    // A header from an earlier run is found by pointer identity and taken out, so repeated runs
    // leave one header.
    if (headerItem_) std::erase(rows, std::static_pointer_cast<QVMenuItem>(headerItem_));
    headerItem_.reset();
    if (headerHeight() != 0) {
        pf::Dictionary values;
        values.set(pf::Value("height"), pf::Value(headerHeight()));
        // The title goes in as a table key; the header item's own setter localizes it.
        values.set(pf::Value("title"), pf::Value(title()));
        values.set(pf::Value("font"), pf::Value::fromStruct(font()));
        values.set(pf::Value("fontSize"), pf::Value(fontSize()));
        values.set(pf::Value("foregroundColor"), qvMenuBoxedColor(headerForegroundColor()));
        values.set(pf::Value("backgroundColor"), qvMenuBoxedColor(headerBackgroundColor()));
        auto header = pf::Model::withDictionary<QVMenuSectionHeaderItem>(values);
        if (!header) return header.error();
        headerItem_ = *header;
        rows.insert(rows.begin(), headerItem_);
    }
    setItems(std::move(rows));
    return {};
}

pf::Status QVMenuSection::createSectionFooter() {
    std::vector<std::shared_ptr<QVMenuItem>> rows = items();
    if (footerItem_) std::erase(rows, std::static_pointer_cast<QVMenuItem>(footerItem_));
    footerItem_.reset();
    if (footerHeight() != 0) {
        pf::Dictionary values;
        values.set(pf::Value("height"), pf::Value(footerHeight()));
        values.set(pf::Value("backgroundColor"), qvMenuBoxedColor(footerColor()));
        auto footer = pf::Model::withDictionary<QVMenuSeparatorItem>(values);
        if (!footer) return footer.error();
        footerItem_ = *footer;
        rows.push_back(footerItem_);
    }
    setItems(std::move(rows));
    return {};
}

void QVMenuSection::describe(pf::ClassDescription<QVMenuSection>& d) {
    d.jsonTransformer("separatorColor", QVValueTransformers::qv_transformerForUIColor());
    d.jsonTransformer("headerForegroundColor", QVValueTransformers::qv_transformerForUIColor());
    d.jsonTransformer("headerBackgroundColor", QVValueTransformers::qv_transformerForUIColor());
    d.jsonTransformer("footerColor", QVValueTransformers::qv_transformerForUIColor());
    // The class to parse into is picked by the item base's rule, given the receiving class.
    d.jsonClassChooser([](const pf::Class& receiver, const pf::Dictionary& json) {
        return QVMenuItem::classForParsingJSONDictionary(receiver, json);
    });
}
