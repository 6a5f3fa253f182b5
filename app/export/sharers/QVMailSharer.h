#pragma once

#include <memory>
#include <optional>

#include "app/export/sharers/QVSharer.h"
#include "platform/ui/services/ComposeViewControllers.h"

// Puts the encoded photos, as attachments "Quarvel<n>.<extension>" of the export format's MIME
// type and in the order of the photos, into a new mail of the mail composer and presents it; a
// photo that fails to encode is left out. No recipients, subject or body. Only a sent mail counts
// as a share: cancelled and saved as a draft fail without an error, a failed mail with the
// composer's error.
class QVMailSharer : public QVSharer, public pf::MailComposeViewControllerDelegate {
    PF_CLASS(QVMailSharer, QVSharer)
public:
    using QVSharer::QVSharer;

    static std::string name() { return "Mail"; }
    static bool isAvailable() { return pf::MailComposeViewController::canSendMail(); }

    // Made on first use, with the sharer as its delegate; dropped when the mail is finished.
    const std::shared_ptr<pf::MailComposeViewController>& mailComposeViewController();
    void setMailComposeViewController(std::shared_ptr<pf::MailComposeViewController> controller) {
        mailComposeViewController_ = std::move(controller);
    }

    void mailComposeControllerDidFinishWithResult(pf::MailComposeViewController& controller,
                                                  pf::MailComposeResult result,
                                                  const std::optional<pf::Error>& error) override;

protected:
    void handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t index,
                           std::function<void()> completion) override;
    void share() override;

private:
    std::shared_ptr<pf::MailComposeViewController> mailComposeViewController_;
};
