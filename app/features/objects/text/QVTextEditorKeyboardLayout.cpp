/*
 * Sizes a text editor to the room above the keyboard. Notifications store the keyboard's height
 * and then call the owner, whose callback should lead to constrain(), where the height is used.
 */
#include "app/features/objects/text/QVTextEditorKeyboardLayout.h"

#include "MVKit/MVLogger.h"
#include "platform/ui/input/Keyboard.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/View.h"

void QVTextEditorKeyboardLayout::followKeyboard(std::function<void()> changed) {
    // A second call replaces the callback and both observations.
    changed_ = std::move(changed);
    auto& center = *pf::NotificationCenter::defaultCenter();
    // The tokens are members: destroying this object ends both observations before it is gone.
    keyboardWillHideToken_ = center.addObserver(pf::Keyboard::WillHideNotification, [this](const pf::Notification&) {
        // The height is stored before the callback runs, because the callback lays out with it.
        keyboardHeight_ = 0;
        if (changed_) changed_();
    });
    keyboardDidShowToken_ = center.addObserver(pf::Keyboard::DidShowNotification, [this](const pf::Notification& n) {
        const auto frame = n.userInfo().dictionary().get(pf::Keyboard::FrameEndUserInfoKey).structValue<pf::Rect>();
        // A notification without a frame counts as height 0.
        keyboardHeight_ = frame ? frame->height() : 0;
        if (changed_) changed_();
    });
}

void QVTextEditorKeyboardLayout::stopFollowingKeyboard() {
    keyboardWillHideToken_.reset();
    keyboardDidShowToken_.reset();
}

void QVTextEditorKeyboardLayout::constrain(const std::shared_ptr<pf::View>& root, const std::shared_ptr<pf::View>& text) {
    // The previous set goes first, or two different heights would be active together.
    pf::LayoutConstraint::deactivate(constraints_);
    (void)text->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A root 800 high with a keyboard of 300 gives the editor a height of 500.
    constraints_ = {
        text->leftAnchor().constraintEqualTo(root->leftAnchor()),
        text->topAnchor().constraintEqualTo(root->topAnchor()),
        text->rightAnchor().constraintEqualTo(root->rightAnchor()),
        text->heightAnchor().constraintEqualTo(root->heightAnchor(), 1, -keyboardHeight_),
    };
    if (auto status = pf::LayoutConstraint::activate(constraints_); !status.ok())
        MVLogError("The %s's constraints: %s", editorName_.c_str(), status.error().description().c_str());
    root->setNeedsLayout();
}
