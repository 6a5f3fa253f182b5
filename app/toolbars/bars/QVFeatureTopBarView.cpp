/*
 * Builds a bar from two image buttons, a name label, an arrow and a transparent middle button, and
 * gives each of them two sets of constraints, one for a lying bar and one for a standing bar. The
 * factory that takes a name creates all children before it returns, and the other methods use them
 * without checking for null. A press travels from the button through a weak reference to the bar
 * and on to a weakly held delegate; the bar changes nothing in itself. On a trait change the label
 * and the arrow are also turned by a transform, which the constraints do not do.
 */
#include "app/toolbars/bars/QVFeatureTopBarView.h"

#include <numbers>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/input/GestureRecognizer.h"

namespace {

constexpr const char* kFeatureTopBarInitializerMessage = "Use the -initWithFeatureName: initializer";

// Runs an action of the bar while the bar lives; the buttons may be kept by others.
template <class Method>
pf::Control::Action qvFeatureTopBarAction(QVFeatureTopBarView& bar, Method method) {
    // The bar must already be owned by a shared_ptr at this point, otherwise the weak pointer is
    // empty and the button does nothing. That is why the setup runs from make() and not from the
    // constructor.
    std::weak_ptr<pf::Object> weak = bar.weak_from_this();
    return [weak, method](pf::Control&, pf::Event*) {
        // The locked pointer keeps the bar alive until the method returns, even if the delegate
        // drops its last other reference during the call. The downcast holds because the weak
        // pointer was taken from a bar of this class.
        if (auto strong = std::static_pointer_cast<QVFeatureTopBarView>(weak.lock())) ((*strong).*method)();
    };
}

}  // namespace

QVFeatureTopBarView::QVFeatureTopBarView(const pf::Rect& frame) : QVView(frame) {}

std::shared_ptr<QVFeatureTopBarView> QVFeatureTopBarView::makeWithFrame(const pf::Rect& frame) {
    (void)frame;
    // No return statement follows because the raise does not come back to this function.
    MVRaiseAssertion("NO", __PRETTY_FUNCTION__, __FILE__, __LINE__, kFeatureTopBarInitializerMessage);
}

std::shared_ptr<QVFeatureTopBarView> QVFeatureTopBarView::makeWithCoder(const pf::Value& archived) {
    (void)archived;
    MVRaiseAssertion("NO", __PRETTY_FUNCTION__, __FILE__, __LINE__, kFeatureTopBarInitializerMessage);
}

std::shared_ptr<QVFeatureTopBarView> QVFeatureTopBarView::make(const std::string& featureName) {
    auto bar = std::make_shared<QVFeatureTopBarView>(pf::Rect::zero());
    bar->setupWithFeatureName(featureName);
    return bar;
}

void QVFeatureTopBarView::setupWithFeatureName(const std::string& featureName) {
    setBackgroundColor(qv_backgroundColor());
    // Reject and accept have to exist before the help button, whose constraints are anchored to
    // them.
    setupRejectButton();
    setupAcceptButton();
    setupFeatureLabel(featureName);
    setupArrow();
    // Last, so that it lies above the name and takes the taps on the middle of the bar.
    setupHelpButton();
}

