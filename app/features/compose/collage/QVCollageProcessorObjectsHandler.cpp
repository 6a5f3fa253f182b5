/*
 * Replaces one collage cell by another and passes the pair on to a delegate that is still alive.
 */
#include "app/features/compose/collage/QVCollageProcessorObjectsHandler.h"

#include "MVKit/MVAssert.h"
#include "app/features/compose/collage/QVCollageImageModel.h"

void QVCollageProcessorObjectsHandler::replaceObject(const std::shared_ptr<pf::Object>& object,
                                                     const std::shared_ptr<pf::Object>& updatedObject) {
    auto cell = std::dynamic_pointer_cast<QVCollageImageModel>(object);
    MVParameterAssert(cell, "[object isKindOfClass:[QVCollageImageModel class]]");
    auto updatedCell = std::dynamic_pointer_cast<QVCollageImageModel>(updatedObject);
    MVParameterAssert(updatedCell, "[updatedObject isKindOfClass:[QVCollageImageModel class]]");
    // The base makes the replacement first and the delegate hears of it afterwards; a wrong type
    // stops at the assertions, before either is called.
    QVBasicProcessorObjectsHandler::replaceObject(object, updatedObject);
    if (auto delegate = delegate_.lock()) delegate->replaceImageModel(cell, updatedCell);
}
