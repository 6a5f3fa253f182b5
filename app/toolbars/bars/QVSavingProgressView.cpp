/*
 * Shows saving progress over other content by sliding one band and fading the views tied to it.
 * The constructor builds the views in the order their anchors need and ends in reset, which sets
 * the resting look. The owner then calls the show method, progress as often as needed, and the
 * hide method, which resets the view when its animation ends. backgroundViewVisible_ says where
 * the band belongs, and updateBackgroundViewConstraint turns it into a constraint that the next
 * layout applies. The animated methods need a shared pointer to own the view, since their blocks
 * hold it weakly.
 */
#include "app/toolbars/bars/QVSavingProgressView.h"

#include "MVKit/MVAssert.h"
#include "app/export/QVExportTitles.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {
void qvSavingLogLayout(const pf::Status& status) {
    // A layout failure is only logged, so the view carries on with the constraints that did take
    // effect.
    if (!status) MVLogError("Saving progress layout: %s", status.error().description().c_str());
}

void qvSavingActivate(pf::View& view, const std::vector<std::shared_ptr<pf::LayoutConstraint>>& constraints) {
    // Constraints derived from the autoresizing mask would compete with the ones activated next,
    // so they are switched off first. The view must already be in its parent, because a constraint
    // needs a common ancestor for its two views.
    qvSavingLogLayout(view.setTranslatesAutoresizingMaskIntoConstraints(false));
    qvSavingLogLayout(pf::LayoutConstraint::activate(constraints));
}

pf::Color qvSavingMainColor() {
    return qv_colorForCategory(QVCategory(QVCategoryMain)).value_or(pf::Color::white());
}
}  // namespace

std::shared_ptr<QVSavingProgressView> QVSavingProgressView::make(const pf::Rect& frame) {
    return std::make_shared<QVSavingProgressView>(frame);
}

QVSavingProgressView::QVSavingProgressView(const pf::Rect& frame) : QVView(frame) {
    // The band rests just outside the bottom edge while hidden; without clipping it could be seen
    // there.
    setClipsToBounds(true);
    // The order matters twice. The veil, the progress bar and the labels anchor to the band, and
    // the saving label also to the progress bar, so those must exist first. Later views also lie
    // on top, which lets the saved label cover the whole band.
    setupProgressBackgroundView();
    setupNonProgressBackgroundView();
    setupProgressView();
    setupSavingLabel();
    setupSavedLabel();
    reset();
}

std::weak_ptr<QVSavingProgressView> QVSavingProgressView::weakSelf() {
    // Fails if no shared pointer owns the view yet, so nothing called from the constructor may use
    // it.
    return std::static_pointer_cast<QVSavingProgressView>(shared_from_this());
}

double QVSavingProgressView::progressBackgroundViewHeight() {
    return qv_floatForHeight(*pf::Screen::mainScreen(), qv_heightTable({{736, 44.0}, {1024, 50.0}}));
}

double QVSavingProgressView::labelFontSize() {
    return qv_floatForHeight(*pf::Screen::mainScreen(), qv_heightTable({{736, 16.0}, {1024, 18.0}}));
}

pf::Color QVSavingProgressView::darkeningViewBackgroundColor() {
    return qv_backgroundColor().withAlpha(0.85);
}

pf::Color QVSavingProgressView::nonProgressBackgroundColor() {
    return qv_backgroundColor().withAlpha(0.7);
}

void QVSavingProgressView::setupProgressBackgroundView() {
    progressBackgroundView_ = pf::VisualEffectView::make(pf::BlurEffectStyle::Light);
    addSubview(progressBackgroundView_);
    pf::View& band = *progressBackgroundView_;
    // Only the sides and the height are fixed here. The vertical place changes between shown and
    // hidden and is left to updateBackgroundViewConstraint.
    qvSavingActivate(band, {
                               band.leftAnchor().constraintEqualTo(leftAnchor()),
                               band.rightAnchor().constraintEqualTo(rightAnchor()),
                               band.heightAnchor().constraintEqualToConstant(progressBackgroundViewHeight()),
                           });
    updateBackgroundViewConstraint();
    auto darkening = pf::View::make();
    darkening->setBackgroundColor(darkeningViewBackgroundColor());
    pf::View& content = *progressBackgroundView_->contentView();
    content.addSubview(darkening);
    qvSavingActivate(*darkening, {
                                     darkening->topAnchor().constraintEqualTo(content.topAnchor()),
                                     darkening->leftAnchor().constraintEqualTo(content.leftAnchor()),
                                     darkening->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
                                     darkening->rightAnchor().constraintEqualTo(content.rightAnchor()),
                                 });
}

