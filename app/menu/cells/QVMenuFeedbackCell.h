#pragma once

#include <memory>
#include <optional>

#include "app/menu/cells/QVMenuSelectionCell.h"
#include "app/menu/model/QVMenuFeedbackItem.h"
#include "platform/ui/services/ComposeViewControllers.h"

// The row of the feedback item: an action row showing the item's title, centred. A press posts
// the button event with the item's key path and asks the screen to present what the item builds:
// the feedback-unavailable alert, or the mail composer with this cell as its delegate. Whatever
// the user does with the mail, the screen dismisses the composer; a failed send logs
// "Error while sending feedback: <error>".
class QVMenuFeedbackCell : public QVMenuActionCell, public pf::MailComposeViewControllerDelegate {
    PF_CLASS(QVMenuFeedbackCell, QVMenuActionCell)
public:
    explicit QVMenuFeedbackCell(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVMenuFeedbackItem> feedbackItem() const {
        return std::dynamic_pointer_cast<QVMenuFeedbackItem>(item());
    }

    void mailComposeControllerDidFinishWithResult(pf::MailComposeViewController& controller,
                                                  pf::MailComposeResult result,
                                                  const std::optional<pf::Error>& error) override;

protected:
    void updateButtonView() override;
    void performAction() override;
};
