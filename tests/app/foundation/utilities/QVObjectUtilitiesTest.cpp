/*
 * Checks helpers that reach an object's handlers and properties by names put together at run time.
 * Most of them tolerate a name the object lacks: a call is skipped, a result is nil, a predicate
 * answers no. Malformed input, such as a key that is not text, still throws. Hooks stands for an
 * object with optional handlers and records the calls it gets, while Outer and Inner form a small
 * model tree for listing key paths.
 */
#include "app/foundation/utilities/QVObjectUtilities.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "platform/runtime/Model.h"

namespace {

// Handlers are found by the selector strings registered in describe(), not by their C++ names:
// presentableValue answers to "brushPresentableValue:". A trailing colon marks a handler that
// takes an argument.
class Hooks : public pf::Object {
    PF_CLASS(Hooks, pf::Object)
public:
    PF_PROPERTY(bool, enabled, Enabled, false)
    PF_PROPERTY(std::string, title, Title)
    std::vector<std::string> calls;
    void clearMaskItemSelected(const pf::Value& item) { calls.push_back("clearMask:" + item.description()); }
    void resetActionTriggered() { calls.push_back("reset"); }
    std::string presentableValue(const pf::Value& v) { return "<" + v.description() + ">"; }
    static void describe(pf::ClassDescription<Hooks>& d) {
        d.handler("clearMaskItemSelected:", &Hooks::clearMaskItemSelected)
            .handler("resetActionTriggered", &Hooks::resetActionTriggered)
            .handler("brushPresentableValue:", &Hooks::presentableValue);
    }
};

class Inner : public pf::Model {
    PF_CLASS(Inner, pf::Model)
public:
    PF_PROPERTY(double, amount, Amount, 0)
};
class Outer : public pf::Model {
    PF_CLASS(Outer, pf::Model)
public:
    PF_PROPERTY(std::string, name, Name)
    PF_PROPERTY(std::shared_ptr<Inner>, inner, Inner)
};

// Spaces are dropped and only the first letter of the joined name is lowered, so "UPPER" becomes
// "uPPER". With no prefix the suffix supplies that letter.
TEST(QVObjectUtilitiesTest, ComposedSelectorNames) {
    EXPECT_EQ(qv_selectorNameWithPrefix("Clear Mask", "ItemSelected:"), "clearMaskItemSelected:");
    EXPECT_EQ(qv_selectorNameWithPrefix("UPPER", "Case"), "uPPERCase");
    EXPECT_EQ(qv_selectorNameWithPrefix("reset", "ActionTriggered"), "resetActionTriggered");
    EXPECT_EQ(qv_selectorNameWithPrefix("", "Suffix"), "suffix");
    EXPECT_THROW(qv_selectorNameWithPrefix("", ""), MVInvalidArgumentException);
}

TEST(QVObjectUtilitiesTest, SafePerformCallsOnlyWhatIsThere) {
    auto hooks = std::make_shared<Hooks>();
    qv_safePerformSelectorWithPrefix(*hooks, "Clear Mask", "ItemSelected:", pf::Value(3));
    qv_safePerformSelectorWithPrefix(*hooks, "reset", "ActionTriggered");
    // Hooks has no missingActionTriggered, so this call does nothing and leaves no entry in calls.
    qv_safePerformSelectorWithPrefix(*hooks, "Missing", "ActionTriggered");
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"clearMask:3", "reset"}));
    // The non-void form hands back what the handler returned: 2 comes back as "<2>".
    EXPECT_EQ(qv_safePerformNonVoidSelectorWithPrefix(*hooks, "Brush", "PresentableValue:", pf::Value(2)),
              pf::Value("<2>"));
    EXPECT_TRUE(qv_safePerformNonVoidSelector(*hooks, "nothing:", pf::Value(2)).isNil());

    qv_safeSetValueForKeyPath(*hooks, pf::Value("T"), "title");
    // An unknown key is ignored, where a plain set by key path could not be relied on to be.
    qv_safeSetValueForKeyPath(*hooks, pf::Value("X"), "missing");
    EXPECT_EQ(hooks->title(), "T");
}

