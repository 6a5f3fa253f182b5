/*
 * Checks how a fixed list of sharer kinds is narrowed to those on offer, and how a change of that
 * selection is told to an observer one index at a time. makeKinds owns the kinds and pointers
 * lends them out, so the owning vector has to outlive the collection or provider built from it.
 * Replay applies the collection's notices to its own copy, and the tests compare that copy with
 * the collection's list and with an independent filter. The last test goes through
 * QVSharerProvider, which asks the kinds themselves whether they are available and makes sharers
 * for the current selection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "MVKit/MVException.h"
#include "app/export/sharers/QVAvailableSharerClassesCollection.h"
#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/export/sharers/QVSharerProvider.h"
#include "tests/app/export/SharerTestSupport.h"

namespace {
namespace QVSharerProviderTests {

// Stand-in kinds: only their identity and availability matter here.
std::vector<std::unique_ptr<QVSharerClass>> makeKinds(std::size_t count, std::vector<bool>* availability = nullptr) {
    std::vector<std::unique_ptr<QVSharerClass>> kinds;
    for (std::size_t i = 0; i < count; ++i) {
        auto kind = std::make_unique<QVSharerClass>();
        kind->objectClass = &QVSharer::staticClass();
        kind->name = [i] { return "Kind" + std::to_string(i); };
        // The vector is held by pointer and read at call time, so a test can flip an entry between
        // two calls and see the answer change. It has to outlive the kinds. Without a vector the
        // kind reports itself available.
        kind->isAvailable = [availability, i] { return availability ? bool((*availability)[i]) : true; };
        kind->isEnabledForAssets = [](const QVSharerAssets& a) { return !a.empty(); };
        kinds.push_back(std::move(kind));
    }
    return kinds;
}

// Keeps the order of the kinds, which is the list order the tests expect back. The pointers are
// borrowed and stay valid while the owning vector keeps its elements.
std::vector<const QVSharerClass*> pointers(const std::vector<std::unique_ptr<QVSharerClass>>& kinds) {
    std::vector<const QVSharerClass*> out;
    for (const auto& k : kinds) out.push_back(k.get());
    return out;
}

// Replays every notice onto a copy of the list, checking each index against the copy as it is
// then; the observer sees the change after it was made.
struct Replay {
    std::vector<const QVSharerClass*> copy;
    std::vector<std::pair<char, std::size_t>> notices;
    bool indexesValid = true;
    pf::Observation observation;

    // The copy starts from the list as it stands now, so a Replay made after an update does not
    // see that update. The callback captures this, so a Replay must stay at its address while it
    // observes.
    explicit Replay(QVAvailableSharerClassesCollection& collection) : copy(collection.availableSharerClasses()) {
        observation = collection.observe(
            "availableSharerClasses", pf::ObservingOptions::New, [this, &collection](const pf::KeyValueChange& change) {
                // A failing ASSERT inside the lambda leaves just this callback; the test itself
                // goes on.
                ASSERT_EQ(change.indexes.count(), 1u);
                const std::size_t index = change.indexes.firstIndex();
                const auto& now = collection.availableSharerClasses();
                if (change.kind == pf::KeyValueChange::Kind::Insertion) {
                    notices.emplace_back('+', index);
                    // An index equal to copy.size() is a valid append. The notice gives just a
                    // position, and the kind is read from the collection's own list, so the index
                    // must also lie strictly inside that list.
                    if (index > copy.size() || index >= now.size()) {
                        indexesValid = false;
                        return;
                    }
                    copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(index), now[index]);
                } else if (change.kind == pf::KeyValueChange::Kind::Removal) {
                    notices.emplace_back('-', index);
                    if (index >= copy.size()) {
                        indexesValid = false;
                        return;
                    }
                    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(index));
                } else {
                    // A notice that is neither an insertion nor a removal cannot be replayed, so
                    // it marks the run as invalid.
                    notices.emplace_back('?', index);
                    indexesValid = false;
                }
            });
    }
};

TEST(QVAvailableSharerClassesCollectionTest, TheDocumentedExampleAndARepeatedUpdate) {
    auto kinds = makeKinds(4);
    const auto all = pointers(kinds);  // A, B, C, D
    QVAvailableSharerClassesCollection collection(all);
    EXPECT_TRUE(collection.availableSharerClasses().empty());
    // This update runs before Replay exists: the copy starts as A, C and no notice of it is
    // recorded.
    collection.updateAvailableSharerClasses({all[0], all[2]});
    Replay replay(collection);
    collection.updateAvailableSharerClasses({all[1], all[2], all[3]});
    // From A, C to B, C, D: removing index 0 leaves C, inserting B at 0 gives B, C, and inserting
    // D at 2 completes the list. Each index counts against the list as left by the notice before
    // it.
    EXPECT_EQ(replay.notices, (std::vector<std::pair<char, std::size_t>>{{'-', 0}, {'+', 0}, {'+', 2}}));
    EXPECT_EQ(collection.availableSharerClasses(), (std::vector<const QVSharerClass*>{all[1], all[2], all[3]}));
    EXPECT_EQ(replay.copy, collection.availableSharerClasses());
    const pf::Array names = collection.availableSharerClassNames();
    EXPECT_EQ(names.size(), 3u);
    replay.notices.clear();
    collection.updateAvailableSharerClasses({all[3], all[2], all[1]});  // same set, other order
    EXPECT_TRUE(replay.notices.empty());
}

// Random lists and availability sets against a brute-force reference: the notices, applied in
// order to a copy, give the filtered list in list order, and every index is valid when sent.
TEST(QVAvailableSharerClassesCollectionTest, RandomUpdatesMatchABruteForceFilter) {
    // The fixed seed makes a failing round and step come back on the next run.
    std::mt19937 random(20261215);
    for (int round = 0; round < 200; ++round) {
        const std::size_t count = 1 + random() % 9;
        auto kinds = makeKinds(count);
        auto all = pointers(kinds);
        QVAvailableSharerClassesCollection collection(all);
        Replay replay(collection);
        auto foreign = makeKinds(2);  // kinds outside the list are ignored
        for (int step = 0; step < 8; ++step) {
            std::vector<const QVSharerClass*> available;
            for (const auto* kind : all)
                if (random() % 2) available.push_back(kind);
            // About one step in three offers a kind the collection was not built with. The
            // expected list is drawn from all, so such a kind must leave no trace.
            if (random() % 3 == 0) available.push_back(foreign[random() % 2].get());
            std::shuffle(available.begin(), available.end(), random);
            collection.updateAvailableSharerClasses(available);

            std::vector<const QVSharerClass*> expected;
            for (const auto* kind : all)
                if (std::find(available.begin(), available.end(), kind) != available.end()) expected.push_back(kind);
            // Stops at the first mismatch, because later steps update the same collection and copy
            // and would fail as a consequence.
            ASSERT_EQ(collection.availableSharerClasses(), expected) << "round " << round << " step " << step;
            ASSERT_EQ(replay.copy, expected);
            ASSERT_TRUE(replay.indexesValid);
        }
    }
}

// An empty list offers nothing (the sharer list could not be read); a null kind is a programming
// error.
TEST(QVAvailableSharerClassesCollectionTest, EmptyListsOfferNothingAndNullKindsAreProgrammingErrors) {
    QVAvailableSharerClassesCollection none({});
    EXPECT_TRUE(none.availableSharerClasses().empty());
    EXPECT_TRUE(QVSharerProvider({}).availableSharerClasses().empty());
    EXPECT_THROW(QVAvailableSharerClassesCollection({nullptr}), MVInvalidArgumentException);
    auto kinds = makeKinds(2);
    QVAvailableSharerClassesCollection collection(pointers(kinds));
    EXPECT_THROW(collection.updateAvailableSharerClasses({nullptr}), MVInvalidArgumentException);
}

class QVSharerProviderTest : public sharertest::SharerTest {};

TEST_F(QVSharerProviderTest, OffersOnlyAvailableKindsInOrderAndCopiesTheSelection) {
    std::vector<bool> availability{true, false, true, false, true};
    auto kinds = makeKinds(5, &availability);
    QVSharerProvider provider(pointers(kinds));
    EXPECT_EQ(provider.availableSharerClasses(),
              (std::vector<const QVSharerClass*>{kinds[0].get(), kinds[2].get(), kinds[4].get()}));
    // Asked anew: a destination that appears is offered from the next call on.
    availability[1] = true;
    // Only kind 3 is still unavailable, so four of the five are offered.
    EXPECT_EQ(provider.availableSharerClasses().size(), 4u);

    // Registration comes first because the lookup by class on the next line has to find this
    // sharer.
    QVSharer::registerSharerClass<QVCameraRollSharer>();
    const QVSharerClass* cameraRoll = QVSharer::sharerClassForClass(QVCameraRollSharer::staticClass());
    ASSERT_TRUE(cameraRoll);
    provider.setAssets({photo("fruits.jpg")});
    auto sharer = provider.createSharer(*cameraRoll);
    ASSERT_TRUE(sharer);
    EXPECT_EQ(sharer->objectClass().name(), "QVCameraRollSharer");
    EXPECT_EQ(sharer->settings(), settings);
    // The sharer was made while one photo was selected. Giving the provider two photos afterwards
    // must leave the sharer with its one.
    provider.setAssets({photo("fruits.jpg"), photo("building.jpg")});
    EXPECT_EQ(sharer->assets().size(), 1u);
}

}  // namespace QVSharerProviderTests
}  // namespace
