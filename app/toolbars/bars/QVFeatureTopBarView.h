#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/foundation/views/QVView.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace pf {
class GestureRecognizer;
}  // namespace pf

class QVFeatureTopBarView;

// Receives the presses of a feature top bar. Accept and help are optional: a delegate that keeps
// the default bodies ignores them.
class QVFeatureTopBarViewDelegate {
public:
    virtual ~QVFeatureTopBarViewDelegate() = default;
    virtual void featureTopBarDidRejectChanges(QVFeatureTopBarView& bar) = 0;
    virtual void featureTopBarDidAcceptChanges(QVFeatureTopBarView& bar) { (void)bar; }
    virtual void featureTopBarHelpPressed(QVFeatureTopBarView& bar) { (void)bar; }
};

// The bar along the top of a feature screen: reject on the left, accept on the right, the
// feature's name in the middle with a small arrow under it, and an invisible help button over the
// middle that starts 15 points beside each of the two buttons. Under a compact vertical size class
// the bar stands on its side (accept at the top, reject at the bottom) and the name and the arrow
// turn a quarter turn counter-clockwise. The screen lays the bar out by constraints.
class QVFeatureTopBarView : public QVView {
public:
    static constexpr double kButtonInset = 2;
    static constexpr double kHelpButtonGap = 15;
    static constexpr double kFeatureLabelOffset = 1;
    static constexpr double kArrowBottomInset = 4;
    static constexpr double kArrowSideInset = 1.5;

    // The bar needs its name: making it from a frame or an archive is a programming error that
    // raises and makes nothing. An archived bar comes in as its decoded value.
    static std::shared_ptr<QVFeatureTopBarView> makeWithFrame(const pf::Rect& frame);
    static std::shared_ptr<QVFeatureTopBarView> makeWithCoder(const pf::Value& archived);
    static std::shared_ptr<QVFeatureTopBarView> make(const std::string& featureName);

    // Use make(featureName); public only for std::make_shared.
    explicit QVFeatureTopBarView(const pf::Rect& frame);

    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    // Entering a window counts as a change of traits: a bar put into a window whose traits differ
    // from those it was made under takes that window's layout and turns at once.
    void didMoveToWindow() override;

    // The recogniser sees touches on the middle of the bar only, never on accept or reject.
    void addGestureRecognizerAvoidingButtons(const std::shared_ptr<pf::GestureRecognizer>& recognizer);

    const std::optional<pf::Color>& color() const { return color_; }
    // Tints the untouched accept and reject images afresh with the colour.
    void setColor(const pf::Color& color);
    double acceptAlpha() const;
    void setAcceptAlpha(double alpha);
    double arrowAlpha() const;
    void setArrowAlpha(double alpha);

    std::shared_ptr<QVFeatureTopBarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVFeatureTopBarViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<pf::Button>& rejectButton() const { return rejectButton_; }
    const std::shared_ptr<pf::Button>& acceptButton() const { return acceptButton_; }
    const std::shared_ptr<pf::Button>& helpButton() const { return helpButton_; }
    const std::shared_ptr<pf::Image>& rejectImage() const { return rejectImage_; }
    const std::shared_ptr<pf::Image>& acceptImage() const { return acceptImage_; }
    const std::shared_ptr<pf::Label>& featureLabel() const { return featureLabel_; }
    const std::shared_ptr<pf::ImageView>& arrowImageView() const { return arrowImageView_; }

    void rejectPressed();
    void acceptPressed();
    void helpPressed();

private:
    void setupWithFeatureName(const std::string& featureName);
    void setupRejectButton();
    void setupAcceptButton();
    void setupFeatureLabel(const std::string& featureName);
    void setupArrow();
    void setupHelpButton();
    void addLaidOutSubview(const std::shared_ptr<pf::View>& view);

    std::optional<pf::Color> color_;
    std::weak_ptr<QVFeatureTopBarViewDelegate> delegate_;
    std::shared_ptr<pf::Button> rejectButton_, acceptButton_, helpButton_;
    std::shared_ptr<pf::Image> rejectImage_, acceptImage_;
    std::shared_ptr<pf::Label> featureLabel_;
    std::shared_ptr<pf::ImageView> arrowImageView_;
};
