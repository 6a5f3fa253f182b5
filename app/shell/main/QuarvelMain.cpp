// Quarvel. On a desktop (an X11 display) it opens a window at the size of the device profile's
// screen and runs until the window is closed; the mouse is a finger. Without a display it runs
// offscreen, so a screenshot is the way to see it.
//
//   quarvel                                  run on the desktop
//   quarvel --screenshot FILE [--open PHOTO] [--feature NAME]
//                                            write the first settled frame as a PNG and exit; with
//                                            a feature ("Clarity"), its screen over the photo
//   quarvel --screenshot FILE --feature NAME --help-drawer
//                                            the same with the feature's help drawer pulled down
//   quarvel --screenshot FILE --menu NAME    the same with the settings-menu screen of that menu
//                                            file ("QVMenuUnsavedSessionsCapacity") over the photo;
//                                            "QVMenuTop" is the whole menu, opened by the product
//                                            button
//   quarvel --screenshot FILE --intro        the first-start intro (a fresh store: QUARVEL_ROOT)
//   quarvel --screenshot FILE --share        the same with the share screen open over the photo
//   quarvel --screenshot FILE --menu Tutorials    the menu's tutorials catalog
//   quarvel [--screenshot FILE] --open-url URL    open a link as the platform would ("https://edit.
//                                            quarvel.com/tutorials/clarity#1"); with a screenshot,
//                                            of what the link opened once it settled
//   quarvel --open PHOTO                     start with that photo instead of the remembered one
//
// The standard error shows warnings and errors; QUARVEL_LOG_LEVEL=debug (or info, warning, error)
// chooses another least level.
#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MVKit/MVLogger.h"
#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "app/foundation/localization/QVError.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "platform/graphics/GLDisplay.h"
#include "platform/foundation/BuildTree.h"
#include "platform/foundation/NotificationEntryPoint.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/help/drawer/QVHelpDrawerBehavior.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/storage/database/QVStoreLock.h"
#include "platform/analytics/CrashReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LaunchTimeline.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadPool.h"
#include "platform/runtime/Object.h"

