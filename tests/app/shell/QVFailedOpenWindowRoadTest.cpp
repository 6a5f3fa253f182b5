// A start given a photo that cannot be opened, in the application's desktop window: the failure is
// said, its button clicked with the desktop's mouse, and the photo a start without it shows (the
// remembered project) is the current photo, then and after the next restart.
#include <gtest/gtest.h>

#include <fstream>

#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

class QVFailedOpenWindowRoadTest : public WindowRoadTest {
protected:
    // The project the main screen shows, at rest.
    static std::string shownProject() {
        EXPECT_TRUE(waitFor([] {
            auto m = main();
            return m && m->session() && !m->activeImageRequestOperation() && still();
        })) << "the main screen does not come to rest with a photo";
        auto m = main();
        return m && m->session() && m->session()->project() ? m->session()->project()->identifier() : std::string();
    }
};

TEST_F(QVFailedOpenWindowRoadTest, AStartWithAPhotoThatCannotOpenKeepsTheCurrentPhoto) {
    // The launch opened the building: it is the current photo, remembered for the next start.
    const std::string current = shownProject();
    ASSERT_FALSE(current.empty());
    const auto unreadable = launched()->home.path() / "notes.jpg";
    std::ofstream(unreadable) << "not a photo at all\n";

    // A start as `quarvel --open notes.jpg` makes it: the photo is asked for right after the launch.
    launched()->quit();
    start();
    ASSERT_FALSE(HasFatalFailure());
    auto asked = QVHeadlessRun::openPhoto(*delegate(), unreadable);
    ASSERT_TRUE(asked.ok());
    takeHands();
    ASSERT_FALSE(HasFatalFailure());
    std::shared_ptr<QVAlertViewController> alert;
    ASSERT_TRUE(waitFor([&] {
        alert = std::dynamic_pointer_cast<QVAlertViewController>(
            delegate()->rootViewController()->topPresentedViewController());
        return alert && alert->model()->key() == "image loading failed" && !alert->isBeingPresented() && still();
    })) << "the failure is never said";
    EXPECT_NE(alert->model()->message().find("“notes.jpg”"), std::string::npos) << alert->model()->message();
    auto ok = buttonTitled(*alert->view(), "OK");
    ASSERT_TRUE(ok);
    click(*ok);
    ASSERT_TRUE(waitFor([] { return !delegate()->rootViewController()->presentedViewController() && still(); }))
        << "the alert does not go";
    EXPECT_EQ(shownProject(), current) << "the failed photo brought another photo than the current one";
    EXPECT_EQ(main()->lastFailedAsset(), *asked);

    restart();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shownProject(), current) << "the next start opens another photo than the current one";
}

}  // namespace qvtest
