/*
 * Binds the reporting services and the rating prompt into the injector. configure() loads the
 * configuration first, and the steps after it read their keys and identifiers from that one
 * member. Some services are described by blocks that build them for the injector, others are made
 * and started during configure() itself and bound as finished objects. A missing configuration or
 * store page is logged, and the remaining steps still run.
 */
#include "app/foundation/modules/QVAnalyticsModule.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "app/analytics/QVFacebookManager.h"
#include "app/analytics/QVKinesisManager.h"
#include "app/analytics/QVMemoryLogger.h"
#include "app/analytics/QVRatingManager.h"
#include "app/analytics/QVScreenViewManagers.h"
#include "app/analytics/QVUserIDManager.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/analytics/CrashReporter.h"
#include "platform/analytics/EventStreamRecorder.h"
#include "platform/analytics/ReportingServices.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/InstallAttribution.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Injector.h"

namespace {

pf::Error qvStorePageError(const std::string& message) {
    return pf::Error("QVAnalytics", 1, message);
}

}  // namespace

// Reads the page from the main bundle. The identifier and the name are required; the text and the
// icon may be absent and are then left empty.
pf::Result<pf::StoreProductPage> QVAnalyticsModule::loadStoreProductPage() {
    auto path = pf::Bundle::main().pathForResource(StorePageResource, "json");
    if (!path) return qvStorePageError(std::string("The store page ") + StorePageResource + ".json is missing.");
    auto json = pf::Json::readFile(*path);
    if (!json) return json.error();
    const pf::Value& page = *json;
    // An absent field, a field that is not text and a root that is no dictionary all read as empty
    // text. The test for the required fields below therefore also catches a file of the wrong
    // shape.
    const auto text = [&](const char* key) -> std::string {
        const pf::Dictionary* dictionary = page.asDictionary();
        const pf::Value* field = dictionary ? dictionary->find(pf::Value(key)) : nullptr;
        return field && field->isString() ? field->string() : std::string();
    };
    pf::StoreProductPage out;
    out.identifier = text("identifier");
    out.name = text("name");
    out.text = text("text");
    if (out.identifier.empty() || out.name.empty())
        return qvStorePageError("The store page " + path->string() + " has no identifier or no name.");
    if (const std::string icon = text("icon"); !icon.empty()) out.icon = MVImageLoader::sharedInstance()->imageNamed(icon);
    return out;
}

// The English text is itself the lookup key and the fallback: without an injector, tables, a
// default table or an entry, the prompt shows the key. Changing a text here therefore also changes
// which entry is looked up.
pf::StoreRatingPrompt::Texts QVAnalyticsModule::ratingPromptTexts() {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    const auto localized = [&](const char* key) {
        auto found = table ? table->localizedString(key) : std::nullopt;
        return found ? *found : std::string(key);
    };
    pf::StoreRatingPrompt::Texts texts;
    texts.message = localized("If you're enjoying Quarvel, please take a moment to rate it. We appreciate your support!");
    texts.title = localized("Rate Quarvel");
    texts.rateButton = localized("Rate Now");
    texts.cancelButton = localized("No, Thanks");
    texts.remindButton = localized("Remind Me Later");
    return texts;
}

// Loading has to come first, since the steps copy values out of configuration_ as they run. When
// loading fails, the member keeps what it held and the services are still set up with that.
void QVAnalyticsModule::configure() {
    auto configuration = QVAnalyticsConfiguration::load();
    if (configuration)
        configuration_ = *configuration;
    else
        MVLogError("The reporting services run unconfigured: %s", qv_errorCauseDescription(configuration.error()).c_str());
    configureKinesis();
    configureGoogleAnalytics();
    configureCrashlytics();
    configureFacebook();
    configureRating();
    configureAttribution();
    configureInstallAttribution();
    configureMemoryLogger();
}

void QVAnalyticsModule::configureKinesis() {
    // Copied so that the block owns its values and does not reach back into this module when the
    // injector runs it.
    const QVAnalyticsConfiguration c = configuration_;
    bindBlock<QVKinesisManager>(
        [c](pf::Injector& injector) {
            // The default recorder is made from the default service configuration, so the regions
            // and the pool identifier are set before it is requested.
            pf::EventStreamRecorder::setDefaultServiceConfiguration(
                {c.eventStreamRegion, c.identityPoolRegion, c.identityPoolIdentifier});
            auto recorder = pf::EventStreamRecorder::makeDefault();
            return QVKinesisManager::make(std::move(recorder), QVKinesisLogger::make(),
                                          std::make_shared<QVUserIDManager>(injector.get<QVStorageManager>()));
        },
        pf::InjectorScope::Singleton);
}

