/*
 * Checks the tagged value type and its containers: which tag a value carries, how values compare
 * and hash, and how arrays, dictionaries and sets behave when changed. Equality and hashing come
 * first because the containers look up their keys through them, so numbers that are equal under
 * different tags must act as one key. The two long tests run dictionary and set side by side
 * against a plain list, checking insertion order, look-ups and the cost of removal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

namespace {

struct TestPoint {
    double x, y;
};

} // namespace

// The unnamed namespace is closed around this because a specialisation of a pf template must stand
// in an enclosing namespace. It must also come before the first use that boxes a TestPoint. The
// text has one "d" for each of the two doubles.
template <>
struct pf::StructEncoding<TestPoint> {
    static constexpr std::string_view value = "{TestPoint=dd}";
};

namespace {

using pf::Value;

TEST(Value, KeepsItsNumberTag) {
    struct Case {
        Value value;
        Value::Type type;
    };
    const Case cases[] = {
        {Value(true), Value::Type::Bool},         {Value(3), Value::Type::Int},
        {Value(3u), Value::Type::UInt},           {Value(2.5f), Value::Type::Float},
        {Value(2.5), Value::Type::Double},        {Value("x"), Value::Type::String},
        {Value(), Value::Type::Nil},              {Value::null(), Value::Type::Null},
        {Value(pf::Array{}), Value::Type::Array}, {Value(pf::Dictionary{}), Value::Type::Dictionary},
    };
    for (const auto& c : cases) {
        // The tag is read from a copy, so copying has to preserve it too.
        Value copy = c.value;
        EXPECT_EQ(copy.type(), c.type) << Value::typeName(c.type);
    }
}

TEST(Value, NumbersCompareByValueAcrossTags) {
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(true), Value(1));
    // Both have the same 64 bits, so comparing them after a plain conversion to unsigned would
    // wrongly call them equal.
    EXPECT_NE(Value(-1), Value(std::uint64_t(~0ULL)));
    // Equal values must hash alike whatever their tag, or a key stored as an Int could not be
    // found as a Float.
    EXPECT_EQ(Value(1).hash(), Value(1.0f).hash());
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_NE(Value(), Value::null());
}

// Casting an out-of-range double to an integer is undefined in C++, so the accessors clamp
// instead: too large gives the maximum, too small the minimum, and NaN gives 0. The unsigned
// reading of a negative number stops at 0.
TEST(Value, FloatToIntegerSaturates) {
    EXPECT_EQ(Value(1e300).intValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Value(-1e300).intValue(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Value(std::nan("")).intValue(), 0);
    EXPECT_EQ(Value(-3.0).uintValue(), 0u);
}

TEST(Value, ArraysAreCopiedOnWrite) {
    Value a(pf::Array{Value(1), Value(2)});
    Value b = a;
    // The two values share their contents until this call, which must give b an array of its own
    // before the push.
    b.mutableArray().push_back(Value(3));
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2].intValue(), 3);
    // An index past the end reads as nil and does not throw.
    EXPECT_TRUE(b[7].isNil());
}

TEST(Value, DictionaryKeepsInsertionOrderAndComparesUnordered) {
    pf::Dictionary d;
    d.set("b", 1);
    d.set("a", 2);
    d.set("c", 3);
    d.set("a", 4);  // replaced in place
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d.keys()[0], Value("b"));
    // Setting "a" again changed its value but kept it in second place.
    EXPECT_EQ(d.keys()[1], Value("a"));
    EXPECT_EQ(d.get("a").intValue(), 4);
    EXPECT_TRUE(d.remove("b"));
    EXPECT_FALSE(d.remove("b"));
    EXPECT_EQ(d.get("c").intValue(), 3);  // index survives removal

    // What remains in d is a then c, while e is built as c then a, so both equality and hash must
    // ignore order.
    pf::Dictionary e{{"c", 3}, {"a", 4}};
    EXPECT_EQ(Value(d), Value(e));
    EXPECT_EQ(Value(d).hash(), Value(e).hash());
}

TEST(Value, SetsHoldDistinctMembersAndCompareUnordered) {
    pf::Set s{Value(1), Value("a"), Value(1.0)};  // 1 and 1.0 are one member
    EXPECT_EQ(s.size(), 2u);
    EXPECT_TRUE(s.insert(Value("b")));
    EXPECT_FALSE(s.insert(Value("a")));
    EXPECT_TRUE(s.contains(Value(1u)));
    EXPECT_TRUE(s.remove(Value(1)));
    EXPECT_FALSE(s.contains(Value(1)));
    EXPECT_TRUE(s.contains(Value("b")));  // index survives removal
    // With 1 removed, "a" is the oldest member left.
    EXPECT_EQ(s.members().front(), Value("a"));

    Value a(pf::Set{Value("b"), Value("a")});
    EXPECT_EQ(a.type(), Value::Type::Set);
    EXPECT_EQ(a, Value(s));
    EXPECT_EQ(a.hash(), Value(s).hash());
    EXPECT_EQ(a.size(), 2u);
    // A set never equals an array, even one with the same members.
    EXPECT_NE(a, Value(pf::Array{Value("a"), Value("b")}));
    EXPECT_NE(a, Value(pf::Set{Value("a")}));
}

// A key that counts how often it is hashed: removals must not rehash the keys that stay.
class CountedKey : public pf::Object {
public:
    // Shared by all instances, so it must be reset just before the calls to be counted.
    static inline int hashes = 0;
    std::size_t hash() const override {
        ++hashes;
        return pf::Object::hash();
    }
};

TEST(Value, RemovalsKeepOrderAndLookUpsAndDoNotRebuildTheIndex) {
    constexpr int N = 2000;
    std::vector<Value> keys;
    for (int i = 0; i < N; ++i) keys.emplace_back(std::make_shared<CountedKey>());
    pf::Dictionary d;
    pf::Set set;
    for (int i = 0; i < N; ++i) {
        d.set(keys[i], Value(i));
        set.insert(keys[i]);
    }
    // Remove three quarters in a shuffled order, checking against a plain list as we go.
    std::vector<int> order(N);
    for (int i = 0; i < N; ++i) order[i] = i;
    // A fixed seed gives the same order on each run, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<bool> present(N, true);
    CountedKey::hashes = 0;
    // Makes 1500 passes with three removal calls each, against a limit of 20000 hashes. Rehashing
    // every remaining key on each removal would take about 1.9 million per container.
    for (int r = 0; r < N * 3 / 4; ++r) {
        const int k = order[r];
        EXPECT_TRUE(d.remove(keys[k]));
        EXPECT_TRUE(set.remove(keys[k]));
        // A second removal of the same key must find nothing, even if its old slot has not been
        // packed away yet.
        EXPECT_FALSE(d.remove(keys[k]));
        present[k] = false;
    }
    // A few hash calls per removal, not one per remaining key.
    EXPECT_LT(CountedKey::hashes, 10 * N);
    // Keys went in by ascending index, so the survivors listed by index are also in insertion
    // order.
    std::vector<int> expected;
    for (int i = 0; i < N; ++i)
        if (present[i]) expected.push_back(i);
    ASSERT_EQ(d.size(), expected.size());
    ASSERT_EQ(set.size(), expected.size());
    const std::vector<pf::Dictionary::Entry> entries(d.begin(), d.end());
    const std::vector<Value> members(set.begin(), set.end());
    for (std::size_t j = 0; j < expected.size(); ++j) {
        EXPECT_EQ(entries[j].second, Value(expected[j]));
        EXPECT_EQ(members[j], keys[expected[j]]);
        // find returns a null pointer for an absent key, and the next line dereferences it.
        ASSERT_NE(d.find(keys[expected[j]]), nullptr);
        EXPECT_EQ(*d.find(keys[expected[j]]), Value(expected[j]));
        EXPECT_TRUE(set.contains(keys[expected[j]]));
    }
    // New entries go after the survivors and are found; cleared containers start again.
    d.set(keys[order[0]], Value(-1));
    // This key was removed in the first pass, so setting it again must append it at the end and
    // not revive its old place.
    EXPECT_EQ(d.entries().back().second, Value(-1));
    EXPECT_EQ(d.get(keys[order[0]]), Value(-1));
    EXPECT_EQ(d.get(keys[expected[0]]), Value(expected[0]));
    d.clear();
    d.set(Value("a"), Value(1));
    EXPECT_EQ(d.get(Value("a")), Value(1));
}

// Many insertions, replacements and removals (packing the holes many times over) against a plain
// ordered list: the order seen forwards, backwards, through a copy and in written JSON is the
// list's order after every step.
TEST(Value, DictionaryAndSetOrderMatchesAnOrderedListThroughManyRemovals) {
    std::mt19937 random(23);
    std::vector<std::pair<int, int>> model;  // key, value in insertion order
    pf::Dictionary d;
    pf::Set set;
    auto keyOf = [](int k) { return Value("k" + std::to_string(k)); };
    // Returns an iterator into the list, valid only until the list next changes, so each step
    // looks its key up anew.
    auto place = [&](int k) {
        return std::find_if(model.begin(), model.end(), [k](const auto& e) { return e.first == k; });
    };
    // Compares with whatever model holds at the time of the call. A failed ASSERT leaves only this
    // lambda, not the test.
    auto expectSameOrder = [&](const pf::Dictionary& dict, const char* when) {
        ASSERT_EQ(dict.size(), model.size()) << when;
        std::size_t i = 0;
        for (const auto& [key, value] : dict) {
            ASSERT_EQ(key, keyOf(model[i].first)) << when << " at " << i;
            ASSERT_EQ(value, Value(model[i].second)) << when << " at " << i;
            ++i;
        }
        ASSERT_EQ(i, model.size()) << when;
        auto back = dict.end();
        // The condition tests j before lowering it, so the body sees size - 1 down to 0 and the
        // unsigned index is never used after wrapping.
        for (std::size_t j = model.size(); j-- > 0;) {
            --back;
            ASSERT_EQ(back->first, keyOf(model[j].first)) << when << " backwards at " << j;
        }
        ASSERT_TRUE(back == dict.begin()) << when;
    };
    pf::Dictionary copy;
    std::vector<std::pair<int, int>> copyModel;
    for (int step = 0; step < 20000; ++step) {
        const int k = static_cast<int>(random() % 600);
        const int action = static_cast<int>(random() % 10);
        auto at = place(k);
        // Half of the draws set and half remove, so the 600 keys keep coming and going and many
        // removals hit keys that are absent.
        if (action < 5) {  // set: replaces in place or appends
            if (at != model.end())
                at->second = step;
            else
                model.emplace_back(k, step);
            d.set(keyOf(k), Value(step));
            set.insert(keyOf(k));
        } else {
            // Noted before the erase, which invalidates the iterator; both containers must report
            // the same answer.
            const bool present = at != model.end();
            if (present) model.erase(at);
            ASSERT_EQ(d.remove(keyOf(k)), present) << "step " << step;
            ASSERT_EQ(set.remove(keyOf(k)), present) << "step " << step;
        }
        // Walking everything is slow, so it is done on every 97th step, 207 times in all.
        if (step % 97 == 0) expectSameOrder(d, "dictionary");
        if (step == 12345) {
            copy = d;
            copyModel = model;
        }
    }
    expectSameOrder(d, "dictionary");
    ASSERT_EQ(set.size(), model.size());
    std::size_t i = 0;
    for (const auto& member : set) EXPECT_EQ(member, keyOf(model[i++].first));
    for (const auto& [k, v] : model) ASSERT_EQ(d.get(keyOf(k)), Value(v));
    for (int k = 0; k < 600; ++k) EXPECT_EQ(d.contains(keyOf(k)), place(k) != model.end()) << k;

    // The copy taken midway kept its own order while the original went on changing.
    model.swap(copyModel);
    // The helper reads model, so the list saved along with the copy was swapped in for this call;
    // the next line swaps the current one back for the checks below.
    expectSameOrder(copy, "copy");
    model.swap(copyModel);

    // Writers walk the same order.
    auto json = pf::Json::write(Value(d));
    ASSERT_TRUE(json);
    std::size_t from = 0;
    for (const auto& [k, v] : model) {
        // Searching from just past the previous match succeeds only if the keys are written in
        // list order. The closing quote keeps "k1" from matching inside "k10".
        const auto found = json->find("\"k" + std::to_string(k) + "\"", from);
        ASSERT_NE(found, std::string::npos) << k;
        from = found + 1;
    }

    // Emptied entirely by removals, then filled again.
    for (const auto& [k, v] : model) ASSERT_TRUE(d.remove(keyOf(k)));
    EXPECT_TRUE(d.empty());
    // With all entries gone, iteration must not stop at holes left by the removals.
    EXPECT_TRUE(d.begin() == d.end());
    d.set(keyOf(1), Value(1));
    d.set(keyOf(2), Value(2));
    EXPECT_EQ(d.entries().front().first, keyOf(1));
    EXPECT_EQ(d.entries().back().first, keyOf(2));
}

TEST(Value, DictionaryAcceptsNonStringKeys) {
    pf::Dictionary d;
    d.set(Value(7), "seven");
    d.set(Value(7.0), "seven again");  // equal numbers are one key
    EXPECT_EQ(d.size(), 1u);
    // The number 7 finds the entry set under 7.0, and the later text has replaced the first.
    EXPECT_EQ(*d.get(Value(7)).asString(), "seven again");
}

TEST(Value, StructsBoxByEncoding) {
    Value v = Value::fromStruct(TestPoint{1.5, -2});
    EXPECT_EQ(v.type(), Value::Type::Struct);
    EXPECT_EQ(v.structEncoding(), "{TestPoint=dd}");
    auto p = v.structValue<TestPoint>();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, 1.5);
    EXPECT_EQ(p->y, -2);
    EXPECT_EQ(v, Value::fromStruct(TestPoint{1.5, -2}));
    // Structs with the same encoding still differ when their contents do.
    EXPECT_NE(v, Value::fromStruct(TestPoint{1.5, 2}));
}

TEST(Value, ObjectsCompareByIdentityUnlessOverridden) {
    auto a = std::make_shared<pf::Object>();
    auto b = std::make_shared<pf::Object>();
    EXPECT_EQ(Value(a), Value(a));
    EXPECT_NE(Value(a), Value(b));
    EXPECT_EQ(Value(a).objectAs<pf::Object>(), a);
    // A null pointer becomes nil, not an object value holding nothing.
    EXPECT_TRUE(Value(std::shared_ptr<pf::Object>()).isNil());
}

TEST(Value, WrongTypedAccessThrows) {
    // There are three ways to fail: string() throws on the wrong type, asString() returns a null
    // pointer, and a key look-up on something that is no dictionary gives nil.
    EXPECT_THROW(Value(1).string(), std::runtime_error);
    EXPECT_EQ(Value(1).asString(), nullptr);
    EXPECT_TRUE(Value(1)["key"].isNil());
}

} // namespace
