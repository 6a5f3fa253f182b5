#pragma once

#include <memory>

#include "app/interaction/snapping/QVAngleSnapModule.h"
#include "app/interaction/snapping/QVObjectSnapperSupport.h"

// Turns a rotated object's snappable angle onto the angles of its module: only Active rotation
// steps are snapped, by turning a snappable copy about the gesture's anchor point, and they are
// answered with that copy, turned or not; every other step is answered with the very object given,
// and the module is not consulted. The module's calls pass to the delegate unchanged.
class QVObjectAngleSnapper : public QVObjectModuleSnapper {
    PF_CLASS(QVObjectAngleSnapper, QVObjectModuleSnapper)
public:
    explicit QVObjectAngleSnapper(const std::shared_ptr<QVAngleSnapModule>& snapModule);
    // The module must be given (parameter assertion); the snapper becomes its delegate.
    static std::shared_ptr<QVObjectAngleSnapper> withAngleSnapModule(const std::shared_ptr<QVAngleSnapModule>& snapModule);

    // The object must adopt QVSnappableObject, the input data box a QVObjectTransformationInputData.
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value& inputData) override;
    void resetState() override { snapModule_->resetState(); }

    const std::shared_ptr<QVAngleSnapModule>& snapModule() const { return snapModule_; }

private:
    std::shared_ptr<QVAngleSnapModule> snapModule_;
};
