/*
 * Joins two sources to fill the sharer strip: the collection of available kinds decides how many
 * cells there are and their order, and the sharer list supplies each cell's name, icon and enabled
 * state. A cell's position is turned into a kind first, and the kind is then looked up in the
 * list. Changes in the collection arrive through an observation and go on to the selector's
 * delegate as index paths in section 0. Instances are meant to come from the factory method, which
 * sets the collection before observing it.
 */
#include "app/export/sharers/QVSharersDataSource.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "app/export/sharers/QVAvailableSharerClassesCollection.h"
#include "app/export/sharers/QVSharerCell.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "platform/runtime/Injector.h"

void QVSharersDataSource::describe(pf::ClassDescription<QVSharersDataSource>& d) {
    d.inject("imageLoader", &QVSharersDataSource::imageLoader_);
}

std::shared_ptr<QVSharersDataSource> QVSharersDataSource::initWithAvailableSharerClassesCollection(
    std::shared_ptr<QVAvailableSharerClassesCollection> collection, std::shared_ptr<QVSharerViewModels> viewModels) {
    MVParameterAssert(collection, "availableSharerClassesCollection");
    MVParameterAssert(viewModels, "sharerViewModels");
    auto dataSource = std::make_shared<QVSharersDataSource>();
    if (auto injector = pf::Injector::defaultInjector()) injector->injectDependencies(*dataSource);
    // The fallback comes after injection so that it fills the loader only when the injector is
    // missing or gave none.
    if (!dataSource->imageLoader_) dataSource->imageLoader_ = std::make_shared<MVImageLoader>();
    dataSource->collection_ = std::move(collection);
    dataSource->viewModels_ = std::move(viewModels);
    // Comes last because it reads collection_, and it needs the object to be owned by a shared_ptr
    // already, as shared_from_this requires.
    dataSource->listenForAvailableSharerClassesChanges();
    return dataSource;
}

void QVSharersDataSource::listenForAvailableSharerClassesChanges() {
    // The block holds only a weak pointer, so the observation, itself a member of this object,
    // cannot keep its owner alive. A change that arrives after the owner is gone does nothing.
    std::weak_ptr<QVSharersDataSource> weakSelf = std::static_pointer_cast<QVSharersDataSource>(shared_from_this());
    observation_ = collection_->observe("availableSharerClasses", pf::ObservingOptions::New,
                                        [weakSelf](const pf::KeyValueChange& change) {
                                            if (auto self = weakSelf.lock()) self->sharersUpdated(change);
                                        });
}

void QVSharersDataSource::sharersUpdated(const pf::KeyValueChange& change) {
    const auto paths = indexSetToIndexPathsArray(change.indexes);
    // The delegate may be absent; the change is then dropped, and a later count still reads the
    // collection directly.
    auto target = delegate();
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Insertion:
            if (target) target->selectorViewDataSourceItemsInsertedAtIndexPaths(*this, paths);
            break;
        case pf::KeyValueChange::Kind::Removal:
            if (target) target->selectorViewDataSourceItemsDeletedAtIndexPaths(*this, paths);
            break;
        case pf::KeyValueChange::Kind::Replacement:
            if (target) target->selectorViewDataSourceItemsUpdatedAtIndexPaths(*this, paths);
            break;
        default:
            // Just the three kinds above can be passed on as item changes, so the collection must
            // report its changes in those forms.
            MVAssert(false, "Invalid notification sent from available sharers: %lu",
                     static_cast<unsigned long>(change.kind));
    }
}

std::size_t QVSharersDataSource::numberOfItemsInSection(long) {
    // An object made with the default constructor has no collection and shows no items.
    return collection_ ? collection_->availableSharerClasses().size() : 0;
}

std::vector<const pf::Class*> QVSharersDataSource::cellClassesForSelectorView() {
    return {&QVSharerCell::staticClass()};
}

const pf::Class& QVSharersDataSource::cellClassForIndexPath(pf::IndexPath) {
    return QVSharerCell::staticClass();
}

void QVSharersDataSource::prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) {
    // A cell of another class is left untouched.
    if (auto* sharerCell = dynamic_cast<QVSharerCell*>(&cell)) configureSharerCell(*sharerCell, path);
}

const QVSharerClass* QVSharersDataSource::sharerClassAtIndexPath(pf::IndexPath path) const {
    const auto& available = collection_->availableSharerClasses();
    // With three kinds available, items 0 to 2 pass, while 3 and -1 are rejected.
    MVParameterAssert(path.item >= 0 && static_cast<std::size_t>(path.item) < available.size(),
                      "indexPath.item < (NSInteger)self.availableSharerClassesCollection.availableSharerClasses.count");
    return available[static_cast<std::size_t>(path.item)];
}

std::optional<pf::IndexPath> QVSharersDataSource::indexPathForSharerClass(const QVSharerClass* sharerClass) const {
    const auto& available = collection_->availableSharerClasses();
    // Kinds are compared by address, so the caller must pass the same kind object that the
    // collection holds. This is the reverse of sharerClassAtIndexPath.
    for (std::size_t i = 0; i < available.size(); ++i)
        if (available[i] == sharerClass) return pf::IndexPath::make(static_cast<long>(i), 0);
    return std::nullopt;
}

std::shared_ptr<QVSharerViewModel> QVSharersDataSource::sharerViewModelForClass(const QVSharerClass* sharerClass) const {
    // If two entries name the same kind the first one wins, and its name and icon are used for
    // that kind's cell.
    for (const auto& model : viewModels_->models())
        if (model->sharerClass() == sharerClass) return model;
    return nullptr;
}

void QVSharersDataSource::reloadDataForSharerViewModels(const std::vector<std::shared_ptr<QVSharerViewModel>>& models) {
    std::vector<pf::IndexPath> paths;
    for (const auto& model : models) {
        auto path = indexPathForSharerClass(model->sharerClass());
        // An entry can be in the list while its kind is unavailable on the device, so the path is
        // checked before it is read.
        MVParameterAssert(path.has_value(), "The sharer of %s is not available", model->name().c_str());
        paths.push_back(*path);
    }
    // The paths are gathered first so that the selector receives one update for the whole batch.
    if (auto target = delegate()) target->selectorViewDataSourceItemsUpdatedAtIndexPaths(*this, paths);
}

std::vector<pf::IndexPath> QVSharersDataSource::indexSetToIndexPathsArray(const pf::IndexSet& indexes) {
    std::vector<pf::IndexPath> paths;
    // Indexes 1 and 3 become items 1 and 3 of section 0, the strip's single section.
    for (std::size_t index : indexes) paths.push_back(pf::IndexPath::make(static_cast<long>(index), 0));
    return paths;
}

void QVSharersDataSource::configureSharerCell(QVSharerCell& cell, pf::IndexPath path) {
    // The path counts available kinds, not list entries. If the list holds A, B and C and B is
    // unavailable, item 1 is C, so indexing the list directly would draw B.
    auto model = sharerViewModelForClass(sharerClassAtIndexPath(path));
    if (!model) return;
    cell.setSharerName(model->name());
    // Without a loader the icon is null, which makes the cell clear both of its tinted images.
    cell.setSharerIcon(imageLoader_ ? imageLoader_->imageNamed(model->iconName()) : nullptr);
    cell.setEnabled(model->enabled());
}