// Adds the child before its constraints are made, since these tie it to the bar and need both in
// one view tree. Turning off the autoresizing translation leaves the placement to those
// constraints alone; a failure is logged and the setup goes on.
void QVFeatureTopBarView::addLaidOutSubview(const std::shared_ptr<pf::View>& view) {
    addSubview(view);
    if (pf::Status s = view->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Feature top bar layout: %s", s.error().description().c_str());
}

void QVFeatureTopBarView::setupRejectButton() {
    rejectButton_ = pf::Button::make(pf::ButtonType::Custom);
    // Kept next to the button because setColor puts a tinted copy on the button and needs the
    // plain image again for the next colour.
    rejectImage_ = MVImageLoader::sharedInstance()->imageNamed("FeatureTopBarButtonReject");
    rejectButton_->setImage(rejectImage_, pf::ControlStateNormal);
    // The picture keeps its own size in the middle, while the whole square of the button takes
    // touches.
    rejectButton_->imageView()->setContentMode(pf::ContentMode::Center);
    rejectButton_->addAction(qvFeatureTopBarAction(*this, &QVFeatureTopBarView::rejectPressed),
                             pf::ControlEventTouchUpInside);
    addLaidOutSubview(rejectButton_);
    pf::View& button = *rejectButton_;
    pf::View* bar = this;
    (void)qv_makeDefaultConstraints(
        button,
        [&button, bar](QVConstraintMaker& make) {
            // Both sides come from the bar's height, which makes the button a square. In a bar 320
            // wide and 44 high it is 44 by 44 and spans 2 to 46 from the left.
            make.add(button.widthAnchor().constraintEqualTo(bar->heightAnchor()));
            make.add(button.heightAnchor().constraintEqualTo(bar->heightAnchor()));
            make.add(button.leftAnchor().constraintEqualTo(bar->leftAnchor(), kButtonInset));
            make.add(button.centerYAnchor().constraintEqualTo(bar->centerYAnchor()));
        },
        [&button, bar](QVConstraintMaker& make) {
            // In a standing bar the width is the short side, so it sets the square. The inset is
            // negative because it is measured up from the bottom edge: in a bar 44 wide and 320
            // high the button spans 274 to 318.
            make.add(button.widthAnchor().constraintEqualTo(bar->widthAnchor()));
            make.add(button.heightAnchor().constraintEqualTo(bar->widthAnchor()));
            make.add(button.bottomAnchor().constraintEqualTo(bar->bottomAnchor(), -kButtonInset));
            make.add(button.centerXAnchor().constraintEqualTo(bar->centerXAnchor()));
        });
}

void QVFeatureTopBarView::setupAcceptButton() {
    acceptButton_ = pf::Button::make(pf::ButtonType::Custom);
    acceptImage_ = MVImageLoader::sharedInstance()->imageNamed("FeatureTopBarButtonAccept");
    acceptButton_->setImage(acceptImage_, pf::ControlStateNormal);
    acceptButton_->imageView()->setContentMode(pf::ContentMode::Center);
    acceptButton_->addAction(qvFeatureTopBarAction(*this, &QVFeatureTopBarView::acceptPressed),
                             pf::ControlEventTouchUpInside);
    addLaidOutSubview(acceptButton_);
    pf::View& button = *acceptButton_;
    pf::View* bar = this;
    (void)qv_makeDefaultConstraints(
        button,
        [&button, bar](QVConstraintMaker& make) {
            make.add(button.widthAnchor().constraintEqualTo(bar->heightAnchor()));
            make.add(button.heightAnchor().constraintEqualTo(bar->heightAnchor()));
            // Mirrors the reject button, so the inset is negative here: in a bar 320 wide the
            // button spans 274 to 318.
            make.add(button.rightAnchor().constraintEqualTo(bar->rightAnchor(), -kButtonInset));
            make.add(button.centerYAnchor().constraintEqualTo(bar->centerYAnchor()));
        },
        [&button, bar](QVConstraintMaker& make) {
            make.add(button.widthAnchor().constraintEqualTo(bar->widthAnchor()));
            make.add(button.heightAnchor().constraintEqualTo(bar->widthAnchor()));
            // Accept takes the top end of a standing bar and spans 2 to 46, opposite reject at the
            // bottom.
            make.add(button.topAnchor().constraintEqualTo(bar->topAnchor(), kButtonInset));
            make.add(button.centerXAnchor().constraintEqualTo(bar->centerXAnchor()));
        });
}

void QVFeatureTopBarView::setupHelpButton() {
    helpButton_ = pf::Button::make(pf::ButtonType::Custom);
    helpButton_->addAction(qvFeatureTopBarAction(*this, &QVFeatureTopBarView::helpPressed),
                           pf::ControlEventTouchUpInside);
    addLaidOutSubview(helpButton_);
    pf::View& help = *helpButton_;
    pf::View* bar = this;
    // Anchoring to the two buttons and not to the bar's edges keeps the gap right when their size
    // or inset changes.
    pf::View* reject = rejectButton_.get();
    pf::View* accept = acceptButton_.get();
    (void)qv_makeDefaultConstraints(
        help,
        [&help, bar, reject, accept](QVConstraintMaker& make) {
            make.add(help.heightAnchor().constraintEqualTo(bar->heightAnchor()));
            make.add(help.centerYAnchor().constraintEqualTo(bar->centerYAnchor()));
            // In a bar 320 wide and 44 high, reject ends at 46 and accept starts at 274, so the
            // help button reaches from 61 to 259.
            make.add(help.leftAnchor().constraintEqualTo(reject->rightAnchor(), kHelpButtonGap));
            make.add(help.rightAnchor().constraintEqualTo(accept->leftAnchor(), -kHelpButtonGap));
        },
        [&help, bar, reject, accept](QVConstraintMaker& make) {
            make.add(help.widthAnchor().constraintEqualTo(bar->widthAnchor()));
            make.add(help.centerXAnchor().constraintEqualTo(bar->centerXAnchor()));
            // The order is reversed in a standing bar: help starts below accept and ends above
            // reject. With a height of 320 it again covers 61 to 259.
            make.add(help.topAnchor().constraintEqualTo(accept->bottomAnchor(), kHelpButtonGap));
            make.add(help.bottomAnchor().constraintEqualTo(reject->topAnchor(), -kHelpButtonGap));
        });
}

void QVFeatureTopBarView::setupArrow() {
    auto image = MVImageLoader::sharedInstance()->imageNamed("FeatureTopBarArrow");
    // Without the picture the image view is still created, empty and with a size of zero, so that
    // the alpha and transform calls have an object to work on.
    arrowImageView_ = pf::ImageView::make(image ? qv_colorizeWithColor(*image, qv_inactiveColor()) : nullptr);
    addLaidOutSubview(arrowImageView_);
    const pf::Size size = image ? image->size() : pf::Size{0, 0};
    pf::View& arrow = *arrowImageView_;
    pf::View* bar = this;
    (void)qv_makeDefaultConstraints(
        arrow,
        [&arrow, bar, size](QVConstraintMaker& make) {
            make.add(arrow.widthAnchor().constraintEqualToConstant(size.width));
            make.add(arrow.heightAnchor().constraintEqualToConstant(size.height));
            make.add(arrow.centerXAnchor().constraintEqualTo(bar->centerXAnchor()));
            make.add(arrow.bottomAnchor().constraintEqualTo(bar->bottomAnchor(), -kArrowBottomInset));
        },
        [&arrow, bar, size](QVConstraintMaker& make) {
            // Width and height are those of the unturned picture here too; the turn happens around
            // its centre afterwards. A picture 10 wide and 4 high in a bar 44 wide has its centre
            // at 44 - 1.5 - 5 = 37.5, and once turned it reaches to 39.5.
            make.add(arrow.widthAnchor().constraintEqualToConstant(size.width));
            make.add(arrow.heightAnchor().constraintEqualToConstant(size.height));
            make.add(arrow.centerYAnchor().constraintEqualTo(bar->centerYAnchor()));
            make.add(arrow.rightAnchor().constraintEqualTo(bar->rightAnchor(), -kArrowSideInset));
        });
    setArrowAlpha(1);
}

void QVFeatureTopBarView::setupFeatureLabel(const std::string& featureName) {
    featureLabel_ = std::make_shared<pf::Label>(pf::Rect::zero());
    featureLabel_->setFont(qv_featureNameFont());
    featureLabel_->setTextColor(qv_inactiveColor());
    featureLabel_->setTextAlignment(pf::TextAlignment::Center);
    featureLabel_->setText(featureName);
    addLaidOutSubview(featureLabel_);
    pf::View& label = *featureLabel_;
    pf::View* bar = this;
    (void)qv_makeDefaultConstraints(
        label,
        [&label, bar](QVConstraintMaker& make) {
            make.add(label.widthAnchor().constraintEqualTo(bar->widthAnchor()));
            make.add(label.heightAnchor().constraintEqualTo(bar->heightAnchor()));
            make.add(label.centerXAnchor().constraintEqualTo(bar->centerXAnchor()));
            // The label spans the full bar, under the buttons as well, so the name is centred on
            // the bar and not on the gap between them. The offset moves it one point down.
            make.add(label.centerYAnchor().constraintEqualTo(bar->centerYAnchor(), kFeatureLabelOffset));
        },
        // The label is turned a quarter turn here, so its unturned size swaps the bar's sides.
        [&label, bar](QVConstraintMaker& make) {
            // In a bar 44 wide and 320 high the label is 320 by 44 before the turn and covers
            // exactly 44 by 320 after it, apart from the offset.
            make.add(label.widthAnchor().constraintEqualTo(bar->heightAnchor()));
            make.add(label.heightAnchor().constraintEqualTo(bar->widthAnchor()));
            make.add(label.centerYAnchor().constraintEqualTo(bar->centerYAnchor()));
            // After the quarter turn the underside of the text faces right, so the offset moves to
            // the horizontal axis and still pushes the name towards its own underside.
            make.add(label.centerXAnchor().constraintEqualTo(bar->centerXAnchor(), kFeatureLabelOffset));
        });
}

void QVFeatureTopBarView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVView::traitCollectionDidChange(previous);
    // The transforms are set outright and not added to the current ones, so repeated calls with
    // the same traits change nothing. Label and arrow must exist by now.
    qv_verticalRegular(
        traitCollection(),
        [this] {
            featureLabel_->setTransform(pf::AffineTransform::identity());
            arrowImageView_->setTransform(pf::AffineTransform::identity());
        },
        [this] {
            const auto turn = pf::AffineTransform::makeRotation(-std::numbers::pi / 2);
            featureLabel_->setTransform(turn);
            arrowImageView_->setTransform(turn);
        });
}

