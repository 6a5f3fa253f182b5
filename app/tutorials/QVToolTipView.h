#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/toolbars/bars/QVHighlightingButton.h"
#include "app/tutorials/QVToolTipModel.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/VisualEffectView.h"

// The tool tip's buttons: a highlighting button whose touch area is its bounds inset by
// `hitTestInsets` (a negative inset moves that edge outwards).
class QVToolTipButton : public QVHighlightingButton {
public:
    static std::shared_ptr<QVToolTipButton> make(const pf::Rect& frame = pf::Rect::zero());
    using QVHighlightingButton::QVHighlightingButton;

    const pf::EdgeInsets& hitTestInsets() const { return hitTestInsets_; }
    void setHitTestInsets(const pf::EdgeInsets& insets) { hitTestInsets_ = insets; }
    bool pointInside(pf::Point point, pf::Event* event) const override;

private:
    pf::EdgeInsets hitTestInsets_{};
};

// One tool tip on screen: a dark blurred bubble with the tip's text (bold stretches in the bold
// face), an optional 44-point icon at its right, and a bar of one or two buttons under it (follow
// on the left, dismiss on the right, halves when both have a title). It covers its parent below
// the 44-point top bar (at the side in a vertically compact layout) but takes touches only on the
// bubble and the buttons; the buttons' touch area reaches 10 points up into the bubble.
//
// Presenting fades it in; hiding fades it out, removes it at the end of the fade and posts the
// "Tool Tip" hidden event at once, with the reason ("External" or "Dismissed") as its key. A view
// hides once and is not presented again. A view whose buttons would both be without a title
// gives the dismiss button the default "Got it" (the collection refuses such tips when it loads).
class QVToolTipView : public QVTransparentView {
public:
    static constexpr double kTopBarSpace = 44;
    static constexpr double kIconSize = 44;
    static constexpr double kButtonHeight = 32;
    static constexpr double kMinimumBubbleHeight = 64;

    static std::shared_ptr<QVToolTipView> initWithModel(const QVToolTipModel& model);
    QVToolTipView();

    const std::optional<pf::AttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<pf::AttributedString> text);
    void setTextColor(const pf::Color& color);
    const std::shared_ptr<pf::Image>& icon() const { return icon_; }
    void setIcon(std::shared_ptr<pf::Image> icon);
    QVToolTipPosition position() const { return position_; }
    void setPosition(QVToolTipPosition position);
    bool fullWidth() const { return fullWidth_; }
    void setFullWidth(bool fullWidth);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double duration) { animationDuration_ = duration; }
    const std::optional<std::string>& dismissButtonText() const { return dismissButtonText_; }
    void setDismissButtonText(std::optional<std::string> text);
    const std::optional<std::string>& followButtonText() const { return followButtonText_; }
    void setFollowButtonText(std::optional<std::string> text);
    void setButtonTextColor(const std::optional<pf::Color>& color);
    void setButtonBackgroundColor(const std::optional<pf::Color>& color);
    void setButtonHighlightedBackgroundColor(const std::optional<pf::Color>& color);
    void setIconBackgroundColor(const std::optional<pf::Color>& color);

    const std::shared_ptr<pf::Label>& labelView() const { return labelView_; }
    const std::shared_ptr<pf::VisualEffectView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<pf::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<QVToolTipButton>& dismissButton() const { return dismissButton_; }
    const std::shared_ptr<QVToolTipButton>& followButton() const { return followButton_; }

    // Adds the view to the parent (which must exist) and fades it in.
    void presentIn(const std::shared_ptr<pf::View>& parent);
    void hideAndRemove() { hideAndRemoveWithReason("External"); }
    void hideAndRemoveWithReason(const std::string& reason);
    bool isHiding() const { return hiding_; }
    void dismissPressed();
    void followPressed();

    void updateConstraints() override;
    // Wraps the label's lines to the widest the bubble can give it, so that the label is as tall
    // as its lines (a label without a line width would be laid out one line high).
    void layoutSubviews() override;

    // The texts the buttons show: the dismiss text falls back to "Got it" when neither has one.
    std::pair<std::string, std::string> effectiveButtonTexts() const;

private:
    void build();
    std::shared_ptr<QVToolTipButton> makeButton();
    void makeBackgroundConstraints();
    void makeLabelViewConstraints();
    void makeIconViewConstraints();
    void makeButtonsConstraints();
    void makeSelfConstraintsInView(pf::View& parent);
    static void replace(QVConstraintList& installed, QVConstraintList made);

    std::optional<pf::AttributedString> attributedText_;
    std::shared_ptr<pf::Image> icon_;
    QVToolTipPosition position_{QVToolTipPositionTop};
    bool fullWidth_ = true;
    double animationDuration_ = 0.3;
    std::optional<std::string> dismissButtonText_, followButtonText_;
    std::optional<pf::Color> iconBackgroundColor_;
    bool hiding_ = false;

    std::shared_ptr<pf::VisualEffectView> backgroundView_;
    std::shared_ptr<pf::Label> labelView_;
    std::shared_ptr<pf::ImageView> iconView_;
    std::shared_ptr<QVToolTipButton> dismissButton_, followButton_;
    QVConstraintList backgroundConstraints_, labelConstraints_, iconConstraints_, buttonsConstraints_;
};

// The model's text as the view draws it: the tool-tip face, bold over the bold ranges (which
// count UTF-16 units of the parsed text).
pf::AttributedString qv_toolTipAttributedText(const QVToolTipModel& model);
