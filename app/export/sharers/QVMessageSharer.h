#pragma once

#include <memory>

#include "app/export/sharers/QVSharer.h"
#include "platform/ui/services/ComposeViewControllers.h"

// Attaches the encoded photos ("Quarvel<n>.<extension>", type "public.data") to a message composer
// and presents it; photos that fail to encode are left out. With nothing attached the composer is
// not shown and the share fails without an error. The share succeeds only when the message is sent.
class QVMessageSharer : public QVSharer, public pf::MessageComposeViewControllerDelegate {
    PF_CLASS(QVMessageSharer, QVSharer)
public:
    using QVSharer::QVSharer;

    static std::string name() { return "Message"; }
    static bool isAvailable() {
        return pf::MessageComposeViewController::canSendSubject() && pf::MessageComposeViewController::canSendText() &&
               pf::MessageComposeViewController::canSendAttachments();
    }

    // Made on first use, its body the caption.
    const std::shared_ptr<pf::MessageComposeViewController>& messageComposeController();
    bool isAnyImageAttached() const { return isAnyImageAttached_; }

    void messageComposeViewControllerDidFinishWithResult(pf::MessageComposeViewController& controller,
                                                         pf::MessageComposeResult result) override;

protected:
    void handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t index,
                           std::function<void()> completion) override;
    void share() override;

private:
    std::shared_ptr<pf::MessageComposeViewController> messageComposeController_;
    bool isAnyImageAttached_ = false;
};
