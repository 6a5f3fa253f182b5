#pragma once

#include <memory>

#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"

class QVCollageImageModel;

// Told when a transformation step puts an updated cell in a cell's place (the collage processor,
// which keeps its own pool of cells in step with the handler's list).
class QVCollageImageModelReplacementDelegate {
public:
    virtual ~QVCollageImageModelReplacementDelegate() = default;
    // Both cells are given; the old one is in the delegate's pool.
    virtual void replaceImageModel(const std::shared_ptr<QVCollageImageModel>& imageModel,
                                   const std::shared_ptr<QVCollageImageModel>& updatedImageModel) = 0;
};

// The collage's handler: its objects are collage cells. A replacement is announced as the base's
// and then handed to the delegate (held weakly) with the old and the new cell.
class QVCollageProcessorObjectsHandler : public QVBasicProcessorObjectsHandler {
    PF_CLASS(QVCollageProcessorObjectsHandler, QVBasicProcessorObjectsHandler)
public:
    QVCollageProcessorObjectsHandler() = default;

    // Both objects must be collage cells (parameter assertion).
    void replaceObject(const std::shared_ptr<pf::Object>& object,
                       const std::shared_ptr<pf::Object>& updatedObject) override;

    std::shared_ptr<QVCollageImageModelReplacementDelegate> imageModelReplacementDelegate() const {
        return delegate_.lock();
    }
    void setImageModelReplacementDelegate(const std::shared_ptr<QVCollageImageModelReplacementDelegate>& delegate) {
        delegate_ = delegate;
    }

    static void describe(pf::ClassDescription<QVCollageProcessorObjectsHandler>&) {}

private:
    std::weak_ptr<QVCollageImageModelReplacementDelegate> delegate_;
};
