/*
 * Tests how a photo or an existing project becomes a session with its textures, metadata and edit
 * history. The tests open through one fixture helper, which handles both ways a session can
 * arrive: at once, without an operation, or through a request operation that is started here and
 * answered while the main run loop turns. Edits pushed into the session end up in its project,
 * whose step files and record the tests then inspect. One test adds a GPU queue to the default
 * injector to check the pixels of an upload made with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/export/QVImageMetadata.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVSessionOpeningTests {

// Members are declared in the order they depend on each other, so destruction runs from the key
// projects back to the connections and last to the temporary directory.
class QVSessionOpeningTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // Set before the storage is opened, since the path of the database comes from the
        // documents directory.
        pf::AppFolders::setRootOverride(root.path());
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        manager = std::make_shared<QVProjectsManager>(storage);
        bus = std::make_shared<QVEventBus>();
        // The saved, unsaved and key projects share one manager; the saved and the key projects
        // also share the event bus.
        saved = QVSavedProjects::make(manager, bus);
        unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
        keyProjects = QVKeyProjects::make(manager, storage, bus);
    }
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    // Opens the asset and waits for the handlers; the request (if any) is started here.
    std::shared_ptr<QVSession> open(const std::shared_ptr<pf::Object>& asset, std::optional<pf::Error>* error = nullptr,
                                    bool* synchronous = nullptr) {
        // The handlers capture these locals by reference, which is why open waits for the answer
        // before it returns.
        std::shared_ptr<QVSession> session;
        std::optional<pf::Error> failed;
        bool answered = false;
        auto operation = QVSession::sessionWithAsset(
            asset,
            [&](std::shared_ptr<QVSession> s) {
                session = std::move(s);
                answered = true;
            },
            [&](const pf::Error& e) {
                failed = e;
                answered = true;
            },
            nullptr, saved, unsaved, keyProjects);
        // Synchronous means two things together: no operation came back, and a handler had already
        // run by the time sessionWithAsset returned.
        if (synchronous) *synchronous = !operation && answered;
        if (operation) {
            // When there is an operation, no handler may run before it is started. A caller can
            // therefore still set things up between the two.
            EXPECT_FALSE(answered);
            operation->start();
            EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return answered; }, 20));
        }
        // Written on success as well, so an error left over from an earlier call is cleared. The
        // returned session is null when the failure handler ran.
        if (error) *error = failed;
        return session;
    }

    qvtest::TemporaryDirectory root;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<QVEventBus> bus;
    std::shared_ptr<QVSavedProjects> saved;
    std::shared_ptr<QVUnsavedProjects> unsaved;
    std::shared_ptr<QVKeyProjects> keyProjects;
};

TEST_F(QVSessionOpeningTest, APhotoOpensAsANewProjectWhoseStepsRecordTheirSizes) {
    const auto file = qvtest::fixturePath("photos/building.jpg");
    // OpenCV's own decode serves as the independent reference. With this flag imread applies the
    // photo's EXIF orientation, so cols and rows are those of the upright image.
    const cv::Mat reference = cv::imread(file.string(), cv::IMREAD_COLOR);
    auto photo = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(file.string()));
    auto session = open(photo);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->project()->sourceAsset()->isEqual(*photo));
    EXPECT_FALSE(session->project()->hasEdits());
    EXPECT_EQ(session->uneditedTexture()->size().width, reference.cols);
    EXPECT_EQ(session->uneditedTexture()->size().height, reference.rows);
    EXPECT_NE(session->mainScreenTexture(), session->uneditedTexture());
    // The loaded metadata is the photo's record.
    EXPECT_EQ(QVImageMetadata::metadataWithMetadataDictionary(session->loadedMetadata())->size().width, reference.cols);
    // Opening a photo lists its project nowhere yet, neither among the saved projects nor among
    // the unsaved ones.
    EXPECT_TRUE(saved->projects().empty());
    EXPECT_TRUE(unsaved->projects().empty());

    // Observers of the session hear of undo and edits as the project changes.
    std::vector<std::string> heard;
    // canUndo asks for New because its handler reads the new value. The hasEdits handler just
    // notes that it was called, so None is enough.
    auto canUndo = session->observe("canUndo", pf::ObservingOptions::New, [&](const pf::KeyValueChange& c) {
        heard.push_back("canUndo=" + c.newValue.description());
    });
    auto hasEdits = session->observe("hasEdits", pf::ObservingOptions::None,
                                     [&](const pf::KeyValueChange&) { heard.push_back("hasEdits"); });
    // The crop is 300 wide and 200 high, and the matrix below takes the rows first.
    auto crop = MVTexture::textureWithSize(cv::Size2d(300, 200), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    crop->load(cv::Mat(200, 300, CV_8UC4, cv::Scalar(20, 40, 60, 255)));
    // This first edit gives the history two steps: the unedited photo at index 0 and the crop at
    // index 1. That is why an undo is possible right away and why the loop below can read both.
    ASSERT_TRUE(session->pushEdit(crop, "Crop").ok());
    EXPECT_TRUE(session->canUndo());
    EXPECT_FALSE(heard.empty());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "hasEdits"), heard.end());
    // Only growth is checked after the undo. How many notifications a change sends, and in which
    // order, is left open.
    const std::size_t afterPush = heard.size();
    ASSERT_TRUE(session->undoEdit().ok());
    EXPECT_GT(heard.size(), afterPush);
    EXPECT_FALSE(session->canUndo());
    ASSERT_TRUE(session->redoEdit().ok());

    // Each step's metadata is an image record of the step's own, upright size.
    const int widths[] = {reference.cols, 300};
    for (std::size_t i = 0; i < 2; ++i) {
        auto item = session->project()->undoStack()->itemAtIndex(i, {});
        ASSERT_TRUE(item.ok());
        // Read from the stored step itself, not from the session, so a step that had merely
        // inherited the photo's record would show the photo's width instead of 300.
        auto record = QVImageMetadata::metadataWithMetadataDictionary(item->get("Metadata"));
        EXPECT_EQ(record->size().width, widths[i]) << i;
        ASSERT_TRUE(record->orientation()) << i;
        // The pixels of a step are already upright. Any other orientation in its record would turn
        // the image a second time when it is applied.
        EXPECT_EQ(record->orientation()->imageOrientation(), pf::ImageOrientation::Up);
    }
}

// A new photo is uploaded on the GPU queue's context while the main run loop turns; the session
// opens with the decoder's pixels (OpenCV's decode of the same file) in both of its textures.
class GPUQueueModule : public pf::InjectorModule {
public:
    // Has to be filled before the module is added to the injector, because configure binds
    // whatever the pointer holds.
    std::shared_ptr<MVGPUQueue> queue;
    void configure() override { bind<MVGPUQueue>(queue); }
};

TEST_F(QVSessionOpeningTest, APhotoUploadedOnTheGPUQueueHoldsTheDecodedPixels) {
    // A queue of this test's share group, as the application's is of the screen's.
    auto module = std::make_shared<GPUQueueModule>();
    module->queue = MVGPUQueue::make(MVGLContext::currentContext());
    pf::Injector::defaultInjector()->addModule(module);
    // The default injector is shared by the whole process. A failing ASSERT returns from the test
    // early, and this destructor still takes the module out, so later tests do not get this queue.
    struct Removed {
        std::shared_ptr<GPUQueueModule> module;
        ~Removed() { pf::Injector::defaultInjector()->removeModule(module); }
    } removed{module};
    // Without this check the pixel comparisons could pass on a path that never met the queue.
    ASSERT_EQ(pf::Injector::defaultInjector()->get<MVGPUQueue>(), module->queue);
    const auto file = qvtest::fixturePath("photos/building.jpg");
    cv::Mat reference = cv::imread(file.string(), cv::IMREAD_COLOR);
    // imread delivers BGR while the texture holds RGBA. The conversion also adds an alpha of 255,
    // so all four channels can be compared.
    cv::cvtColor(reference, reference, cv::COLOR_BGR2RGBA);
    auto session = open(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(file.string())));
    ASSERT_TRUE(session);
    const auto matchesReference = [&](const std::shared_ptr<MVTexture>& texture) {
        const cv::Mat pixels = texture->image();
        // Sizes come first, since absdiff throws on matrices of different size.
        if (pixels.size() != reference.size()) return false;
        cv::Mat diff;
        cv::absdiff(pixels, reference, diff);
        // NORM_INF is the largest difference in any channel of any pixel, so one wrong pixel is
        // enough to fail; a rounding step of 1 is allowed.
        return cv::norm(diff, cv::NORM_INF) <= 1;
    };
    const auto unedited = session->uneditedTexture(), screen = session->mainScreenTexture();
    ASSERT_NE(unedited, screen);
    EXPECT_TRUE(matchesReference(unedited));
    EXPECT_TRUE(matchesReference(screen));
    // Two textures of their own: a draw into the screen's leaves the unedited photo, and a write
    // through the unedited photo's memory leaves the screen's.
    screen->clearWithColor({0, 0, 1, 1});
    EXPECT_TRUE(matchesReference(unedited));
    // The clear colour is given as RGBA from 0 to 1, so 0, 0, 1, 1 reads back as the bytes 0, 0,
    // 255, 255.
    EXPECT_TRUE(gputest::sameImages(screen->image(), cv::Mat(reference.size(), CV_8UC4, cv::Scalar(0, 0, 255, 255))));
    unedited->mappedImageForWriting([](cv::Mat* image, bool) { image->setTo(cv::Scalar(255, 0, 0, 255)); });
    EXPECT_TRUE(gputest::sameImages(screen->image(), cv::Mat(reference.size(), CV_8UC4, cv::Scalar(0, 0, 255, 255))));
    // Proves that the write did land in the unedited texture. Otherwise the unchanged screen
    // checked just above would show nothing.
    EXPECT_TRUE(gputest::sameImages(unedited->image(), cv::Mat(reference.size(), CV_8UC4, cv::Scalar(255, 0, 0, 255))));
}

TEST_F(QVSessionOpeningTest, AnEditedProjectOpensAtOnceAndAMissingPhotoFails) {
    auto photo =
        QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(qvtest::fixturePath("photos/fruits.jpg").string()));
    auto first = open(photo);
    ASSERT_TRUE(first);
    auto edit = MVTexture::textureWithSize(cv::Size2d(64, 48), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    edit->load(cv::Mat(48, 64, CV_8UC4, cv::Scalar(200, 10, 10, 255)));
    ASSERT_TRUE(first->pushEdit(edit, "Edit").ok());

    // Starts as false here and as true in the next test, so that the expected value has to come
    // from open.
    bool synchronous = false;
    // The object passed is the project itself, not the photo; sessionWithAsset takes either.
    auto reopened = open(first->project(), nullptr, &synchronous);
    EXPECT_TRUE(synchronous);
    ASSERT_TRUE(reopened);
    // The two widths tell the textures apart: the screen shows the last edit, 64 wide, while the
    // unedited texture is the 512 wide photo.
    EXPECT_EQ(reopened->mainScreenTexture()->size().width, 64);
    EXPECT_EQ(reopened->uneditedTexture()->size().width, 512);

    std::optional<pf::Error> error;
    auto missing = open(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath("/nonexistent/photo.jpg")), &error);
    EXPECT_FALSE(missing);
    ASSERT_TRUE(error);

    // A missing success handler is a mistake of the caller and throws at once, whereas a missing
    // photo is reported through the failure handler.
    EXPECT_THROW((void)QVSession::sessionWithAsset(
                     photo, nullptr, [](const pf::Error&) {}, nullptr, saved, unsaved, keyProjects),
                 MVInvalidArgumentException);
}

// A project none of whose steps can be read any more opens from its photo, as one without edits,
// instead of failing at every open; its next edit starts the history again.
TEST_F(QVSessionOpeningTest, AProjectWithNoReadableStepOpensFromItsPhoto) {
    const auto file = qvtest::fixturePath("photos/fruits.jpg");
    auto photo = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(file.string()));
    auto first = open(photo);
    ASSERT_TRUE(first);
    auto edit = MVTexture::textureWithSize(cv::Size2d(64, 48), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    edit->load(cv::Mat(48, 64, CV_8UC4, cv::Scalar(200, 10, 10, 255)));
    ASSERT_TRUE(first->pushEdit(edit, "Edit").ok());
    auto project = first->project();
    const auto folder = std::filesystem::path(*project->sessionPath()->path());
    // Cutting the files to 7 bytes leaves them in place under their names but with too little data
    // to decode. The project thus still appears to have its steps until they are read.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::resize_file(entry.path(), 7);

    std::optional<pf::Error> error;
    bool synchronous = true;
    auto reopened = open(project, &error, &synchronous);
    ASSERT_TRUE(reopened) << (error ? error->debugDescription() : std::string());
    EXPECT_FALSE(synchronous);  // the photo is loaded as for a new project
    // The same project object is kept and its history emptied, so other holders of the project see
    // the change too.
    EXPECT_EQ(reopened->project(), project);
    EXPECT_FALSE(project->hasEdits());
    EXPECT_EQ(project->editingSteps(), 0u);
    const cv::Mat reference = cv::imread(file.string(), cv::IMREAD_COLOR);
    EXPECT_EQ(reopened->uneditedTexture()->size().width, reference.cols);
    EXPECT_EQ(reopened->uneditedTexture()->size().height, reference.rows);
    // The stored record agrees.
    auto stored = storage->objectForKeyWithError(qv_keyForProjectWithIdentifier(project->identifier()));
    ASSERT_TRUE(stored.ok());
    ASSERT_TRUE(stored->objectAs<QVProject>());
    EXPECT_FALSE(stored->objectAs<QVProject>()->undoStack());

    ASSERT_TRUE(reopened->pushEdit(edit, "Edit").ok());
    // Two steps again: the freshly loaded photo is recorded first, then the edit.
    EXPECT_EQ(project->editingSteps(), 2u);
    auto unedited = project->uneditedImage();
    ASSERT_TRUE(unedited.ok());
    // The first step must have the photo's width. A 64 here would mean that the edit had been
    // taken for the unedited image.
    EXPECT_EQ((*unedited)->size().width, reference.cols);
}

}  // namespace QVSessionOpeningTests
}  // namespace
