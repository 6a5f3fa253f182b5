/*
 * Turns a row's target name into the next menu screen, and sets the look of navigation and
 * category rows by screen height. The target name serves twice: with "Model" appended it selects
 * the model class, and alone it names the menu file. Opening a target resolves the class, loads
 * the file, validates the model and only then makes the view controller; the first failure is
 * returned as an error. Whether a row is enabled follows from whether it has a target.
 */
#include "app/menu/model/QVMenuNavigationItem.h"

#include <cmath>
#include <exception>

#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/model/QVMenuModel.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"

namespace {

// The entry of a table keyed by screen height whose key is nearest to the main screen's height.
double qvMenuNearestForHeight(std::initializer_list<std::pair<double, double>> table) {
    auto screen = pf::Screen::mainScreen();
    const double height = screen ? screen->boundsSize().height : 0;
    // The table needs at least one entry, because the first is read unconditionally. On a tie the
    // earlier entry wins: with keys 736 and 1024, a height of 880 takes the first.
    double best = table.begin()->second, distance = INFINITY;
    for (const auto& [key, value] : table)
        if (std::abs(key - height) < distance) {
            distance = std::abs(key - height);
            best = value;
        }
    return best;
}

}  // namespace

QVMenuNavigationItem::QVMenuNavigationItem() {
    // Replaces the base text size; a 1366-point screen is nearest to 1024 here and gets 18, not
    // the base's 19.
    setFontSize(qvMenuNearestForHeight({{736, 17}, {1024, 18}}));
    setEnabled(false);
    // The loader is fetched once, when the row is made; without an injector it stays unset and
    // targetViewController uses a default one.
    if (auto injector = pf::Injector::defaultInjector()) modelLoader_ = injector->get<QVMTLLoader>();
}

void QVMenuNavigationItem::setTitle(const std::optional<std::string>& key) {
    std::optional<std::string> localized;
    if (key) localized = qv_menuLocalizedString(*key);
    changeValue("title", [&] { title_ = std::move(localized); });
}

void QVMenuNavigationItem::setTarget(const std::optional<std::string>& target) {
    changeValue("target", [&] { target_ = target; });
    setEnabled(target_.has_value());
}

pf::Status QVMenuNavigationItem::didLoad() {
    // Runs after the file's values are in, so the target decides even if the file sets "enabled"
    // itself.
    setEnabled(target_.has_value());
    return {};
}

pf::Result<const pf::Class*> QVMenuNavigationItem::targetModelClass() const {
    if (!target_) return &QVMenuModel::staticClass();
    // Target "QVSound" looks for a class "QVSoundModel". If none is registered the plain
    // QVMenuModel is used, so a screen without behaviour of its own needs only a menu file; a
    // registered class of another kind is an error.
    const pf::Class* candidate = pf::ClassRegistry::find(*target_ + "Model");
    if (!candidate) return &QVMenuModel::staticClass();
    if (!candidate->isSubclassOf(QVMenuModel::staticClass()))
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                         "Custom object class " + candidate->name() + " (for target: " + *target_ +
                             "), must be a subclass of QVMenuModel");
    return candidate;
}

pf::Result<std::shared_ptr<QVMenuViewController>> QVMenuNavigationItem::targetViewController() const {
    // No target is a success holding a null pointer, so callers must check the pointer as well as
    // the status.
    if (!target_) return std::shared_ptr<QVMenuViewController>();
    auto modelClass = targetModelClass();
    if (!modelClass) return modelClass.error();
    const QVMTLLoader loader = modelLoader_ ? *modelLoader_ : QVMTLLoader();
    // A menu file that cannot be read leaves the menu as it is; the press only reports it.
    auto loaded = QVMenuModel::modelNamed(loader, *target_, **modelClass);
    if (!loaded) return loaded.error();
    auto model = std::move(loaded).value();
    if (!model) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The menu file " + *target_ + " gave no model");
    // Validation comes before the controller is made, and its message gains the file name so that
    // the report shows which menu failed.
    if (pf::Status valid = QVMenuViewController::validateModel(model); !valid)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         valid.error().localizedDescription() + " (menu file " + *target_ + ")");
    return QVMenuViewController::make(model);
}

void QVMenuNavigationItem::describe(pf::ClassDescription<QVMenuNavigationItem>& d) {
    d.field(
         "title", [](const QVMenuNavigationItem& item) { return item.title(); },
         [](QVMenuNavigationItem& item, std::optional<std::string> key) { item.setTitle(key); })
        .field(
            "target", [](const QVMenuNavigationItem& item) { return item.target(); },
            [](QVMenuNavigationItem& item, std::optional<std::string> target) { item.setTarget(target); });
    d.jsonTransformer("arrowMode", MVTransformers::MVEnumTransformerForClass<QVMenuNavigationArrowMode>());
}

QVMenuCategoryItem::QVMenuCategoryItem() {
    // Heights of 568 and 736 share one value, so a 667-point screen gets 50 whichever is nearer; a
    // 480-point screen gets 40, and a 1366-point screen takes the 1024 entry, 65.
    setHeight(qvMenuNearestForHeight({{480, 40}, {568, 50}, {736, 50}, {1024, 65}}));
    setFont(QVQuarvelMenuFont(QVQuarvelMenuFontLightItalic));
    setFontSize(qvMenuNearestForHeight({{736, 17}, {1024, 20}}));
    setForegroundColor(qv_quarvelMenuCategoryTextColor());
}
