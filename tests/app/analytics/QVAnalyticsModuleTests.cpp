/*
 * Checks the injector that the application itself uses, and the configuration behind it. The tests
 * build that injector over a new root folder, ask it for managers and services, and look at the
 * objects and at the shared sink's file to see what was started. SetUp drops the shared sink after
 * moving the root, so the next use makes one under the new folder. The last test needs no injector
 * and loads good and damaged configuration files directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/analytics/QVAnalyticsConfiguration.h"
#include "app/analytics/QVFacebookManager.h"
#include "app/analytics/QVKinesisManager.h"
#include "app/analytics/QVRatingManager.h"
#include "app/analytics/QVScreenViewManagers.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/modules/QVAnalyticsModule.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/analytics/EventStreamRecorder.h"
#include "platform/analytics/ReportingServices.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/InstallAttribution.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/services/StoreRatingPrompt.h"
#include "tests/app/analytics/AnalyticsTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAnalyticsModuleTests_ {

using qvtest::analytics::ScopedVariable;
using qvtest::analytics::sinkSummary;

// Returns the raw text of the file, or an empty string if it cannot be opened.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The application's injector over a fresh root, with tracking on and the default sink.
class QVAnalyticsModuleTest : public ::testing::Test {
protected:
    // The root is moved before the shared sink is dropped, so a sink made from then on gets its
    // path from the temporary home and starts with an empty file.
    void SetUp() override {
        previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home.path());
        pf::AnalyticsSink::setShared(nullptr);
    }
    void TearDown() override {
        pf::Injector::setDefaultInjector(previousInjector);
        pf::AppFolders::setRootOverride(std::nullopt);
    }
    // Builds the injector from the application's full list of modules and makes it the default.
    // Building it already starts the attribution services, so a test calls this only when it is
    // ready for their lines in the sink.
    std::shared_ptr<pf::Injector> installInjector() {
        auto injector = std::make_shared<pf::Injector>(qv_defaultInjectorModules());
        pf::Injector::setDefaultInjector(injector);
        return injector;
    }
    std::filesystem::path sinkFile() const { return pf::AnalyticsSink::shared()->file(); }

    qvtest::TemporaryDirectory home{"quarvel-analytics-module"};
    // Tracking must be on whatever the machine's own setting is; the variable comes back when the
    // fixture is destroyed.
    ScopedVariable tracking{"DO_NOT_TRACK", nullptr};
    std::shared_ptr<pf::Injector> previousInjector;
};

TEST_F(QVAnalyticsModuleTest, BuildingTheInjectorStartsTheTwoAttributionServicesAndNothingElse) {
    if (!std::filesystem::exists("/usr/bin/python3")) {
        // Both FAIL and GTEST_SKIP return from the test, so nothing below runs without Python.
        if (qvtest::referenceToolsRequired()) FAIL() << "Debian's python3 is required";
        GTEST_SKIP();
    }
    auto injector = installInjector();
    EXPECT_EQ(sinkFile(), pf::AppFolders::applicationSupportDirectory() / "Analytics" / "events.jsonl");
    // The order matters as well as the number: the attribution service writes its launch first,
    // then the install attribution.
    EXPECT_EQ(sinkSummary(sinkFile()), (std::vector<std::string>{"attribution launch", "install attribution launch"}));
    auto attribution = injector->get<pf::AttributionService>();
    ASSERT_TRUE(attribution);
    EXPECT_TRUE(attribution->started());
    EXPECT_EQ(injector->get<pf::InstallAttribution>().get(), &pf::InstallAttribution::sharedTracker());

    // Asking for the managers makes them but starts none: nothing more reaches the file.
    EXPECT_TRUE(injector->get<QVCrashlyticsManager>());
    EXPECT_TRUE(injector->get<QVGoogleAnalyticsManager>());
    EXPECT_TRUE(injector->get<QVFacebookManager>());
    EXPECT_TRUE(injector->get<QVRatingManager>());
    EXPECT_TRUE(injector->get<QVKinesisManager>());
    // Still the two launch lines, so making the five managers has written nothing. A manager
    // reports only after its own start.
    EXPECT_EQ(sinkSummary(sinkFile()).size(), 2u);

    // The configuration goes to the services and never into a sink.
    const std::string written = fileText(sinkFile());
    // The raw text is searched instead of parsed fields, so a configured value would be found
    // wherever it stood, in a key or inside a longer text.
    for (const char* secret : {"q2xw9rtm5hvn", "Wm5PwTiM4oIyBp3TmIeMf0", "3c1a9d42-6b5e-4f08-8d27-c9e1b0a4f6d3",
                               "us-east-1", "us-west-2", "UA-58217340-1", "1014125384", "production"})
        EXPECT_EQ(written.find(secret), std::string::npos) << secret;
}

TEST_F(QVAnalyticsModuleTest, SingletonManagersAndAPromptWhoseTextsAreLookedUpAtEachRequest) {
    auto injector = installInjector();
    auto stream = injector->get<QVKinesisManager>();
    ASSERT_TRUE(stream);
    // Compares pointers: a second request must give the same manager. Two managers of one kind
    // would each observe the bus and could count an event twice.
    EXPECT_EQ(injector->get<QVKinesisManager>(), stream);
    EXPECT_EQ(injector->get<QVGoogleAnalyticsManager>(), injector->get<QVGoogleAnalyticsManager>());
    EXPECT_EQ(injector->get<QVCrashlyticsManager>(), injector->get<QVCrashlyticsManager>());
    EXPECT_EQ(injector->get<QVFacebookManager>(), injector->get<QVFacebookManager>());
    EXPECT_EQ(injector->get<QVRatingManager>(), injector->get<QVRatingManager>());
    // The stream's recorder works with the configured service, over the installation's sink.
    ASSERT_TRUE(stream->recorder()->serviceConfiguration());
    EXPECT_EQ(stream->recorder()->serviceConfiguration()->region, "us-west-2");
    EXPECT_EQ(stream->recorder()->serviceConfiguration()->identityPoolRegion, "us-east-1");
    EXPECT_EQ(stream->recorder()->serviceConfiguration()->identityPoolIdentifier,
              "us-east-1:3c1a9d42-6b5e-4f08-8d27-c9e1b0a4f6d3");
    // The recorder writes to the shared sink's file, so stream records and the other services'
    // lines end up together.
    EXPECT_EQ(stream->recorder()->sink()->file(), sinkFile());

    auto prompt = injector->get<pf::StoreRatingPrompt>();
    // The injector hands out the process-wide prompt and fills it in, so changes to its texts are
    // seen by every holder.
    EXPECT_EQ(prompt, pf::StoreRatingPrompt::shared());
    EXPECT_EQ(prompt->storeItemIdentifier(), 1014125384u);
    EXPECT_EQ(prompt->texts().title, "Rate Quarvel");
    EXPECT_EQ(prompt->texts().message,
              "If you're enjoying Quarvel, please take a moment to rate it. We appreciate your support!");
    EXPECT_EQ(prompt->texts().rateButton, "Rate Now");
    EXPECT_EQ(prompt->texts().cancelButton, "No, Thanks");
    EXPECT_EQ(prompt->texts().remindButton, "Remind Me Later");
    ASSERT_TRUE(prompt->page());
    EXPECT_EQ(prompt->page()->name, "Quarvel");

    // A string table swapped in is read at the next request.
    qvtest::TemporaryDirectory bundle{"quarvel-strings"};
    std::filesystem::create_directories(bundle.path() / "en.lproj");
    // Translates only two of the prompt's texts. The others have no entry, which lets the test see
    // what happens to a missing key.
    std::ofstream(bundle.path() / "en.lproj" / "Localizable.strings")
        << "\"Rate Now\" = \"Bewerten\";\n\"Rate Quarvel\" = \"Quarvel bewerten\";\n";
    auto tables = injector->get<QVLocalizationTables>();
    // Kept so that the test can put the table back at its end. The check on the bundle comes
    // before the swap, so a failure there leaves the original table in place.
    auto previous = tables->defaultTable();
    auto strings = pf::Bundle::atPath(bundle.path());
    ASSERT_TRUE(strings);
    tables->setDefaultTable(std::make_shared<QVLocalizationTable>(*strings, "Localizable"));
    // This request is what refreshes the texts. The prompt is the same object as before, so the
    // new wording can be read through the older pointer.
    EXPECT_EQ(injector->get<pf::StoreRatingPrompt>(), prompt);
    EXPECT_EQ(prompt->texts().rateButton, "Bewerten");
    EXPECT_EQ(prompt->texts().title, "Quarvel bewerten");
    EXPECT_EQ(prompt->texts().cancelButton, "No, Thanks") << "a key the table lacks stands as it is";
    // No request follows, so the prompt keeps the translated texts until it is next asked for.
    tables->setDefaultTable(previous);
}

// Needs no fixture, as it reads the configuration without an injector or a sink.
TEST(QVAnalyticsConfigurationTest, HoldsTheServicesValuesAndRefusesADamagedFile) {
    auto loaded = QVAnalyticsConfiguration::load();
    ASSERT_TRUE(loaded) << loaded.error().debugDescription();
    EXPECT_EQ(loaded->identityPoolRegion, "us-east-1");
    EXPECT_EQ(loaded->identityPoolIdentifier, "us-east-1:3c1a9d42-6b5e-4f08-8d27-c9e1b0a4f6d3");
    EXPECT_EQ(loaded->eventStreamRegion, "us-west-2");
    // Checked only for being present, unlike its neighbours, which are compared with exact values.
    EXPECT_FALSE(loaded->webAnalyticsTrackingIdentifier.empty());
    EXPECT_EQ(loaded->attributionAppToken, "q2xw9rtm5hvn");
    EXPECT_EQ(loaded->attributionEnvironment, "production");
    EXPECT_EQ(loaded->attributionLogLevel, 1);
    EXPECT_EQ(loaded->installAttributionDeveloperKey, "Wm5PwTiM4oIyBp3TmIeMf0");
    EXPECT_EQ(loaded->storeItemIdentifier, 1014125384u);
    EXPECT_EQ(loaded->memoryLogSize, 2000u);

    qvtest::TemporaryDirectory folder;
    const auto file = folder.path() / "configuration.json";
    struct Case {
        const char* text;
        const char* named;  // what the error names
    };
    // Each text is damaged in another way: no JSON, JSON of the wrong kind, a missing key and a
    // value of the wrong type. In the third the region is good, so the error must name the
    // identifier that is absent; in the fourth the region is a number, so the error must name the
    // region itself.
    for (const Case& c : {Case{"not json", ""}, Case{"[1]", "not a dictionary"},
                          Case{R"({"identityPoolRegion": "us-east-1"})", "identityPoolIdentifier"},
                          Case{R"({"identityPoolRegion": 3})", "identityPoolRegion"}}) {
        // Opening the stream empties the file from the case before, and the temporary closes it
        // before the load.
        std::ofstream(file) << c.text;
        auto damaged = QVAnalyticsConfiguration::loadFromFile(file);
        // Has to stop the test on a load that succeeds, because the next check reads the error,
        // which exists only after a failure.
        ASSERT_FALSE(damaged) << c.text;
        EXPECT_NE(damaged.error().localizedDescription().find(c.named), std::string::npos)
            << damaged.error().localizedDescription();
    }
}

}  // namespace QVAnalyticsModuleTests_
}  // namespace
