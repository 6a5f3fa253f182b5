#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/QVExportSettings.h"
#include "app/export/sharers/QVSharer.h"
#include "app/export/sharers/QVSharerClasses.h"
#include "app/export/sharers/QVSharerDelegate.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace sharertest {

// Everything a sharer asks of its screen, in order.
class RecordingSharerDelegate : public QVSharerDelegate {
public:
    // Nothing is shown, and the completion runs before this returns, so a sharer that continues
    // from it does so inside its own present call.
    void presentViewController(std::shared_ptr<pf::ViewController> viewController,
                               std::function<void()> completion) override {
        calls.push_back("present");
        presented.push_back(std::move(viewController));
        if (completion) completion();
    }
    // Unlike the other presentations, this one leaves the completion pending in
    // documentCompletion. The test calls it with an error of its choice to end the interaction,
    // and a second presentation replaces it.
    void presentDocumentInteractionController(std::shared_ptr<pf::DocumentInteractionController> controller,
                                              std::function<void(const pf::Error&)> completion) override {
        calls.push_back("presentDocumentInteraction");
        documentControllers.push_back(std::move(controller));
        documentCompletion = std::move(completion);
    }
    void dismissSharerViewControllerWithCompletion(std::function<void()> completion) override {
        calls.push_back("dismiss");
        if (completion) completion();
    }
    void presentSharerAlert(std::shared_ptr<QVAlertViewController> alert) override {
        calls.push_back("alert");
        alerts.push_back(std::move(alert));
    }
    // Answering true makes the optional assetProcessed callback count as implemented, so a sharer
    // that asks first goes on to report its indexes.
    bool respondsToAssetProcessed() const override { return true; }
    void assetProcessed(std::size_t index) override { processed.push_back(index); }

    // One log shared by the presenting, alerting and dismissing calls, so their relative order can
    // be compared. Processed indexes go only to processed and never show up here.
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<pf::ViewController>> presented;
    std::vector<std::shared_ptr<pf::DocumentInteractionController>> documentControllers;
    std::function<void(const pf::Error&)> documentCompletion;
    std::vector<std::shared_ptr<QVAlertViewController>> alerts;
    std::vector<std::size_t> processed;
};

// The completions a share delivered.
struct Outcomes {
    std::vector<std::pair<bool, std::optional<pf::Error>>> calls;
    // The handler captures this, so the Outcomes must stay in place and outlive the sharer's last
    // chance to call it.
    QVSharerCompletion handler() {
        return [this](bool success, const std::optional<pf::Error>& error) { calls.emplace_back(success, error); };
    }
    // Returns whether count was reached in time, not whether it was met exactly. With count 1 and
    // a second call 20 ms after the first, it returns true with calls.size() at 2, so tests check
    // the size afterwards.
    bool waitForCalls(std::size_t count, double seconds = 30) {
        // The test is >= because several completions may land in one turn of the loop; an equality
        // could be stepped over and wait for the full timeout.
        const bool reached = pf::RunLoop::main()->runUntil([&] { return calls.size() >= count; }, seconds);
        // A call too many would come right behind.
        pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
        return reached;
    }
};

// A sharer that also keeps what the base handed it.
template <class S>
class Capturing : public S {
public:
    using S::S;
    // images, metadata and indexes grow together: entry i of each belongs to the same
    // handleLoadedImage call, in order of arrival, which need not be index order.
    std::vector<std::shared_ptr<pf::Image>> images;
    std::vector<pf::Value> metadata;
    std::vector<std::size_t> indexes;
    std::size_t shareCalls = 0;

protected:
    // Records first and then runs S's own handling, so the sharer under test behaves as it would
    // without the wrapper.
    void handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& dictionary, std::size_t index,
                           std::function<void()> completion) override {
        // Copied rather than moved, since the same pointer is moved into the base call below.
        images.push_back(image);
        metadata.push_back(dictionary);
        indexes.push_back(index);
        S::handleLoadedImage(std::move(image), dictionary, index, std::move(completion));
    }
    // Counts on entry, so a share that fails or ends at once inside S::share() is still counted.
    void share() override {
        ++shareCalls;
        S::share();
    }
};

