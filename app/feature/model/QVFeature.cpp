/*
 * Builds a screen's model from a property list and answers questions about its item tree. Loading
 * by name finds the path, loading by path reads the file, and featureFromDictionary then reads the
 * fields, checks the categories and only at the end links the tree back to the model. categories_
 * keeps the order of the file for walking and description, while keyToCategory_ serves key path
 * lookups; setCategories writes the two together. Titles are worked out on first read and kept.
 */
#include "app/feature/model/QVFeature.h"

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVFeatureReadContext.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/ClassRegistry.h"

void QVFeature::describe(pf::ClassDescription<QVFeature>& d) {
    d.field(
         "title", [](const QVFeature& f) { return f.title(); },
         [](QVFeature& f, std::string title) { f.setTitle(std::move(title)); })
        .field(
            "localizedTitle", [](const QVFeature& f) { return f.localizedTitle(); },
            [](QVFeature& f, std::string title) { f.setLocalizedTitle(std::move(title)); })
        .readOnlyField(
            "featureProcessorClass", [](const QVFeature& f) { return f.featureProcessorClassName(); },
            [](QVFeature& f, std::optional<std::string> name) { f.featureProcessorClassName_ = std::move(name); })
        .readOnlyField(
            "categories", [](const QVFeature& f) { return f.categories(); },
            [](QVFeature& f, std::vector<QVFeatureItemCollectionPtr> categories) {
                // Goes through setCategories rather than the member, so that keyToCategory_ is
                // rebuilt with the list.
                f.setCategories(std::move(categories));
            });
}

pf::Result<std::shared_ptr<QVFeature>> QVFeature::loadFeatureFromPlist(const std::filesystem::path& path) {
    MVParameterAssert(!path.empty());
    const std::string source = path.filename().string();
    auto file = pf::PropertyList::readFile(path);
    if (!file)
        return pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed,
                         MVStringWithFormat("Failed to load feature model from file %s, error: %s",
                                            path.string().c_str(), file.error().localizedDescription().c_str()));
    // An unreadable file gives QVErrorCodeLoadingFailed, while an error in the contents keeps its
    // own code, such as QVErrorCodeInvalidType, when the full path is added to its message.
    auto feature = featureFromDictionary(*file, source);
    if (!feature)
        return pf::Error(QVErrorDomain, feature.error().code(),
                         MVStringWithFormat("Failed to load feature model from file %s, error: %s",
                                            path.string().c_str(), feature.error().localizedDescription().c_str()));
    return feature;
}

pf::Result<std::shared_ptr<QVFeature>> QVFeature::loadFeatureNamed(std::string_view name) {
    auto path = pf::Bundle::main().pathForResource(name, "plist");
    if (!path)
        return pf::Error(QVErrorDomain, QVErrorCodeNotFound,
                         MVStringWithFormat("No feature model named %s in the bundle", std::string(name).c_str()));
    return loadFeatureFromPlist(*path);
}

pf::Result<std::shared_ptr<QVFeature>> QVFeature::featureFromDictionary(const pf::Value& dictionary,
                                                                        const std::string& source) {
    // Items, providers and the processor class are found by name in the class registry, so it has
    // to be filled before the first entry is read.
    QVFeatureRegisterClasses();
    QVFeatureReadContext context(source);
    const pf::Dictionary* entries = dictionary.asDictionary();
    if (!entries) return context.error(QVErrorCodeInvalidType, "The root of a feature model must be a dictionary");
    auto feature = std::make_shared<QVFeature>();
    // The callback answers true for an entry it has dealt with, false for one it leaves to
    // readFields, and an error to end the load.
    auto status =
        context.readFields(*feature, *entries, [&](const std::string& key, const pf::Value& value) -> pf::Result<bool> {
            if (key == "categories") {
                const pf::Array* list = value.asArray();
                if (!list) return context.error(QVErrorCodeInvalidType, "Categories are written as an array");
                std::vector<QVFeatureItemCollectionPtr> categories;
                for (std::size_t i = 0; i < list->size(); ++i) {
                    // While scope lives, the context carries the index, so an error in the third
                    // category is reported at [2].
                    QVFeatureReadContext::Scope scope(context, "[" + std::to_string(i) + "]");
                    auto item =
                        QVFeatureItem::itemFromDictionary((*list)[i], QVFeatureItemCollection::staticClass(), context);
                    if (!item) return item.error();
                    auto category = std::dynamic_pointer_cast<QVFeatureItemCollection>(*item);
                    if (!category)
                        return context.error(
                            QVErrorCodeInvalidType,
                            MVStringWithFormat("Category %s is of invalid type %s", (*item)->description().c_str(),
                                               (*item)->className().c_str()));
                    categories.push_back(std::move(category));
                }
                // This runs before setCategories, which asserts on a missing key; checked here, a
                // bad file gives an error instead of a failed assertion.
                if (auto valid = feature->validateCategories(categories, context); !valid) return valid.error();
                feature->setCategories(std::move(categories));
                return true;
            }
            if (key == "featureProcessorClass") {
                const std::string* name = value.asString();
                if (!name) return context.error(QVErrorCodeInvalidType, "A class is written by its name");
                // Only processor classes of the program are taken; any other name leaves no class.
                const pf::Class* cls = pf::ClassRegistry::find(*name);
                // An unknown or unsuitable class name costs only a warning: the model still loads,
                // and featureProcessorClass() returns null.
                if (cls && cls->isSubclassOf(MVImageProcessor::staticClass()))
                    feature->featureProcessorClassName_ = *name;
                else
                    MVLogWarning("%s: no processor class named %s", source.c_str(), name->c_str());
                return true;
            }
            return false;
        });
    if (!status) return status.error();
    // The key can be checked only after the whole dictionary has been read, since its entry may
    // come at any point.
    if (feature->key().empty()) return context.error(QVErrorCodeInvalidData, "Feature model must specify a key");
    // Linking comes last because setting the feature can wake observers: a presets provider then
    // builds its storage keys from the model's key, which must be in place.
    feature->attachCategories();
    return feature;
}

