#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MVKit/MVBundle.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/localization/QVError.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/help/resources/QVRemoteResourcesProvider.h"
#include "app/help/views/QVHelpBoxView.h"
#include "app/help/views/QVHelpCells.h"
#include "app/help/views/QVHelpView.h"
#include "app/help/views/QVHelpViewController.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MediaTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVHelpViewTests_ {

// A resources provider whose fetches the test completes by hand.
class FakeReceipt : public QVResourcesFetchReceipt {
public:
    void cancel() override { ++cancels; }
    double progress() const override { return 0; }
    int cancels = 0;
};

class FakeProvider : public QVResourcesProvider {
public:
    struct Fetch {
        std::vector<pf::Url> urls;
        QVResourcesImagesCompletion images;
        QVResourcesFilesCompletion files;
        std::shared_ptr<FakeReceipt> receipt = std::make_shared<FakeReceipt>();
    };
    std::shared_ptr<QVResourcesFetchReceipt> fetchResources(const std::vector<pf::Url>&, QVResourcesDataCompletion) override {
        ADD_FAILURE() << "help cells never fetch raw data";
        return nullptr;
    }
    std::shared_ptr<QVResourcesFetchReceipt> fetchImages(const std::vector<pf::Url>& urls,
                                                         QVResourcesImagesCompletion completion) override {
        fetches.push_back({urls, std::move(completion), {}});
        return fetches.back().receipt;
    }
    std::shared_ptr<QVResourcesFetchReceipt> fetchResourcesAndStoreTemporarily(
        const std::vector<pf::Url>& urls, QVResourcesFilesCompletion completion) override {
        fetches.push_back({urls, {}, std::move(completion)});
        return fetches.back().receipt;
    }
    std::vector<Fetch> fetches;
};

class FailureRecorder : public QVHelpResourceCellDelegate {
public:
    void helpResourceCellFailedLoadingResourceWithError(QVHelpResourceCell&, const std::optional<pf::Error>& error) override {
        errors.push_back(error);
    }
    std::vector<std::optional<pf::Error>> errors;
};

std::shared_ptr<pf::Image> solidImage(std::uint8_t grey) {
    return pf::Image::withMat(cv::Mat(8, 8, CV_8UC4, cv::Scalar(grey, grey, grey, 255))).value();
}

pf::Error cancellation() {
    return qv_errorWithCode(QVErrorCodeCancelled, std::string("cancelled"));
}

// --- Geometry.

TEST(QVHelpViewGeometry, BoxSidesFollowTheTable) {
    struct Case {
        pf::Size size;
        double side;
    };
    for (const Case& c : {Case{{320, 568}, 260}, Case{{568, 320}, 260}, Case{{768, 1024}, 390}, Case{{1024, 768}, 390},
                          Case{{1024, 1366}, 480}, Case{{375, 667}, 315}, Case{{59.5, 500}, 0}, Case{{0, 0}, 0},
                          Case{{60, 900}, 0},
                          // 896 lies as near 768 as 1024: the first key wins
                          Case{{896.9, 2000}, 390}, Case{{897, 2000}, 480}})
        EXPECT_EQ(QVHelpView::boxSizeForViewSize(c.size), c.side) << c.size.width << " x " << c.size.height;
}

// The nearest centre, first of equals, against a brute-force search over every pair.
TEST(QVHelpViewGeometry, NearestCenterMatchesABruteForceSearchWithTies) {
    std::mt19937 rng(85);
    std::uniform_int_distribution<int> coordinate(-4, 4);  // small grid: many ties
    for (int round = 0; round < 500; ++round) {
        std::vector<pf::Point> centers(static_cast<std::size_t>(round % 7));
        for (auto& c : centers) c = pf::Point{double(coordinate(rng)) * 10, double(coordinate(rng)) * 10};
        const pf::Point target{double(coordinate(rng)) * 5, double(coordinate(rng)) * 5};
        std::optional<std::size_t> expected;
        for (std::size_t i = 0; i < centers.size(); ++i) {
            bool beaten = false;
            for (std::size_t j = 0; j < centers.size(); ++j) {
                const double di = std::hypot(centers[i].x - target.x, centers[i].y - target.y);
                const double dj = std::hypot(centers[j].x - target.x, centers[j].y - target.y);
                if (dj < di || (dj == di && j < i)) beaten = true;
            }
            if (!beaten) expected = i;
        }
        EXPECT_EQ(QVHelpView::indexOfNearestCenter(centers, target), expected) << "round " << round;
    }
}

