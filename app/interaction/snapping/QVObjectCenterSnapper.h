#pragma once

#include <memory>

#include "app/interaction/snapping/QVCompoundPointToLineSnapModule.h"
#include "app/interaction/snapping/QVObjectSnapperSupport.h"

// Pulls a dragged object's snappable centre onto the lines of its module (the content's centre
// lines): only Active translation steps are snapped, and they are answered with a snappable copy,
// moved or not; every other step is answered with the very object given, and the module is not
// consulted. The module's snapped and released calls pass to the delegate unchanged.
class QVObjectCenterSnapper : public QVObjectModuleSnapper {
    PF_CLASS(QVObjectCenterSnapper, QVObjectModuleSnapper)
public:
    explicit QVObjectCenterSnapper(const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule);
    // The module must be given (parameter assertion); the snapper becomes its delegate.
    static std::shared_ptr<QVObjectCenterSnapper> withPointToLineSnapModule(const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule);

    // The object must adopt QVSnappableObject, the input data box a QVObjectTransformationInputData.
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value& inputData) override;
    void resetState() override { snapModule_->resetState(); }

    const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule() const { return snapModule_; }

private:
    std::shared_ptr<QVCompoundPointToLineSnapModule> snapModule_;
};
