#include "app/shell/launch/QVAppDelegate.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/analytics/QVMemoryLogger.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"
#include "app/foundation/deeplinks/QVApplicationContext.h"
#include "app/foundation/deeplinks/QVDeepLinkEntry.h"
#include "app/foundation/deeplinks/QVDeepLinkHandler.h"
#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "app/analytics/QVFacebookManager.h"
#include "app/analytics/QVKinesisManager.h"
#include "app/analytics/QVRatingManager.h"
#include "app/analytics/QVScreenViewManagers.h"
#include "app/export/sharers/QVSharersSetup.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/brushes/screens/QVBrushScreensFeatureClasses.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/geometry/QVGeometryFeatureClasses.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/foundation/utilities/QVAudioSession.h"
#include "app/foundation/utilities/QVVersionUpgrader.h"
#include "app/menu/QVMenuClasses.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/vg/undo/QVVGUndoBehavior.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LaunchTimeline.h"
#include "platform/foundation/NotificationEntryPoint.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/URLOpener.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/services/StoreRatingPrompt.h"
#include "platform/ui/render/Compositor.h"
#include "platform/foundation/AppFolders.h"

void QVAppDelegate::describe(pf::ClassDescription<QVAppDelegate>& d) {
    d.inject("gpuQueue", &QVAppDelegate::gpuQueue_);
    d.inject("kinesisManager", &QVAppDelegate::kinesisManager_);
    d.inject("googleAnalyticsManager", &QVAppDelegate::googleAnalyticsManager_);
    d.inject("facebookManager", &QVAppDelegate::facebookManager_);
    d.inject("ratingManager", &QVAppDelegate::ratingManager_);
}

pf::Status QVAppDelegate::applicationDidFinishLaunching(std::shared_ptr<pf::Screen> screen) {
    // A data folder on a read-only or full disk is said once here, before the store, the settings,
    // the usage records and the caches each find it out.
    pf::AppFolders::checkWritable();
    qv_registerErrorKinds();
    removeTemporaryLeftovers();
    registerClasses();
    if (pf::Status s = checkResources(); !s) return s;
    pf::LaunchTimeline::mark(pf::LaunchTimeline::kResourcesChecked);
    if (pf::Status s = setupOpenGL(); !s) return s;
    pf::LaunchTimeline::mark(pf::LaunchTimeline::kGLContextReady);
    setupInjector();
    pf::LaunchTimeline::mark(pf::LaunchTimeline::kInjectorReady);
    setupAnalyticsServices();
    setupLogging();
    setupAudioSession();
    setupSharers();
    upgradeIfNeeded();
    setupDeepLinks();
    displayMainScreen(std::move(screen));
    pf::LaunchTimeline::mark(pf::LaunchTimeline::kWindowMade);
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidFinishLaunching));
    return {};
}

std::size_t QVAppDelegate::removeTemporaryLeftovers(std::filesystem::file_time_type before) {
    // Copies written for the library, hand-offs and renders of an earlier run that ended before
    // they went; anything written since this run began is this run's.
    const auto folder = pf::AppFolders::temporaryDirectory();
    std::vector<std::filesystem::path> leftovers;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // An entry whose time cannot be read (a link to nothing) is no work of this run either.
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(it->path(), timeError);
        if (timeError || written < before) leftovers.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const auto& leftover : leftovers) {
        std::error_code removal;
        std::filesystem::remove_all(leftover, removal);
        if (removal) {
            QVLogWriteFailure("A temporary file of an earlier run cannot be removed (%s): %s", removal.message().c_str(),
                              leftover.filename().c_str());
            continue;
        }
        ++removed;
    }
    if (removed > 0) MVLogInfo("Removed %zu temporary file%s left by an earlier run", removed, removed == 1 ? "" : "s");
    return removed;
}

void QVAppDelegate::registerClasses() {
    QVFeatureRegisterClasses();
    QVToneFeaturesRegisterClasses();
    QVGeometryFeaturesRegisterClasses();
    QVArtisticFeaturesRegisterClasses();
    QVObjectsFeaturesRegisterClasses();
    QVBrushScreensFeaturesRegisterClasses();
    QVComposeFeaturesRegisterClasses();
    QVRetouchFeaturesRegisterClasses();
    QVMenuRegisterClasses();
    QVTutorialsRegisterClasses();
    // The vector objects' in-feature steps and snapshots are rebuilt from the store by class name.
    QVVGRegisterUndoClasses();
}

// The injector's GL-context and GPU-queue bindings read the context current now, so it comes
// first. It belongs to the compositor's sharegroup, so the canvas's textures show in the window.
pf::Status QVAppDelegate::checkResources() {
    const pf::Bundle bundle = pf::Bundle::main();
    const auto model = bundle.pathForResource("QVMainFeature", "plist");
    if (model) {
        if (auto loaded = QVFeature::loadFeatureFromPlist(*model); !loaded)
            return qv_errorWithCode(QVErrorCodeInvalidData, "The resources in " + bundle.path().string() +
                                                                " are damaged: " + qv_errorCauseDescription(loaded.error()));
        return {};
    }
    const char* named = std::getenv(pf::Bundle::ResourcesEnvironmentVariable);
    std::string message =
        named && *named
            ? "The folder " + bundle.path().string() + " named by " + pf::Bundle::ResourcesEnvironmentVariable +
                  " holds no Quarvel resources (QVMainFeature.plist)"
            : "No Quarvel resources found: looked for a \"resources\" folder beside the program (" +
                  bundle.path().string() + ") and in every folder above it; set " +
                  pf::Bundle::ResourcesEnvironmentVariable +
                  " to the resources folder of the source tree";
    return qv_errorWithCode(QVErrorCodeNotFound, message);
}