// The box's band and content against kiwisolver solving the same constraints.
TEST(QVHelpBoxViewLayout, BandAndContentAgreeWithKiwisolver) {
    if (std::system("/usr/bin/python3 -c 'import kiwisolver' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with kiwisolver is not installed");
    qvtest::TemporaryDirectory dir("help-box");
    const auto script = dir.path() / "box.py";
    std::ofstream(script) << R"(import sys
from kiwisolver import Solver, Variable
w, h = float(sys.argv[1]), float(sys.argv[2])
cl, ct, cw, ch = (Variable(n) for n in ("cl", "ct", "cw", "ch"))
bl, bt, bw, bh = (Variable(n) for n in ("bl", "bt", "bw", "bh"))
s = Solver()
for c in (cw == w, cl + cw / 2 == w / 2, ch == cw * 10 / 13, ct + ch == h,
          bw == w, bl + bw / 2 == w / 2, bt == 0, bt + bh == ct):
    s.addConstraint(c)
s.updateVariables()
print(" ".join("%.6f" % v.value() for v in (cl, ct, cw, ch, bl, bt, bw, bh)))
)";
    for (const pf::Size size : {pf::Size{260, 260}, pf::Size{390, 390}, pf::Size{260, 338}}) {
        auto box = QVHelpBoxView::make(pf::Rect::make(0, 0, size.width, size.height));
        box->setTitle("A title long enough to wrap over two lines of the band");
        box->layoutIfNeeded();
        auto out = qvtest::commandOutput("/usr/bin/python3 " + qvtest::shellQuoted(script) + " " +
                                         std::to_string(size.width) + " " + std::to_string(size.height));
        ASSERT_TRUE(out);
        std::istringstream values(*out);
        double r[8];
        for (double& v : r) values >> v;
        const pf::Rect content = box->contentView()->frame(), band = box->titleView()->frame();
        const double ours[8] = {content.origin.x, content.origin.y, content.size.width, content.size.height,
                                band.origin.x,    band.origin.y,    band.size.width,    band.size.height};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(ours[i], r[i], 1e-6) << size.width << " x " << size.height << " #" << i;
        if (size.width == size.height) {
            EXPECT_NEAR(band.size.height, size.height * 3 / 13, 1e-6);
            EXPECT_NEAR(content.size.height, size.height * 10 / 13, 1e-6);
        }
        // The title wraps inside the band's margins.
        const pf::Rect label = box->titleLabel()->frame();
        EXPECT_GE(label.origin.x, QVHelpBoxView::titleMargin() - 1e-6);
        EXPECT_LE(label.origin.x + label.size.width, size.width - QVHelpBoxView::titleMargin() + 1e-6);
    }
}

// --- Cells.

class QVHelpCellsTest : public qvtest::UITest {
protected:
    void SetUp() override { pf::AppFolders::setRootOverride(root.path()); }
    void TearDown() override {
        UITest::TearDown();
        pf::AppFolders::setRootOverride(std::nullopt);
    }
    template <class Cell>
    std::shared_ptr<Cell> makeCell() {
        auto cell = std::make_shared<Cell>(pf::Rect::make(0, 0, 260, 260));
        cell->setResourcesProvider(provider);
        cell->setDelegate(failures);
        return cell;
    }
    qvtest::TemporaryDirectory root{"help-cells"};
    std::shared_ptr<FakeProvider> provider = std::make_shared<FakeProvider>();
    std::shared_ptr<FailureRecorder> failures = std::make_shared<FailureRecorder>();
};

TEST_F(QVHelpCellsTest, PictureFadesInAndReuseCancelsItsFetchSilently) {
    auto cell = makeCell<QVHelpImageCell>();
    auto item = std::make_shared<QVHelpImageItem>();
    item->image = "Clarity/intro.jpg";
    item->title = "Intro";
    cell->setItem(item);
    cell->setItem(item);  // the same item: no second fetch
    ASSERT_EQ(provider->fetches.size(), 1u);
    EXPECT_EQ(provider->fetches[0].urls[0].absoluteString(), "Clarity/intro.jpg");
    EXPECT_EQ(cell->boxView()->title(), std::optional<std::string>("Intro"));
    EXPECT_TRUE(cell->activityIndicatorView()->isAnimating());
    EXPECT_TRUE(cell->imageView()->isHidden());

    auto image = solidImage(90);
    provider->fetches[0].images(QVResourcesMap<std::shared_ptr<pf::Image>>{{"Clarity/intro.jpg", image}});
    EXPECT_FALSE(cell->activityIndicatorView()->isAnimating());
    EXPECT_FALSE(cell->imageView()->isHidden());
    EXPECT_EQ(cell->imageView()->image(), image);
    EXPECT_EQ(cell->imageView()->alpha(), 1);  // the model value; the layer fades over 0.25 s
    advance(0.125);
    const double shown = cell->imageView()->layer()->presentationLayer()->opacity();
    EXPECT_GT(shown, 0.1);
    EXPECT_LT(shown, 0.9);
    advance(0.2);
    EXPECT_EQ(cell->imageView()->layer()->presentationLayer()->opacity(), 1);

    // A second item, reused while loading: the fetch is cancelled and its cancellation is silent.
    auto other = std::make_shared<QVHelpImageItem>();
    other->image = "Clarity/other.jpg";
    cell->setItem(other);
    ASSERT_EQ(provider->fetches.size(), 2u);
    cell->prepareForReuse();
    EXPECT_EQ(provider->fetches[1].receipt->cancels, 1);
    EXPECT_FALSE(cell->item());
    provider->fetches[1].images(cancellation());
    EXPECT_TRUE(failures->errors.empty());
    EXPECT_TRUE(cell->imageView()->isHidden());

    // A failed fetch: one report, placeholder left.
    cell->setItem(item);
    provider->fetches.back().images(qv_errorWithCode(QVErrorCodeLoadingFailed, std::string("offline")));
    ASSERT_EQ(failures->errors.size(), 1u);
    EXPECT_TRUE(failures->errors[0]);
    EXPECT_TRUE(cell->imageView()->isHidden());
    EXPECT_FALSE(cell->placeholderView()->isHidden());
}

