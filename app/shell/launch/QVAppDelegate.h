#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "app/foundation/utilities/QVApplicationVersion.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {
class Screen;
}
class MVGLContext;
class MVGPUQueue;
class QVApplicationContext;
class QVCrashlyticsManager;
class QVFacebookManager;
class QVGoogleAnalyticsManager;
class QVKinesisManager;
class QVRatingManager;
class QVRootViewController;
class QVWindow;

// The start of the process: the launch sequence and the application's life-cycle callbacks.
//
// The launch registers the classes that stored data names, makes the shared GL context current on
// the main thread, installs the default injector with the application's modules in their fixed
// order (so that later bindings win), starts the in-memory log, turns on ambient audio, records the running version, and
// shows the window with the root controller, whose view brings up the main screen with its first
// photo; then it posts "Did finish launching". The window is key and visible before its root
// controller is set.
//
// The reporting services start right after the injector: the crash-report manager is fetched
// before anything else is injected, then the delegate's managers are injected and started in a
// fixed order (crash reports, web analytics, usage stream, app events, rating), so they all see
// "Did finish launching". At termination the usage stream submits what is pending after "Will
// terminate" and the delegate waits a bounded time for the records to reach the sink.
//
// The in-memory log starts right after them. Help and tutorials are not part of the application's
// launch: their steps are skipped, never faked. Opened URLs and opened notifications reach the deep-link router through
// the platform's entry point, with the context of the controller on top.
//
// Main thread only; lives for the process.
class QVAppDelegate : public pf::Object {
    PF_CLASS(QVAppDelegate, pf::Object)
public:
    // The version the upgrader records.
    static constexpr const char* kApplicationVersion = QVApplicationBuildVersion;

    QVAppDelegate() = default;

    // The launch sequence; the window goes on the given screen (the main screen when none).
    // A failure to make the GL context is returned, with nothing else done.
    pf::Status applicationDidFinishLaunching(std::shared_ptr<pf::Screen> screen = nullptr);
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationDidReceiveMemoryWarning();
    void applicationWillTerminate();

    // The root controller's context; a root of another class is an internal inconsistency.
    std::shared_ptr<QVApplicationContext> applicationContext() const;

    const std::shared_ptr<QVWindow>& window() const { return window_; }
    const std::shared_ptr<MVGLContext>& glContext() const { return glContext_; }
    const std::shared_ptr<MVGPUQueue>& gpuQueue() const { return gpuQueue_; }
    std::shared_ptr<QVRootViewController> rootViewController() const;

    // Enters the classes that stored data names into the class registry (feature models and
    // screens, the features' processors, in-feature undo steps and snapshots), so that a fresh
    // process reads back what an earlier one stored. Runs before anything is read; idempotent.
    static void registerClasses();
    // Removes what the temporary folder holds from before `before` (by default the start of the
    // launch): the copies of an earlier run's work that ended before they went. Answers how many.
    static std::size_t removeTemporaryLeftovers(
        std::filesystem::file_time_type before = std::filesystem::file_time_type::clock::now());

    // The launch's steps, in order.
    pf::Status setupOpenGL();
    // The application's resources must be there: without them nothing can be shown. The error
    // names the folder looked at and how to point at another (QUARVEL_RESOURCES).
    static pf::Status checkResources();
    void setupInjector();
    // Starts the reporting managers in their order.
    void setupAnalyticsServices();
    // The in-memory log (bound by the analytics module) receives every log line and bus event from
    // here on.
    void setupLogging();
    void setupAudioSession();
    // The sharing destinations' one-time set-up.
    void setupSharers();
    void upgradeIfNeeded();
    void setupDeepLinks();
    void displayMainScreen(std::shared_ptr<pf::Screen> screen);

    // How long termination waits for the usage stream's last records to reach the sink.
    static constexpr double kTerminationWaitSeconds = 3.0;

    const std::shared_ptr<QVCrashlyticsManager>& crashlyticsManager() const { return crashlyticsManager_; }
    const std::shared_ptr<QVKinesisManager>& kinesisManager() const { return kinesisManager_; }
    const std::shared_ptr<QVGoogleAnalyticsManager>& googleAnalyticsManager() const { return googleAnalyticsManager_; }
    const std::shared_ptr<QVFacebookManager>& facebookManager() const { return facebookManager_; }
    const std::shared_ptr<QVRatingManager>& ratingManager() const { return ratingManager_; }

    static void describe(pf::ClassDescription<QVAppDelegate>& d);

private:
    std::shared_ptr<QVWindow> window_;
    std::shared_ptr<MVGLContext> glContext_;
    std::shared_ptr<MVGPUQueue> gpuQueue_;
    std::shared_ptr<QVCrashlyticsManager> crashlyticsManager_;
    std::shared_ptr<QVKinesisManager> kinesisManager_;
    std::shared_ptr<QVGoogleAnalyticsManager> googleAnalyticsManager_;
    std::shared_ptr<QVFacebookManager> facebookManager_;
    std::shared_ptr<QVRatingManager> ratingManager_;
};
