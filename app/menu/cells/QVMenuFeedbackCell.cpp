#include "app/menu/cells/QVMenuFeedbackCell.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/menu/cells/QVMenuCellDelegate.h"
#include "app/menu/cells/QVMenuTableViewButton.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/Label.h"

QVMenuFeedbackCell::QVMenuFeedbackCell(const pf::Rect& frame) : QVMenuCell(frame) {
    QVMenuFeedbackCell::setupCell();
}

void QVMenuFeedbackCell::setupCell() {
    QVMenuCell::setupCell();
    if (!buttonView_) createButtonView();
}

void QVMenuFeedbackCell::createButtonView() {
    MVParameterAssert(!buttonView_, "!self.buttonView");
    buttonView_ = QVMenuTableViewButton::make();
    buttonView_->setContentEdgeInsets(pf::EdgeInsets{1.5, 0, 0, 0});
    containerView()->addSubview(buttonView_);
    useConstraints(*buttonView_);
    activate({buttonView_->leftAnchor().constraintEqualTo(containerView()->leftAnchor()),
              buttonView_->rightAnchor().constraintEqualTo(containerView()->rightAnchor()),
              buttonView_->topAnchor().constraintEqualTo(containerView()->topAnchor()),
              buttonView_->bottomAnchor().constraintEqualTo(containerView()->bottomAnchor())});
    buttonView_->addAction([this](pf::Control&, pf::Event*) { buttonPressed(); }, pf::ControlEventTouchUpInside);
}

void QVMenuFeedbackCell::setItem(const std::shared_ptr<QVMenuItem>& item) {
    QVMenuCell::setItem(item);
    updateButtonView();
}

void QVMenuFeedbackCell::updateButtonView() {
    auto item = feedbackItem();
    buttonView_->setTitle(item ? item->title() : std::optional<std::string>(), pf::ControlStateNormal);
    buttonView_->setTitleColor(item ? item->foregroundColor() : std::optional<pf::Color>(), pf::ControlStateNormal);
    buttonView_->setTitleColor(qv_activeColor(), pf::ControlStateHighlighted);
    buttonView_->titleLabel()->setFont(fontForItem(item.get()));
}

void QVMenuFeedbackCell::buttonPressed() {
    auto item = feedbackItem();
    if (!item) return;
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(item->keyPath()));
    auto controller = item->composerViewController();
    auto delegate = this->delegate();
    if (std::dynamic_pointer_cast<QVAlertViewController>(controller)) {
        if (delegate) delegate->menuCellShouldPresentViewController(*this, controller);
        return;
    }
    auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(controller);
    MVAssert(composer != nullptr, "[controller isKindOfClass:[MFMailComposeViewController class]]");
    composer->setMailComposeDelegate(std::dynamic_pointer_cast<pf::MailComposeViewControllerDelegate>(shared_from_this()));
    if (delegate) delegate->menuCellShouldPresentViewController(*this, composer);
}

void QVMenuFeedbackCell::mailComposeControllerDidFinishWithResult(pf::MailComposeViewController& controller,
                                                                  pf::MailComposeResult result,
                                                                  const std::optional<pf::Error>& error) {
    if (result == pf::MailComposeResult::Failed)
        MVLogError("Error while sending feedback: %s", error ? error->localizedDescription().c_str() : "(null)");
    if (auto delegate = this->delegate()) {
        delegate->menuCellShouldDismissViewController(*this);
        return;
    }
    // The row left the screen meanwhile: the composer still goes.
    if (auto presenting = controller.presentingViewController()) presenting->dismissViewController(true);
}