TEST_F(QVHelpCellsTest, SlideshowFailsShortAndIgnoresALateResultForAnOldItem) {
    auto cell = makeCell<QVHelpSlideshowCell>();
    auto item = std::make_shared<QVHelpSlideshowItem>();
    item->images = std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"};
    item->transition = 1;
    item->stillDuration = 1.5;
    item->transitionDuration = 0.65;
    cell->setItem(item);
    EXPECT_EQ(cell->slideshowView()->transition(), QVSlideshowTransitionFade);
    EXPECT_EQ(cell->slideshowView()->stillDuration(), 1.5);
    ASSERT_EQ(provider->fetches.size(), 1u);
    ASSERT_EQ(provider->fetches[0].urls.size(), 3u);
    // Two of three pictures, no error: a failure all the same, with no slides.
    provider->fetches[0].images(QVResourcesMap<std::shared_ptr<pf::Image>>{{"a.jpg", solidImage(10)}, {"c.jpg", solidImage(30)}});
    ASSERT_EQ(failures->errors.size(), 1u);
    EXPECT_FALSE(failures->errors[0]);
    EXPECT_TRUE(cell->images().empty());
    EXPECT_TRUE(cell->slideshowView()->isHidden());

    // Reuse does not cancel; the old item's late result is dropped once another item shows.
    auto second = std::make_shared<QVHelpSlideshowItem>(*item);
    cell->setItem(nullptr);
    cell->setItem(item);
    cell->prepareForReuse();
    EXPECT_EQ(provider->fetches[1].receipt->cancels, 0);
    cell->setItem(second);
    provider->fetches[1].images(QVResourcesMap<std::shared_ptr<pf::Image>>{
        {"a.jpg", solidImage(10)}, {"b.jpg", solidImage(20)}, {"c.jpg", solidImage(30)}});
    EXPECT_TRUE(cell->images().empty());
    EXPECT_TRUE(cell->activityIndicatorView()->isAnimating());
    provider->fetches[2].images(QVResourcesMap<std::shared_ptr<pf::Image>>{
        {"a.jpg", solidImage(10)}, {"b.jpg", solidImage(20)}, {"c.jpg", solidImage(30)}});
    ASSERT_EQ(cell->images().size(), 3u);
    EXPECT_FALSE(cell->slideshowView()->isHidden());
    EXPECT_TRUE(cell->slideshowView()->isPlaying());
    EXPECT_EQ(failures->errors.size(), 1u);
    cell->animatableCellStopAnimation();
    EXPECT_FALSE(cell->slideshowView()->isPlaying());
    cell->slideshowView()->pauseAndRemoveOngoingAnimations();
}

TEST_F(QVHelpCellsTest, TextCellReplacesItsTextEveryTime) {
    auto cell = std::make_shared<QVHelpTextCell>(pf::Rect::make(0, 0, 260, 100));
    auto item = std::make_shared<QVHelpTextItem>();
    item->text = "First";
    cell->setItem(item);
    EXPECT_EQ(cell->label()->text(), "First");
    item->text = "Second";
    cell->setItem(item);
    EXPECT_EQ(cell->label()->text(), "Second");
    EXPECT_EQ(cell->label()->numberOfLines(), 0);
}

// A help text reads in the application's font, as every other text of the screen: the cell draws
// the same pixels as a label set in the application's standard font, and not those of the
// platform's default face.
TEST_F(QVHelpCellsTest, TextCellIsSetInTheApplicationsFont) {
    const std::string text = "Drag up or down to choose a style.";
    auto draw = [](const std::shared_ptr<pf::View>& view) {
        auto window = pf::Window::make();
        window->setFrame(pf::Rect::make(0, 0, 300, 120));
        window->setBackgroundColor(pf::Color::black());
        window->makeKeyAndVisible();
        window->addSubview(view);
        window->layoutIfNeeded();
        auto shot = window->renderImage();
        EXPECT_TRUE(shot.ok());
        cv::Mat gray;
        if (shot.ok()) cv::cvtColor((*shot)->mat(), gray, cv::COLOR_RGBA2GRAY);
        return gray;
    };
    auto labelIn = [&](const pf::Font& font) {
        auto label = pf::Label::make(pf::Rect::make(10, 10, 260, 100));
        label->setNumberOfLines(0);
        label->setTextColor(pf::Color::white());
        label->setFont(font);
        label->setText(text);
        return label;
    };
    auto cell = std::make_shared<QVHelpTextCell>(pf::Rect::make(10, 10, 260, 100));
    auto item = std::make_shared<QVHelpTextItem>();
    item->text = text;
    cell->setItem(item);
    const cv::Mat shown = draw(cell);
    const cv::Mat own = draw(labelIn(qv_standardFontWithSize(QVHelpTextCell::kTextFontSize)));
    const cv::Mat platform = draw(labelIn(pf::Font::defaultFont(QVHelpTextCell::kTextFontSize)));
    ASSERT_FALSE(shown.empty());
    ASSERT_GT(cv::countNonZero(shown > 128), 100) << "the text is drawn";
    ASSERT_GT(cv::norm(own, platform, cv::NORM_L1), 0) << "the two faces differ";
    EXPECT_EQ(cv::norm(shown, own, cv::NORM_L1), 0) << "the text is set in the application's font";
}

