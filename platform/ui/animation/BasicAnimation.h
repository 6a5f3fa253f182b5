#pragma once

#include <memory>
#include <string>

#include "platform/ui/animation/Animation.h"

namespace pf {

// An animation between two values of a property. Which two depends on what is given:
//   from and to: from → to;       from and by: from → from + by;     by and to: to − by → to;
//   from only: from → current;    to only: current → to;             by only: current → current + by;
//   nothing: current → current (it holds the value below it),
// where current is the value below the animation (the model value when nothing else animates
// the property).
class BasicAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<BasicAnimation> withKeyPath(std::string keyPath);
    explicit BasicAnimation(std::string keyPath) : PropertyAnimation(std::move(keyPath)) {}

    const Value& fromValue() const { return from_; }
    void setFromValue(Value v) { from_ = std::move(v); }
    const Value& toValue() const { return to_; }
    void setToValue(Value v) { to_ = std::move(v); }
    const Value& byValue() const { return by_; }
    void setByValue(Value v) { by_ = std::move(v); }

    std::shared_ptr<Animation> copy() const override;
    std::optional<Value> valueAt(double fraction, const Value& current) const override;

protected:
    // The eased progress for a cycle fraction; a spring replaces it with its own motion.
    virtual double progress(double fraction) const;
    void copyBasicTo(BasicAnimation& other) const;

private:
    Value from_, to_, by_;
};

}  // namespace pf
