/*
 * Checks how print reports become events and how a print share runs from photos to a finished or
 * abandoned order. The adapter test feeds report dictionaries through a table and compares the
 * returned print event with what the shared attribution tracker recorded. The sharer tests start a
 * share, turn the main run loop until the delegate has been given an order controller, then drive
 * that controller directly and look at the temporary folder and the completion outcomes. The
 * tracker, the print kit's key and the process environment outlive a single test, so the order of
 * setting, clearing and reading them matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/export/sharers/QVPrintEventAdapter.h"
#include "app/export/sharers/QVPrintSharer.h"
#include "app/export/sharers/QVSharersSetup.h"
#include "app/foundation/events/QVPrintEvent.h"
#include "platform/foundation/InstallAttribution.h"
#include "platform/foundation/Json.h"
#include "tests/app/export/SharerTestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVPrintSharerTests {

using sharertest::Outcomes;
using sharertest::RecordingSharerDelegate;

// Builds the value expected under "Items In Order": one dictionary per name, in the given order.
// {"A", "B"} gives two entries, which the adapter is expected to join as "A,B,", trailing comma
// included.
pf::Value items(std::initializer_list<const char*> names) {
    pf::Array list;
    for (const char* name : names) list.push_back(pf::Value(pf::Dictionary{{"Product Name", pf::Value(name)}}));
    return pf::Value(std::move(list));
}

// The report cases of the print events, as one table: the print event and the attribution event
// each report gives.
TEST(QVPrintEventAdapterTest, ReportsBecomePrintAndAttributionEvents) {
    struct Case {
        const char* what;
        // The report handed to the adapter; the fields after it are the expected results.
        pf::Dictionary info;
        std::string name, orderInfo;
        std::uint64_t items;
        const char* attribution;
    };
    // The rows pin down precedence as well as plain mapping. A category beats a product name
    // ("Wall Art" over "Poster"), the photo count beats the unique count (4 over 1), and a name
    // containing both payment phrases counts as completed. Absent fields give an empty string or
    // 0.
    const std::vector<Case> cases{
        {"completed", {{"Event Name", pf::Value("Payment Completed")}, {"Product Name", pf::Value("Poster")},
                       {"Number of Photos", pf::Value(std::uint64_t(2))}},
         "Payment Completed", "Poster", 2, pf::InstallAttribution::EventSpentCredits},
        {"category first", {{"Event Name", pf::Value("Product Viewed")}, {"Product Name", pf::Value("Poster")},
                            {"Product Category", pf::Value("Wall Art")}},
         "Product Viewed", "Wall Art", 0, pf::InstallAttribution::EventUpdate},
        {"items in order", {{"Event Name", pf::Value("Payment Screen Viewed")}, {"Items In Order", items({"A", "B"})},
                            {"Number of Unique Photos in Order", pf::Value(std::uint64_t(3))}},
         "Payment Screen Viewed", "A,B,", 3, pf::InstallAttribution::EventInitiatedCheckout},
        {"photos before unique photos", {{"Event Name", pf::Value("Basket")}, {"Number of Photos", pf::Value(std::uint64_t(4))},
                                         {"Number of Unique Photos in Order", pf::Value(std::uint64_t(1))}},
         "Basket", "", 4, pf::InstallAttribution::EventUpdate},
        {"both payment names", {{"Event Name", pf::Value("Payment Screen Viewed then Payment Completed")}},
         "Payment Screen Viewed then Payment Completed", "", 0, pf::InstallAttribution::EventSpentCredits},
        {"items without names", {{"Event Name", pf::Value("Cart")}, {"Items In Order", pf::Value(pf::Array{})}},
         "Cart", "", 0, pf::InstallAttribution::EventUpdate},
        {"no event name", {{"Product Name", pf::Value("Mug")}}, "", "Mug", 0, pf::InstallAttribution::EventUpdate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tracker is shared across cases, so it is emptied first; otherwise the count of one
        // below would include events from earlier rows.
        pf::InstallAttribution::sharedTracker().removeAllEvents();
        const auto events = QVPrintEventAdapter::dataToEvents(c.info);
        // Asserted rather than expected, because the following lines index the first element.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->eventName(), c.name);
        EXPECT_EQ(events[0]->orderInfo(), c.orderInfo);
        EXPECT_EQ(events[0]->numberOfItems(), c.items);
        const auto tracked = pf::InstallAttribution::sharedTracker().events();
        ASSERT_EQ(tracked.size(), 1u);
        EXPECT_EQ(tracked[0].name, c.attribution);
        const pf::Value trackedValues(tracked[0].values);
        // Both sides are compared as descriptions, so a row with no event name must record the
        // same text as an empty string value.
        EXPECT_EQ(trackedValues[pf::InstallAttribution::ParameterContentType].description(), pf::Value(c.name).description());
        EXPECT_EQ(trackedValues[pf::InstallAttribution::ParameterQuantity].uintValue(), c.items);
        EXPECT_EQ(trackedValues[pf::InstallAttribution::ParameterContentList].description(),
                  pf::Value(c.orderInfo).description());
    }
    pf::InstallAttribution::sharedTracker().removeAllEvents();
}

// Collects the print events the bus delivers.
class PrintEventRecorder : public pf::Object {
    PF_CLASS(PrintEventRecorder, pf::Object)
public:
    // Kept in delivery order, which the order test relies on when it reads the first and second
    // event.
    std::vector<std::shared_ptr<QVPrintEvent>> events;
    void printed(const std::shared_ptr<QVPrintEvent>& event) { events.push_back(event); }
};

class QVPrintSharerTest : public sharertest::SharerTest {
protected:
    // Gives null unless exactly one controller was presented and it is a print order screen, so
    // one check on the result covers both conditions.
    std::shared_ptr<pf::PrintOrderViewController> orderControllerOf(const RecordingSharerDelegate& delegate) {
        if (delegate.presented.size() != 1) return nullptr;
        return std::dynamic_pointer_cast<pf::PrintOrderViewController>(delegate.presented[0]);
    }
};

TEST_F(QVPrintSharerTest, AnOrderWritesItsRecordAndTheFlowEndsWithSuccessAndNoFilesLeft) {
    // Must be set before the setup call, since the key is expected in the kit straight after it.
    // The final 1 replaces a value already in the environment.
    setenv(QVPrintSharer::ApiKeyEnvironmentVariable, "0123456789abcdef0123456789abcdef01234567", 1);
    QVSharersSetup::setupSharers();
    EXPECT_EQ(pf::PrintOrderKit::apiKey(), "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(pf::PrintOrderKit::environment(), 0);
    unsetenv(QVPrintSharer::ApiKeyEnvironmentVariable);

    // PNG is lossless, which the zero-difference picture comparison below depends on, and it also
    // decides the .png file names.
    settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelPNG));
    auto recorder = std::make_shared<PrintEventRecorder>();
    // Registered before the order screen is loaded, so that the screen-viewed event is caught too.
    bus->observeClass(&QVPrintEvent::staticClass(), recorder, "printed:", &PrintEventRecorder::printed);
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    // The capturing wrapper keeps the delivered pictures in images, to be compared with the
    // ordered files.
    auto sharer =
        QVSharer::initWithAssets<sharertest::Capturing<QVPrintSharer>>({photo("fruits.jpg"), photo("building.jpg")});
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !delegate->presented.empty(); }, 30));
    auto order = orderControllerOf(*delegate);
    ASSERT_TRUE(order);
    EXPECT_EQ(temporaryFileNames(), (std::vector<std::string>{"Quarvel1.png", "Quarvel2.png"}));
    ASSERT_FALSE(order->products().empty());

    order->view();
    order->viewDidAppear(false);
    // Orders the first product; the result holds either the order's folder or an error.
    auto folder = order->order(0);
    ASSERT_TRUE(folder) << folder.error().debugDescription();
    auto record = pf::Json::readFile(*folder / "order.json");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["product"].description(), pf::Value(order->products()[0].name).description());
    EXPECT_EQ((*record)["photos"].asArray()->size(), 2u);
    EXPECT_TRUE(fs::exists(*folder / "1-Quarvel1.png"));
    // The ordered files hold exactly the pictures the requests delivered.
    for (std::size_t i = 0; i < 2; ++i) {
        // File numbers start at 1: i = 0 reads "1-Quarvel1.png" and i = 1 reads "2-Quarvel2.png".
        const cv::Mat ordered =
            cv::imread((*folder / (std::to_string(i + 1) + "-Quarvel" + std::to_string(i + 1) + ".png")).string());
        ASSERT_FALSE(ordered.empty());
        cv::Mat delivered;
        // imread returns three channels in BGR order by default, so the delivered RGBA picture is
        // reordered and loses its alpha before comparison.
        cv::cvtColor(sharer->images[i]->uprightMat(), delivered, cv::COLOR_RGBA2BGR);
        ASSERT_EQ(ordered.size(), delivered.size());
        // The infinity norm is the largest difference in any channel of any pixel, so 0 means
        // identical pictures.
        EXPECT_EQ(cv::norm(ordered, delivered, cv::NORM_INF), 0.0);
    }
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0]->eventName(), "Payment Screen Viewed");
    EXPECT_EQ(recorder->events[1]->eventName(), "Payment Completed");
    EXPECT_EQ(recorder->events[1]->numberOfItems(), 2u);
    EXPECT_EQ(recorder->events[1]->orderInfo(), order->products()[0].category);
    // Placing the order does not end the share; the completion is expected after the controller
    // closes.
    EXPECT_TRUE(outcomes.calls.empty());

    order->close();
    ASSERT_TRUE(outcomes.waitForCalls(1));
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_TRUE(outcomes.calls[0].first);
    EXPECT_TRUE(temporaryFileNames().empty());
    // The order folder must outlive the cleanup of the temporary files.
    EXPECT_TRUE(fs::exists(*folder / "order.json"));
}

TEST_F(QVPrintSharerTest, LeavingWithoutOrderingSucceedsAndAReleasedSharerRemovesItsFiles) {
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto sharer = QVSharer::initWithAssets<QVPrintSharer>({photo("fruits.jpg")});
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !delegate->presented.empty(); }, 30));
    orderControllerOf(*delegate)->close();
    ASSERT_TRUE(outcomes.waitForCalls(1));
    EXPECT_TRUE(outcomes.calls[0].first);
    EXPECT_TRUE(temporaryFileNames().empty());

    auto abandoned = QVSharer::initWithAssets<QVPrintSharer>({photo("fruits.jpg"), photo("leuvenA.jpg")});
    auto otherDelegate = std::make_shared<RecordingSharerDelegate>();
    abandoned->shareWithCompletion(outcomes.handler(), otherDelegate);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !otherDelegate->presented.empty(); }, 30));
    EXPECT_EQ(temporaryFileNames().size(), 2u);
    // Drops the test's hold on the presented controller before the sharer is released, so neither
    // reference keeps the flow alive.
    otherDelegate->presented.clear();
    abandoned.reset();
    // Checked with no run loop turn after the reset, so the removal has to happen during the
    // release itself.
    EXPECT_TRUE(temporaryFileNames().empty());
}

TEST_F(QVPrintSharerTest, NothingWrittenMeansNoFlowAndAFailure) {
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    // Folders where the files would go make every write fail.
    fs::create_directories(pf::AppFolders::temporaryDirectory() / "Quarvel1.jpg" / "blocker");
    auto sharer = QVSharer::initWithAssets<QVPrintSharer>({photo("fruits.jpg")});
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    ASSERT_TRUE(outcomes.waitForCalls(1));
    EXPECT_FALSE(outcomes.calls[0].first);
    EXPECT_TRUE(outcomes.calls[0].second);
    EXPECT_TRUE(delegate->presented.empty());
}

}  // namespace QVPrintSharerTests
}  // namespace
