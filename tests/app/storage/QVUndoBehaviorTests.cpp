/*
 * Drives one undo behaviour with two fake providers and checks how their separate states merge
 * into shared stack items and come apart again. Undo and redo hand each provider its own part of
 * the item reached, or make the empty-item call when the item has no part for it. Merged keys join
 * provider name and key with "~", and the second test checks that format in both directions.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MVKit/MVException.h"
#include "app/storage/undo/QVUndoBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A provider whose state is one number; it answers nothing while `silent`.
class Counter : public QVUndoBehaviorProvider {
public:
    explicit Counter(std::string name) : name_(std::move(name)) {}
    std::string undoProviderName() const override { return name_; }
    // While this is false, undo first pushes the present state so that a redo can return to it;
    // once it is true for both providers, undo adds nothing.
    bool undoProviderAtInitialState(QVUndoBehavior&) override { return atInitialState; }
    std::optional<pf::Dictionary> provideItemForUndoBehavior(QVUndoBehavior&) override {
        if (silent) return std::nullopt;
        return pf::Dictionary{{"value", value}};
    }
    QVUndoStackTargets targetsForUndoBehavior(QVUndoBehavior&, const std::optional<pf::Dictionary>&) override {
        return {};
    }
    // An empty dictionary is recorded but leaves `value` alone, so restoring the initial item does
    // not reset the number.
    void undoBehaviorDidRetrieveItem(QVUndoBehavior&, const pf::Dictionary& item) override {
        retrieved.push_back(item);
        if (item.contains(pf::Value("value"))) value = static_cast<int>(item.get("value").intValue());
    }
    void undoBehaviorDidRetrieveEmptyItem(QVUndoBehavior&) override { ++empties; }

    int value = 0;
    bool atInitialState = false;
    bool silent = false;
    int empties = 0;
    std::vector<pf::Dictionary> retrieved;

private:
    std::string name_;
};

class QVUndoBehaviorTest : public ::testing::Test {
protected:
    void SetUp() override { pf::AppFolders::setRootOverride(root.path()); }
    void TearDown() override { pf::AppFolders::setRootOverride(std::nullopt); }
    qvtest::TemporaryDirectory root;
};

TEST_F(QVUndoBehaviorTest, ProvidersShareOneStackOfMergedItems) {
    auto brush = std::make_shared<Counter>("Brush");
    auto mask = std::make_shared<Counter>("Mask");
    std::optional<pf::Error> error;
    auto behavior = QVUndoBehavior::initWithUndoProvider(brush, error);
    ASSERT_FALSE(error.has_value());
    behavior->registerUndoProvider(mask);
    EXPECT_THROW(behavior->registerUndoProvider(std::make_shared<Counter>("Mask")), MVInvalidArgumentException);
    const fs::path folder = pf::AppFolders::documentsDirectory() / "FeatureUndoStack";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(behavior->undoStack()->excludeFromBackup());

    // Undo straight after creation: the current state is pushed, then the initial item restored.
    brush->value = 5;
    ASSERT_TRUE(behavior->undoState());
    ASSERT_FALSE(brush->retrieved.empty());
    EXPECT_TRUE(brush->retrieved.back().empty());
    // Mask was registered after the initial item was made, so that item has no part for it, while
    // Brush has an empty one.
    EXPECT_EQ(mask->empties, 1);
    EXPECT_TRUE(behavior->canRedo());
    // Redoing to that pushed state restores it and drops it again.
    ASSERT_TRUE(behavior->redoState());
    EXPECT_EQ(brush->value, 5);
    EXPECT_FALSE(behavior->canRedo());
    EXPECT_EQ(behavior->undoStack()->count(), 1u);

    // A flatten push stays after a redo reaches it; a silent provider gets an empty item.
    mask->silent = true;
    brush->value = 7;
    ASSERT_TRUE(behavior->pushState(true));
    EXPECT_EQ(behavior->undoStack()->peekCurrentItemWithoutImages().get("Brush~value"), pf::Value(7));
    brush->atInitialState = mask->atInitialState = true;
    brush->value = 1;
    ASSERT_TRUE(behavior->undoState());
    EXPECT_TRUE(brush->retrieved.back().empty());  // the initial item holds an empty part
    ASSERT_TRUE(behavior->redoState());
    EXPECT_EQ(brush->value, 7);
    // The three calls come from both undos to the initial item and from the redo to the item
    // pushed while Mask was silent. The first redo adds none, because its item held a value for
    // Mask.
    EXPECT_EQ(mask->empties, 3);
    EXPECT_EQ(behavior->undoStack()->count(), 2u);

    behavior.reset();
    EXPECT_FALSE(fs::exists(folder));  // the stack takes its folder with it
}

TEST_F(QVUndoBehaviorTest, MergedKeysSplitBackIntoTheirProviders) {
    const pf::Dictionary parts{{"A", pf::Value(pf::Dictionary{{"x", 1}, {"y", 2}})}, {"_ForFlatten", false}};
    const auto merged = QVUndoBehavior::flattenProviderDictionary(parts);
    EXPECT_EQ(merged, (pf::Dictionary{{"A~x", 1}, {"A~y", 2}, {"_ForFlatten", false}}));
    const auto split = QVUndoBehavior::providerNameToItemsFromAggregatedItem(merged);
    EXPECT_EQ(split.at("A"), (pf::Dictionary{{"x", 1}, {"y", 2}}));
    // A key without "~" becomes a name with no items, and its value is not carried over.
    EXPECT_TRUE(split.at("_ForFlatten").empty());
    // With "~" in the provider name the merged key would be "A~B~x", which has no single split
    // point; the reverse direction refuses such a key too.
    EXPECT_THROW(QVUndoBehavior::flattenProviderDictionary({{"A~B", pf::Value(pf::Dictionary{{"x", 1}})}}),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVUndoBehavior::providerNameToItemsFromAggregatedItem({{"A~B~C", 1}}),
                 MVInternalInconsistencyException);
}

}  // namespace
