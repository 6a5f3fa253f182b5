/*
 * Checks that the change details computed from an old and a new fetch result are enough to turn
 * the old list into the new one. Fixed examples first pin down which list each kind of index
 * refers to; then random edits are made to a copy of a list, and the details are played back on
 * the original and compared with that copy. The playback order matters, since the indexes of each
 * step refer to the list as the step before left it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/photos/PhotoFetchResultChangeDetails.h"

namespace pf {
namespace {

// A library object with one piece of content, so that "changed" can be told from "same".
class Item : public PhotoObject {
public:
    Item(std::string id, int version) : PhotoObject(std::move(id)), version_(version) {}
    // Compares the version only, not the identifier, and says "different" for an object of another
    // type, where the cast gives null.
    bool hasSameContent(const PhotoObject& other) const override {
        const auto* o = dynamic_cast<const Item*>(&other);
        return o && o->version_ == version_;
    }
    int version() const { return version_; }

private:
    int version_;
};

std::shared_ptr<PhotoFetchResult> resultOf(const std::vector<std::shared_ptr<PhotoObject>>& objects) {
    return PhotoFetchResult::withObjects(objects);
}

// Applies details the way a list showing the result does: removals, insertions, replacements,
// then each move as an exchange.
std::vector<std::shared_ptr<PhotoObject>> applied(std::vector<std::shared_ptr<PhotoObject>> list,
                                                  const PhotoFetchResultChangeDetails& d) {
    // Removed indexes count in the old list, so they go first. {a, b, c, d} without index 1 is {a,
    // c, d}; inserting e at 0 then gives {e, a, c, d}. The list is a copy, so the caller's stays
    // as it was.
    removeAtIndexes(list, d.removedIndexes());
    insertAtIndexes(list, d.insertedObjects(), d.insertedIndexes());
    replaceAtIndexes(list, d.changedIndexes(), d.changedObjects());
    d.enumerateMovesWithBlock([&](std::size_t from, std::size_t to) { std::swap(list.at(from), list.at(to)); });
    return list;
}

// Writes, for example, "av0 bv1 ", so a failure shows both order and versions. The unchecked cast
// relies on every object in these tests being an Item.
std::string describe(const std::vector<std::shared_ptr<PhotoObject>>& list) {
    std::string out;
    for (const auto& o : list)
        out += o->localIdentifier() + "v" + std::to_string(static_cast<const Item&>(*o).version()) + " ";
    return out;
}

TEST(PhotoFetchResultChangeDetailsTest, ReportsRemovalsInOldIndexesAndInsertionsInNewOnes) {
    auto a = std::make_shared<Item>("a", 0), b = std::make_shared<Item>("b", 0), c = std::make_shared<Item>("c", 0),
         d = std::make_shared<Item>("d", 0), e = std::make_shared<Item>("e", 0);
    auto details =
        PhotoFetchResultChangeDetails::changeDetailsFromFetchResult(resultOf({a, b, c, d}), resultOf({e, a, c, d}));
    EXPECT_TRUE(details->hasIncrementalChanges());
    EXPECT_EQ(details->removedIndexes(), IndexSet{1});
    ASSERT_EQ(details->removedObjects().size(), 1u);
    EXPECT_EQ(details->removedObjects()[0], b);
    EXPECT_EQ(details->insertedIndexes(), IndexSet{0});
    EXPECT_TRUE(details->changedIndexes().empty());
    // The object a goes from index 0 to 1 only because of the removal and insertion around it,
    // which does not count as a move.
    EXPECT_FALSE(details->hasMoves());

    // Two insertions come as one report with both indexes.
    auto two = PhotoFetchResultChangeDetails::changeDetailsFromFetchResult(resultOf({a}), resultOf({d, a, e}));
    EXPECT_EQ(two->insertedIndexes(), (IndexSet{0, 2}));
    EXPECT_EQ(two->insertedObjects().size(), 2u);

    // A changed object is reported at its index, with its new version.
    auto b1 = std::make_shared<Item>("b", 1);
    auto changed =
        PhotoFetchResultChangeDetails::changeDetailsFromFetchResult(resultOf({a, b, c}), resultOf({a, b1, c}));
    EXPECT_EQ(changed->changedIndexes(), IndexSet{1});
    // Compares pointers: the details must hand over the new object, not the old one with the same
    // identifier.
    EXPECT_EQ(changed->changedObjects()[0], b1);

    // Repeated identifiers cannot be described step by step.
    auto repeated = PhotoFetchResultChangeDetails::changeDetailsFromFetchResult(resultOf({a, a, b}), resultOf({b, a}));
    EXPECT_FALSE(repeated->hasIncrementalChanges());
}

// Random sequences of insertions, deletions, moves and content changes: applying the details to
// the old list must always give the new one, as a full reload would.
TEST(PhotoFetchResultChangeDetailsTest, ApplyingDetailsMatchesAFullReload) {
    // A fixed seed, so a failing round fails again on the next run.
    std::mt19937 random(1234);
    // Never reset between rounds, so no identifier repeats within a list and incremental details
    // remain possible.
    int nextId = 0;
    for (int round = 0; round < 500; ++round) {
        std::vector<std::shared_ptr<PhotoObject>> before;
        const int size = static_cast<int>(random() % 30);
        for (int i = 0; i < size; ++i) before.push_back(std::make_shared<Item>(std::to_string(nextId++), 0));
        auto after = before;
        const int operations = static_cast<int>(random() % 12);
        for (int k = 0; k < operations; ++k) {
            const int op = static_cast<int>(random() % 4);
            // An empty list always takes the insertion branch; the other branches compute a
            // remainder by the list's size, which must not be zero.
            if (op == 0 || after.empty()) {
                const std::size_t at = random() % (after.size() + 1);
                after.insert(after.begin() + static_cast<std::ptrdiff_t>(at),
                             std::make_shared<Item>(std::to_string(nextId++), 0));
            } else if (op == 1) {
                after.erase(after.begin() + static_cast<std::ptrdiff_t>(random() % after.size()));
            } else if (op == 2) {
                // The target is drawn before the erase and still fits after it: with 5 objects it
                // is at most 4, the end position of the remaining 4.
                const std::size_t from = random() % after.size(), to = random() % after.size();
                auto moved = after[from];
                after.erase(after.begin() + static_cast<std::ptrdiff_t>(from));
                after.insert(after.begin() + static_cast<std::ptrdiff_t>(to), moved);
            } else {
                const std::size_t at = random() % after.size();
                const auto& old = static_cast<const Item&>(*after[at]);
                // Puts in a new object and leaves the old one alone, because both lists share
                // their pointers and an edit in place would change the old list too.
                after[at] = std::make_shared<Item>(old.localIdentifier(), old.version() + 1);
            }
        }
        auto details = PhotoFetchResultChangeDetails::changeDetailsFromFetchResult(resultOf(before), resultOf(after));
        const auto result = applied(before, *details);
        ASSERT_EQ(describe(result), describe(after)) << "round " << round << " from " << describe(before);
        // The text could match with stale objects in the list; this asks for the very same
        // objects.
        for (std::size_t i = 0; i < after.size(); ++i) ASSERT_EQ(result[i], after[i]) << round;
        for (std::size_t i : details->removedIndexes()) ASSERT_LT(i, before.size());
        for (std::size_t i : details->insertedIndexes()) ASSERT_LT(i, after.size());
    }
}

}  // namespace
}  // namespace pf