void QVSavingProgressView::setupNonProgressBackgroundView() {
    nonProgressBackgroundView_ = pf::View::make();
    nonProgressBackgroundView_->setBackgroundColor(nonProgressBackgroundColor());
    addSubview(nonProgressBackgroundView_);
    pf::View& veil = *nonProgressBackgroundView_;
    // The veil ends where the band begins, so it follows the slide without constraints of its own
    // to change. In a view 600 high with a band of 44, it covers 600 while the band is hidden and
    // 556 once it is shown.
    qvSavingActivate(veil, {
                               veil.topAnchor().constraintEqualTo(topAnchor()),
                               veil.leftAnchor().constraintEqualTo(leftAnchor()),
                               veil.rightAnchor().constraintEqualTo(rightAnchor()),
                               veil.bottomAnchor().constraintEqualTo(progressBackgroundView_->topAnchor()),
                           });
}

void QVSavingProgressView::setupProgressView() {
    progressView_ = pf::ProgressView::make(pf::ProgressViewStyle::Bar);
    const pf::Color main = qvSavingMainColor();
    progressView_->setProgressTintColor(main);
    progressView_->setTrackTintColor(main.withAlpha(0.3));
    addSubview(progressView_);
    pf::View& band = *progressBackgroundView_;
    qvSavingActivate(*progressView_, {
                                         progressView_->leftAnchor().constraintEqualTo(band.leftAnchor()),
                                         progressView_->rightAnchor().constraintEqualTo(band.rightAnchor()),
                                         progressView_->bottomAnchor().constraintEqualTo(band.bottomAnchor()),
                                         progressView_->heightAnchor().constraintEqualToConstant(kProgressViewHeight),
                                     });
}

void QVSavingProgressView::setupSavingLabel() {
    savingLabel_ = pf::Label::make();
    savingLabel_->setFont(qv_lightItalicFontWithSize(labelFontSize()));
    savingLabel_->setTextAlignment(pf::TextAlignment::Center);
    savingLabel_->setTextColor(qv_inactiveColor());
    savingLabel_->setText(qv_exportTitleSaving());
    addSubview(savingLabel_);
    pf::View& band = *progressBackgroundView_;
    // The label takes the band's height above the progress bar: 44 - 3 = 41 points, or 50 - 3 =
    // 47.
    qvSavingActivate(*savingLabel_, {
                                        savingLabel_->leftAnchor().constraintEqualTo(band.leftAnchor()),
                                        savingLabel_->rightAnchor().constraintEqualTo(band.rightAnchor()),
                                        savingLabel_->topAnchor().constraintEqualTo(band.topAnchor()),
                                        savingLabel_->bottomAnchor().constraintEqualTo(progressView_->topAnchor()),
                                    });
}

void QVSavingProgressView::setupSavedLabel() {
    savedLabel_ = pf::Label::make();
    savedLabel_->setFont(qv_lightItalicFontWithSize(labelFontSize()));
    savedLabel_->setTextAlignment(pf::TextAlignment::Center);
    savedLabel_->setTextColor(pf::Color::white());
    savedLabel_->setBackgroundColor(qvSavingMainColor());
    savedLabel_->setText(qv_exportTitleAllSaved());
    addSubview(savedLabel_);
    pf::View& band = *progressBackgroundView_;
    qvSavingActivate(*savedLabel_, {
                                       savedLabel_->topAnchor().constraintEqualTo(band.topAnchor()),
                                       savedLabel_->leftAnchor().constraintEqualTo(band.leftAnchor()),
                                       savedLabel_->bottomAnchor().constraintEqualTo(band.bottomAnchor()),
                                       savedLabel_->rightAnchor().constraintEqualTo(band.rightAnchor()),
                                   });
}

void QVSavingProgressView::reset() {
    progressView_->setAlpha(1);
    savingLabel_->setAlpha(1);
    nonProgressBackgroundView_->setAlpha(1);
    // The banner is held back by its alpha, not by its hidden flag. That flag belongs to
    // setSavedText, so a reset neither brings back a banner the owner removed nor changes the
    // texts.
    savedLabel_->setAlpha(0);
    setAlpha(0);
    // Not animated, so the next use doesn't open with the bar running backwards.
    progressView_->setProgress(0, false);
}

