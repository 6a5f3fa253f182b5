/*
 * Tests pf::IndexSet, a set of indexes held as sorted ranges, and the functions that edit an array
 * at the positions such a set names. Fixed examples pin down merging, splitting and the errors for
 * bad positions. Random edits are compared with a std::set or with an array built position by
 * position; their generators have fixed seeds, so a failing step recurs on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/foundation/IndexSet.h"

using pf::IndexSet;

namespace {

TEST(IndexSet, KeepsSortedMergedRanges) {
    IndexSet s{5, 1, 2, 3, 9};
    EXPECT_EQ(s.description(), "[1-3, 5, 9]");
    s.add(4);  // bridges two ranges
    EXPECT_EQ(s.description(), "[1-5, 9]");
    // The arguments are a start and a length, so this adds 8, 9 and 10 and absorbs the lone 9.
    s.addRange(8, 3);
    EXPECT_EQ(s.description(), "[1-5, 8-10]");
    // The cut spans two ranges and the gap between them, taking the tail of 1-5 and the head of
    // 8-10.
    s.removeRange(3, 6);  // 3..8
    EXPECT_EQ(s.description(), "[1-2, 9-10]");
    s.remove(10);
    // Removing an index that is not in the set changes nothing.
    s.remove(100);
    EXPECT_EQ(s.indexes(), (std::vector<std::size_t>{1, 2, 9}));
    EXPECT_EQ(s.count(), 3u);
    EXPECT_EQ(s.firstIndex(), 1u);
    EXPECT_EQ(s.lastIndex(), 9u);
    EXPECT_TRUE(s.contains(2));
    EXPECT_FALSE(s.contains(3));
    EXPECT_EQ(IndexSet::range(2, 3), (IndexSet{4, 3, 2}));
    EXPECT_TRUE(IndexSet::range(7, 0).empty());
    EXPECT_THROW(IndexSet().firstIndex(), std::out_of_range);
}

TEST(IndexSet, MatchesAPlainSetUnderRandomEdits) {
    std::mt19937 rng(7);
    IndexSet s;
    std::set<std::size_t> reference;
    for (int step = 0; step < 2000; ++step) {
        // Starts of 0 to 63 with lengths of 0 to 5 keep the edits crowded, so they often overlap
        // or touch, and empty ranges occur too.
        std::size_t at = rng() % 64, len = rng() % 6;
        if (rng() % 3) {
            s.addRange(at, len);
            for (std::size_t i = at; i < at + len; ++i) reference.insert(i);
        } else {
            s.removeRange(at, len);
            for (std::size_t i = at; i < at + len; ++i) reference.erase(i);
        }
        ASSERT_EQ(s.indexes(), std::vector<std::size_t>(reference.begin(), reference.end())) << step;
        // Equal bounds fail as well, so neighbours that should have been merged are caught.
        // Starting at 1 keeps k - 1 valid and skips sets with fewer than two ranges.
        for (std::size_t k = 1; k < s.ranges().size(); ++k)
            ASSERT_LT(s.ranges()[k - 1].second, s.ranges()[k].first) << "ranges must not touch";
    }
}

// The array edits against a position-by-position reading of what they mean.
TEST(IndexSet, ArrayEditsFollowTheirIndexes) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<int> array(rng() % 8);
        for (std::size_t i = 0; i < array.size(); ++i) array[i] = static_cast<int>(i);

        // Insertion: positions of the result; items fill the set's positions in order.
        std::size_t k = rng() % 4;
        // The set drops duplicates, so drawing goes on until k distinct positions exist; the
        // result has at least k places, so it can finish. With k = 0 nothing is drawn, which
        // avoids a modulo by zero for an empty array.
        std::set<std::size_t> positions;
        while (positions.size() < k) positions.insert(rng() % (array.size() + k));
        IndexSet at;
        for (auto p : positions) at.add(p);
        std::vector<int> items;
        for (std::size_t i = 0; i < k; ++i) items.push_back(100 + static_cast<int>(i));
        std::vector<int> expected;
        // For array {0, 1} and positions {0, 2} this gives {100, 0, 101, 1}.
        for (std::size_t pos = 0, from = 0, item = 0; pos < array.size() + k; ++pos)
            expected.push_back(positions.count(pos) ? items[item++] : array[from++]);
        auto inserted = array;
        pf::insertAtIndexes(inserted, items, at);
        ASSERT_EQ(inserted, expected);

        // Removal and replacement: positions of the array as it is.
        IndexSet some;
        for (std::size_t i = 0; i < inserted.size(); ++i)
            if (rng() % 2) some.add(i);
        std::vector<int> kept, picked;
        for (std::size_t i = 0; i < inserted.size(); ++i) (some.contains(i) ? picked : kept).push_back(inserted[i]);
        EXPECT_EQ(pf::elementsAtIndexes(inserted, some), picked);
        auto replaced = inserted;
        // The array holds no negative values, so -1 marks a replaced place beyond doubt.
        std::vector<int> replacements(some.count(), -1);
        pf::replaceAtIndexes(replaced, some, replacements);
        for (std::size_t i = 0; i < replaced.size(); ++i) ASSERT_EQ(replaced[i], some.contains(i) ? -1 : inserted[i]);
        // Removal comes last because it changes inserted, which the checks above still read.
        pf::removeAtIndexes(inserted, some);
        ASSERT_EQ(inserted, kept);
    }
}

TEST(IndexSet, EditsThatDoNotFitTheArrayThrow) {
    std::vector<int> a{1, 2, 3};
    EXPECT_THROW(pf::removeAtIndexes(a, IndexSet{3}), std::out_of_range);
    EXPECT_THROW(pf::replaceAtIndexes(a, IndexSet{0, 1}, std::vector<int>{9}), std::out_of_range);
    EXPECT_THROW(pf::insertAtIndexes(a, std::vector<int>{9}, IndexSet{5}), std::out_of_range);
    EXPECT_THROW(pf::elementsAtIndexes(a, IndexSet{0, 7}), std::out_of_range);
    // The failed edits must leave the array as it was, even where some of the indexes were valid.
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3}));
    // Position 3 is one past the last element: valid for insertion, though removal there throws
    // above.
    pf::insertAtIndexes(a, std::vector<int>{9}, IndexSet{3});  // at the end
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 9}));
}

} // namespace
