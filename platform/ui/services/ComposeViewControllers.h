#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"

namespace pf {

class Button;
class Image;
class Label;
class MessageComposeViewController;

// The message and social composers, kept local. They are unavailable unless the configuration
// (QUARVEL_MESSAGE_COMPOSER=1, QUARVEL_SOCIAL_SERVICES=<comma-separated service types>) or a test
// enables them. An enabled composer is a screen that shows what it holds and, when the user sends
// or posts, records its subject, text, attachments and images into a new folder of the outbox
// (Documents/"Outbox"), then reports sent; cancelling reports cancelled.
namespace Outbox {
std::filesystem::path directory();
}

enum class MessageComposeResult : long { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeViewControllerDelegate {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController& controller,
                                                                 MessageComposeResult result) = 0;
};

class MessageComposeViewController : public ViewController {
public:
    // Overrides the configuration (none: back to it).
    static void setAvailableForTesting(std::optional<bool> available);
    static bool canSendText();
    static bool canSendSubject();
    static bool canSendAttachments();

    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }
    const std::string& subject() const { return subject_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    // False (nothing attached) for empty data or a name that is no plain file name.
    bool addAttachmentData(const Data& data, const std::string& typeIdentifier, const std::string& fileName);
    std::size_t attachmentCount() const { return attachments_.size(); }

    std::shared_ptr<MessageComposeViewControllerDelegate> messageComposeDelegate() const { return delegate_.lock(); }
    void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The user's choices: the message is recorded (its folder) and reported sent, or failed when it
    // cannot be written; cancelled records nothing.
    Result<std::filesystem::path> send();
    void cancel();

    // The screen: the text, one line per attachment, Send and Cancel.
    void viewDidLoad() override;
    const std::shared_ptr<Button>& sendButton() const { return sendButton_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }

private:
    std::shared_ptr<Button> sendButton_, cancelButton_;
    std::vector<std::shared_ptr<Label>> labels_;
    struct Attachment {
        Data data;
        std::string typeIdentifier, fileName;
    };
    std::string body_, subject_;
    std::vector<Attachment> attachments_;
    std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
};

// The mail composer: nothing leaves the machine. It can send when its outbox folder can be made
// and written: the folder named by the user default "QuarvelMailOutbox" (QUARVEL_MAIL_OUTBOX sets
// it too, and wins), else "Quarvel Mail" in the user's Pictures folder. Send writes the mail as
// one RFC 5322 message (multipart MIME, each attachment base64 with its file name and type) into
// the outbox and reports sent; Save Draft writes it into the drafts folder beside the outbox
// ("<outbox> Drafts") and reports saved; Cancel writes nothing; a write that fails reports failed
// with its error. Its screen shows what it was given, like the message composer's.
enum class MailComposeResult : long { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposeViewController;

class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResult(MailComposeViewController& controller,
                                                          MailComposeResult result,
                                                          const std::optional<Error>& error) = 0;
};

class MailComposeViewController : public ViewController {
public:
    static constexpr const char* OutboxDefaultsKey = "QuarvelMailOutbox";
    static constexpr const char* OutboxEnvironmentVariable = "QUARVEL_MAIL_OUTBOX";

    static std::filesystem::path outboxDirectory();
    static std::filesystem::path draftsDirectory();
    // The outbox folder can be made and a file written in it.
    static bool canSendMail();

    const std::vector<std::string>& toRecipients() const { return recipients_; }
    void setToRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    const std::string& subject() const { return subject_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string& messageBody() const { return body_; }
    void setMessageBody(std::string body) { body_ = std::move(body); }
    // False (nothing attached) for empty data, a name that is no plain file name or a MIME type
    // that is not type/subtype.
    bool addAttachmentData(const Data& data, const std::string& mimeType, const std::string& fileName);
    std::size_t attachmentCount() const { return attachments_.size(); }

    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_.lock(); }
    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The message as it would be sent, CRLF line ends.
    std::string messageText() const;

    // The user's choices; each reports to the delegate once and answers the file written.
    Result<std::filesystem::path> send();
    Result<std::filesystem::path> saveDraft();
    void cancel();

    // The screen: the recipients, subject, text, one line per attachment, Send, Save Draft and
    // Cancel.
    void viewDidLoad() override;
    const std::shared_ptr<Button>& sendButton() const { return sendButton_; }
    const std::shared_ptr<Button>& saveDraftButton() const { return saveDraftButton_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }

private:
    Result<std::filesystem::path> writeMessage(const std::filesystem::path& folder, MailComposeResult result);
    void finish(MailComposeResult result, const std::optional<Error>& error);

    std::shared_ptr<Button> sendButton_, saveDraftButton_, cancelButton_;
    std::vector<std::shared_ptr<Label>> labels_;
    struct Attachment {
        Data data;
        std::string mimeType, fileName;
    };
    std::vector<std::string> recipients_;
    std::string subject_, body_;
    std::vector<Attachment> attachments_;
    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    bool finished_ = false;
};

enum class SocialComposeResult : long { Cancelled = 0, Done = 1 };

class SocialComposeViewController : public ViewController {
public:
    using CompletionHandler = std::function<void(SocialComposeResult result)>;

    // Overrides the configuration (none: back to it).
    static void setAvailableServiceTypesForTesting(std::optional<std::set<std::string>> serviceTypes);
    static bool isAvailableForServiceType(const std::string& serviceType);
    // Null when no composer exists for the service.
    static std::shared_ptr<SocialComposeViewController> composeViewControllerForServiceType(std::string serviceType);

    explicit SocialComposeViewController(std::string serviceType) : serviceType_(std::move(serviceType)) {}
    const std::string& serviceType() const { return serviceType_; }
    const std::string& initialText() const { return text_; }
    bool setInitialText(std::string text);
    bool addImage(const std::shared_ptr<Image>& image);
    std::size_t imageCount() const { return images_.size(); }
    void setCompletionHandler(CompletionHandler handler) { completion_ = std::move(handler); }

    Result<std::filesystem::path> post();
    void cancel();

    // The screen: the text, one line per image, Post and Cancel.
    void viewDidLoad() override;
    const std::shared_ptr<Button>& postButton() const { return postButton_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }

private:
    std::shared_ptr<Button> postButton_, cancelButton_;
    std::vector<std::shared_ptr<Label>> labels_;
    std::string serviceType_, text_;
    std::vector<std::shared_ptr<Image>> images_;
    CompletionHandler completion_;
};

}  // namespace pf
