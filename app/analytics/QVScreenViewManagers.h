#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MVKit/MVLogger.h"
#include "platform/analytics/CrashReporter.h"
#include "platform/analytics/ReportingServices.h"
#include "platform/runtime/ClassDescription.h"

// Sends one screen view to the web-analytics tracker each time a screen starts.
class QVGoogleAnalyticsManager : public pf::Object {
    PF_CLASS(QVGoogleAnalyticsManager, pf::Object)
public:
    static std::shared_ptr<QVGoogleAnalyticsManager> make(std::shared_ptr<pf::WebAnalyticsTracker> tracker);
    void start();
    void handleScreenEvent(const std::shared_ptr<pf::Object>& event);
    const std::shared_ptr<pf::WebAnalyticsTracker>& tracker() const { return tracker_; }

private:
    std::shared_ptr<pf::WebAnalyticsTracker> tracker_;
};

class QVCrashlyticsLoggerDelegate {
public:
    virtual ~QVCrashlyticsLoggerDelegate() = default;
    virtual void didProduceOutput(const std::string& line) = 0;
};

// The description of every bus event except the value adjustments (an exact class match).
class QVCrashlyticsLogger : public pf::Object {
    PF_CLASS(QVCrashlyticsLogger, pf::Object)
public:
    void setDelegate(std::weak_ptr<QVCrashlyticsLoggerDelegate> delegate) { delegate_ = std::move(delegate); }
    void handleEvent(const std::shared_ptr<pf::Object>& event);
    static bool isExcluded(const pf::Object& event);

private:
    std::weak_ptr<QVCrashlyticsLoggerDelegate> delegate_;
};

// Writes every logger line and every bus event's description into the crash reporter's log and
// keeps its key "last_screen_started" on the key of the last started screen.
class QVCrashlyticsManager : public pf::Object, public QVCrashlyticsLoggerDelegate, public MVLoggerTarget {
    PF_CLASS(QVCrashlyticsManager, pf::Object)
public:
    static std::shared_ptr<QVCrashlyticsManager> make(std::shared_ptr<QVCrashlyticsLogger> logger,
                                                      std::shared_ptr<pf::CrashReporter> reporter);
    void start();
    void handleScreenEvent(const std::shared_ptr<pf::Object>& event);
    void didProduceOutput(const std::string& line) override;
    void outputString(const std::string& line) override;

private:
    std::shared_ptr<QVCrashlyticsLogger> logger_;
    std::shared_ptr<pf::CrashReporter> reporter_;
};

// Logs events at the debug level; complete, and used by nothing.
class QVEventLogger : public pf::Object {
    PF_CLASS(QVEventLogger, pf::Object)
public:
    void logEvent(const std::shared_ptr<pf::Object>& event);
};
