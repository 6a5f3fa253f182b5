#include "app/shell/pane/QVMainMenuModel.h"

#include "platform/runtime/ClassRegistry.h"

void QVMainMenuModel::registerClasses() {
    pf::registerClasses<QVMainMenuModel, QVMainMenuCategory, QVMainMenuFeature>();
}
