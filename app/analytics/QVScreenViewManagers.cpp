/*
 * Forwards bus events and logger lines to the web-analytics tracker and the crash reporter, and
 * converts the installation record to and from JSON. For crash reports, QVCrashlyticsLogger
 * filters and describes the events and hands the text to QVCrashlyticsManager through a weak
 * delegate, while logger lines reach the manager directly. Both streams end in the same reporter
 * log.
 */
#include "app/analytics/QVScreenViewManagers.h"

#include "app/analytics/QVParseInstallationData.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "platform/foundation/TimeZone.h"

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"

std::shared_ptr<QVGoogleAnalyticsManager> QVGoogleAnalyticsManager::make(std::shared_ptr<pf::WebAnalyticsTracker> tracker) {
    auto manager = std::make_shared<QVGoogleAnalyticsManager>();
    manager->tracker_ = std::move(tracker);
    return manager;
}

void QVGoogleAnalyticsManager::start() {
    QVEventBus::instance()->observeClass(&QVScreenEvent::staticClass(),
                                         std::static_pointer_cast<QVGoogleAnalyticsManager>(shared_from_this()),
                                         "handleScreenEvent:", &QVGoogleAnalyticsManager::handleScreenEvent);
}

void QVGoogleAnalyticsManager::handleScreenEvent(const std::shared_ptr<pf::Object>& event) {
    // The class is checked before the static_cast, which does no check of its own.
    if (!event->isKindOfClass(QVScreenEvent::staticClass())) return;
    const auto& screen = static_cast<const QVScreenEvent&>(*event);
    if (screen.state() != QVScreenEvent::Started) return;
    // The name is set before sending, so that the view is reported for this screen and not for the
    // previous one.
    tracker_->setScreenName(screen.key());
    tracker_->sendScreenView();
}

// Compares class identity, so an event of a derived class is not excluded. QVEventLogger uses the
// same test.
bool QVCrashlyticsLogger::isExcluded(const pf::Object& event) {
    const pf::Class& cls = event.objectClass();
    return &cls == &QVValueAdjustedEvent::staticClass() || &cls == &QVValueAdjustedRawEvent::staticClass();
}

void QVCrashlyticsLogger::handleEvent(const std::shared_ptr<pf::Object>& event) {
    if (isExcluded(*event)) return;
    // Without a living delegate the description is dropped, not queued.
    if (auto delegate = delegate_.lock()) delegate->didProduceOutput(event->description());
}

std::shared_ptr<QVCrashlyticsManager> QVCrashlyticsManager::make(std::shared_ptr<QVCrashlyticsLogger> logger,
                                                                 std::shared_ptr<pf::CrashReporter> reporter) {
    auto manager = std::make_shared<QVCrashlyticsManager>();
    manager->logger_ = std::move(logger);
    manager->reporter_ = std::move(reporter);
    return manager;
}

void QVCrashlyticsManager::start() {
    auto self = std::static_pointer_cast<QVCrashlyticsManager>(shared_from_this());
    // The delegate is connected before the logger observes the bus; in the other order, early
    // events would find no delegate and be lost.
    logger_->setDelegate(std::static_pointer_cast<QVCrashlyticsLoggerDelegate>(self));
    auto bus = QVEventBus::instance();
    bus->observeClass(&pf::Object::staticClass(), logger_, "handleEvent:", &QVCrashlyticsLogger::handleEvent);
    bus->observeClass(&QVScreenEvent::staticClass(), self, "handleScreenEvent:", &QVCrashlyticsManager::handleScreenEvent);
    MVLogger::sharedLogger().registerTarget(std::static_pointer_cast<MVLoggerTarget>(self));
}

void QVCrashlyticsManager::handleScreenEvent(const std::shared_ptr<pf::Object>& event) {
    if (!event->isKindOfClass(QVScreenEvent::staticClass())) return;
    const auto& screen = static_cast<const QVScreenEvent&>(*event);
    // Other states leave the key alone, so it still names the last started screen after that
    // screen has finished.
    if (screen.state() == QVScreenEvent::Started) reporter_->setCustomKey("last_screen_started", screen.key());
}

void QVCrashlyticsManager::didProduceOutput(const std::string& line) { reporter_->log(line); }

void QVCrashlyticsManager::outputString(const std::string& line) { reporter_->log(line); }

void QVEventLogger::logEvent(const std::shared_ptr<pf::Object>& event) {
    if (QVCrashlyticsLogger::isExcluded(*event)) return;
    // Name and description are passed as arguments to a fixed format, so a percent sign in a
    // description is not read as a conversion. The file name and line number are constants, not
    // the position of this call.
    MVLogger::sharedLogger().logAtLevel(MVLogLevelDebug, "QVEventLogger.cpp", 22, "[%s] %s",
                                        event->objectClass().name().c_str(), event->description().c_str());
}

// Unset fields are left out instead of written as null, which fromJSONDictionary would reject as
// not being text.
pf::Dictionary QVParseInstallationData::JSONDictionary() const {
    pf::Dictionary json;
    if (deviceToken) json.set("deviceToken", pf::Value(qv_base64Encode(*deviceToken)));
    if (timezone) json.set("timezone", pf::Value(*timezone));
    if (preferredLanguage) json.set("preferredLanguage", pf::Value(*preferredLanguage));
    if (country) json.set("country", pf::Value(*country));
    return json;
}

pf::Result<QVParseInstallationData> QVParseInstallationData::fromJSONDictionary(const pf::Dictionary& json) {
    auto fail = [](const std::string& key) { return pf::Error("QVAnalytics", 2, "Invalid installation record field " + key); };
    QVParseInstallationData record;
    // Pairs each key with the field it fills. A missing key leaves the field unset; a value of
    // another type ends the read with an error naming the key.
    for (auto [key, out] : {std::pair{"timezone", &record.timezone}, std::pair{"preferredLanguage", &record.preferredLanguage},
                            std::pair{"country", &record.country}}) {
        const pf::Value* value = json.find(key);
        if (!value) continue;
        if (!value->isString()) return fail(key);
        *out = *value->asString();
    }
    // Being text is not enough: the name must also resolve to a known time zone.
    if (record.timezone && !pf::TimeZone::timeZoneWithName(*record.timezone)) return fail("timezone");
    if (const pf::Value* token = json.find("deviceToken")) {
        // The assignment inside the condition stores the decoded bytes and tests them at once; an
        // empty optional means the text was not valid Base64.
        if (!token->isString() || !(record.deviceToken = qv_base64Decode(*token->asString()))) return fail("deviceToken");
    }
    return record;
}
