#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/feature/collections/QVCategory.h"
#include "platform/foundation/UserNotifications.h"
#include "platform/runtime/Observation.h"

namespace pf {
class ViewController;
}
class QVAlertViewController;
class QVAppLifecycleEvent;
class QVMainScreenAlerts;
class QVMainTopBarView;
class QVResourcesFetchReceipt;
class QVStorageManager;
class QVTutorialsProvider;
class QVUnseenTutorialsProvider;

// What the main screen asks the user and counts for them at every appearance and return to the
// foreground: the push-notification question, the photo-library alerts, and the unseen tutorials'
// badge on the product button.
//
// The push question is asked until it has been answered once, and only where the process asks it
// (an interactive run: the screenshot mode and runs without a person at them show the bare main
// screen and store no answer). The unseen tutorials' count is followed from the screen's load
// (changes only) onto the badge, posting "Backstage.BadgeCount"; the catalog is fetched for it at
// launch and on every return to the foreground.
//
// Owned by the main screen; its alerts wait their turn in the screen's alerts. Main thread only.
class QVMainScreenPrompts : public std::enable_shared_from_this<QVMainScreenPrompts> {
public:
    struct Services {
        std::shared_ptr<QVStorageManager> storage;
        std::shared_ptr<QVTutorialsProvider> tutorialsProvider;
        std::shared_ptr<QVUnseenTutorialsProvider> unseenTutorialsProvider;
    };
    // `screen` is the screen the questions are asked over; `category` gives the colours of the
    // photo-library alerts and `topBar` the bar whose product button shows the badge (none before
    // it is built).
    QVMainScreenPrompts(pf::ViewController& screen, std::shared_ptr<QVMainScreenAlerts> alerts, Services services,
                        std::function<std::optional<QVCategory>()> category,
                        std::function<std::shared_ptr<QVMainTopBarView>()> topBar);

    static void setAsksPushQuestion(bool asks);
    static bool asksPushQuestion();
    void requestPushNotificationPermission();
    std::shared_ptr<QVAlertViewController> pushNotificationsAlertVC();
    void registerPushNotificationIfAllowed();
    void setupPushNotifications();
    static pf::UserNotificationSettings pushNotificationSettings();

    void checkPhotosAuthorization();
    void showPhotosAuthorizationError();
    void showPhotosRestrictedError();

    // Launching and every return to the foreground register for push notifications when allowed
    // and fetch the tutorials catalog for the badge; other events do nothing.
    void handleLifecycleEvent(const QVAppLifecycleEvent& event);
    void observeUnseenTutorialsCount();
    void updateUnseenTutorials();

private:
    pf::ViewController& screen_;
    std::shared_ptr<QVMainScreenAlerts> alerts_;
    Services services_;
    std::function<std::optional<QVCategory>()> category_;
    std::function<std::shared_ptr<QVMainTopBarView>()> topBar_;
    pf::Observation unseenTutorialsObservation_;
    std::shared_ptr<QVResourcesFetchReceipt> unseenTutorialsFetchReceipt_;
};