// A clip plays from a fresh hard link in the temporary folder; its shown pictures match the
// ffmpeg tool's decoding; the link goes when the cell is reused and when it goes away.
class QVHelpVideoCellTest : public QVHelpCellsTest {};

TEST_F(QVHelpVideoCellTest, PlaysAHardLinkAndRemovesItOnReuse) {
    if (!qvtest::ffmpegToolsAvailable()) QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe and ffmpeg are not installed");
    const auto cached = root.path() / "cache" / "clip.mp4";
    std::filesystem::create_directories(cached.parent_path());
    ASSERT_TRUE(qvtest::makeTestSourceClip(cached, 160, 120, 10, 4));
    const auto reference = qvtest::decodeWithFFmpeg(cached, 160, 120);
    ASSERT_TRUE(reference && reference->size() == 4u);

    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto cell = makeCell<QVHelpVideoCell>();
    window->addSubview(cell);
    auto item = std::make_shared<QVHelpVideoItem>();
    item->video = "Clarity/clip.mp4";
    cell->setItem(item);
    ASSERT_EQ(provider->fetches.size(), 1u);
    provider->fetches[0].files(QVResourcesMap<std::shared_ptr<QVFilePath>>{
        {"Clarity/clip.mp4", QVFilePath::filePathWithPath(cached.string())}});
    ASSERT_TRUE(cell->videoPath());
    EXPECT_EQ(cell->videoPath()->prefixPathType(), QVFilePath::Temporary);
    const std::filesystem::path played = *cell->videoPath()->path();
    EXPECT_EQ(played.extension(), ".mp4");
    EXPECT_NE(played, cached);
    EXPECT_TRUE(std::filesystem::equivalent(played, cached));  // a link: the same file
    EXPECT_EQ(std::filesystem::hard_link_count(cached), 2u);
    EXPECT_FALSE(cell->videoView()->isHidden());

    auto player = cell->videoView()->player();
    ASSERT_TRUE(player);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return player->playerStatus() != pf::VideoPlayerStatus::Unknown; }, 20));
    auto shownPicture = [&] {
        cv::Mat rgb;
        cv::cvtColor(player->currentImage()->mat(), rgb, cv::COLOR_RGBA2RGB);
        return rgb;
    };
    EXPECT_GT(cv::PSNR(shownPicture(), (*reference)[0]), 40.0);
    for (std::size_t i = 1; i < 3; ++i) {
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return player->isPlaybackLikelyToKeepUp(); }, 20));
        advance(0.1);
        EXPECT_GT(cv::PSNR(shownPicture(), (*reference)[i]), 40.0) << "picture " << i;
    }
    // Paused by the help view: the picture stays.
    cell->animatableCellStopAnimation();
    const cv::Mat paused = shownPicture();
    advance(0.3);
    EXPECT_EQ(cv::norm(shownPicture(), paused, cv::NORM_INF), 0);

    // The provider may drop its copy: the link plays on. Reuse removes the link.
    cell->prepareForReuse();
    EXPECT_FALSE(std::filesystem::exists(played));
    EXPECT_TRUE(std::filesystem::exists(cached));
    EXPECT_FALSE(cell->videoPath());

    // Showing it again makes another name; the cell going away removes it.
    cell->setItem(item);
    provider->fetches.back().files(QVResourcesMap<std::shared_ptr<QVFilePath>>{
        {"Clarity/clip.mp4", QVFilePath::filePathWithPath(cached.string())}});
    ASSERT_TRUE(cell->videoPath());
    const std::filesystem::path again = *cell->videoPath()->path();
    EXPECT_NE(again, played);
    cell->removeFromSuperview();
    cell.reset();
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(again));
    EXPECT_EQ(std::filesystem::hard_link_count(cached), 1u);
}

