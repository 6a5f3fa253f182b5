#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace pf {
class ViewController;
}
class QVAlertViewController;
class QVStorageManager;
class QVUnsavedProjects;

// The main screen's alerts: the queue that holds each alert until the screen stands alone, and the
// messages it tells the user of itself (unsaved sessions, a store or folder that takes no writes, a
// tool that cannot open).
//
// Alerts wait their turn: one is shown once the screen is on screen with nothing over it (no intro
// in its place, no prompt, menu or feature screen above it, no transition running), in the order
// they were raised; until then it waits, never dropped. The same alert raised again while it waits
// or shows shows once.
//
// Owned by the main screen, which it presents from; main thread only.
class QVMainScreenAlerts : public std::enable_shared_from_this<QVMainScreenAlerts> {
public:
    // `screen` presents the alerts and owns this object; while `waitsForIntro` answers yes (the
    // one-time hint after the first-start intro is still to come), none is shown.
    QVMainScreenAlerts(pf::ViewController& screen, std::function<bool()> waitsForIntro,
                       std::shared_ptr<QVStorageManager> storage, std::shared_ptr<QVUnsavedProjects> unsavedProjects);

    void presentAlert(const std::shared_ptr<pf::ViewController>& alert);

    // A text of the default strings table (a missing entry is the key itself), and a message with
    // one "Got it" button that runs `completion`.
    static std::string localizedText(const std::string& key);
    static std::shared_ptr<QVAlertViewController> gotItAlert(std::string key, std::string message,
                                                             std::function<void()> completion);

    // Unsaved sessions: once the first is kept, the user hears that sessions are kept; once the
    // list is one short of full, that old ones will go. Each is said once, and stored.
    void showUnsavedSessionsMessageIfNeeded();
    void showUnsavedSessionsIntroMessageWithCompletion(std::function<void()> completion);
    void showUnsavedSessionsReminderMessageWithCompletion(std::function<void()> completion);
    // Tells the user once that the store was set aside at launch, or, in every run that cannot
    // keep its changes, why.
    void showStorageNoticeIfNeeded();
    // Said once for the run, with the launch's notice of a store or folder that takes no writes.
    void reportEditsKeptInMemoryOnly(const std::string& cause);
    void reportUnopenedFeature(const std::string& cause);

private:
    bool canPresentAlertNow();
    void presentWaitingAlerts();

    pf::ViewController& screen_;
    std::function<bool()> waitsForIntro_;
    std::shared_ptr<QVStorageManager> storage_;
    std::shared_ptr<QVUnsavedProjects> unsavedProjects_;
    std::deque<std::shared_ptr<pf::ViewController>> waitingAlerts_;
    bool waitingAlertCheckScheduled_ = false;
    bool storageNoticeShown_ = false;
};
