#pragma once

#include <memory>
#include <optional>

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuFeedbackItem.h"
#include "platform/ui/services/ComposeViewControllers.h"

class QVMenuTableViewButton;

// The row of the feedback item: a button filling the row with the item's title, centred. A press
// posts the button event with the item's key path and asks the screen to present what the item
// builds: the feedback-unavailable alert, or the mail composer with this cell as its delegate.
// Whatever the user does with the mail, the screen dismisses the composer; a failed send logs
// "Error while sending feedback: <error>".
class QVMenuFeedbackCell : public QVMenuCell, public pf::MailComposeViewControllerDelegate {
    PF_CLASS(QVMenuFeedbackCell, QVMenuCell)
public:
    explicit QVMenuFeedbackCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVMenuTableViewButton>& buttonView() const { return buttonView_; }
    std::shared_ptr<QVMenuFeedbackItem> feedbackItem() const {
        return std::dynamic_pointer_cast<QVMenuFeedbackItem>(item());
    }
    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    void buttonPressed();

    void mailComposeControllerDidFinishWithResult(pf::MailComposeViewController& controller,
                                                  pf::MailComposeResult result,
                                                  const std::optional<pf::Error>& error) override;

protected:
    void setupCell() override;

private:
    void createButtonView();
    void updateButtonView();

    std::shared_ptr<QVMenuTableViewButton> buttonView_;
};
