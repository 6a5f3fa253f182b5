#pragma once

#include <map>
#include <memory>

#include "app/controls/alerts/QVAlertViewButtonView.h"
#include "app/foundation/views/QVView.h"

// Top, Middle and Bottom buttons stacked over the full width with one-point gaps between them, in
// the category's secondary colour, its main colour while pressed.
class QVAlertViewThreeButtonsView : public QVView, public QVAlertViewButtonView {
public:
    static constexpr double kGap = 1;

    static std::shared_ptr<QVAlertViewThreeButtonsView> make(QVCategory category);
    explicit QVAlertViewThreeButtonsView(QVCategory category);

    QVCategory category() const { return category_; }
    const std::map<std::uint64_t, std::shared_ptr<pf::Button>>& buttons() const { return buttons_; }

    std::optional<std::string> textForButton(std::uint64_t button) const override;
    void setTextForButton(std::optional<std::string> text, std::uint64_t button) override;
    void addActionToButton(std::function<void()> action, std::uint64_t button) override;
    double preferredHeight() const override { return 3 * kButtonHeight + 2 * kGap; }
    void layoutSubviews() override;

private:
    QVCategory category_;
    std::map<std::uint64_t, std::shared_ptr<pf::Button>> buttons_;
};
