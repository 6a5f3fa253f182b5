#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVKit/MVRepeatedLog.h"
#include "tests/support/CapturingLogTarget.h"

namespace {

std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

// A batch holds its lines back and says each kind once, in the order the kinds first came, the
// first line standing for the rest with their count; a batch that ends says what it holds.
TEST(MVRepeatedLog, ABatchSaysEachKindOnceWithItsCountWhenItEnds) {
    auto& log = CapturingLogTarget::shared();
    {
        MVRepeatedLog batch;
        for (int i = 0; i < 10025; ++i)
            MVLogRepeated(batch, MVLogLevelWarning, "refused", "entry %d of the catalogue is refused", i);
        MVLogRepeated(batch, MVLogLevelError, "alone", "one of its own");
        MVLogRepeated(batch, MVLogLevelWarning, "refused", "entry %d of the catalogue is refused", 10025);
        EXPECT_EQ(batch.count("refused"), 10026u);
        EXPECT_EQ(batch.count("alone"), 1u);
        EXPECT_TRUE(log.lines().empty()) << "a batch says nothing before it ends";
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[WARNING]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("entry 0 of the catalogue is refused (and 10025 more like it)"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("MVRepeatedLogTests.cpp:"), std::string::npos) << "the caller's place: " << lines[0];
    EXPECT_NE(lines[1].find("[ERROR]"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("one of its own"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("more like it"), std::string::npos) << "a line alone has no count: " << lines[1];
}

// The process's log says a kind's first line at once and its count at the 10th, 100th, 1000th
// time; another kind is said on its own.
TEST(MVRepeatedLog, TheProcesssLogSaysTheFirstLineAndThenTheCountAtEachPowerOfTen) {
    auto& log = CapturingLogTarget::shared();
    auto& process = MVRepeatedLog::process();
    const std::string kind = "the test's own kind " + std::to_string(reinterpret_cast<std::uintptr_t>(&log));
    MVLogRepeated(process, MVLogLevelError, kind, "a damaged picture");
    EXPECT_EQ(linesWith(log.lines(), "a damaged picture").size(), 1u) << "said at once";
    for (int i = 1; i < 1500; ++i) MVLogRepeated(process, MVLogLevelError, kind, "a damaged picture");
    const auto said = linesWith(log.lines(), "a damaged picture");
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0].find("said"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("a damaged picture (said 10 times)"), std::string::npos) << said[1];
    EXPECT_NE(said[2].find("(said 100 times)"), std::string::npos) << said[2];
    EXPECT_NE(said[3].find("(said 1000 times)"), std::string::npos) << said[3];
    EXPECT_EQ(process.count(kind), 1500u);
    MVLogRepeated(process, MVLogLevelError, kind + " too", "another picture");
    EXPECT_EQ(linesWith(log.lines(), "another picture").size(), 1u);
}

}  // namespace
