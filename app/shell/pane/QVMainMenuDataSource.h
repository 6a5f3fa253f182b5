#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/feature/model/QVFeatureType.h"
#include "app/shell/pane/QVMainMenuModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/containers/TableView.h"

class QVMainMenuCellView;

// The reuse identifier of the pane's feature rows; the container registers QVMainMenuCell under it.
inline constexpr const char* kQVMainMenuCellReuseIdentifier = "QVMainMenuCell";

// Serves the features pane's table from the "QVMainMenu" model: sections are the categories,
// rows their features, both in the model's order. A feature row is disabled when the model says
// so or when the program has no screen for the feature yet: screens make themselves known by
// registering their controller class ("QV<short name>ViewController") with the class registry,
// so the pane enables them as they arrive without a list here. Main thread only.
class QVMainMenuDataSource : public pf::TableViewDataSource {
public:
    using ScreenAvailability = std::function<bool(QVFeatureType)>;

    // Loads the model from the bundle (the main bundle when none is given). The pane cannot exist
    // without its model: a missing or unreadable resource is an internal-inconsistency assertion,
    // logged before it is raised.
    static std::shared_ptr<QVMainMenuDataSource> make(std::optional<pf::Bundle> bundle = std::nullopt);
    explicit QVMainMenuDataSource(std::optional<pf::Bundle> bundle = std::nullopt);

    const std::shared_ptr<QVMainMenuModel>& model() const { return model_; }
    void loadMainMenuModel();

    // Whether the program can open a feature's screen; by default, whether its controller class
    // is registered.
    static bool featureHasScreen(QVFeatureType type);
    void setScreenAvailability(ScreenAvailability availability) { screenAvailability_ = std::move(availability); }

    long numberOfSections(pf::TableView&) override;
    long numberOfRowsInSection(pf::TableView&, long section) override;
    std::shared_ptr<pf::TableViewCell> cellForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;

    long numberOfCategories() const;
    long numberOfFeaturesInSection(long section) const;
    // A new header line for the section: its category icon (no colour) and title.
    std::shared_ptr<QVMainMenuCellView> viewForHeaderInSection(long section) const;
    // The field name of the section's category ("QVCategoryFilters"); a section out of range is
    // a parameter assertion ("Section out of bounds").
    std::string nameForSection(long section) const;
    std::optional<QVFeatureType> featureTypeForIndexPath(pf::IndexPath path) const;
    bool isItemDisabledAtIndexPath(pf::IndexPath path) const;
    // None for a path beyond the model.
    std::shared_ptr<QVMainMenuFeature> featureAtIndexPath(pf::IndexPath path) const;

private:
    std::shared_ptr<QVMainMenuCategory> categoryAtIndex(long section) const;
    bool isFeatureDisabled(const QVMainMenuFeature& feature) const;

    pf::Bundle bundle_;
    std::shared_ptr<QVMainMenuModel> model_;
    ScreenAvailability screenAvailability_;
};