// A clip plays only while its cell is in a window: leaving it (the drawer closing, the screen
// going) pauses the player, coming back plays on only when the help view meant it to play, and
// once the help view is gone nothing keeps the player (and its display link) alive.
TEST_F(QVHelpVideoCellTest, AClipStopsWhenItsCellOrItsHelpViewLeavesTheWindow) {
    if (!qvtest::ffmpegToolsAvailable()) QV_SKIP_WITHOUT_REFERENCE_TOOL("ffprobe and ffmpeg are not installed");
    const auto cached = root.path() / "cache" / "clip.mp4";
    std::filesystem::create_directories(cached.parent_path());
    ASSERT_TRUE(qvtest::makeTestSourceClip(cached, 160, 120, 10, 8));
    auto document = std::make_shared<QVHelpDocument>();
    auto section = std::make_shared<QVHelpSection>();
    auto video = std::make_shared<QVHelpVideoItem>();
    video->video = "v.mp4";
    section->items = {video};
    document->sections = {section};
    auto feature = QVFeature::loadFeatureNamed("QVClarityFeatureModel").value();
    auto dataSource = std::make_shared<QVHelpDataSource>(document, feature, provider);

    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto view = QVHelpView::make(pf::Rect::make(0, 0, 320, 400));
    window->addSubview(view);
    view->setDataSource(dataSource);
    view->layoutIfNeeded();
    runLoop();
    auto cell = std::dynamic_pointer_cast<QVHelpVideoCell>(view->collectionView()->cellForItemAtIndexPath(pf::IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    ASSERT_EQ(provider->fetches.size(), 1u);
    provider->fetches[0].files(
        QVResourcesMap<std::shared_ptr<QVFilePath>>{{"v.mp4", QVFilePath::filePathWithPath(cached.string())}});
    std::weak_ptr<pf::VideoPlayer> player = cell->videoView()->player();
    ASSERT_TRUE(player.lock());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return player.lock()->playerStatus() != pf::VideoPlayerStatus::Unknown; }, 20));
    EXPECT_TRUE(player.lock()->isPlaying());

    // The help view leaves the window: the clip pauses where it is.
    view->removeFromSuperview();
    EXPECT_FALSE(player.lock()->isPlaying());
    const double position = player.lock()->currentTime();
    advance(0.3);
    EXPECT_EQ(player.lock()->currentTime(), position);
    // Back in the window, the clip the help view had started plays on.
    window->addSubview(view);
    EXPECT_TRUE(player.lock()->isPlaying());
    // One the help view has stopped stays stopped through a return.
    cell->animatableCellStopAnimation();
    view->removeFromSuperview();
    window->addSubview(view);
    EXPECT_FALSE(player.lock()->isPlaying());
    cell->animatableCellStartAnimation();
    EXPECT_TRUE(player.lock()->isPlaying());

    // The help view goes (the drawer's content is dropped): the player goes with it.
    view->removeFromSuperview();
    cell.reset();
    view.reset();
    dataSource.reset();
    provider->fetches.clear();
    runLoop();
    EXPECT_FALSE(player.lock()) << "something keeps the clip's player alive after its help view went";
}

// A clip that does not play (cut short, or no clip at all) fails its cell with the player's reason,
// named by the help's provider as it knows the clip: the shipped copy by its file's name as
// damaged, a server's by its address. The cell shows its placeholder.
TEST_F(QVHelpVideoCellTest, AClipThatDoesNotPlayFailsItsCellNamedByTheHelpProvider) {
    const auto served = root.path() / "served" / "v1";
    std::filesystem::create_directories(served / "clarity");
    std::ofstream(served / "clarity" / "drag.mp4", std::ios::binary) << std::string(9000, 'm');
    QVSQLiteConnectionManager connections;
    auto storage = *QVSQLiteStorageManager::storageWithDatabase(
        (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections);
    auto shipped = std::make_shared<QVHelpRemoteResourcesProvider>(
        *pf::Url::fromUnescapedString("file://" + served.string() + "/"), storage);

    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto cell = makeCell<QVHelpVideoCell>();
    cell->setResourcesProvider(shipped);
    window->addSubview(cell);
    auto item = std::make_shared<QVHelpVideoItem>();
    item->video = "clarity/drag.mp4";
    cell->setItem(item);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !failures->errors.empty(); }, 30))
        << "the clip that does not play is no failure of its cell";
    ASSERT_EQ(failures->errors.size(), 1u);
    ASSERT_TRUE(failures->errors[0]);
    const std::string said = failures->errors[0]->description();
    EXPECT_EQ(said.rfind("\u201cdrag.mp4\u201d is damaged: ", 0), 0u) << said;
    EXPECT_TRUE(cell->videoView()->isHidden());
    EXPECT_FALSE(cell->placeholderView()->isHidden());
    cell->removeFromSuperview();
    cell.reset();

    auto remote =
        std::make_shared<QVHelpRemoteResourcesProvider>(*pf::Url::fromString("https://help.example.com/v1/"), storage);
    const std::string elsewhere =
        remote->unplayableClipError(*pf::Url::fromString("clarity/drag.mp4"), "it holds no pictures").description();
    EXPECT_NE(elsewhere.find("The clip from 'https://help.example.com/v1/clarity/drag.mp4' cannot be played: it "
                             "holds no pictures"),
              std::string::npos)
        << elsewhere;
}

