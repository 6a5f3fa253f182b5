/*
 * Turns a press into a presented controller and closes the mail composer when it reports back.
 * performAction asks the item for a controller on each press and hands it to the delegate; a
 * composer also gets this cell as its mail delegate, which leads to
 * mailComposeControllerDidFinishWithResult.
 */
#include "app/menu/cells/QVMenuFeedbackCell.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/menu/cells/QVMenuCellDelegate.h"

QVMenuFeedbackCell::QVMenuFeedbackCell(const pf::Rect& frame) : QVMenuActionCell(frame) {}

void QVMenuFeedbackCell::updateButtonView() {
    auto item = feedbackItem();
    showTitle(item ? item->title() : std::nullopt, item ? item->foregroundColor() : std::nullopt, true);
}

void QVMenuFeedbackCell::performAction() {
    auto item = feedbackItem();
    if (!item) return;
    auto controller = item->composerViewController();
    auto delegate = this->delegate();
    // The alert is sorted out first because it needs no mail delegate. Whatever is left has to be
    // a composer; a null controller fails the assertion below as well.
    if (std::dynamic_pointer_cast<QVAlertViewController>(controller)) {
        if (delegate) delegate->menuCellShouldPresentViewController(*this, controller);
        return;
    }
    auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(controller);
    MVAssert(composer != nullptr, "[controller isKindOfClass:[MFMailComposeViewController class]]");
    // Set before presenting, so that the result finds its way back here. The dynamic cast is
    // needed because shared_from_this yields a base type that knows nothing of the mail interface.
    composer->setMailComposeDelegate(std::dynamic_pointer_cast<pf::MailComposeViewControllerDelegate>(shared_from_this()));
    if (delegate) delegate->menuCellShouldPresentViewController(*this, composer);
}

void QVMenuFeedbackCell::mailComposeControllerDidFinishWithResult(pf::MailComposeViewController& controller,
                                                                  pf::MailComposeResult result,
                                                                  const std::optional<pf::Error>& error) {
    // The other results pass without a log line and go straight on to the dismissal.
    if (result == pf::MailComposeResult::Failed)
        MVLogError("Error while sending feedback: %s", error ? qv_errorCauseDescription(*error).c_str() : "(null)");
    // One route only dismisses the composer: the screen while there is one, else the controller
    // that presents it.
    if (auto delegate = this->delegate()) {
        delegate->menuCellShouldDismissViewController(*this);
        return;
    }
    // The row left the screen meanwhile: the composer still goes.
    if (auto presenting = controller.presentingViewController()) presenting->dismissViewController(true);
}
