#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace pf {
class LayoutConstraint;
class View;
}  // namespace pf

// The place of a full-screen text editor above the keyboard, shared by the screens that edit text
// in one (Type's text objects, Meme's captions). While it follows the keyboard it keeps the
// keyboard's height from the keyboard's show and hide notifications and calls its owner back on
// each change, so the owner lays the editor out again through constrain(). Main thread only.
class QVTextEditorKeyboardLayout {
public:
    // `editorName` names the editor in the log ("text editor", "caption editor").
    explicit QVTextEditorKeyboardLayout(std::string editorName) : editorName_(std::move(editorName)) {}

    // Starts following the keyboard, `changed` called after each change of its height. The
    // observations end with stopFollowingKeyboard() or with this object.
    void followKeyboard(std::function<void()> changed);
    void stopFollowingKeyboard();
    // The keyboard's height while it shows, 0 while it is hidden.
    double keyboardHeight() const { return keyboardHeight_; }

    // Constrains `text` to fill `root`'s width from its top down to the keyboard's top edge,
    // in place of the constraints of the previous call, and lays `root` out again.
    void constrain(const std::shared_ptr<pf::View>& root, const std::shared_ptr<pf::View>& text);

private:
    std::string editorName_;
    double keyboardHeight_ = 0;
    std::function<void()> changed_;
    pf::NotificationToken keyboardDidShowToken_, keyboardWillHideToken_;
    std::vector<std::shared_ptr<pf::LayoutConstraint>> constraints_;
};
