#pragma once

#include <optional>
#include <string>

#include "app/feature/model/QVFeatureType.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// One row of the features pane, read from the "QVMainMenu" resource: the feature it opens, its
// title (stored as the features table's text for the key the file gives), the name of its tool
// icon and whether the row is shown disabled. Keys the file leaves out keep their empty values.
class QVMainMenuFeature : public pf::Model {
    PF_CLASS(QVMainMenuFeature, pf::Model)
public:
    PF_PROPERTY(std::optional<QVFeatureType>, type, Type)
    PF_PROPERTY(std::optional<std::string>, iconName, IconName)
    PF_PROPERTY(bool, disabled, Disabled, false)

    const std::optional<std::string>& title() const { return title_; }
    // Stores the features table's text for the key (the key itself when the table has none).
    void setTitle(std::optional<std::string> title);

    static void describe(pf::ClassDescription<QVMainMenuFeature>& d);

private:
    std::optional<std::string> title_;
};

// The text of the "LocalizableFeatures" table for the key, or the key itself.
std::string qv_mainMenuLocalizedFeatureText(const std::string& key);
