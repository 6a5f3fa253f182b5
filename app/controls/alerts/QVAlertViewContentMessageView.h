#pragma once

#include <memory>
#include <string>

#include "app/foundation/views/QVView.h"
#include "platform/ui/widgets/Label.h"

// The message of an alert card: a centred, wrapping label inset from the card's edges.
class QVAlertViewContentMessageView : public QVView {
public:
    static constexpr double kTopInset = 38;
    static constexpr double kBottomInset = 31;
    static constexpr double kSideInset = 20;

    static std::shared_ptr<QVAlertViewContentMessageView> make();
    QVAlertViewContentMessageView();

    const std::shared_ptr<pf::Label>& messageView() const { return messageView_; }
    std::string message() const { return messageView_->text(); }
    void setMessage(std::string message);

    // The height the view needs at the width: the wrapped message and its insets.
    double heightForWidth(double width) const;
    void layoutSubviews() override;

protected:
    virtual double topInset() const { return kTopInset; }

private:
    std::shared_ptr<pf::Label> messageView_;
};
