#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Observation.h"

class MVImageLoader;
class QVAvailableSharerClassesCollection;
class QVSharerCell;
class QVSharerViewModel;
class QVSharerViewModels;
struct QVSharerClass;

// The sharer strip's content: one cell per available sharer kind, in one section, drawn from the
// kind's entry of the sharer list. Each insertion or removal of the available kinds reaches the
// selector at once as an animated item change. Main thread only.
class QVSharersDataSource : public pf::Object, public QVSelectorViewDataSource {
    PF_CLASS(QVSharersDataSource, pf::Object)
public:
    static std::shared_ptr<QVSharersDataSource> initWithAvailableSharerClassesCollection(
        std::shared_ptr<QVAvailableSharerClassesCollection> collection, std::shared_ptr<QVSharerViewModels> viewModels);
    QVSharersDataSource() = default;

    const std::shared_ptr<QVAvailableSharerClassesCollection>& availableSharerClassesCollection() const {
        return collection_;
    }
    const std::shared_ptr<QVSharerViewModels>& sharerViewModels() const { return viewModels_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    void setImageLoader(std::shared_ptr<MVImageLoader> loader) { imageLoader_ = std::move(loader); }

    std::size_t numberOfSections() override { return 1; }
    std::size_t numberOfItemsInSection(long section) override;
    std::vector<const pf::Class*> cellClassesForSelectorView() override;
    const pf::Class& cellClassForIndexPath(pf::IndexPath path) override;
    void prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) override;

    // The item must be one of the available kinds (invalid argument).
    const QVSharerClass* sharerClassAtIndexPath(pf::IndexPath path) const;
    // None when the kind is not available.
    std::optional<pf::IndexPath> indexPathForSharerClass(const QVSharerClass* sharerClass) const;
    std::shared_ptr<QVSharerViewModel> sharerViewModelForClass(const QVSharerClass* sharerClass) const;
    // Refreshes the cells of these entries, whose kinds must be available.
    void reloadDataForSharerViewModels(const std::vector<std::shared_ptr<QVSharerViewModel>>& models);
    static std::vector<pf::IndexPath> indexSetToIndexPathsArray(const pf::IndexSet& indexes);

    void configureSharerCell(QVSharerCell& cell, pf::IndexPath path);
    void sharersUpdated(const pf::KeyValueChange& change);

    static void describe(pf::ClassDescription<QVSharersDataSource>& d);

private:
    void listenForAvailableSharerClassesChanges();

    std::shared_ptr<QVAvailableSharerClassesCollection> collection_;
    std::shared_ptr<QVSharerViewModels> viewModels_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    pf::Observation observation_;
};
