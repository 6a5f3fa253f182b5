/*
 * Checks the lookup of the dictionary entry whose key lies nearest to a measured number or size.
 * An exact match is not needed, an empty dictionary gives nil, and keys of the wrong kind throw.
 */
#include "app/foundation/utilities/QVClosestKey.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "platform/graphics/Point.h"

namespace {

TEST(QVClosestKeyTest, NumberKeysPickTheNearestFirstOnTies) {
    const pf::Dictionary heights{{pf::Value(568), pf::Value("568")}, {pf::Value(736), pf::Value("736")}};
    // 667 is 99 away from 568 but 69 from 736, so 736 wins. Values beyond the keys, such as 100
    // and 5000, take the key at that end.
    struct Case {
        double measured;
        const char* expected;
    } cases[] = {{667, "736"},
                 {652, "568"} /* 84 away from both: the first key met wins */,
                 {100, "568"},
                 {5000, "736"},
                 {568, "568"}};
    for (const auto& c : cases)
        EXPECT_EQ(qv_objectForKeyClosestToFloat(heights, c.measured), pf::Value(c.expected)) << c.measured;

    // The same keys the other way round turn the tie at 652, which shows that order decides it and
    // not the smaller key.
    const pf::Dictionary reversed{{pf::Value(736), pf::Value("736")}, {pf::Value(568), pf::Value("568")}};
    EXPECT_EQ(qv_objectForKeyClosestToFloat(reversed, 652), pf::Value("736"));
}

TEST(QVClosestKeyTest, SizeKeysUseEuclideanDistance) {
    // {140, 140} is about 57 from small and 85 from large. {100, 260} is 160 from small but about
    // 117 from large.
    const pf::Dictionary sizes{{pf::Value::fromStruct(pf::Size{100, 100}), pf::Value("small")},
                               {pf::Value::fromStruct(pf::Size{200, 200}), pf::Value("large")}};
    EXPECT_EQ(qv_objectForKeyClosestToSize(sizes, {140, 140}), pf::Value("small"));
    EXPECT_EQ(qv_objectForKeyClosestToSize(sizes, {160, 160}), pf::Value("large"));
    // Only the distance counts: far along one axis loses to near on both.
    EXPECT_EQ(qv_objectForKeyClosestToSize(sizes, {100, 260}), pf::Value("large"));
}

TEST(QVClosestKeyTest, EmptyDictionaryGivesNil) {
    EXPECT_TRUE(qv_objectForKeyClosestToFloat({}, 3).isNil());
    EXPECT_TRUE(qv_objectForKeyClosestToSize({}, {1, 1}).isNil());
}

TEST(QVClosestKeyTest, KeysOfAnotherKindFail) {
    // One bad key is enough to fail, even after a good one. The two lookups throw different
    // exception types.
    const pf::Dictionary mixed{{pf::Value(1), pf::Value(1)}, {pf::Value("2"), pf::Value(2)}};
    try {
        qv_objectForKeyClosestToFloat(mixed, 100);
        FAIL() << "a text key must be refused";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Dictionary keys must be NSNumber instances."), std::string::npos);
    }
    EXPECT_THROW(qv_objectForKeyClosestToSize(mixed, {1, 1}), MVInternalInconsistencyException);
    // A point is not a size even though it has two doubles.
    const pf::Dictionary points{{pf::Value::fromStruct(pf::Point{1, 1}), pf::Value(1)}};
    EXPECT_THROW(qv_objectForKeyClosestToSize(points, {1, 1}), MVInternalInconsistencyException);
}

}  // namespace
