/*
 * Checks how feature models are read from dictionaries and property lists, and how the resulting
 * tree of items behaves afterwards. Model text written as JSON passes through three small helpers,
 * which register the classes a model may name before reading it; other tests build items and
 * collections directly. The tests cover lookup by key path, enumeration, errors, ownership, change
 * notices, data providers and the shared mask category. The last one runs a Python script over the
 * authored property lists and compares its item trees with the loader's. Registered classes, the
 * log target and the localization tables outlive a single test, so a test that swaps a table must
 * put it back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/feature/collections/QVEditableFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/items/QVFeatureActionItem.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/collections/QVFeatureItemMultiCollection.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/feature/model/QVFeatureModelDataProvider.h"
#include "app/feature/model/QVFeatureReadContext.h"
#include "app/feature/items/QVFeatureToggleItem.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Injector.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

// A provider that adds one item keyed by its "itemKey", or reports an error when "fails" is set.
class QVTestItemProvider : public QVFeatureModelDataProvider {
    PF_CLASS(QVTestItemProvider, QVFeatureModelDataProvider)
public:
    // Both properties are filled from the "dataProvider" dictionary of a model. Their types count
    // there: "fails" written as the string "no" is a load error, not false.
    PF_PROPERTY(std::string, itemKey, ItemKey)
    PF_PROPERTY(bool, fails, Fails, false)

    void attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                ErrorHandler errorHandler) override {
        // The attachment is made before anything can fail, so a provider that reports an error
        // still counts as attached. A provider whose earlier collection is alive is expected to
        // throw without adding an item to the second one.
        setAttachedCollection(collection);
        // Stored before handleError runs, because that call reports through the stored block. The
        // handler may be null; tests pass nullptr.
        setErrorBlock(std::move(errorHandler));
        std::optional<pf::Error> failure;
        if (fails()) failure = pf::Error(QVErrorDomain, QVErrorCodeNotFound, "no album");
        // handleError returns false for an empty optional and true for an error, with or without a
        // block to tell. A failing provider therefore leaves the collection empty.
        if (handleError(failure)) return;
        auto item = std::make_shared<QVFeatureItem>();
        item->setKey(itemKey());
        // The item joins the tree like one written in the model: with itemKey "Photo" in the
        // category "Album" it is found at "Album.Photo".
        collection->addItem(item);
    }
};

// Editable, deleting only.
class QVTestDeletingCollection : public QVFeatureItemCollection, public QVEditableFeatureItemCollection {
    PF_CLASS(QVTestDeletingCollection, QVFeatureItemCollection)
public:
    // This answer is what gives the collection, and through it each held item, the right to
    // delete. The matching answers for inserting and reordering stay at their defaults, which the
    // editing test expects to be false.
    bool implementsDeleteItem() const override { return true; }
    // Removal goes through the collection's own method, so the item is released and observers of
    // "items" hear of it as with other removals.
    void deleteItemAtIndex(std::size_t index) override { removeItemsAtIndices(pf::IndexSet(index)); }
};

namespace {
namespace QVFeatureModelTest {

// A plain function that the test framework does not call by itself: feature calls it before each
// load, and a test that loads by another route must call it. It runs many times in one process, so
// each registration has to bear being repeated.
void setUp() {
    QVFeatureRegisterClasses();
    // The painting model's items hold painting models, read by class name.
    QVArtisticFeaturesRegisterClasses();
    // The Decals model's sticker items hold vector-object import models.
    QVVGRegisterClasses();
    // The collage model's grid items hold wrapped grid models.
    QVComposeFeaturesRegisterClasses();
    // These are named in the test models. QVLocalizationTables is here so that it is found as a
    // class and then refused as non-serializable; unregistered, it would give the "non-existing
    // class" error instead.
    pf::registerClasses<QVTestItemProvider, QVTestDeletingCollection, QVLocalizationTables, MVAdjustProcessor>();
    // Fetched before a model is read, so that what the loader logs about a failing provider can be
    // looked up afterwards.
    CapturingLogTarget::registered();
}

// Throws on malformed text, so that a typing slip in a test shows up as such and is not taken for
// an error of the model under test.
pf::Value json(std::string_view text) {
    auto parsed = pf::Json::parse(text);
    if (!parsed) throw std::runtime_error("bad test JSON: " + std::string(text));
    return *parsed;
}

// Hands back the result unopened, for tests that expect a failure. The file name given here is the
// one that error messages must begin with.
pf::Result<std::shared_ptr<QVFeature>> feature(std::string_view text) {
    setUp();
    return QVFeature::featureFromDictionary(json(text), "Test.plist");
}

// For models that must load. An error becomes an exception carrying its message, which the test
// framework reports as a failure of the running test.
std::shared_ptr<QVFeature> loaded(std::string_view text) {
    auto made = feature(text);
    if (!made) throw std::runtime_error(made.error().localizedDescription());
    return *made;
}

// The item is free: it has no superitem until a collection takes it, and its key path is just its
// key.
std::shared_ptr<QVFeatureItem> item(const std::string& key) {
    auto made = std::make_shared<QVFeatureItem>();
    made->setKey(key);
    return made;
}

// The items passed in belong to the new collection afterwards, so each one's superitem is the
// returned object.
std::shared_ptr<QVFeatureItemCollection> collection(const std::string& key,
                                                    std::vector<std::shared_ptr<QVFeatureItem>> items = {}) {
    auto made = std::make_shared<QVFeatureItemCollection>();
    made->setKey(key);
    made->setItems(std::move(items));
    return made;
}

// Leaves the stop flag untouched and so gets the whole tree, each path in the order of the visit.
// The comparison with the Python script relies on that order.
std::vector<std::string> keyPathsOf(const QVFeature& model) {
    std::vector<std::string> paths;
    model.enumerateItemsWithBlock([&](const QVFeatureItemPtr& it, bool&) { paths.push_back(it->keyPath()); });
    return paths;
}

// The shared model for most tests, with each entry there for a reason. The three items of "Modes"
// carry a number, a typed dictionary and no value; "Plain" has neither type nor help topic;
// "Switch" and "Loose" differ only in deselection; "First" is an empty section and "Second" a
// filled one; "Appearance" has no items at all. Adding or renaming an entry changes the expected
// lists below, which name all 14 nodes.
constexpr std::string_view ToolsModel = R"({
  "key": "QVHealFeatureModel", "featureCategory": "QVCategoryTools", "hasMaskMode": true,
  "categories": [
    {"key": "Tools", "helpTopic": "QVHelpTopicMask", "items": [
      {"key": "Modes", "type": "QVFeatureItemCollection", "isOneOfManyCollection": true, "items": [
        {"key": "Heal", "type": "QVFeatureSelectableItem", "value": 1},
        {"key": "Patch", "type": "QVFeatureSelectableItem", "value": {"type": "QVHelpTopic", "name": "QVHelpTopicPatchWidget"}},
        {"key": "Clone", "type": "QVFeatureSelectableItem"}]},
      {"key": "Size", "type": "QVFeatureValueItem", "targetObjectValueKeyPath": "size"},
      {"key": "Plain"},
      {"key": "Switch", "type": "QVFeatureToggleItem"},
      {"key": "Loose", "type": "QVFeatureToggleItem", "allowsDeselection": true}]},
    {"key": "Sections", "type": "QVFeatureItemMultiCollection", "items": [
      {"key": "First", "type": "QVFeatureItemCollection", "items": []},
      {"key": "Second", "type": "QVFeatureItemCollection",
       "items": [{"key": "Deep", "type": "QVFeatureSelectableItem", "value": "deep"}]}]},
    {"key": "Appearance", "appearance": "QVFeatureItemCollectionAppearanceDrawer", "headerBackgroundColor": "#2F2F33"}
  ]})";

// ---------------------------------------------------------------------------------------------
// Feature model

TEST(QVFeatureModelTest, LoadsAndFindsItemsByKeyPath) {
    auto model = loaded(ToolsModel);
    EXPECT_EQ(model->key(), "QVHealFeatureModel");
    EXPECT_EQ(model->featureCategory()->value(), QVCategoryTools);
    EXPECT_TRUE(model->hasMaskMode());
    // A flag the model does not write reads as false.
    EXPECT_FALSE(model->hasFlatten());
    // The model has no "title", so its key stands in.
    EXPECT_EQ(model->title(), "QVHealFeatureModel");

    struct Case {
        const char* keyPath;
        const char* foundKeyPath;  // null: nothing found
    };
    // A path finds something only if each of its parts does. The last part of "Tools." is empty
    // and matches nothing, so the result is null and not the "Tools" category.
    const Case cases[] = {
        {"Tools", "Tools"},
        {"Tools.Modes", "Tools.Modes"},
        {"Tools.Modes.Patch", "Tools.Modes.Patch"},
        {"Tools.Size.Heal", nullptr},  // "Size" is no collection
        {"Tools.Missing", nullptr},
        {"Nothing", nullptr},
        {"", nullptr},
        {"Tools.", nullptr},
        {"Sections.Second.Deep", "Sections.Second.Deep"},
    };
    for (const auto& c : cases) {
        auto found = model->itemForKeyPath(c.keyPath);
        if (!c.foundKeyPath) {
            EXPECT_EQ(found, nullptr) << c.keyPath;
        } else {
            // Must be an ASSERT: it leaves the test on null, before the lines below use the
            // pointer.
            ASSERT_NE(found, nullptr) << c.keyPath;
            EXPECT_EQ(found->keyPath(), c.foundKeyPath);
            // The way up from an item ends at the model that holds it, however deep the item lies.
            EXPECT_EQ(found->feature(), model);
        }
    }
    // The subscript of a model takes a whole key path and must give the very same object, not just
    // an equal one.
    EXPECT_EQ((*model)["Tools.Modes"], model->itemForKeyPath("Tools.Modes"));
}

TEST(QVFeatureModelTest, EnumerationIsDepthFirstAndStops) {
    auto model = loaded(ToolsModel);
    // A container comes before its contents, and its contents before its next sibling:
    // "Tools.Modes.Clone" precedes "Tools.Size".
    const std::vector<std::string> expected = {
        "Tools",          "Tools.Modes",     "Tools.Modes.Heal",     "Tools.Modes.Patch", "Tools.Modes.Clone",
        "Tools.Size",     "Tools.Plain",     "Tools.Switch",         "Tools.Loose",       "Sections",
        "Sections.First", "Sections.Second", "Sections.Second.Deep", "Appearance"};
    EXPECT_EQ(keyPathsOf(*model), expected);

    std::vector<std::string> visited;
    model->enumerateItemsWithBlock([&](const QVFeatureItemPtr& it, bool& stop) {
        visited.push_back(it->keyPath());
        // The flag is looked at before going down into the item just visited. "Tools" has eight
        // nodes below it, and none of them may be reported once it is set.
        stop = it->key() == "Tools";
    });
    EXPECT_EQ(visited, std::vector<std::string>{"Tools"});
    // A missing block is a caller's mistake and throws, where quietly visiting nothing would hide
    // it.
    EXPECT_THROW(model->enumerateItemsWithBlock(nullptr), MVInvalidArgumentException);
}

TEST(QVFeatureModelTest, LaterOfTwoEqualCategoryKeysIsFound) {
    auto model = loaded(R"({"key": "K", "categories": [
        {"key": "Same", "items": [{"key": "A"}]}, {"key": "Same", "items": [{"key": "B"}]}]})");
    // Lookup by key sees just the later "Same", but enumeration still goes through both: two
    // categories with one item each make the 4 paths counted below.
    EXPECT_NE(model->itemForKeyPath("Same.B"), nullptr);
    EXPECT_EQ(model->itemForKeyPath("Same.A"), nullptr);
    EXPECT_EQ(keyPathsOf(*model).size(), 4u);
}

// Every failure is an error of code 5 or 6 that names the file, the entry and the key path.
TEST(QVFeatureModelTest, BadModelsAreErrorsNamingThePlace) {
    // The message and the place are fragments to be found in the full text, so wording around them
    // may change without breaking a case.
    struct Case {
        const char* model;
        long code;
        const char* message;
        const char* place;
    };
    // A place holds the position in the file and, where keys are known, the key path as well: the
    // second item of the first category is "categories[0].items[1]" and "C.B". An entry without a
    // key can only be placed by "at categories". An unknown class such as NSObject is reported as
    // "(null)", a known one of the wrong kind by its name. The colour case gives an empty message
    // fragment, so only its code and place are checked.
    const Case cases[] = {
        {R"({"categories": []})", QVErrorCodeInvalidData, "Feature model must specify a key", "Test.plist"},
        {R"({"key": "K", "categories": [{"type": "QVFeatureValueItem", "key": "V"}]})", QVErrorCodeInvalidType,
         "Given object class QVFeatureValueItem (type: QVFeatureValueItem), must be a subclass of "
         "QVFeatureItemCollection",
         "at categories[0] (key path V)"},
        {R"({"key": "K", "categories": [{"items": []}]})", QVErrorCodeInvalidType, "is lacking a key property",
         "at categories"},
        {R"({"key": "K", "categories": [{"key": "C", "items": [{"key": "A"}, {"key": "B", "type": "NSObject"}]}]})",
         QVErrorCodeInvalidType, "Given object class (null) (type: NSObject), must be a subclass of QVFeatureItem",
         "at categories[0].items[1] (key path C.B)"},
        {R"({"key": "K", "categories": [{"key": "C", "items": [{"key": "A", "type": "QVFeature"}]}]})",
         QVErrorCodeInvalidType, "must be a subclass of QVFeatureItem", "(key path C.A)"},
        {R"({"key": "K", "categories": [{"key": "M", "type": "QVFeatureItemMultiCollection", "items": [{"key": "P"}]}]})",
         QVErrorCodeInvalidType, "Items contain an item of invalid type for this collection", "(key path M"},
        {R"({"key": "K", "categories": [{"key": "M", "type": "QVFeatureItemMultiCollection",
             "items": [{"key": "N", "type": "QVFeatureItemMultiCollection"}]}]})",
         QVErrorCodeInvalidType, "Items contain an item of invalid type for this collection", "categories[0].items"},
        {R"({"key": "K", "categories": [{"key": "C", "helpTopic": "QVHelpTopicNone"}]})", QVErrorCodeInvalidData,
         "QVHelpTopicNone", "at categories[0].helpTopic (key path C)"},
        {R"({"key": "K", "featureCategory": "QVCategoryNowhere"})", QVErrorCodeInvalidData, "QVCategoryNowhere",
         "at featureCategory"},
        {R"({"key": "K", "hasFlatten": "yes"})", QVErrorCodeInvalidData, "hasFlatten", "at hasFlatten"},
        {R"({"key": "K", "categories": {"key": "C"}})", QVErrorCodeInvalidType, "Categories are written as an array",
         "at categories"},
        {R"({"key": "K", "categories": [{"key": "C", "items": [{"key": "S", "type": "QVFeatureSelectableItem",
             "value": {"type": "QVNoSuchClass"}}]}]})",
         QVErrorCodeInvalidType, "Trying to deserialize a non-existing class: QVNoSuchClass", "(key path C.S)"},
        {R"({"key": "K", "categories": [{"key": "C", "items": [{"key": "S", "type": "QVFeatureSelectableItem",
             "value": {"type": "QVLocalizationTables"}}]}]})",
         QVErrorCodeInvalidType, "Trying to deserialize a non-serializable class: QVLocalizationTables", "C.S"},
        {R"({"key": "K", "categories": [{"key": "C", "items": [{"key": "S", "type": "QVFeatureSelectableItem",
             "value": {"type": "QVHelpTopic", "name": "Nope"}}]}]})",
         QVErrorCodeInvalidData, "Nope", "C.S"},
        {R"({"key": "K", "categories": [{"key": "C", "headerBackgroundColor": "#12G"}]})", QVErrorCodeInvalidData, "",
         "at categories[0].headerBackgroundColor"},
        {R"({"key": "K", "categories": [{"key": "C", "dataProvider": {"itemKey": "x"}}]})", QVErrorCodeInvalidType,
         "Data provider must specify a type", "at categories[0].dataProvider (key path C)"},
        {R"({"key": "K", "categories": [{"key": "C", "dataProvider": {"type": "QVFeatureModelDataProvider"}}]})",
         QVErrorCodeInvalidType, "Data provider is of invalid type: QVFeatureModelDataProvider", "C"},
        {R"({"key": "K", "categories": [{"key": "C", "dataProvider": {"type": "QVFeatureModelPresetsProvider"}}]})",
         QVErrorCodeInvalidType, "works only on QVFeaturePresetsCategory objects, got: ",
         "at categories[0].dataProvider (key path C)"},
        {R"({"key": "K", "categories": [{"key": "C", "dataProvider": {"type": "QVFeatureItem"}}]})",
         QVErrorCodeInvalidType, "Data provider is of invalid type: QVFeatureItem", "C"},
        {R"({"key": "K", "categories": [{"key": "C", "dataProvider": {"type": "QVTestItemProvider", "fails": "no"}}]})",
         QVErrorCodeInvalidData, "fails", "dataProvider"},
        {R"([1, 2])", QVErrorCodeInvalidType, "The root of a feature model must be a dictionary", "Test.plist"},
    };
    for (const auto& c : cases) {
        auto made = feature(c.model);
        // The error may be read only when the load has failed, so a model that loads against
        // expectation ends the test here.
        ASSERT_FALSE(made.ok()) << c.model;
        const std::string message = made.error().localizedDescription();
        EXPECT_EQ(made.error().domain(), QVErrorDomain);
        EXPECT_EQ(made.error().code(), c.code) << message;
        // An empty fragment is found at position 0 of any text, so such a case passes this line
        // whatever the message says.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find(c.place), std::string::npos) << message;
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the file name and does not merely contain it.
        EXPECT_EQ(message.rfind("Test.plist", 0), 0u) << message;
    }
}

TEST(QVFeatureModelTest, ProcessorClassOnlyFromTheProgram) {
    // The class is looked up among the registered ones, so this needs MVAdjustProcessor to be
    // registered by setUp.
    auto model = loaded(R"({"key": "K", "featureProcessorClass": "MVAdjustProcessor"})");
    ASSERT_NE(model->featureProcessorClass(), nullptr);
    EXPECT_EQ(model->featureProcessorClass()->name(), "MVAdjustProcessor");
    // No such class, or a class that is no processor: no class.
    EXPECT_EQ(loaded(R"({"key": "K", "featureProcessorClass": "QVNoProcessor"})")->featureProcessorClass(), nullptr);
    // QVFeatureItem is registered, so it is refused for its kind and not for being unknown. The
    // model still loads in both cases, since loaded would throw otherwise; an unknown item type,
    // by contrast, fails the whole load.
    EXPECT_EQ(loaded(R"({"key": "K", "featureProcessorClass": "QVFeatureItem"})")->featureProcessorClass(), nullptr);
}

TEST(QVFeatureModelTest, MainModelsPhotosCategoryIsExactlyThePhotosClass) {
    // The screen builds its photo drawer only over a category of exactly this class.
    auto model = QVFeature::loadFeatureNamed("QVMainFeature");
    ASSERT_TRUE(model.ok()) << model.error().localizedDescription();
    auto photos = (*model)->itemForKeyPath("Photos");
    ASSERT_NE(photos, nullptr);
    // Compares the addresses of the class objects. A dynamic cast would also accept a subclass,
    // for which the drawer would not be built.
    EXPECT_EQ(&photos->objectClass(), &QVFeaturePhotosCategory::staticClass());
}

TEST(QVFeatureModelTest, FileLoadingReportsFileErrors) {
    qvtest::TemporaryDirectory dir;
    // The list breaks off inside the dictionary. The stream is a temporary that closes at the end
    // of this statement, so the text is on disk before the load below.
    std::ofstream(dir.path() / "Broken.plist") << "<plist><dict><key>key</key>";
    auto broken = QVFeature::loadFeatureFromPlist(dir.path() / "Broken.plist");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().localizedDescription().find("Failed to load feature model from file"), std::string::npos);
    // A file that is not there gives an error result like a broken one, not an exception, and so
    // does an unknown name.
    EXPECT_FALSE(QVFeature::loadFeatureFromPlist(dir.path() / "Missing.plist").ok());
    EXPECT_FALSE(QVFeature::loadFeatureNamed("QVNoSuchFeatureModel").ok());
}

// ---------------------------------------------------------------------------------------------
// Items

TEST(QVFeatureItemTest, ClassesDefaultsAndTypedValues) {
    // The casts below check the class that the loader chose for each "type"; a wrong class gives
    // null.
    auto model = loaded(ToolsModel);
    auto size = std::dynamic_pointer_cast<QVFeatureValueItem>(model->itemForKeyPath("Tools.Size"));
    ASSERT_NE(size, nullptr);
    // The model writes no topic for "Size", so this one is the default of its class.
    EXPECT_EQ(size->helpTopic()->value(), QVHelpTopicTool);
    EXPECT_EQ(size->targetObjectValueKeyPath(), "size");
    // No topic of its own: the category's.
    EXPECT_EQ(model->itemForKeyPath("Tools.Plain")->inheritedHelpTopic()->value(), QVHelpTopicMask);
    // Neither "First" nor "Sections" above it has a topic, so the search upwards ends with an
    // empty optional.
    EXPECT_FALSE(model->itemForKeyPath("Sections.First")->inheritedHelpTopic());

    auto toggle = std::dynamic_pointer_cast<QVFeatureToggleItem>(model->itemForKeyPath("Tools.Switch"));
    ASSERT_NE(toggle, nullptr);
    // Toggles refuse deselection unless the model allows it, while a selectable item, checked
    // further down, allows it by default.
    EXPECT_FALSE(toggle->allowsDeselection());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<QVFeatureToggleItem>(model->itemForKeyPath("Tools.Loose"))->allowsDeselection());

    auto heal = std::dynamic_pointer_cast<QVFeatureSelectableItem>(model->itemForKeyPath("Tools.Modes.Heal"));
    auto patch = std::dynamic_pointer_cast<QVFeatureSelectableItem>(model->itemForKeyPath("Tools.Modes.Patch"));
    // A bare number is kept as it is. The dictionary of "Patch" names a "type" and is therefore
    // turned into a struct value, which is compared on the next line.
    EXPECT_EQ(heal->value(), pf::Value(1));
    EXPECT_EQ(patch->value(), pf::Value::fromStruct(QVHelpTopic(QVHelpTopicPatchWidget)));
    EXPECT_TRUE(heal->allowsDeselection());

    auto color = std::make_shared<QVFeatureColorItem>();
    EXPECT_TRUE(color->nonAdjustable());
    EXPECT_EQ(color->helpTopic()->value(), QVHelpTopicColorPicker);

    auto appearance = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Appearance"));
    // The model writes the full name of the constant as a string, and reading gives the constant
    // itself.
    EXPECT_EQ(appearance->appearance().value(), QVFeatureItemCollectionAppearanceDrawer);
    ASSERT_TRUE(appearance->headerBackgroundColor());
    // The channels run from 0 to 1: 0x2F is 47, and 47 / 255 is about 0.184. The tolerance allows
    // for rounding in the stored channel.
    EXPECT_NEAR(appearance->headerBackgroundColor()->red, 0x2F / 255.0, 1e-6);
    // A collection built without an appearance starts with the one for tools.
    EXPECT_EQ(collection("C")->appearance().value(), QVFeatureItemCollectionAppearanceTools);
}

TEST(QVFeatureItemTest, TitlesFallBackToKeyAndFeaturesTable) {
    qvtest::TemporaryDirectory dir;
    // Localized tables are looked for in a folder per language, so the temporary directory has to
    // be laid out like a bundle.
    std::filesystem::create_directories(dir.path() / "en.lproj");
    std::ofstream(dir.path() / "en.lproj" / "LocalizableFeatures.strings") << "\"Modes\" = \"Modi\";\n";
    // The default injector hands out shared tables, so the replacement is visible outside this
    // test too. The old table is kept here to be put back at the end.
    auto tables = pf::Injector::defaultInjector()->get<QVLocalizationTables>();
    auto previous = tables->featuresTable();
    // This table holds a single entry, "Modes", so a key is either that one or has no translation.
    tables->setFeaturesTable(
        std::make_shared<QVLocalizationTable>(*pf::Bundle::atPath(dir.path()), "LocalizableFeatures"));

    auto modes = item("Modes");
    // title never looks in the table; just localizedTitle does.
    EXPECT_EQ(modes->title(), "Modes");
    EXPECT_EQ(modes->localizedTitle(), "Modi");
    auto other = item("Other");
    // Without an entry in the table, the text that was looked up is shown itself.
    EXPECT_EQ(other->localizedTitle(), "Other");
    auto titled = item("Key");
    titled->setTitle(std::string("Modes"));
    // The lookup goes by the title when there is one, and by the key otherwise. This item's own
    // key is "Key", which the table lacks, so "Modi" can only come from its title.
    EXPECT_EQ(titled->localizedTitle(), "Modi");
    // Reached even when a check above fails, since EXPECT does not leave the test. An ASSERT added
    // above would skip this line and leave the temporary table in use.
    tables->setFeaturesTable(previous);
}

TEST(QVFeatureItemTest, KeyPathAndVisualContainerFollowTheTree) {
    auto model = loaded(ToolsModel);
    auto deep = model->itemForKeyPath("Sections.Second.Deep");
    auto sections = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Sections"));
    // The item lies directly in "Second", but a section of a multi-collection is not a visual
    // container, so the answer is one level higher. In a plain collection, as on the next line, it
    // is the direct parent.
    EXPECT_EQ(deep->visualContainerItem(), sections);
    EXPECT_EQ(model->itemForKeyPath("Tools.Modes.Heal")->visualContainerItem(), model->itemForKeyPath("Tools.Modes"));
    // A category has only the model above it, and the model is not an item.
    EXPECT_EQ(model->itemForKeyPath("Tools")->visualContainerItem(), nullptr);

    auto second = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Sections.Second"));
    // The test still holds a pointer to the item, so it lives on outside the tree. Its path
    // shrinks from "Sections.Second.Deep" to its own key, and both ways up give null.
    second->removeItem(deep);
    EXPECT_EQ(deep->keyPath(), "Deep");
    EXPECT_EQ(deep->superitem(), nullptr);
    EXPECT_EQ(deep->feature(), nullptr);
}

TEST(QVFeatureItemTest, DisablingAContainerDisablesAndAnnouncesEverythingItShows) {
    auto model = loaded(ToolsModel);
    auto sections = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Sections"));
    auto deep = model->itemForKeyPath("Sections.Second.Deep");
    auto second = model->itemForKeyPath("Sections.Second");
    // The watched items lie one and two levels below the one that is switched, so the counts show
    // whether a change travels down and whether any level hears it twice.
    int deepChanges = 0, secondChanges = 0;
    std::vector<bool> seen;
    auto o1 = deep->observe("isDisabled", pf::ObservingOptions::New, [&](const pf::KeyValueChange& change) {
        ++deepChanges;
        seen.push_back(change.newValue.boolValue());
    });
    auto o2 =
        second->observe("isDisabled", pf::ObservingOptions::None, [&](const pf::KeyValueChange&) { ++secondChanges; });
    // The flag is set only on the outermost collection. The items below work out isDisabled from
    // their containers as well as from their own flag, so their observers must be told although
    // nothing is stored in them.
    sections->setIsDisabled(true);
    EXPECT_TRUE(deep->isDisabled());
    // The item's own flag stays untouched. That is why enabling the container again is enough to
    // enable the item.
    EXPECT_FALSE(deep->ownIsDisabled());
    EXPECT_EQ(deepChanges, 1);
    EXPECT_EQ(secondChanges, 1);
    // The new value sent to the observer is the effective one, true, even though the item's own
    // flag is still false.
    EXPECT_EQ(seen, std::vector<bool>{true});
    sections->setIsDisabled(false);
    EXPECT_FALSE(deep->isDisabled());
    // Enabling is announced as well: one change for each of the two switches.
    EXPECT_EQ(deepChanges, 2);
    // An own flag holds whatever the container does.
    deep->setIsDisabled(true);
    EXPECT_TRUE(deep->isDisabled());
    // This item is in another category, so nothing done to "Sections" reaches it.
    EXPECT_FALSE(model->itemForKeyPath("Tools.Size")->isDisabled());
}

TEST(QVFeatureItemTest, VolatileItemsAndEditingRights) {
    auto a = item("A"), b = item("B"), c = item("C");
    b->setIsVolatile(true);
    // The remaining items keep their order.
    EXPECT_EQ(QVFeatureItem::nonVolatileItemsInArray({a, b, c}), (std::vector<QVFeatureItemPtr>{a, c}));
    EXPECT_TRUE(QVFeatureItem::nonVolatileItemsInArray({}).empty());
    EXPECT_TRUE(QVFeatureItem::nonVolatileItemsInArray({b}).empty());
    auto plain = collection("P", {a, b});
    EXPECT_EQ(plain->volatileItems(), std::vector<QVFeatureItemPtr>{b});
    // Volatile items are shown but left out of what is stored, so volatileItems and
    // itemsForStorage split the collection between them.
    EXPECT_EQ(plain->itemsForStorage(), std::vector<QVFeatureItemPtr>{a});
    // An item has no editing rights of its own; they come from the collection it is in. This
    // collection does not offer editing, and an item in no collection has no rights either.
    EXPECT_FALSE(a->isEditable());
    EXPECT_FALSE(a->isDeletable());
    EXPECT_FALSE(item("free")->isEditable());

    auto deleting = std::make_shared<QVTestDeletingCollection>();
    deleting->addItem(c);
    EXPECT_TRUE(deleting->supportsItemEditing());
    EXPECT_TRUE(deleting->supportsItemDeletion());
    EXPECT_FALSE(deleting->supportsItemInsertion());
    EXPECT_FALSE(deleting->supportsItemReordering());
    // Being able to delete is already enough for the item to count as editable. It cannot be
    // moved, because its collection does not support reordering.
    EXPECT_TRUE(c->isEditable());
    EXPECT_TRUE(c->isDeletable());
    EXPECT_FALSE(c->isMoveable());
}

TEST(QVFeatureItemTest, EqualityByFieldsNotByPlace) {
    auto a = item("A"), b = item("A");
    EXPECT_TRUE(a->isEqual(*b));
    // Now one item has a superitem and the other has none, and they must still be equal. The
    // collection is kept in a variable so that it is alive during the comparison.
    auto holder = collection("H", {a});
    EXPECT_TRUE(a->isEqual(*b));
    b->setPresentableValue(std::string("50%"));
    // The presentable value takes part in the comparison, unlike the place in the tree.
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_FALSE(item("A")->isEqual(*std::make_shared<QVFeatureValueItem>()));
}

// ---------------------------------------------------------------------------------------------
// Collections

TEST(QVFeatureItemCollectionTest, OwnershipAndTheChecksOfAddingAndReplacing) {
    auto first = collection("First"), second = collection("Second");
    auto a = item("A");
    first->addItem(a);
    EXPECT_EQ(a->superitem(), first);
    // Written as a try block because the message is checked too, which EXPECT_THROW cannot do.
    try {
        second->addItem(a);
        FAIL() << "an item was added to a second collection";
    } catch (const MVInvalidArgumentException& e) {
        // Only the start of the collection's description is compared; what follows it is left
        // open.
        EXPECT_NE(
            std::string(e.what()).find("Item A is already attached to some other collection <QVFeatureItemCollection"),
            std::string::npos)
            << e.what();
    }
    // Moving an item takes two steps: it has to leave its old collection before another will
    // accept it.
    first->removeItem(a);
    second->addItem(a);
    EXPECT_EQ(a->superitem(), second);

    // Replacing checks as adding does: an item held elsewhere, or of a class the collection
    // refuses, stays out.
    auto b = item("B");
    first->addItem(b);
    EXPECT_THROW(first->replaceItemsAtIndices(pf::IndexSet(0), {a}), MVInvalidArgumentException);
    // The refusal must come before any change: the old item is still in its place, and the refused
    // one still belongs to its own collection.
    EXPECT_EQ(first->items(), std::vector<QVFeatureItemPtr>{b});
    EXPECT_EQ(a->superitem(), second);
    auto multi = std::make_shared<QVFeatureItemMultiCollection>();
    // Puts something at index 0, so that the replacement below is refused for the item's class and
    // not for an index out of range.
    multi->addItem(collection("S"));
    EXPECT_THROW(multi->replaceItemsAtIndices(pf::IndexSet(0), {item("plain")}), MVInvalidArgumentException);
    EXPECT_THROW(multi->addItem(item("plain")), MVInvalidArgumentException);
    // Sections are collections, but a multi-collection may not itself be a section, so the nesting
    // stops at one level.
    EXPECT_THROW(multi->addItem(std::make_shared<QVFeatureItemMultiCollection>()), MVInvalidArgumentException);
    // Putting an item back in its own place is allowed; a free item takes the place.
    first->replaceItemsAtIndices(pf::IndexSet(0), {b});
    auto c = item("C");
    first->replaceItemsAtIndices(pf::IndexSet(0), {c});
    EXPECT_EQ(first->items(), std::vector<QVFeatureItemPtr>{c});
    // The item that was replaced is released and could be added elsewhere.
    EXPECT_EQ(b->superitem(), nullptr);
    EXPECT_EQ(c->superitem(), first);
}

TEST(QVFeatureItemCollectionTest, EveryMutationIsOneSettingChange) {
    // "A" is held before the observer is added and so causes no entry in the list of sizes.
    auto holder = collection("H", {item("A")});
    std::vector<std::size_t> sizes;
    auto observation = holder->observe("items", pf::ObservingOptions::New, [&](const pf::KeyValueChange& change) {
        // Observers get the whole new array each time, not the inserted or removed part, so the
        // size of the new value is the size of the collection.
        EXPECT_EQ(change.kind, pf::KeyValueChange::Kind::Setting);
        sizes.push_back(change.newValue.size());
    });
    holder->addItem(item("B"));
    // The indices are places in the finished array: [A, B] with X at 0 and Y at 2 becomes [X, A,
    // Y, B]. Two items go in, but only one change is sent.
    holder->insertItems({item("X"), item("Y")}, pf::IndexSet{0, 2});
    EXPECT_EQ(holder->items()[0]->key(), "X");
    EXPECT_EQ(holder->items()[2]->key(), "Y");
    holder->removeItemsAtIndices(pf::IndexSet(0));
    holder->removeItem(item("nowhere"));  // nothing held: no change
    holder->removeItem(item("A"));        // equal, not identical: removed
    // The contents go from [A, B] to [X, A, Y, B], then [A, Y, B], then [Y, B]. The attempt to
    // remove "nowhere" sends nothing; a notice without a change would show up here as a second 3.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 4, 3, 2}));
    // The removed item was given as an equal copy, so this shows that the held one has really
    // gone.
    EXPECT_EQ((*holder)["A"], nullptr);
    EXPECT_EQ((*holder)["Y"]->key(), "Y");
}

TEST(QVFeatureItemCollectionTest, RemovingByIdentityLeavesEqualItems) {
    // The two are equal in every field, so only their addresses tell them apart.
    auto a1 = item("A"), a2 = item("A");
    auto holder = collection("H", {a1, a2});
    // removeItem goes by equality and could not be told which of the two to take; this call can.
    holder->removeItemIdenticalTo(a2);
    // The vectors compare pointers, so this proves that the first object stayed and not just some
    // item with the key "A".
    EXPECT_EQ(holder->items(), std::vector<QVFeatureItemPtr>{a1});
    EXPECT_EQ(a2->superitem(), nullptr);
    EXPECT_EQ(a1->superitem(), holder);
}

TEST(QVFeatureItemCollectionTest, SelectableItemsByValue) {
    auto model = loaded(ToolsModel);
    auto modes = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Tools.Modes"));
    EXPECT_EQ(modes->selectableItemWithValue(pf::Value(1))->key(), "Heal");
    // An empty value is a valid search: it finds the item for which the model writes no value.
    EXPECT_EQ(modes->selectableItemWithValue(pf::Value())->key(), "Clone");
    EXPECT_EQ(modes->selectableItemWithValue(pf::Value(7)), nullptr);
    auto sections = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Sections"));
    // A multi-collection does look into its sections, so the item one level down is found.
    EXPECT_EQ(sections->selectableItemWithValue(pf::Value("deep"))->key(), "Deep");
    // Nested collections are not searched by a plain collection.
    auto tools = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Tools"));
    EXPECT_EQ(tools->selectableItemWithValue(pf::Value(1)), nullptr);
}

TEST(QVFeatureItemCollectionTest, EnumerationBelowACollection) {
    auto model = loaded(ToolsModel);
    auto sections = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Sections"));
    std::vector<std::string> keys;
    sections->enumerateItemsWithBlock([&](const QVFeatureItemPtr& it, bool&) { keys.push_back(it->key()); });
    // The collection itself is not reported, only what lies below it.
    EXPECT_EQ(keys, (std::vector<std::string>{"First", "Second", "Deep"}));
    keys.clear();
    sections->enumerateItemsWithBlock([&](const QVFeatureItemPtr& it, bool& stop) {
        keys.push_back(it->key());
        stop = it->key() == "Second";
    });
    // Stopping at "Second" also keeps its contents from being visited, as in the enumeration of a
    // whole model.
    EXPECT_EQ(keys, (std::vector<std::string>{"First", "Second"}));
}

// ---------------------------------------------------------------------------------------------
// Data providers and the mask category

TEST(QVFeatureModelDataProviderTest, ProvidersFillCollectionsAndReportErrors) {
    // The second provider fails, yet the model has to load: a provider's error goes to the log and
    // costs only its own category its items. An error in the provider's dictionary, by contrast,
    // fails the load.
    auto model = loaded(R"({"key": "K", "categories": [
        {"key": "Album", "dataProvider": {"type": "QVTestItemProvider", "itemKey": "Photo"}},
        {"key": "Broken", "dataProvider": {"type": "QVTestItemProvider", "fails": true}}]})");
    auto album = std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("Album"));
    EXPECT_NE(model->itemForKeyPath("Album.Photo"), nullptr);
    EXPECT_EQ(album->dataProvider()->attachedCollection(), album);
    EXPECT_TRUE(CapturingLogTarget::registered().contains("The items of Broken cannot be shown"));
    // The log names the category concerned, so this shows that the working provider caused no
    // message.
    EXPECT_FALSE(CapturingLogTarget::registered().contains("The items of Album cannot be shown"));

    // A second provider is refused.
    EXPECT_THROW(album->setDataProvider(std::make_shared<QVTestItemProvider>()), MVInternalInconsistencyException);

    auto provider = std::make_shared<QVTestItemProvider>();
    // With no error the caller may go on. The return value tells it whether to stop, not whether
    // anybody was told.
    EXPECT_FALSE(provider->handleError(std::nullopt));
    EXPECT_TRUE(provider->handleError(pf::Error(QVErrorDomain, 1, "x")));  // no block: still stops
    int heard = 0;
    provider->setErrorBlock([&](const pf::Error&) { ++heard; });
    EXPECT_TRUE(provider->handleError(pf::Error(QVErrorDomain, 1, "x")));
    // Only the call after the block was set is heard; the earlier error is not kept and sent
    // later.
    EXPECT_EQ(heard, 1);

    // Attached once while its collection lives; free again when it has gone.
    {
        // This variable alone keeps the collection alive, and the closing brace ends its life. The
        // provider must not hold it strongly, or it would never become free for another one.
        auto gone = collection("Gone");
        provider->attachToItemCollection(gone, nullptr);
        EXPECT_THROW(provider->attachToItemCollection(collection("Other"), nullptr), MVInternalInconsistencyException);
    }
    auto fresh = collection("Fresh");
    // The same provider that threw inside the block is accepted here, because the collection it
    // was attached to no longer exists.
    provider->attachToItemCollection(fresh, nullptr);
    EXPECT_EQ(provider->attachedCollection(), fresh);

    // The base class is abstract.
    auto base = std::make_shared<QVFeatureModelDataProvider>();
    // Abstract only at run time: the object can be made, and it is the call to attach that throws.
    // That is also why naming this class in a model has to be refused by the loader.
    EXPECT_THROW(base->attachToItemCollection(collection("C"), nullptr), MVInternalInconsistencyException);
}

TEST(QVFeatureMaskCategoryTest, SharedModelAndTheKeysWrittenBesideIt) {
    // Can fail like any load, so the result is checked before it is opened below.
    auto shared = QVFeatureMaskCategory::maskCategory();
    ASSERT_TRUE(shared.ok()) << shared.error().localizedDescription();
    EXPECT_EQ((*shared)->key(), "Mask");
    EXPECT_NE((**shared)["Wipe"], nullptr);
    EXPECT_NE((**shared)["Apply"], nullptr);
    EXPECT_EQ((**shared)["Wipe"]->superitem(), *shared);

    // The first entry writes only its type; its key, title and items come from the shared
    // category. The second one shows that keys written beside the type win over the shared ones.
    auto model = loaded(R"({"key": "K", "categories": [
        {"type": "QVFeatureMaskCategory"},
        {"type": "QVFeatureMaskCategory", "key": "Other", "title": "Brush Mask"}]})");
    auto mask = std::dynamic_pointer_cast<QVFeatureMaskCategory>(model->itemForKeyPath("Mask"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->title(), (*shared)->title());
    EXPECT_EQ(mask->appearance(), (*shared)->appearance());
    EXPECT_EQ(mask->isOneOfManyCollection(), (*shared)->isOneOfManyCollection());
    // Leads to this model and not to the shared category, so a model with a mask category has
    // items of its own. An item can have only one superitem, so sharing them would not work.
    EXPECT_EQ(model->itemForKeyPath("Mask.Wipe")->feature(), model);
    // The items sit below the key written in the model, so the same content can appear twice in
    // one model under different keys.
    EXPECT_EQ(model->itemForKeyPath("Other.Apply")->keyPath(), "Other.Apply");
    EXPECT_EQ(model->itemForKeyPath("Other")->title(), "Brush Mask");
    EXPECT_EQ(model->itemForKeyPath("Other")->localizedTitle(), "Brush Mask");
}

// ---------------------------------------------------------------------------------------------
// The authored property lists, read by Python's plistlib as an independent reader: every file
// must be a dictionary with a key whose categories and items all carry keys, name only known
// classes and enumeration fields, and give the same item tree that the loader builds.

constexpr const char* AuthoredScript = R"PY(
import sys, plistlib, os
res = sys.argv[1]
items = {'QVFeatureItem', 'QVFeatureActionItem', 'QVFeatureValueItem', 'QVFeatureSelectableItem',
         'QVFeatureToggleItem', 'QVFeatureColorItem'}
colls = {'QVFeatureItemCollection', 'QVFeatureItemMultiCollection', 'QVFeatureBrushControlItemCollection',
         'QVFeatureMaskCategory', 'QVFeaturePresetsCategory', 'QVFeaturePresetCollection', 'QVFeaturePhotosCategory'}
presetItems = {'QVFeaturePresetItem'}
enums = {'helpTopic': 'QVHelpTopic', 'appearance': 'QVFeatureItemCollectionAppearance', 'featureCategory': 'QVCategory'}
with open(os.path.join(res, 'QVFeatureMaskCategory.plist'), 'rb') as f: mask = plistlib.load(f)
def check_enums(d, where):
    for k, e in enums.items():
        if k in d: assert isinstance(d[k], str) and d[k].startswith(e), where + ': ' + k
def walk(d, prefix, is_coll, out, where):
    assert isinstance(d, dict), where
    t = d.get('type')
    if t == 'QVFeatureMaskCategory':
        merged = dict(mask); merged.update({k: v for k, v in d.items() if k != 'type'}); d = merged
    assert t is None or t in items | colls | presetItems, where + ': unknown type %s' % t
    if is_coll: assert t is None or t in colls, where + ': category of type %s' % t
    key = d.get('key'); assert isinstance(key, str) and key, where + ': no key'
    check_enums(d, where)
    for flag in ('isOneOfManyCollection', 'nonAdjustable', 'tintImages', 'allowsDeselection', 'isDisabled'):
        if flag in d: assert isinstance(d[flag], bool), where + ': ' + flag
    path = prefix + '.' + key if prefix else key
    out.append(path)
    if t == 'QVFeaturePresetsCategory':
        # The presets provider regroups the listed presets: neutral, user (empty without a
        # store), built-in.
        for n, i in enumerate(d.get('items', [])):
            assert i.get('type') == 'QVFeaturePresetItem' and isinstance(i.get('inputModel', {}), dict), where
            assert 0 <= i.get('intensity', 1) <= 1, where
        if not d.get('disableNeutralPreset', False): out.extend([path + '.Neutral', path + '.Neutral.Neutral'])
        out.extend([path + '.User', path + '.Quarvel'])
        out.extend(path + '.Quarvel.' + i['key'] for i in d.get('items', []))
        return
    if t == 'QVFeatureItemMultiCollection':
        # Sections must name their class: without "type" an entry of "items" is a plain item.
        for i in d.get('items', []): assert i.get('type') == 'QVFeatureItemCollection', where
    for n, i in enumerate(d.get('items', [])): walk(i, path, False, out, where + '.items[%d]' % n)
for name in sorted(os.listdir(res)):
    if not name.endswith('.plist') or not name.startswith('QV'): continue
    if name == 'QVFeatureMaskCategory.plist': continue
    with open(os.path.join(res, name), 'rb') as f: root = plistlib.load(f)
    assert isinstance(root, dict) and isinstance(root.get('key'), str), name
    check_enums(root, name)
    out = []
    for n, c in enumerate(root.get('categories', [])): walk(c, '', True, out, name + ':categories[%d]' % n)
    # Keys may hold spaces ("Stroke Width"): the fields are separated by tabs.
    print(name[:-len('.plist')] + '\t' + '\t'.join(out))
)PY";

TEST(QVFeatureModelTest, AuthoredPropertyListsAgreeWithPython) {
    // Needed here because the files are loaded directly and not through the helpers that do this
    // on the way.
    setUp();
    qvtest::TemporaryDirectory dir;
    // The temporary stream closes with this statement, so the script is complete before Python
    // opens it.
    std::ofstream(dir.path() / "check.py") << AuthoredScript;
    const auto resources = qvtest::sourceDir() / "resources";
    // The quotes keep a path with spaces in one piece. Error output is joined to the normal output
    // so that a failed assertion of the script, which names the file and entry, ends up in the
    // message of this test.
    const std::string command =
        "python3 '" + (dir.path() / "check.py").string() + "' '" + resources.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // Called after the output has been read to its end. It waits for the script and gives its exit
    // status, which is not 0 when an assertion in it fails.
    const int status = ::pclose(pipe);
    // Both texts are required, so that a script that ran and found a bad file is not skipped but
    // goes on to the check below.
    if (status != 0 && out.find("No such file or directory") != std::string::npos &&
        out.find("python3") != std::string::npos)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    ASSERT_EQ(status, 0) << out;

    std::istringstream lines(out);
    std::string line;
    int files = 0;
    // Each line is one file: its name, then its key paths in the order of the visit, separated by
    // tabs.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        std::getline(fields, name, '\t');
        std::vector<std::string> expected;
        // A model without categories gives just its name and a tab. Nothing is left to read then,
        // so the expected list stays empty, as the loader's should be.
        for (std::string path; std::getline(fields, path, '\t');) expected.push_back(path);
        auto model = QVFeature::loadFeatureFromPlist(resources / (name + ".plist"));
        ASSERT_TRUE(model.ok()) << model.error().localizedDescription();
        // Compares the order as well as the contents, so a category or item read out of turn fails
        // too.
        EXPECT_EQ(keyPathsOf(**model), expected) << name;
        ++files;
    }
    // Without this the test would pass when the script finds no files, since the loop above would
    // then compare nothing.
    EXPECT_GE(files, 2);
}

}  // namespace QVFeatureModelTest
}  // namespace
