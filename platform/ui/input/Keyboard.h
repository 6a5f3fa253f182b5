#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Rect.h"
#include "platform/ui/views/View.h"

namespace pf {

class Screen;
class Window;

// The platform's values.
enum class KeyboardAppearance { Default = 0, Dark = 1, Light = 2 };

// The keyboard's input mode: the language its keys type. The primary language is a BCP 47 name
// ("en-US", "ja-JP", "zh-Hans"); a mode may have none.
struct TextInputMode {
    std::optional<std::string> primaryLanguage;
    bool operator==(const TextInputMode&) const = default;
};

// The software keyboard of the device, stood in for by a panel of the window: while a text input
// is first responder it rises from the bottom edge with the input's accessory view on top, and it
// goes down again when the input resigns. Typed text comes from the desktop (SDL2 text input,
// started while the keyboard shows on a desktop window) or from tests through the first
// responder's insertText.
//
// Every move is announced on the default notification centre, before (will) and after (did) its
// animation, with the frames (window coordinates, the accessory view included) before and after,
// the duration and the curve in the user info under the keys below.
class Keyboard {
public:
    static constexpr const char* WillShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* DidShowNotification = "UIKeyboardDidShowNotification";
    static constexpr const char* WillHideNotification = "UIKeyboardWillHideNotification";
    static constexpr const char* DidHideNotification = "UIKeyboardDidHideNotification";
    static constexpr const char* FrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
    static constexpr const char* FrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
    static constexpr const char* AnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
    static constexpr const char* AnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
    static constexpr double AnimationDuration = 0.25;
    static constexpr int AnimationCurve = 7;

    static Keyboard& shared();

    // The height of the keys on a screen: 216 points on a phone held upright, 162 held sideways;
    // 264 and 352 on a pad.
    static double keysHeight(const Screen& screen);

    // Shows the keyboard in the window, under the accessory view (none when empty), or, when it
    // shows already, swaps the accessory view and the look.
    void show(const std::shared_ptr<Window>& window, std::shared_ptr<View> accessory,
              KeyboardAppearance appearance = KeyboardAppearance::Default);
    void hide();
    // Whether it shows or is on its way up.
    bool isVisible() const { return visible_; }
    // Where it ends up (window coordinates, accessory included); a null rect while hidden.
    Rect frame() const;
    // The input mode the keys type in: on a desktop the input locale (the first set of LC_ALL,
    // LC_CTYPE and LANG, in BCP 47 form; none for "C", "POSIX" or nothing set). Tests set it; none
    // as a value is a mode without a primary language, and resetCurrentInputMode() goes back to the
    // desktop's.
    TextInputMode currentInputMode() const;
    void setCurrentInputMode(TextInputMode mode) { inputMode_ = std::move(mode); }
    void resetCurrentInputMode() { inputMode_.reset(); }
    static TextInputMode desktopInputMode();

    // The panel: the accessory view on top of the keys.
    const std::shared_ptr<View>& panel() const { return panel_; }
    const std::shared_ptr<View>& accessoryView() const { return accessory_; }

private:
    Keyboard() = default;
    Rect frameIn(const Window& window, bool shown) const;
    void announce(const char* name, const Rect& begin, const Rect& end);

    std::shared_ptr<View> panel_, keys_, accessory_;
    std::weak_ptr<Window> window_;
    bool visible_ = false;
    std::uint64_t generation_ = 0;
    std::optional<TextInputMode> inputMode_;
};

}  // namespace pf
