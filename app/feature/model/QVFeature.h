#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature/collections/QVCategory.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Model.h"

// The model of one screen, read from a property list of the bundle ("QVMainFeature", or
// "QV<feature>FeatureModel"): its key and titles, its processor class, menu category and help
// document, the switches the screen reads while it builds itself, and its categories, the top
// collections of the item tree. Items find their model through their weak `feature`.
//
// Loading checks the whole file: a category that is not a collection or has no key, a class name
// outside the registered item and provider classes, an unknown enumeration field or a value of the
// wrong kind is an error that names the file and the place in it.
class QVFeature : public pf::Model {
    PF_CLASS(QVFeature, pf::Model)
public:
    PF_READONLY_PROPERTY(std::optional<QVCategory>, featureCategory, FeatureCategory)
    PF_READONLY_PROPERTY(std::string, key, Key)
    PF_READONLY_PROPERTY(std::optional<std::string>, helpDocumentName, HelpDocumentName)
    PF_READONLY_PROPERTY(bool, hasMaskMode, HasMaskMode, false)
    PF_READONLY_PROPERTY(bool, hasBrushControls, HasBrushControls, false)
    PF_READONLY_PROPERTY(bool, hasBrushControlOverlay, HasBrushControlOverlay, false)
    PF_READONLY_PROPERTY(bool, hasColorPicker, HasColorPicker, false)
    PF_READONLY_PROPERTY(bool, hasFlatten, HasFlatten, false)
    PF_READONLY_PROPERTY(bool, showsFlattenOnFirstChange, ShowsFlattenOnFirstChange, false)
    PF_READONLY_PROPERTY(bool, hasUndoFunctionality, HasUndoFunctionality, false)
    PF_READONLY_PROPERTY(bool, hasObjectInteraction, HasObjectInteraction, false)
    PF_READONLY_PROPERTY(bool, toggleTrashUponSelection, ToggleTrashUponSelection, false)
    PF_READONLY_PROPERTY(bool, selectAddedObjects, SelectAddedObjects, false)

    using Block = QVFeatureItemCollection::Block;

    // The model in the property list at `path`, or an error naming the file and the entry that
    // failed.
    static pf::Result<std::shared_ptr<QVFeature>> loadFeatureFromPlist(const std::filesystem::path& path);
    // The bundle's property list of that name ("QVMainFeature", "QVCropFeatureModel").
    static pf::Result<std::shared_ptr<QVFeature>> loadFeatureNamed(std::string_view name);
    // A model from the root dictionary of such a file; `source` names it in errors.
    static pf::Result<std::shared_ptr<QVFeature>> featureFromDictionary(const pf::Value& dictionary,
                                                                        const std::string& source);

    // The item (or category) at a key path such as "Tools.Modes"; null when there is none.
    QVFeatureItemPtr itemForKeyPath(std::string_view keyPath) const;
    QVFeatureItemPtr operator[](std::string_view keyPath) const { return itemForKeyPath(keyPath); }
    // Every category and every item below it, depth first, each collection before its items.
    void enumerateItemsWithBlock(const Block& block) const;

    const std::vector<QVFeatureItemCollectionPtr>& categories() const { return categories_; }
    // Stores the categories and rebuilds the key map (the later of two equal keys wins); every
    // category must have a key.
    void setCategories(std::vector<QVFeatureItemCollectionPtr> categories);
    // Makes this model the feature of every category and, through them, of every item.
    void attachCategories();
    const std::map<std::string, QVFeatureItemCollectionPtr, std::less<>>& keyToCategory() const {
        return keyToCategory_;
    }

    // The registered processor class the file names; null when it names none (or an unknown class).
    const pf::Class* featureProcessorClass() const;
    const std::optional<std::string>& featureProcessorClassName() const { return featureProcessorClassName_; }

    // The stored title, else the key; the stored localized title, else the title's entry in
    // "LocalizableFeatures" (the title itself when missing). Both are stored on first read.
    std::string title() const;
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::string localizedTitle() const;
    void setLocalizedTitle(std::optional<std::string> title) { localizedTitle_ = std::move(title); }

    std::string description() const override;

    static void describe(pf::ClassDescription<QVFeature>& d);

private:
    pf::Status validateCategories(const std::vector<QVFeatureItemCollectionPtr>& categories,
                                  const QVFeatureReadContext& context) const;

    std::vector<QVFeatureItemCollectionPtr> categories_;
    std::map<std::string, QVFeatureItemCollectionPtr, std::less<>> keyToCategory_;
    std::optional<std::string> featureProcessorClassName_;
    mutable std::optional<std::string> title_;
    mutable std::optional<std::string> localizedTitle_;
};
