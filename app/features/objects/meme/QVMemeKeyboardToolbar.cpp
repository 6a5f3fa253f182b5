/*
 * Assembles the caption editor's bar and turns its button presses into delegate calls.
 * Construction has two stages: the factory first creates the toolbar under a shared pointer, then
 * adds buttons, items, constraints and the initial selection, because the button actions need a
 * weak pointer to a toolbar that is already shared. A touch runs the stored action, which locks
 * that pointer and calls the matching press method; this forwards to the delegate if it still
 * exists.
 */
#include "app/features/objects/meme/QVMemeKeyboardToolbar.h"

#include <algorithm>
#include <initializer_list>

#include "MVKit/MVAssert.h"
#include "app/features/objects/text/QVTextKeyboardConfirmButton.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/widgets/BarButtonItem.h"
#include "platform/ui/widgets/Label.h"

namespace {
// Tries the injected tables, then freshly made ones, and finally falls back to the key, so a
// button without a translation for "Top" still reads "Top".
std::string memeToolbarLocalized(const char* key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    if (auto localized = tables->defaultTable()->localizedString(key)) return *localized;
    return key;
}
}  // namespace

std::shared_ptr<QVMemeKeyboardToolbar> QVMemeKeyboardToolbar::make(
    const std::shared_ptr<QVMemeDelegate>& buttonPressDelegate) {
    MVParameterAssert(buttonPressDelegate != nullptr, "buttonPressDelegate");
    const double height = qv_keyboardToolbarHeight(*pf::Screen::mainScreen());
    // The width starts at 0 but the height must be right from the start, since
    // createButtonWithTitle reads it from the bounds.
    auto toolbar = std::make_shared<QVMemeKeyboardToolbar>(pf::Rect::make(0, 0, 0, height));
    toolbar->buttonPressDelegate_ = buttonPressDelegate;
    toolbar->topButton_ =
        toolbar->createButtonWithTitle(memeToolbarLocalized("Top"), &QVMemeKeyboardToolbar::memeTopButtonPressed);
    toolbar->bottomButton_ = toolbar->createButtonWithTitle(memeToolbarLocalized("Bottom"),
                                                            &QVMemeKeyboardToolbar::memeBottomButtonPressed);
    toolbar->confirmButton_ = qv_confirmButtonWithSize(pf::Size{kConfirmButtonWidth, height});
    // The toolbar owns the button and the button keeps its action, so capturing a shared pointer
    // would make them keep each other alive. After the toolbar is gone the lock fails and the
    // press does nothing.
    std::weak_ptr<QVMemeKeyboardToolbar> weak = toolbar;
    toolbar->confirmButton_->addAction(
        [weak](pf::Control&, pf::Event*) {
            if (auto self = weak.lock()) self->memeConfirmButtonPressed();
        },
        pf::ControlEventTouchUpInside);
    toolbar->setBarStyle(pf::BarStyle::Black);
    toolbar->setItems({pf::BarButtonItem::withCustomView(toolbar->topButton_),
                       pf::BarButtonItem::withCustomView(toolbar->bottomButton_),
                       pf::BarButtonItem::withCustomView(toolbar->confirmButton_)});
    // Follows setItems, so the buttons have been handed to the bar before constraints tie them to
    // its anchors.
    toolbar->setInitialLayoutConstraints();
    // The flag already starts as true, but the buttons' own selected states do not follow from it
    // and are set here. Both buttons must exist by now.
    toolbar->setTopButtonSelected(true);
    toolbar->setClipsToBounds(true);
    return toolbar;
}

QVMemeKeyboardToolbar::QVMemeKeyboardToolbar(const pf::Rect& frame) : QVToolbar(frame) {}

