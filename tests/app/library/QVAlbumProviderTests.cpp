#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/localization/QVError.h"
#include "app/library/QVFileAsset.h"
#include "app/library/QVFileAssetCollection.h"
#include "app/library/QVFileAssetCollectionOperation.h"
#include "app/library/QVFilePath.h"
#include "platform/foundation/RunLoop.h"

namespace {
namespace QVAlbumProviderTests {

// What the handlers of a collection operation received, and where.
struct CollectionOutcome {
    std::shared_ptr<pf::Object> collection;
    std::optional<pf::Error> error;
    int calls = 0;
    bool onMainThread = false;
};

std::shared_ptr<CollectionOutcome> attachTo(QVAssetCollectionOperation& operation) {
    auto outcome = std::make_shared<CollectionOutcome>();
    operation.setCompletionBlockWithSuccess(
        [outcome](std::shared_ptr<pf::Object> collection) {
            outcome->collection = std::move(collection);
            outcome->onMainThread = pf::RunLoop::isMainThread();
            ++outcome->calls;
        },
        [outcome](const pf::Error& error) {
            outcome->error = error;
            outcome->onMainThread = pf::RunLoop::isMainThread();
            ++outcome->calls;
        });
    return outcome;
}

bool answered(const std::shared_ptr<CollectionOutcome>& outcome) {
    const bool any = pf::RunLoop::main()->runUntil([&] { return outcome->calls > 0; }, 20);
    // A second answer would come right behind the first.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
    return any;
}

std::vector<std::string> pathsOf(const QVAssetCollection& collection) {
    std::vector<std::string> paths;
    for (const pf::Value& value : collection.assets()) {
        auto asset = value.objectAs<QVFileAsset>();
        paths.push_back(asset && asset->filePath() ? asset->filePath()->path().value_or("?") : "not a file asset");
    }
    return paths;
}

TEST(QVFileAssetCollectionOperationTest, BuildsTheNamedCollectionOnceOnTheMainQueue) {
    struct Case {
        std::vector<std::string> paths;
    };
    for (const Case& c : {Case{{"/photos/b.jpg", "/photos/a.jpg"}}, Case{{}}}) {
        SCOPED_TRACE(c.paths.size());
        std::vector<std::shared_ptr<QVFilePath>> files;
        for (const auto& path : c.paths) files.push_back(QVFilePath::filePathWithPath(path));
        auto operation = std::make_shared<QVFileAssetCollectionOperation>("Demo Photos", files);
        EXPECT_EQ(operation->name(), "Demo Photos");
        auto outcome = attachTo(*operation);
        operation->start();
        ASSERT_TRUE(answered(outcome));
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_TRUE(outcome->onMainThread);
        EXPECT_FALSE(outcome->error.has_value());
        auto collection = std::dynamic_pointer_cast<QVFileAssetCollection>(outcome->collection);
        ASSERT_TRUE(collection);
        EXPECT_EQ(collection->name(), "Demo Photos");
        // Files that do not exist are kept: their own image requests fail later.
        EXPECT_EQ(pathsOf(*collection), c.paths);
        EXPECT_TRUE(operation->isFinished());
    }
}

TEST(QVFileAssetCollectionOperationTest, CancellingGivesTheCancelledErrorAndNoCollection) {
    // Before start: finished on start without building anything.
    auto early = std::make_shared<QVFileAssetCollectionOperation>(
        "Demo Photos", std::vector<std::shared_ptr<QVFilePath>>{QVFilePath::filePathWithPath("/photos/a.jpg")});
    auto earlyOutcome = attachTo(*early);
    early->cancel();
    EXPECT_TRUE(early->isReady());
    early->start();
    ASSERT_TRUE(answered(earlyOutcome));
    EXPECT_EQ(earlyOutcome->calls, 1);
    ASSERT_TRUE(earlyOutcome->error.has_value());
    EXPECT_EQ(earlyOutcome->error->code(), QVErrorCodeCancelled);
    EXPECT_TRUE(earlyOutcome->error->userInfo().isNull() || earlyOutcome->error->userInfo().dictionary().empty());
    EXPECT_FALSE(earlyOutcome->collection);
    EXPECT_FALSE(early->assetCollection());

    // After it finished: the error is still set, but the handlers have long run.
    auto late = std::make_shared<QVFileAssetCollectionOperation>("Late", std::vector<std::shared_ptr<QVFilePath>>{});
    auto lateOutcome = attachTo(*late);
    late->start();
    ASSERT_TRUE(answered(lateOutcome));
    late->cancel();
    ASSERT_TRUE(late->error().has_value());
    EXPECT_EQ(late->error()->code(), QVErrorCodeCancelled);
    pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
    EXPECT_EQ(lateOutcome->calls, 1);
    EXPECT_FALSE(lateOutcome->error.has_value());
}

}  // namespace QVAlbumProviderTests
}  // namespace
