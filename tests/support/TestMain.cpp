#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/LogSink.h"
#include "platform/foundation/ThreadPool.h"

// Every test binary's entry: the tests' background work has ended before statics it may still
// use are destroyed, so a binary never exits with work in flight.
//
// Debug lines (every analytics event, among others) run to hundreds a road and bury a failure's
// own lines in the output of a failed test; they are dropped unless QV_TEST_LOG=debug asks for
// them. A test that captures the log sets its own sink and still sees them.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* logLevel = std::getenv("QV_TEST_LOG");
    if (!logLevel || std::strcmp(logLevel, "debug") != 0) {
        pf::setLogSink([](pf::LogLevel level, std::string_view message) {
            if (level == pf::LogLevel::Debug) return;
            const char* name = level == pf::LogLevel::Info      ? "info"
                               : level == pf::LogLevel::Warning ? "warning"
                                                                : "error";
            std::fprintf(stderr, "[platform %s] %.*s\n", name, static_cast<int>(message.size()), message.data());
        });
    }
    const int status = RUN_ALL_TESTS();
    if (!pf::ThreadPool::shared().shutDown()) return status == 0 ? 1 : status;
    return status;
}
