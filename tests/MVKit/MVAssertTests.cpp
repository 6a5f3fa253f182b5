/*
 * Checks the assertion macros by making them fail and inspecting both the exception that comes out
 * and the line that reaches the log. Each failing case runs inside catchException, which hands the
 * exception back so that its name and reason can be compared. The log target is shared, so the
 * line counts hold only when it starts a test empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "MVKit/MVAssert.h"
#include "tests/support/CapturingLogTarget.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test must come first: with a tail longer than s, the subtraction would wrap around
    // to a huge position and compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Returns the exception by value, so Exception must be copyable and constructible from a string.
// An exception of an unrelated type is not caught here and passes through to the caller.
template <class Exception, class F>
Exception catchException(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e;
    }
    // ADD_FAILURE does not leave the function, so a placeholder is still returned.
    ADD_FAILURE() << "nothing was thrown";
    return Exception("");
}

// How the compiler names this anonymous namespace in a function's signature.
#ifdef __clang__
const std::string kAnonymous = "(anonymous namespace)";
#else
const std::string kAnonymous = "{anonymous}";
#endif

void checkLength(int length) {
    MVParameterAssert(length > 0, "Length must be positive");
}

TEST(MVAssert, ParameterAssertionWithoutMessageRaisesInvalidArgument) {
    auto& log = CapturingLogTarget::shared();
    bool x = false;
    // The assertion must stay on the line directly below this one, since its number is computed as
    // __LINE__ + 1.
    int line = __LINE__ + 1;
    auto e = catchException<MVInvalidArgumentException>([&] { MVParameterAssert(x); });
    EXPECT_EQ(e.name(), "NSInvalidArgumentException");
    EXPECT_EQ(e.reason().rfind("Parameter assertion failure: x in ", 0), 0u) << e.reason();
    EXPECT_TRUE(endsWith(e.reason(), " on line " + std::string(__FILE__) + ":" + std::to_string(line) + ". "))
        << e.reason();
    // Logged once at error level, with the full source path between the brackets.
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[ERROR] [" + std::string(__FILE__) + ":" + std::to_string(line) + "] " + e.reason()),
              std::string::npos)
        << lines[0];
}

TEST(MVAssert, NamesTheConditionAndTheEnclosingFunction) {
    auto e = catchException<MVInvalidArgumentException>([] { checkLength(0); });
    EXPECT_EQ(
        e.reason().rfind("Parameter assertion failure: length > 0 in void " + kAnonymous + "::checkLength(int) on line ", 0),
        0u)
        << e.reason();
    EXPECT_TRUE(endsWith(e.reason(), ". Length must be positive")) << e.reason();
    EXPECT_STREQ(e.what(), e.reason().c_str());
}

TEST(MVAssert, StateAssertionRaisesInternalInconsistencyWithFormattedMessage) {
    // Percent signs in an argument must come out verbatim; were the finished text formatted a
    // second time, %s and %n would be taken as conversions.
    std::string name = "100% %s %n";
    auto e = catchException<MVInternalInconsistencyException>(
        [&] { MVAssert(name.empty(), "Field %s has %d entries", name.c_str(), 3); });
    EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
    EXPECT_EQ(e.reason().rfind("Assertion failure: name.empty() in ", 0), 0u) << e.reason();
    EXPECT_TRUE(endsWith(e.reason(), ". Field 100% %s %n has 3 entries")) << e.reason();
}

TEST(MVAssert, PassingChecksNeitherLogNorEvaluateTheMessage) {
    auto& log = CapturingLogTarget::shared();
    int evaluations = 0;
    // The counter would leave 0 if either macro evaluated its message arguments before testing the
    // condition.
    auto count = [&] { return ++evaluations; };
    EXPECT_NO_THROW(MVParameterAssert(1 + 1 == 2, "%d", count()));
    EXPECT_NO_THROW(MVAssert(true, "%d", count()));
    EXPECT_EQ(evaluations, 0);
    EXPECT_TRUE(log.lines().empty());
}

struct AbstractShape {
    virtual ~AbstractShape() = default;
    virtual double area() const { MVMethodNotImplemented(); }
};

TEST(MVAssert, AbstractMethodRaisesWithItsName) {
    auto& log = CapturingLogTarget::shared();
    AbstractShape shape;
    auto e = catchException<MVInternalInconsistencyException>([&] { shape.area(); });
    EXPECT_EQ(e.reason(),
              "virtual double " + kAnonymous +
                  "::AbstractShape::area() const is an abstract method and should be implemented in a subclass.");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(endsWith(log.lines()[0], "] " + e.reason()));
}

}  // namespace
