/*
 * Runs a storage-backed provider of feature items against a real SQLite store in a temporary
 * folder, then checks how preset names are built from a feature's title. The fixture gives each
 * test its own store, notification center and small model with two collections, User and Other. A
 * test attaches a provider to a collection, changes the collection or the store, and compares the
 * two sides. Load failures arrive in a vector of errors, and writes are counted from the store's
 * change notification.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/projects/QVFeatureModelStorageProvider.h"
#include "app/storage/projects/QVPrefixedIndexNamingStrategy.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVFeatureModelStorageProviderTests {

// The fixture's providers all use this key, so two of them attached to different collections work
// on the same stored value.
constexpr const char* Key = "Presets.UserCollections.QVTestFeatureModel.User";

class QVFeatureModelStorageProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        CapturingLogTarget::registered();
        // One center is shared by the store, the providers and countWrites. With separate centers
        // a change made in the store would not be heard by the others.
        center = pf::NotificationCenter::make();
        storage =
            *QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections, center);
        model = *QVFeature::featureFromDictionary(*pf::Json::parse(R"({"key": "QVTestFeatureModel",
            "categories": [{"key": "User"}, {"key": "Other"}]})"),
                                                  "Test.plist");
        // The cast gives null when the path names no collection, so these keys must match the ones
        // in the JSON above.
        user = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("User"));
        other = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Other"));
    }
    std::shared_ptr<QVFeatureModelStorageProvider> provider(
        std::optional<std::vector<QVFeatureItemPtr>> defaults = {}) {
        // presentableValue is the one observed property, which is why a change of title stores
        // nothing in the tests below.
        auto made =
            QVFeatureModelStorageProvider::providerWithStorageKey(Key, std::move(defaults), {"presentableValue"});
        made->setStorage(storage, center);
        return made;
    }
    void attach(const std::shared_ptr<QVFeatureModelStorageProvider>& p, const QVFeatureItemCollectionPtr& c) {
        p->attachToItemCollection(c, [this](const pf::Error& error) { errors.push_back(error); });
    }
    static QVFeatureItemPtr preset(const std::string& key, bool isVolatile = false) {
        auto made = std::make_shared<QVFeatureSelectableItem>();
        made->setKey(key);
        made->setIsVolatile(isVolatile);
        return made;
    }
    // Reads from the store and not through a provider, so it shows what was really written. The
    // key must hold an array of feature items when this is called.
    std::vector<std::string> storedKeys() {
        std::vector<std::string> keys;
        pf::Value stored = storage->objectForKeyedSubscript(Key);
        for (const auto& element : *stored.asArray()) keys.push_back(element.objectAs<QVFeatureItem>()->key());
        return keys;
    }
    static std::vector<std::string> keysOf(const QVFeatureItemCollection& c) {
        std::vector<std::string> keys;
        for (const auto& it : c.items()) keys.push_back(it->key());
        return keys;
    }
    int writes() { return writes_; }
    void countWrites() {
        // Counts from this call on, so earlier writes stay out of the number. It hears a change of
        // any key in this store.
        token = center->addObserver(kQVStorageChangedNotification, [this](const pf::Notification&) { ++writes_; });
    }

    qvtest::TemporaryDirectory dir;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVFeature> model;
    QVFeatureItemCollectionPtr user, other;
    std::vector<pf::Error> errors;
    pf::NotificationToken token;
    int writes_ = 0;
};

TEST_F(QVFeatureModelStorageProviderTest, DefaultsWhenNothingOrAnEmptyArrayIsStoredWithoutWriting) {
    // Counting begins before attaching, so a provider that stored its defaults straight away would
    // show up as a write.
    countWrites();
    auto p = provider(std::vector<QVFeatureItemPtr>{preset("D0"), preset("D1")});
    attach(p, user);
    EXPECT_EQ(keysOf(*user), (std::vector<std::string>{"D0", "D1"}));
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(errors.empty());

    // An empty array is treated like a missing value: the second provider still falls back on its
    // default E0.
    ASSERT_TRUE(storage->setObject(pf::Value(pf::Array{}), Key).ok());
    auto q = provider(std::vector<QVFeatureItemPtr>{preset("E0")});
    attach(q, other);
    EXPECT_EQ(keysOf(*other), std::vector<std::string>{"E0"});
}

TEST_F(QVFeatureModelStorageProviderTest, StoresNonVolatileChangesAndObservedProperties) {
    auto p = provider();
    attach(p, user);
    countWrites();
    user->addItem(preset("New", true));  // volatile: nothing stored
    EXPECT_EQ(writes(), 0);
    // The volatile item is in the collection too but is left out of the stored array, hence AD1
    // alone.
    user->addItem(preset("AD1"));
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"AD1"});
    EXPECT_EQ(writes(), 1);

    auto ad1 = (*user)["AD1"];
    ad1->setPresentableValue(std::string("60%"));  // observed key
    EXPECT_EQ(writes(), 2);
    ad1->setPresentableValue(std::string("60%"));  // equal value: nothing
    ad1->setTitle(std::string("Mine"));            // not observed
    EXPECT_EQ(writes(), 2);
    auto stored = storage->objectForKeyedSubscript(Key);
    EXPECT_EQ(stored[0].objectAs<QVFeatureItem>()->presentableValue(), "60%");

    // The observations of a removed item end with it.
    user->removeItem(ad1);
    EXPECT_TRUE(storedKeys().empty());
    // The removal itself stored an empty array, so the count is taken after it and the edit of the
    // removed item must add nothing.
    const int before = writes();
    ad1->setPresentableValue(std::string("10%"));
    EXPECT_EQ(writes(), before);
}

TEST_F(QVFeatureModelStorageProviderTest, ReloadsWhenAnyoneChangesTheKey) {
    auto p = provider(std::vector<QVFeatureItemPtr>{preset("D")});
    attach(p, user);
    auto q = provider();
    attach(q, other);
    // This first change stores the whole collection, so the default D, which had not been written
    // before, goes out together with AD2. The second provider has no defaults and gets both from
    // the store.
    user->addItem(preset("AD2"));
    // The second collection on the same key follows the first one's write.
    EXPECT_EQ(keysOf(*other), (std::vector<std::string>{"D", "AD2"}));
    // Removing the stored value brings back the defaults, which are then stored again.
    ASSERT_TRUE(storage->removeObjectForKey(Key).ok());
    EXPECT_EQ(keysOf(*user), std::vector<std::string>{"D"});
    EXPECT_EQ(storedKeys(), std::vector<std::string>{"D"});
}

// Stored data is outside data: a value of the wrong kind is an error for the block and leaves the
// collection alone; foreign elements and repeated keys are skipped with a log line.
TEST_F(QVFeatureModelStorageProviderTest, DamagedStoredItemsAreReportedOrSkipped) {
    // Added before a provider is attached, so it is not stored and can show whether the failed
    // load touched the collection.
    user->addItem(preset("Kept"));
    pf::Dictionary notAnArray;
    notAnArray.set(pf::Value("a"), pf::Value(1));
    ASSERT_TRUE(storage->setObject(pf::Value(notAnArray), Key).ok());
    auto p = provider();
    attach(p, user);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code(), QVErrorCodeInvalidData);
    EXPECT_EQ(errors[0].localizedDescription(), "Failed to load items for collection User");
    EXPECT_EQ(errors[0].userInfo()[std::string_view(QVInternalErrorMessageKey)].string(),
              std::string("Item at storage key ") + Key + " is of invalid type: dictionary");
    EXPECT_EQ(keysOf(*user), std::vector<std::string>{"Kept"});

    // Four elements: a string, two separate items with the key A, and B. The string and the second
    // A drop out. The write alone brings the reload, so the provider keeps listening after its
    // failed first load, and Kept gives way to the stored items.
    pf::Array mixed{pf::Value("text"), pf::Value(std::static_pointer_cast<pf::Object>(preset("A"))),
                    pf::Value(std::static_pointer_cast<pf::Object>(preset("A"))),
                    pf::Value(std::static_pointer_cast<pf::Object>(preset("B")))};
    ASSERT_TRUE(storage->setObject(pf::Value(mixed), Key).ok());
    EXPECT_EQ(keysOf(*user), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(CapturingLogTarget::registered().contains("Items array contains item of invalid type: string"));
    EXPECT_TRUE(CapturingLogTarget::registered().contains("a stored item repeats the key A"));
}

TEST_F(QVFeatureModelStorageProviderTest, ChecksOfAttaching) {
    EXPECT_THROW(QVFeatureModelStorageProvider::providerWithStorageKey("", std::nullopt, {}),
                 MVInvalidArgumentException);
    auto withoutStorage = QVFeatureModelStorageProvider::providerWithStorageKey(Key, std::nullopt, {});
    withoutStorage->setStorage(nullptr);
    EXPECT_THROW(withoutStorage->attachToItemCollection(user, nullptr), MVInternalInconsistencyException);
    auto p = provider();
    EXPECT_THROW(p->attachToItemCollection(nullptr, nullptr), MVInvalidArgumentException);
    // A provider serves one collection: the second attach throws although the storage is set and
    // the other collection is valid.
    attach(p, user);
    EXPECT_THROW(attach(p, other), MVInternalInconsistencyException);
}

TEST_F(QVFeatureModelStorageProviderTest, ProviderGoneStopsWriting) {
    {
        auto p = provider();
        attach(p, user);
    }
    countWrites();
    // The block above held the only local reference to the provider. The collection lives on in
    // the fixture and can still change, but nobody stores it now.
    user->addItem(preset("AD0"));
    EXPECT_EQ(writes(), 0);
}

// ---------------------------------------------------------------------------------------------
// Preset naming

TEST(QVPrefixedIndexNamingStrategyTest, ShortNamesAndFreeKeys) {
    struct Case {
        const char* name;
        const char* shortName;
    };
    // A single word gives its first two letters, so Adjust becomes AD and x just X. Two words give
    // their initials. Spaces, symbols and the digit in Hd2Photo part words, and Ü must be kept
    // whole although it takes two bytes in UTF-8.
    const Case cases[] = {{"Adjust", "AD"}, {"Tilt Shift", "TS"}, {"Tilt-Shift", "TS"}, {"B&W", "BW"},
                          {"x", "X"},       {"Hd2Photo", "HP"},   {"Über Art", "ÜA"}};
    for (const auto& c : cases)
        EXPECT_EQ(QVPrefixedIndexNamingStrategy::featureShortName(c.name), c.shortName) << c.name;
    EXPECT_THROW(QVPrefixedIndexNamingStrategy::featureShortName(""), MVInvalidArgumentException);
    // The two dots in a row make no empty word between b and c.
    EXPECT_EQ(QVPrefixedIndexNamingStrategy::featureTitleWords("a1b..c"), (std::vector<std::string>{"a", "b", "c"}));

    auto strategy = QVPrefixedIndexNamingStrategy::strategyForFeature("Adjust", std::nullopt, std::nullopt);
    EXPECT_EQ(strategy.prefix(), "AD");
    // The optional parts go around the short name: P, AD and S join to PADS.
    EXPECT_EQ(QVPrefixedIndexNamingStrategy::strategyForFeature("Adjust", std::string("P"), std::string("S")).prefix(),
              "PADS");

    auto holder = std::make_shared<QVFeatureItemCollection>();
    EXPECT_EQ(strategy.nameForNewPresetInCollection(*holder), "AD0");
    for (const char* key : {"AD0", "AD3", "AD4"}) {
        auto it = std::make_shared<QVFeatureItem>();
        it->setKey(key);
        holder->addItem(it);
    }
    // Both this result and AD2 below fit a search that starts at the number of items and goes up
    // to the first free name. Three items start it at AD3, which is taken like AD4, so AD5 comes
    // out; the gap at AD1 is not filled. Two foreign items give AD2 at once.
    EXPECT_EQ(strategy.nameForNewPresetInCollection(*holder), "AD5");
    auto foreign = std::make_shared<QVFeatureItemCollection>();
    for (const char* key : {"x", "y"}) {
        auto it = std::make_shared<QVFeatureItem>();
        it->setKey(key);
        foreign->addItem(it);
    }
    EXPECT_EQ(strategy.nameForNewPresetInCollection(*foreign), "AD2");
    // Names are compared with their case, so ad0 is free while AD0 is in use.
    EXPECT_FALSE(QVPrefixedIndexNamingStrategy::isPresetNameTakenInCollection("ad0", *holder));
}

}  // namespace QVFeatureModelStorageProviderTests
}  // namespace
