#include "app/help/resources/QVImageDownloadOperation.h"

#include <gtest/gtest.h>

#include "app/foundation/localization/QVError.h"
#include "platform/foundation/RunLoop.h"

namespace {
namespace QVImageDownloadOperationTests_ {

struct Outcome {
    int successes = 0, failures = 0;
    std::optional<pf::Error> error;
    bool onMain = true;
};

void install(QVImageDownloadOperation& operation, Outcome& outcome) {
    operation.setCompletionBlockWithSuccess(
        [&] {
            ++outcome.successes;
            outcome.onMain = outcome.onMain && pf::RunLoop::isMainThread();
        },
        [&](const pf::Error& error) {
            ++outcome.failures;
            outcome.error = error;
            outcome.onMain = outcome.onMain && pf::RunLoop::isMainThread();
        });
}

TEST(QVImageDownloadOperationTests, ReportsItsOutcomeOnTheMainQueueAndCancelAsCode0) {
    // Cancelled before it starts: it finishes at once and fails with the application's code 0.
    auto cancelled = std::make_shared<QVImageDownloadOperation>("/tmp/x.png");
    EXPECT_EQ(cancelled->targetPath(), "/tmp/x.png");
    Outcome a;
    install(*cancelled, a);
    cancelled->cancel();
    cancelled->start();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return a.failures + a.successes > 0; }, 30));
    EXPECT_EQ(a.failures, 1);
    EXPECT_EQ(a.successes, 0);
    EXPECT_EQ(a.error->domain(), QVErrorDomain);
    EXPECT_EQ(a.error->code(), QVErrorCodeCancelled);
    EXPECT_TRUE(a.onMain);
    // A second cancel of a cancelled operation changes nothing.
    cancelled->cancel();
    EXPECT_EQ(cancelled->error()->code(), QVErrorCodeCancelled);

    // Finished without an error: the success block.
    auto done = std::make_shared<QVImageDownloadOperation>("/tmp/y.png");
    Outcome b;
    install(*done, b);
    done->setState(QVAssetOperation::Executing);
    done->finish();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return b.failures + b.successes > 0; }, 30));
    EXPECT_EQ(b.successes, 1);
    EXPECT_EQ(b.failures, 0);
    // Cancelling a finished operation leaves its outcome alone.
    done->cancel();
    EXPECT_FALSE(done->error());
}

}  // namespace QVImageDownloadOperationTests_
}  // namespace
