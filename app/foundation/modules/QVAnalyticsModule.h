#pragma once

#include <memory>

#include "app/analytics/QVAnalyticsConfiguration.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/services/StoreRatingPrompt.h"

// The usage-reporting services. Configuring the module takes eight steps in a fixed order: the
// usage stream, web analytics, crash reporting, the app events and the rating prompt are bound,
// each made on its first request (the launch asks for the crash-report manager first, then fills
// the delegate's managers); the attribution and install-attribution services are started at once,
// which reports the launch to each; the in-memory log of the last lines (QVMemoryLogger), which the launch starts, comes last. The services' values come from
// the bundle's "QVAnalyticsConfiguration.json", and the rating page from "QVStoreProductPage.json".
class QVAnalyticsModule : public pf::InjectorModule {
public:
    static constexpr const char* StorePageResource = "QVStoreProductPage";

    void configure() override;

    // The steps of configure, in their order.
    void configureKinesis();
    void configureGoogleAnalytics();
    void configureCrashlytics();
    void configureFacebook();
    void configureRating();
    void configureAttribution();
    void configureInstallAttribution();
    void configureMemoryLogger();

    // The product's store page from the main bundle; an error when the file is missing or lacks
    // the identifier or the name.
    static pf::Result<pf::StoreProductPage> loadStoreProductPage();

    // The texts of the rating dialog, looked up now in the default string table.
    static pf::StoreRatingPrompt::Texts ratingPromptTexts();

private:
    QVAnalyticsConfiguration configuration_;
};
