/*
 * Gathers the encoded photos in one message composer, presents it if at least one was attached,
 * and reports whether the message was sent. isAnyImageAttached_ links loading to share(), so the
 * photos have to be handled before share() runs. The end of the message dismisses the screen
 * first, then completes and drops the composer.
 */
#include "app/export/sharers/QVMessageSharer.h"

#include "app/export/sharers/QVSharerDelegate.h"

const std::shared_ptr<pf::MessageComposeViewController>& QVMessageSharer::messageComposeController() {
    if (!messageComposeController_) {
        messageComposeController_ = std::make_shared<pf::MessageComposeViewController>();
        messageComposeController_->setMessageComposeDelegate(std::static_pointer_cast<QVMessageSharer>(shared_from_this()));
        // The body is read once, at creation; a caption changed later does not reach this
        // composer.
        messageComposeController_->setBody(messageBodyText());
    }
    return messageComposeController_;
}

void QVMessageSharer::handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t,
                                        std::function<void()> completion) {
    if (auto data = image ? dataFromImage(image, metadata) : std::nullopt) {
        const bool attached =
            messageComposeController()->addAttachmentData(*data, "public.data", uniqueFileNameForSharedImage());
        // One accepted attachment is enough: results of true then false leave the flag true.
        isAnyImageAttached_ = isAnyImageAttached_ || attached;
    }
    completion();
}

void QVMessageSharer::share() {
    if (!isAnyImageAttached_) {
        callCompletion(false, std::nullopt);
        return;
    }
    if (auto delegate = this->delegate()) delegate->presentViewController(messageComposeController(), nullptr);
}

void QVMessageSharer::messageComposeViewControllerDidFinishWithResult(pf::MessageComposeViewController&,
                                                                      pf::MessageComposeResult result) {
    std::weak_ptr<QVMessageSharer> weakSelf = std::static_pointer_cast<QVMessageSharer>(shared_from_this());
    auto finish = [weakSelf, result] {
        // Locked for the whole callback, so the sharer survives a completion that lets go of it
        // and the reset below stays valid.
        auto self = weakSelf.lock();
        if (!self) return;
        self->callCompletion(result == pf::MessageComposeResult::Sent, std::nullopt);
        self->messageComposeController_.reset();
    };
    if (auto delegate = this->delegate())
        delegate->dismissSharerViewControllerWithCompletion(finish);
    else
        finish();
}
