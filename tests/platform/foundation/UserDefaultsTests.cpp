/*
 * Checks that a defaults store keeps its values in a property list file, saves them by itself
 * after a delay, and recovers from a damaged file. Most tests write through one store and then
 * look at the file, either by opening a second store on the same path or by reading the property
 * list directly. The delayed saves are driven by a manual clock and run on the shared thread pool,
 * so those tests advance the clock first and then wait for the pool.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ThreadPool.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using pf::UserDefaults;
using pf::Value;

// GoogleTest builds a new fixture for each test, so no test sees another's file. The directory
// must be declared before the path, since members are initialised in that order and the path is
// taken from it.
class UserDefaultsTest : public ::testing::Test {
protected:
    qvtest::TemporaryDirectory dir;
    fs::path file = dir.path() / "defaults.plist";
};

TEST_F(UserDefaultsTest, ValuesSurviveAReload) {
    const Value nested(pf::Dictionary{{"when", Value(pf::Date{1700000000.25})}, {"list", Value(pf::Array{1, 2.5})}});
    {
        // The file does not exist yet; that counts as an empty store, not as a load error.
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.loadError().has_value());
        defaults.set("Quarvel.LastUpgradedVersion", Value("1.4"));
        defaults.set("count", Value(3));
        defaults.set("ratio", Value(0.5));
        defaults.set("nested", nested);
        defaults.set("gone", Value(true));
        defaults.remove("gone");
        defaults.set("alsoGone", Value(1));
        defaults.set("alsoGone", Value());  // nil removes
        ASSERT_TRUE(defaults.synchronize().ok());
        // Set after the last synchronize and just before the block ends, so it reaches the file
        // only if the destructor writes pending changes.
        defaults.set("unsynchronized", Value("written when the store goes away"));
    }
    UserDefaults reloaded(file);
    EXPECT_FALSE(reloaded.loadError().has_value());
    EXPECT_EQ(reloaded.object("Quarvel.LastUpgradedVersion"), Value("1.4"));
    // The tags are checked directly because numbers compare equal across tags: an Int that came
    // back as a Double would pass a plain comparison.
    EXPECT_EQ(reloaded.object("count").type(), Value::Type::Int);
    EXPECT_EQ(reloaded.object("ratio").type(), Value::Type::Double);
    EXPECT_EQ(reloaded.object("nested"), nested);
    EXPECT_EQ(reloaded.object("unsynchronized"), Value("written when the store goes away"));
    EXPECT_TRUE(reloaded.object("gone").isNil());
    EXPECT_TRUE(reloaded.object("alsoGone").isNil());
    // The five are the version, count, ratio, nested and unsynchronized; both removed keys must
    // leave nothing behind.
    EXPECT_EQ(reloaded.dictionaryRepresentation().size(), 5u);
}

// Lets the saves the clock has made due run (they run on the shared pool), then tells whether the
// file holds what `wanted` accepts.
bool fileReaches(const fs::path& file, const std::function<bool(const Value&)>& wanted) {
    if (!pf::ThreadPool::shared().waitUntilIdle(20.0)) {
        ADD_FAILURE() << "the shared pool did not finish its work";
        return false;
    }
    // A missing or unreadable file makes the result false, and the predicate then never runs.
    auto contents = pf::PropertyList::readFile(file);
    return contents && wanted(*contents);
}

TEST_F(UserDefaultsTest, ChangesReachTheFileSoonAfterwardsWhileTheStoreLives) {
    auto clock = std::make_shared<pf::ManualClock>(100.0);
    // Put in place before the store is created and changed, so that the save delay runs on the
    // manual clock and not in real time.
    pf::SharedClockScope clockScope(clock);
    // The store is never destroyed in this test, as after a crash.
    auto defaults = std::make_shared<UserDefaults>(file);
    defaults->set("first", Value(1));
    defaults->set("second", Value(2));
    clock->advance(UserDefaults::SaveDelay / 2);
    ASSERT_TRUE(pf::ThreadPool::shared().waitUntilIdle(20.0));  // a save made due too early has run now
    EXPECT_FALSE(fs::exists(file));  // one save for both changes, once the delay has passed
    // The clock now stands at one and a half delays after the changes, past the moment the save is
    // due.
    clock->advance(UserDefaults::SaveDelay);
    EXPECT_TRUE(fileReaches(file, [](const Value& v) { return v["first"] == Value(1) && v["second"] == Value(2); }));

    // The first save is done by now, so this change has to schedule another one.
    defaults->remove("first");
    clock->advance(UserDefaults::SaveDelay * 1.5);
    EXPECT_TRUE(fileReaches(file, [](const Value& v) { return v["first"].isNil() && v["second"] == Value(2); }));
}

TEST_F(UserDefaultsTest, ADamagedFileIsReportedKeptAsideAndReplaced) {
    struct Case {
        const char* name;
        std::string contents;
    };
    // The three fail at different stages: no known format, a binary header with its body cut off,
    // and a well-formed list whose root is an array where a dictionary is needed.
    const Case cases[] = {
        {"garbage", "\x01\x02 not a property list"},
        {"truncated binary", "bplist00\xd1\x01\x02"},
        {"not a dictionary", "<plist><array><integer>1</integer></array></plist>"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the store opens the file. It also truncates what the previous case left.
        std::ofstream(file, std::ios::binary) << c.contents;
        {
            UserDefaults defaults(file);
            ASSERT_TRUE(defaults.loadError().has_value()) << c.name;
            EXPECT_EQ(defaults.loadError()->code(), static_cast<long>(pf::FoundationErrorCode::PropertyListCorrupt));
            EXPECT_TRUE(defaults.dictionaryRepresentation().empty()) << c.name;
            defaults.set("fresh", Value(1));
            ASSERT_TRUE(defaults.synchronize().ok()) << c.name;
        }
        // The name is the same in every case, so a later damaged file has to replace the copy kept
        // from an earlier one.
        std::ifstream aside(fs::path(file.string() + ".damaged"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.contents) << c.name;
        UserDefaults reloaded(file);
        EXPECT_FALSE(reloaded.loadError().has_value()) << c.name;
        EXPECT_EQ(reloaded.object("fresh"), Value(1)) << c.name;
    }
}

TEST_F(UserDefaultsTest, ValuesAPropertyListCannotHoldAreProgrammingErrors) {
    UserDefaults defaults(file);
    // Null differs from nil here: setting nil removes the key, while null throws, even when it
    // sits inside an array.
    EXPECT_THROW(defaults.set("null", Value::null()), std::invalid_argument);
    EXPECT_THROW(defaults.set("nested", Value(pf::Array{Value(1), Value::null()})), std::invalid_argument);
    // The refusal comes before anything is stored, so neither key exists afterwards.
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
}

TEST_F(UserDefaultsTest, TheStandardStoreLivesUnderTheAppFolders) {
    pf::AppFolders::setRootOverride(dir.path() / "first");
    auto standard = UserDefaults::standard();
    // Repeated calls return the same shared instance while the root stays the same.
    EXPECT_EQ(standard, UserDefaults::standard());
    EXPECT_EQ(standard->filePath().parent_path(), pf::AppFolders::applicationSupportDirectory());
    standard->set("key", Value("value"));
    ASSERT_TRUE(standard->synchronize().ok());
    EXPECT_TRUE(pf::PropertyList::readFile(standard->filePath()).ok());

    pf::AppFolders::setRootOverride(dir.path() / "second");
    // A changed root gives a new, empty store under the new folder, even though the first one is
    // still held here.
    auto second = UserDefaults::standard();
    EXPECT_TRUE(second->object("key").isNil());
    EXPECT_EQ(second->filePath().parent_path(), dir.path() / "second" / "Application Support");
    // The override is global state and would otherwise carry over into later tests in this
    // process.
    pf::AppFolders::setRootOverride(std::nullopt);
}

}  // namespace
