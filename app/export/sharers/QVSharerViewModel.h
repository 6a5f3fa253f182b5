#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

struct QVSharerClass;

// One destination of the sharer list: the sharer kind, the cell's title (a key of the menus
// strings table), its icon's name, and whether its cell is drawn enabled (off unless the list
// says so; the share screen rewrites it for the photos being shared).
//
// The list names the kind by class name under "sharerClass"; the name is looked up only among the
// registered sharer kinds, and one that names none leaves the entry without a kind (the list then
// drops the entry, see QVSharerViewModels).
class QVSharerViewModel : public pf::Model {
    PF_CLASS(QVSharerViewModel, pf::Model)
public:
    PF_PROPERTY(std::string, sharerClassName, SharerClassName)
    PF_PROPERTY(std::string, name, Name)
    PF_PROPERTY(std::string, iconName, IconName)
    PF_PROPERTY(bool, enabled, Enabled, false)

    // Null when the class name names no registered sharer kind.
    const QVSharerClass* sharerClass() const { return sharerClass_; }
    // Sets the kind and the class name that stands for it.
    void setSharerClass(const QVSharerClass* sharerClass);

    static void describe(pf::ClassDescription<QVSharerViewModel>& d);
    pf::Status didLoad() override;

private:
    const QVSharerClass* sharerClass_ = nullptr;
};