pf::Status QVAppDelegate::setupOpenGL() {
    auto group = pf::Compositor::sharegroup();
    if (!group) return group.error();
    glContext_ = MVGLContext::make(*group);
    MVGLContext::setCurrentContext(glContext_);
    return {};
}

void QVAppDelegate::setupInjector() {
    auto injector = std::make_shared<pf::Injector>(qv_defaultInjectorModules());
    pf::Injector::setDefaultInjector(injector);
    // The crash reporter starts before any other injected object is made.
    crashlyticsManager_ = injector->get<QVCrashlyticsManager>();
    injector->injectDependencies(*this);
}

void QVAppDelegate::setupAnalyticsServices() {
    if (crashlyticsManager_) crashlyticsManager_->start();
    if (googleAnalyticsManager_) googleAnalyticsManager_->start();
    if (kinesisManager_) kinesisManager_->start();
    if (facebookManager_) facebookManager_->start();
    if (ratingManager_) ratingManager_->start();
}

void QVAppDelegate::setupLogging() {
    if (auto logger = pf::Injector::defaultInjector()->get<QVMemoryLogger>()) logger->start();
}

void QVAppDelegate::setupAudioSession() {
    QVAudioSession().enableAmbientPlayback();
}

void QVAppDelegate::setupSharers() {
    QVSharersSetup::setupSharers();
    // Web pages (the menu's social rows) open in the desktop's browser when there is a desktop;
    // a headless run keeps no handler, so such a press reports that nothing opened.
    auto& opener = pf::URLOpener::shared();
    if (pf::URLOpener::hasDesktopSession())
        for (const char* scheme : {"http", "https"})
            if (!opener.canOpenURL(std::string(scheme) + "://")) opener.registerDesktopOpener(scheme);
}

void QVAppDelegate::upgradeIfNeeded() {
    auto settings = pf::Injector::defaultInjector()->get<QVSettings>();
    if (!settings) {
        MVLogError("No settings to upgrade");
        return;
    }
    QVVersionUpgrader::upgraderWithSettings(kApplicationVersion, *settings, pf::UserDefaults::standard())
        .upgradeToCurrentVersion();
}

void QVAppDelegate::setupDeepLinks() {
    auto router =
        std::dynamic_pointer_cast<QVDeepLinkHandlerRouter>(pf::Injector::defaultInjector()->get<QVDeepLinkHandler>());
    if (!router) return;
    std::weak_ptr<QVAppDelegate> weakSelf = std::static_pointer_cast<QVAppDelegate>(shared_from_this());
    QVDeepLinkEntry::install(pf::NotificationEntryPoint::shared(), router, [weakSelf] {
        // A request that comes before the window has its root (or after it went) has no context.
        auto strong = weakSelf.lock();
        auto root = strong ? strong->rootViewController() : nullptr;
        return root ? *root->applicationContext() : QVApplicationContext(nullptr);
    });
}

void QVAppDelegate::displayMainScreen(std::shared_ptr<pf::Screen> screen) {
    auto root = std::make_shared<QVRootViewController>();
    window_ = QVWindow::make(std::move(screen));
    window_->makeKeyAndVisible();
    window_->setRootViewController(root);
}

std::shared_ptr<QVRootViewController> QVAppDelegate::rootViewController() const {
    return window_ ? std::dynamic_pointer_cast<QVRootViewController>(window_->rootViewController()) : nullptr;
}

std::shared_ptr<QVApplicationContext> QVAppDelegate::applicationContext() const {
    auto root = rootViewController();
    if (!root) {
        const std::string actual =
            window_ && window_->rootViewController() ? window_->rootViewController()->objectClass().name() : "(null)";
        MVRaiseAssertion("root", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                         MVStringWithFormat("Expected root view controller to be of kind %s, got %s",
                                            "QVRootViewController", actual.c_str()));
    }
    return root->applicationContext();
}

void QVAppDelegate::applicationDidEnterBackground() {
    if (gpuQueue_) gpuQueue_->pauseWhileBlocking();
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidEnterBackground));
}

void QVAppDelegate::applicationWillEnterForeground() {
    if (gpuQueue_) gpuQueue_->resume();
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::WillEnterForeground));
}

void QVAppDelegate::applicationDidBecomeActive() {
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidBecomeActive));
}

void QVAppDelegate::applicationDidReceiveMemoryWarning() {
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidReceiveMemoryWarning));
}

void QVAppDelegate::applicationWillTerminate() {
    // Saves, hand-offs, renders and accepts under way finish first (the window may have gone):
    // what cannot finish in its time is logged, and what it wrote is whole or not there.
    QVWorkInFlight::finishBeforeExit();
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::WillTerminate));
    // The rating prompt's counts of this run reach their file before the process ends.
    pf::StoreRatingPrompt::shared()->waitUntilRecordKept();
    if (!kinesisManager_) return;
    kinesisManager_->stop();
    // The submission runs on the recorder's queue: the process must not end before it has.
    if (auto recorder = kinesisManager_->recorder(); recorder && !recorder->waitUntilIdle(kTerminationWaitSeconds))
        MVLogError("The last usage records did not reach the sink within %.0f s", kTerminationWaitSeconds);
}
