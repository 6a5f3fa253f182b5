/*
 * Runs a colour collection through its edit methods and checks, after each edit, both the change
 * report an observer of "colors" received and the list the collection then holds. The first test
 * applies a table of edits to one shared collection, so a row starts from the list the row before
 * it left and the rows can't be reordered. The second test passes in a wrong element type and
 * indexes past the end, expects MVInvalidArgumentException, and checks that the count is unchanged
 * after the refused edits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "MVKit/MVException.h"
#include "app/controls/QVColorCollection.h"
#include "platform/runtime/KeyValueChange.h"
#include "tests/support/CapturingLogTarget.h"

namespace {
namespace QVColorCollectionTests_ {

// The palette's colour collections: each edit reaches the observers once, with its kind and
// indexes, and a rejected edit loses nothing.
TEST(QVColorCollectionTest, EveryEditReachesTheObserversOfColorsWithItsKindAndIndexes) {
    const pf::Color red = pf::Color::rgba(1, 0, 0), green = pf::Color::rgba(0, 1, 0), blue = pf::Color::rgba(0, 0, 1);
    auto collection = QVColorCollection::initWithColors(std::vector<pf::Color>{red, green});
    std::vector<std::pair<pf::KeyValueChange::Kind, std::vector<std::size_t>>> seen;
    std::vector<std::size_t> countsSeen;
    pf::Observation observation =
        collection->observe("colors", pf::ObservingOptions::New, [&](const pf::KeyValueChange& change) {
            // Reading the count inside the callback shows what the collection holds at the moment
            // of the report, which a check after the edit could not tell.
            seen.emplace_back(change.kind, change.indexes.indexes());
            countsSeen.push_back(collection->count());
        });
    using K = pf::KeyValueChange::Kind;
    struct Step {
        const char* what;
        std::function<void()> edit;
        K kind;
        std::vector<std::size_t> indexes;
        std::vector<pf::Color> after;
    };
    // Removal indexes refer to the list before the edit: in {blue, red, blue, red} both reds go in
    // one report with {1, 3}. Setting the whole list carries no indexes, while removing all from
    // the one-element list is a plain removal of {0}.
    const std::vector<Step> steps = {
        {"insert at the front", [&] { collection->insertColor(blue, 0); }, K::Insertion, {0}, {blue, red, green}},
        {"append", [&] { collection->addColor(red); }, K::Insertion, {3}, {blue, red, green, red}},
        {"replace", [&] { collection->replaceColorAtIndex(2, blue); }, K::Replacement, {2}, {blue, red, blue, red}},
        {"remove a colour that occurs twice", [&] { collection->removeColor(red); }, K::Removal, {1, 3}, {blue, blue}},
        {"remove at an index", [&] { collection->removeColorAtIndex(0); }, K::Removal, {0}, {blue}},
        {"set the whole list", [&] { collection->setColors({pf::Value::fromStruct(green)}); }, K::Setting, {}, {green}},
        {"remove all", [&] { collection->removeAllColors(); }, K::Removal, {0}, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        seen.clear();
        countsSeen.clear();
        step.edit();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, step.kind);
        EXPECT_EQ(seen[0].second, step.indexes);
        EXPECT_EQ(countsSeen[0], step.after.size()) << "observers see the edited list";
        ASSERT_EQ(collection->count(), step.after.size());
        for (std::size_t i = 0; i < step.after.size(); ++i) EXPECT_EQ(collection->colorAtIndex(i), step.after[i]);
    }
    // The last step left the list empty, so there is no red to find. Reading index 0 of the empty
    // list gives no colour instead of throwing.
    seen.clear();
    collection->removeColor(red);
    EXPECT_TRUE(seen.empty()) << "nothing to remove, nothing reported";
    EXPECT_FALSE(collection->colorAtIndex(0));
}

TEST(QVColorCollectionTest, ElementsThatAreNoColoursAndIndexesPastTheEndAreRejected) {
    auto& log = CapturingLogTarget::shared();
    EXPECT_THROW((void)QVColorCollection::initWithColors(
                     pf::Array{pf::Value::fromStruct(pf::Color::white()), pf::Value(std::string("#FFFFFF"))}),
                 MVInvalidArgumentException);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("[color isKindOfClass:[UIColor class]]"), std::string::npos);
    auto collection = QVColorCollection::initWithColors(std::vector<pf::Color>{pf::Color::white()});
    // Insertion is tried at 2, but replacing and removing at 1, because those two need an existing
    // element and the last one here is at 0.
    EXPECT_THROW(collection->insertColor(pf::Color::black(), 2), MVInvalidArgumentException);
    EXPECT_THROW(collection->replaceColorAtIndex(1, pf::Color::black()), MVInvalidArgumentException);
    EXPECT_THROW(collection->removeColorAtIndex(1), MVInvalidArgumentException);
    EXPECT_EQ(collection->count(), 1u) << "a rejected edit loses nothing";
}

}  // namespace QVColorCollectionTests_
}  // namespace
