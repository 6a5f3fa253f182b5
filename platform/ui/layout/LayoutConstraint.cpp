/*
 * Checks, creates and activates constraints, and keeps each one in step with the engine that
 * solves it. make() rejects malformed input and leaves a weak entry with each item; setActive()
 * then finds the common ancestor, adds the constraint to that tree's engine and has the items hold
 * it strongly. Changes to an active constraint go through the engine, and a refusal leaves the old
 * value in place. Programming errors throw, while constraints that the engine cannot satisfy come
 * back as a logged Status.
 */
#include "platform/ui/layout/LayoutConstraint.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/foundation/LogSink.h"
#include "platform/ui/layout/LayoutEngine.h"
#include "platform/ui/layout/LayoutItem.h"

namespace pf {

namespace {

// Attributes may be related only within one class. Width and Height share class 2, so a width can
// be tied to a height. NotAnAttribute gets 3, which no valid first attribute has, so a second item
// without an attribute is rejected too.
int axisClass(LayoutAttribute a) {
    if (isHorizontalPosition(a)) return 0;
    if (isVerticalPosition(a)) return 1;
    if (isDimension(a)) return 2;
    return 3;
}

void checkPriority(LayoutPriority priority) {
    // Written as a negated range so that NaN, which fails every comparison, is rejected as well.
    if (!(priority > 0 && priority <= LayoutPriorityRequired)) {
        throw std::invalid_argument("A constraint's priority must lie above 0 and at most 1000");
    }
}

const char* attributeName(LayoutAttribute a) {
    // Indexed by the enum's value, so the order must follow LayoutAttribute exactly.
    static constexpr const char* names[] = {"left",          "right",        "top",           "bottom",  "leading",
                                            "trailing",      "width",        "height",        "centerX", "centerY",
                                            "firstBaseline", "lastBaseline", "notAnAttribute"};
    return names[static_cast<int>(a)];
}

}  // namespace

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(LayoutItem* firstItem, LayoutAttribute firstAttribute,
                                                         LayoutRelation relation, LayoutItem* secondItem,
                                                         LayoutAttribute secondAttribute, double multiplier,
                                                         double constant) {
    if (!firstItem || firstAttribute == LayoutAttribute::NotAnAttribute) {
        throw std::invalid_argument("A constraint needs a first item and attribute");
    }
    if (!std::isfinite(multiplier) || !std::isfinite(constant)) {
        throw std::invalid_argument("A constraint's multiplier and constant must be finite numbers");
    }
    if (secondItem) {
        if (axisClass(firstAttribute) != axisClass(secondAttribute)) {
            throw std::invalid_argument(std::string("A constraint cannot relate ") + attributeName(firstAttribute) +
                                        " to " + attributeName(secondAttribute));
        }
    } else {
        if (!isDimension(firstAttribute)) {
            throw std::invalid_argument(std::string("A constraint cannot set ") + attributeName(firstAttribute) +
                                        " to a constant: a position needs a second item");
        }
        // Normalised so that a null second item with a real attribute can only mean an item that
        // has since gone; setActive() relies on this to tell the two cases apart.
        secondAttribute = LayoutAttribute::NotAnAttribute;
        multiplier = 0;
    }
    auto c = std::make_shared<LayoutConstraint>(Passkey{}, firstItem, firstAttribute, relation, secondItem,
                                                secondAttribute, multiplier, constant);
    for (LayoutItem* item : {firstItem, secondItem}) {
        if (!item) continue;
        auto& mentions = item->mentions_;
        // Constraints are remade often (on every trait change); drop the ones gone before the
        // list doubles.
        if (mentions.size() >= 16 && (mentions.size() & (mentions.size() - 1)) == 0) {
            // The size test holds only at powers of two from 16 up (16 & 15 is 0, 17 & 16 is not),
            // so a list that keeps growing is swept at 16, 32, 64 and the cost per added entry
            // stays small.
            mentions.erase(std::remove_if(mentions.begin(), mentions.end(), [](const auto& w) { return w.expired(); }),
                           mentions.end());
        }
        mentions.push_back(c);
    }
    return c;
}

LayoutConstraint::LayoutConstraint(Passkey, LayoutItem* firstItem, LayoutAttribute firstAttribute,
                                   LayoutRelation relation, LayoutItem* secondItem, LayoutAttribute secondAttribute,
                                   double multiplier, double constant)
    : first_(firstItem),
      firstAttribute_(firstAttribute),
      relation_(relation),
      second_(secondItem),
      secondAttribute_(secondAttribute),
      multiplier_(multiplier),
      constant_(constant) {}

LayoutConstraint::~LayoutConstraint() {
    // The destructor must take the constraint out of its engine, which was given a reference to
    // this object.
    if (engine_) engine_->remove(*this);
}

namespace {

// A refusal is returned, and logged too: callers that build layouts often do not look.
Status refused(Status status, const LayoutConstraint& constraint, const char* what) {
    if (!status)
        log(LogLevel::Warning, std::string("A constraint was refused (") + what + "): " + constraint.description() +
                                   ": " + status.error().localizedDescription());
    return status;
}

}  // namespace

Status LayoutConstraint::setConstant(double constant) {
    if (!std::isfinite(constant)) throw std::invalid_argument("A constraint's constant must be a finite number");
    if (engine_) {
        // The engine is asked first and constant_ is written only once it accepts, so a refusal
        // needs no rollback here.
        if (Status s = engine_->updateConstant(*this, constant); !s) return refused(s, *this, "a new constant");
    }
    constant_ = constant;
    return {};
}

Status LayoutConstraint::setPriority(LayoutPriority priority) {
    checkPriority(priority);
    LayoutPriority old = priority_;
    // Unlike a constant, the new priority is not an argument of updatePriority(), so it must be
    // stored before the call and put back if the engine refuses.
    priority_ = priority;
    if (engine_ && priority != old) {
        if (Status s = engine_->updatePriority(*this); !s) {
            priority_ = old;
            return refused(s, *this, "a new priority");
        }
    }
    return {};
}

// Collects the first item and its ancestors, then climbs from the second until it meets one of
// them, which is the nearest shared one. For siblings A and B under P the chain is A, P, ... and
// the climb B, P stops at P. An item counts as its own ancestor, so a view tied to its superview
// yields the superview. Null means separate trees.
LayoutItem* LayoutConstraint::commonAncestor() const {
    if (!second_) return first_;
    std::vector<LayoutItem*> chain;
    for (LayoutItem* a = first_; a; a = a->layoutSuperitem()) chain.push_back(a);
    for (LayoutItem* b = second_; b; b = b->layoutSuperitem()) {
        if (std::find(chain.begin(), chain.end(), b) != chain.end()) return b;
    }
    return nullptr;
}

Status LayoutConstraint::setActive(bool active) {
    if (active == active_) return {};
    // The items' lists may hold the last reference.
    std::shared_ptr<Object> keep = shared_from_this();
    if (!active) {
        // engine_ can be null on an active constraint while its tree is being moved; the flag and
        // the items' lists still have to be cleared.
        if (engine_) engine_->remove(*this);
        active_ = false;
        detachFromItems();
        return {};
    }
    if (!first_ || (secondAttribute_ != LayoutAttribute::NotAnAttribute && !second_)) {
        throw std::logic_error("A constraint whose item is gone cannot be activated: " + description());
    }
    container_ = commonAncestor();
    if (!container_) {
        throw std::logic_error("A constraint between items without a common ancestor cannot be activated: " +
                               description());
    }
    // The flag and the items' strong references follow only after the engine accepts, so a refused
    // constraint stays inactive and unlisted.
    if (Status s = container_->engineForTree().add(*this); !s) return refused(s, *this, "activation");
    active_ = true;
    attachToItems();
    return {};
}

Status LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    Status result;
    for (const auto& c : constraints) {
        // A refusal does not stop the loop, but an exception from setActive() does, and the
        // constraints activated before it stay active.
        if (Status s = c->setActive(true); !s && result) result = s;
    }
    return result;
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    // Deactivating only takes constraints out of their engine; there is nothing a caller could do
    // about a failure, and the constraint is inactive either way.
    for (const auto& c : constraints) static_cast<void>(c->setActive(false));
}

