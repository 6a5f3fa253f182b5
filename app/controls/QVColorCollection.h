#pragma once

#include <cstddef>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// An ordered, observable list of colours (boxed pf::Color values) under the key "colors". Each
// edit is reported to the observers of "colors" as an insertion, removal or replacement with the
// indexes it touched; assigning the whole list reports a setting. Main thread only; observers
// hear of an edit before the edit returns.
class QVColorCollection : public pf::Object {
    PF_CLASS(QVColorCollection, pf::Object)
public:
    QVColorCollection() = default;
    // Every element must be a boxed colour (parameter assertion otherwise).
    static std::shared_ptr<QVColorCollection> initWithColors(const pf::Array& colors);
    static std::shared_ptr<QVColorCollection> initWithColors(const std::vector<pf::Color>& colors);

    const pf::Array& colors() const { return colors_; }
    void setColors(const pf::Array& colors);
    std::size_t count() const { return colors_.size(); }
    // The colour at the index, none past the end or for an element that is no colour.
    std::optional<pf::Color> colorAtIndex(std::size_t index) const;

    void addColor(const pf::Color& color);
    // An index past the end fails a parameter assertion.
    void insertColor(const pf::Color& color, std::size_t index);
    void replaceColorAtIndex(std::size_t index, const pf::Color& color);
    // Removes every element equal to the colour, reported as one removal of all their indexes.
    void removeColor(const pf::Color& color);
    void removeColorAtIndex(std::size_t index);
    void removeAllColors();

    static void describe(pf::ClassDescription<QVColorCollection>& d);

private:
    pf::Array colors_;
};
