/*
 * Wraps a list of control objects whose membership stays fixed, while a single entry can be
 * swapped and the active one changed. The constructor hands the list to the base handler and
 * checks what the base then holds; the adding and removing overrides end in a failed assertion
 * without calling the base. A swap carries the new quad into the vector object that both wrappers
 * share, then has the base put a newly made wrapper in the old one's place.
 */
#include "app/vg/control/QVVGProcessorObjectsHandler.h"

#include "MVKit/MVAssert.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/objects/QVVGObject.h"

namespace {

constexpr const char* kVGHandlerNoAdding =
    "The VG processor is initialized with objects and does not allow objects to be added after its initialization.";
constexpr const char* kVGHandlerNoRemoving =
    "The VG processor is initialized with objects and does not allow objects to be removed after its "
    "initialization.";

}  // namespace

QVVGProcessorObjectsHandler::QVVGProcessorObjectsHandler(std::vector<std::shared_ptr<pf::Object>> objects)
    : QVBasicProcessorObjectsHandler(std::move(objects)) {
    // Reads the list back from the base class, because the parameter of the same name has been
    // moved from and may be empty here.
    for (const auto& object : QVBasicProcessorObjectsHandler::objects())
        MVParameterAssert(dynamic_cast<const QVVGControlObject*>(object.get()),
                          "The objects of a VG processor must be control objects");
}

void QVVGProcessorObjectsHandler::addObject(const std::shared_ptr<pf::Object>&) {
    MVAssert(false, "%s", kVGHandlerNoAdding);
}

void QVVGProcessorObjectsHandler::addObject(const std::shared_ptr<pf::Object>&, std::uint64_t) {
    MVAssert(false, "%s", kVGHandlerNoAdding);
}

void QVVGProcessorObjectsHandler::removeActiveObject() {
    MVAssert(false, "%s", kVGHandlerNoRemoving);
}

void QVVGProcessorObjectsHandler::removeObject(const std::shared_ptr<pf::Object>&) {
    MVAssert(false, "%s", kVGHandlerNoRemoving);
}

void QVVGProcessorObjectsHandler::removeAllObjects() {
    MVAssert(false, "%s", kVGHandlerNoRemoving);
}

void QVVGProcessorObjectsHandler::useAsActiveObject(const std::shared_ptr<pf::Object>& object) {
    QVBasicProcessorObjectsHandler::useAsActiveObject(object);
    // Comes after the base call, so a delegate that asks for the active object finds the new one;
    // an unset or expired delegate is skipped.
    if (auto delegate = delegate_.lock()) delegate->setNeedsRerendingAllObjects();
}

void QVVGProcessorObjectsHandler::replaceObject(const std::shared_ptr<pf::Object>& object,
                                                const std::shared_ptr<pf::Object>& updatedObject) {
    const auto* control = dynamic_cast<const QVVGControlObject*>(object.get());
    const auto* updated = dynamic_cast<const QVVGControlObject*>(updatedObject.get());
    MVParameterAssert(control, "The replaced object must be a control object");
    MVParameterAssert(updated, "The updated object must be a control object");
    // The quad is written into the vector object, not into a wrapper, so both wrappers must share
    // it. All five checks precede that write, so a refused swap leaves the quad as it was.
    MVParameterAssert(control->vgObject() == updated->vgObject(), "Both objects must hold the same vector object");
    MVParameterAssert(updated->quad(), "The updated object must have a quad");
    MVParameterAssert(indexOfObject(*object) < count(), "The replaced object must be one of the handler's objects");

    const auto vgObject = updated->vgObject();
    vgObject->setQuad(updated->quad());
    QVBasicProcessorObjectsHandler::replaceObject(object, QVVGControlObject::make(vgObject));
}
