#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/collections/QVCategory.h"
#include "app/shell/pane/QVMainMenuFeature.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// One section of the features pane: the category its features belong to (which also colours
// their icons), its title (the features table's text, as for a feature), the name of its
// category icon and its features in display order.
class QVMainMenuCategory : public pf::Model {
    PF_CLASS(QVMainMenuCategory, pf::Model)
public:
    PF_PROPERTY(std::optional<QVCategory>, type, Type)
    PF_PROPERTY(std::optional<std::string>, iconName, IconName)
    PF_PROPERTY(std::vector<std::shared_ptr<QVMainMenuFeature>>, features, Features)

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);

    static void describe(pf::ClassDescription<QVMainMenuCategory>& d);

private:
    std::optional<std::string> title_;
};
