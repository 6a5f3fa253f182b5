/*
 * Checks the rules that decide whether a new touch point is far enough from, or late enough after,
 * an earlier one to be kept. The distance and time filters each compare one difference with a
 * strict minimum. The AND and OR filters hand the same pair of points to their members in list
 * order until one of them settles the answer. The measuring filters are given real points, while
 * probes with fixed answers count how often the combinators ask them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVTouchCollectorAndFilter.h"
#include "MVEngine/painting/MVTouchCollectorDistanceFilter.h"
#include "MVEngine/painting/MVTouchCollectorOrFilter.h"
#include "MVEngine/painting/MVTouchCollectorTimeIntervalFilter.h"
#include "MVKit/MVException.h"

namespace {

// A painter point at a screen position, a content position and a time.
std::shared_ptr<MVPainterPoint> point(pf::Point screen, pf::Point content = {0, 0}, double timestamp = 0) {
    // Content position and time default to zero, so a test can leave out the quantities its filter
    // does not read.
    auto p = MVPainterPoint::point();
    p->setScreenPosition(screen);
    p->setContentPosition(content);
    p->setTimestamp(timestamp);
    return p;
}

TEST(MVTouchCollectorFilterTest, DistanceIsStrictlyGreaterThanTheMinimumOnTheChosenPositions) {
    // The screen positions move by the distance along a diagonal (3-4-5 triangles); the content
    // positions stay put, so a content filter sees no movement at all.
    struct Case {
        double distance;
        bool accepted;
    } cases[] = {{5.0, false}, {5.01, true}, {4.99, false}, {0.0, false}, {100, true}};
    const auto screenFilter = MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(5);
    const auto contentFilter = MVTouchCollectorDistanceFilter::filterWithMinimalContentDistance(5);
    auto old = point({10, 20}, {7, 7});
    for (const Case& c : cases) {
        // A distance of 5 moves the point by 3 and 4 to 13,24, a length of exactly 5, which is
        // refused; 5.01 moves it by 3.006 and 4.008 and is accepted.
        auto moved = point({10 + 0.6 * c.distance, 20 + 0.8 * c.distance}, {7, 7});
        EXPECT_EQ(screenFilter->acceptNewPoint(*moved, *old), c.accepted) << c.distance;
        EXPECT_FALSE(contentFilter->acceptNewPoint(*moved, *old)) << c.distance;
        // The same movement in content pixels.
        auto movedContent = point({10, 20}, {7 + 0.6 * c.distance, 7 + 0.8 * c.distance});
        EXPECT_EQ(contentFilter->acceptNewPoint(*movedContent, *old), c.accepted) << c.distance;
        EXPECT_FALSE(screenFilter->acceptNewPoint(*movedContent, *old)) << c.distance;
    }

    // Every type other than the screen's measures content positions.
    MVTouchCollectorDistanceFilter other(7, 5);
    // The 7 is the type and the 5 the minimum: an unlisted type gives the content position 3,4 and
    // raises nothing.
    EXPECT_EQ(other.positionForPoint(*point({1, 2}, {3, 4})), (pf::Point{3, 4}));
    EXPECT_EQ(screenFilter->positionForPoint(*point({1, 2}, {3, 4})), (pf::Point{1, 2}));

    // A minimum of 0 accepts any movement, and only movement.
    const auto zero = MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(0);
    // The step of 0.001 is above 0 and passes; the unmoved point below fails because 0 is not
    // greater than 0.
    EXPECT_TRUE(zero->acceptNewPoint(*point({10, 20.001}), *old));
    EXPECT_FALSE(zero->acceptNewPoint(*point({10, 20}), *old));
}

TEST(MVTouchCollectorFilterTest, TimeIntervalIsStrictlyLongerThanTheMinimum) {
    const auto filter = MVTouchCollectorTimeIntervalFilter::filterWithMinimalTimeInterval(0.3);
    auto start = point({0, 0}, {0, 0}, 0);
    // Starting from time 0 keeps the difference at exactly the double 0.3. Taken from a start of
    // 100 it would be rounded, and the boundary itself could not be tested.
    EXPECT_FALSE(filter->acceptNewPoint(*point({0, 0}, {0, 0}, 0.3), *start)) << "exactly the minimum";
    EXPECT_FALSE(filter->acceptNewPoint(*point({0, 0}, {0, 0}, 0.25), *start));
    EXPECT_TRUE(filter->acceptNewPoint(*point({0, 0}, {0, 0}, 0.31), *start));
    auto old = point({0, 0}, {0, 0}, 100);
    EXPECT_TRUE(filter->acceptNewPoint(*point({0, 0}, {0, 0}, 100.31), *old));
    EXPECT_FALSE(filter->acceptNewPoint(*point({100, 100}, {0, 0}, 100.1), *old)) << "distance plays no part";
    // A point that is not later than the old one never passes a minimum of 0.
    const auto zero = MVTouchCollectorTimeIntervalFilter::filterWithMinimalTimeInterval(0);
    EXPECT_FALSE(zero->acceptNewPoint(*point({0, 0}, {0, 0}, 100), *old));
    // The difference keeps its sign: 99 - 100 is -1, which is below the minimum, not one second of
    // progress.
    EXPECT_FALSE(zero->acceptNewPoint(*point({0, 0}, {0, 0}, 99), *old));
    EXPECT_TRUE(zero->acceptNewPoint(*point({0, 0}, {0, 0}, 100.001), *old));
}

TEST(MVTouchCollectorFilterTest, OrOfTimeAndDistanceAcceptsEitherKindOfProgress) {
    const auto filter = MVTouchCollectorOrFilter::filterWithFilters(
        {MVTouchCollectorTimeIntervalFilter::filterWithMinimalTimeInterval(0.3),
         MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(5)});
    auto old = point({0, 0}, {0, 0}, 10);
    EXPECT_TRUE(filter->acceptNewPoint(*point({6, 0}, {0, 0}, 10.1), *old)) << "moved 6 points after 0.1 s";
    EXPECT_TRUE(filter->acceptNewPoint(*point({0, 0}, {0, 0}, 10.4), *old)) << "still after 0.4 s";
    // Both members refuse here, 0.2 against 0.3 and 3 against 5, which is what it takes for an OR
    // with members to refuse.
    EXPECT_FALSE(filter->acceptNewPoint(*point({3, 0}, {0, 0}, 10.2), *old)) << "3 points after 0.2 s";
}

// Records that it was asked and answers as told.
struct Probe : MVTouchCollectorFilter {
    explicit Probe(bool answer) : answer(answer) {}
    bool acceptNewPoint(const MVPainterPoint&, const MVPainterPoint&) const override {
        ++asked;
        return answer;
    }
    bool answer;
    // The count changes inside a const method, so it has to be mutable.
    mutable int asked = 0;
};

TEST(MVTouchCollectorFilterTest, CombinatorsStopAtTheFirstDecidingMemberAndEmptyListsAcceptAll) {
    // The probes ignore both points, so in the probe cases the answers come from the combinators'
    // logic alone.
    auto a = point({0, 0}), b = point({1, 1});
    {
        auto first = std::make_shared<Probe>(true), rejecting = std::make_shared<Probe>(false),
             last = std::make_shared<Probe>(true);
        MVTouchCollectorAndFilter filter({first, rejecting, last});
        EXPECT_FALSE(filter.acceptNewPoint(*b, *a));
        // An accepting member leaves an AND undecided, so the second one is asked too, and its
        // refusal settles the answer.
        EXPECT_EQ(first->asked, 1);
        EXPECT_EQ(rejecting->asked, 1);
        EXPECT_EQ(last->asked, 0) << "an AND stops at its first rejecting member";
    }
    {
        auto first = std::make_shared<Probe>(false), accepting = std::make_shared<Probe>(true),
             last = std::make_shared<Probe>(false);
        MVTouchCollectorOrFilter filter({first, accepting, last});
        EXPECT_TRUE(filter.acceptNewPoint(*b, *a));
        // For an OR it is a refusal that leaves the answer open, so the list is walked up to the
        // first member that accepts.
        EXPECT_EQ(accepting->asked, 1);
        EXPECT_EQ(last->asked, 0) << "an OR stops at its first accepting member";
    }
    {
        auto no = std::make_shared<Probe>(false);
        EXPECT_FALSE(MVTouchCollectorOrFilter({no, no}).acceptNewPoint(*b, *a));
        // The same probe stands in the list twice and is asked once for each place: duplicates are
        // not merged, and the OR refuses only after its whole list has refused.
        EXPECT_EQ(no->asked, 2);
        EXPECT_TRUE(MVTouchCollectorAndFilter({std::make_shared<Probe>(true)}).acceptNewPoint(*b, *a));
    }
    // Empty lists accept every point, even one that did not move or go forward in time.
    EXPECT_TRUE(MVTouchCollectorAndFilter(MVTouchCollectorMultiFilter::Filters{}).acceptNewPoint(*a, *a));
    // In plain Boolean logic an OR over nothing is false, so a loop that just returns false at its
    // end would break this case. Having no members means having no restriction.
    EXPECT_TRUE(MVTouchCollectorOrFilter(MVTouchCollectorMultiFilter::Filters{}).acceptNewPoint(*a, *a));

    // The list is the filter's own: changing the caller's vector afterwards changes nothing.
    MVTouchCollectorMultiFilter::Filters members{std::make_shared<Probe>(false)};
    // The filter also has to keep the probe alive, since the caller's vector gives up its pointer
    // on the next line. If the filter read the caller's emptied list, it would accept as an empty
    // OR does, and the check below would fail.
    MVTouchCollectorOrFilter kept(members);
    members.clear();
    EXPECT_FALSE(kept.acceptNewPoint(*b, *a));
}

TEST(MVTouchCollectorFilterTest, BadSettingsAndThePlainMultiFilterRaise) {
    EXPECT_THROW(MVTouchCollectorDistanceFilter(0, -1), MVInvalidArgumentException);
    // NaN compares false with everything, so a check for values below 0 would not catch it, and a
    // NaN minimum would then refuse every point.
    EXPECT_THROW(MVTouchCollectorDistanceFilter(1, std::nan("")), MVInvalidArgumentException);
    EXPECT_THROW(MVTouchCollectorTimeIntervalFilter(-0.01), MVInvalidArgumentException);
    EXPECT_THROW(MVTouchCollectorTimeIntervalFilter(std::nan("")), MVInvalidArgumentException);
    // A null member is refused when the filter is built, not when a point is first tested, even
    // with a valid member ahead of it.
    EXPECT_THROW(
        MVTouchCollectorAndFilter({MVTouchCollectorDistanceFilter::filterWithMinimalScreenDistance(1), nullptr}),
        MVInvalidArgumentException);

    auto a = point({0, 0});
    // The base class can be built, but the rule that an empty list accepts everything does not
    // extend to it: asking it about a point raises.
    MVTouchCollectorMultiFilter plain(MVTouchCollectorMultiFilter::Filters{});
    try {
        plain.acceptNewPoint(*a, *a);
        ADD_FAILURE() << "the plain multi filter has no rule";
    } catch (const MVInternalInconsistencyException& e) {
        // The message is matched letter by letter, so rewording it fails here. An exception of
        // another type is not caught and fails the test as well.
        EXPECT_NE(std::string(e.what()).find("is an abstract method that should be overriden by subclasses"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
