// The launch road of the help media: the root screen prefetches every feature's help media at
// launch until one run has succeeded, offline from the shipped folder or from a configured server
// (here a loopback server on 127.0.0.1 serving the same files).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/help/documents/QVHelpDocument.h"
#include "app/help/resources/QVHelpRemoteResourcesPrefetcher.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVHelpPrefetchLaunchTests_ {

constexpr double kPrefetchSeconds = 120;

// The media that the shipped documents name, relative to the help folder.
std::vector<std::string> shippedMediaNames() {
    std::vector<std::string> names;
    for (const auto& [type, document] : QVHelpRemoteResourcesPrefetcher::helpDocumentsForFeatureTypes()) {
        auto loaded = QVHelpDocument::helpDocumentNamed(document);
        EXPECT_TRUE(loaded.ok()) << document;
        if (loaded.ok())
            for (const auto& name : (*loaded)->allResourceFilenames()) names.push_back(name);
    }
    return names;
}

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class QVHelpPrefetchLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        previousInjector_ = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home_.path());
        ::unsetenv(QVHelpRemoteResourcesProvider::ServerURLEnvironmentVariable);
    }
    void TearDown() override {
        quit();
        ::unsetenv(QVHelpRemoteResourcesProvider::ServerURLEnvironmentVariable);
        pf::AppFolders::setRootOverride(std::nullopt);
    }
    void useServer(const std::string& url) {
        ::setenv(QVHelpRemoteResourcesProvider::ServerURLEnvironmentVariable, url.c_str(), 1);
    }
    void launch() {
        log_ = &CapturingLogTarget::shared();
        delegate_ = std::make_shared<QVAppDelegate>();
        pf::Status launched = delegate_->applicationDidFinishLaunching();
        ASSERT_TRUE(launched.ok()) << launched.error().debugDescription();
    }
    void quit() {
        if (!delegate_) return;
        qvtest::endApplicationRun(delegate_);
        pf::Injector::setDefaultInjector(previousInjector_);
        MVGLContext::setCurrentContext(nullptr);
    }
    std::shared_ptr<QVStorageManager> storage() const { return pf::Injector::defaultInjector()->get<QVStorageManager>(); }
    bool prefetchedAll() const {
        return storage()->objectForKeyedSubscript(qv_keyForPrefetchedHelpResources()).boolValue();
    }
    // The lines this launch has logged that hold `text`.
    std::vector<std::string> logged(std::string_view text) const {
        std::vector<std::string> found;
        for (const auto& line : log_->lines())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
    // Runs until this launch's prefetch has succeeded or said that it failed.
    bool waitForPrefetch() {
        return pf::RunLoop::main()->runUntil(
            [&] { return prefetchedAll() || !logged("Could not prefetch help resources").empty(); }, kPrefetchSeconds);
    }
    // Each shipped medium has its copy under Application Support, byte for byte the file in `served`.
    void expectCopiesOf(const std::filesystem::path& served) {
        QVHelpRemoteResourcesProvider provider(QVHelpRemoteResourcesProvider::defaultServerURL(), storage());
        const auto names = shippedMediaNames();
        ASSERT_GE(names.size(), 8u);
        for (const auto& name : names) {
            const auto copy =
                provider.provider().resourceLocalPathForKey(provider.remoteURLFromURL(*pf::Url::fromString(name)));
            ASSERT_TRUE(copy) << name;
            EXPECT_EQ(copy->parent_path(), pf::AppFolders::applicationSupportDirectory() / "Remote Resources" / "help");
            EXPECT_EQ(*pf::FileIO::read(*copy), *pf::FileIO::read(served / name)) << name;
        }
    }

    qvtest::TemporaryDirectory home_{"quarvel-help-launch"};
    std::shared_ptr<pf::Injector> previousInjector_;
    std::shared_ptr<QVAppDelegate> delegate_;
    CapturingLogTarget* log_ = &CapturingLogTarget::shared();
};

// With no server configured, the first launch fills the help cache from the shipped folder: no
// document is missing, the run succeeds and is recorded.
TEST_F(QVHelpPrefetchLaunchTest, TheFirstLaunchPrefetchesTheShippedMediaOffline) {
    launch();
    ASSERT_TRUE(waitForPrefetch());
    EXPECT_TRUE(prefetchedAll()) << (logged("Could not prefetch").empty() ? "" : logged("Could not prefetch").front());
    for (const auto& line : logged("cannot be found")) ADD_FAILURE() << line;
    for (const auto& line : logged("Could not prefetch")) ADD_FAILURE() << line;
    expectCopiesOf(pf::Bundle::main().path() / "help" / "v1.2.5");
}

// From a configured server the result is the same, byte for byte, each medium fetched once; the
// next launch sends the server nothing.
TEST_F(QVHelpPrefetchLaunchTest, AConfiguredServerFillsTheCacheOnceAndTheNextLaunchAsksNothing) {
    qvtest::LoopbackHttpServer server(pf::Bundle::main().path());
    useServer(server.url("/help/v1.2.5/"));
    launch();
    ASSERT_TRUE(waitForPrefetch());
    ASSERT_TRUE(prefetchedAll()) << (logged("Could not prefetch").empty() ? "" : logged("Could not prefetch").front());
    expectCopiesOf(pf::Bundle::main().path() / "help" / "v1.2.5");
    const auto names = shippedMediaNames();
    for (const auto& name : names) EXPECT_EQ(server.requests("/help/v1.2.5/" + name), 1) << name;
    quit();

    server.resetStats();
    launch();
    // The main screen comes up and the run loop has turned for a while: still no request.
    (void)pf::RunLoop::main()->runUntil([] { return false; }, 2.0);
    EXPECT_TRUE(prefetchedAll());
    EXPECT_TRUE(server.stats().empty()) << server.stats().dump();
}

// A server that cannot be reached fails the run, which is logged and left unrecorded, and the
// next launch tries again (and succeeds once the server answers).
TEST_F(QVHelpPrefetchLaunchTest, AnUnreachableServerFailsTheRunAndTheNextLaunchTriesAgain) {
    useServer("http://127.0.0.1:" + std::to_string(closedPort()) + "/help/v1.2.5/");
    launch();
    ASSERT_TRUE(waitForPrefetch());
    EXPECT_FALSE(prefetchedAll());
    EXPECT_FALSE(logged("Could not prefetch help resources").empty());
    EXPECT_FALSE(logged("Could not prefetch resources for help document 'HelpClarity'").empty());
    // Documents without media do not need the server and are recorded.
    EXPECT_TRUE(QVHelpRemoteResourcesPrefetcher(nullptr, storage()).didPrefetchHelpResourcesForHelpDocumentNamed("HelpCrop"));
    EXPECT_FALSE(
        QVHelpRemoteResourcesPrefetcher(nullptr, storage()).didPrefetchHelpResourcesForHelpDocumentNamed("HelpClarity"));
    quit();

    qvtest::LoopbackHttpServer server(pf::Bundle::main().path());
    useServer(server.url("/help/v1.2.5/"));
    launch();
    ASSERT_TRUE(waitForPrefetch());
    EXPECT_TRUE(prefetchedAll());
    // Only what the first launch lacked is fetched, each medium once.
    for (const auto& name : shippedMediaNames()) EXPECT_EQ(server.requests("/help/v1.2.5/" + name), 1) << name;
    expectCopiesOf(pf::Bundle::main().path() / "help" / "v1.2.5");
}

}  // namespace QVHelpPrefetchLaunchTests_
}  // namespace