TEST(QVObjectUtilitiesTest, KeyPaths) {
    // The dot is put in only when both parts have text, so no path starts or ends with one.
    EXPECT_EQ(qv_keyPathWithPrefix("a", "b"), "a.b");
    EXPECT_EQ(qv_keyPathWithPrefix("", "b"), "b");
    EXPECT_EQ(qv_keyPathWithPrefix("a", ""), "a");
    EXPECT_EQ(qv_keyPathWithPrefix("", ""), "");
    EXPECT_EQ(qv_keyPathSetFromKeys(pf::Set{pf::Value("x"), pf::Value("y")}, "p"),
              (pf::Set{pf::Value("p.x"), pf::Value("p.y")}));
    EXPECT_THROW(qv_keyPathSetFromKeys(pf::Set{pf::Value(1)}, "p"), MVInternalInconsistencyException);
}

TEST(QVObjectUtilitiesTest, BlocksRunOnlyOnRealChanges) {
    auto hooks = std::make_shared<Hooks>();
    std::vector<std::pair<pf::Value, pf::Value>> seen;
    auto block = [&](const pf::Value& o, const pf::Value& n) { seen.emplace_back(o, n); };
    {
        // The inner scope ends the observation, as the handle is destroyed at its closing brace.
        auto observation = qv_observe(*hooks, "enabled", block);
        hooks->setEnabled(false);  // the value it already had
        EXPECT_TRUE(seen.empty());
        hooks->setEnabled(true);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, pf::Value(false));
        EXPECT_EQ(seen[0].second, pf::Value(true));
    }
    hooks->setEnabled(false);  // the observation ended with its handle
    EXPECT_EQ(seen.size(), 1u);

    seen.clear();
    // This form calls the block at once with the current value. There is no earlier value yet, so
    // the old one is nil.
    auto initial = qv_observeWithInitial(*hooks, "enabled", block);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].first.isNil());
    EXPECT_EQ(seen[0].second, pf::Value(false));
    // A null block is accepted and adds nothing: the change below brings seen from 1 to 2, through
    // initial alone.
    auto none = qv_observe(*hooks, "enabled", nullptr);
    hooks->setEnabled(true);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(QVObjectUtilitiesTest, PredicatesOverMissingKeysAnswerNo) {
    auto hooks = std::make_shared<Hooks>();
    hooks->setEnabled(true);
    auto known = pf::Predicate::withFormat("enabled == YES");
    auto unknown = pf::Predicate::withFormat("volume > 3");
    // The key exists here but holds text compared with a number, so the failure is not one of a
    // missing key.
    auto untyped = pf::Predicate::withFormat("title < 3");
    ASSERT_TRUE(known.ok() && unknown.ok() && untyped.ok());
    EXPECT_TRUE(qv_safeEvaluateWithObject(**known, pf::Value(hooks)).value());
    // The missing key becomes a successful result holding false, so value() can be read.
    EXPECT_FALSE(qv_safeEvaluateWithObject(**unknown, pf::Value(hooks)).value());
    EXPECT_FALSE((*unknown)->evaluate(pf::Value(hooks)).ok());  // the plain evaluation fails
    hooks->setTitle("text");
    EXPECT_FALSE(qv_safeEvaluateWithObject(**untyped, pf::Value(hooks)).ok());  // other failures pass on
}

// The last argument is the depth: 0 gives nothing, 1 the model's own properties, 2 also those of
// the models it holds. The prefix goes before every path.
TEST(QVObjectUtilitiesTest, ObservableKeyPathsOfModelTrees) {
    EXPECT_TRUE(qv_observableKeyPathsOfModel(Outer::staticClass(), "", 0).empty());
    EXPECT_EQ(qv_observableKeyPathsOfModel(Outer::staticClass(), "", 1),
              (pf::Set{pf::Value("name"), pf::Value("inner")}));
    EXPECT_EQ(qv_observableKeyPathsOfModel(Outer::staticClass(), "m", 2),
              (pf::Set{pf::Value("m.name"), pf::Value("m.inner"), pf::Value("m.inner.amount")}));
    // Hooks has properties but is not a pf::Model, so it gives no paths at any depth.
    EXPECT_TRUE(qv_observableKeyPathsOfModel(Hooks::staticClass(), "", 3).empty());
    EXPECT_EQ(qv_classOfProperty(Outer::staticClass(), "inner"), &Inner::staticClass());
    // Null covers both a property that holds no object and a property that does not exist.
    EXPECT_EQ(qv_classOfProperty(Outer::staticClass(), "name"), nullptr);
    EXPECT_EQ(qv_classOfProperty(Outer::staticClass(), "missing"), nullptr);
}

}  // namespace
