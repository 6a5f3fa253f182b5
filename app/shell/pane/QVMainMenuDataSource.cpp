#include "app/shell/pane/QVMainMenuDataSource.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/shell/pane/QVMainMenuCell.h"
#include "app/shell/pane/QVMainMenuCellView.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/JsonModelAdapter.h"

std::shared_ptr<QVMainMenuDataSource> QVMainMenuDataSource::make(std::optional<pf::Bundle> bundle) {
    return std::make_shared<QVMainMenuDataSource>(std::move(bundle));
}

QVMainMenuDataSource::QVMainMenuDataSource(std::optional<pf::Bundle> bundle)
    : bundle_(bundle ? std::move(*bundle) : pf::Bundle::main()), screenAvailability_(&featureHasScreen) {
    loadMainMenuModel();
}

bool QVMainMenuDataSource::featureHasScreen(QVFeatureType type) {
    const auto shortName = type.shortName();
    return shortName && pf::ClassRegistry::find("QV" + *shortName + "ViewController") != nullptr;
}

void QVMainMenuDataSource::loadMainMenuModel() {
    QVMainMenuModel::registerClasses();
    // The pane ships with the application; a file that cannot be read (missing, edited by hand, cut
    // short) is said once, naming the file and the place, and the pane shows no features.
    const auto fail = [](const std::string& cause) {
        MVLogError("The features pane shows no features: %s", cause.c_str());
    };
    const auto path = bundle_.pathForResource("QVMainMenu", "json");
    if (!path) return fail("the file QVMainMenu.json is missing from " + bundle_.path().string());
    auto json = pf::Json::readFile(*path);
    if (!json.ok())
        return fail("the file " + path->string() + " cannot be read: " + qv_errorCauseDescription(json.error()));
    if (!json->isDictionary()) return fail("the file " + path->string() + " cannot be read: its root is not a dictionary");
    auto model = pf::JsonModelAdapter::modelFromJson<QVMainMenuModel>(*json);
    if (!model.ok())
        return fail("the file " + path->string() + " cannot be read: " + qv_errorCauseDescription(model.error()));
    model_ = std::move(model).value();
}

long QVMainMenuDataSource::numberOfCategories() const {
    return model_ ? long(model_->categories().size()) : 0;
}

std::shared_ptr<QVMainMenuCategory> QVMainMenuDataSource::categoryAtIndex(long section) const {
    if (section < 0 || section >= numberOfCategories()) return nullptr;
    return model_->categories()[std::size_t(section)];
}

long QVMainMenuDataSource::numberOfFeaturesInSection(long section) const {
    auto category = categoryAtIndex(section);
    return category ? long(category->features().size()) : 0;
}

long QVMainMenuDataSource::numberOfSections(pf::TableView&) {
    return numberOfCategories();
}

long QVMainMenuDataSource::numberOfRowsInSection(pf::TableView&, long section) {
    return numberOfFeaturesInSection(section);
}

std::shared_ptr<pf::TableViewCell> QVMainMenuDataSource::cellForRowAtIndexPath(pf::TableView& table,
                                                                               pf::IndexPath path) {
    auto cell =
        std::dynamic_pointer_cast<QVMainMenuCell>(table.dequeueReusableCell(kQVMainMenuCellReuseIdentifier, path));
    MVParameterAssert(cell, "[cell isKindOfClass:[QVMainMenuCell class]]");
    auto category = categoryAtIndex(path.section);
    auto feature = featureAtIndexPath(path);
    if (!category || !feature) return cell;
    cell->setTitle(feature->title());
    // The colour goes first: setting the icon name draws the icon in the current colour.
    cell->setIconColor(category->type() ? qv_colorForCategory(*category->type()) : std::nullopt);
    cell->setIconName(feature->iconName());
    cell->setDisabled(isFeatureDisabled(*feature));
    return cell;
}

std::shared_ptr<QVMainMenuCellView> QVMainMenuDataSource::viewForHeaderInSection(long section) const {
    auto view = QVMainMenuCellView::make();
    if (auto category = categoryAtIndex(section)) {
        view->setIconName(category->iconName());
        view->setTitle(category->title());
    }
    return view;
}

std::string QVMainMenuDataSource::nameForSection(long section) const {
    MVParameterAssert(section >= 0 && section < numberOfCategories(), "Section out of bounds");
    auto type = categoryAtIndex(section)->type();
    return type ? type->name().value_or(type->description()) : std::string();
}

std::shared_ptr<QVMainMenuFeature> QVMainMenuDataSource::featureAtIndexPath(pf::IndexPath path) const {
    auto category = categoryAtIndex(path.section);
    if (!category || path.item < 0 || path.item >= long(category->features().size())) return nullptr;
    return category->features()[std::size_t(path.item)];
}

std::optional<QVFeatureType> QVMainMenuDataSource::featureTypeForIndexPath(pf::IndexPath path) const {
    auto feature = featureAtIndexPath(path);
    return feature ? feature->type() : std::nullopt;
}

bool QVMainMenuDataSource::isFeatureDisabled(const QVMainMenuFeature& feature) const {
    if (feature.disabled()) return true;
    return feature.type() && screenAvailability_ && !screenAvailability_(*feature.type());
}

bool QVMainMenuDataSource::isItemDisabledAtIndexPath(pf::IndexPath path) const {
    auto feature = featureAtIndexPath(path);
    return feature && isFeatureDisabled(*feature);
}
