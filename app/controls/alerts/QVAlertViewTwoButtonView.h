#pragma once

#include <map>
#include <memory>

#include "app/controls/alerts/QVAlertViewButtonView.h"
#include "app/foundation/views/QVView.h"

// Left and Right buttons side by side, of equal widths and without a gap: Left in the category's
// secondary colour, Right in its main colour, both in the alert's highlight colour while pressed.
class QVAlertViewTwoButtonView : public QVView, public QVAlertViewButtonView {
public:
    static std::shared_ptr<QVAlertViewTwoButtonView> make(QVCategory category);
    explicit QVAlertViewTwoButtonView(QVCategory category);

    QVCategory category() const { return category_; }
    const std::map<std::uint64_t, std::shared_ptr<pf::Button>>& buttons() const { return buttons_; }

    std::optional<std::string> textForButton(std::uint64_t button) const override;
    void setTextForButton(std::optional<std::string> text, std::uint64_t button) override;
    void addActionToButton(std::function<void()> action, std::uint64_t button) override;
    double preferredHeight() const override { return kButtonHeight; }
    void layoutSubviews() override;

private:
    QVCategory category_;
    std::map<std::uint64_t, std::shared_ptr<pf::Button>> buttons_;
};
