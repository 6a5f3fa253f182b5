#pragma once

#include <memory>

#include "app/interaction/snapping/QVCompoundPointToLineSnapModule.h"

// Pulls a dragged object's snappable centre onto the lines of its module (the content's centre
// lines): only Active translation steps are snapped, and they are answered with a snappable copy,
// moved or not; every other step is answered with the very object given, and the module is not
// consulted. The module's snapped and released calls pass to the delegate unchanged.
class QVObjectCenterSnapper : public pf::Object,
                               public QVObjectSnapping,
                               public QVSnapModuleDelegateProvider,
                               public QVSnapModuleDelegate {
    PF_CLASS(QVObjectCenterSnapper, pf::Object)
public:
    explicit QVObjectCenterSnapper(const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule);
    // The module must be given (parameter assertion); the snapper becomes its delegate.
    static std::shared_ptr<QVObjectCenterSnapper> withPointToLineSnapModule(const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule);

    // The object must adopt QVSnappableObject, the input data box a QVObjectTransformationInputData.
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value& inputData) override;
    void resetState() override { snapModule_->resetState(); }

    const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule() const { return snapModule_; }
    std::shared_ptr<QVSnapModuleDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSnapModuleDelegate>& delegate) override { delegate_ = delegate; }

    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                   const pf::Value& value) override;
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                      const pf::Value& value) override;

private:
    std::shared_ptr<QVCompoundPointToLineSnapModule> snapModule_;
    std::weak_ptr<QVSnapModuleDelegate> delegate_;
};