void QVFeatureTopBarView::didMoveToWindow() {
    QVView::didMoveToWindow();
    // Leaving a window also triggers this method, with no window set, and is skipped. The current
    // traits are passed as the previous ones; the override hands that argument only to its base
    // class.
    if (window()) traitCollectionDidChange(traitCollection());
}

void QVFeatureTopBarView::addGestureRecognizerAvoidingButtons(
    const std::shared_ptr<pf::GestureRecognizer>& recognizer) {
    // The help button is a sibling of accept and reject and not their parent, so touches on those
    // two do not pass through it.
    helpButton_->addGestureRecognizer(recognizer);
}

void QVFeatureTopBarView::setColor(const pf::Color& color) {
    color_ = color;
    // An image that could not be loaded stays null, and its button then shows no picture but keeps
    // its size and action.
    acceptButton_->setImage(acceptImage_ ? qv_colorizeWithColor(*acceptImage_, color) : nullptr,
                            pf::ControlStateNormal);
    rejectButton_->setImage(rejectImage_ ? qv_colorizeWithColor(*rejectImage_, color) : nullptr,
                            pf::ControlStateNormal);
}

double QVFeatureTopBarView::acceptAlpha() const {
    // Read from the button itself, so there is no second copy of the value that could differ from
    // what is shown.
    return acceptButton_->alpha();
}

void QVFeatureTopBarView::setAcceptAlpha(double alpha) {
    acceptButton_->setAlpha(alpha);
}

double QVFeatureTopBarView::arrowAlpha() const {
    return arrowImageView_->alpha();
}

void QVFeatureTopBarView::setArrowAlpha(double alpha) {
    arrowImageView_->setAlpha(alpha);
}

void QVFeatureTopBarView::rejectPressed() {
    // The locked pointer keeps the delegate alive during its callback. If there is no delegate any
    // more, the press has no effect; the same goes for accept and help.
    if (auto delegate = delegate_.lock()) delegate->featureTopBarDidRejectChanges(*this);
}

void QVFeatureTopBarView::acceptPressed() {
    if (auto delegate = delegate_.lock()) delegate->featureTopBarDidAcceptChanges(*this);
}

void QVFeatureTopBarView::helpPressed() {
    if (auto delegate = delegate_.lock()) delegate->featureTopBarHelpPressed(*this);
}
