/*
 * Checks the photo grid in two layers: the data source, which turns collections into sections and
 * reports changes, and the view controller, which loads providers and handles taps and selection.
 * GridTestAlbum publishes changes by key, the data source translates them into index paths, and
 * GridModel applies those reports to its own copy, which must then equal a full reload. The
 * controller tests show a real window on a manual clock, send touches to it and read the events
 * kept by GridRecorder. The device profile, the default injector and the log target are shared by
 * the whole process, so the fixture saves, restores or clears them around its tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <random>
#include <string>
#include <vector>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/collections/QVFileAssetCollection.h"
#include "app/library/drawer/QVAlbumCell.h"
#include "app/library/drawer/QVPhotoCell.h"
#include "app/library/drawer/QVPhotosHeaderView.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/CollectionViewLayout.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace photos_grid_tests {

using pf::IndexPath;

// An album whose photos and album entries change by indexed insertion, removal and replacement,
// or by setting the whole list, as the library's collections publish them.
class GridTestAlbum : public pf::Object, public QVAssetCollection {
    PF_CLASS(GridTestAlbum, pf::Object)
public:
    static std::shared_ptr<GridTestAlbum> make(std::string name, pf::Array assets = {}, pf::Array subcollections = {}) {
        auto album = std::make_shared<GridTestAlbum>();
        album->name_ = std::move(name);
        album->assets_ = std::move(assets);
        album->subcollections_ = std::move(subcollections);
        return album;
    }
    // Publishes both lists under the same key strings that the change methods below pass on and
    // that list() compares.
    static void describe(pf::ClassDescription<GridTestAlbum>& d) {
        d.property("assets", &GridTestAlbum::assets).property("subcollections", &GridTestAlbum::subcollections);
    }
    std::string name() const override { return name_; }
    pf::Value collectionIdentifier() const override { return pf::Value(name_); }
    pf::Array subcollections() const override { return subcollections_; }
    pf::Array assets() const override { return assets_; }

    // `values` in the order of the ascending indexes.
    void insert(const char* key, const pf::IndexSet& indexes, const pf::Array& values) {
        // Going through the indexes in ascending order makes each one a final position. With A, B
        // and the indexes 0 and 2 for X, Y: X goes in at 0 to give X, A, B, then Y at 2 to give X,
        // A, Y, B.
        changeArray(key, pf::KeyValueChange::Kind::Insertion, indexes, [&] {
            std::size_t k = 0;
            for (std::size_t at : indexes) list(key).insert(list(key).begin() + std::ptrdiff_t(at), values[k++]);
        });
    }
    void remove(const char* key, const pf::IndexSet& indexes) {
        changeArray(key, pf::KeyValueChange::Kind::Removal, indexes, [&] {
            // Erases from the highest index down, so that the lower ones still point at the right
            // entries. Removing 0 and 1 from A, B, C drops B first, then A, and leaves C.
            const auto all = indexes.indexes();
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                list(key).erase(list(key).begin() + std::ptrdiff_t(*it));
        });
    }
    void replace(const char* key, const pf::IndexSet& indexes, const pf::Array& values) {
        // The list keeps its length, so the positions are the same before and after and the order
        // of the writes does not matter.
        changeArray(key, pf::KeyValueChange::Kind::Replacement, indexes, [&] {
            std::size_t k = 0;
            for (std::size_t at : indexes) list(key)[at] = values[k++];
        });
    }
    // Announces a change of the whole value without indexes, which is why the data source can
    // answer with nothing finer than a section reload.
    void set(const char* key, pf::Array values) {
        changeValue(key, [&] { list(key) = std::move(values); });
    }

private:
    // A key other than "assets" selects the album entries; there is no check for a misspelt one.
    pf::Array& list(const char* key) { return std::string(key) == "assets" ? assets_ : subcollections_; }

    std::string name_;
    pf::Array assets_, subcollections_;
};

// Applies the reports as a collection view would: deletions at pre-change positions, then
// insertions at post-change positions, reading the inserted and updated items from the source.
class GridModel : public QVSelectorViewDataSourceDelegate {
public:
    // Fills itself at once, because the reports describe differences and need the state before the
    // change to work on. The source is held by reference and has to outlive the model.
    explicit GridModel(QVPhotosDataSource& source) : source(source) { reloadAll(); }

    // Rebuilds the copy from the source alone. The tests save the copy they patched from reports
    // before calling this, then compare the two.
    void reloadAll() {
        sections.clear();
        for (std::size_t s = 0; s < source.numberOfSections(); ++s) reloadSection(s);
    }
    void reloadSection(std::size_t s) {
        // Grows the list when the section is new to the model but never shrinks it; reloadAll()
        // clears it first for that reason.
        sections.resize(std::max(sections.size(), s + 1));
        sections[s].clear();
        for (std::size_t i = 0; i < source.numberOfItemsInSection(long(s)); ++i)
            sections[s].push_back(source.itemForIndexPath(IndexPath::make(long(i), long(s))));
    }

    void selectorViewDataSourceContentReplaced(QVSelectorViewDataSource&) override {
        reports.push_back("replaced");
        reloadAll();
    }
    // Inserted and deleted sections are just noted and the copy stays as it was. The data source
    // tests below change the contents of collections, not their number.
    void selectorViewDataSourceSectionsInserted(QVSelectorViewDataSource&, const pf::IndexSet&) override {
        reports.push_back("sections inserted");
    }
    void selectorViewDataSourceSectionsDeleted(QVSelectorViewDataSource&, const pf::IndexSet&) override {
        reports.push_back("sections deleted");
    }
    void selectorViewDataSourceSectionsUpdated(QVSelectorViewDataSource&, const pf::IndexSet& set) override {
        // Writes the section numbers behind the word, so a change of section 1 reads "reload 1".
        std::string text = "reload";
        for (std::size_t s : set) {
            text += " " + std::to_string(s);
            reloadSection(s);
        }
        reports.push_back(text);
    }
    void selectorViewDataSourceItemsInsertedAtIndexPaths(QVSelectorViewDataSource&,
                                                         const std::vector<IndexPath>& paths) override {
        reports.push_back("insert" + describe(paths));
        // Inserted paths are positions after the change, so they go in from the lowest up. Taken
        // the other way round, a later insertion would push an earlier one off its place.
        for (const IndexPath& p : sorted(paths))
            sections[std::size_t(p.section)].insert(sections[std::size_t(p.section)].begin() + p.item,
                                                    source.itemForIndexPath(p));
    }
    void selectorViewDataSourceItemsDeletedAtIndexPaths(QVSelectorViewDataSource&,
                                                        const std::vector<IndexPath>& paths) override {
        reports.push_back("delete" + describe(paths));
        // Deleted paths are positions before the change, so they are erased from the highest down.
        // The item is not read from the source, which has already dropped it.
        auto order = sorted(paths);
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            sections[std::size_t(it->section)].erase(sections[std::size_t(it->section)].begin() + it->item);
    }
    void selectorViewDataSourceItemsUpdatedAtIndexPaths(QVSelectorViewDataSource&,
                                                        const std::vector<IndexPath>& paths) override {
        // The text keeps the order in which the paths were reported, because the tests compare it
        // literally; sorting happens on a copy.
        reports.push_back("update" + describe(paths));
        for (const IndexPath& p : paths)
            sections[std::size_t(p.section)][std::size_t(p.item)] = source.itemForIndexPath(p);
    }

    static std::vector<IndexPath> sorted(std::vector<IndexPath> paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // Puts a space in front of each path, so that "insert" plus the result reads "insert (1, 0)",
    // and no paths give an empty text.
    static std::string describe(const std::vector<IndexPath>& paths) {
        std::string text;
        for (const IndexPath& p : paths) text += " " + p.description();
        return text;
    }

    QVPhotosDataSource& source;
    std::vector<std::vector<std::shared_ptr<pf::Object>>> sections;
    std::vector<std::string> reports;
};

// Gives "?" for null, for an object that is not a file asset and for one without a path, so a
// comparison fails with readable text instead of crashing.
std::string nameOf(const std::shared_ptr<pf::Object>& asset) {
    auto file = std::dynamic_pointer_cast<QVFileAsset>(asset);
    auto path = file && file->filePath() ? file->filePath()->path() : std::nullopt;
    return path ? std::filesystem::path(*path).filename().string() : "?";
}

// Log lines at warning level and above, for the whole run; each test clears them.
class GridLogLines : public MVLoggerTarget {
public:
    // The initializer runs once per process, so the target is registered a single time however
    // many tests ask for it. The static pointer keeps it alive until the process ends.
    static GridLogLines& shared() {
        static const std::shared_ptr<GridLogLines> target = [] {
            auto made = std::make_shared<GridLogLines>();
            MVLogger::sharedLogger().registerTarget(made);
            return made;
        }();
        return *target;
    }
    // Lines may be logged on other threads while a test searches them, so the three methods that
    // touch the list take the lock.
    void outputString(const std::string& line) override {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    bool contains(const std::string& text) {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    void clear() {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Returns the same opaque white square of 20 x 20 pixels for any name, so the tests do not depend
// on icon resources. The result is null if the image cannot be made.
class IconLoader : public MVImageLoader {
public:
    std::shared_ptr<pf::Image> imageNamed(const std::string&) const override {
        auto icon = pf::Image::withMat(cv::Mat(20, 20, CV_8UC4, cv::Scalar(255, 255, 255, 255)), 1);
        return icon.ok() ? *icon : nullptr;
    }
};

class GridModule : public pf::InjectorModule {
public:
    void configure() override {
        // The cast gives bind() a pointer of exactly the interface type under which the loader
        // will be looked up.
        bind<MVImageLoader>(std::static_pointer_cast<MVImageLoader>(std::make_shared<IconLoader>()));
    }
};

// A provider that answers from another thread, after the grid asked, with failure.
class GridFailingProvider : public pf::Object, public QVAssetCollectionProvider {
    PF_CLASS(GridFailingProvider, pf::Object)
public:
    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock,
                                                           QVAssetCollectionFailureBlock failure) override {
        // The block is captured by value, so it stays valid after this call has returned. It runs
        // on a global queue, which makes the grid deal with an answer from off the main thread.
        pf::DispatchQueue::global()->async([failure] { failure(pf::Error("QVErrorDomain", 11)); });
        return nullptr;
    }
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock,
                                                       QVAssetCollectionFailureBlock) override {
        // Neither block is called here, so metadata from this provider never arrives.
        return nullptr;
    }
    std::string name() const override { return "No access"; }
};

// Turns the delegate calls into short texts in order of arrival. Tests can then compare a whole
// sequence, or look at the last entry after a tap.
class GridRecorder : public QVPhotosViewControllerDelegate {
public:
    void photosViewControllerDidSelectAsset(QVPhotosViewController&, const std::shared_ptr<pf::Object>& a) override {
        events.push_back("select " + nameOf(a));
    }
    void photosViewControllerDidDeselectAsset(QVPhotosViewController&, const std::shared_ptr<pf::Object>& a) override {
        events.push_back("deselect " + nameOf(a));
    }
    void photosViewControllerDidSelectAssetCollectionProvider(QVPhotosViewController&,
                                                              const std::shared_ptr<pf::Object>& p) override {
        events.push_back("album " + std::dynamic_pointer_cast<QVAssetCollectionProvider>(p)->name());
    }
    void photosViewControllerWillShowPhotos(QVPhotosViewController&) override { events.push_back("will show"); }
    void photosViewControllerDidLoadAssetCollection(QVPhotosViewController&) override { events.push_back("loaded"); }
    std::vector<std::string> events;
};

// A phone of 375 x 667 points at scale 2 on the manual clock; a library folder with copies of the
// fixture photographs plus names for photos that only the grid's bookkeeping sees.
class PhotosGridTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // The current profile is copied before it is replaced, so that TearDown can put it back.
        saved = *pf::DeviceProfile::current();
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = {375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
        // Takes effect before the window is created, so that all views of the test are built for
        // this phone.
        pf::DeviceProfile::setCurrent(p);
        window = pf::Window::make(pf::Screen::mainScreen());
        window->makeKeyAndVisible();
        touches = std::make_unique<pf::TouchSynthesizer>(window);
        // The module has to be in the injector before the injector becomes the default one, or
        // icon lookups could run without a loader.
        injector->addModule(std::make_shared<GridModule>());
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
        // These three names are real files. Others used below, such as A.jpg, are paths without a
        // file, which is enough for order, counts and selection.
        for (const char* name : {"fruits.jpg", "building.jpg", "leuvenA.jpg"})
            std::filesystem::copy_file(qvtest::fixturePath(std::string("photos/") + name), library.path() / name);
        GridLogLines::shared().clear();
    }
    // The controller and the window go first, while the injector and the profile they worked under
    // are still in place. Those two are restored at the end.
    void TearDown() override {
        qvtest::UITest::TearDown();
        controller.reset();
        window.reset();
        pf::Injector::setDefaultInjector(previousInjector);
        pf::DeviceProfile::setCurrent(saved);
    }
    // Makes the asset from its path on every call, so two calls with one name stand for the same
    // photo without the test keeping the first object.
    std::shared_ptr<pf::Object> photo(const std::string& name) {
        return QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath((library.path() / name).string()));
    }
    // Keeps the order of the names, which is the album's own order. The grid shows it reversed, so
    // the last name here comes out on top.
    pf::Array photos(const std::vector<std::string>& names) {
        pf::Array values;
        for (const auto& n : names) values.emplace_back(photo(n));
        return values;
    }
    static std::shared_ptr<pf::Object> providerOf(std::shared_ptr<pf::Object> collection) {
        return QVBasicAssetCollectionProvider::providerWithAssetCollection(std::move(collection));
    }
    // The grid as the window's root, 375 x 573 points, loaded.
    void show(std::vector<std::shared_ptr<pf::Object>> providers) {
        // Loading starts with the view, so the delegate is set before the controller goes into the
        // window; otherwise the first events would be lost. A second call in the same test
        // replaces the controller but keeps the recorder, so events add up.
        controller = QVPhotosViewController::make(QVCategory(QVCategoryFilters), std::move(providers));
        controller->setDelegate(recorder);
        window->setFrame(pf::Rect::make(0, 0, 375, 573));
        window->setRootViewController(controller);
        // Lets the loading callbacks arrive first. The layout after it can then create cells for
        // the loaded contents.
        runLoop();
        layout();
    }
    // Works from the outside in, because each view needs the frame its parent gives it before it
    // can place its own contents.
    void layout() {
        window->layoutIfNeeded();
        controller->selectorView()->layoutIfNeeded();
        controller->selectorView()->collectionView()->layoutIfNeeded();
    }
    std::shared_ptr<pf::CollectionViewCell> cellAt(IndexPath p) {
        return controller->selectorView()->cellForItemAtIndexPath(p);
    }
    // Taps the middle of the cell in window coordinates, so the touch goes through real hit
    // testing. A cell that is not on screen cannot be tapped and fails the test. Advancing the
    // manual clock by half a second lets the touch and its animation play out.
    void tap(IndexPath p) {
        auto c = cellAt(p);
        ASSERT_NE(c, nullptr) << p.description();
        const pf::Rect r = c->convertRectToView(c->bounds(), nullptr);
        touches->tap({r.minX() + r.size.width / 2, r.minY() + r.size.height / 2});
        advance(0.5);
    }
    // Names follow the order of the controller's selection list, not the order of the rows.
    std::vector<std::string> selectedNames() {
        std::vector<std::string> names;
        for (const auto& a : controller->selectedAssets()) names.push_back(nameOf(a));
        return names;
    }
    // Sorted, so that a comparison does not depend on the order in which the collection view lists
    // its selection.
    std::vector<IndexPath> selectedPaths() {
        return GridModel::sorted(controller->selectorView()->indexPathsForSelectedItems());
    }

    pf::DeviceProfile saved;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<pf::Injector> injector = std::make_shared<pf::Injector>();
    std::shared_ptr<pf::Injector> previousInjector;
    qvtest::TemporaryDirectory library;
    std::shared_ptr<QVPhotosViewController> controller;
    std::shared_ptr<GridRecorder> recorder = std::make_shared<GridRecorder>();
    std::unique_ptr<pf::TouchSynthesizer> touches;
};

// --- Data source

TEST_F(PhotosGridTest, PhotosShowNewestFirstAndEveryChangeLandsWhereAReloadWouldPutIt) {
    auto album = GridTestAlbum::make("Roll", photos({"A.jpg", "B.jpg", "C.jpg"}));
    auto source = QVPhotosDataSource::make(QVCategory(QVCategoryMain), {album});
    auto model = std::make_shared<GridModel>(*source);
    source->setDelegate(model);

    // One collection gives two sections: album entries in section 0, which is empty here, and
    // photos in section 1.
    ASSERT_EQ(source->numberOfSections(), 2u);
    EXPECT_EQ(source->numberOfItemsInSection(0), 0u);
    std::vector<std::string> shown;
    for (long i = 0; i < 3; ++i) shown.push_back(nameOf(source->assetForIndexPath(IndexPath::make(i, 1))));
    EXPECT_EQ(shown, (std::vector<std::string>{"C.jpg", "B.jpg", "A.jpg"}));
    // The photo is found through an asset made by a separate call. A has index 0 of three, so it
    // shows in row 3 - 1 - 0 = 2.
    EXPECT_EQ(source->indexPathsForAssets({photo("A.jpg")}), (std::vector<IndexPath>{IndexPath::make(2, 1)}));
    // Outside a section's count, or in the wrong kind of section, there is no item.
    EXPECT_EQ(source->assetForIndexPath(IndexPath::make(3, 1)), nullptr);
    EXPECT_EQ(source->assetForIndexPath(IndexPath::make(0, 0)), nullptr);
    EXPECT_EQ(source->assetCollectionProviderForIndexPath(IndexPath::make(0, 1)), nullptr);

    // One change to the album and the single report it has to cause.
    struct Step {
        std::function<void()> change;
        const char* report;
    };
    // The steps build on each other. The first makes A, B, C, D, and D with index 3 lands in row 4
    // - 1 - 3 = 0. Removing A then deletes row 4 - 1 - 0 = 3. After B has gone too, C and D
    // remain, and replacing C at index 0 updates row 2 - 1 - 0 = 1.
    const std::vector<Step> steps = {
        {[&] { album->insert("assets", pf::IndexSet(3), photos({"D.jpg"})); }, "insert (1, 0)"},
        {[&] { album->remove("assets", pf::IndexSet(0)); }, "delete (1, 3)"},
        // A, B, C gone to B, C, D; removing B (index 0) deletes the bottom row: (3 - 1 - 0) + 1.
        {[&] { album->remove("assets", pf::IndexSet(0)); }, "delete (1, 2)"},
        {[&] { album->replace("assets", pf::IndexSet(0), photos({"E.jpg"})); }, "update (1, 1)"},
        {[&] { album->set("assets", photos({"F.jpg"})); }, "reload 1"},
        {[&] {
             // Album entries are not reversed like photos: the indexes 0 and 1 stay items 0 and 1
             // of section 0.
             album->insert("subcollections", pf::IndexSet{0, 1},
                           pf::Array{pf::Value(providerOf(GridTestAlbum::make("X"))),
                                     pf::Value(providerOf(GridTestAlbum::make("Y")))});
         },
         "insert (0, 0) (0, 1)"},
        {[&] { album->remove("subcollections", pf::IndexSet(0)); }, "delete (0, 0)"},
    };
    for (const Step& step : steps) {
        model->reports.clear();
        step.change();
        // Exactly one report is allowed, so a correct change followed by a needless reload would
        // fail as well.
        ASSERT_EQ(model->reports, (std::vector<std::string>{step.report}));
        // Copied before reloadAll() overwrites it. The comparison is by pointer, so the patched
        // copy must hold the very objects that the source returns.
        const auto applied = model->sections;
        model->reloadAll();
        EXPECT_EQ(applied, model->sections) << step.report;
    }
}

// Random batches of indexed changes against a full reload: the grid that only applies the
// reported rows must always equal the grid rebuilt from scratch.
TEST_F(PhotosGridTest, RandomLibraryChangesMatchAFullReload) {
    // The fixed seed repeats the same changes in every run, so the round number printed on failure
    // is enough to find the change that caused it.
    std::mt19937 random(7);
    int next = 0;
    // The running number gives every photo its own name, so a row that ends up in the wrong place
    // cannot pass for the right one.
    auto fresh = [&](std::size_t n) {
        pf::Array values;
        for (std::size_t i = 0; i < n; ++i) values.emplace_back(photo("IMG_" + std::to_string(next++) + ".jpg"));
        return values;
    };
    auto first = GridTestAlbum::make("First", fresh(6)), second = GridTestAlbum::make("Second", fresh(3));
    auto source = QVPhotosDataSource::make(QVCategory(QVCategoryMain), {first, second});
    auto model = std::make_shared<GridModel>(*source);
    source->setDelegate(model);
    for (int round = 0; round < 300; ++round) {
        // About one round in three changes the second album, so that its photo section 3 gets
        // changes too and not just section 1.
        auto& album = (random() % 3 == 0) ? second : first;
        const std::size_t count = album->assets().size();
        pf::IndexSet indexes;
        const int kind = int(random() % 4);
        // An empty album gets an insertion whatever the draw, because the other branches would
        // have no index to choose and would take a remainder by zero.
        if (kind == 0 || count == 0) {  // insertion of up to three photos at final positions
            // Repeated draws do not raise the count, so the loop runs until there are n different
            // indexes. With 6 photos and n = 2 they lie in 0 to 7. Since they differ and go in
            // ascending order, each is at most the length of the list when its turn comes, even
            // for 6 and 7.
            const std::size_t n = 1 + random() % 3;
            while (indexes.count() < n) indexes.add(random() % (count + n));
            album->insert("assets", indexes, fresh(n));
        } else if (kind == 1) {
            // Limited by the number of photos: asking for three different indexes among two photos
            // would keep the loop below from ending.
            const std::size_t n = 1 + random() % std::min<std::size_t>(count, 3);
            while (indexes.count() < n) indexes.add(random() % count);
            album->remove("assets", indexes);
        } else if (kind == 2) {
            // The same limit as for removal, but the count stays and new photos take the chosen
            // places.
            const std::size_t n = 1 + random() % std::min<std::size_t>(count, 3);
            while (indexes.count() < n) indexes.add(random() % count);
            album->replace("assets", indexes, fresh(n));
        } else {
            // Sets zero to four photos, so an album can also become empty and the next round has
            // to fill it from nothing.
            album->set("assets", fresh(random() % 5));
        }
        // Compared after every change, not at the end, so an error shows in the round that made it
        // and cannot be covered up by a later section reload.
        const auto applied = model->sections;
        model->reloadAll();
        ASSERT_EQ(applied, model->sections) << "round " << round;
    }
}

TEST_F(PhotosGridTest, SectionsPairUpPerCollectionAndHeadersFollowTheFlags) {
    auto source = QVPhotosDataSource::make(QVCategory(QVCategoryMain), {GridTestAlbum::make("One", photos({"A.jpg"})),
                                                                        GridTestAlbum::make("Two", photos({"B.jpg"}))});
    // Two collections give four sections in pairs: 0 and 1 belong to "One", 2 and 3 to "Two". Even
    // sections hold albums and odd ones photos.
    ASSERT_EQ(source->numberOfSections(), 4u);
    // Compares addresses, which works because each cell class has one description object.
    EXPECT_EQ(&source->cellClassForIndexPath(IndexPath::make(0, 2)), &QVAlbumCell::staticClass());
    EXPECT_EQ(&source->cellClassForIndexPath(IndexPath::make(0, 3)), &QVPhotoCell::staticClass());
    struct Case {
        bool assets, albums;
        std::vector<bool> shown;
    };
    // The four cases go through all combinations of the two flags. Each list gives the expected
    // result for the sections 0 to 3.
    for (const Case& c :
         {Case{true, false, {false, true, false, true}}, Case{false, true, {true, false, true, false}},
          Case{false, false, {false, false, false, false}}, Case{true, true, {true, true, true, true}}}) {
        source->setShouldDisplayHeaderForAssetSections(c.assets);
        source->setShouldDisplayHeaderForAssetCollectionSections(c.albums);
        for (long s = 0; s < 4; ++s) EXPECT_EQ(source->shouldDisplayHeaderForSection(s), c.shown[std::size_t(s)]) << s;
    }

    // Both sections of one collection carry its name; a photo header shows the stored count, and
    // a count for a section whose header has gone is only stored.
    source->setSelectedItemsCount(2, 3);
    auto header = std::make_shared<QVPhotosHeaderView>(pf::Rect::make(0, 0, 375, 29));
    source->prepareSectionHeaderForDisplay(*header, 3);
    EXPECT_EQ(header->title(), "Two");
    EXPECT_EQ(header->selectedAssetsCount(), 2u);
    // The header was prepared for section 3 and is still alive, so a new count reaches it without
    // another prepare call.
    source->setSelectedItemsCount(5, 3);
    EXPECT_EQ(header->selectedAssetsCount(), 5u);
    // Drops the test's hold on the header. The next count must be kept without a view to show it,
    // and a header made later has to pick it up.
    header.reset();
    source->setSelectedItemsCount(1, 3);
    EXPECT_EQ(source->selectedItemsCountForSection(3), 1u);
    auto again = std::make_shared<QVPhotosHeaderView>(pf::Rect::make(0, 0, 375, 29));
    source->prepareSectionHeaderForDisplay(*again, 3);
    EXPECT_EQ(again->selectedAssetsCount(), 1u);
    // Preparing the same header for another section, as happens when views are reused, must
    // replace its title.
    source->prepareSectionHeaderForDisplay(*again, 0);
    EXPECT_EQ(again->title(), "One");
}

TEST_F(PhotosGridTest, BadCollectionsAndMissingSectionsFailWithInvalidArgument) {
    // A file asset is an object but no collection, so making the source throws. A null entry in
    // the list is treated the same way.
    EXPECT_THROW((void)QVPhotosDataSource::make(QVCategory(QVCategoryMain), {photo("A.jpg")}),
                 MVInvalidArgumentException);
    EXPECT_THROW((void)QVPhotosDataSource::make(QVCategory(QVCategoryMain), {nullptr}), MVInvalidArgumentException);
    auto source = QVPhotosDataSource::make(QVCategory(QVCategoryMain), {GridTestAlbum::make("One", photos({"A.jpg"}))});
    // Section 1 has a single photo, so index 0 maps to 1 - 1 - 0 = 0. Section 5 does not exist,
    // since one collection gives two sections, and asking for it throws instead of returning a
    // number.
    EXPECT_EQ(source->reversedAssetIndexForIndex(0, 1), 0u);
    EXPECT_THROW((void)source->reversedAssetIndexForIndex(0, 5), MVInvalidArgumentException);
}

// --- Grid controller

TEST_F(PhotosGridTest, ItemSidesComeFromTheTableAndUnknownSizesTakeTheNearestKeyWithANote) {
    struct Case {
        pf::Size view;
        double side;
        bool warns;
    };
    // The first four sizes give their side without a note. The last three have no entry of their
    // own: 700 x 600 takes the side of 694 x 623, and 537 x 375 that of 535 x 375. Half points
    // such as 78.5 are whole pixels at scale 2, here 157.
    for (const Case& c : {Case{{694, 623}, 138, false}, Case{{320, 438}, 78.5, false}, Case{{535, 375}, 87.5, false},
                          Case{{375, 573}, 93, false}, Case{{700, 600}, 138, true}, Case{{537, 375}, 87.5, true},
                          Case{{1366, 1024}, 169, true}}) {
        // Without this a note from an earlier case would still be found and count for the present
        // one.
        GridLogLines::shared().clear();
        const pf::Size side = QVPhotosViewController::itemSizeForViewSize(c.view);
        EXPECT_EQ(side.width, c.side) << c.view.width << " x " << c.view.height;
        EXPECT_EQ(side.height, c.side);
        EXPECT_EQ(GridLogLines::shared().contains("viewSizeToItemSize is expected to contain a key"), c.warns);
    }
}

TEST_F(PhotosGridTest, LoadsEveryProviderThenShowsAlbumsAndPhotosOfRealFiles) {
    auto roll = QVFileAssetCollection::collectionWithName(
        "Roll", {QVFilePath::filePathWithPath((library.path() / "fruits.jpg").string()),
                 QVFilePath::filePathWithPath((library.path() / "building.jpg").string()),
                 QVFilePath::filePathWithPath((library.path() / "leuvenA.jpg").string())});
    // The roll appears twice: as an entry inside "Albums", and as a collection in its own right
    // through the second provider. That fills section 0 with an album row and section 3 with
    // photos.
    auto albums = GridTestAlbum::make("Albums", {}, {pf::Value(providerOf(roll))});
    controller = QVPhotosViewController::make(QVCategory(QVCategoryFilters), {providerOf(albums), providerOf(roll)});
    // The list has one place per provider from the start, and a place stays null until its
    // collection has loaded.
    EXPECT_EQ(controller->assetCollections(), (std::vector<std::shared_ptr<pf::Object>>{nullptr, nullptr}));
    EXPECT_EQ(controller->dataSource(), nullptr);  // nothing loads before the view
    // Builds a second controller from the same providers; the first one was needed just for its
    // state before any view exists.
    show(controller->assetCollectionProviders());

    // Two providers still give one "loaded", after both have answered.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will show", "loaded"}));
    ASSERT_NE(controller->dataSource(), nullptr);
    EXPECT_EQ(controller->assetCollections()[0], albums);
    EXPECT_EQ(controller->assetCollections()[1], roll);
    EXPECT_TRUE(controller->noPhotosLabel()->isHidden());
    std::vector<std::string> all;
    // This list keeps the collection's own order; the reversal applies to the rows of the grid.
    for (const auto& a : controller->allAssets()) all.push_back(nameOf(a));
    EXPECT_EQ(all, (std::vector<std::string>{"fruits.jpg", "building.jpg", "leuvenA.jpg"}));

    // 375 x 573 points: 93-point photos; the album row spans the line; two providers give every
    // section after the first a top inset of one line spacing.
    auto selector = controller->selectorView();
    EXPECT_EQ(selector->itemSize(), (pf::Size{93, 93}));
    EXPECT_TRUE(selector->scrollsVertically());
    EXPECT_EQ(selector->collectionView()->numberOfSections(), 4);
    auto album = std::dynamic_pointer_cast<QVAlbumCell>(cellAt(IndexPath::make(0, 0)));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->title(), "Roll");
    const double spacing = selector->minimumLineSpacing();
    EXPECT_EQ(controller->selectorViewInsetForSectionAtIndex(*selector, 0)->top, 0);
    EXPECT_EQ(controller->selectorViewInsetForSectionAtIndex(*selector, 3)->top, spacing);

    // Newest first: leuvenA, building, fruits; each cell asks for its thumbnail at its pixel size.
    auto newest = std::dynamic_pointer_cast<QVPhotoCell>(cellAt(IndexPath::make(0, 3)));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(nameOf(newest->asset()->sourceAsset()), "leuvenA.jpg");
    EXPECT_EQ(newest->selectionAppearance(), QVPhotoCellSelectionAppearanceOverlay);
    EXPECT_EQ(newest->color(), qv_colorForCategory(QVCategory(QVCategoryFilters)));
    // Requests run on their queues in real time; the manual clock moves along while waiting.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            // Moves the manual clock on each turn, as nothing else does while real queues decode.
            // The check gives up for this turn at the first cell that is missing or has no picture
            // yet.
            clock->advance(0.05);
            for (long i = 0; i < 3; ++i) {
                auto c = std::dynamic_pointer_cast<QVPhotoCell>(cellAt(IndexPath::make(i, 3)));
                if (!c || !c->imageView()->image()) return false;
            }
            return true;
        },
        20));
    EXPECT_EQ(newest->imageView()->image()->size(), (pf::Size{186, 186}));  // 93 points at scale 2
    // The pictures arrived after the last layout, so the views are laid out again before the
    // window is drawn.
    layout();
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    const cv::Mat mat = (*shot)->mat();
    qvtest::saveScreenshot(mat, "QVPhotosViewController-albums-and-photos");
    // The photograph fills its cell: near a corner the picture shows, not the cell's background.
    EXPECT_EQ(newest->imageView()->frame(), newest->contentView()->bounds());
    const pf::Rect r = newest->convertRectToView(newest->bounds(), nullptr);
    // Pixels per point are taken from the rendered picture itself: 750 columns over 375 points
    // would give 2.
    const double scale = double(mat.cols) / 375.0;
    // The matrix is indexed by row and then column, so y comes first. The sample lies 6 points
    // inside the cell's upper left corner.
    const cv::Vec4b corner = mat.at<cv::Vec4b>(int((r.minY() + 6) * scale), int((r.minX() + 6) * scale));
    const pf::Color background = qv_backgroundColor();
    // Adds up the differences of three channels, so the picture may match the background in one of
    // them and still be told apart.
    EXPECT_GT(std::abs(int(corner[0]) - int(background.red * 255)) +
                  std::abs(int(corner[1]) - int(background.green * 255)) +
                  std::abs(int(corner[2]) - int(background.blue * 255)),
              30);
}

TEST_F(PhotosGridTest, AFailingProviderLeavesTheOthersInTheGrid) {
    auto roll = GridTestAlbum::make("Roll", photos({"A.jpg", "B.jpg"}));
    show({std::make_shared<GridFailingProvider>(), providerOf(roll)});
    // The failure comes from another thread, so show() may return before the grid knows about it.
    // The data source appears once every provider has answered either way.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return controller->dataSource() != nullptr; }, 10));
    EXPECT_EQ(controller->assetCollections()[0], nullptr);
    EXPECT_EQ(controller->assetCollections()[1], roll);
    EXPECT_TRUE(GridLogLines::shared().contains("An album cannot be shown"));
    // The failed provider keeps its null place in assetCollections() but gets no sections. The
    // roll's photos are therefore in section 1 and not in section 3.
    EXPECT_EQ(controller->dataSource()->numberOfSections(), 2u);
    EXPECT_EQ(controller->dataSource()->numberOfItemsInSection(1), 2u);
    EXPECT_TRUE(controller->noPhotosLabel()->isHidden());
}

TEST_F(PhotosGridTest, NoPhotosShowsOnlyWhenEverySectionIsEmpty) {
    auto empty = GridTestAlbum::make("Empty");
    // Holds no photos but one album entry, which is enough content to keep the label hidden.
    auto albumsOnly = GridTestAlbum::make("Albums", {}, {pf::Value(providerOf(GridTestAlbum::make("Inner")))});
    struct Case {
        std::shared_ptr<GridTestAlbum> album;
        bool hidden;
    };
    for (const Case& c : {Case{empty, false}, Case{albumsOnly, true}}) {
        show({providerOf(c.album)});
        EXPECT_EQ(controller->noPhotosLabel()->isHidden(), c.hidden) << c.album->name();
    }
    // Photos arriving hide it; their removal shows it again.
    show({providerOf(empty)});
    // The grid is already on screen here. The label has to follow the album's change without the
    // provider being asked again.
    empty->insert("assets", pf::IndexSet(0), photos({"A.jpg"}));
    layout();
    EXPECT_TRUE(controller->noPhotosLabel()->isHidden());
    empty->remove("assets", pf::IndexSet(0));
    layout();
    EXPECT_FALSE(controller->noPhotosLabel()->isHidden());
    EXPECT_EQ(controller->noPhotosLabel()->text(), "No photos");
}

TEST_F(PhotosGridTest, TapsSelectPhotosAndAlbumsAndTheSelectionFollowsContentChanges) {
    auto inner = GridTestAlbum::make("Inner");
    auto roll = GridTestAlbum::make("Roll", photos({"A.jpg", "B.jpg", "C.jpg"}), {pf::Value(providerOf(inner))});
    show({providerOf(roll)});

    tap(IndexPath::make(0, 0));  // the album row
    EXPECT_EQ(recorder->events.back(), "album Inner");
    // Opening an album goes to the delegate alone and leaves the list of selected photos
    // untouched.
    EXPECT_TRUE(controller->selectedAssets().empty());

    // B has index 1 of three photos, which is row 3 - 1 - 1 = 1.
    tap(IndexPath::make(1, 1));  // B
    EXPECT_EQ(recorder->events.back(), "select B.jpg");
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"B.jpg"}));

    // Rows come in above and go below: B stays selected where it moved.
    roll->insert("assets", pf::IndexSet{3, 4}, photos({"D.jpg", "E.jpg"}));
    layout();
    // With five photos B at index 1 is in row 5 - 1 - 1 = 3.
    EXPECT_EQ(selectedPaths(), (std::vector<IndexPath>{IndexPath::make(3, 1)}));
    roll->remove("assets", pf::IndexSet(0));  // A, at the bottom
    layout();
    // With A gone B has index 0 of four, and 4 - 1 - 0 = 3 again: rows removed below it do not
    // move it.
    EXPECT_EQ(selectedPaths(), (std::vector<IndexPath>{IndexPath::make(3, 1)}));
    // Removed, it stays in the list without a cell.
    roll->remove("assets", pf::IndexSet(0));
    layout();
    EXPECT_TRUE(selectedPaths().empty());
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"B.jpg"}));
    // Back again, it is selected again.
    roll->insert("assets", pf::IndexSet(0), photos({"B.jpg"}));
    layout();
    // The photo that came back is an asset made by another call for the same path, and the
    // selection list still recognizes it. Its row is 4 - 1 - 0 = 3.
    EXPECT_EQ(selectedPaths(), (std::vector<IndexPath>{IndexPath::make(3, 1)}));
}

TEST_F(PhotosGridTest, MultipleSelectionRestylesCellsAndCountsReachTheHeaders) {
    auto roll = GridTestAlbum::make("Roll", photos({"A.jpg", "B.jpg", "C.jpg"}));
    show({providerOf(roll)});
    controller->setShouldDisplayHeaderForAssetSections(true);
    // The flag alone is not enough to see a header; it also needs a height to take up.
    controller->selectorView()->setSectionHeaderSize({0, 29});
    layout();
    auto first = std::dynamic_pointer_cast<QVPhotoCell>(cellAt(IndexPath::make(0, 1)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->selectionAppearance(), QVPhotoCellSelectionAppearanceOverlay);
    controller->setAllowsMultipleSelection(true);
    EXPECT_EQ(first->selectionAppearance(), QVPhotoCellSelectionAppearanceCheckmark);  // at once, no reload

    tap(IndexPath::make(0, 1));
    tap(IndexPath::make(2, 1));
    // The names come in the order of the taps: row 0 is C and row 2 is A.
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"C.jpg", "A.jpg"}));
    EXPECT_EQ(controller->dataSource()->selectedItemsCountForSection(1), 2u);
    // Fetched once and used again below, so the counts after it show that a header already on
    // screen is updated in place.
    auto header = std::dynamic_pointer_cast<QVPhotosHeaderView>(
        controller->selectorView()->collectionView()->supplementaryViewForElementKind(
            pf::CollectionElementKindSectionHeader, IndexPath::make(0, 1)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->selectedAssetsCount(), 2u);
    EXPECT_EQ(header->title(), "Roll");
    // With multiple selection a second tap on a selected photo takes it out again.
    tap(IndexPath::make(0, 1));
    EXPECT_EQ(recorder->events.back(), "deselect C.jpg");
    EXPECT_EQ(header->selectedAssetsCount(), 1u);

    // Fronts select their representative assets; assets not in the grid stay in the list.
    controller->clearSelectedAssets();
    EXPECT_TRUE(selectedPaths().empty());
    EXPECT_EQ(header->selectedAssetsCount(), 0u);
    // The front wraps B, which is in the grid, while Z is not. B is therefore selected in row 3 -
    // 1 - 1 = 1, and Z is kept in the list without a row.
    controller->selectAssets({QVAssetFront::frontWithSourceAsset(photo("B.jpg")), photo("Z.jpg")});
    EXPECT_EQ(selectedPaths(), (std::vector<IndexPath>{IndexPath::make(1, 1)}));
    EXPECT_EQ(selectedNames(), (std::vector<std::string>{"B.jpg", "Z.jpg"}));
    // The list keeps the photo behind the front, not the front itself.
    EXPECT_FALSE(std::dynamic_pointer_cast<QVAssetFront>(controller->selectedAssets()[0]));
}

TEST_F(PhotosGridTest, OneProviderGetsNoInsetsUnlessAlbumHeadersShow) {
    show({providerOf(GridTestAlbum::make("Roll", photos({"A.jpg"})))});
    auto& selector = *controller->selectorView();
    const double spacing = selector.minimumLineSpacing();
    // Makes sure that the spacing is not zero, since otherwise the two checks below could not be
    // told apart.
    EXPECT_GT(spacing, 0);
    for (long s : {0L, 1L}) EXPECT_EQ(controller->selectorViewInsetForSectionAtIndex(selector, s)->top, 0);
    // The flag for album headers changes the inset of both sections, the first one included, even
    // with a single provider.
    controller->setShouldDisplayHeaderForAssetCollectionSections(true);
    for (long s : {0L, 1L}) EXPECT_EQ(controller->selectorViewInsetForSectionAtIndex(selector, s)->top, spacing);
}

}  // namespace photos_grid_tests
}  // namespace