namespace {

constexpr double kSettleSeconds = 60;

// What the application logs goes to the standard error, a line at a time, from a least level on
// (the in-memory log of the feedback mail keeps every line).
class StandardErrorLogTarget : public MVLoggerTarget {
public:
    explicit StandardErrorLogTarget(MVLogLevel least) : least_(least) {}
    void outputString(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
    void outputLine(const std::string& line, MVLogLevel level) override {
        if (level >= least_) outputString(line);
    }

private:
    MVLogLevel least_;
};

constexpr const char* kLogLevelVariable = "QUARVEL_LOG_LEVEL";

// The least level written to the standard error: warnings and errors unless QUARVEL_LOG_LEVEL
// asks for more (debug, info) or less (error). A value that is no level is said and ignored.
MVLogLevel standardErrorLogLevel() {
    const char* named = std::getenv(kLogLevelVariable);
    if (!named || !*named) return MVLogLevelWarning;
    std::string level(named);
    for (char& c : level) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (level == "debug") return MVLogLevelDebug;
    if (level == "info") return MVLogLevelInfo;
    if (level == "warning") return MVLogLevelWarning;
    if (level == "error") return MVLogLevelError;
    std::fprintf(stderr, "quarvel: %s=%s is not a level (debug, info, warning or error); warnings and errors are shown\n",
                 kLogLevelVariable, named);
    return MVLogLevelWarning;
}

MVLogLevel kitLevelOfPlatformLevel(pf::LogLevel level) {
    switch (level) {
        case pf::LogLevel::Debug: return MVLogLevelDebug;
        case pf::LogLevel::Info: return MVLogLevelInfo;
        case pf::LogLevel::Warning: return MVLogLevelWarning;
        case pf::LogLevel::Error: return MVLogLevelError;
    }
    return MVLogLevelError;
}

int usage(const char* program, const char* problem) {
    if (problem) std::fprintf(stderr, "quarvel: %s\n", problem);
    std::fprintf(stderr, "usage: %s [--screenshot FILE] [--open PHOTO] [--feature NAME [--help-drawer] | --menu NAME | --share | --intro] [--open-url URL]\n", program);
    return 2;
}

int fail(const std::string& what, const pf::Error& error) {
    std::fprintf(stderr, "quarvel: %s: %s\n", what.c_str(), qv_errorCauseDescription(error).c_str());
    return 1;
}

int run(int argc, char** argv) {
    std::optional<std::filesystem::path> screenshot, photo;
    std::optional<std::string> feature, menu;
    bool share = false, helpDrawer = false, intro = false;
    std::vector<std::string> links;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--open-url")) {
            if (i + 1 >= argc) return usage(argv[0], "--open-url is missing its URL");
            links.push_back(argv[++i]);
        } else if (!std::strcmp(argv[i], "--feature")) {
            if (i + 1 >= argc) return usage(argv[0], "--feature is missing its name");
            feature = argv[++i];
        } else if (!std::strcmp(argv[i], "--menu")) {
            if (i + 1 >= argc) return usage(argv[0], "--menu is missing its name");
            menu = argv[++i];
        } else if (!std::strcmp(argv[i], "--share")) {
            share = true;
        } else if (!std::strcmp(argv[i], "--help-drawer")) {
            helpDrawer = true;
        } else if (!std::strcmp(argv[i], "--intro")) {
            intro = true;
        } else if (!std::strcmp(argv[i], "--screenshot") || !std::strcmp(argv[i], "--open")) {
            if (i + 1 >= argc) return usage(argv[0], "an option is missing its file");
            auto& target = !std::strcmp(argv[i], "--screenshot") ? screenshot : photo;
            target = std::filesystem::path(argv[i + 1]);
            ++i;
        } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage(argv[0], nullptr);
            return 0;
        } else {
            return usage(argv[0], (std::string("unknown argument ") + argv[i]).c_str());
        }
    }
    if (feature && !screenshot) return usage(argv[0], "--feature goes with --screenshot");
    if (menu && !screenshot) return usage(argv[0], "--menu goes with --screenshot");
    if (menu && feature) return usage(argv[0], "--menu and --feature cannot go together");
    if (helpDrawer && !feature) return usage(argv[0], "--help-drawer goes with --feature");
    if (share && !screenshot) return usage(argv[0], "--share goes with --screenshot");
    if (share && (menu || feature)) return usage(argv[0], "--share goes with neither --menu nor --feature");
    if (intro && !screenshot) return usage(argv[0], "--intro goes with --screenshot");
    if (intro && (menu || feature || share)) return usage(argv[0], "--intro goes with none of --menu, --feature, --share");

    MVLogger::sharedLogger().registerTarget(std::make_shared<StandardErrorLogTarget>(standardErrorLogLevel()));
    // The platform layer's own messages join the log, with its levels.
    pf::setLogSink([](pf::LogLevel level, std::string_view message) {
        MVLogger::sharedLogger().logAtLevel(kitLevelOfPlatformLevel(level), "platform", 0, "%.*s",
                                            static_cast<int>(message.size()), message.data());
    });
    // A build tree outside the source tree has no resources above the program: those of the source
    // tree it was built from serve, unless QUARVEL_RESOURCES names others.
    if (const char* named = std::getenv(pf::Bundle::ResourcesEnvironmentVariable); !named || !*named) {
        std::error_code error;
        const auto& built = pf::BuildTree::ofThisProgram();
        if (built && !std::filesystem::exists(pf::Bundle::main().path() / "QVMainFeature.plist", error) &&
            std::filesystem::exists(built->sourceDir() / "resources" / "QVMainFeature.plist", error))
            pf::Bundle::setMainPathOverride(built->sourceDir() / "resources");
    }
    // A data folder on a read-only or full disk is said once, before anything finds it out.
    pf::AppFolders::checkWritable();
    // A second Quarvel on the same folders would write over the first one's sessions: it stops
    // before touching anything.
    const std::string store = QVStorageModule::mainStorageDatabase();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(store).parent_path(), ignored);
    if (auto locked = QVStoreLock::acquire(QVStoreLock::lockPathForDatabase(store));
        locked && *locked == QVStoreLock::Outcome::HeldByAnotherProcess) {
        std::fprintf(stderr, "quarvel: Quarvel is already running on %s; this one stops without touching it\n",
                     store.c_str());
        return 3;
    }

    pf::RunLoop::declareMainThread();
    QVAppDelegate::registerClasses();

    // A person at the window is asked the push question; a screenshot shows the bare main screen
    // and stores no answer.
    QVMainViewController::setAsksPushQuestion(!screenshot);
    // A person starting the program sees the intro at the first start; the screenshot mode shows
    // it only when asked to.
    QVRootViewController::setIntroAtFirstStartEnabled(!screenshot || intro);
    // A feature's help drawer opens by itself at its first entrance for a person at the window;
    // a screenshot shows it only when asked to (--help-drawer).
    QVHelpDrawerBehavior::setOpensOnFirstEntrance(!screenshot);
    auto delegate = std::make_shared<QVAppDelegate>();
    if (pf::Status launched = delegate->applicationDidFinishLaunching(); !launched)
        return fail("cannot start", launched.error());
    delegate->applicationDidBecomeActive();

    std::shared_ptr<pf::Object> asset;
    if (photo) {
        auto opened = QVHeadlessRun::openPhoto(*delegate, *photo);
        if (!opened) return fail("cannot open " + photo->string(), opened.error());
        asset = *opened;
    }

    if (screenshot) {
        if (pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, asset); !settled)
            return fail(photo ? "cannot show " + photo->string() : std::string("cannot show the main screen"),
                        settled.error());
        pf::LaunchTimeline::mark(pf::LaunchTimeline::kSettled);
        if (intro) {
            if (pf::Status shown = QVHeadlessRun::waitForIntro(*delegate, kSettleSeconds); !shown)
                return fail("cannot show the intro", shown.error());
        }
        if (feature) {
            if (pf::Status opened = QVHeadlessRun::openFeature(*delegate, *feature, kSettleSeconds); !opened)
                return fail("cannot open the feature " + *feature, opened.error());
            if (helpDrawer)
                if (pf::Status opened = QVHeadlessRun::openHelpDrawer(*delegate, kSettleSeconds); !opened)
                    return fail("cannot open the help drawer of " + *feature, opened.error());
        }
        if (menu) {
            if (pf::Status opened = QVHeadlessRun::openMenu(*delegate, *menu, kSettleSeconds); !opened)
                return fail("cannot open the menu " + *menu, opened.error());
        }
        if (share) {
            if (pf::Status opened = QVHeadlessRun::openShare(*delegate, kSettleSeconds); !opened)
                return fail("cannot open the share screen", opened.error());
        }
        for (const auto& link : links)
            if (pf::Status opened = QVHeadlessRun::openURL(*delegate, link, kSettleSeconds); !opened)
                return fail("cannot open " + QVDeepLinkHandlerRouter::shownLink(link), opened.error());
        if (pf::Status written = QVHeadlessRun::writeScreenshot(*delegate->window(), *screenshot); !written)
            return fail("cannot write the screenshot", written.error());
        pf::LaunchTimeline::mark(pf::LaunchTimeline::kScreenshotWritten);
        std::printf("quarvel: screenshot written to %s\n", std::filesystem::absolute(*screenshot).string().c_str());
        delegate->applicationWillTerminate();
        return 0;
    }

    if (!delegate->window()->isOnDesktop()) {
        const auto display = pf::GLDisplay::shared();
        const std::string why = display ? (*display)->windowSystemFailure() : display.error().description();
        std::fprintf(stderr, "quarvel: no display to open a window on (%s); use --screenshot FILE to see the main screen\n",
                     why.c_str());
        return 1;
    }
    for (const auto& link : links)
        if (!pf::NotificationEntryPoint::shared().openUrl(link))
            std::fprintf(stderr, "quarvel: %s is not opened\n", QVDeepLinkHandlerRouter::shownLink(link).c_str());
    pf::RunLoop::main()->run();
    delegate->applicationWillTerminate();
    return 0;
}

}  // namespace

