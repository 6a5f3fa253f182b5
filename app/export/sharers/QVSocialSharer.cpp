/*
 * Collects the loaded photos in one lazily made social composer, then hands that composer to the
 * delegate for presentation. Image loading and sharing both go through socialController(), so the
 * photos added earlier are in the composer shown later. Results travel back through
 * callCompletion().
 */
#include "app/export/sharers/QVSocialSharer.h"

#include "MVKit/MVAssert.h"
#include "app/export/sharers/QVSharerDelegate.h"

std::string QVSocialSharer::serviceType() {
    MVMethodNotImplemented();
}

const std::shared_ptr<pf::SocialComposeViewController>& QVSocialSharer::socialController() {
    // Only a composer that was really made is kept; after a null result the next call tries again.
    if (!socialController_) {
        // Asks the virtual method, because a plain serviceType() here would bind to this class's
        // unimplemented version.
        socialController_ = pf::SocialComposeViewController::composeViewControllerForServiceType(sharerServiceType());
        if (socialController_) {
            socialController_->setInitialText(messageBodyText());
            // The sharer owns the composer and the composer holds this handler, so a strong
            // capture would keep both alive forever.
            std::weak_ptr<QVSocialSharer> weakSelf = std::static_pointer_cast<QVSocialSharer>(shared_from_this());
            socialController_->setCompletionHandler([weakSelf](pf::SocialComposeResult result) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (result == pf::SocialComposeResult::Cancelled)
                    self->callCompletion(false, std::nullopt);
                else if (result == pf::SocialComposeResult::Done)
                    self->callCompletion(true, std::nullopt);
            });
        }
    }
    return socialController_;
}

void QVSocialSharer::handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value&, std::size_t,
                                       std::function<void()> completion) {
    // A missing image or composer skips the photo, yet completion still runs so that the caller
    // can go on.
    if (auto& controller = socialController(); controller && image) (void)controller->addImage(image);
    completion();
}

void QVSocialSharer::share() {
    MVAssert(!sharerServiceType().empty(), "Service type must be implemented by subclass.");
    auto& controller = socialController();
    if (!controller) {
        // The service went away while the photos loaded.
        callCompletion(false, std::nullopt);
        return;
    }
    std::weak_ptr<QVSocialSharer> weakSelf = std::static_pointer_cast<QVSocialSharer>(shared_from_this());
    if (auto delegate = this->delegate())
        delegate->presentViewController(controller, [weakSelf] {
            if (auto self = weakSelf.lock()) self->callCompletion(true, std::nullopt);
        });
}
