/*
 * Sends lines through a logger to recording targets to check their prefix, level filter,
 * formatting and delivery from several threads, and then checks how raw memory is described from a
 * type encoding. Most logger tests use a logger of their own; the macro tests go through shared
 * state and read what CapturingLogTarget::shared() collected. A test that changes the shared
 * logger's level therefore has to put it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <thread>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVOutputLogger.h"
#include "platform/foundation/Value.h"
#include "tests/support/CapturingLogTarget.h"

namespace {

TEST(MVLogger, PrefixesEachLineWithTimeLevelAndLocation) {
    const std::pair<MVLogLevel, const char*> levels[] = {{MVLogLevelDebug, "DEBUG"},
                                                         {MVLogLevelInfo, "INFO"},
                                                         {MVLogLevelWarning, "WARNING"},
                                                         {MVLogLevelError, "ERROR"}};
    for (auto [level, name] : levels) {
        // A fresh logger and target for each level keep the count below at exactly one line.
        MVLogger logger;
        auto target = std::make_shared<CapturingLogTarget>();
        logger.registerTarget(target);
        logger.logAtLevel(level, "Source.cpp", 42, "value %d of %s", 7, "x");
        ASSERT_EQ(target->lines().size(), 1u);
        // The whole line has to match, for example "12:34:56.789 [INFO] [Source.cpp:42] value 7 of
        // x".
        std::regex form(std::string(R"(^\d\d:\d\d:\d\d\.\d\d\d \[)") + name + R"(\] \[Source\.cpp:42\] value 7 of x$)");
        EXPECT_TRUE(std::regex_match(target->lines()[0], form)) << target->lines()[0];
    }
}

TEST(MVLogger, DropsLinesBelowTheMinimalLevel) {
    MVLogger logger;
    auto target = std::make_shared<CapturingLogTarget>();
    logger.registerTarget(target);
    EXPECT_EQ(logger.minimalLogLevel(), MVLogLevelDebug);
    // The limit is inclusive: warnings themselves still pass, so two of the four lines arrive.
    logger.setMinimalLogLevel(MVLogLevelWarning);
    for (MVLogLevel level : {MVLogLevelDebug, MVLogLevelInfo, MVLogLevelWarning, MVLogLevelError})
        logger.logAtLevel(level, "f.cpp", 1, "%s", MVLogLevelName(level));
    auto lines = target->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[WARNING]"), std::string::npos);
    EXPECT_NE(lines[1].find("[ERROR]"), std::string::npos);
}

TEST(MVLogger, CallerTextIsNeverReadAsAFormat) {
    MVLogger logger;
    auto target = std::make_shared<CapturingLogTarget>();
    logger.registerTarget(target);
    // Conversion characters in the arguments and in the file name print as they are.
    logger.logAtLevel(MVLogLevelInfo, "we%s%n%d.cpp", 3, "got %s", "100% %s %n %d");
    logger.logWithFormat("%s", "%x%n raw");
    auto lines = target->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[INFO] [we%s%n%d.cpp:3] got 100% %s %n %d"), std::string::npos) << lines[0];
    // logWithFormat adds no prefix, so the line can be compared as a whole.
    EXPECT_EQ(lines[1], "%x%n raw");
}

TEST(MVLogger, HoldsATargetRegisteredTwiceOnceAndLogsWithoutTargets) {
    MVLogger logger;
    // With no target registered, the call simply has to return.
    logger.logAtLevel(MVLogLevelError, "f.cpp", 1, "nobody listens");
    auto target = std::make_shared<CapturingLogTarget>();
    logger.registerTarget(target);
    logger.registerTarget(target);
    logger.logWithFormat("once");
    EXPECT_EQ(target->lines(), std::vector<std::string>{"once"});
}

// A target that fails the test when two threads are inside it at once.
class ExclusiveTarget : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override {
        // exchange returns the previous value, so true means that another thread has entered and
        // not yet left.
        if (inside_.exchange(true)) overlapped_ = true;
        // The vector has no lock of its own and relies on the logger to let one thread in at a
        // time.
        lines_.push_back(line);
        // Yielding while the flag is still set gives other threads a chance to enter, which makes
        // an overlap easier to catch.
        std::this_thread::yield();
        inside_ = false;
    }
    std::atomic<bool> inside_{false};
    std::atomic<bool> overlapped_{false};
    std::vector<std::string> lines_;
};

TEST(MVLogger, DeliversLinesFromManyThreadsOneAtATime) {
    MVLogger logger;
    auto target = std::make_shared<ExclusiveTarget>();
    logger.registerTarget(target);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads are running.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 200; ++i) logger.logAtLevel(MVLogLevelInfo, "f.cpp", 1, "%d/%d", t, i);
        });
    // After the joins no thread writes any more, so lines_ can be read without a lock and must
    // hold all 1600 lines.
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(target->overlapped_);
    EXPECT_EQ(target->lines_.size(), 8u * 200u);
}

TEST(MVLogger, MacrosLogTheCallersFileNameAndLine) {
    auto& capture = CapturingLogTarget::shared();
    // This is the number of the line with the macro call, so nothing, not even a comment, may be
    // put between the two.
    int line = __LINE__ + 1;
    MVLogWarning("disk at %d%%", 93);
    auto lines = capture.lines();
    // A count of one also requires that the shared target holds nothing from earlier tests.
    ASSERT_EQ(lines.size(), 1u);
    std::string location = "[WARNING] [MVLoggerTests.cpp:" + std::to_string(line) + "] disk at 93%";
    EXPECT_NE(lines[0].find(location), std::string::npos) << lines[0];
}

TEST(MVLogger, MacrosDoNotEvaluateArgumentsOfDroppedLines) {
    auto& capture = CapturingLogTarget::shared();
    MVLogger& shared = MVLogger::sharedLogger();
    shared.setMinimalLogLevel(MVLogLevelError);
    int evaluations = 0;
    // The increments show which arguments are evaluated: the first two lines are dropped before
    // that happens, so only the error line counts.
    MVLogDebug("%d", ++evaluations);
    MVLogInfo("%d", ++evaluations);
    MVLogError("%d", ++evaluations);
    // The logger is shared, so leaving the level at error would drop warnings logged by other
    // tests.
    shared.setMinimalLogLevel(MVLogLevelDebug);
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(MVOutputLogger, WritesEachLineWithANewlineToStandardOutput) {
    MVOutputLogger output;
    testing::internal::CaptureStdout();
    output.outputString("first");
    // The line arrives already formatted, so %s is plain text here.
    output.outputString("second %s");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\nsecond %s\n");
}

TEST(MVLogger, RecognisesCharArrayEncodings) {
    // The digits are optional, but both brackets and a lower-case c are required.
    const std::pair<const char*, bool> cases[] = {
        {"[16c]", true}, {"[c]", true}, {"[123c]", true}, {"[16C]", false}, {"[1x6c]", false},
        {"[16c", false}, {"c", false},  {"c]", false},    {"[16i]", false}, {"", false},
    };
    for (auto [encoding, expected] : cases) EXPECT_EQ(MVLogger::isCharArray(encoding), expected) << encoding;
    // Null is a caller's mistake and throws, while an empty string is merely not a char array.
    EXPECT_THROW(MVLogger::isCharArray(nullptr), MVInvalidArgumentException);
}

TEST(MVLogger, DescribesValuesByTypeEncoding) {
    // Any non-zero byte counts as YES, not just 1.
    unsigned char yes = 7, no = 0;
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("B", &yes), "YES");
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("B", &no), "NO");
    char c = 'x';
    // A single char gets no description at all, which differs from an empty one.
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("c", &c), std::nullopt);

    long long q = -5;
    unsigned short shortValue = 65535;
    double rect[4] = {1, 2, 30.5, 40};
    float matrix[4] = {1, 2, 3, 4};  // column-major: first column (1, 2)
    pf::Value value("text");
    const char* cString = "hello";
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("q", &q), "-5");
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("S", &shortValue), "65535");
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("{CGRect={CGPoint=dd}{CGSize=dd}}", rect), "{{1, 2}, {30.5, 40}}");
    // Memory holds the columns (1, 2) and (3, 4), but the text lists rows, which gives {1, 3} and
    // {2, 4}.
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("(_GLKMatrix2={?=ffff}[2[2f]][4f])", matrix), "{{1, 3}, {2, 4}}");
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("@", &value), "\"text\"");
    // The argument is the address of the value, so for a C string it is a pointer to the char
    // pointer.
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("*", &cString), "hello");

    // A char array is read only up to its declared length, terminated or not.
    char letters[4] = {'a', 'b', 'c', 'd'};
    // No NUL follows the "d", so only the 4 in the encoding stops the reading.
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("[4c]", letters), "abcd");
    char shortText[8] = "ab";
    // Here the NUL ends the text before the declared length of 8 is reached.
    EXPECT_EQ(MVLogger::descriptionFromTypeCode("[8c]", shortText), "ab");
}

}  // namespace