void LayoutConstraint::attachToItems() {
    auto self = std::static_pointer_cast<LayoutConstraint>(shared_from_this());
    first_->constraints_.push_back(self);
    // A constraint between two attributes of one item, such as width to height, is listed once.
    if (second_ && second_ != first_) second_->constraints_.push_back(self);
}

void LayoutConstraint::detachFromItems() {
    for (LayoutItem* item : {first_, second_}) {
        if (!item) continue;
        auto& list = item->constraints_;
        list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }),
                   list.end());
    }
}

// Clears only the pointers. The attributes stay, so a later setActive(true) sees that an item is
// missing and throws instead of treating the constraint as a plain constant.
void LayoutConstraint::forgetItem(LayoutItem* item) {
    if (first_ == item) first_ = nullptr;
    if (second_ == item) second_ = nullptr;
}

std::string LayoutConstraint::description() const {
    static constexpr const char* relations[] = {"<=", "==", ">="};
    std::ostringstream out;
    // Items are printed as addresses and never dereferenced. The relation's values run from -1 to
    // 1, so adding 1 gives the index: LessThanOrEqual becomes 0, "<=".
    out << "<LayoutConstraint " << static_cast<const void*>(first_) << '.' << attributeName(firstAttribute_) << ' '
        << relations[static_cast<int>(relation_) + 1] << ' ';
    if (second_)
        out << multiplier_ << " * " << static_cast<const void*>(second_) << '.' << attributeName(secondAttribute_)
            << " + ";
    out << constant_ << " @" << priority_ << '>';
    return out.str();
}

}  // namespace pf
