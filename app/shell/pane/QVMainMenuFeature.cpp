#include "app/shell/pane/QVMainMenuFeature.h"

#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

std::string qv_mainMenuLocalizedFeatureText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->featuresTable() : nullptr;
    return table ? (*table)[key] : key;
}

void QVMainMenuFeature::setTitle(std::optional<std::string> title) {
    if (title) title = qv_mainMenuLocalizedFeatureText(*title);
    changeValue("title", [&] { title_ = std::move(title); });
}

void QVMainMenuFeature::describe(pf::ClassDescription<QVMainMenuFeature>& d) {
    d.field(
         "title", [](const QVMainMenuFeature& f) { return f.title(); },
         [](QVMainMenuFeature& f, std::optional<std::string> title) { f.setTitle(std::move(title)); })
        .jsonTransformer("type", MVTransformers::MVEnumTransformerForClass<QVFeatureType>());
}
