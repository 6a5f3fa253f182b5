#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "app/interaction/snapping/QVSnapModule.h"

// Chains modules of one class: a value passes through the members in their order, each member
// receiving the previous one's answer; there is no arbitration between members. The compound is
// each member's delegate and ancestor. A member's snap or release reaches the compound's delegate
// twice: first naming the member, then naming the compound, when numberOfSnappedModules already
// counts the change. Abstract: subclasses name the member class and are made by their factories.
class QVCompoundSnapModule : public QVSnapModuleObject, public QVSnapModuleDelegate {
    PF_CLASS(QVCompoundSnapModule, QVSnapModuleObject)
public:
    using SnapModules = std::vector<std::shared_ptr<QVSnapModule>>;

    // The class every member must be a kind of; abstract here.
    virtual const pf::Class& requiredSnapModuleClass() const;

    pf::Value valueForValue(const pf::Value& value) override;
    void resetState() override;

    // The members as given, never changed afterwards.
    const SnapModules& snapModules() const { return snapModules_; }
    // The members snapped now, in the order they snapped.
    const SnapModules& currentlySnappedModules() const { return currentlySnappedModules_; }
    std::size_t numberOfModules() const { return snapModules_.size(); }
    std::size_t numberOfSnappedModules() const { return currentlySnappedModules_.size(); }

    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                   const pf::Value& value) override;
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                      const pf::Value& value) override;

protected:
    // The construction steps, run by a subclass's factory once the compound is owned: an empty
    // list or a member of another class is a parameter assertion.
    void initWithSnapModules(const SnapModules& snapModules);
    void validateSnapModules(const SnapModules& snapModules) const;
    void setAsDelegateAndParent();
    void addCurrentlySnappedModule(const std::shared_ptr<QVSnapModule>& snapModule, const pf::Value& value);
    void removeCurrentlySnappedModule(const std::shared_ptr<QVSnapModule>& snapModule, const pf::Value& value);

    template <class Compound>
    static std::shared_ptr<Compound> makeCompound(const SnapModules& snapModules) {
        auto compound = std::make_shared<Compound>();
        compound->initWithSnapModules(snapModules);
        return compound;
    }

private:
    SnapModules snapModules_;
    SnapModules currentlySnappedModules_;
};