// A clip downloaded from the help server that does not play is not kept: the cell's failure lets
// the provider's copy go, so that the next showing asks the server again and plays the clip the
// server has by then, where a kept copy would have failed every showing the same way.
TEST_F(QVHelpVideoCellTest, ADownloadedClipThatDoesNotPlayIsFetchedAgainNextTime) {
    const auto site = root.path() / "site";
    std::filesystem::create_directories(site / "v1" / "clarity");
    const auto served = site / "v1" / "clarity" / "drag.mp4";
    std::ofstream(served, std::ios::binary) << std::string(9000, 'm');
    qvtest::LoopbackHttpServer server(site);
    QVSQLiteConnectionManager connections;
    auto storage = *QVSQLiteStorageManager::storageWithDatabase(
        (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections);
    auto help = std::make_shared<QVHelpRemoteResourcesProvider>(*pf::Url::fromString(server.url("/v1/")), storage);
    const auto name = *pf::Url::fromString("clarity/drag.mp4");
    const auto remote = help->remoteURLFromURL(name);

    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto show = [&] {
        auto cell = makeCell<QVHelpVideoCell>();
        cell->setResourcesProvider(help);
        window->addSubview(cell);
        auto item = std::make_shared<QVHelpVideoItem>();
        item->video = "clarity/drag.mp4";
        cell->setItem(item);
        return cell;
    };
    auto first = show();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !failures->errors.empty(); }, 30))
        << "the clip that does not play is no failure of its cell";
    EXPECT_EQ(server.requests("/v1/clarity/drag.mp4"), 1);
    EXPECT_FALSE(help->provider().resourceLocalPathForKey(remote)) << "the broken copy is still indexed";
    for (const auto& entry : std::filesystem::directory_iterator(help->provider().localStoragePath()))
        ADD_FAILURE() << "a copy stays behind: " << entry.path();
    first->removeFromSuperview();
    first.reset();

    // The server's clip is mended; the next showing fetches it and plays it.
    std::filesystem::copy_file(pf::Bundle::main().path() / "help" / "v1.2.5" / "clarity" / "drag.mp4", served,
                               std::filesystem::copy_options::overwrite_existing);
    auto second = show();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            auto player = second->videoView()->player();
            return failures->errors.size() > 1 ||
                   (player && player->playerStatus() == pf::VideoPlayerStatus::ReadyToPlay);
        },
        30));
    EXPECT_EQ(failures->errors.size(), 1u) << "the clip fails again: " << failures->errors.back()->description();
    EXPECT_EQ(server.requests("/v1/clarity/drag.mp4"), 2) << "the next showing is served a kept copy";
    EXPECT_TRUE(help->provider().resourceLocalPathForKey(remote)) << "a clip that plays is kept";
    second->removeFromSuperview();
}

// --- The help view's centre of attention and the controller's alert.

class QVHelpViewControllerTest : public QVHelpCellsTest {
protected:
    void SetUp() override {
        QVHelpCellsTest::SetUp();
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        feature = QVFeature::loadFeatureNamed("QVClarityFeatureModel").value();
    }
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVFeature> feature;
};

// Two failures within two hours give one alert; after two hours (on the stepped clock) another;
// a failure while the view is in no window gives none and keeps the time.
TEST_F(QVHelpViewControllerTest, FailureAlertIsThrottledToOnceInTwoHours) {
    auto controller = QVHelpViewController::initWithFeature(feature, storage, provider);
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    window->setRootViewController(controller);
    runLoop();
    auto fail = [&] { controller->helpViewFailedToLoadContentWithError(*controller->helpView(), std::nullopt); };
    EXPECT_TRUE(controller->shouldDisplayResourceLoadingFailureAlert());
    fail();
    ASSERT_TRUE(controller->presentedViewController());
    const pf::Value first = storage->objectForKeyedSubscript(qv_keyForHelpDrawerTimeOfLastDisplayedAlert());
    ASSERT_TRUE(first.asDate());
    advance(1.0);  // the presentation has come in
    controller->dismissViewController(false);
    advance(1.0);
    advance(3600 - 2);  // an hour after the alert
    fail();
    EXPECT_FALSE(controller->presentedViewController());
    advance(3600);  // exactly two hours: not yet
    EXPECT_FALSE(controller->shouldDisplayResourceLoadingFailureAlert());
    advance(1);
    EXPECT_TRUE(controller->shouldDisplayResourceLoadingFailureAlert());
    window->setRootViewController(nullptr);
    fail();  // no window: nothing, and the time stays
    EXPECT_EQ(storage->objectForKeyedSubscript(qv_keyForHelpDrawerTimeOfLastDisplayedAlert()), first);
    // Something that is no date counts as none.
    ASSERT_TRUE(storage->setObject(pf::Value(std::string("yesterday")), qv_keyForHelpDrawerTimeOfLastDisplayedAlert()).ok());
    EXPECT_TRUE(controller->shouldDisplayResourceLoadingFailureAlert());
}

