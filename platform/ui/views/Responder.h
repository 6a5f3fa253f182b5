#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Object.h"
#include "platform/ui/input/Touch.h"

namespace pf {

class Event;

// Something that handles touches and keyboard input. Touch handlers that a class does not
// override pass the touches on to the next responder (a view's superview, a window's nothing).
class Responder : public Object {
public:
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    virtual void touchesBegan(const TouchList& touches, Event* event);
    virtual void touchesMoved(const TouchList& touches, Event* event);
    virtual void touchesEnded(const TouchList& touches, Event* event);
    virtual void touchesCancelled(const TouchList& touches, Event* event);

    // One responder at a time receives the keyboard's text.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // False when this responder cannot become first responder or the current one will not resign.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<Responder> firstResponder();

    // Keyboard input for the first responder: typed text (a line break for the return key), the
    // backspace and delete keys, and the left and right arrows.
    virtual void insertText(const std::string&) {}
    virtual void deleteBackward() {}
    virtual void deleteForward() {}
    virtual void moveLeft() {}
    virtual void moveRight() {}
};

}  // namespace pf
