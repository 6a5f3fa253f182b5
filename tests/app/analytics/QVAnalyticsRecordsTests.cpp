/*
 * Feeds scripted sequences of application events through the event decorator and the two loggers,
 * and compares what their delegates receive with written expectations. Time comes from a manual
 * clock that moves only when a step advances it, so durations are known in advance. Each table row
 * gets a new decorator or logger, since current feature, last value and open start times carry
 * over from one event to the next. The usage records are also written out as JSON and read again
 * by Python, as a second opinion on their form. The last tests check the installation record's
 * JSON form and which events reach the log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/analytics/QVAnalyticsEventDecorator.h"
#include "app/analytics/QVFacebookAppEvent.h"
#include "app/analytics/QVFacebookManager.h"
#include "app/analytics/QVKinesisManager.h"
#include "app/analytics/QVKinesisUsageEvent.h"
#include "app/analytics/QVParseInstallationData.h"
#include "app/analytics/QVScreenViewManagers.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVSplitScreenMode.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVDeviceTokenReceivedEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVHelpRemoteResourcesPrefetchEvent.h"
#include "app/foundation/events/QVImageEvent.h"
#include "app/foundation/events/QVOpenURLRequestedEvent.h"
#include "app/foundation/events/QVPrintEvent.h"
#include "app/foundation/events/QVPushNotificationEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/events/QVWindowLifecycleEvent.h"
#include "platform/analytics/ReportingServices.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualClock.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAnalyticsRecordsTests_ {

using Event = std::shared_ptr<pf::Object>;

// Keeps a copy of each delivered event in order of delivery, so a test can match the events by
// index with the steps it ran.
class Capture : public QVAnalyticsEventDecoratorDelegate {
public:
    std::vector<QVDecoratedEvent> events;
    void handleDecoratedEvent(const QVDecoratedEvent& event) override { events.push_back(event); }
};

// Decorates a sequence of events on the manual clock: each entry waits `after` seconds first.
struct Step {
    // Relative to the step before, not to the start of the sequence: waits of 0, 2 and 3 put the
    // third event 5 seconds after the first.
    double after;
    Event event;
};

// The decorator is given no clock by these tests; it follows the shared one, which the fixture
// replaces. GoogleTest builds a new fixture for each test, so neither time nor captured events
// pass from one test to another.
class QVAnalyticsDecoratorTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared. The clock must come before clockScope,
    // which takes it as its argument, and the decorator follows once the scope is in place.
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(1000.0);
    pf::SharedClockScope clockScope{clock};
    QVAnalyticsEventDecorator decorator;
    std::shared_ptr<Capture> capture = std::make_shared<Capture>();

    void SetUp() override { decorator.setDelegate(capture); }
    // The clock moves before the event is handed over, so the wait belongs to the time leading up
    // to that event. Calling run again in the same test would continue from the time and the
    // decorator state already reached.
    void run(const std::vector<Step>& steps) {
        for (const auto& step : steps) {
            clock->advance(step.after);
            decorator.handleEvent(step.event);
        }
    }
};

TEST_F(QVAnalyticsDecoratorTest, ScreenHeldForTwelveAndAHalfSeconds) {
    // The start falls at 1000 on the manual clock and the acceptance at 1012.5, which gives the
    // 12.5 expected below.
    run({{0, QVScreenEvent::screenStarted("Clarity")}, {12.5, QVScreenEvent::screenAccepted("Clarity", true)}});
    ASSERT_EQ(capture->events.size(), 2u);
    EXPECT_EQ(capture->events[0].decoration->duration, 0);
    EXPECT_EQ(capture->events[0].decoration->currentFeature, "Clarity");
    EXPECT_DOUBLE_EQ(capture->events[1].decoration->duration, 12.5);
    EXPECT_EQ(capture->events[1].decoration->currentFeature, "Clarity");
    // The acceptance uses up the start time. If it stayed, a later end of the same screen would be
    // measured from this old start.
    EXPECT_FALSE(decorator.hasStartTime("Clarity"));
}

TEST_F(QVAnalyticsDecoratorTest, DurationCasesOfTheTimedClasses) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // The length matters too: it states how many events must be delivered, so a 0 stands for a
        // delivered event without measured time, not for a dropped one.
        std::vector<double> durations;  // of every delivered event, in order
    };
    // In the first row the starts fall at 0 and 2 and the end at 5; the result is 5, not 3,
    // because the second start does not replace the first. In the third row the item is shown as
    // "A" and hidden as "B", yet 1.25 is measured, so the key plays no part in pairing. In the
    // last row the discard takes the start and reports 3, which leaves 0 for the acceptance one
    // second later.
    const std::vector<Case> cases = {
        {"two starts before one end: measured from the first",
         {{0, QVGestureEvent::gestureBegan(QVGestureEvent::Pinch)},
          {2, QVGestureEvent::gestureBegan(QVGestureEvent::Pinch)},
          {3, QVGestureEvent::gestureEnded(QVGestureEvent::Pinch)}},
         {0, 0, 5}},
        {"an end without a start carries 0 and is delivered",
         {{4, QVGestureEvent::gestureEnded(QVGestureEvent::Pan)}},
         {0}},
        {"a visibility pair with different keys is one timed pair",
         {{0, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::PhotoDrawer, "A")},
          {1.25, QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::PhotoDrawer, "B")}},
         {0, 1.25}},
        {"a second end finds no start",
         {{0, QVScreenEvent::screenStarted("Crop")},
          {3, QVScreenEvent::screenDiscarded("Crop")},
          {1, QVScreenEvent::screenAccepted("Crop", false)}},
         {0, 3, 0}},
    };
    for (const auto& c : cases) {
        // A new decorator for each row, so that a start left open in one row cannot pair with an
        // end in the next. The clock is not reset and runs on through the rows, which does no harm
        // because durations are differences.
        QVAnalyticsEventDecorator fresh;
        auto sink = std::make_shared<Capture>();
        fresh.setDelegate(sink);
        for (const auto& step : c.steps) {
            clock->advance(step.after);
            fresh.handleEvent(step.event);
        }
        // The sizes must agree before the loop below indexes the events. On a mismatch the ASSERT
        // leaves the whole test, so the later rows do not run.
        ASSERT_EQ(sink->events.size(), c.durations.size()) << c.name;
        for (std::size_t i = 0; i < c.durations.size(); ++i)
            EXPECT_NEAR(sink->events[i].decoration->duration, c.durations[i], 1e-9) << c.name << " #" << i;
    }
}

TEST_F(QVAnalyticsDecoratorTest, LastValueAndFeatureTravelOnLaterEventsOnly) {
    // All waits are 0, so the results depend on the order of the events alone. The indexes used
    // below are the positions in this list.
    run({{0, QVButtonPressedEvent::buttonSelected("Before")},
         {0, QVValueAdjustedEvent::valueOf("Clarity.Amount", 0.4)},
         {0, QVScreenEvent::screenStarted("Clarity")},
         {0, QVButtonPressedEvent::buttonSelected("After")},
         {0, QVScreenEvent::screenAccepted("Clarity", true)},
         {0, QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::BecameKey)}});
    // Six in and six out: events that get no decoration are still passed on to the delegate. That
    // is why the decoration has to be tested for presence in some of the checks below.
    ASSERT_EQ(capture->events.size(), 6u);
    EXPECT_FALSE(capture->events[0].decoration->currentFeature);  // before any screen started
    EXPECT_FALSE(capture->events[1].decoration);                  // value adjusted: undecorated
    // The adjustment at index 1 carries no decoration itself, but its 0.4 turns up on the button
    // press two events later.
    EXPECT_DOUBLE_EQ(capture->events[3].decoration->lastValue, 0.4);
    EXPECT_EQ(capture->events[3].decoration->currentFeature, "Clarity");
    EXPECT_EQ(capture->events[4].decoration->currentFeature, "Clarity");  // accept keeps it
    EXPECT_FALSE(capture->events[5].decoration);                           // outside the table
    // Accepting a screen ends its timing but does not clear the current feature, so events after
    // the acceptance are still attributed to Clarity.
    EXPECT_EQ(decorator.currentFeature(), "Clarity");
}

TEST_F(QVAnalyticsDecoratorTest, ATimedEventWithoutANameIsNotDelivered) {
    // This differs from an end without a start, which is delivered with a duration of 0: a gesture
    // kind of 99 stops the event altogether.
    run({{0, QVGestureEvent::gestureEnded(99)}});
    EXPECT_TRUE(capture->events.empty());
}

// The usage records, fed through the usage logger with its own decorator.
class UsageCapture : public QVKinesisLoggerDelegate {
public:
    std::vector<QVKinesisUsageEvent> records;
    // The event arrives by value, so it can be moved into the list.
    void didProduceUsageEvent(QVKinesisUsageEvent event) override { records.push_back(std::move(event)); }
};

// The one record a row must produce. An empty optional is itself an expectation: the record must
// lack that field, it is not a field left unchecked. The exception is the text "__any__", which
// asks only that some text be present.
struct Expected {
    std::uint64_t code;
    std::optional<std::string> keyPath;
    std::optional<double> value;
    std::optional<std::string> text;
    double duration;
};

struct RecordCase {
    const char* name;
    std::vector<Step> setup;  // context, whose records are not checked
    Event event;
    // Empty means that the event must produce no record at all.
    std::optional<Expected> expected;
};

// Builds the table anew on each call, with one row for each kind of event and outcome. To cover
// another event, add a row here; the test that walks the table needs no change.
std::vector<RecordCase> usageCases() {
    // Only the proportions count for these rows: 768 by 1024 gives "Portrait" and 1024 by 768
    // "Landscape". The 800 by 800 row fixes the tie, where equal sides count as landscape.
    auto rect = [](double w, double h) {
        auto e = QVWindowLifecycleEvent::frameChangedEvent(pf::Rect::make(0, 0, w, h));
        return e;
    };
    // Starting a screen sets the current feature, which becomes the prefix of many key paths:
    // button "P" gives "Clarity.P" here and "(null).P" when no screen has started. Some kinds take
    // no prefix even inside a screen, such as the main menu with its plain "M".
    const std::vector<Step> inClarity = {{0, QVScreenEvent::screenStarted("Clarity")}};
    // The two gesture rows with a 2.25 second duration show when a value is reported. Both have
    // 0.4 as the last adjusted value, but only the value-adjust gesture carries it; the pinch
    // record has none. Without any earlier adjustment the value-adjust gesture reports 0.0 rather
    // than leaving the value out.
    return {
        {"launch", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidFinishLaunching),
         Expected{28, std::nullopt, std::nullopt, "Did finish launching", 0}},
        {"foreground", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::WillEnterForeground),
         Expected{28, std::nullopt, std::nullopt, "Will enter foreground", 0}},
        {"background", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidEnterBackground),
         Expected{29, std::nullopt, std::nullopt, "Did enter background", 0}},
        {"terminate", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::WillTerminate),
         Expected{29, std::nullopt, std::nullopt, "Will terminate", 0}},
        {"active", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidBecomeActive), std::nullopt},
        {"memory", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidReceiveMemoryWarning), std::nullopt},
        {"token", {}, QVDeviceTokenReceivedEvent::deviceTokenReceived(pf::Data{1, 2, 3, 4}), std::nullopt},
        {"traits", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::TraitCollectionChanged), std::nullopt},
        {"button before any screen", {}, QVButtonPressedEvent::buttonSelected("P"),
         Expected{5, "(null).P", std::nullopt, std::nullopt, 0}},
        {"button selected", inClarity, QVButtonPressedEvent::buttonSelected("P"),
         Expected{5, "Clarity.P", std::nullopt, std::nullopt, 0}},
        {"button toggled", inClarity, QVButtonPressedEvent::button("P", QVButtonPressedEvent::Toggled),
         Expected{6, "Clarity.P", std::nullopt, std::nullopt, 0}},
        {"button reset", inClarity, QVButtonPressedEvent::button("P", QVButtonPressedEvent::Reset),
         Expected{7, "Clarity.P", std::nullopt, std::nullopt, 0}},
        {"button deselected", inClarity, QVButtonPressedEvent::button("P", QVButtonPressedEvent::Deselected),
         Expected{25, "Clarity.P", std::nullopt, std::nullopt, 0}},
        {"value adjust ended",
         {{0, QVScreenEvent::screenStarted("Clarity")},
          {0, QVGestureEvent::gestureBegan(QVGestureEvent::ValueAdjust)},
          {0, QVValueAdjustedEvent::valueOf("Clarity.Amount", 0.4)},
          {2.25, QVValueAdjustedEvent::valueOf("Clarity.Amount", 0.4)}},
         QVGestureEvent::gestureEnded(QVGestureEvent::ValueAdjust),
         Expected{8, "Clarity.Value Adjust", 0.4, std::nullopt, 2.25}},
        {"pinch ended",
         {{0, QVScreenEvent::screenStarted("Clarity")},
          {0, QVGestureEvent::gestureBegan(QVGestureEvent::Pinch)},
          {2.25, QVValueAdjustedEvent::valueOf("Clarity.Amount", 0.4)}},
         QVGestureEvent::gestureEnded(QVGestureEvent::Pinch),
         Expected{8, "Clarity.Pinch", std::nullopt, std::nullopt, 2.25}},
        {"value adjust ended at zero", inClarity, QVGestureEvent::gestureEnded(QVGestureEvent::ValueAdjust),
         Expected{8, "Clarity.Value Adjust", 0.0, std::nullopt, 0}},
        {"gesture began", {}, QVGestureEvent::gestureBegan(QVGestureEvent::Pan), std::nullopt},
        {"image loaded", {}, QVImageEvent::imageLoadedWithSize(pf::Size{3264, 2448}),
         Expected{4, std::nullopt, std::nullopt, "{3264, 2448}", 0}},
        {"image saved", {}, QVImageEvent::imageSavedWithSize(pf::Size{1000.5, 20}),
         Expected{3, std::nullopt, std::nullopt, "{1000.5, 20}", 0}},
        {"screen started", {}, QVScreenEvent::screenStarted("Crop"),
         Expected{1, "Crop", std::nullopt, "Started", 0}},
        {"screen accepted", {{0, QVScreenEvent::screenStarted("Crop")}}, QVScreenEvent::screenAccepted("Crop", true),
         Expected{2, "Crop", std::nullopt, "Accepted", 0}},
        {"screen accepted without changes", {}, QVScreenEvent::screenAccepted("Crop", false),
         Expected{2, "Crop", std::nullopt, "Accepted Without Changes", 0}},
        {"screen discarded", {}, QVScreenEvent::screenDiscarded("Crop"),
         Expected{2, "Crop", std::nullopt, "Discarded", 0}},
        {"share started", {}, QVShareEvent::shareStarted("Mail", 2), Expected{23, std::nullopt, 2, "Mail", 0}},
        {"share ended", {}, QVShareEvent::shareEnded("Mail", 2), Expected{24, std::nullopt, 2, "Mail", 0}},
        {"main menu hidden", inClarity, QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::MainMenu, "M"),
         Expected{14, "M", std::nullopt, std::nullopt, 0}},
        {"photo drawer hidden", inClarity,
         QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::PhotoDrawer, "D"),
         Expected{18, "Clarity.D", std::nullopt, std::nullopt, 0}},
        {"colour drawer shown", inClarity, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::ColorDrawer, "C"),
         Expected{19, "Clarity.C", std::nullopt, std::nullopt, 0}},
        {"help first use shown", inClarity, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::HelpFirstUse, "H"),
         Expected{11, "Clarity.H", std::nullopt, "First use", 0}},
        {"help shown", inClarity, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::Help, "H"),
         Expected{11, "Clarity.H", std::nullopt, std::nullopt, 0}},
        {"tool tip shown", {}, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::ToolTip, "T"),
         Expected{15, "T", std::nullopt, std::nullopt, 0}},
        {"state bar hidden", inClarity, QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::StateBar, "S"),
         Expected{22, "Clarity.S", std::nullopt, std::nullopt, 0}},
        {"rating shown without key", {}, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::Rating),
         Expected{26, std::nullopt, std::nullopt, std::nullopt, 0}},
        {"alert hidden", {}, QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::Alert, "A"),
         Expected{37, "A", std::nullopt, std::nullopt, 0}},
        {"presets new", {}, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::PresetsUserNew, "X"), std::nullopt},
        {"tutorial mode", {}, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::TutorialMode, "X"), std::nullopt},
        {"portrait frame", {}, rect(768, 1024), Expected{35, std::nullopt, std::nullopt, "Portrait", 0}},
        {"landscape frame", {}, rect(1024, 768), Expected{35, std::nullopt, std::nullopt, "Landscape", 0}},
        {"square frame", {}, rect(800, 800), Expected{35, std::nullopt, std::nullopt, "Landscape", 0}},
        {"split screen", {},
         QVWindowLifecycleEvent::splitScreenModeChangedEvent(QVSplitScreenMode(QVSplitScreenModePortrait40Percent)),
         Expected{30, std::nullopt, 2, "QVSplitScreenModePortrait40Percent", 0}},
        {"window became key", {}, QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::BecameKey), std::nullopt},
        {"open url handled", {}, QVOpenURLRequestedEvent::eventWithURL("quarvel://open", "mail", true),
         Expected{31, std::nullopt, 1, "quarvel://open", 0}},
        {"open url refused", {}, QVOpenURLRequestedEvent::eventWithURL("quarvel://x", "mail", false),
         Expected{31, std::nullopt, 0, "quarvel://x", 0}},
        {"print", {}, QVPrintEvent::eventNamed("Payment Completed", "order 7", 3),
         Expected{32, "Payment Completed", 3, "order 7", 0}},
        {"push received", {}, QVPushNotificationEvent::notificationReceivedWithPayloadData(std::string("{\"a\":1}")),
         Expected{33, std::nullopt, 1, "{\"a\":1}", 0}},
        {"prefetch ok", {},
         QVHelpRemoteResourcesPrefetchEvent::prefetchedResources(pf::Array{pf::Value("a"), pf::Value("b")}, "Crop",
                                                                 std::nullopt),
         Expected{34, "Crop", 2, std::nullopt, 0}},
        {"prefetch failed", {},
         QVHelpRemoteResourcesPrefetchEvent::prefetchedResources(pf::Array{}, "Crop", pf::Error("net", 1, "offline")),
         Expected{34, "Crop", 0, std::string("__any__"), 0}},
        {"value adjusted", {}, QVValueAdjustedEvent::valueOf("K", 1), std::nullopt},
        {"raw value adjusted", {}, QVValueAdjustedRawEvent::valueOf("K", pf::Point{1, 2}), std::nullopt},
    };
}

// Takes over the manual clock and its scope under a suite name of its own. The tests below build
// their own loggers, and their local capture hides the fixture's member of that name.
class QVUsageRecordsTest : public QVAnalyticsDecoratorTest {};

TEST_F(QVUsageRecordsTest, EveryFormatterAgainstTheTable) {
    qvtest::TemporaryDirectory folder;
    std::ofstream jsonLines(folder.path() / "records.jsonl");
    // Counts the rows that wrote a line. Rows that expect no record are not counted, so this can
    // be compared with the number of lines Python reads.
    int written = 0;
    for (const auto& c : usageCases()) {
        // A new logger for each row keeps features, last values and open gestures of earlier rows
        // out. Without it, the row for a button before any screen would find the feature of an
        // earlier row instead of "(null)".
        auto logger = QVKinesisLogger::make();
        auto capture = std::make_shared<UsageCapture>();
        logger->setDelegate(capture);
        for (const auto& step : c.setup) {
            clock->advance(step.after);
            logger->handleEvent(step.event);
        }
        // The setup events can produce records too, for instance the "Started" record of a screen.
        // They are dropped here so that the count below concerns the tested event alone.
        capture->records.clear();
        // The tested event has no wait of its own. A row that needs time to pass before it puts
        // the wait on the last setup step, as the pinch row does with 2.25 seconds on a value
        // adjustment, which itself yields no record.
        logger->handleEvent(c.event);
        if (!c.expected) {
            EXPECT_TRUE(capture->records.empty()) << c.name;
            continue;
        }
        // Exactly one record: none would make the access below invalid, and two would mean that
        // the event was reported twice.
        ASSERT_EQ(capture->records.size(), 1u) << c.name;
        const auto& record = capture->records[0];
        EXPECT_EQ(record.eventCode, c.expected->code) << c.name;
        EXPECT_EQ(record.keyPath, c.expected->keyPath) << c.name;
        // Both sides must agree on whether there is a value before either is read. With that
        // settled, the check on the record alone is enough to dereference the expected value as
        // well.
        ASSERT_EQ(record.value.has_value(), c.expected->value.has_value()) << c.name;
        if (record.value) {
            EXPECT_DOUBLE_EQ(record.value->doubleValue(), *c.expected->value) << c.name;
        }
        // An absent expected text does not equal the marker, so it goes to the else branch, where
        // the record's text must be absent too. The marker serves the failed prefetch, whose
        // wording the table leaves open.
        if (c.expected->text == "__any__")
            EXPECT_TRUE(record.text.has_value()) << c.name;
        else
            EXPECT_EQ(record.text, c.expected->text) << c.name;
        EXPECT_NEAR(record.duration, c.expected->duration, 1e-9) << c.name;
        EXPECT_TRUE(record.eventDateTime.has_value()) << c.name;
        // The JSON form reads back to the same record.
        auto json = record.JSONDictionary();
        // The result is empty when the dictionary is refused, hence the ASSERT before it is read.
        auto back = QVKinesisUsageEvent::fromJSONDictionary(json);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->eventCode, record.eventCode);
        // One record to a line, because the Python script parses the file line by line and counts
        // the lines.
        jsonLines << *pf::Json::write(pf::Value(json)) << "\n";
        ++written;
    }
    // The stream would otherwise stay open until the end of the test. Closing it flushes the
    // buffered lines, so Python, a separate process, sees the whole file.
    jsonLines.close();
    // Without Python the checks made so far stand and the test ends here, unless the environment
    // demands the reference tools; then their absence is a failure.
    if (!std::filesystem::exists("/usr/bin/python3")) {
        if (qvtest::referenceToolsRequired()) FAIL() << "Debian's python3 is required";
        return;
    }
    // Python's json: every key belongs to the record, the code is there, and numeric_value is a
    // number, never a boolean.
    std::string command =
        "/usr/bin/python3 -c 'import json,sys\n"
        "keys={\"event_date_time\",\"event_code\",\"key_path\",\"numeric_value\",\"text_value\",\"duration_in_seconds\"}\n"
        "n=0\n"
        "for line in open(sys.argv[1]):\n"
        "  r=json.loads(line); n+=1\n"
        "  assert set(r)<=keys and \"event_code\" in r and \"duration_in_seconds\" in r, r\n"
        "  v=r.get(\"numeric_value\", 0)\n"
        "  assert isinstance(v,(int,float)) and not isinstance(v,bool), r\n"
        "print(n)' '" + (folder.path() / "records.jsonl").string() + "' 2>&1";
    // Holds everything the command prints. Standard error is merged into it, so when an assertion
    // fails in the script, its traceback and the offending record show up in the failure message
    // below.
    std::string output;
    // If the pipe cannot be opened, the output stays empty and the comparison below fails, so a
    // check that did not run cannot pass unnoticed.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        // A line longer than the buffer arrives in several pieces, which the loop joins by
        // appending.
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    // The script prints nothing but its count when all lines pass, and Python's print adds the
    // newline. Any other output, or a lost line, breaks the equality.
    EXPECT_EQ(output, std::to_string(written) + "\n");
}

TEST(QVUsageRecordTest, ABooleanValueIsRefused) {
    // The type decides, not the value: true is refused with an exception, while the number 1 with
    // the same code is accepted just below.
    EXPECT_ANY_THROW(QVKinesisUsageEvent::event(31, std::nullopt, pf::Value(true), std::nullopt, 0));
    auto record = QVKinesisUsageEvent::event(31, std::nullopt, pf::Value(1), std::nullopt, 0);
    EXPECT_EQ(record.value->intValue(), 1);
    // Reading from JSON reports bad input by an empty result instead of an exception. A boolean is
    // refused as the code here and as the numeric value in the next check, though the code there
    // is valid.
    EXPECT_FALSE(QVKinesisUsageEvent::fromJSONDictionary(pf::Dictionary{{"event_code", pf::Value(true)}}));
    EXPECT_FALSE(QVKinesisUsageEvent::fromJSONDictionary(
        pf::Dictionary{{"event_code", pf::Value(1)}, {"numeric_value", pf::Value(false)}}));
    // The code is valid, so the refusal comes from the date: text that cannot be read as a date
    // makes the whole record fail instead of being left out.
    EXPECT_FALSE(QVKinesisUsageEvent::fromJSONDictionary(
        pf::Dictionary{{"event_code", pf::Value(1)}, {"event_date_time", pf::Value("yesterday")}}));
}

// The app events, fed through the app-event logger with its own decorator.
class AppEventCapture : public QVFacebookLoggerDelegate {
public:
    std::vector<QVFacebookAppEvent> events;
    // The event comes by constant reference, so the list keeps its own copy.
    void didProduceAppEvent(const QVFacebookAppEvent& event) override { events.push_back(event); }
};

TEST_F(QVUsageRecordsTest, EveryAppEventFormatterAgainstTheTable) {
    struct AppCase {
        const char* name;
        std::vector<Step> setup;
        Event event;
        // The complete event name, or empty when the event must produce nothing.
        std::optional<std::string> appName;
        // The complete set of parameters: one that is missing and one too many both fail the row.
        pf::Dictionary parameters;
    };
    const std::vector<Step> inClarity = {{0, QVScreenEvent::screenStarted("Clarity")}};
    // Puts the common prefix before the short code, so n("AppStarted") is
    // "QVFacebookAppEventAppStarted". The two print rows that expect one of the service's own
    // event names do not go through it.
    auto n = [](const char* code) { return std::optional<std::string>(std::string("QVFacebookAppEvent") + code); };
    // A duration of 0 is left out of the parameters: the value adjustment at zero has a numeric
    // value of 0.0 but no duration, while the pan held for 2 seconds has one. The pan in turn has
    // no numeric value, although 3 was adjusted before it. Among the print rows, a name that
    // contains both the viewed and the completed step is reported as spent credits, so completion
    // takes precedence over the checkout that the viewed step alone gives.
    const std::vector<AppCase> cases = {
        {"launch", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidFinishLaunching), n("AppStarted"),
         {{"text_value", pf::Value("Did finish launching")}}},
        {"terminate", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::WillTerminate), n("AppFinished"),
         {{"text_value", pf::Value("Will terminate")}}},
        {"active", {}, QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidBecomeActive), std::nullopt, {}},
        {"button reset", inClarity, QVButtonPressedEvent::button("P", QVButtonPressedEvent::Reset), n("ItemReset"),
         {{"key_path", pf::Value("Clarity.P")}}},
        {"button deselected", {}, QVButtonPressedEvent::button("P", QVButtonPressedEvent::Deselected),
         n("ItemDeselected"), {{"key_path", pf::Value("(null).P")}}},
        {"gesture began", {}, QVGestureEvent::gestureBegan(QVGestureEvent::Pan), std::nullopt, {}},
        {"value adjust at zero", inClarity, QVGestureEvent::gestureEnded(QVGestureEvent::ValueAdjust),
         n("GestureFinished"), {{"key_path", pf::Value("Clarity.Value Adjust")}, {"numeric_value", pf::Value(0.0)}}},
        {"pan ended after 2 s",
         {{0, QVScreenEvent::screenStarted("Clarity")}, {0, QVGestureEvent::gestureBegan(QVGestureEvent::Pan)}, {2, QVValueAdjustedEvent::valueOf("x", 3)}},
         QVGestureEvent::gestureEnded(QVGestureEvent::Pan), n("GestureFinished"),
         {{"key_path", pf::Value("Clarity.Pan")}, {"duration_in_seconds", pf::Value(2.0)}}},
        {"image saved", {}, QVImageEvent::imageSavedWithSize(pf::Size{3264, 2448}), n("ImageSaved"),
         {{"text_value", pf::Value("{3264, 2448}")}}},
        {"screen started", {}, QVScreenEvent::screenStarted("Crop"), n("FeatureStarted"),
         {{"key_path", pf::Value("Crop")}, {"text_value", pf::Value("Started")}}},
        {"screen accepted after 4 s", {{0, QVScreenEvent::screenStarted("Crop")}, {4, QVValueAdjustedEvent::valueOf("x", 1)}},
         QVScreenEvent::screenAccepted("Crop", true), n("FeatureEnded"),
         {{"key_path", pf::Value("Crop")}, {"text_value", pf::Value("Accepted")}, {"duration_in_seconds", pf::Value(4.0)}}},
        {"share ended", {}, QVShareEvent::shareEnded("Mail", 3), n("ShareEnded"),
         {{"numeric_value", pf::Value(3)}, {"text_value", pf::Value("Mail")}}},
        {"main menu without key", {}, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::MainMenu),
         n("MainMenuOpened"), {}},
        {"help first use", inClarity, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::HelpFirstUse, "H"),
         n("HelpOpened"), {{"key_path", pf::Value("Clarity.H")}, {"text_value", pf::Value("First use")}}},
        {"state bar without feature", {}, QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::StateBar, "S"),
         n("StateBarItemHidden"), {{"key_path", pf::Value("(null).S")}}},
        {"rating hidden", {}, QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::Rating, "Rate"),
         n("RatingClosed"), {{"key_path", pf::Value("Rate")}}},
        {"tutorial mode", {}, QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::TutorialMode, "T"),
         std::nullopt, {}},
        {"open url", {}, QVOpenURLRequestedEvent::eventWithURL("quarvel://open", "mail", true), n("OpenURLRequested"),
         {{"numeric_value", pf::Value(1)}, {"text_value", pf::Value("quarvel://open")}}},
        {"print both names", {}, QVPrintEvent::eventNamed("Payment Screen Viewed; Payment Completed", "o", 2),
         std::optional<std::string>(pf::AppEventsService::EventNameSpentCredits),
         {{"key_path", pf::Value("Payment Screen Viewed; Payment Completed")}, {"numeric_value", pf::Value(2)},
          {"text_value", pf::Value("o")}}},
        {"print checkout", {}, QVPrintEvent::eventNamed("Payment Screen Viewed", "o", 1),
         std::optional<std::string>(pf::AppEventsService::EventNameInitiatedCheckout),
         {{"key_path", pf::Value("Payment Screen Viewed")}, {"numeric_value", pf::Value(1)}, {"text_value", pf::Value("o")}}},
        {"print other", {}, QVPrintEvent::eventNamed("Address Entered", "o", 1), n("Print"),
         {{"key_path", pf::Value("Address Entered")}, {"numeric_value", pf::Value(1)}, {"text_value", pf::Value("o")}}},
        {"prefetch ok", {},
         QVHelpRemoteResourcesPrefetchEvent::prefetchedResources(pf::Array{pf::Value("a")}, "Crop", std::nullopt),
         n("HelpResourcesPrefetched"), {{"key_path", pf::Value("Crop")}, {"numeric_value", pf::Value(1)}}},
        {"window frame", {}, QVWindowLifecycleEvent::frameChangedEvent(pf::Rect::make(0, 0, 1, 2)), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // As with the usage records, each row needs its own logger. The rows that expect "(null)."
        // in a key path depend on no screen having been started before them.
        auto logger = QVFacebookLogger::make();
        auto capture = std::make_shared<AppEventCapture>();
        logger->setDelegate(capture);
        for (const auto& step : c.setup) {
            clock->advance(step.after);
            logger->handleEvent(step.event);
        }
        // Drops what the setup steps produced, such as the started event of a screen, so that one
        // event at most is left to judge.
        capture->events.clear();
        logger->handleEvent(c.event);
        if (!c.appName) {
            EXPECT_TRUE(capture->events.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(capture->events.size(), 1u) << c.name;
        EXPECT_EQ(capture->events[0].name, *c.appName) << c.name;
        const pf::Dictionary& got = capture->events[0].parameters;
        // Equal sizes here, together with the loop that finds each expected key, mean that the two
        // sets of keys are the same. On a mismatch the message prints the parameters received.
        EXPECT_EQ(got.size(), c.parameters.size()) << c.name << ": " << pf::Value(got).description();
        for (const auto& [key, value] : c.parameters.entries()) {
            // The lookup gives a null pointer for a missing key, so it is asserted before the
            // value is read.
            const pf::Value* found = got.find(key);
            ASSERT_TRUE(found) << c.name << " lacks " << key.description();
            if (value.isString())
                EXPECT_EQ(*found->asString(), *value.asString()) << c.name;
            else {
                // The type is checked apart from the number, so a flag such as the 1 of a handled
                // URL must arrive as a number and not as true.
                EXPECT_NE(found->type(), pf::Value::Type::Bool) << c.name;
                EXPECT_DOUBLE_EQ(found->doubleValue(), value.doubleValue()) << c.name;
            }
        }
    }
    // Every code has its name; 35 of them.
    EXPECT_EQ(qv_appEventCodeName(QVFacebookAppEventCode::AlertHidden), "QVFacebookAppEventAlertHidden");
    EXPECT_EQ(qv_appEventCodeName(QVFacebookAppEventCode::SessionOpened), "QVFacebookAppEventSessionOpened");
}

}  // namespace QVAnalyticsRecordsTests_
}  // namespace


namespace {
namespace QVAnalyticsRecordsTests_ {

TEST(QVParseInstallationDataTest, RoundTripsAndRefusesBadFields) {
    // The four token bytes are chosen so that their Base64 form needs padding and contains a plus
    // sign, which the URL-safe alphabet would write differently.
    QVParseInstallationData record{pf::Data{0xde, 0xad, 0xbe, 0xef}, "Europe/Paris", "fr", "France"};
    auto json = record.JSONDictionary();
    // The first three bytes, de ad be, give "3q2+"; the single byte left over, ef, gives "7w" and
    // two padding signs.
    EXPECT_EQ(*json.get("deviceToken").asString(), "3q2+7w==");  // RFC 4648 Base64 of de ad be ef
    auto back = QVParseInstallationData::fromJSONDictionary(json);
    ASSERT_TRUE(back);
    // Compares the whole record, so a field lost or altered on the way through JSON fails here.
    EXPECT_EQ(*back, record);
    // One bad field is enough to refuse the whole dictionary: a time zone name that does not exist
    // here, and characters outside the Base64 alphabet in the next check.
    EXPECT_FALSE(QVParseInstallationData::fromJSONDictionary(pf::Dictionary{{"timezone", pf::Value("Mars/Olympus")}}));
    EXPECT_FALSE(QVParseInstallationData::fromJSONDictionary(pf::Dictionary{{"deviceToken", pf::Value("***")}}));
}

TEST(QVEventLoggerTest, LogsEventsButNotValueAdjustments) {
    // A log target that keeps the lines in memory, so the test can read what the logger wrote.
    struct Lines : MVLoggerTarget {
        std::vector<std::string> lines;
        void outputString(const std::string& line) override { lines.push_back(line); }
    };
    auto lines = std::make_shared<Lines>();
    // The logger is shared by the whole process, so the target may also receive lines that other
    // code writes. That is why the lines are filtered before they are counted.
    MVLogger::sharedLogger().registerTarget(lines);
    auto logger = std::make_shared<QVEventLogger>();
    logger->logEvent(QVScreenEvent::screenStarted("Clarity"));
    logger->logEvent(QVValueAdjustedEvent::valueOf("Clarity.Amount", 1));
    // Keeps the lines that carry the source position of the event logger's own statement. If that
    // statement moves within its file, the position in this filter has to follow, or no line will
    // match.
    std::vector<std::string> ours;
    for (const auto& line : lines->lines)
        if (line.find("QVEventLogger.cpp:22") != std::string::npos) ours.push_back(line);
    // Two events were logged and one line is left: the screen event's, since the value adjustment
    // writes none. The ASSERT also guards the access to the first entry below.
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_NE(ours[0].find("[QVScreenEvent] Clarity Started"), std::string::npos) << ours[0];
}

}  // namespace QVAnalyticsRecordsTests_
}  // namespace
