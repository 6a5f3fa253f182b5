#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/menu/model/QVMenuItem.h"
#include "platform/foundation/Result.h"

namespace pf {
class MailComposeViewController;
class ViewController;
}  // namespace pf
class QVAlertViewController;
class QVMemoryLogger;

// The platform's mail composer behind a seam: whether mail can be sent, and a new empty composer.
class QVMFMailComposeFactory : public pf::Object {
    PF_CLASS(QVMFMailComposeFactory, pf::Object)
public:
    virtual bool canSendMail() const;
    // Null when no composer can be made.
    virtual std::shared_ptr<pf::MailComposeViewController> createComposer() const;
};

// The "SEND FEEDBACK" row. Each tap builds a new mail to the support address: the subject
// "Quarvel Feedback #<n>" with a new random n below 4294967295, no body, and one attachment
// "Quarvel.log" (text/plain, UTF-8): four lines about the application, the device, its storage and
// its uptime, then the in-memory log, oldest line first. Without a mail account (or a composer, or
// a support address) the row gives the alert "send feedback unavailable" instead.
//
// The support address is configuration: "supportAddress" of the bundle's "QVFeedback.json".
class QVMenuFeedbackItem : public QVMenuItem {
    PF_CLASS(QVMenuFeedbackItem, QVMenuItem)
public:
    static constexpr const char* ConfigurationResource = "QVFeedback";
    static constexpr const char* AttachmentFileName = "Quarvel.log";
    static constexpr const char* AttachmentMimeType = "text/plain";

    QVMenuFeedbackItem();

    // The composer seam and the in-memory log; from the default injector when the row is made.
    std::shared_ptr<QVMFMailComposeFactory> composerFactory;
    std::shared_ptr<QVMemoryLogger> memoryLogger;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(const std::optional<std::string>& key);

    // The filled-in composer, or the feedback-unavailable alert.
    std::shared_ptr<pf::ViewController> composerViewController() const;
    std::string uniqueSubject() const;
    // "Quarvel <build> (<version>)", "<device kind> running <system> <release>",
    // "Free storage: <free>/<total>", "Uptime <seconds> seconds", joined by "\n".
    std::string metadataLog() const;
    // The attachment's text: the metadata, "\n", the log.
    std::string attachmentText() const;
    std::shared_ptr<QVAlertViewController> feedbackUnavailableAlertController() const;

    // The configured support address; an error naming the file when it is missing or is no
    // mail address.
    static pf::Result<std::string> supportAddress();
    // The seconds since the machine started (/proc/uptime); none when unreadable.
    static std::optional<double> systemUptime();

    std::string cellClassName() const override { return "QVMenuFeedbackCell"; }

    static void describe(pf::ClassDescription<QVMenuFeedbackItem>& d);

private:
    std::optional<std::string> title_;
};