// Scrolling: the clip plays while nearest the middle, keeps playing when a text is nearest, and
// pauses when the slideshow comes nearest.
TEST_F(QVHelpViewControllerTest, OnlyTheBoxNearestTheCentrePlays) {
    auto document = std::make_shared<QVHelpDocument>();
    auto section = std::make_shared<QVHelpSection>();
    auto video = std::make_shared<QVHelpVideoItem>();
    video->video = "v.mp4";
    auto text = std::make_shared<QVHelpTextItem>();
    text->text = "Between";
    auto slideshow = std::make_shared<QVHelpSlideshowItem>();
    slideshow->images = std::vector<std::string>{"a.jpg"};
    section->items = {video, text, slideshow};
    document->sections = {section};
    auto dataSource = std::make_shared<QVHelpDataSource>(document, feature, provider);
    EXPECT_EQ(&QVHelpDataSource::cellClassForHelpItem(*video), &QVHelpVideoCell::staticClass());
    EXPECT_EQ(&QVHelpDataSource::cellClassForHelpItem(*text), &QVHelpTextCell::staticClass());

    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto view = QVHelpView::make(pf::Rect::make(0, 0, 320, 400));
    window->addSubview(view);
    view->setDataSource(dataSource);
    view->layoutIfNeeded();
    runLoop();
    auto cellAt = [&](long item) { return view->collectionView()->cellForItemAtIndexPath(pf::IndexPath{0, item}); };
    auto videoCell = std::dynamic_pointer_cast<QVHelpVideoCell>(cellAt(0));
    ASSERT_TRUE(videoCell);
    EXPECT_EQ(view->animatingCell().get(), static_cast<QVHelpViewAnimatableCell*>(videoCell.get()));
    EXPECT_EQ(videoCell->resourcesProvider(), provider);
    // The text box nearest: the clip stays the animating cell. (A text is as tall as its lines,
    // the media boxes square.)
    auto centreOn = [&](long item) {
        const auto placed = view->collectionView()->layoutAttributesForItemAtIndexPath(pf::IndexPath{0, item});
        ASSERT_TRUE(placed);
        view->collectionView()->setContentOffset(pf::Point{0, placed->frame.midY() - view->bounds().height() / 2});
        runLoop();
    };
    const auto textPlaced = view->collectionView()->layoutAttributesForItemAtIndexPath(pf::IndexPath{0, 1});
    ASSERT_TRUE(textPlaced);
    EXPECT_EQ(textPlaced->frame.width(), view->boxSize());
    EXPECT_LT(textPlaced->frame.height(), view->boxSize() / 4) << "a line of text is a line tall";
    centreOn(1);
    EXPECT_EQ(view->cellAtCenterOfAttention(), cellAt(1));
    EXPECT_EQ(view->animatingCell().get(), static_cast<QVHelpViewAnimatableCell*>(videoCell.get()));
    centreOn(2);
    auto slideshowCell = std::dynamic_pointer_cast<QVHelpSlideshowCell>(cellAt(2));
    ASSERT_TRUE(slideshowCell);
    EXPECT_EQ(view->animatingCell().get(), static_cast<QVHelpViewAnimatableCell*>(slideshowCell.get()));
    EXPECT_TRUE(slideshowCell->slideshowView()->isPlaying());
    view->removeFromSuperview();
}

// A text box is as wide as the other boxes and as tall as its lines at that width, be they one
// or more than a box's height, and the strip's spacing stays between it and its neighbours.
TEST_F(QVHelpViewControllerTest, ATextBoxIsAsTallAsItsLines) {
    auto document = std::make_shared<QVHelpDocument>();
    auto section = std::make_shared<QVHelpSection>();
    auto shortText = std::make_shared<QVHelpTextItem>();
    shortText->text = "Between";
    std::string paragraph;
    for (int i = 0; i < 40; ++i) paragraph += "Straighten levels a tilted horizon. ";
    auto longText = std::make_shared<QVHelpTextItem>();
    longText->text = paragraph;
    auto image = std::make_shared<QVHelpImageItem>();
    image->image = "a.jpg";
    section->items = {shortText, longText, image};
    document->sections = {section};
    auto dataSource = std::make_shared<QVHelpDataSource>(document, feature, provider);
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto view = QVHelpView::make(pf::Rect::make(0, 0, 320, 400));
    window->addSubview(view);
    view->setDataSource(dataSource);
    view->layoutIfNeeded();
    runLoop();
    auto frameOf = [&](long item) {
        const auto placed = view->collectionView()->layoutAttributesForItemAtIndexPath(pf::IndexPath{0, item});
        return placed ? placed->frame : pf::Rect::null();
    };
    const double side = view->boxSize();
    ASSERT_GT(side, 0);
    EXPECT_EQ(frameOf(0).size, (pf::Size{side, QVHelpTextCell::heightOfText("Between", side)}));
    EXPECT_LT(frameOf(0).height(), side / 4) << "a one-word text is a line tall";
    const double lines = QVHelpTextCell::heightOfText(paragraph, side);
    ASSERT_GT(lines, side) << "the paragraph needs more than a box";
    EXPECT_EQ(frameOf(1).size, (pf::Size{side, lines})) << "a long text is as tall as its lines";
    EXPECT_EQ(frameOf(2).size, (pf::Size{side, side}));
    EXPECT_DOUBLE_EQ(frameOf(2).minY() - frameOf(1).maxY(), frameOf(1).minY() - frameOf(0).maxY())
        << "the box after the long text keeps the strip's spacing";
    view->removeFromSuperview();
}

