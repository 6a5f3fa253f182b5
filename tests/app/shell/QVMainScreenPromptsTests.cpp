/*
 * Launches the application in the test process, opens a photo, and checks which alerts the main
 * screen raises, what a tap on their buttons stores, and when the process registers for
 * notifications. Each test calls launch() and then either waits for an alert on the main run loop
 * or lets a short time pass to show that none comes. Stored answers are read from the database
 * file by a separate sqlite3 process, so the tests see what has reached the disk. The photo
 * library, notification registry, injector and push-question switch belong to the whole process,
 * so the fixture resets them after each test. A second launch() within a test follows a quit().
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageModule.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserNotifications.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/widgets/Button.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace {
namespace QVMainScreenPromptsTests_ {

// The longest any expected event may take. A wait ends as soon as its condition holds, so a
// passing run does not spend this time.
constexpr double kPromptsSettleSeconds = 30;

// The launched application's main screen with the push question on (as an interactive run has
// it), over a store and a photo library in a temporary folder.
class QVMainScreenPromptsTest : public ::testing::Test {
protected:
    // The profile and injector are saved before anything is launched, so they hold the values from
    // outside the test. The registry is emptied because the tests count its registrations from
    // zero.
    void SetUp() override {
        QVFeatureRegisterClasses();
        savedProfile = *pf::DeviceProfile::current();
        previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home.path());
        // The fixture keeps the same object it shares with the application, so a test can change
        // the authorization status while the main screen is up.
        library = *pf::PhotoLibrary::libraryWithRootDirectory(home.path() / "Photo Library");
        pf::PhotoLibrary::setSharedPhotoLibrary(library);
        pf::UserNotificationRegistry::shared().reset();
        // This has to be set before launch(). Tests that want no push question switch it off at
        // the start of their own body.
        QVMainViewController::setAsksPushQuestion(true);
    }
    void TearDown() override {
        // The application ends first, while the library, folders and profile it runs on are still
        // in place.
        quit();
        QVMainViewController::setAsksPushQuestion(false);
        pf::UserNotificationRegistry::shared().reset();
        pf::PhotoLibrary::setSharedPhotoLibrary(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    // The ASSERT_ macros return from the function they stand in, so this helper has to return
    // void. It leaves the registry and the folder alone: a second launch finds the earlier answers
    // and goes on with the earlier registration count.
    void launch() {
        delegate = std::make_shared<QVAppDelegate>();
        pf::Status launched = delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(launched.ok()) << launched.error().debugDescription();
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        ASSERT_TRUE(opened.ok());
        // Two waits follow each other: first for the opened photo to settle in the application,
        // then for the screen itself to stop moving.
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kPromptsSettleSeconds, *opened).ok());
        ASSERT_TRUE(qvtest::waitForStillScreen(kPromptsSettleSeconds)) << "the main screen comes to rest";
    }
    void quit() {
        // Makes a call without a running application do nothing, so TearDown can call this even
        // when a test has skipped before launching.
        if (!delegate) return;
        qvtest::endApplicationRun(delegate);
        delegate.reset();
        // The injector and the graphics context outlive the delegate as process-wide settings, so
        // they are put back here and not only in TearDown. The next launch in the same test then
        // starts from the same state as the first.
        pf::Injector::setDefaultInjector(previousInjector);
        MVGLContext::setCurrentContext(nullptr);
    }
    // Reads through the delegate, so it may be called only between launch() and quit().
    std::shared_ptr<QVMainViewController> main() const { return QVHeadlessRun::mainScreen(*delegate); }
    // Runs the main run loop until the condition holds; false when it does not within the bound.
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kPromptsSettleSeconds);
    }
    // An alert that must not show is given the time it would take to come (on the real clock).
    static void letAnAlertHaveItsTime() { (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.4); }
    // The alert once it is up and at rest; none when no alert comes within the bound.
    std::shared_ptr<QVAlertViewController> waitForAlert() const {
        (void)waitFor([&] { return shownAlert() && qvtest::screenStill(); });
        // The result of the wait is dropped and the alert looked up afresh. Null means that none
        // came; an alert that is still moving when the time runs out is returned all the same.
        return shownAlert();
    }

    // The alert on screen, wherever in the chain it was presented.
    std::shared_ptr<QVAlertViewController> shownAlert() const {
        // Each step looks at what the current controller presents, so the root itself is not
        // considered. If the root presents a screen and that screen presents the alert, the second
        // step finds it.
        for (std::shared_ptr<pf::ViewController> c = delegate->window()->rootViewController(); c;
             c = c->presentedViewController())
            if (auto alert = std::dynamic_pointer_cast<QVAlertViewController>(c->presentedViewController()))
                return alert;
        return nullptr;
    }
    // Answers the alert with a finger's tap on that button, once the button is at rest under the
    // finger, and runs until the alert has gone.
    void answer(const std::shared_ptr<QVAlertViewController>& alert, std::uint64_t button) {
        // The slot is checked before at() reads it, so a missing button is reported by its number.
        ASSERT_TRUE(alert->model()->hasButton(button)) << "the alert has no button " << button;
        const std::string title = alert->model()->buttonsText().at(button);
        // The view is searched by the title on show, so the tap needs a slot with a title of its
        // own. The denied-access alert's dismiss slot has an empty one, and the tests answer
        // through its top button instead.
        auto shown = qvtest::buttonTitled(*alert->view(), title);
        ASSERT_TRUE(shown) << "no button shows \"" << title << "\"";
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*shown, std::nullopt, kPromptsSettleSeconds))
            << "the button \"" << title << "\" is at rest under the finger";
        pf::TouchSynthesizer touches(delegate->window());
        qvtest::tapView(touches, *shown, std::nullopt, 0);
        // Waiting for stillness as well as absence keeps the next appearance from starting while
        // this alert is still leaving.
        EXPECT_TRUE(waitFor([&] { return !shownAlert() && qvtest::screenStill(); })) << "the answered alert goes";
    }
    // The flag as the store holds it, read with the sqlite3 shell: none when the key is absent.
    std::optional<bool> storedFlag(const std::string& key) {
        // hex() turns the binary value into plain digits, so zero bytes and line ends in it cannot
        // be mistaken for the end of the output. Error text is discarded: a failed query gives
        // empty output and is read as an absent key.
        const std::string command = "sqlite3 '" + QVStorageModule::mainStorageDatabase() +
                                    "' \"SELECT hex(value) FROM items WHERE key = '" + key + "'\" 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return std::nullopt;
        std::string hex;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) hex.append(buffer, n);
        ::pclose(pipe);
        std::vector<std::uint8_t> bytes;
        // Takes two digits at a time and stops at the line end. The output "6270" plus a newline
        // has size 5: i = 0 gives 0x62, i = 2 gives 0x70, and i = 4 fails the bound. The cast is
        // needed because isxdigit is defined only for unsigned char values and EOF.
        for (std::size_t i = 0; i + 1 < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[i])); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        // An absent value stays distinct from a stored false, which is how the tests tell "no
        // answer stored" from "answered no".
        if (bytes.empty()) return std::nullopt;
        // The store keeps the flag as a keyed archive, so the bytes are decoded before they can be
        // read as a boolean.
        auto value = pf::KeyedUnarchiver::unarchive(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        if (!value) return std::nullopt;
        return value->boolValue();
    }
    // Without the tool storedFlag() would give none for every key, and the checks that nothing was
    // stored would pass without proving anything. Tests that read the store therefore skip when
    // this is false.
    static bool haveSqlite3() { return std::system("sqlite3 -version > /dev/null 2>&1") == 0; }

    // One folder lasts for the whole test, so a relaunch meets the same store. Members are
    // destroyed in reverse order, so the folder, declared first, outlives the delegate and the
    // library.
    qvtest::TemporaryDirectory home{"quarvel-prompts"};
    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVAppDelegate> delegate;
};

// The registry is not reset along the way, so its count tells the story: 1 after Allow, 2 after
// the return to the foreground, 3 after the second launch.
TEST_F(QVMainScreenPromptsTest, AllowStoresBothFlagsAndRegistersAtEveryLaunchAndReturn) {
    if (!haveSqlite3()) QV_SKIP_WITHOUT_REFERENCE_TOOL("the sqlite3 shell is not installed");
    launch();
    auto alert = waitForAlert();
    ASSERT_TRUE(alert) << "the first appearance asks the push question";
    EXPECT_EQ(alert->model()->key(), "push notifications permissions");
    EXPECT_EQ(alert->model()->buttonsText().at(QVAlertButtonRight), "Allow");
    EXPECT_EQ(alert->model()->buttonsText().at(QVAlertButtonLeft), "Not now");
    // Checked while the alert is still up: showing the question must not register by itself.
    EXPECT_TRUE(pf::UserNotificationRegistry::shared().registrations().empty());
    answer(alert, QVAlertButtonRight);

    EXPECT_TRUE(waitFor([] { return !pf::UserNotificationRegistry::shared().registrations().empty(); }));
    const auto registrations = pf::UserNotificationRegistry::shared().registrations();
    ASSERT_EQ(registrations.size(), 1u);
    // 7 is 1 + 2 + 4, one bit for each of the three types.
    EXPECT_EQ(registrations[0].types, 7u) << "badge, sound and alert";
    // The write may land some time after the tap, so the store is polled. The two checks below
    // compare each flag alone, so a failure shows which one is wrong and what it held.
    EXPECT_TRUE(waitFor([&] {
        return storedFlag(qv_keyForPushNotificationRegisterationAsked()) == std::optional<bool>(true) &&
               storedFlag(qv_keyForPushNotificationRegisterationAllowed()) == std::optional<bool>(true);
    })) << "both flags reach the store";
    EXPECT_EQ(storedFlag(qv_keyForPushNotificationRegisterationAsked()), std::optional<bool>(true));
    EXPECT_EQ(storedFlag(qv_keyForPushNotificationRegisterationAllowed()), std::optional<bool>(true));

    delegate->applicationDidEnterBackground();
    delegate->applicationWillEnterForeground();
    // The wait accepts two or more and the next line demands exactly two, so an extra registration
    // that has arrived by then fails the test.
    EXPECT_TRUE(waitFor([] { return pf::UserNotificationRegistry::shared().registrations().size() >= 2; }));
    EXPECT_EQ(pf::UserNotificationRegistry::shared().registrations().size(), 2u);

    quit();
    launch();
    EXPECT_TRUE(waitFor([] { return pf::UserNotificationRegistry::shared().registrations().size() >= 3; }));
    EXPECT_EQ(pf::UserNotificationRegistry::shared().registrations().size(), 3u) << "registered again at launch";
    // An absence can only be shown by letting time pass, so the run loop turns for 0.4 seconds
    // before the check.
    letAnAlertHaveItsTime();
    EXPECT_FALSE(shownAlert()) << "an answered question is not asked again";
}

// "Not now" counts as an answer. The asked flag becomes true while the allowed key stays absent,
// not false, and neither a return nor a relaunch brings the alert or a registration.
TEST_F(QVMainScreenPromptsTest, NotNowStoresOnlyTheAskedFlagAndNeverRegisters) {
    if (!haveSqlite3()) QV_SKIP_WITHOUT_REFERENCE_TOOL("the sqlite3 shell is not installed");
    launch();
    auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    answer(alert, QVAlertButtonLeft);
    EXPECT_TRUE(waitFor(
        [&] { return storedFlag(qv_keyForPushNotificationRegisterationAsked()) == std::optional<bool>(true); }))
        << "the asked flag reaches the store";
    EXPECT_EQ(storedFlag(qv_keyForPushNotificationRegisterationAsked()), std::optional<bool>(true));
    EXPECT_EQ(storedFlag(qv_keyForPushNotificationRegisterationAllowed()), std::nullopt);
    // After Allow this call would register again, so the empty registry at the end covers the
    // return as well as the relaunch.
    delegate->applicationWillEnterForeground();
    quit();
    launch();
    letAnAlertHaveItsTime();
    EXPECT_FALSE(shownAlert());
    EXPECT_TRUE(pf::UserNotificationRegistry::shared().registrations().empty());
}

// Where the process does not ask (the screenshot mode, runs without a person), the main screen
// stays bare and no answer is stored.
TEST_F(QVMainScreenPromptsTest, WithoutThePushQuestionTheMainScreenStaysBare) {
    if (!haveSqlite3()) QV_SKIP_WITHOUT_REFERENCE_TOOL("the sqlite3 shell is not installed");
    QVMainViewController::setAsksPushQuestion(false);
    launch();
    letAnAlertHaveItsTime();
    EXPECT_FALSE(shownAlert());
    // Repeats the appearance by hand, to show that later appearances stay bare as well as the
    // first.
    main()->viewDidAppear(false);
    letAnAlertHaveItsTime();
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(storedFlag(qv_keyForPushNotificationRegisterationAsked()), std::nullopt);
}

// Every appearance reports denied and restricted photo access, with the texts and buttons of each.
TEST_F(QVMainScreenPromptsTest, PhotoAccessAlertsShowOnEveryAppearance) {
    // With the push question off, any alert that shownAlert() finds comes from photo access.
    QVMainViewController::setAsksPushQuestion(false);
    launch();
    struct Case {
        pf::PhotoAuthorizationStatus status;
        const char* key;  // none: no alert
        std::vector<std::pair<std::uint64_t, std::string>> buttons;
    };
    const std::vector<Case> cases{
        {pf::PhotoAuthorizationStatus::Denied, "photos permissions", {{QVAlertButtonDismiss, ""}, {QVAlertButtonTop, "Let's do it"}}},
        {pf::PhotoAuthorizationStatus::Restricted, "photos restricted", {{QVAlertButtonTop, "OK"}}},
        {pf::PhotoAuthorizationStatus::Authorized, nullptr, {}},
        {pf::PhotoAuthorizationStatus::NotDetermined, nullptr, {}},
    };
    for (const Case& c : cases) {
        library->setAuthorizationStatus(c.status);
        // Each status is tried twice, because an answer here does not silence the alert as it does
        // the push question. Four statuses give eight appearances, four of them with an alert.
        for (int appearance = 0; appearance < 2; ++appearance) {
            main()->viewDidAppear(false);
            if (!c.key) {
                letAnAlertHaveItsTime();
                EXPECT_FALSE(shownAlert()) << int(c.status);
                continue;
            }
            auto alert = waitForAlert();
            ASSERT_TRUE(alert) << c.key << " on appearance " << appearance;
            EXPECT_EQ(alert->model()->key(), c.key);
            // Equal counts together with the slot-by-slot comparison below mean that the alert has
            // exactly the listed buttons.
            EXPECT_EQ(alert->model()->buttonsText().size(), c.buttons.size());
            for (const auto& [slot, title] : c.buttons) {
                ASSERT_TRUE(alert->model()->hasButton(slot)) << c.key << " " << slot;
                EXPECT_EQ(alert->model()->buttonsText().at(slot), title) << c.key << " " << slot;
            }
            // Both alerting cases have a top button. answer() returns after the alert has gone, so
            // the next appearance starts from a bare screen.
            answer(alert, QVAlertButtonTop);
        }
    }
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
}

}  // namespace QVMainScreenPromptsTests_
}  // namespace
