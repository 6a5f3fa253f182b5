/*
 * Drives the photo grid's section header and album rows inside a real window and checks text,
 * frames, fonts, colours and drawn pixels. The fixture installs an iPad profile and an injector
 * before a test body runs, and puts the earlier profile and injector back afterwards. An album's
 * title is expected at once, while its count and thumbnail arrive through an asynchronous metadata
 * request, so the tests wait on a condition and then drain the main run loop before checking for
 * late answers. Frame checks come after a layout step, since setting a provider or resizing the
 * window does not move the labels by itself. The last test puts the header and rows together in a
 * scrolling collection view, where rows are reused while requests are still running.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/library/drawer/QVAlbumCell.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/collections/QVAssetCollectionProvider.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/collections/QVFileAssetCollection.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/drawer/QVPhotosHeaderView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/TextLayout.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace photos_grid_views_tests {

// The empty-album icon, a 20 x 20 white square, handed out by the injected loader.
class IconLoader : public MVImageLoader {
public:
    std::shared_ptr<pf::Image> imageNamed(const std::string& name) const override {
        // Recorded before the name is checked, so a request for an unknown image shows up in the
        // list too, although it gets null.
        requested.push_back(name);
        if (name != "PhotoDrawerIconEmptyAlbum") return nullptr;
        auto icon = pf::Image::withMat(cv::Mat(20, 20, CV_8UC4, cv::Scalar(255, 255, 255, 255)), 1);
        return icon.ok() ? *icon : nullptr;
    }
    // Mutable because imageNamed is const yet has to log each name; a test compares the whole
    // list, so an extra or repeated request makes that comparison fail.
    mutable std::vector<std::string> requested;
};

// Keeps its own pointer to the loader that it binds, so a test can read through module->loader
// which images the cell asked for.
class IconLoaderModule : public pf::InjectorModule {
public:
    std::shared_ptr<IconLoader> loader = std::make_shared<IconLoader>();
    void configure() override { bind<MVImageLoader>(std::static_pointer_cast<MVImageLoader>(loader)); }
};

// An album whose metadata request fails.
class FailingProvider : public QVAssetCollectionProvider {
public:
    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock,
                                                           QVAssetCollectionFailureBlock) override {
        // Neither block is called here; the failure is reported by the metadata request alone.
        return nullptr;
    }
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock,
                                                       QVAssetCollectionFailureBlock failure) override {
        // The failure block runs before this method returns, so a test can check the cell right
        // after setting the provider, without waiting. The null result below means there is no
        // operation to hold or cancel.
        if (failure) failure(pf::Error("QVErrorDomain", 1));
        return nullptr;
    }
    std::string name() const override { return "Broken"; }
};

// A grid of album rows under one section header, as the photo grids show them.
class AlbumGrid : public pf::CollectionViewDataSource, public pf::CollectionViewDelegate {
public:
    // The section index is ignored: whichever section is asked about gets the full album count.
    long numberOfItemsInSection(pf::CollectionView&, long) override { return long(albums.size()); }
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view, pf::IndexPath p) override {
        // The cast has no run-time check, so the class registered under this identifier must be
        // QVAlbumCell. The cell may have shown another album before; setting the provider is what
        // ties it to this item.
        auto cell = std::static_pointer_cast<QVAlbumCell>(view.dequeueReusableCell("QVAlbumCell", p));
        cell->setAssetCollectionProvider(albums[std::size_t(p.item)]);
        return cell;
    }
    std::shared_ptr<pf::CollectionReusableView> viewForSupplementaryElementOfKind(pf::CollectionView& view,
                                                                                  const std::string& kind,
                                                                                  pf::IndexPath p) override {
        // As with the cell, the unchecked cast relies on QVPhotosHeaderView being registered for
        // this kind and identifier.
        auto header = std::static_pointer_cast<QVPhotosHeaderView>(
            view.dequeueReusableSupplementaryView(kind, "QVPhotosHeaderView", p));
        header->setTitle("Albums");
        header->setSelectedAssetsCount(2);
        return header;
    }
    // The item number of an index path is the index into this vector, so the list should be filled
    // before the view first lays out and not shrink under it.
    std::vector<std::shared_ptr<QVAssetCollectionProvider>> albums;
};

// On the real clock, as the image requests run on their queue. A full-screen iPad (768 x 1024) key window; the injector
// hands out the icon loader; a library folder holds real photographs.
class PhotosGridViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept as a copy of the profile, not a pointer to it, so replacing the current profile on
        // the next line cannot change what TearDown puts back.
        saved = *pf::DeviceProfile::current();
        pf::DeviceProfile::setCurrent(padProfile(pf::UserInterfaceSizeClass::Regular));
        window = pf::Window::make();
        window->makeKeyAndVisible();
        injector->addModule(module);
        // The old default has to be read before the next line replaces it, or TearDown would have
        // nothing to restore.
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
        // The order fixes the indices the tests use: photos[0] is fruits.jpg, photos[1]
        // building.jpg and photos[2] leuvenA.jpg. Each picture is copied, so the library folder
        // belongs to this test alone.
        for (const char* name : {"fruits.jpg", "building.jpg", "leuvenA.jpg"}) {
            std::filesystem::copy_file(qvtest::fixturePath(std::string("photos/") + name), library.path() / name);
            photos.push_back(QVFilePath::filePathWithPath((library.path() / name).string()));
        }
    }
    void TearDown() override {
        pf::Injector::setDefaultInjector(previousInjector);
        // Work still queued on the main loop runs while the window and the fixture's members
        // exist; blocks left over could otherwise run during a later test.
        runLoop();
        window.reset();
        pf::DeviceProfile::setCurrent(saved);
    }
    // Only the horizontal size class varies; the screen stays 768 x 1024. That lets a test switch
    // to compact width without any other value in the profile changing.
    static pf::DeviceProfile padProfile(pf::UserInterfaceSizeClass horizontal) {
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Pad;
        p.model = "iPad";
        p.machine = "iPad6,3";
        p.screenSize = {768, 1024};
        p.horizontalSizeClass = horizontal;
        return p;
    }
    // Empty contents give an empty album, which the cell answers without starting an operation.
    std::shared_ptr<QVAssetCollectionProvider> album(const std::string& name,
                                                     std::vector<std::shared_ptr<QVFilePath>> contents) {
        return QVBasicAssetCollectionProvider::providerWithAssetCollection(
            QVFileAssetCollection::collectionWithName(name, contents));
    }
    // The cell is laid out once with no album set, so a test that then sets one and needs frames
    // has to call layout() again.
    std::shared_ptr<QVAlbumCell> cellInWindow(const pf::Rect& frame) {
        auto cell = std::make_shared<QVAlbumCell>(frame);
        window->addSubview(cell);
        layout();
        return cell;
    }
    void layout() {
        // Constraints remade in a pass take effect in the next one.
        window->layoutIfNeeded();
        // With a single pass, frames read right after a font or offset change could still be those
        // of the old constraints.
        window->layoutIfNeeded();
    }
    // Runs what is waiting on the main loop, but does not wait for a particular result; use
    // waitFor when an answer from the image queue is needed.
    void runLoop() { pf::RunLoop::main()->runUntilIdle(); }
    // Returns false if the condition does not hold before the limit, so callers wrap it in
    // ASSERT_TRUE to stop the test there.
    bool waitFor(const std::function<bool()>& done) { return pf::RunLoop::main()->runUntil(done, 20); }
    // Gives a view's bounds in the cell's coordinates, however deeply it is nested, so expected
    // values don't depend on where the row sits in the window. The const_cast is there because the
    // conversion takes a non-const target.
    pf::Rect inCell(const QVAlbumCell& cell, const pf::View& view) {
        return view.convertRectToView(view.bounds(), const_cast<QVAlbumCell*>(&cell));
    }

    pf::DeviceProfile saved;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<IconLoaderModule> module = std::make_shared<IconLoaderModule>();
    std::shared_ptr<pf::Injector> injector = std::make_shared<pf::Injector>();
    std::shared_ptr<pf::Injector> previousInjector;
    qvtest::TemporaryDirectory library;
    std::vector<std::shared_ptr<QVFilePath>> photos;
};

// --- Section header

TEST_F(PhotosGridViewsTest, HeaderShowsItsTitleAtOnceAndTheSelectedCountOnTheRight) {
    auto header = std::make_shared<QVPhotosHeaderView>(pf::Rect::make(0, 0, 768, 29));
    window->addSubview(header);
    header->setTitle("Camera Roll");
    EXPECT_EQ(header->titleLabel()->text(), "Camera Roll");  // before any layout pass
    struct Case {
        std::uint64_t count;
        const char* shown;
    };
    // The order matters: 0 follows 3, so the label must be cleared and not merely left unset.
    // 12345 shows that no digit grouping is added.
    for (const Case& c : {Case{3, "3 Selected"}, Case{0, ""}, Case{1, "1 Selected"}, Case{12345, "12345 Selected"}}) {
        header->setSelectedAssetsCount(c.count);
        EXPECT_EQ(header->selectedAssetsCount(), c.count);
        EXPECT_EQ(header->selectedCountLabel()->text(), c.shown);
    }
    // Reused for another section: the new title shows without a layout pass.
    header->prepareForReuse();
    header->setTitle("Favourites");
    EXPECT_EQ(header->titleLabel()->text(), "Favourites");

    layout();
    const pf::Rect title = header->titleLabel()->frame(), count = header->selectedCountLabel()->frame();
    EXPECT_NEAR(title.origin.x, 15, 1e-6);
    // The count is pinned by its right edge, at 768 - 15 = 753, so its left edge may move with the
    // length of the text.
    EXPECT_NEAR(count.origin.x + count.size.width, 768 - 15, 1e-6);
    for (const pf::Rect& r : {title, count}) {
        EXPECT_NEAR(r.size.height, 29, 1e-6);
        // Both labels are as tall as the header but centred one point lower: the middle is 14.5 +
        // 1 = 15.5, so a 29-point label runs from 1 to 30.
        EXPECT_NEAR(r.origin.y + r.size.height / 2, 14.5 + 1, 1e-6);
    }
    EXPECT_EQ(header->titleLabel()->textColor(), qv_activeColor());
    EXPECT_EQ(header->selectedCountLabel()->font().pointSize(), 12);
}

TEST_F(PhotosGridViewsTest, HeaderTitleFontFollowsSplitScreenAtTheNextLayoutPass) {
    auto header = std::make_shared<QVPhotosHeaderView>(pf::Rect::make(0, 0, 460, 29));
    window->addSubview(header);
    layout();
    EXPECT_EQ(header->titleLabel()->font().pointSize(), 15);  // full screen
    // The window shrinks to 60 % of the screen's width: the font follows at the next pass only.
    window->setFrame(pf::Rect::make(0, 0, 768 * 0.6, 1024));
    EXPECT_EQ(header->titleLabel()->font().pointSize(), 15);
    // Only the window's frame was set, so the header is marked by hand; the font is chosen during
    // the header's layout. The window is 460.8 wide here, just enough for the 460-point header.
    header->setNeedsLayout();
    layout();
    EXPECT_EQ(header->titleLabel()->font().pointSize(), 13);
    window->setFrame(pf::Rect::make(0, 0, 768, 1024));
    header->setNeedsLayout();
    layout();
    EXPECT_EQ(header->titleLabel()->font().pointSize(), 15);
}

// --- Album cell

TEST_F(PhotosGridViewsTest, AlbumShowsItsNameAtOnceThenItsThumbnailAndCountBesideIt) {
    auto cell = cellInWindow(pf::Rect::make(0, 0, 380, 90));
    cell->setAssetCollectionProvider(album("Holiday", {photos[0], photos[1]}));
    EXPECT_EQ(cell->titleLabel()->text(), "Holiday");
    // The count stays blank while the request runs, which differs from an empty album's "0
    // photos".
    EXPECT_EQ(cell->assetCountLabel()->text(), "");
    auto operation = cell->metadataOperation();
    ASSERT_TRUE(operation);
    // assetCount is an optional: it has no value until the answer arrives, so having one marks the
    // end of loading, even for a count of zero.
    ASSERT_TRUE(waitFor([&] { return cell->assetCount().has_value(); }));
    EXPECT_EQ(cell->assetCountLabel()->text(), "2 photos");
    ASSERT_TRUE(cell->thumbnail());
    EXPECT_EQ(cell->imageView()->image(), cell->thumbnail());
    // The content mode tells the two states apart: a thumbnail fills its square, while the
    // empty-album icon is centred.
    EXPECT_EQ(cell->imageView()->contentMode(), pf::ContentMode::ScaleAspectFill);
    layout();

    // Full-screen iPad: offsets 21 across, 6 above and 18 below the centre line; fonts 20 and 15.
    const pf::Rect box = inCell(*cell, *cell->imageContainerView());
    // The square takes its side from the row height, 90, and starts at the left edge; the label
    // offsets below are measured from its right edge.
    EXPECT_EQ(box, pf::Rect::make(0, 0, 90, 90));
    EXPECT_EQ(inCell(*cell, *cell->imageView()), pf::Rect::make(0, 0, 90, 90));
    const pf::Rect title = inCell(*cell, *cell->titleLabel()), count = inCell(*cell, *cell->assetCountLabel());
    EXPECT_NEAR(title.origin.x, 90 + 21, 1e-6);
    EXPECT_NEAR(count.origin.x, 90 + 21, 1e-6);
    // Labels are placed by their bottom edges relative to the row's centre line at 45: the title
    // ends at 39 and the count at 63.
    EXPECT_NEAR(title.origin.y + title.size.height, 45 - 6, 1e-6);
    EXPECT_NEAR(count.origin.y + count.size.height, 45 + 18, 1e-6);
    EXPECT_EQ(cell->titleLabel()->font().pointSize(), 20);
    EXPECT_EQ(cell->assetCountLabel()->font().pointSize(), 15);
    EXPECT_EQ(cell->titleLabel()->textColor(), qv_inactiveSecondaryColor());
    EXPECT_EQ(cell->imageContainerView()->backgroundColor(), qv_inactiveDarkColor());

    // In a 60 % split view the offsets and fonts of the narrower window apply.
    window->setFrame(pf::Rect::make(0, 0, 768 * 0.6, 1024));
    cell->setNeedsLayout();
    layout();
    const pf::Rect narrowTitle = inCell(*cell, *cell->titleLabel());
    // Narrower figures: the title starts at 108 instead of 111 and ends at 41 instead of 39.
    EXPECT_NEAR(narrowTitle.origin.x, 90 + 18, 1e-6);
    EXPECT_NEAR(narrowTitle.origin.y + narrowTitle.size.height, 45 - 4, 1e-6);
    EXPECT_EQ(cell->titleLabel()->font().pointSize(), 18);
    // The full width is restored before the picture is taken; the cell marked on the next line is
    // laid out by the layout() inside cellInWindow.
    window->setFrame(pf::Rect::make(0, 0, 768, 1024));
    cell->setNeedsLayout();

    auto empty = cellInWindow(pf::Rect::make(0, 100, 380, 90));
    empty->setAssetCollectionProvider(album("Nothing yet", {}));
    layout();
    const cv::Mat shot = (*window->renderImage())->mat();
    qvtest::saveScreenshot(shot, "album-cells");
    // The thumbnail covers its square; the empty album shows the dark square around its icon.
    const double s = window->screen()->scale();
    // OpenCV takes the row first, then the column, and points are multiplied by the scale to get
    // pixels. The sample lies 5 points inside the second cell, which starts at y = 100; that is
    // outside the icon view, whose inset is 11, so only the square's colour is there.
    const cv::Vec4b dark = shot.at<cv::Vec4b>(static_cast<int>(105 * s), static_cast<int>(5 * s));
    const pf::Color inactiveDark = qv_inactiveDarkColor();
    EXPECT_NEAR(dark[0], inactiveDark.red * 255, 2);
    EXPECT_NEAR(dark[1], inactiveDark.green * 255, 2);
    EXPECT_NEAR(dark[2], inactiveDark.blue * 255, 2);
}

// An album whose name stacks marks over and under its letters shows all of them in its row, as
// the window draws it: the name's ink on screen is as tall as its glyphs' ink, neither the
// accents above nor the dots below cut by the title's line box.
TEST_F(PhotosGridViewsTest, AnAlbumNameWithStackedMarksShowsWholeInItsRow) {
    // A row that matches the named one except for its title. Both albums are empty, so the icon
    // and the "0 photos" text are the same in each.
    auto blank = cellInWindow(pf::Rect::make(0, 0, 380, 90));
    blank->setAssetCollectionProvider(album(" ", {}));
    auto named = cellInWindow(pf::Rect::make(0, 100, 380, 90));
    named->setAssetCollectionProvider(album("ẤẦẨẪẬ Việt", {}));
    ASSERT_TRUE(waitFor([&] { return blank->assetCount() && named->assetCount(); }));
    layout();
    const cv::Mat shot = (*window->renderImage())->mat();
    const double s = window->screen()->scale();
    // Cuts one row out of the picture, from points to pixels: with a scale of 2, rowAt(100) starts
    // at pixel row 200 and is 760 x 180.
    auto rowAt = [&](double top) { return shot(cv::Rect(0, int(top * s), int(380 * s), int(90 * s))).clone(); };
    cv::Mat difference, grey, ink;
    // Whatever the two rows share cancels out to zero, which leaves the name's ink.
    cv::absdiff(rowAt(100), rowAt(0), difference);
    cv::cvtColor(difference, grey, cv::COLOR_RGBA2GRAY);
    // Differences of 24 or less become 0 and larger ones 255, so faint edge pixels don't stretch
    // the box. With no ink left the box is empty, which the area check below catches.
    cv::threshold(grey, ink, 24, 255, cv::THRESH_BINARY);
    const cv::Rect shown = cv::boundingRect(ink);
    // This local hides the fixture's layout() for the rest of the test, so a further layout pass
    // has to go above this line.
    const pf::TextLayout layout(named->titleLabel()->attributedText());
    const pf::Rect glyphs = layout.inkBounds();
    ASSERT_GT(shown.area(), 0) << "the name shows";
    // Glyph height is in points and the box in pixels, hence the scale. Two pixels of slack allow
    // for soft edges lost to the threshold; a mark cut off by the line box would cost more.
    EXPECT_GE(shown.height, glyphs.height() * s - 2) << "every mark above and below the letters shows";
    qvtest::saveScreenshot(shot(cv::Rect(0, int(100 * s), int(380 * s), int(90 * s))).clone(), "album-stacked-marks");
}

TEST_F(PhotosGridViewsTest, AnEmptyAlbumShowsTheCentredIconSizedByTheHorizontalClass) {
    auto cell = cellInWindow(pf::Rect::make(0, 0, 380, 90));
    cell->setAssetCollectionProvider(album("Nothing yet", {}));
    EXPECT_FALSE(cell->metadataOperation());  // answered at once
    EXPECT_EQ(cell->assetCountLabel()->text(), "0 photos");
    EXPECT_FALSE(cell->thumbnail());
    ASSERT_TRUE(cell->imageView()->image());
    EXPECT_EQ(cell->imageView()->contentMode(), pf::ContentMode::Center);
    // Comparing the whole list checks both the name and that the icon was asked for exactly once.
    EXPECT_EQ(module->loader->requested, std::vector<std::string>{"PhotoDrawerIconEmptyAlbum"});
    layout();
    // The view is inset evenly within the 90-point square: 11 + 68 + 11 = 90. In compact width
    // below it is 15 + 60 + 15 = 90.
    EXPECT_EQ(inCell(*cell, *cell->imageView()), pf::Rect::make(11, 11, 68, 68));
    // A compact-width split view on the iPad.
    window->setScreen(pf::Screen::withProfile(
        std::make_shared<const pf::DeviceProfile>(padProfile(pf::UserInterfaceSizeClass::Compact))));
    cell->setNeedsLayout();
    layout();
    EXPECT_EQ(inCell(*cell, *cell->imageView()), pf::Rect::make(15, 15, 60, 60));

    // A failed request keeps the title, no count and the icon.
    cell->prepareForReuse();
    cell->setAssetCollectionProvider(std::make_shared<FailingProvider>());
    EXPECT_EQ(cell->titleLabel()->text(), "Broken");
    EXPECT_EQ(cell->assetCountLabel()->text(), "");
    // A failure leaves the count without a value, unlike an empty album, whose count is a real 0.
    EXPECT_FALSE(cell->assetCount());
    EXPECT_EQ(cell->imageView()->contentMode(), pf::ContentMode::Center);
}

TEST_F(PhotosGridViewsTest, ReuseOrANewAlbumCancelsTheRunningRequestAndDropsItsAnswer) {
    auto cell = cellInWindow(pf::Rect::make(0, 0, 380, 90));
    cell->setAssetCollectionProvider(album("Holiday", photos));
    // The test holds its own reference, so it can still watch the operation after the cell has let
    // go of it.
    auto first = cell->metadataOperation();
    ASSERT_TRUE(first);
    cell->prepareForReuse();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_FALSE(cell->metadataOperation());
    EXPECT_EQ(cell->titleLabel()->text(), "");
    EXPECT_EQ(cell->assetCountLabel()->text(), "");
    EXPECT_FALSE(cell->thumbnail());
    // Whatever the cancelled request still reports must not reach the reused row.
    ASSERT_TRUE(waitFor([&] { return first->isFinished(); }));
    runLoop();
    EXPECT_EQ(cell->assetCountLabel()->text(), "");
    EXPECT_FALSE(cell->thumbnail());

    // A second album replaces a first still loading: only the second's figures show.
    cell->setAssetCollectionProvider(album("Three", photos));
    // Must be read before the next album is set, because the cell then hands out the new request's
    // operation.
    auto replaced = cell->metadataOperation();
    // The sizes differ on purpose of telling answers apart: a stale one would read "3 photos", the
    // right one "1 photo".
    cell->setAssetCollectionProvider(album("One", {photos[2]}));
    EXPECT_TRUE(replaced->isCancelled());
    auto current = cell->metadataOperation();
    // A finished operation hands its answer to the main queue afterwards: wait for the row to show
    // the answer, then let anything the replaced request still sends arrive before looking.
    ASSERT_TRUE(waitFor([&] {
        return replaced->isFinished() && current->isFinished() && cell->assetCount().has_value() && cell->thumbnail();
    }));
    runLoop();
    EXPECT_EQ(cell->titleLabel()->text(), "One");
    EXPECT_EQ(cell->assetCountLabel()->text(), "1 photo");
    EXPECT_TRUE(cell->thumbnail());
}

TEST_F(PhotosGridViewsTest, SelectingOrHighlightingTheRowLightensItsBackground) {
    auto cell = cellInWindow(pf::Rect::make(0, 0, 380, 90));
    ASSERT_TRUE(cell->backgroundView());
    // The two shades differ by 7/255, about 0.027, in red and green and by 8/255 in blue, far more
    // than the 1e-3 tolerance, so one cannot pass for the other.
    const pf::Color row = pf::Color::rgba(0x34 / 255.0, 0x34 / 255.0, 0x38 / 255.0);
    const pf::Color lit = pf::Color::rgba(0x3B / 255.0, 0x3B / 255.0, 0x40 / 255.0);
    const auto expectBackground = [&](const pf::Color& expected) {
        const pf::Color c = cell->backgroundView()->backgroundColor().value_or(pf::Color::clear());
        EXPECT_NEAR(c.red, expected.red, 1e-3);
        EXPECT_NEAR(c.green, expected.green, 1e-3);
        EXPECT_NEAR(c.blue, expected.blue, 1e-3);
    };
    expectBackground(row);
    cell->setSelected(true);
    expectBackground(lit);
    // The highlight is set before the selection is cleared, so the row goes from both flags to
    // highlight alone. Either flag is enough to keep it lit; it returns to the plain colour once
    // both are off.
    cell->setHighlighted(true);
    cell->setSelected(false);
    expectBackground(lit);
    cell->setHighlighted(false);
    expectBackground(row);
}

TEST_F(PhotosGridViewsTest, RowsReusedWhileScrollingShowOnlyTheirOwnAlbums) {
    auto grid = std::make_shared<AlbumGrid>();
    // Each album lists two entries, and a repeat counts: album 3 holds photos[0] twice and album 4
    // holds photos[1] and photos[0], yet each is expected to read "2 photos".
    for (int i = 0; i < 40; ++i)
        grid->albums.push_back(album("Album " + std::to_string(i), {photos[std::size_t(i) % 3], photos[0]}));
    auto flow = pf::CollectionViewFlowLayout::make();
    flow->setItemSize({380, 90});
    flow->setHeaderReferenceSize({768, 29});
    auto view = pf::CollectionView::make(window->bounds(), flow);
    // Cell and header classes are registered before the first layout, since that is when the data
    // source starts to dequeue them.
    view->registerCell<QVAlbumCell>();
    view->registerSupplementaryViewClass(QVPhotosHeaderView::staticClass(), pf::CollectionElementKindSectionHeader,
                                         "QVPhotosHeaderView");
    view->setDataSource(grid);
    view->setDelegate(grid);
    window->addSubview(view);
    layout();
    // Scroll through while the first rows still load, so that rows are reused mid-request.
    for (double y : {600.0, 1200.0, 1500.0}) {
        // Each jump is followed by a layout pass, as that is what makes the view give rows that
        // left the screen to other albums.
        view->setContentOffset({0, y});
        layout();
    }
    // The visible cells are fetched anew on each check. The condition also holds when there are
    // none, which is why the list is asserted non-empty afterwards.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& c : view->visibleCells())
            if (!std::static_pointer_cast<QVAlbumCell>(c)->assetCount()) return false;
        return true;
    }));
    runLoop();
    ASSERT_FALSE(view->visibleCells().empty());
    for (const auto& c : view->visibleCells()) {
        auto cell = std::static_pointer_cast<QVAlbumCell>(c);
        ASSERT_TRUE(cell->assetCollectionProvider());
        // The counts are all alike here, so the title is what shows that a row carries its own
        // album's data and not that of an earlier one.
        EXPECT_EQ(cell->titleLabel()->text(), cell->assetCollectionProvider()->name());
        EXPECT_EQ(cell->assetCountLabel()->text(), "2 photos");
        EXPECT_TRUE(cell->thumbnail());
    }
    // Selected through the grid, the row lightens.
    view->setContentOffset({0, 0});
    layout();
    view->selectItem(pf::IndexPath{0, 1}, false, 0);
    auto cell = std::static_pointer_cast<QVAlbumCell>(view->cellForItemAtIndexPath(pf::IndexPath{0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(cell->backgroundView()->backgroundColor(), qv_rowBackgroundHighlightedColor());
    // Scrolling back set albums on rows again and so started new requests; waiting for them keeps
    // half-loaded rows out of the screenshot.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& c : view->visibleCells())
            if (!std::static_pointer_cast<QVAlbumCell>(c)->assetCount()) return false;
        return true;
    }));
    layout();
    qvtest::saveScreenshot((*window->renderImage())->mat(), "album-grid");
}

}  // namespace photos_grid_views_tests
}  // namespace
