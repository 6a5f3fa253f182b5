/*
 * Gives an alert with a single choice its button area, reached through the same identifier-based
 * calls as the areas with more buttons.
 */
#pragma once

#include <memory>

#include "app/controls/alerts/QVAlertViewButtonView.h"
#include "app/foundation/views/QVView.h"

// One full-width button (Top) in the category's secondary colour, its main colour while pressed.
class QVAlertViewSingleButtonView : public QVView, public QVAlertViewButtonView {
public:
    static std::shared_ptr<QVAlertViewSingleButtonView> make(QVCategory category);
    explicit QVAlertViewSingleButtonView(QVCategory category);

    QVCategory category() const { return category_; }
    const std::shared_ptr<pf::Button>& button() const { return button_; }

    std::optional<std::string> textForButton(std::uint64_t button) const override;
    void setTextForButton(std::optional<std::string> text, std::uint64_t button) override;
    void addActionToButton(std::function<void()> action, std::uint64_t button) override;
    // A request to the owner, not a limit: layoutSubviews() fills whatever bounds the view gets,
    // so another height stretches the button.
    double preferredHeight() const override { return kButtonHeight; }
    void layoutSubviews() override;

private:
    QVCategory category_;
    std::shared_ptr<pf::Button> button_;
};
