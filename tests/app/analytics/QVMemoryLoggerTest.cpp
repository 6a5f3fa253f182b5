/*
 * Checks a bounded in-memory log that can be filled directly or, once started, by the shared
 * logger and the event bus. The fixture gives each test a fresh default injector and afterwards
 * puts back the earlier one along with the logger's level. The tests read the log as one text and
 * split it into lines, to check which lines are kept, in what order, and that adding and reading
 * from several threads leaves them whole.
 */
#include "app/analytics/QVMemoryLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "platform/runtime/Injector.h"

namespace {
namespace QVMemoryLoggerTest_ {

// A final newline adds no empty entry here, since getline ends without one: "a\nb" and "a\nb\n"
// both give two lines. A test that cares about the last character must look at the raw text.
std::vector<std::string> linesOf(const std::string& log) {
    std::vector<std::string> lines;
    if (log.empty()) return lines;
    std::stringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class QVMemoryLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
    }
    void TearDown() override {
        // The level belongs to the process-wide logger, so a test that raised it would otherwise
        // silence debug lines in the tests that run after it.
        MVLogger::sharedLogger().setMinimalLogLevel(MVLogLevelDebug);
        pf::Injector::setDefaultInjector(previous);
    }
    std::shared_ptr<pf::Injector> previous;
};

TEST_F(QVMemoryLoggerTest, KeepsTheNewestLinesUpToItsBound) {
    auto logger = std::make_shared<QVMemoryLogger>();
    EXPECT_EQ(logger->maxSize(), 2000u);
    EXPECT_EQ(logger->log(), "") << "an empty log is an empty text";
    // One line more than the bound, so exactly one is dropped: 2001 - 2000 = 1.
    for (int i = 1; i <= 2001; ++i) logger->addStringToMemoryLog("line " + std::to_string(i));
    const auto lines = linesOf(logger->log());
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.front(), "line 2") << "the 2001st line pushed the first one out";
    EXPECT_EQ(lines.back(), "line 2001");
    EXPECT_NE(logger->log().back(), '\n');
    EXPECT_THROW(QVMemoryLogger(0), MVInvalidArgumentException);
}

// Before start nothing arrives; afterwards every logger line at or above the logger's level, and
// every bus event but the two value adjustments, interleaved in the order they came.
TEST_F(QVMemoryLoggerTest, KeepsLoggerLinesAndEventsFromItsStartOn) {
    auto logger = std::make_shared<QVMemoryLogger>(50);
    MVLogInfo("before the start");
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Before"));
    EXPECT_EQ(logger->log(), "");

    logger->start();
    // A second start must not register again; otherwise the three expected lines below would
    // arrive twice and make six.
    logger->start();
    MVLogger::sharedLogger().setMinimalLogLevel(MVLogLevelInfo);
    MVLogDebug("below the level");
    MVLogWarning("memory log %d", 1);
    QVEventBus::post(QVValueAdjustedEvent::valueOf("Adjust.Brightness", 0.5));
    QVEventBus::post(QVValueAdjustedRawEvent::valueOf("Adjust.Brightness", pf::Point{1, 2}));
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Settings.feedback"));
    MVLogError("memory log %d", 2);

    // Other tests' lines may come through the shared logger too: look at ours only.
    std::vector<std::string> ours;
    // The filter also lets through the lines that must not be there, so a leaked debug line,
    // adjustment event or early line raises the count above three.
    for (const auto& line : linesOf(logger->log()))
        if (line.find("memory log") != std::string::npos || line.find("QVButtonPressedEvent") != std::string::npos ||
            line.find("ValueAdjusted") != std::string::npos || line.find("below the level") != std::string::npos ||
            line.find("before the start") != std::string::npos)
            ours.push_back(line);
    ASSERT_EQ(ours.size(), 3u) << logger->log();
    EXPECT_TRUE(std::regex_match(ours[0], std::regex(R"(\d\d:\d\d:\d\d\.\d{3} \[WARNING\] \[QVMemoryLoggerTest\.cpp:\d+\] memory log 1)")))
        << ours[0];
    EXPECT_TRUE(std::regex_match(ours[1], std::regex(R"(\d\d:\d\d:\d\d\.\d{3} \[QVButtonPressedEvent\] .*Settings\.feedback.*)")))
        << ours[1];
    EXPECT_NE(ours[2].find("[ERROR]"), std::string::npos);
}

// Adds from several threads and reads meanwhile: every line arrives whole and the bound holds.
TEST_F(QVMemoryLoggerTest, AddsAndReadsFromSeveralThreadsDoNotOverlap) {
    auto logger = std::make_shared<QVMemoryLogger>(1000);
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            // Four writers add 8000 lines to a log of 1000, so old lines are being dropped while
            // the reader copies the text.
            for (int i = 0; i < 2000; ++i)
                logger->addStringToMemoryLog("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    std::thread reader([&] {
        while (!done) {
            // A failed ASSERT returns only from this lambda; the thread then ends and can still be
            // joined.
            for (const auto& line : linesOf(logger->log()))
                ASSERT_TRUE(std::regex_match(line, std::regex(R"(thread \d line \d+)"))) << line;
        }
    });
    // The flag is set only after the writers have finished, so the reader keeps reading
    // throughout. Both joins must come before the locals captured by reference go out of scope.
    for (auto& w : writers) w.join();
    done = true;
    reader.join();
    EXPECT_EQ(linesOf(logger->log()).size(), 1000u);
    EXPECT_EQ(logger->lineCount(), 1000u);
}

}  // namespace QVMemoryLoggerTest_
}  // namespace
