#pragma once

#include <memory>
#include <vector>

#include "app/shell/pane/QVMainMenuCategory.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// The content of the features pane: its categories in display order, read from the bundle's
// "QVMainMenu" JSON resource, so which features show, where and how is data, not code.
class QVMainMenuModel : public pf::Model {
    PF_CLASS(QVMainMenuModel, pf::Model)
public:
    PF_PROPERTY(std::vector<std::shared_ptr<QVMainMenuCategory>>, categories, Categories)

    // Registers the three model classes with the class registry (nested models are read only
    // among registered classes); running it again changes nothing.
    static void registerClasses();
};
