/*
 * Loads a feature model from JSON text and checks how its preset category regroups, creates,
 * stores, exports and reloads presets. The fixture puts a storage manager over a database file in
 * a temporary directory, and a naming strategy, into the process-wide default injector before a
 * test and takes them out after it. The feature code and the test's own stored() thus look at one
 * storage. Persistence is checked either by reading the raw value under its key or by loading the
 * model a second time. The last test uses no fixture and covers tags on views and the search for
 * them.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVFeatureModelPresetsProvider.h"
#include "app/feature/items/QVFeatureNewPresetItem.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/collections/QVFeatureUserPresetCollection.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/storage/projects/QVPrefixedIndexNamingStrategy.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/views/View.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVFeaturePresetsTest {

// The storage has to be assigned before the module goes into the injector, because configure()
// binds whatever pointer the field holds when it runs.
class PresetsModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVSQLiteStorageManager> storage;
    void configure() override {
        bind<QVStorageManager>(storage);
        // The prefix is what the user preset keys expected below start with: "AD1", "AD2".
        bind<QVPresetNamingStrategy>(std::make_shared<QVPrefixedIndexNamingStrategy>("AD"));
    }
};

// The presets cover the intensity cases: 0.8 and 0.5 are given, Warm has none. They are listed
// directly under the category here, but once loaded they are reached one level deeper, as in
// "Presets.Quarvel.Warm".
constexpr std::string_view Model = R"({"key": "QVAdjustFeatureModel", "categories": [
    {"type": "QVFeaturePresetsCategory", "key": "Presets", "items": [
        {"type": "QVFeaturePresetItem", "key": "Bright", "inputModel": {"brightness": 0.4}, "intensity": 0.8},
        {"type": "QVFeaturePresetItem", "key": "Warm", "inputModel": {"temperature": 0.3}},
        {"type": "QVFeaturePresetItem", "key": "Cool", "inputModel": {"temperature": -0.3}, "intensity": 0.5}]},
    {"key": "Light", "items": [{"key": "Brightness", "type": "QVFeatureValueItem"}]}]})";

class QVFeaturePresetsTest : public ::testing::Test {
protected:
    // Classes are registered before any load, since the model names its items by type string, and
    // the log target before anything can log. The database lies in the fixture's own directory,
    // and gtest builds a new fixture for each test, so no presets carry over from one test to the
    // next.
    void SetUp() override {
        QVFeatureRegisterClasses();
        CapturingLogTarget::registered();
        module = std::make_shared<PresetsModule>();
        module->storage =
            *QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections);
        pf::Injector::defaultInjector()->addModule(module);
    }
    // The default injector outlives the fixture; a module left in it would go on offering this
    // test's storage to the next one.
    void TearDown() override { pf::Injector::defaultInjector()->removeModule(module); }

    // Each call builds a separate model over the same storage, which lets a test play a later
    // launch of the application. A failure is thrown with its description, because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    std::shared_ptr<QVFeature> load(std::string_view text = Model) {
        auto made = QVFeature::featureFromDictionary(*pf::Json::parse(text), "Test.plist");
        if (!made) throw std::runtime_error(made.error().localizedDescription());
        return *made;
    }
    static std::shared_ptr<QVFeaturePresetsCategory> presets(const QVFeature& model) {
        return std::dynamic_pointer_cast<QVFeaturePresetsCategory>(model.itemForKeyPath("Presets"));
    }
    static std::vector<std::string> keysOf(const QVFeatureItemCollection& c) {
        std::vector<std::string> keys;
        for (const auto& it : c.items()) keys.push_back(it->key());
        return keys;
    }
    // Gives null both when the key path leads nowhere and when the item there is not a preset.
    static QVFeaturePresetItemPtr preset(const QVFeature& model, const std::string& keyPath) {
        return std::dynamic_pointer_cast<QVFeaturePresetItem>(model.itemForKeyPath(keyPath));
    }
    pf::Value stored(const std::string& key) { return module->storage->objectForKeyedSubscript(key); }

    // Members are destroyed in reverse order: the module lets go of the storage first, then the
    // connections go, and the directory with the database file goes last.
    qvtest::TemporaryDirectory dir;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<PresetsModule> module;
};

TEST_F(QVFeaturePresetsTest, PresetItemsChecksEqualityAndUndoIdentifiers) {
    // Both ends of the range [0, 1] are allowed; the values just beyond them, and an empty key,
    // throw.
    EXPECT_EQ(QVFeaturePresetItem::presetWithKey("A", {}, 0.0)->intensity(), 0.0);
    EXPECT_EQ(QVFeaturePresetItem::presetWithKey("A", {}, 1.0)->intensity(), 1.0);
    EXPECT_THROW(QVFeaturePresetItem::presetWithKey("A", {}, 1.0000001), MVInvalidArgumentException);
    EXPECT_THROW(QVFeaturePresetItem::presetWithKey("A", {}, -0.0000001), MVInvalidArgumentException);
    EXPECT_THROW(QVFeaturePresetItem::presetWithKey("", {}, 0.5), MVInvalidArgumentException);
    auto a = QVFeaturePresetItem::presetWithKey("A", {}, 0.5);
    EXPECT_FALSE(a->isEqual(*QVFeaturePresetItem::presetWithKey("A", {}, 0.6)));
    EXPECT_TRUE(a->isEqual(*QVFeaturePresetItem::presetWithKey("A", {}, 0.5)));
    EXPECT_EQ(a->helpTopic()->value(), QVHelpTopicPreset);
    EXPECT_FALSE(a->allowsDeselection());

    // Identifiers: equal for equal key paths and models; the key path stands whole before a
    // separator, so "P1" with one model can never meet "P" with another.
    pf::Dictionary m1, m2;
    m1.set(pf::Value("brightness"), pf::Value(0.4));
    m2.set(pf::Value("contrast"), pf::Value(0.4));
    auto p = QVFeaturePresetItem::presetWithKey("P", m1, 1), p1 = QVFeaturePresetItem::presetWithKey("P1", m1, 1);
    // Intensity takes no part in the identifier: 1 and 0.2 give the same one, while another input
    // model gives another.
    EXPECT_EQ(p->undoId(), QVFeaturePresetItem::presetWithKey("P", m1, 0.2)->undoId());
    EXPECT_NE(p->undoId(), QVFeaturePresetItem::presetWithKey("P", m2, 1)->undoId());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(p->undoId().rfind("P|", 0), 0u);
    EXPECT_EQ(p1->undoId().rfind("P1|", 0), 0u);
    EXPECT_NE(p->undoId(), p1->undoId());

    // Preset collections live only in a presets category.
    auto collection = std::make_shared<QVFeaturePresetCollection>();
    EXPECT_THROW(collection->setSuperitem(std::make_shared<QVFeatureItemCollection>()), MVInvalidArgumentException);
    EXPECT_THROW(collection->addItem(std::make_shared<QVFeatureItem>()), MVInvalidArgumentException);
}

TEST_F(QVFeaturePresetsTest, ProviderRegroupsIntoNeutralUserAndBuiltIn) {
    auto model = load();
    auto category = presets(*model);
    ASSERT_NE(category, nullptr);
    // The order matters as well as the content: neutral first, then the user's presets, then those
    // listed in the model.
    EXPECT_EQ(keysOf(*category), (std::vector<std::string>{"Neutral", "User", "Quarvel"}));
    EXPECT_EQ(category->appearance().value(), QVFeatureItemCollectionAppearancePresets);
    EXPECT_TRUE(category->isOneOfManyCollection());
    EXPECT_EQ(category->targetObjectItemKeyPath(), "qv_preset");
    EXPECT_EQ(category->targetObjectValueKeyPath(), "qv_presetIntensity");
    // The key stands twice because the neutral preset sits in a collection of the same key.
    auto neutral = preset(*model, "Presets.Neutral.Neutral");
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(neutral->title(), "Neutral");
    EXPECT_TRUE(neutral->inputModel().size() == 0);
    EXPECT_TRUE(neutral->nonAdjustable());
    EXPECT_EQ(neutral->helpTopic()->value(), QVHelpTopicOverview);
    EXPECT_EQ(preset(*model, "Presets.Quarvel.Warm")->feature(), model);
    EXPECT_FALSE(preset(*model, "Presets.Quarvel.Warm")->isUserPreset());
    // A collection finds the selected preset by the item itself.
    auto cool = preset(*model, "Presets.Quarvel.Cool");
    EXPECT_EQ(category->selectableItemWithValue(pf::Value(std::static_pointer_cast<pf::Object>(cool))), cool);

    // Only the neutral group goes away. The user and built-in groups are made even when the model
    // lists no presets, and the title given for the neutral preset does not bring it back.
    auto without = load(R"({"key": "QVAdjustFeatureModel", "categories": [
        {"type": "QVFeaturePresetsCategory", "key": "Presets", "disableNeutralPreset": true,
         "neutralPresetTitle": "Original", "items": []}]})");
    EXPECT_EQ(keysOf(*presets(*without)), (std::vector<std::string>{"User", "Quarvel"}));
}

TEST_F(QVFeaturePresetsTest, NewUserPresetsTakeTheBaseItemsPlaceAndAreStored) {
    auto model = load();
    auto category = presets(*model);
    auto user = category->userCollection();
    ASSERT_NE(user, nullptr);
    pf::Dictionary state;
    state.set(pf::Value("brightness"), pf::Value(0.25));

    // The base item is a temporary entry at the front of the user collection that holds the
    // current input model. It can be neither edited nor deleted, and it stays until it is
    // replaced, destroyed or turned into a real preset.
    category->createBaseItemForUserPresetsWithInputModel(state);
    auto base = category->baseItemForUserPresets();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(user->items().front(), base);
    EXPECT_FALSE(base->isEditable());
    EXPECT_FALSE(base->isDeletable());
    category->createBaseItemForUserPresetsWithInputModel(state);  // equal model: the same item
    EXPECT_EQ(category->baseItemForUserPresets(), base);
    EXPECT_EQ(user->items().size(), 1u);
    pf::Dictionary other;
    other.set(pf::Value("contrast"), pf::Value(0.5));
    category->createBaseItemForUserPresetsWithInputModel(other);  // another model: swapped in place
    EXPECT_NE(category->baseItemForUserPresets(), base);
    EXPECT_EQ(user->items().size(), 1u);
    // The volatile base item is never stored.
    EXPECT_TRUE(stored("Presets.UserCollections.QVAdjustFeatureModel.User").isNil());

    // The new preset takes over the input model of the latest base item, contrast 0.5, and uses
    // the base item up: the collection still has one entry afterwards, now with a key of its own.
    auto first = category->createUserPresetFromBaseItem();
    EXPECT_EQ(first->key(), "AD1");  // the base item counted
    EXPECT_EQ(first->intensity(), 1.0);
    EXPECT_EQ(first->inputModel(), other);
    EXPECT_TRUE(first->isUserPreset());
    EXPECT_TRUE(first->isDeletable());
    EXPECT_FALSE(first->isMoveable());
    EXPECT_EQ(category->baseItemForUserPresets(), nullptr);
    EXPECT_EQ(keysOf(*user), std::vector<std::string>{"AD1"});
    category->destroyUserPresetsBaseItem();  // nothing left to remove
    EXPECT_EQ(keysOf(*user), std::vector<std::string>{"AD1"});

    category->createBaseItemForUserPresetsWithInputModel(state);
    auto second = category->createUserPresetFromBaseItem();
    EXPECT_EQ(second->key(), "AD2");
    // The base item is put in at the front and the preset takes its place there, so the newest
    // preset comes first, on screen and in storage.
    EXPECT_EQ(keysOf(*user), (std::vector<std::string>{"AD2", "AD1"}));
    const pf::Value saved = stored("Presets.UserCollections.QVAdjustFeatureModel.User");
    ASSERT_EQ(saved.size(), 2u);
    // The stored entries come back as preset objects, unlike the plain dictionaries of the plist
    // export.
    EXPECT_EQ(saved[0].objectAs<QVFeaturePresetItem>()->key(), "AD2");

    // A second load of the feature brings the user's presets back.
    auto again = load();
    EXPECT_EQ(keysOf(*presets(*again)->userCollection()), (std::vector<std::string>{"AD2", "AD1"}));

    // Without a base item there is nothing to turn into a preset.
    EXPECT_THROW(category->createUserPresetFromBaseItem(), MVInternalInconsistencyException);
}

TEST_F(QVFeaturePresetsTest, DeletingAUserPresetRemovesThatItemOnly) {
    auto model = load();
    auto user = std::make_shared<QVFeatureUserPresetCollection>();
    auto a = QVFeaturePresetItem::presetWithKey("AD1", {}, 1), twin = QVFeaturePresetItem::presetWithKey("AD1", {}, 1);
    user->insertItem(a, 0);
    // The item already has this collection as its superitem, and replacing it by itself must not
    // be refused for that.
    user->replaceItemAtIndex(0, a);  // put back in its own place
    user->insertItem(twin, 1);       // equal to a, a different object
    // Replacing with an item of another collection is refused.
    EXPECT_THROW(user->replaceItemAtIndex(0, preset(*model, "Presets.Quarvel.Warm")), MVInvalidArgumentException);
    // The refused call must leave the other item where it was, still owned by its own collection.
    EXPECT_EQ(preset(*model, "Presets.Quarvel.Warm")->superitem()->key(), "Quarvel");
    user->deleteItemAtIndex(1);
    // Comparing the vectors compares pointers, so this tells a from its equal twin; a comparison
    // by isEqual would pass whichever of the two had been removed.
    EXPECT_EQ(user->items(), std::vector<QVFeatureItemPtr>{a});
    EXPECT_EQ(twin->superitem(), nullptr);
    EXPECT_EQ(a->superitem(), user);
}

TEST_F(QVFeaturePresetsTest, UserPresetsExportInTheFeatureModelsForm) {
    auto model = load();
    auto category = presets(*model);
    pf::Dictionary state;
    state.set(pf::Value("brightness"), pf::Value(0.25));
    // Both rounds use an equal input model and still give two presets, since each round uses up
    // its base item.
    for (int i = 0; i < 2; ++i) {
        category->createBaseItemForUserPresetsWithInputModel(state);
        static_cast<void>(category->createUserPresetFromBaseItem());
    }
    // This base item is left unconverted on purpose: the export includes it, first and with the
    // key "New", which makes 1 + 2 = 3 items although storage never holds it.
    category->createBaseItemForUserPresetsWithInputModel(pf::Dictionary());
    const auto path = dir.path() / "Export.plist";
    ASSERT_TRUE(category->writeUserCollectionsToPlist(path).ok());
    auto written = pf::PropertyList::readFile(path);
    ASSERT_TRUE(written.ok());
    ASSERT_EQ(written->size(), 1u);
    const pf::Value& user = (*written)[0];
    EXPECT_EQ(user["type"].string(), "QVFeaturePresetCollection");
    EXPECT_EQ(user["key"].string(), "User");
    ASSERT_EQ(user["items"].size(), 3u);
    EXPECT_EQ(user["items"][0]["key"].string(), "New");
    EXPECT_EQ(user["items"][1]["type"].string(), "QVFeaturePresetItem");
    EXPECT_EQ(user["items"][1]["inputModel"]["brightness"].doubleValue(), 0.25);
    // The created presets have intensity 1.0, and the export leaves that out, as it does the
    // title.
    EXPECT_FALSE(user["items"][1].asDictionary()->contains(pf::Value("intensity")));
    EXPECT_FALSE(user["items"][1].asDictionary()->contains(pf::Value("title")));
    // The parent folder does not exist; the failure comes back as a result and is not thrown.
    EXPECT_FALSE(category->writeUserCollectionsToPlist(dir.path() / "missing" / "Export.plist").ok());
}

TEST_F(QVFeaturePresetsTest, BuiltInIntensitiesAreRememberedPerFeature) {
    const std::string key = "Presets.Intensities.QVAdjustFeatureModel.Quarvel";
    {
        auto model = load();
        EXPECT_TRUE(stored(key).isNil());  // loading writes nothing
        // Setting one intensity saves at once, and saves the whole collection's dictionary, not
        // just the changed entry.
        preset(*model, "Presets.Quarvel.Bright")->setIntensity(0.6);
        const pf::Value saved = stored(key);
        ASSERT_TRUE(saved.isDictionary());
        EXPECT_EQ(saved["Bright"].doubleValue(), 0.6);
        EXPECT_EQ(saved["Cool"].doubleValue(), 0.5);                      // unchanged, rewritten whole
        EXPECT_FALSE(saved.asDictionary()->contains(pf::Value("Warm")));  // no intensity: absent
    }
    auto model = load();
    EXPECT_EQ(preset(*model, "Presets.Quarvel.Bright")->intensity(), 0.6);
    EXPECT_EQ(preset(*model, "Presets.Quarvel.Cool")->intensity(), 0.5);

    // Once the category has no feature, changes are no longer saved.
    presets(*model)->setFeature(nullptr);
    preset(*model, "Presets.Quarvel.Cool")->setIntensity(0.9);
    EXPECT_EQ(stored(key)["Cool"].doubleValue(), 0.5);
}

TEST_F(QVFeaturePresetsTest, DamagedStoredIntensitiesAreDroppedAndLogged) {
    const std::string key = "Presets.Intensities.QVAdjustFeatureModel.Quarvel";
    pf::Dictionary damaged;
    // One entry is out of range, one is not a number and one is valid. Each is judged by itself:
    // Bright falls back to the model's 0.8, Warm to having no intensity, and Cool takes the stored
    // 0.25.
    damaged.set(pf::Value("Bright"), pf::Value(7.5));
    damaged.set(pf::Value("Warm"), pf::Value("loud"));
    damaged.set(pf::Value("Cool"), pf::Value(0.25));
    ASSERT_TRUE(module->storage->setObject(pf::Value(damaged), key).ok());
    auto model = load();
    EXPECT_EQ(preset(*model, "Presets.Quarvel.Bright")->intensity(), 0.8);
    EXPECT_FALSE(preset(*model, "Presets.Quarvel.Warm")->intensity());
    EXPECT_EQ(preset(*model, "Presets.Quarvel.Cool")->intensity(), 0.25);
    EXPECT_TRUE(CapturingLogTarget::registered().contains(
        "Stored intensity of preset Presets.Quarvel.Bright is not a number in [0, 1]"));

    // Here the whole value has the wrong type, so no entry can be used and Bright is back at the
    // model's 0.8. The load must still succeed.
    ASSERT_TRUE(module->storage->setObject(pf::Value("nonsense"), key).ok());
    auto again = load();
    EXPECT_EQ(preset(*again, "Presets.Quarvel.Bright")->intensity(), 0.8);
    EXPECT_TRUE(CapturingLogTarget::registered().contains("are a string, not a dictionary"));
}

TEST(QVViewObjectTagTest, FindsTheFirstTaggedViewDepthFirst) {
    // The first "Undo" view lies two levels down, under the first child, and the second is a
    // direct child of the root. Depth first finds the deeper one; a search level by level would
    // find the other.
    auto root = pf::View::make(), untagged = pf::View::make(), grandchild = pf::View::make(), tagged = pf::View::make();
    root->addSubview(untagged);
    untagged->addSubview(grandchild);
    root->addSubview(tagged);
    qv_setObjectTag(*grandchild, pf::Value("Undo"));
    qv_setObjectTag(*tagged, pf::Value("Undo"));
    qv_setObjectTag(*root, pf::Value("Redo"));
    EXPECT_EQ(qv_subviewWithObjectTag(*root, pf::Value("Undo")), grandchild);
    EXPECT_EQ(qv_subviewWithObjectTag(*root, pf::Value("Redo")), nullptr);  // the receiver is not examined
    EXPECT_EQ(qv_objectTag(*untagged), pf::Value());
    // An empty value is what an untagged view reports as its tag, and searching for it is refused.
    EXPECT_THROW(qv_subviewWithObjectTag(*root, pf::Value()), MVInvalidArgumentException);
    // A view made later at the address of one that has gone carries no tag.
    const void* address = grandchild.get();
    untagged->removeFromSuperview();
    untagged.reset();
    grandchild.reset();
    auto fresh = pf::View::make();
    // The allocator may or may not hand out the same address again, so the check runs only when it
    // does.
    if (fresh.get() == address) {
        EXPECT_EQ(qv_objectTag(*fresh), pf::Value());
    }
    // With the first match gone from the tree, the search goes on to the second.
    EXPECT_EQ(qv_subviewWithObjectTag(*root, pf::Value("Undo")), tagged);
}

}  // namespace QVFeaturePresetsTest
}  // namespace
