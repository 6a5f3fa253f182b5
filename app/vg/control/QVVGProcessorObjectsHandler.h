#pragma once

#include <memory>
#include <vector>

#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"

class QVVGObjectsRerenderDelegate;

// The objects handler of the vector render processor. Its objects are QVVGControlObjects and its
// set of objects is fixed when it is made: adding and removing are programming errors (internal
// inconsistency), so objects are added, cloned and deleted by making a new render processor.
//
// Accepting a transformed control object writes that object's quad into the shared vector object
// and puts a fresh control object of the vector object in the old one's place (the transformed
// object itself never enters the list). Making another object active asks the re-render delegate
// to redraw all objects. Main thread only.
class QVVGProcessorObjectsHandler : public QVBasicProcessorObjectsHandler {
    PF_CLASS(QVVGProcessorObjectsHandler, QVBasicProcessorObjectsHandler)
public:
    // Every object must be a QVVGControlObject (parameter assertion).
    explicit QVVGProcessorObjectsHandler(std::vector<std::shared_ptr<pf::Object>> objects);
    static std::shared_ptr<QVVGProcessorObjectsHandler> make(std::vector<std::shared_ptr<pf::Object>> objects) {
        return std::make_shared<QVVGProcessorObjectsHandler>(std::move(objects));
    }

    // Refused (internal-inconsistency exception, nothing changed).
    void addObject(const std::shared_ptr<pf::Object>& object) override;
    void addObject(const std::shared_ptr<pf::Object>& object, std::uint64_t position) override;
    void removeActiveObject() override;
    void removeObject(const std::shared_ptr<pf::Object>& object) override;
    void removeAllObjects() override;

    // The base operation, then asks the re-render delegate (when there is one) to redraw all objects.
    void useAsActiveObject(const std::shared_ptr<pf::Object>& object) override;
    // Both control objects of the same vector object (parameter assertion; nothing changes).
    void replaceObject(const std::shared_ptr<pf::Object>& object,
                       const std::shared_ptr<pf::Object>& updatedObject) override;

    // Held weakly.
    std::shared_ptr<QVVGObjectsRerenderDelegate> vgObjectsRerenderDelegate() const { return delegate_.lock(); }
    void setVgObjectsRerenderDelegate(const std::shared_ptr<QVVGObjectsRerenderDelegate>& delegate) {
        delegate_ = delegate;
    }

    static void describe(pf::ClassDescription<QVVGProcessorObjectsHandler>&) {}

private:
    std::weak_ptr<QVVGObjectsRerenderDelegate> delegate_;
};
