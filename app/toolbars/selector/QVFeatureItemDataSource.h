#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "app/toolbars/selector/QVFeatureDataSource.h"
#include "platform/foundation/IndexSet.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Observation.h"

class QVFeatureItemCollection;
class QVFeatureItemMultiCollection;
class QVItemCell;
class QVOptionCell;
class QVValueCell;
class QVPhotoCell;
class QVPresetCell;
class QVColorCell;
class QVLargeImageCell;

// Feeds a selector from a feature's model: one section per item collection, one cell per item of
// it. A multi-collection (the presets and photos categories) gives one section per collection it
// holds, each with a header; its owner may hide and show single sections, which stay sections but
// show neither items nor header. Every change of a collection's items, or of the multi-collection's
// list of collections, reaches the selector as a change report. Main thread only.
class QVFeatureItemDataSource : public QVFeatureDataSource {
public:
    using Collections = std::vector<std::shared_ptr<QVFeatureItemCollection>>;

    // Over a multi-collection: its sections; over any other collection: that one section.
    static std::shared_ptr<QVFeatureItemDataSource> dataSourceForCollection(
        const std::shared_ptr<QVFeatureItemCollection>& collection);
    static std::shared_ptr<QVFeatureItemDataSource> withMultiCollection(
        const std::shared_ptr<QVFeatureItemMultiCollection>& multiCollection);
    // The array must be given (nullptr fails) and hold plain item collections only.
    static std::shared_ptr<QVFeatureItemDataSource> withItemCollections(const Collections* collections);
    static std::shared_ptr<QVFeatureItemDataSource> withItemCollections(const Collections& collections) {
        return withItemCollections(&collections);
    }
    static void validateCollections(const Collections* collections);

    const std::shared_ptr<QVFeatureItemMultiCollection>& multiCollection() const { return multiCollection_; }
    const Collections& itemCollections() const { return itemCollections_; }
    // Moves the observations of "items" from the old collections to the new ones. Hidden
    // collections that are still shown keep their hidden state at their new sections; those no
    // longer shown are forgotten.
    void setItemCollections(Collections collections);
    // The sections of the hidden collections, where those stand now.
    const pf::IndexSet& hiddenSections() const { return hiddenSections_; }

    // Which cell shows an item: by its class first, else by its container's appearance.
    static const pf::Class& cellClassForItem(const QVFeatureItem& item);
    static const pf::Class& cellClassForItemCollection(const QVFeatureItemCollection* collection);

    // QVSelectorViewDataSource
    std::size_t numberOfSections() override;
    std::size_t numberOfItemsInSection(long section) override;
    std::vector<const pf::Class*> cellClassesForSelectorView() override;
    const pf::Class& cellClassForIndexPath(pf::IndexPath path) override;
    void prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) override;
    const pf::Class* sectionHeaderClassForSelectorView() override;
    bool implementsPrepareSectionHeaderForDisplay() const override { return true; }
    void prepareSectionHeaderForDisplay(pf::CollectionReusableView& header, long section) override;
    std::optional<bool> shouldDisplayHeaderForSection(long section) override;

    // QVFeatureDataSource
    QVFeatureItemPtr itemAtIndexPath(pf::IndexPath path) override;
    std::optional<pf::IndexPath> indexPathForItem(const QVFeatureItemPtr& item) override;
    void enumerateItemsWithBlock(const ItemBlock& block) override;
    void hideItemCollectionSection(const std::shared_ptr<QVFeatureItemCollection>& collection) override;
    void showItemCollectionSection(const std::shared_ptr<QVFeatureItemCollection>& collection) override;

    // Reports of the model, as its observations deliver them.
    void sectionsUpdated(const pf::KeyValueChange& change);
    void itemsUpdated(const QVFeatureItemCollection& target, const pf::KeyValueChange& change);
    // The section whose collection holds exactly these items, none when there is none.
    std::optional<std::size_t> collectionWithItemsArray(const std::vector<QVFeatureItemPtr>& items) const;
    static std::vector<pf::IndexPath> indexSetToIndexPathsArrayAtSection(const pf::IndexSet& indexes, long section);

    void configureOptionCell(QVOptionCell& cell, const QVFeatureItemPtr& item);
    void configureValueCell(QVValueCell& cell, const QVFeatureItemPtr& item);
    void configurePhotoCell(QVPhotoCell& cell, const QVFeatureItemPtr& item);
    void configurePresetCell(QVPresetCell& cell, const QVFeatureItemPtr& item);
    void configureColorItemCell(QVColorCell& cell, const QVFeatureItemPtr& item);
    void configureThumbnailCell(QVLargeImageCell& cell, const QVFeatureItemPtr& item);

private:
    void setupWithMultiCollection(const std::shared_ptr<QVFeatureItemMultiCollection>& multiCollection);
    void observeCollection(const std::shared_ptr<QVFeatureItemCollection>& collection);
    std::optional<std::size_t> sectionOfCollectionInMultiCollection(const QVFeatureItemCollection* collection) const;
    std::optional<std::size_t> sectionOfCollection(const QVFeatureItemCollection* collection) const;
    void setCollectionHidden(const std::shared_ptr<QVFeatureItemCollection>& collection, bool hidden);
    void updateHiddenSections();

    std::shared_ptr<QVFeatureItemMultiCollection> multiCollection_;
    Collections itemCollections_;
    // Hidden state belongs to the collection, not to its position: the multi-collection may
    // insert, remove or move sections in front of a hidden one.
    std::vector<std::shared_ptr<QVFeatureItemCollection>> hiddenCollections_;
    pf::IndexSet hiddenSections_;
    // Handles end the observations with the data source.
    std::vector<pf::Observation> collectionObservations_;
    pf::Observation multiCollectionObservation_;
};