void QVAnalyticsModule::configureGoogleAnalytics() {
    const std::string trackingID = configuration_.webAnalyticsTrackingIdentifier;
    bindBlock<QVGoogleAnalyticsManager>(
        [trackingID](pf::Injector&) {
            return QVGoogleAnalyticsManager::make(
                std::make_shared<pf::WebAnalyticsTracker>(pf::AnalyticsSink::shared(), trackingID));
        },
        pf::InjectorScope::Singleton);
}

void QVAnalyticsModule::configureCrashlytics() {
    bindBlock<QVCrashlyticsManager>(
        [](pf::Injector&) {
            // Crash handling begins when the injector runs this block, not when configure() does,
            // and before the manager is built around the shared reporter.
            pf::CrashReporter::startCrashHandling();
            return QVCrashlyticsManager::make(std::make_shared<QVCrashlyticsLogger>(), pf::CrashReporter::shared());
        },
        pf::InjectorScope::Singleton);
}

void QVAnalyticsModule::configureFacebook() {
    bindBlock<QVFacebookManager>(
        [](pf::Injector&) {
            return QVFacebookManager::make(QVFacebookLogger::make(),
                                           std::make_shared<pf::AppEventsService>(pf::AnalyticsSink::shared()));
        },
        pf::InjectorScope::Singleton);
}

void QVAnalyticsModule::configureRating() {
    auto prompt = pf::StoreRatingPrompt::shared();
    // The prompt is shared by the process, so a page it already has is kept and the file is not
    // read again.
    if (!prompt->page()) {
        auto page = loadStoreProductPage();
        if (page)
            prompt->configure(*page);
        else
            MVLogError("The rating prompt has no store page: %s", qv_errorCauseDescription(page.error()).c_str());
    }
    // Only this number is captured, which keeps the block independent of the module object.
    const std::uint64_t storeItem = configuration_.storeItemIdentifier;
    // Every request gets the one shared prompt, its texts looked up again in the string table.
    bindBlock<pf::StoreRatingPrompt>(
        [storeItem](pf::Injector&) {
            auto shared = pf::StoreRatingPrompt::shared();
            shared->setTexts(ratingPromptTexts());
            shared->setStoreItemIdentifier(storeItem);
            return shared;
        },
        pf::InjectorScope::Normal);
    bindBlock<QVRatingManager>(
        [](pf::Injector& injector) {
            // Asking the injector, not the shared instance directly, runs the block bound above,
            // so the texts and the store item are in place before the manager receives the prompt.
            auto shared = injector.get<pf::StoreRatingPrompt>();
            shared->setApplicationVersion(QVAppDelegate::kApplicationVersion);
            return QVRatingManager::make(std::make_shared<QVStoreRatingPromptControl>(std::move(shared)),
                                         injector.get<QVStorageManager>());
        },
        pf::InjectorScope::Singleton);
}

void QVAnalyticsModule::configureAttribution() {
    // Started here and bound as a finished object, so whoever gets it from the injector finds it
    // already running with its token, environment and log level.
    auto service = std::make_shared<pf::AttributionService>(pf::AnalyticsSink::shared());
    service->start({configuration_.attributionAppToken, configuration_.attributionEnvironment,
                    configuration_.attributionLogLevel});
    bind<pf::AttributionService>(service);
}

void QVAnalyticsModule::configureInstallAttribution() {
    pf::InstallAttribution& tracker = pf::InstallAttribution::sharedTracker();
    // The key and the application identifier are set before the launch is tracked, so that the
    // launch is reported under them.
    tracker.setDeveloperKey(configuration_.installAttributionDeveloperKey);
    tracker.setAppID(std::to_string(configuration_.storeItemIdentifier));
    tracker.trackAppLaunch();
    // The shared tracker lives for the process; the binding does not own it.
    bind<pf::InstallAttribution>(std::shared_ptr<pf::InstallAttribution>(&tracker, [](pf::InstallAttribution*) {}));
}

// A configured size of zero or less selects the default. The comparison comes before the cast
// because a negative number turned into std::size_t would become an enormous size.
void QVAnalyticsModule::configureMemoryLogger() {
    // One in-memory log for the run, sized by the configuration; the launch starts it.
    const std::size_t size = configuration_.memoryLogSize > 0 ? static_cast<std::size_t>(configuration_.memoryLogSize)
                                                              : QVMemoryLogger::DefaultMaxSize;
    bind<QVMemoryLogger>(std::make_shared<QVMemoryLogger>(size));
}
