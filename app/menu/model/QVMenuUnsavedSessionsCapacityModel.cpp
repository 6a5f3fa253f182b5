#include "app/menu/model/QVMenuUnsavedSessionsCapacityModel.h"

#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/menu/model/QVMenuSelectionItem.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/runtime/Injector.h"

pf::Status QVMenuUnsavedSessionsCapacityModel::didLoad() {
    // The options bind to `settings` while the base loads, so it must be there first.
    if (auto injector = pf::Injector::defaultInjector()) {
        if (!settings_) settings_ = injector->get<QVSessionsSettings>();
        if (!unsavedProjects_) unsavedProjects_ = injector->get<QVUnsavedProjects>();
    }
    if (auto status = QVMenuModel::didLoad(); !status) return status;
    disableInvalidValues();
    return {};
}

std::size_t QVMenuUnsavedSessionsCapacityModel::currentNumberOfUnsavedSessions() const {
    return unsavedProjects_ ? unsavedProjects_->projects().size() : 0;
}

void QVMenuUnsavedSessionsCapacityModel::disableInvalidValues() {
    const std::size_t count = currentNumberOfUnsavedSessions();
    enumerateItemsWithValue([&](const std::shared_ptr<QVMenuItem>& item, bool&) {
        auto option = std::dynamic_pointer_cast<QVMenuSelectionOptionItem>(item);
        if (option && option->value().isNumber() && option->value().doubleValue() < static_cast<double>(count)) option->setEnabled(false);
    });
}

void QVMenuUnsavedSessionsCapacityModel::describe(pf::ClassDescription<QVMenuUnsavedSessionsCapacityModel>& d) {
    d.property("settings", [](const QVMenuUnsavedSessionsCapacityModel& m) { return m.settings(); })
        .property("unsavedProjects", [](const QVMenuUnsavedSessionsCapacityModel& m) { return m.unsavedProjects(); });
}
