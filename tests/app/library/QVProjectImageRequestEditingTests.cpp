#include <gtest/gtest.h>

#include <map>
#include <opencv2/core.hpp>
#include <random>

#include "MVEngine/gpu/MVTexture.h"
#include "app/export/QVImageMetadata.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/storage/projects/QVProject.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVProjectImageRequestEditingTests {

// Requests of a project's image run on the asset queue while the main thread keeps editing the
// project. Each step is a flat colour that names it, so an image tells which step it came from.
class QVProjectImageRequestEditingTest : public gputest::GPUTest3 {
protected:
    static constexpr int width = 96;
    static constexpr int height = 64;

    void SetUp() override {
        GPUTest3::SetUp();
        pf::AppFolders::setRootOverride(root.path());
        project = QVProject::initWithSourceAsset(QVFileAsset::assetWithFilePath(
            QVFilePath::filePathWithPath(qvtest::fixturePath("photos/fruits.jpg").string())));
    }
    void TearDown() override {
        // Every request has answered: nothing queued uses the folder any more.
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }

    static cv::Vec4b colourOfStep(int step) {
        return cv::Vec4b(static_cast<uchar>(40 + (step * 7) % 200), static_cast<uchar>(30 + (step / 28) * 50), 170,
                         255);
    }
    // Pushes the next step; answers its number.
    int pushStep() {
        const int step = static_cast<int>(colours.size());
        colours.push_back(colourOfStep(step));
        auto texture = MVTexture::textureWithSize(cv::Size2d(width, height),
                                                  MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        texture->load(cv::Mat(height, width, CV_8UC4, cv::Scalar(colours.back())));
        auto metadata = QVMutableImageMetadata::metadata();
        metadata->setSize(pf::Size{width, height});
        EXPECT_TRUE(project->pushEdit(texture, "Step " + std::to_string(step), metadata->data()).ok());
        return step;
    }
    // The step whose colour fills the image; -1 when it is none or not flat.
    int stepOfImage(const pf::Image& image) const {
        const cv::Mat pixels = image.uprightMat();
        if (pixels.empty() || pixels.type() != CV_8UC4) return -1;
        cv::Mat channels[4];
        cv::split(pixels, channels);
        cv::Vec4b low, high;
        for (int c = 0; c < 4; ++c) {
            double lowest = 0, highest = 0;
            cv::minMaxLoc(channels[c], &lowest, &highest);
            low[c] = static_cast<uchar>(lowest);
            high[c] = static_cast<uchar>(highest);
        }
        for (int step = 0; step < static_cast<int>(colours.size()); ++step) {
            bool matches = true;
            for (int c = 0; c < 4; ++c)
                matches = matches && std::abs(low[c] - colours[step][c]) <= 2 && std::abs(high[c] - colours[step][c]) <= 2;
            if (matches) return step;
        }
        return -1;
    }

    struct Request {
        std::shared_ptr<QVImageRequestOperation> operation;
        bool thumbnail = false;
        int currentStep = -1;  // when it was made
        int pushedBefore = 0;  // the steps pushed until then
        std::shared_ptr<pf::Image> image;
        std::shared_ptr<const QVImageMetadata> metadata;
        std::optional<pf::Error> error;
        int answers = 0;
    };
    // A request of the project as it is now; started at once unless told otherwise.
    std::shared_ptr<Request> request(bool thumbnail, int currentStep, bool start = true) {
        auto made = std::make_shared<Request>();
        made->thumbnail = thumbnail;
        made->currentStep = currentStep;
        made->pushedBefore = static_cast<int>(colours.size());
        auto success = [made](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
            made->image = std::move(image);
            made->metadata = std::move(metadata);
            ++made->answers;
        };
        auto failure = [made](const pf::Error& error) {
            made->error = error;
            ++made->answers;
        };
        made->operation = thumbnail ? project->thumbnailImageWithSize(pf::Size{40, 40}, success, failure)
                                    : project->imageWithMaximalDimension(0, 0, success, failure);
        if (start) made->operation->start();
        return made;
    }
    // Each request answers once: with a flat image, at the size asked for, of the step that was
    // current when it was made, or with a failure to read when that step's file went before the
    // request read it. (A step pushed later may have taken the dropped step's file name again: its
    // image is the other answer that a file can give.) Answers how many gave an image.
    int expectAnswered(const std::vector<std::shared_ptr<Request>>& requests) {
        int images = 0;
        const bool answered = pf::RunLoop::main()->runUntil(
            [&] {
                for (const auto& made : requests)
                    if (made->answers == 0) return false;
                return true;
            },
            300);
        EXPECT_TRUE(answered);
        pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
        for (const auto& made : requests) {
            SCOPED_TRACE("a request made at step " + std::to_string(made->currentStep));
            EXPECT_EQ(made->answers, 1);
            if (made->error) {
                EXPECT_EQ(made->error->domain(), QVErrorDomain);
                // The file read whole fails to load; one read for a thumbnail fails to decode.
                EXPECT_TRUE(made->error->code() == (made->thumbnail ? QVErrorCodeImageDecodingFailed
                                                                    : QVErrorCodeLoadingFailed))
                    << made->error->debugDescription();
                EXPECT_FALSE(made->image);
                continue;
            }
            if (!made->image) {
                ADD_FAILURE() << "neither an image nor an error";
                continue;
            }
            EXPECT_EQ(made->image->pixelWidth(), made->thumbnail ? 40 : width);
            EXPECT_EQ(made->image->pixelHeight(), made->thumbnail ? 40 : height);
            EXPECT_TRUE(made->metadata && made->metadata->size().width == width && !made->metadata->orientation());
            const int step = stepOfImage(*made->image);
            EXPECT_TRUE(step == made->currentStep || step >= made->pushedBefore)
                << "the image is of step " << step << " (-1: of none)";
            ++images;
        }
        return images;
    }

    qvtest::TemporaryDirectory root;
    std::shared_ptr<QVProject> project;
    std::vector<cv::Vec4b> colours;
};

TEST_F(QVProjectImageRequestEditingTest, RequestsOnTheAssetQueueGiveAStepWhileTheHistoryChanges) {
    std::mt19937 random(55);
    pushStep();
    int current = pushStep();
    // The steps the history holds, in order, and its position: the test's own account.
    std::vector<int> steps{0, current};
    std::size_t position = 2;
    std::vector<std::shared_ptr<Request>> requests;
    for (int round = 0; round < 80; ++round) {
        // A few requests in flight while the history changes under them.
        for (int i = 0; i < 3; ++i) requests.push_back(request((round + i) % 2 == 0, steps[position - 1]));
        const unsigned action = random() % 4;
        if (action == 0 && position > 1) {
            auto undone = project->undoEdit();
            ASSERT_TRUE(undone.ok()) << undone.error().debugDescription();
            --position;
        } else if (action == 1 && position < steps.size()) {
            auto redone = project->redoEdit();
            ASSERT_TRUE(redone.ok()) << redone.error().debugDescription();
            ++position;
        } else {
            // A push drops the steps ahead of the position and deletes their files.
            steps.resize(position);
            steps.push_back(pushStep());
            position = steps.size();
        }
        ASSERT_EQ(project->currentEditingStep(), position);
        pf::RunLoop::main()->runOnce();
    }
    // The history goes altogether while requests still run.
    for (int i = 0; i < 6; ++i) requests.push_back(request(i % 2 == 0, steps[position - 1]));
    ASSERT_TRUE(project->removeProjectFiles().ok());
    // However slow the queue is, the requests of the first rounds read steps that were kept.
    EXPECT_GT(expectAnswered(requests), 0);
}

TEST_F(QVProjectImageRequestEditingTest, ARequestGivesTheStepCurrentWhenItWasMade) {
    pushStep();
    pushStep();
    pushStep();
    // Made at step 2 and started after an undo: still step 2.
    auto made = request(false, 2, false);
    ASSERT_TRUE(project->undoEdit().ok());
    made->operation->start();
    ASSERT_EQ(expectAnswered({made}), 1);
    EXPECT_EQ(stepOfImage(*made->image), 2);

    // Made at step 1, whose file is gone before the request reads it: a loading failure.
    made = request(false, 1, false);
    ASSERT_TRUE(project->removeProjectFiles().ok());
    made->operation->start();
    EXPECT_EQ(expectAnswered({made}), 0);
    EXPECT_TRUE(made->error);
}

TEST_F(QVProjectImageRequestEditingTest, ARequestKeepsWhatItReadsAfterTheProjectIsLetGo) {
    pushStep();
    pushStep();
    // The main thread watches the project, then lets go of it and of its requests while they run:
    // the last hold on the project may be a request's, released on the asset queue.
    std::vector<pf::Observation> watching;
    watching.push_back(project->observe("version", pf::ObservingOptions::New, [](const pf::KeyValueChange&) {}));
    std::vector<std::shared_ptr<Request>> requests;
    for (int i = 0; i < 8; ++i) requests.push_back(request(i % 2 == 0, 1));
    std::weak_ptr<QVProject> released = project;
    project.reset();
    for (auto& made : requests) made->operation.reset();
    EXPECT_EQ(expectAnswered(requests), static_cast<int>(requests.size()));
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return released.expired(); }, 60));
    watching.clear();
}

}  // namespace QVProjectImageRequestEditingTests
}  // namespace
