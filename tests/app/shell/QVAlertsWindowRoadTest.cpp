// Alerts raised while another screen covers the main screen wait their turn: a photo asked for by
// name that cannot be opened is said, naming the file, once the user can see it, whatever was
// up when the failure came (the intro at a first start, the notifications question at a later one).

#include <fstream>
#include <string>
#include <typeinfo>

#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertView.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/tutorials/intro/QVIntroTopBarView.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "tests/support/WindowRoadSupport.h"

namespace {

class QVAlertsWindowRoadTest : public qvtest::WindowRoadTest {
protected:
    void SetUp() override {
        if (!pf::WindowHost::isAvailable())
            GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
        introWas_ = QVRootViewController::introAtFirstStartEnabled();
        askedWas_ = QVMainViewController::asksPushQuestion();
        // As for a person starting the program at the window.
        QVRootViewController::setIntroAtFirstStartEnabled(true);
        QVMainViewController::setAsksPushQuestion(true);
    }
    void TearDown() override {
        launched().reset();
        QVRootViewController::setIntroAtFirstStartEnabled(introWas_);
        QVMainViewController::setAsksPushQuestion(askedWas_);
    }

    // A first start over new folders, with nothing opened yet.
    void firstStart() {
        auto launch = std::make_unique<Launch>();
        launch->savedProfile = *pf::DeviceProfile::current();
        launch->previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(launch->home.path());
        pf::DeviceProfile::setCurrent(qvtest::uprightPhoneProfile());
        launched() = std::move(launch);
        start();
        if (HasFatalFailure()) return;
        takeHands();
    }

    static std::shared_ptr<pf::ViewController> top() { return delegate()->rootViewController()->topPresentedViewController(); }
    static std::string topName() {
        const auto shown = top();
        if (!shown) return "nothing";
        const pf::ViewController& controller = *shown;
        return typeid(controller).name();
    }
    template <class T>
    static std::shared_ptr<T> topAs() {
        auto controller = std::dynamic_pointer_cast<T>(top());
        return controller && !controller->isBeingPresented() && !controller->transitionCoordinator() ? controller : nullptr;
    }
    static std::shared_ptr<QVAlertViewController> alertWithKey(const std::string& key) {
        auto alert = topAs<QVAlertViewController>();
        return alert && alert->model()->key() == key ? alert : nullptr;
    }
    // The photo asked for fails to open; the main screen notes it.
    std::shared_ptr<pf::Object> openUnreadable() {
        auto opened = QVHeadlessRun::openPhoto(*delegate(), gif());
        EXPECT_TRUE(opened.ok());
        if (!opened.ok()) return nullptr;
        EXPECT_TRUE(waitFor([&] { return main()->lastFailedAsset() == *opened; })) << "the photo does not fail";
        return *opened;
    }
    // The failure's alert comes up, naming the file and its format, and its button takes it down.
    void expectFailureSaidAndDismiss() {
        std::shared_ptr<QVAlertViewController> alert;
        ASSERT_TRUE(waitFor([&] { return (alert = alertWithKey("image loading failed")) && still(); }))
            << "the failure is never said";
        const std::string message = alert->model()->message();
        EXPECT_NE(message.find("“still.gif”"), std::string::npos) << message;
        EXPECT_NE(message.find("GIF image"), std::string::npos) << message;
        auto ok = qvtest::buttonTitled(*alert->view(), "OK");
        ASSERT_TRUE(ok);
        click(*ok);
        EXPECT_TRUE(waitFor([] { return !delegate()->rootViewController()->presentedViewController() && still(); }))
            << "the alert does not go";
    }
    std::filesystem::path gif() const {
        const auto path = launched()->home.path() / "still.gif";
        if (!std::filesystem::exists(path))
            std::ofstream(path, std::ios::binary)
                << std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02"
                               "D\x01\0;",
                               43);
        return path;
    }

private:
    bool introWas_ = false, askedWas_ = false;
};

TEST_F(QVAlertsWindowRoadTest, AFailedOpenWaitsForTheIntroAndThenForTheNotificationsQuestion) {
    firstStart();
    ASSERT_FALSE(HasFatalFailure());
    auto root = delegate()->rootViewController();
    std::shared_ptr<QVIntroViewController> intro;
    ASSERT_TRUE(waitFor([&] {
        intro = std::dynamic_pointer_cast<QVIntroViewController>(root->activeViewController());
        return intro && intro->isViewLoaded() && intro->view()->window();
    })) << "a first start shows the intro";

    // The photo fails while the intro covers the main screen: nothing shows over the intro.
    ASSERT_TRUE(openUnreadable());
    EXPECT_FALSE(root->presentedViewController());
    ASSERT_TRUE(settle());
    click(*intro->topBarView()->discardButton());
    // The main screen comes with its one-time hint, which goes by itself after two seconds on the
    // shared clock (a busy machine may not draw a still frame in that time, so the wait does not ask
    // for one); the failure is said after it, never over it.
    ASSERT_TRUE(waitFor([] { return topAs<QVMainIntroOverlayViewController>() != nullptr; }))
        << "the hint does not come after the intro; on top: " << topName();
    EXPECT_FALSE(std::dynamic_pointer_cast<QVAlertViewController>(top())) << "the alert does not cover the hint";
    expectFailureSaidAndDismiss();
    ASSERT_FALSE(HasFatalFailure());

    // A later start asks the notifications question; a photo failing meanwhile waits behind it.
    restart();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([] { return alertWithKey("push notifications permissions") && still(); }))
        << "the notifications question is not asked";
    ASSERT_TRUE(openUnreadable());
    ASSERT_TRUE(settle());
    auto question = alertWithKey("push notifications permissions");
    ASSERT_TRUE(question) << "the failure does not push the question aside";
    auto notNow = qvtest::buttonTitled(*question->view(), "Not now");
    ASSERT_TRUE(notNow);
    click(*notNow);
    expectFailureSaidAndDismiss();
}

}  // namespace