pf::Status QVFeature::validateCategories(const std::vector<QVFeatureItemCollectionPtr>& categories,
                                         const QVFeatureReadContext& context) const {
    // Stops at the first category without a key. Two categories with the same key pass;
    // setCategories settles those.
    for (const auto& category : categories) {
        if (category->key().empty())
            return context.error(QVErrorCodeInvalidType, MVStringWithFormat("Category %s is lacking a key property",
                                                                            category->description().c_str()));
    }
    return {};
}

void QVFeature::setCategories(std::vector<QVFeatureItemCollectionPtr> categories) {
    // The map is filled from the parameter before the list is moved into categories_. With two
    // categories keyed "Tools", both stay in categories_, but a key path reaches only the second.
    std::map<std::string, QVFeatureItemCollectionPtr, std::less<>> map;
    for (const auto& category : categories) {
        MVParameterAssert(category && !category->key().empty(), "Category must have a key");
        map[category->key()] = category;
    }
    changeValue("categories", [&] { categories_ = std::move(categories); });
    keyToCategory_ = std::move(map);
}

void QVFeature::attachCategories() {
    auto self = std::static_pointer_cast<QVFeature>(shared_from_this());
    for (const auto& category : categories_) category->setFeature(self);
}

QVFeatureItemPtr QVFeature::itemForKeyPath(std::string_view keyPath) const {
    // The components are views into keyPath, used only during this call. "Tools.Modes" gives
    // "Tools" and "Modes"; an empty path gives one empty component, which matches nothing because
    // setCategories requires keys.
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = keyPath.find('.', start);
        components.push_back(
            keyPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    auto found = keyToCategory_.find(components.front());
    if (found == keyToCategory_.end()) return nullptr;
    QVFeatureItemPtr current = found->second;
    for (std::size_t i = 1; i < components.size(); ++i) {
        // Only a collection can have a next component: a path that goes on past a plain item gives
        // null, not that item.
        auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(current);
        if (!collection) return nullptr;
        current = (*collection)[components[i]];
        if (!current) return nullptr;
    }
    return current;
}

void QVFeature::enumerateItemsWithBlock(const Block& block) const {
    MVParameterAssert(block);
    for (const auto& category : categories_) {
        // stop starts afresh for each category. A block that sets it on the category itself ends
        // the whole walk, not just that branch, and a true result from enumerateItemCollection
        // does the same from deeper down.
        bool stop = false;
        block(category, stop);
        if (stop) return;
        if (category->enumerateItemCollection(*category, block)) return;
    }
}

const pf::Class* QVFeature::featureProcessorClass() const {
    return featureProcessorClassName_ ? pf::ClassRegistry::find(*featureProcessorClassName_) : nullptr;
}

std::string QVFeature::title() const {
    // Stored on first read, so the key has to be set by then; a call before that would keep an
    // empty title.
    if (!title_) title_ = key();
    return *title_;
}

std::string QVFeature::localizedTitle() const {
    if (!localizedTitle_) localizedTitle_ = QVFeatureLocalizedTitle(title());
    return *localizedTitle_;
}

std::string QVFeature::description() const {
    std::string list = "(";
    // The separator goes before each category but the first: two give (a, b), none gives ().
    for (std::size_t i = 0; i < categories_.size(); ++i) list += (i ? ", " : "") + categories_[i]->description();
    list += ")";
    return MVStringWithFormat("<%s: %p, key: %s, categories: %s>", className().c_str(), static_cast<const void*>(this),
                              key().c_str(), list.c_str());
}