void QVSavingProgressView::updateBackgroundViewConstraint() {
    pf::View& band = *progressBackgroundView_;
    // The old placement has to go first: a band of fixed height can't have both its top and its
    // bottom on the same edge.
    qv_uninstallAllConstraints(band);
    const bool visible = backgroundViewVisible_;
    // The maker copies the flag, so changing backgroundViewVisible_ by itself moves nothing until
    // this method runs again. One maker serves both trait sets because the placement is the same
    // in a row and in a column.
    auto place = [this, &band, visible](QVConstraintMaker& make) {
        // Hidden, the band waits just below the clipped bottom edge.
        make.add(visible ? band.bottomAnchor().constraintEqualTo(bottomAnchor())
                         : band.topAnchor().constraintEqualTo(bottomAnchor()));
    };
    (void)qv_makeDefaultConstraints(band, place, place);
}

void QVSavingProgressView::showProgressViewAnimatedWithCompletion(Completion completion) {
    backgroundViewVisible_ = true;
    // Settles pending layout with the band still in its old place. Without this, unrelated changes
    // would be animated together with the slide.
    layoutIfNeeded();
    updateBackgroundViewConstraint();
    std::weak_ptr<QVSavingProgressView> weak = weakSelf();
    pf::View::animateWithDuration(
        kAnimationDuration,
        [weak] {
            if (auto self = weak.lock()) {
                // The new constraint takes effect in this layout; running it inside the animation
                // block is what makes the band slide instead of jump.
                self->layoutIfNeeded();
                self->setAlpha(1);
            }
        },
        [completion](bool) {
            // The finished flag is ignored, and the view isn't needed here, so the owner is told
            // even if the animation was cut short or the view has gone.
            if (completion) completion();
        });
}

void QVSavingProgressView::hideProgressViewAnimatedWithCompletion(Completion completion) {
    backgroundViewVisible_ = false;
    layoutIfNeeded();
    updateBackgroundViewConstraint();
    std::weak_ptr<QVSavingProgressView> weak = weakSelf();
    pf::View::animateWithDuration(
        kAnimationDuration, kAnimationDelay, pf::ViewAnimationOptionNone,
        [weak] {
            if (auto self = weak.lock()) {
                self->layoutIfNeeded();
                self->setAlpha(0);
            }
        },
        [weak, completion](bool) {
            // The reset waits for the fade because it makes the veil, bar and label opaque again,
            // which must not show. It comes before the completion, so the owner can start the next
            // use from there.
            if (auto self = weak.lock()) self->reset();
            if (completion) completion();
        });
}

void QVSavingProgressView::progress(double progress, Completion completion) {
    MVParameterAssert(progress >= 0 && progress <= 1);
    progressView_->setProgress(progress, true);
    // Exactly 0.99 still counts as running, while 0.995 starts the swap. Written this way the test
    // also returns for NaN, which progress <= 0.99 would let through. Each call above 0.99 starts
    // its own swap and has its own completion, so 0.995 followed by 1 starts two.
    if (!(progress > 0.99)) return;
    std::weak_ptr<QVSavingProgressView> weak = weakSelf();
    // From here to the completion takes about 0.9 seconds: 0.5 of delay, 0.2 to fade the old views
    // out and 0.2 to fade the banner in.
    pf::View::animateWithDuration(
        kAnimationDuration, kAnimationDelay, pf::ViewAnimationOptionNone,
        [weak] {
            if (auto self = weak.lock()) {
                self->progressView_->setAlpha(0);
                self->savingLabel_->setAlpha(0);
                self->nonProgressBackgroundView_->setAlpha(0);
            }
        },
        [weak, completion](bool) {
            // Starting from the first animation's end keeps the saving text and the banner from
            // overlapping half faded. This second step runs even if the view has gone, so the
            // completion isn't lost.
            pf::View::animateWithDuration(
                kAnimationDuration,
                [weak] {
                    if (auto self = weak.lock()) self->savedLabel_->setAlpha(1);
                },
                [completion](bool) {
                    if (completion) completion();
                });
        });
}

std::optional<std::string> QVSavingProgressView::savingText() const {
    return savingLabel_->text();
}

void QVSavingProgressView::setSavingText(const std::optional<std::string>& text) {
    savingLabel_->setText(text.value_or(std::string()));
}

std::optional<std::string> QVSavingProgressView::savedText() const {
    // Reads the hidden flag, not the alpha: the text is returned even before the banner has
    // appeared, and none means that setSavedText was given none.
    if (savedLabel_->isHidden()) return std::nullopt;
    return savedLabel_->text();
}

void QVSavingProgressView::setSavedText(const std::optional<std::string>& text) {
    savedLabel_->setText(text.value_or(std::string()));
    // With the label hidden, progress still runs the whole swap and its completion, but the band
    // shows no banner.
    savedLabel_->setHidden(!text.has_value());
}