// Binds ready-made instances rather than letting the injector create its own, so injected code and
// the fixture see the same state.
class SharerServicesModule : public pf::InjectorModule {
public:
    SharerServicesModule(std::shared_ptr<QVExportSettings> settings, std::shared_ptr<pf::PhotoLibrary> library,
                         std::shared_ptr<QVKeyProjects> keyProjects, std::shared_ptr<QVSavedProjects> saved,
                         std::shared_ptr<QVUnsavedProjects> unsaved, std::shared_ptr<QVEventBus> bus)
        : bus_(std::move(bus)),
          settings_(std::move(settings)),
          library_(std::move(library)),
          keyProjects_(std::move(keyProjects)),
          saved_(std::move(saved)),
          unsaved_(std::move(unsaved)) {}
    void configure() override {
        bind<QVEventBus>(bus_);
        bind<QVKeyProjects>(keyProjects_);
        bind<QVSavedProjects>(saved_);
        bind<QVUnsavedProjects>(unsaved_);
        bind<QVExportSettings>(settings_);
        bind<pf::PhotoLibrary>(library_);
        // Built over the bound library, so authorization and files changed through the fixture's
        // library are what the adapter works with.
        bind<QVPhotosFetchingAdapter>(std::make_shared<QVPhotosFetchingAdapter>(library_));
        bind<pf::FileManager>(pf::FileManager::defaultManager());
    }

private:
    std::shared_ptr<QVEventBus> bus_;
    std::shared_ptr<QVExportSettings> settings_;
    std::shared_ptr<pf::PhotoLibrary> library_;
    std::shared_ptr<QVKeyProjects> keyProjects_;
    std::shared_ptr<QVSavedProjects> saved_;
    std::shared_ptr<QVUnsavedProjects> unsaved_;
};

// A GL context, app folders under a fresh root, a photo library there, and an injector with
// export settings of the test's choosing.
class SharerTest : public gputest::GPUTest3 {
protected:
    // The order matters: the folder override comes before the database path is asked for, the
    // storage before the manager, and the manager before the project lists. The injector is made
    // the default last, once its module has everything to bind.
    void SetUp() override {
        GPUTest3::SetUp();
        QVSharersRegisterClasses();
        pf::AppFolders::setRootOverride(root.path());
        library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path() / "Photo Library");
        settings = QVExportSettings::make();
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        manager = std::make_shared<QVProjectsManager>(storage);
        bus = std::make_shared<QVEventBus>();
        keyProjects = QVKeyProjects::make(manager, storage, bus);
        saved = QVSavedProjects::make(manager, bus);
        unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
        // Must be read before setDefaultInjector below, or TearDown would have nothing but the
        // test's own injector to restore.
        previousInjector = pf::Injector::defaultInjector();
        injector = std::make_shared<pf::Injector>();
        injector->addModule(std::make_shared<SharerServicesModule>(settings, library, keyProjects, saved, unsaved, bus));
        pf::Injector::setDefaultInjector(injector);
    }
    // The short spin comes first, so that work still queued on the main loop runs while the test's
    // injector and folders are in force. The globals are put back after it, and the base goes last
    // because its SetUp ran first.
    void TearDown() override {
        pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
        pf::Injector::setDefaultInjector(previousInjector);
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }

    static std::shared_ptr<QVFileAsset> photoAsset(const std::string& name) {
        return QVFileAsset::assetWithFilePath(
            QVFilePath::filePathWithPath(qvtest::fixturePath("photos/" + name).string()));
    }
    // Uses the same project lists and bus that the injector binds, so a front and the injected
    // services agree on the asset's projects.
    std::shared_ptr<QVAssetFront> front(std::shared_ptr<pf::Object> asset) {
        return QVAssetFront::frontWithSourceAsset(std::move(asset), keyProjects, saved, bus);
    }
    std::shared_ptr<QVAssetFront> photo(const std::string& name) { return front(photoAsset(name)); }
    // A front whose source file cannot be read, for the paths where loading an asset fails.
    std::shared_ptr<QVAssetFront> missingPhoto() {
        return front(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath("/nonexistent/quarvel/missing.jpg")));
    }
    // The photo files the library holds, by name.
    std::vector<std::filesystem::path> libraryFiles() const {
        std::vector<std::filesystem::path> files;
        const auto folder = library->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
        std::error_code ec;
        // A missing folder means nothing has been saved and gives an empty list; the error_code
        // overload keeps the check from throwing.
        if (!std::filesystem::exists(folder, ec)) return files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
        // directory_iterator gives no fixed order. The paths share one parent, so sorting them
        // sorts by file name.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Names only, sorted. The folder has to exist: without it the iterator throws, unlike
    // libraryFiles.
    std::vector<std::string> temporaryFileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(pf::AppFolders::temporaryDirectory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before the other members here and so destroyed after them; the library and the
    // storage opened beneath it are released first.
    qvtest::TemporaryDirectory root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVExportSettings> settings;
    // Stands before storage, which is made with it, so it outlives the fixture's own reference to
    // the storage.
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<QVEventBus> bus;
    std::shared_ptr<QVKeyProjects> keyProjects;
    std::shared_ptr<QVSavedProjects> saved;
    std::shared_ptr<QVUnsavedProjects> unsaved;
    std::shared_ptr<pf::Injector> injector, previousInjector;
};

// What a command printed; empty when it could not run.
inline std::string commandOutput(const std::string& command) {
    // Only standard output is collected, and the exit status is dropped. An empty result can
    // therefore also mean that the command ran and printed nothing.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The shell's command -v exits with 0 only when it finds the name; its output is thrown away, so
// just the status counts.
inline bool toolExists(const std::string& tool) {
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace sharertest