// Clarity's help opened on its tools, where its clip is, with the media from `server`: the alert
// that comes of it (none when none comes).
std::shared_ptr<QVAlertViewController> alertOfClaritysTools(const std::shared_ptr<QVFeature>& feature,
                                                            const std::shared_ptr<QVSQLiteStorageManager>& storage,
                                                            const pf::Url& server) {
    auto provider = std::make_shared<QVHelpRemoteResourcesProvider>(server, storage);
    auto controller = QVHelpViewController::initWithFeature(feature, storage, provider);
    controller->setRequestedTopic(QVHelpTopic(QVHelpTopicTool));
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    window->setRootViewController(controller);
    std::shared_ptr<QVAlertViewController> alert;
    pf::RunLoop::main()->runUntil(
        [&] {
            return (alert = std::dynamic_pointer_cast<QVAlertViewController>(controller->presentedViewController())) !=
                   nullptr;
        },
        30);
    window->setRootViewController(nullptr);
    return alert;
}

// A shipped clip cut in half is a damaged file, not a network that failed: the help's alert names
// the clip and says it is damaged. A server that cannot be reached still asks the user to check
// the connection.
TEST_F(QVHelpViewControllerTest, AnAlertSaysAClipIsDamagedAndADownloadThatFailedAsksForTheConnection) {
    const auto served = root.path() / "served";
    std::filesystem::copy(pf::Bundle::main().path() / "help" / "v1.2.5", served,
                          std::filesystem::copy_options::recursive);
    const auto clip = served / "clarity" / "drag.mp4";
    std::filesystem::resize_file(clip, std::filesystem::file_size(clip) / 2);

    auto damaged =
        alertOfClaritysTools(feature, storage, *pf::Url::fromUnescapedString("file://" + served.string() + "/"));
    ASSERT_TRUE(damaged) << "the clip that does not play brings no alert";
    EXPECT_EQ(damaged->model()->key(), "resource damaged");
    EXPECT_EQ(damaged->model()->message(), "The help clip \u201cdrag.mp4\u201d is damaged and cannot be played.");

    ASSERT_TRUE(storage->removeObjectForKey(qv_keyForHelpDrawerTimeOfLastDisplayedAlert()).ok());
    const int port = qvtest::refusedLoopbackPort();
    ASSERT_GT(port, 0);
    auto refused = alertOfClaritysTools(feature, storage,
                                        *pf::Url::fromString("http://127.0.0.1:" + std::to_string(port) + "/v1/"));
    ASSERT_TRUE(refused) << "media that cannot be downloaded bring no alert";
    EXPECT_EQ(refused->model()->key(), "remote resource downloading failed");
    EXPECT_NE(refused->model()->message().find("connected to the internet"), std::string::npos)
        << refused->model()->message();
}

// The alert's words follow the file at fault wherever it sits among the underlying errors: a
// shipped clip or picture refused as damaged, a downloaded one that is no clip or picture, a
// shipped file that is missing; a failed download, or a failure with no error, has none of its own.
TEST(QVHelpViewControllerAlertWords, FollowTheFileAtFault) {
    const pf::Error refused(pf::URLErrorDomain, pf::URLErrorCannotConnectToHost, "Could not connect to the server.");
    const struct {
        const char* what;
        std::optional<pf::Error> error;
        std::optional<std::string> said;
    } cases[] = {
        {"a shipped clip that does not play",
         mv_damagedResourceError("/app/help/clarity/drag.mp4", "it holds no pictures"),
         "The help clip \u201cdrag.mp4\u201d is damaged and cannot be played."},
        {"a shipped picture among a slideshow's",
         qv_errorWithCodeUnderlyingErrors(
             QVErrorCodeLoadingFailed,
             std::vector<pf::Error>{mv_damagedResourceError("/app/help/clarity/after.jpg", "it is cut short")}),
         "The help picture \u201cafter.jpg\u201d is damaged and cannot be shown."},
        {"a downloaded clip that does not play",
         FakeProvider().unplayableClipError(*pf::Url::fromString("https://help.example.com/v1/clarity/drag.mp4"),
                                            "it holds no pictures"),
         "The help clip \u201cdrag.mp4\u201d is damaged and cannot be played."},
        {"a downloaded picture that does not decode",
         qv_errorWithCodeUnderlyingError(QVErrorCodeLoadingFailed,
                                         QVRemoteResourcesProvider::undecodableImageError(
                                             "https://help.example.com/v1/clarity/after.jpg", "it is no picture")),
         "The help picture \u201cafter.jpg\u201d is damaged and cannot be shown."},
        {"a shipped file that is missing",
         qv_errorWithCodeUnderlyingErrors(QVErrorCodeLoadingFailed,
                                          std::vector<pf::Error>{refused, mv_missingResourceError("overview.jpg")}),
         "The help file \u201coverview.jpg\u201d is missing from the application's files."},
        {"a download that failed", qv_errorWithCodeUnderlyingErrors(QVErrorCodeLoadingFailed, std::vector{refused}),
         std::nullopt},
        {"no error", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVHelpViewController::unusableMediumMessageForError(c.error), c.said) << c.what;
}

}  // namespace QVHelpViewTests_
}  // namespace
