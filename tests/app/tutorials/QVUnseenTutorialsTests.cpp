/*
 * Checks how unseen tutorials are counted and how the active tutorial and its slide are
 * remembered. The main test replays one list of steps through the provider and through a small set
 * model in Python, then compares the count after each step, the seen keys and the stored flag.
 * Further checks open a second provider on the same store and put malformed values into it, since
 * the seen keys outlive a provider and the recent catalog does not. The last test needs no store:
 * it follows the notices and slide resets of the tutorial state.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/tutorials/state/QVTutorialState.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "tests/app/tutorials/TutorialsTestSupport.h"

namespace {

// Python's set arithmetic over the same steps: the seen set grows, the recent catalog is the last
// non-empty one, the count is |recent - seen|.
const char* const kPythonSets = R"PY(
import json, sys
steps = json.loads(sys.argv[1])
seen, recent, flag, counts = set(), set(), False, []
for kind, keys in steps:
    if kind == "launch":
        if keys and not flag:
            seen |= set(keys); recent = set(keys); flag = True
        if keys: recent = set(keys)
    elif kind == "browse":
        if keys: seen |= set(keys); recent = set(keys)
    elif kind == "open":
        seen |= set(keys)
    counts.append(len(recent - seen))
print(json.dumps({"counts": counts, "seen": sorted(seen), "flag": flag}))
)PY";

}  // namespace

// The counts, step by step, are 0, 0, 2, 1, 1, 0, 2, 2, 3. The empty catalog in step 5 leaves the
// count at 1, the doubled "f" in step 7 counts once, and "zzz" becomes seen without lowering the
// count. The seen keys end as a to e and zzz.
TEST(QVUnseenTutorialsTests, CountsAgreeWithPythonSetArithmetic) {
    // First run with three; a later catalog of five; opening one; browsing; an empty catalog; a
    // catalog with a key twice; an opened key outside the catalog.
    const nlohmann::json steps = nlohmann::json::array({
        {"launch", nlohmann::json::array()},
        {"launch", {"a", "b", "c"}},
        {"launch", {"a", "b", "c", "d", "e"}},
        {"open", {"d"}},
        {"launch", nlohmann::json::array()},
        {"browse", {"a", "b", "c", "d", "e"}},
        {"launch", {"a", "f", "f", "g"}},
        {"open", {"zzz"}},
        {"launch", {"f", "g", "h"}},
    });
    // The same JSON goes to the script as its argument, so both sides work from one list of steps.
    auto out = qvtest::runPython(kPythonSets, {steps.dump()});
    if (!out) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    const auto expected = nlohmann::json::parse(*out);

    qvtest::TemporaryStore store;
    auto storage = store.storage;
    auto provider = std::make_shared<QVUnseenTutorialsProvider>(storage);
    std::vector<std::uint64_t> observed;
    // The callback writes to observed by reference. That vector is declared first and so outlives
    // the observation.
    auto observation = qv_observe(*provider, "unseenTutorialsCount",
                                  [&](const pf::Value&, const pf::Value& v) { observed.push_back(v.uintValue()); });
    std::vector<std::uint64_t> counts;
    for (const auto& step : steps) {
        const auto kind = step[0].get<std::string>();
        const auto keys = step[1].get<std::vector<std::string>>();
        // No keys means a catalog object without tutorials, not a null pointer.
        auto catalog = keys.empty() ? std::make_shared<QVTutorialsCatalog>() : qvtest::makeCatalog(keys);
        if (kind == "launch") {
            // A launch is both calls, in this order. With a, b, c the first marks all three as
            // seen; for a to e it does nothing more, and the second alone brings in d and e, which
            // gives 2.
            provider->bootstrapSeenTutorialsIfNeeded(catalog);
            provider->updateRecentTutorials(catalog);
        } else if (kind == "browse") {
            provider->markAllTutorialsAsSeen(catalog);
        } else {
            provider->markTutorialAsSeen(keys.front());
        }
        counts.push_back(provider->unseenTutorialsCount());
    }
    EXPECT_EQ(counts, expected["counts"].get<std::vector<std::uint64_t>>());
    std::vector<std::string> seen;
    for (const auto& key : provider->seenTutorialsKeys()) seen.push_back(key.string());
    // Python prints its set sorted, so the provider's keys are sorted too and their order in the
    // set does not matter.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected["seen"].get<std::vector<std::string>>());
    EXPECT_EQ(storage->objectForKeyedSubscript(qv_keyForBootstrapSeenTutorialsKeys()).boolValue(),
              expected["flag"].get<bool>());
    EXPECT_FALSE(provider->shouldBootstrapSeenTutorialsKeys());
    EXPECT_FALSE(observed.empty());
    // Only the last notice is compared, since a step such as opening "zzz" leaves the count as it
    // was.
    EXPECT_EQ(observed.back(), counts.back());

    // A new provider over the same store knows the seen keys and the flag, not the recent catalog.
    QVUnseenTutorialsProvider again(storage);
    // Six keys are seen, but without a recent catalog there is nothing to count them against.
    EXPECT_EQ(again.unseenTutorialsCount(), 0u);
    const std::vector<std::string> later{"a", "d", "f", "new"};  // two of them seen before
    again.updateRecentTutorials(qvtest::makeCatalog(later));
    const auto seenByPython = expected["seen"].get<std::vector<std::string>>();
    // The expected number is worked out from Python's seen keys: "a" and "d" are among them, "f"
    // and "new" are not, so 2.
    const auto unseenLater = std::count_if(later.begin(), later.end(), [&](const std::string& key) {
        return std::find(seenByPython.begin(), seenByPython.end(), key) == seenByPython.end();
    });
    EXPECT_EQ(again.unseenTutorialsCount(), static_cast<std::uint64_t>(unseenLater));
}

TEST(QVUnseenTutorialsTests, AStoredSetOfTheWrongFormCountsAsNone) {
    qvtest::TemporaryStore store;
    auto storage = store.storage;
    ASSERT_TRUE(storage->setObject(pf::Value("not a set"), qv_keyForSeenTutorialsKeys()));
    QVUnseenTutorialsProvider provider(storage);
    provider.updateRecentTutorials(qvtest::makeCatalog({"a", "b"}));
    EXPECT_EQ(provider.unseenTutorialsCount(), 2u);
    provider.markTutorialAsSeen("a");
    EXPECT_EQ(provider.unseenTutorialsCount(), 1u) << "the next write replaces the bad value";
    // With 7 left out, "b" is the one seen key, so of a and b only "a" remains unseen.
    ASSERT_TRUE(storage->setObject(pf::Value(pf::Set{pf::Value("b"), pf::Value(7)}), qv_keyForSeenTutorialsKeys()));
    provider.updateRecentTutorials(qvtest::makeCatalog({"a", "b"}));
    EXPECT_EQ(provider.unseenTutorialsCount(), 1u) << "members that are no text are ignored";
}

TEST(QVUnseenTutorialsTests, TutorialStateResetsTheSlideOnlyForAnotherTutorial) {
    QVTutorialState state;
    std::vector<std::string> seen;
    auto observation = state.observeActiveTutorialWithInitial(
        [&](const QVTutorialModelPtr& t) { seen.push_back(t ? t->key : "-"); });
    auto a = qvtest::makeTutorial("A", 6);
    state.setActiveTutorial(a);
    // The slide is set after the tutorial, because making another tutorial active puts it back to
    // 0.
    state.setCurrentSlideIndex(4);
    // An equal copy keeps the slide and notifies nobody.
    state.setActiveTutorial(std::make_shared<QVTutorialModel>(*a));
    // Tutorials are compared by content: the copy is another object, yet slide 4 stays.
    EXPECT_EQ(state.currentSlideIndex(), 4u);
    state.setCurrentSlideIndex(2);
    state.setActiveTutorial(qvtest::makeTutorial("B"));
    EXPECT_EQ(state.currentSlideIndex(), 0u);
    state.setCurrentSlideIndex(1);
    state.setActiveTutorial(nullptr);
    EXPECT_EQ(state.currentSlideIndex(), 0u);
    state.setActiveTutorial(nullptr);
    // The first "-" is the initial call, made while no tutorial was active. The equal copy and the
    // second null add nothing, which leaves four entries.
    EXPECT_EQ(seen, (std::vector<std::string>{"-", "A", "B", "-"}));
    observation.reset();
    // Going from none to A is a real change, so an observation still running would have added a
    // fifth entry.
    state.setActiveTutorial(a);
    EXPECT_EQ(seen.size(), 4u) << "an ended observation hears nothing";
}
