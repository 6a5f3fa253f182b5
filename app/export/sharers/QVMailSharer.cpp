/*
 * Collects the encoded photos as attachments of one mail composer, presents it, and turns its
 * result into the share's completion. Loading and share() reach the composer through the same
 * accessor, so whichever comes first creates it. When the mail ends, the screen is dismissed
 * before the completion runs and the composer is dropped.
 */
#include "app/export/sharers/QVMailSharer.h"

#include "app/export/sharers/QVSharerDelegate.h"

const std::shared_ptr<pf::MailComposeViewController>& QVMailSharer::mailComposeViewController() {
    // A controller put in through the setter is used as it is; the delegate is set only on one
    // made here.
    if (!mailComposeViewController_) {
        mailComposeViewController_ = std::make_shared<pf::MailComposeViewController>();
        mailComposeViewController_->setMailComposeDelegate(std::static_pointer_cast<QVMailSharer>(shared_from_this()));
    }
    return mailComposeViewController_;
}

void QVMailSharer::handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t,
                                     std::function<void()> completion) {
    if (auto data = image ? dataFromImage(image, metadata) : std::nullopt)
        (void)mailComposeViewController()->addAttachmentData(*data, mimeType(), uniqueFileNameForSharedImage());
    // Runs for a skipped photo too, so one failure does not hold up the caller.
    if (completion) completion();
}

void QVMailSharer::share() {
    // With no photo encoded the mail is still presented, without attachments.
    if (auto delegate = this->delegate()) delegate->presentViewController(mailComposeViewController(), nullptr);
}

void QVMailSharer::mailComposeControllerDidFinishWithResult(pf::MailComposeViewController&,
                                                            pf::MailComposeResult result,
                                                            const std::optional<pf::Error>& error) {
    std::weak_ptr<QVMailSharer> weakSelf = std::static_pointer_cast<QVMailSharer>(shared_from_this());
    auto finish = [weakSelf, result, error] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (self->completion()) self->callCompletion(result == pf::MailComposeResult::Sent, error);
        self->mailComposeViewController_.reset();
    };
    if (auto delegate = this->delegate())
        delegate->dismissSharerViewControllerWithCompletion(finish);
    else
        finish();
}
