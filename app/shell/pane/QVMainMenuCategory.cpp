/*
 * Localizes a section's title in its setter, which the class description also uses for writes.
 */
#include "app/shell/pane/QVMainMenuCategory.h"

#include "MVKit/MVTransformers.h"

void QVMainMenuCategory::setTitle(std::optional<std::string> title) {
    // title() therefore returns the localized text, not the one passed in; nullopt stays nullopt.
    if (title) title = qv_mainMenuLocalizedFeatureText(*title);
    changeValue("title", [&] { title_ = std::move(title); });
}

void QVMainMenuCategory::describe(pf::ClassDescription<QVMainMenuCategory>& d) {
    d.field(
         "title", [](const QVMainMenuCategory& c) { return c.title(); },
         [](QVMainMenuCategory& c, std::optional<std::string> title) { c.setTitle(std::move(title)); })
        .jsonTransformer("type", MVTransformers::MVEnumTransformerForClass<QVCategory>());
}
