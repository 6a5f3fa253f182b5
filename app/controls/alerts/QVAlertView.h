#pragma once

#include <cstdint>
#include <memory>

#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewButtonView.h"
#include "app/controls/alerts/QVAlertViewContentMessageView.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/ui/widgets/VisualEffectView.h"

class QVAlertView;

// Told of every tap on an alert's buttons, with the tapped button's identifier.
class QVAlertViewDelegate {
public:
    virtual ~QVAlertViewDelegate() = default;
    virtual void alertViewDidTapButton(QVAlertView& alertView, std::uint64_t button) = 0;
};

// The alert card: a dark blurred card of the screen's alert width, centred in the view, holding
// the model's message (with a close button when the model has one) above one of three button
// arrangements, coloured by the model's category. Every tap is posted on the bus as a
// button-pressed event of "Alert.<Button>" and then reported to the delegate. Touches outside the
// card pass through the view.
class QVAlertView : public QVTransparentView {
public:
    // Fails with "Button configuration is unsupported." (an invalid-argument exception) when the
    // model's buttons match no arrangement: Top alone, Top with Middle and Bottom, or Left with
    // Right (a close button may come with any of them).
    static std::shared_ptr<QVAlertView> make(const std::shared_ptr<QVAlertModel>& model);
    explicit QVAlertView(std::shared_ptr<QVAlertModel> model);

    const std::shared_ptr<QVAlertModel>& model() const { return model_; }
    std::shared_ptr<QVAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<pf::VisualEffectView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<QVAlertViewContentMessageView>& contentView() const { return contentView_; }
    const std::shared_ptr<pf::View>& buttonsView() const { return buttonsView_; }
    QVAlertViewButtonView& buttons() const { return *buttons_; }

    // The card's rectangle in the view's bounds.
    pf::Rect cardFrame() const;

    void dismissTapped() { tapped(QVAlertButtonDismiss, "Alert.Dismiss"); }
    void topTapped() { tapped(QVAlertButtonTop, "Alert.Top"); }
    void middleTapped() { tapped(QVAlertButtonMiddle, "Alert.Middle"); }
    void bottomTapped() { tapped(QVAlertButtonBottom, "Alert.Bottom"); }
    void leftTapped() { tapped(QVAlertButtonLeft, "Alert.Left"); }
    void rightTapped() { tapped(QVAlertButtonRight, "Alert.Right"); }

    void layoutSubviews() override;

private:
    void setUp();
    void tapped(std::uint64_t button, const char* keyPath);

    std::shared_ptr<QVAlertModel> model_;
    std::weak_ptr<QVAlertViewDelegate> delegate_;
    std::shared_ptr<pf::VisualEffectView> backgroundView_;
    std::shared_ptr<QVAlertViewContentMessageView> contentView_;
    std::shared_ptr<pf::View> buttonsView_;
    QVAlertViewButtonView* buttons_ = nullptr;
};