namespace {
// A termination signal ends the run as closing the window does: the main run loop stops, and the
// work under way finishes before the program ends. A second one ends it at once. The signal is
// taken by a thread of its own (blocked everywhere else, before any other thread starts).
void takeTerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread([signals] {
        int received = 0;
        if (sigwait(&signals, &received) != 0) return;
        std::fprintf(stderr, "quarvel: asked to end; finishing the work under way\n");
        pf::RunLoop::main()->stop();
        if (sigwait(&signals, &received) != 0) return;
        std::signal(SIGTERM, SIG_DFL);
        sigset_t unblock = signals;
        pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
        std::raise(SIGTERM);
    }).detach();
}
}  // namespace

int main(int argc, char** argv) {
    pf::LaunchTimeline::mark(pf::LaunchTimeline::kMain);
    takeTerminationSignals();
    try {
        const int status = run(argc, argv);
        // Background work (thumbnails, saves) ends before the statics it uses are destroyed.
        pf::ThreadPool::shared().shutDown();
        return status;
    } catch (const std::exception& e) {  // the process's entry: the last place a failure is said before exiting
        std::fprintf(stderr, "quarvel: stopped by an internal error: %s\n", e.what());
        if (pf::CrashReporter::isCrashHandlingStarted())
            (void)pf::CrashReporter::shared()->writeCrashLine(std::string("internal error: ") + e.what());
        return 1;
    }
}
