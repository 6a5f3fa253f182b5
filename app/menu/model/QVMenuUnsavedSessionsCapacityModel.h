#pragma once

#include <cstddef>
#include <memory>

#include "app/menu/model/QVMenuModel.h"

class QVSessionsSettings;
class QVUnsavedProjects;

// The screen on which the user chooses how many unsaved sessions are kept ("QVMenuUnsavedSessions
// Capacity"). Its options name `settings` as their target, so choosing one writes the sessions
// settings' capacity, which the unsaved list follows. When the screen's file has loaded, every
// option below the number of unsaved sessions that exist is disabled, so the capacity cannot be
// chosen below the present count from here; this is checked once, when the screen is made.
class QVMenuUnsavedSessionsCapacityModel : public QVMenuModel {
    PF_CLASS(QVMenuUnsavedSessionsCapacityModel, QVMenuModel)
public:
    // Injected when the file loads, unless given before.
    const std::shared_ptr<QVSessionsSettings>& settings() const { return settings_; }
    void setSettings(std::shared_ptr<QVSessionsSettings> settings) { settings_ = std::move(settings); }
    const std::shared_ptr<QVUnsavedProjects>& unsavedProjects() const { return unsavedProjects_; }
    void setUnsavedProjects(std::shared_ptr<QVUnsavedProjects> projects) { unsavedProjects_ = std::move(projects); }

    pf::Status didLoad() override;

    std::size_t currentNumberOfUnsavedSessions() const;
    void disableInvalidValues();

    static void describe(pf::ClassDescription<QVMenuUnsavedSessionsCapacityModel>& d);

private:
    std::shared_ptr<QVSessionsSettings> settings_;
    std::shared_ptr<QVUnsavedProjects> unsavedProjects_;
};
