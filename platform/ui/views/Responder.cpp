/*
 * Passes unhandled touches along the responder chain until an override takes them or the chain
 * ends, and keeps one shared first responder, replaced only once the current one agrees to resign.
 */
#include "platform/ui/views/Responder.h"

namespace pf {

namespace {
// Weak, so a destroyed responder leaves nobody first instead of being kept alive.
std::weak_ptr<Responder> gFirstResponder;
}  // namespace

void Responder::touchesBegan(const TouchList& touches, Event* event) {
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const TouchList& touches, Event* event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const TouchList& touches, Event* event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const TouchList& touches, Event* event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // Null when no shared_ptr owns this object; checked before the current holder resigns, so that
    // failure leaves the holder in place.
    auto self = std::static_pointer_cast<Responder>(weak_from_this().lock());
    if (!self) return false;
    if (auto current = gFirstResponder.lock()) {
        if (!current->resignFirstResponder()) return false;
    }
    gFirstResponder = self;
    return true;
}

bool Responder::resignFirstResponder() {
    if (!canResignFirstResponder()) return false;
    // Resigning while not first also succeeds, without displacing the actual holder.
    if (isFirstResponder()) gFirstResponder.reset();
    return true;
}

bool Responder::isFirstResponder() const {
    return gFirstResponder.lock().get() == this;
}

std::shared_ptr<Responder> Responder::firstResponder() {
    return gFirstResponder.lock();
}

}  // namespace pf
