#include "app/menu/top/QVMenuTopModel.h"

#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/runtime/Injector.h"

pf::Status QVMenuTopModel::didLoad() {
    // The tutorials row binds to the provider while the base loads, so it must be there first.
    if (!unseenTutorialsProvider_)
        if (auto injector = pf::Injector::defaultInjector())
            unseenTutorialsProvider_ = injector->get<QVUnseenTutorialsProvider>();
    return QVMenuModel::didLoad();
}

void QVMenuTopModel::describe(pf::ClassDescription<QVMenuTopModel>& d) {
    d.property("unseenTutorialsProvider", [](const QVMenuTopModel& m) { return m.unseenTutorialsProvider(); });
}