std::shared_ptr<pf::Button> QVMemeKeyboardToolbar::createButtonWithTitle(const std::string& title,
                                                                         void (QVMemeKeyboardToolbar::*action)()) {
    auto button = pf::Button::make(pf::ButtonType::Custom);
    button->titleLabel()->setFont(qv_memeKeyboardToolbarButtonFont());
    button->setTitle(title, pf::ControlStateNormal);
    button->setTitleColor(qv_memeButtonColor(), pf::ControlStateNormal);
    button->setTitleColor(qv_memeHighlightedButtonColor(), pf::ControlStateSelected);
    // Font and title come first because the fitted width depends on them. Only that width is kept:
    // a title that fits into 31 x 20 gets a 31 x 40 frame in a bar 40 high.
    button->sizeToFit();
    button->setFrame(pf::Rect::make(0, 0, button->frame().width(), bounds().height()));
    // Requires that a shared pointer already owns the toolbar; called from the constructor,
    // shared_from_this would throw.
    std::weak_ptr<QVMemeKeyboardToolbar> weak = std::static_pointer_cast<QVMemeKeyboardToolbar>(shared_from_this());
    button->addAction(
        [weak, action](pf::Control&, pf::Event*) {
            // Calling a virtual method through a member pointer still dispatches dynamically, so
            // an override in a subclass is reached.
            if (auto self = weak.lock()) ((*self).*action)();
        },
        pf::ControlEventTouchUpInside);
    return button;
}

void QVMemeKeyboardToolbar::setInitialLayoutConstraints() {
    auto top = topButton_, bottom = bottomButton_, confirm = confirmButton_;
    // Turned off so that the buttons' frames are not translated into constraints that would
    // compete with the ones below.
    for (const auto& view : std::initializer_list<std::shared_ptr<pf::View>>{top, bottom, confirm})
        (void)view->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto topBlock = [this, top](QVConstraintMaker& make) {
        make.add(top->leftAnchor().constraintEqualTo(leftAnchor(), kTopButtonLeftInset));
        make.add(top->topAnchor().constraintEqualTo(topAnchor()));
        make.add(top->bottomAnchor().constraintEqualTo(bottomAnchor()));
    };
    (void)qv_makeDefaultConstraints(*top, topBlock, topBlock, topBlock);
    // Makes one block per gap. The returned lambda copies the gap and the buttons, since it is
    // used after this call has returned. Anchoring to Top's right edge lets a longer translated
    // title push Bottom along instead of overlapping it.
    auto bottomBlock = [this, top, bottom](double gap) {
        return [this, top, bottom, gap](QVConstraintMaker& make) {
            make.add(bottom->leftAnchor().constraintEqualTo(top->rightAnchor(), gap));
            make.add(bottom->topAnchor().constraintEqualTo(topAnchor()));
            make.add(bottom->bottomAnchor().constraintEqualTo(bottomAnchor()));
        };
    };
    (void)qv_makeDefaultConstraints(*bottom, bottomBlock(kBottomButtonGap), bottomBlock(kBottomButtonWideGap),
                                    bottomBlock(kBottomButtonWideGap));
    auto confirmBlock = [this, confirm](QVConstraintMaker& make) {
        make.add(confirm->topAnchor().constraintEqualTo(topAnchor()));
        make.add(confirm->rightAnchor().constraintEqualTo(rightAnchor()));
        make.add(confirm->bottomAnchor().constraintEqualTo(bottomAnchor()));
        // The only explicit width among the three; the blocks for Top and Bottom leave theirs to
        // the buttons.
        make.add(confirm->widthAnchor().constraintEqualToConstant(kConfirmButtonWidth));
    };
    (void)qv_makeDefaultConstraints(*confirm, confirmBlock, confirmBlock, confirmBlock);
}

void QVMemeKeyboardToolbar::setTopButtonSelected(bool selected) {
    // Both buttons are written from the one flag, which keeps exactly one of them selected.
    topButtonSelected_ = selected;
    topButton_->setSelected(selected);
    bottomButton_->setSelected(!selected);
}

void QVMemeKeyboardToolbar::memeTopButtonPressed() {
    // While the delegate runs, topButtonSelected() still reports the caption chosen before. An
    // expired delegate is skipped, yet the selection changes all the same.
    if (auto d = buttonPressDelegate()) d->memeTopButtonPressed();
    setTopButtonSelected(true);
}

void QVMemeKeyboardToolbar::memeBottomButtonPressed() {
    if (auto d = buttonPressDelegate()) d->memeBottomButtonPressed();
    setTopButtonSelected(false);
}

void QVMemeKeyboardToolbar::memeConfirmButtonPressed() {
    // Confirming leaves the selection between Top and Bottom as it was.
    if (auto d = buttonPressDelegate()) d->memeConfirmButtonPressed();
}
