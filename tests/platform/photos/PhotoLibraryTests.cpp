#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <csignal>
#include <cstring>
#include <numeric>
#include <sys/resource.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/LogSink.h"
#include "platform/photos/PhotoLibraryError.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"

namespace pf {
namespace {

namespace fs = std::filesystem;
using phototest::ChangeRecorder;

std::vector<std::string> identifiers(const PhotoFetchResult& r) {
    std::vector<std::string> out;
    for (const auto& o : r.objects()) out.push_back(o->localIdentifier());
    return out;
}

std::vector<std::string> titles(const PhotoFetchResult& r) {
    std::vector<std::string> out;
    for (const auto& c : r.objectsOfType<PhotoCollection>()) out.push_back(c->localizedTitle());
    return out;
}

std::string fileOf(const PhotoObject& o) {
    return static_cast<const PhotoAsset&>(o).record().relativePath.generic_string();
}

std::vector<std::string> files(const PhotoFetchResult& r) {
    std::vector<std::string> out;
    for (const auto& o : r.objects()) out.push_back(fileOf(*o));
    return out;
}

// A small library on disk:
//   Camera Roll/a.jpg            (oldest)
//   Holidays/b.jpg, Holidays/c.png
//   Trips/e.jpg                  (a folder of albums: e is in the camera roll only)
//   Trips/Rome/d.jpg             (newest)
// and what the library must pass over: a text file, a hidden photo, a link to a photo outside.
class PhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "library";
        phototest::copyFixture("fruits.jpg", root / "Camera Roll/a.jpg", 10);
        phototest::copyFixture("building.jpg", root / "Holidays/b.jpg", 20);
        phototest::copyFixture("leuvenA.jpg", root / "Trips/e.jpg", 30);
        phototest::copyFixture("fruits.jpg", root / "Trips/Rome/d.jpg", 50);
        writePNG(root / "Holidays/c.png");
        phototest::setModified(root / "Holidays/c.png", 40);
        std::ofstream(root / "notes.txt") << "not a photo";
        phototest::copyFixture("fruits.jpg", root / ".hidden.jpg", 5);
        phototest::copyFixture("fruits.jpg", dir.path() / "outside.jpg", 5);
        fs::create_symlink(dir.path() / "outside.jpg", root / "Holidays/link.jpg");
        fs::create_directory_symlink(dir.path(), root / "Escape");
    }

    static void writePNG(const fs::path& path);

    std::shared_ptr<PhotoLibrary> open() {
        auto library = PhotoLibrary::libraryWithRootDirectory(root);
        EXPECT_TRUE(library) << library.error().debugDescription();
        return *library;
    }

    qvtest::TemporaryDirectory dir;
    fs::path root;
};

void PhotoLibraryTest::writePNG(const fs::path& path) {
    // 40 x 30 grey PNG: signature, IHDR, IDAT (stored deflate block), IEND.
    static const std::uint8_t bytes[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
                                         0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00,
                                         0x00, 0x1E, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(PhotoLibraryTest, AnEmptyOrMissingRootIsAnEmptyLibrary) {
    auto library = PhotoLibrary::libraryWithRootDirectory(dir.path() / "new" / "root");
    ASSERT_TRUE(library);
    EXPECT_EQ((*library)->fetchAssetsWithOptions(nullptr)->count(), 0u);
    EXPECT_EQ(
        (*library)
            ->fetchAssetCollectionsWithType(PhotoAssetCollectionType::Album, PhotoAssetCollectionSubtype::Any, nullptr)
            ->count(),
        0u);
    auto roll = (*library)->fetchAssetCollectionsWithType(PhotoAssetCollectionType::SmartAlbum,
                                                          PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, nullptr);
    ASSERT_EQ(roll->count(), 1u);
    EXPECT_EQ((*library)
                  ->fetchAssetsInAssetCollection(std::dynamic_pointer_cast<PhotoAssetCollection>(roll->firstObject()),
                                                 nullptr)
                  ->count(),
              0u);
    EXPECT_FALSE((*library)->indexError());
}

TEST_F(PhotoLibraryTest, FoldersBecomeAlbumsAndFilesAssetsInDateOrder) {
    auto library = open();
    auto all = library->fetchAssetsWithOptions(nullptr);
    EXPECT_EQ(files(*all), (std::vector<std::string>{"Camera Roll/a.jpg", "Holidays/b.jpg", "Trips/e.jpg",
                                                     "Holidays/c.png", "Trips/Rome/d.jpg"}));
    // Sizes come from the headers; the PNG is a valid asset although its pixels are damaged.
    auto first = std::static_pointer_cast<PhotoAsset>(all->firstObject());
    EXPECT_EQ(first->pixelWidth(), 512u);
    EXPECT_EQ(first->pixelHeight(), 480u);
    EXPECT_EQ(std::static_pointer_cast<PhotoAsset>(all->objectAtIndex(3))->pixelWidth(), 40u);

    auto albums = library->fetchAssetCollectionsWithType(PhotoAssetCollectionType::Album,
                                                         PhotoAssetCollectionSubtype::Any, nullptr);
    EXPECT_EQ(titles(*albums), (std::vector<std::string>{"Holidays", "Rome"}));
    auto holidays = std::dynamic_pointer_cast<PhotoAssetCollection>(albums->firstObject());
    EXPECT_EQ(files(*library->fetchAssetsInAssetCollection(holidays, nullptr)),
              (std::vector<std::string>{"Holidays/b.jpg", "Holidays/c.png"}));
    EXPECT_EQ(files(*library->fetchKeyAssetsInAssetCollection(holidays, nullptr)),
              (std::vector<std::string>{"Holidays/b.jpg"}));

    // The top level holds the album and the folder of albums; only asset collections are albums.
    auto top = library->fetchTopLevelUserCollectionsWithOptions(nullptr);
    EXPECT_EQ(titles(*top), (std::vector<std::string>{"Holidays", "Trips"}));
    auto trips = std::dynamic_pointer_cast<PhotoCollectionList>(top->objectAtIndex(1));
    ASSERT_TRUE(trips);
    EXPECT_EQ(titles(*library->fetchCollectionsInCollectionList(trips, nullptr)), std::vector<std::string>{"Rome"});
    EXPECT_EQ(top->objectsOfType<PhotoAssetCollection>().size(), 1u);

    // By identifier, in the order asked, unknown ones left out.
    auto byId = library->fetchAssetCollectionsWithLocalIdentifiers(
        {albums->objectAtIndex(1)->localIdentifier(), "nonexistent", holidays->localIdentifier()}, nullptr);
    EXPECT_EQ(titles(*byId), (std::vector<std::string>{"Rome", "Holidays"}));
    auto someAssets = library->fetchAssetsWithLocalIdentifiers(
        {all->objectAtIndex(4)->localIdentifier(), all->objectAtIndex(0)->localIdentifier(), "missing"}, nullptr);
    EXPECT_EQ(files(*someAssets), (std::vector<std::string>{"Camera Roll/a.jpg", "Trips/Rome/d.jpg"}));

    // Smart albums: the camera roll holds everything; the predicate of the images-only options works.
    auto roll = library->fetchAssetCollectionsWithType(PhotoAssetCollectionType::SmartAlbum,
                                                       PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, nullptr);
    ASSERT_EQ(roll->count(), 1u);
    auto rollAlbum = std::dynamic_pointer_cast<PhotoAssetCollection>(roll->firstObject());
    EXPECT_EQ(library->fetchAssetsInAssetCollection(rollAlbum, PhotoFetchOptions::withMediaType(1))->count(), 5u);
    EXPECT_EQ(library->fetchAssetsInAssetCollection(rollAlbum, PhotoFetchOptions::withMediaType(2))->count(), 0u);
    std::set<std::int64_t> subtypes;
    for (const auto& c : library
                             ->fetchAssetCollectionsWithType(PhotoAssetCollectionType::SmartAlbum,
                                                             PhotoAssetCollectionSubtype::Any, nullptr)
                             ->objectsOfType<PhotoAssetCollection>())
        subtypes.insert(static_cast<std::int64_t>(c->assetCollectionSubtype()));
    EXPECT_EQ(subtypes, (std::set<std::int64_t>{202, 203, 206, 209}));

    // Nothing outside the root, hidden, or not a photo was taken in.
    for (const auto& f : files(*all)) EXPECT_EQ(f.find("link"), std::string::npos) << f;
}

TEST_F(PhotoLibraryTest, IdentifiersAndDatesSurviveReopening) {
    std::vector<std::string> ids, albumIds;
    {
        auto library = open();
        ids = identifiers(*library->fetchAssetsWithOptions(nullptr));
        albumIds = identifiers(*library->fetchTopLevelUserCollectionsWithOptions(nullptr));
    }
    auto library = open();
    EXPECT_EQ(identifiers(*library->fetchAssetsWithOptions(nullptr)), ids);
    EXPECT_EQ(identifiers(*library->fetchTopLevelUserCollectionsWithOptions(nullptr)), albumIds);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    // The index is one file, written whole (no temporary file is left beside it).
    std::vector<std::string> hidden;
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().filename().string());
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(hidden, (std::vector<std::string>{".hidden.jpg", PhotoLibraryIndex::FileName,
                                                PhotoLibraryIndex::KeptCopyFileName}));
    // Beside it a copy of what it holds.
    EXPECT_EQ(FileIO::read(root / PhotoLibraryIndex::FileName).value(),
              FileIO::read(root / PhotoLibraryIndex::KeptCopyFileName).value());
}

TEST_F(PhotoLibraryTest, DamagedOrHostileIndexesGiveAnErrorAndTheLibraryFromItsFiles) {
    std::string valid;
    {
        auto library = open();
        auto bytes = FileIO::read(root / PhotoLibraryIndex::FileName);
        ASSERT_TRUE(bytes);
        valid.assign(bytes->begin(), bytes->end());
    }
    struct Case {
        std::string name, text;
        bool reportsError;
    };
    const std::string outside =
        "{\"version\":1,\"assets\":[{\"id\":\"X\",\"path\":\"../outside.jpg\",\"created\":1,"
        "\"mediaType\":1},{\"id\":\"Y\",\"path\":\"/etc/passwd\",\"created\":1,\"mediaType\":1},"
        "{\"id\":\"Z\",\"path\":\"Escape/outside.jpg\",\"created\":1,\"mediaType\":1}],"
        "\"albums\":[{\"id\":\"W\",\"path\":\"..\"}]}";
    const Case cases[] = {
        {"garbage", "\x01\x02not json", true},
        {"truncated", valid.substr(0, valid.size() / 2), true},
        {"empty", "", true},
        {"array", "[1,2,3]", true},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), true},
        {"wrong types",
         "{\"version\":1,\"assets\":[1,\"x\",{\"id\":5},{\"id\":\"a\",\"path\":\"Holidays/b.jpg\","
         "\"created\":\"yesterday\",\"mediaType\":1},{\"id\":\"b\",\"path\":\"Holidays/b.jpg\","
         "\"created\":1e308,\"mediaType\":99}],\"albums\":{}}",
         false},
        {"outside the root", outside, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(FileIO::writeAtomically(root / PhotoLibraryIndex::FileName, c.text)) << c.name;
        auto library = open();
        EXPECT_EQ(library->indexError().has_value(), c.reportsError) << c.name;
        auto all = library->fetchAssetsWithOptions(nullptr);
        EXPECT_EQ(all->count(), 5u) << c.name;
        for (const auto& o : all->objects()) {
            auto url = library->fileURLForAsset(static_cast<const PhotoAsset&>(*o));
            ASSERT_TRUE(url) << c.name;
            EXPECT_EQ(url->string().rfind(root.string(), 0), 0u) << c.name << " " << url->string();
            EXPECT_NE(o->localIdentifier(), "X");
            EXPECT_NE(o->localIdentifier(), "Y");
            EXPECT_NE(o->localIdentifier(), "Z");
        }
        // A damaged index is kept aside, byte for byte, beside the readable one written in its place.
        auto rewritten = FileIO::read(root / PhotoLibraryIndex::FileName);
        ASSERT_TRUE(rewritten);
        EXPECT_TRUE(PhotoLibraryIndex::parse(std::string(rewritten->begin(), rewritten->end()))) << c.name;
        const fs::path aside = root / (std::string(PhotoLibraryIndex::FileName) + ".damaged");
        if (c.reportsError) {
            auto kept = FileIO::read(aside);
            ASSERT_TRUE(kept) << c.name;
            EXPECT_EQ(std::string(kept->begin(), kept->end()), c.text) << c.name;
            fs::remove(aside);
        }
        EXPECT_FALSE(fs::exists(aside)) << c.name;
    }
    for (const char* bad : {"", "/abs", "a/../b", "..", "./a", "a//b", "a/", ".hidden", "a\\b"})
        EXPECT_FALSE(PhotoLibraryIndex::isSafeRelativePath(bad)) << bad;
    EXPECT_TRUE(PhotoLibraryIndex::isSafeRelativePath("Camera Roll/IMG_0001.jpg"));
}

// The identifier of the photo at `path`, or nothing.
std::optional<std::string> identifierAt(PhotoLibrary& library, const std::string& path) {
    const auto all = library.fetchAssetsWithOptions(nullptr);
    for (const auto& o : all->objects())
        if (fileOf(*o) == path) return o->localIdentifier();
    return std::nullopt;
}

Status markFavorite(PhotoLibrary& library, const std::string& path) {
    return library.performChanges([&](PhotoLibraryIndex& index) -> Status {
        for (auto& a : index.assets)
            if (a.path == path) a.favorite = true;
        return {};
    });
}

// The platform's error lines while it lives.
struct ErrorLines {
    ErrorLines() {
        previous = setLogSink([this](LogLevel level, std::string_view m) {
            if (level == LogLevel::Error) lines.emplace_back(m);
        });
    }
    ~ErrorLines() { setLogSink(previous); }
    std::vector<std::string> lines;
    LogSinkFunction previous;
};

// One damaged byte makes the index unreadable: the copy kept beside it gives every photo its
// identifier, favourite and creation date back at the next opening. Only when the copy is damaged
// too does the library start afresh from its files.
TEST_F(PhotoLibraryTest, ADamagedIndexIsReadFromTheCopyKeptBesideIt) {
    struct Kept {
        std::string identifier;
        double created;
        bool favorite;
        bool operator==(const Kept&) const = default;
    };
    auto photos = [](PhotoLibrary& library) {
        std::map<std::string, Kept> out;
        const auto all = library.fetchAssetsWithOptions(nullptr);
        for (const auto& o : all->objects()) {
            const auto& asset = static_cast<const PhotoAsset&>(*o);
            out[fileOf(asset)] = {asset.localIdentifier(), asset.creationDate().secondsSince1970, asset.isFavorite()};
        }
        return out;
    };
    std::map<std::string, Kept> before;
    {
        auto library = open();
        ASSERT_TRUE(markFavorite(*library, "Holidays/b.jpg"));
        before = photos(*library);
    }
    ASSERT_EQ(before.size(), 5u);
    ASSERT_TRUE(before["Holidays/b.jpg"].favorite);
    // A file changed since (its date is the file's) keeps the date it was first seen with.
    phototest::setModified(root / "Camera Roll/a.jpg", 500);
    auto bytes = FileIO::read(root / PhotoLibraryIndex::FileName);
    ASSERT_TRUE(bytes);
    std::string damaged(bytes->begin(), bytes->end());
    const auto at = damaged.find("\"favorite\":true");
    ASSERT_NE(at, std::string::npos);
    damaged[at + 10] = ';';
    ASSERT_TRUE(FileIO::writeAtomically(root / PhotoLibraryIndex::FileName, damaged));

    std::vector<std::string> logged;
    std::shared_ptr<PhotoLibrary> library;
    {
        ErrorLines errors;
        library = open();
        logged = errors.lines;
    }
    ASSERT_TRUE(library->indexError());
    EXPECT_EQ(library->indexError()->code(), PhotoLibraryErrorIndexCorrupt);
    EXPECT_EQ(photos(*library), before);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(PhotoLibraryIndex::FileName), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("read from the copy kept beside it"), std::string::npos) << logged[0];
    // The damaged index is set aside as it was; the index written in its place and its copy agree.
    EXPECT_EQ(FileIO::read(root / (std::string(PhotoLibraryIndex::FileName) + ".damaged")).value(),
              Data(damaged.begin(), damaged.end()));
    EXPECT_EQ(FileIO::read(root / PhotoLibraryIndex::FileName).value(),
              FileIO::read(root / PhotoLibraryIndex::KeptCopyFileName).value());
    library.reset();
    EXPECT_EQ(photos(*open()), before);

    // Both damaged: the library still opens, from its files, and says so.
    for (const char* name : {PhotoLibraryIndex::FileName, PhotoLibraryIndex::KeptCopyFileName})
        ASSERT_TRUE(FileIO::writeAtomically(root / name, damaged));
    std::shared_ptr<PhotoLibrary> afresh;
    {
        ErrorLines errors;
        afresh = open();
        logged = errors.lines;
    }
    ASSERT_TRUE(afresh->indexError());
    const auto rebuilt = photos(*afresh);
    EXPECT_EQ(rebuilt.size(), 5u);
    EXPECT_NE(rebuilt.at("Holidays/b.jpg").identifier, before.at("Holidays/b.jpg").identifier);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("new identifiers"), std::string::npos) << logged[0];
}

TEST_F(PhotoLibraryTest, AnIndexOfANewerVersionIsReadButNeverWritten) {
    std::string identifier;
    {
        auto library = open();
        identifier = *identifierAt(*library, "Holidays/b.jpg");
        ASSERT_TRUE(markFavorite(*library, "Holidays/b.jpg"));
    }
    // A newer version adds a field this one does not know.
    auto bytes = FileIO::read(root / PhotoLibraryIndex::FileName);
    ASSERT_TRUE(bytes);
    std::string newer(bytes->begin(), bytes->end());
    const auto at = newer.find("\"version\":1");
    ASSERT_NE(at, std::string::npos);
    newer.replace(at, 11, "\"version\":2,\"faces\":[]");
    ASSERT_TRUE(FileIO::writeAtomically(root / PhotoLibraryIndex::FileName, newer));
    phototest::copyFixture("building.jpg", root / "Camera Roll/new.jpg", 60);

    auto library = open();
    ASSERT_TRUE(library->indexError());
    EXPECT_EQ(library->indexError()->code(), PhotoLibraryErrorIndexNewer);
    EXPECT_TRUE(library->isReadOnly());
    // The photos keep their identifiers and favourites, and a new file is seen.
    auto found = library->fetchAssetsWithLocalIdentifiers({identifier}, nullptr);
    ASSERT_EQ(found->count(), 1u);
    EXPECT_EQ(fileOf(*found->firstObject()), "Holidays/b.jpg");
    EXPECT_TRUE(static_cast<const PhotoAsset&>(*found->firstObject()).isFavorite());
    EXPECT_EQ(library->fetchAssetsWithOptions(nullptr)->count(), 6u);
    // Changes are refused with a clear error, and neither they nor a reload touch the file.
    auto refused = markFavorite(*library, "Camera Roll/a.jpg");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), PhotoLibraryErrorIndexNewer);
    EXPECT_NE(refused.error().localizedDescription().find("newer version"), std::string::npos);
    // A new photo the index cannot take leaves no file behind, under its name or a hidden one.
    PhotoLibraryWriter writer(library);
    auto added = std::make_shared<std::optional<Result<std::string>>>();
    writer.writeImageData(*FileIO::read(qvtest::fixturePath("photos/fruits.jpg")), std::nullopt, std::nullopt,
                          [added](Result<std::string> r) { *added = std::move(r); });
    auto notAdded = phototest::await(added);
    ASSERT_FALSE(notAdded);
    EXPECT_EQ(notAdded.error().code(), PhotoLibraryErrorIndexNewer);
    std::vector<std::string> cameraRoll;
    for (const auto& entry : fs::directory_iterator(root / "Camera Roll")) cameraRoll.push_back(entry.path().filename());
    std::sort(cameraRoll.begin(), cameraRoll.end());
    EXPECT_EQ(cameraRoll, (std::vector<std::string>{"a.jpg", "new.jpg"}));
    library->reloadFromDisk();
    auto after = FileIO::read(root / PhotoLibraryIndex::FileName);
    ASSERT_TRUE(after);
    EXPECT_EQ(std::string(after->begin(), after->end()), newer);
    EXPECT_FALSE(fs::exists(root / (std::string(PhotoLibraryIndex::FileName) + ".damaged")));
}

// Run only as the child of the test below: adds a photo to the library at the given root from a
// second process and writes the identifier it got to the marker file.
TEST(PhotoLibrarySecondProcess, DISABLED_AddsAPhoto) {
    const char* rootText = std::getenv("QV_PHOTO_LIBRARY_ROOT");
    ASSERT_NE(rootText, nullptr);
    const fs::path libraryRoot = rootText;
    auto library = PhotoLibrary::libraryWithRootDirectory(libraryRoot);
    ASSERT_TRUE(library);
    phototest::copyFixture("building.jpg", libraryRoot / "Camera Roll/second.jpg", 70);
    (*library)->reloadFromDisk();
    auto identifier = identifierAt(**library, "Camera Roll/second.jpg");
    ASSERT_TRUE(identifier);
    ASSERT_TRUE(FileIO::writeAtomically(libraryRoot / "marker.txt", *identifier));
}

TEST_F(PhotoLibraryTest, AnotherProcesssAdditionsKeepTheirIdentifiersThroughOurChanges) {
    auto library = open();
    const std::string ours = *identifierAt(*library, "Camera Roll/a.jpg");
    ::setenv("QV_PHOTO_LIBRARY_ROOT", root.c_str(), 1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/proc/self/exe", "platform_tests", "--gtest_also_run_disabled_tests",
                "--gtest_filter=PhotoLibrarySecondProcess.DISABLED_AddsAPhoto", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::unsetenv("QV_PHOTO_LIBRARY_ROOT");
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto marker = FileIO::read(root / "marker.txt");
    ASSERT_TRUE(marker);
    const std::string theirs(marker->begin(), marker->end());
    fs::remove(root / "marker.txt");

    // Our next change starts from the index the other process wrote.
    ASSERT_TRUE(markFavorite(*library, "Camera Roll/a.jpg"));
    EXPECT_EQ(identifierAt(*library, "Camera Roll/second.jpg"), theirs);
    auto found = library->fetchAssetsWithLocalIdentifiers({theirs, ours}, nullptr);
    EXPECT_EQ(found->count(), 2u);
    // And so does a third process that opens the library afterwards.
    auto fresh = open();
    EXPECT_EQ(identifierAt(*fresh, "Camera Roll/second.jpg"), theirs);
    EXPECT_EQ(identifierAt(*fresh, "Camera Roll/a.jpg"), ours);
    const auto favourite = fresh->fetchAssetsWithLocalIdentifiers({ours}, nullptr);
    ASSERT_EQ(favourite->count(), 1u);
    EXPECT_TRUE(static_cast<const PhotoAsset&>(*favourite->firstObject()).isFavorite());
}

TEST_F(PhotoLibraryTest, RootFollowsTheApplicationFolders) {
    AppFolders::setRootOverride(dir.path() / "app");
    EXPECT_EQ(PhotoLibrary::defaultRootDirectory(), dir.path() / "app" / "Photo Library");
    AppFolders::setRootOverride(std::nullopt);
    const char* old = std::getenv(AppFolders::RootEnvironmentVariable);
    const std::optional<std::string> previous = old ? std::optional<std::string>(old) : std::nullopt;
    setenv(AppFolders::RootEnvironmentVariable, (dir.path() / "env").c_str(), 1);
    EXPECT_EQ(PhotoLibrary::defaultRootDirectory(), dir.path() / "env" / "Photo Library");
    if (previous)
        setenv(AppFolders::RootEnvironmentVariable, previous->c_str(), 1);
    else
        unsetenv(AppFolders::RootEnvironmentVariable);
}

// The shared library is the one at the application's folders: a run in the same process over
// another root (a new launch after the folders moved) gets the library there, not the one the
// earlier run opened. A library set in its place stays until it is replaced.
TEST_F(PhotoLibraryTest, TheSharedLibraryFollowsTheApplicationFoldersUnlessOneIsSet) {
    auto photosAt = [](const std::shared_ptr<PhotoLibrary>& library) {
        return library->fetchAssetsWithOptions(nullptr)->objectsOfType<PhotoAsset>().size();
    };
    PhotoLibrary::setSharedPhotoLibrary(nullptr);
    AppFolders::setRootOverride(dir.path() / "one");
    phototest::copyFixture("fruits.jpg", PhotoLibrary::defaultRootDirectory() / "Camera Roll/a.jpg", 10);
    const auto first = PhotoLibrary::sharedPhotoLibrary();
    EXPECT_EQ(first->rootDirectory(), dir.path() / "one" / "Photo Library");
    EXPECT_EQ(PhotoLibrary::sharedPhotoLibrary(), first) << "one library while the folders stay";
    EXPECT_EQ(photosAt(first), 1u);

    AppFolders::setRootOverride(dir.path() / "two");
    phototest::copyFixture("fruits.jpg", PhotoLibrary::defaultRootDirectory() / "Camera Roll/a.jpg", 10);
    phototest::copyFixture("building.jpg", PhotoLibrary::defaultRootDirectory() / "Camera Roll/b.jpg", 20);
    const auto second = PhotoLibrary::sharedPhotoLibrary();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->rootDirectory(), dir.path() / "two" / "Photo Library");
    EXPECT_EQ(photosAt(second), 2u);

    const auto set = open();
    PhotoLibrary::setSharedPhotoLibrary(set);
    AppFolders::setRootOverride(dir.path() / "three");
    EXPECT_EQ(PhotoLibrary::sharedPhotoLibrary(), set) << "a library set in its place is kept";

    PhotoLibrary::setSharedPhotoLibrary(nullptr);
    AppFolders::setRootOverride(std::nullopt);
}

TEST_F(PhotoLibraryTest, AuthorizationHidesTheLibraryUntilGranted) {
    auto library = open();
    library->setAuthorizationStatus(PhotoAuthorizationStatus::NotDetermined);
    auto recorder = std::make_shared<ChangeRecorder>();
    library->registerChangeObserver(recorder);
    auto roll = library->fetchAssetCollectionsWithType(PhotoAssetCollectionType::SmartAlbum,
                                                       PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, nullptr);
    EXPECT_EQ(roll->count(), 0u);

    library->setScriptedAuthorizationAnswer(PhotoAuthorizationStatus::Denied);
    std::optional<PhotoAuthorizationStatus> answered;
    library->requestAuthorization([&](PhotoAuthorizationStatus s) { answered = s; });
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return answered.has_value(); }));
    EXPECT_EQ(*answered, PhotoAuthorizationStatus::Denied);
    EXPECT_EQ(library->fetchAssetsWithOptions(nullptr)->count(), 0u);

    // Granted in the settings: observers hear of a change that brings the camera roll in.
    library->setAuthorizationStatus(PhotoAuthorizationStatus::Authorized);
    ASSERT_TRUE(recorder->waitFor(1));
    auto details = recorder->last()->changeDetailsForFetchResult(roll);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->hasIncrementalChanges());
    EXPECT_EQ(details->insertedIndexes(), IndexSet{0});
    EXPECT_EQ(details->fetchResultAfterChanges()->count(), 1u);

    // A result of another library, or one the change does not touch, has no details.
    auto other = PhotoLibrary::libraryWithRootDirectory(dir.path() / "other");
    ASSERT_TRUE(other);
    EXPECT_FALSE(recorder->last()->changeDetailsForFetchResult((*other)->fetchAssetsWithOptions(nullptr)));
    EXPECT_FALSE(recorder->last()->changeDetailsForFetchResult(library->fetchAssetsWithOptions(nullptr)));

    // An observer no longer registered hears nothing more: one still registered hears the change,
    // and every observer of a change hears it from the same delivery.
    library->unregisterChangeObserver(recorder.get());
    auto witness = std::make_shared<ChangeRecorder>();
    library->registerChangeObserver(witness);
    library->setAuthorizationStatus(PhotoAuthorizationStatus::Restricted);
    ASSERT_TRUE(witness->waitFor(1));
    EXPECT_EQ(recorder->count(), 1u);
}

// Random writes through the writer; after each, the details of every kept fetch result, applied
// the way a list applies them, must give what a fresh fetch gives.
TEST_F(PhotoLibraryTest, ChangeDetailsOfWritesMatchAFullReload) {
    auto library = open();
    PhotoLibraryWriter writer(library);
    auto recorder = std::make_shared<ChangeRecorder>();
    library->registerChangeObserver(recorder);
    auto bytes = FileIO::read(qvtest::fixturePath("photos/fruits.jpg"));
    ASSERT_TRUE(bytes);
    const std::string holidays =
        library
            ->fetchAssetCollectionsWithType(PhotoAssetCollectionType::Album, PhotoAssetCollectionSubtype::Any, nullptr)
            ->firstObject()
            ->localIdentifier();
    auto holidaysAlbum = std::dynamic_pointer_cast<PhotoAssetCollection>(
        library->fetchAssetCollectionsWithLocalIdentifiers({holidays}, nullptr)->firstObject());
    auto favorites = std::dynamic_pointer_cast<PhotoAssetCollection>(
        library
            ->fetchAssetCollectionsWithType(PhotoAssetCollectionType::SmartAlbum,
                                            PhotoAssetCollectionSubtype::SmartAlbumFavorites, nullptr)
            ->firstObject());

    std::vector<std::shared_ptr<PhotoFetchResult>> kept = {
        library->fetchAssetsWithOptions(nullptr),
        library->fetchAssetsInAssetCollection(holidaysAlbum, nullptr),
        library->fetchAssetsInAssetCollection(favorites, nullptr),
    };
    std::mt19937 random(77);
    std::size_t expectedChanges = 0;
    for (int step = 0; step < 40; ++step) {
        auto current = identifiers(*library->fetchAssetsWithOptions(nullptr));
        const int op = current.empty() ? 0 : static_cast<int>(random() % 5);
        auto done = std::make_shared<std::optional<Status>>();
        auto added = std::make_shared<std::optional<Result<std::string>>>();
        const std::string someone = current.empty() ? "" : current[random() % current.size()];
        switch (op) {
            case 0:
            case 1:
                writer.writeImageData(*bytes, op == 1 ? std::optional<std::string>(holidays) : std::nullopt,
                                      Date{1577836800.0 + double(random() % 100)},
                                      [added](Result<std::string> r) { *added = std::move(r); });
                ASSERT_TRUE(phototest::await(added)) << step;
                break;
            case 2:
                writer.deleteAssets({someone}, [done](Status s) { *done = s; });
                ASSERT_TRUE(phototest::await(done)) << step;
                break;
            case 3:
                writer.setCreationDate(someone, Date{1577836800.0 + double(random() % 100)},
                                       [done](Status s) { *done = s; });
                ASSERT_TRUE(phototest::await(done)) << step;
                break;
            default:
                writer.setFavorite(someone, random() % 2 == 0, [done](Status s) { *done = s; });
                ASSERT_TRUE(phototest::await(done)) << step;
                break;
        }
        ASSERT_TRUE(recorder->waitFor(++expectedChanges)) << step;
        auto change = recorder->last();
        for (auto& result : kept) {
            auto details = change->changeDetailsForFetchResult(result);
            auto fresh = result->refetched(*library->visibleState());
            if (!details) {
                ASSERT_EQ(identifiers(*fresh), identifiers(*result)) << step;
                continue;
            }
            ASSERT_TRUE(details->hasIncrementalChanges());
            auto list = result->objects();
            removeAtIndexes(list, details->removedIndexes());
            insertAtIndexes(list, details->insertedObjects(), details->insertedIndexes());
            replaceAtIndexes(list, details->changedIndexes(), details->changedObjects());
            details->enumerateMovesWithBlock([&](std::size_t a, std::size_t b) { std::swap(list.at(a), list.at(b)); });
            ASSERT_EQ(list.size(), fresh->count()) << step;
            for (std::size_t i = 0; i < list.size(); ++i)
                ASSERT_TRUE(list[i]->isEqual(*fresh->objectAtIndex(i))) << step;
            result = details->fetchResultAfterChanges();
        }
    }
    // The index on disk agrees with the library: reopening gives the same assets.
    auto reopened = open();
    EXPECT_EQ(identifiers(*reopened->fetchAssetsWithOptions(nullptr)),
              identifiers(*library->fetchAssetsWithOptions(nullptr)));
}

TEST_F(PhotoLibraryTest, WriterReportsIdentifiersAndErrorsAndLeavesNoFileOnFailure) {
    auto library = open();
    PhotoLibraryWriter writer(library);
    auto bytes = FileIO::read(qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(bytes);

    auto album = std::make_shared<std::optional<Result<std::string>>>();
    writer.createAlbumWithTitle("Family", [album](Result<std::string> r) { *album = std::move(r); });
    auto albumId = phototest::await(album);
    ASSERT_TRUE(albumId) << albumId.error().debugDescription();

    auto added = std::make_shared<std::optional<Result<std::string>>>();
    writer.writeImageData(*bytes, *albumId, std::nullopt, [added](Result<std::string> r) { *added = std::move(r); });
    auto id = phototest::await(added);
    ASSERT_TRUE(id) << id.error().debugDescription();
    auto asset =
        std::dynamic_pointer_cast<PhotoAsset>(library->fetchAssetsWithLocalIdentifiers({*id}, nullptr)->firstObject());
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->record().relativePath, fs::path("Family/IMG_0001.jpg"));
    auto url = library->fileURLForAsset(*asset);
    ASSERT_TRUE(url);
    auto back = FileIO::read(*url);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *bytes);  // the encoded bytes, metadata included, unchanged

    struct Failure {
        const char* what;
        std::function<void(std::shared_ptr<std::optional<Result<std::string>>>)> write;
        long code;
    };
    const Failure failures[] = {
        {"not an image",
         [&](auto slot) {
             writer.writeImageData(Data{1, 2, 3}, std::nullopt, std::nullopt, [slot](auto r) { *slot = std::move(r); });
         },
         PhotoLibraryErrorWriteFailed},
        {"unknown album",
         [&](auto slot) {
             writer.writeImageData(*bytes, std::string("nope"), std::nullopt, [slot](auto r) { *slot = std::move(r); });
         },
         PhotoLibraryErrorNotFound},
        {"album outside the root",
         [&](auto slot) { writer.createAlbumWithTitle("../x", [slot](auto r) { *slot = std::move(r); }); },
         PhotoLibraryErrorWriteFailed},
        {"existing album",
         [&](auto slot) { writer.createAlbumWithTitle("Family", [slot](auto r) { *slot = std::move(r); }); },
         PhotoLibraryErrorWriteFailed},
        {"video that is not there",
         [&](auto slot) {
             writer.writeVideoAtURL(dir.path() / "none.mp4", std::nullopt, [slot](auto r) { *slot = std::move(r); });
         },
         PhotoLibraryErrorNotFound},
    };
    for (const Failure& f : failures) {
        auto slot = std::make_shared<std::optional<Result<std::string>>>();
        f.write(slot);
        auto result = phototest::await(slot);
        ASSERT_FALSE(result) << f.what;
        EXPECT_EQ(result.error().code(), f.code) << f.what;
    }
    EXPECT_EQ(library->fetchAssetsWithOptions(nullptr)->count(), 6u);
    EXPECT_FALSE(fs::exists(root / "Camera Roll" / "IMG_0001.jpg"));

    // A video joins the library and the videos smart album.
    std::ofstream(dir.path() / "clip.MP4") << "not really a movie";
    auto video = std::make_shared<std::optional<Result<std::string>>>();
    writer.writeVideoAtURL(dir.path() / "clip.MP4", std::nullopt, [video](auto r) { *video = std::move(r); });
    auto videoId = phototest::await(video);
    ASSERT_TRUE(videoId);
    auto videos = std::dynamic_pointer_cast<PhotoAssetCollection>(
        library
            ->fetchAssetCollectionsWithType(PhotoAssetCollectionType::SmartAlbum,
                                            PhotoAssetCollectionSubtype::SmartAlbumVideos, nullptr)
            ->firstObject());
    EXPECT_EQ(identifiers(*library->fetchAssetsInAssetCollection(videos, nullptr)), std::vector<std::string>{*videoId});

    // Without access nothing is written.
    library->setAuthorizationStatus(PhotoAuthorizationStatus::Denied);
    auto denied = std::make_shared<std::optional<Result<std::string>>>();
    writer.writeImageData(*bytes, std::nullopt, std::nullopt, [denied](auto r) { *denied = std::move(r); });
    auto refused = phototest::await(denied);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), PhotoLibraryErrorNotAuthorized);
}

// The names in the camera roll folder, hidden ones included.
std::vector<std::string> cameraRollNames(const fs::path& root) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(root / "Camera Roll", ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The relative paths of the library's photos, oldest first, leaving out those in `before`.
std::vector<std::string> newFiles(PhotoLibrary& library, const std::set<std::string>& before) {
    std::vector<std::string> out;
    const auto all = library.fetchAssetsWithOptions(nullptr);
    for (const auto& o : all->objects())
        if (!before.count(fileOf(*o))) out.push_back(fileOf(*o));
    return out;
}

// New photos handed over together reach the library in the order they were begun, whatever order
// their bytes come in and however long their files take to write: each completion in turn, each
// photo named and dated after the one before it, and the index on disk saying the same. One let
// go without bytes in the middle gives its place up and holds back none of the photos after it.
TEST_F(PhotoLibraryTest, NewPhotosWrittenSideBySideJoinInTheOrderTheyWereBegun) {
    auto library = open();
    std::set<std::string> before;
    const auto existing = library->fetchAssetsWithOptions(nullptr);
    for (const auto& o : existing->objects()) before.insert(fileOf(*o));
    std::vector<Data> fixtures;
    for (const char* name : {"leuvenA.jpg", "fruits.jpg", "building.jpg"}) fixtures.push_back(*FileIO::read(qvtest::fixturePath(std::string("photos/") + name)));
    constexpr std::size_t kPhotos = 8, kLetGo = 3;
    std::vector<Data> bytes;
    for (std::size_t i = 0; i < kPhotos; ++i) bytes.push_back(fixtures[i % fixtures.size()]);

    auto writer = std::make_unique<PhotoLibraryWriter>(library);
    std::vector<std::size_t> order;
    std::vector<std::optional<Result<std::string>>> results(kPhotos);
    std::vector<std::unique_ptr<PhotoLibraryWriter::PendingImage>> pending;
    for (std::size_t i = 0; i < kPhotos; ++i)
        pending.push_back(writer->beginImageData(std::nullopt, std::nullopt, [&, i](Result<std::string> r) {
            order.push_back(i);
            results[i].emplace(std::move(r));
        }));
    // The bytes come from another thread, the last photo's first; the writer may go meanwhile.
    std::thread giver([&] {
        for (std::size_t i = kPhotos; i-- > 0;) {
            if (i == kLetGo)
                pending[i].reset();
            else
                pending[i]->write(bytes[i]);
        }
    });
    giver.join();
    pending.clear();
    writer.reset();
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return order.size() == kPhotos; }, 20));

    std::vector<std::size_t> expectedOrder(kPhotos);
    std::iota(expectedOrder.begin(), expectedOrder.end(), 0);
    EXPECT_EQ(order, expectedOrder);
    ASSERT_FALSE(*results[kLetGo]);
    EXPECT_EQ(results[kLetGo]->error().code(), PhotoLibraryErrorCancelled);
    std::vector<std::string> expectedFiles, identifiersInOrder;
    for (std::size_t i = 0, n = 1; i < kPhotos; ++i) {
        if (i == kLetGo) continue;
        ASSERT_TRUE(*results[i]) << i << ": " << results[i]->error().debugDescription();
        identifiersInOrder.push_back(**results[i]);
        char name[32];
        std::snprintf(name, sizeof name, "Camera Roll/IMG_%04zu.jpg", n++);
        expectedFiles.push_back(name);
        // The photo's bytes, whole.
        EXPECT_EQ(*FileIO::read(root / name), bytes[i]) << name;
    }
    EXPECT_EQ(newFiles(*library, before), expectedFiles);
    auto reopened = open();
    EXPECT_EQ(newFiles(*reopened, before), expectedFiles);
    auto found = reopened->fetchAssetsWithLocalIdentifiers(identifiersInOrder, nullptr);
    EXPECT_EQ(identifiers(*found), identifiersInOrder) << "the identifiers are kept, in the same order by date";
    std::vector<std::string> names = {"a.jpg"};
    for (const auto& file : expectedFiles) names.push_back(fs::path(file).filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(cameraRollNames(root), names) << "no hidden file stays";
}

// A disk that refuses a photo's bytes part-way (here the size limit of a file; a full disk is
// the same to the writer): that photo fails with the cause in words and leaves nothing, neither a
// part under its name nor a hidden one, and the photos beside it join whole, in their order.
TEST_F(PhotoLibraryTest, APhotoTheDiskRefusesInTheMiddleLeavesNoPartAndTheOthersJoin) {
    auto library = open();
    std::set<std::string> before;
    const auto existing = library->fetchAssetsWithOptions(nullptr);
    for (const auto& o : existing->objects()) before.insert(fileOf(*o));
    const Data small = *FileIO::read(qvtest::fixturePath("photos/fruits.jpg"));
    const Data large = *FileIO::read(qvtest::fixturePath("photos/leuvenA.jpg"));
    const std::vector<Data> bytes = {small, small, large, small, small};

    // Files longer than the limit cannot be written; the signal that would end the process is
    // ignored, so that the write fails with EFBIG after its first part.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>((small.size() + large.size()) / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::vector<std::optional<Result<std::string>>> results(bytes.size());
    std::size_t done = 0;
    {
        PhotoLibraryWriter writer(library);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            writer.writeImageData(bytes[i], std::nullopt, std::nullopt, [&, i](Result<std::string> r) {
                results[i].emplace(std::move(r));
                ++done;
            });
        RunLoop::main()->runUntil([&] { return done == bytes.size(); }, 20);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);
    ASSERT_EQ(done, bytes.size());

    ASSERT_FALSE(*results[2]);
    EXPECT_EQ(results[2]->error().code(), PhotoLibraryErrorWriteFailed);
    const std::string said = results[2]->error().localizedDescription();
    EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
    EXPECT_EQ(said.find(root.string()), std::string::npos) << "the words name no folder: " << said;
    std::vector<std::string> expected = {"Camera Roll/IMG_0001.jpg", "Camera Roll/IMG_0002.jpg",
                                         "Camera Roll/IMG_0003.jpg", "Camera Roll/IMG_0004.jpg"};
    for (std::size_t i : {0, 1, 3, 4}) ASSERT_TRUE(*results[i]) << i << ": " << results[i]->error().debugDescription();
    EXPECT_EQ(newFiles(*library, before), expected);
    EXPECT_EQ(newFiles(*open(), before), expected);
    for (const auto& file : expected) EXPECT_EQ(*FileIO::read(root / file), small) << file;
    EXPECT_EQ(cameraRollNames(root), (std::vector<std::string>{"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg",
                                                                "IMG_0004.jpg", "a.jpg"}));
}

// The hidden names in a folder.
std::set<std::string> hiddenNames(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string()[0] == '.') names.insert(it->path().filename());
    return names;
}

// A run that ended between writing a photo's file and naming it left the staged file in its album
// folder: opening the library removes it, and only it. Hidden files of any other name stay, as do
// a folder and a link of a staged name, and the next save works as in a clean library.
TEST_F(PhotoLibraryTest, FilesStagedByAnEarlierRunGoWhenTheLibraryOpens) {
    const Data bytes = *FileIO::read(qvtest::fixturePath("photos/fruits.jpg"));
    // Made as the writer makes them: a photo's bytes, a video's copy.
    ASSERT_TRUE(FileIO::writeStaged(root / "Camera Roll", "photo.jpg", bytes));
    ASSERT_TRUE(FileIO::writeStaged(root / "Trips/Rome", "photo.tiff", bytes));
    std::ofstream(root / "Holidays/.VID_0003.mp4.partial") << "half a movie";
    const std::set<std::string> usersOwn = {
        ".photo.jpg",           ".photo.jpg.Ab12C",          ".photo.jpg.Ab12Cd7",
        ".photo.gif.Ab12Cd",    ".photo.jpg.Ab-2Cd",         ".mynotes",
        ".VID_12.mp4.partial",  ".VID_0001.mp4.partial.bak", ".VID_0001.avi.partial",
        ".IMG_0001.jpg.Ab12Cd",
    };
    for (const auto& name : usersOwn) std::ofstream(root / "Camera Roll" / name) << "the user's";
    fs::create_directory(root / "Camera Roll/.photo.jpg.Zz99Yy");
    fs::create_symlink(dir.path() / "outside.jpg", root / "Camera Roll/.photo.png.Qq11Ww");
    std::set<std::string> kept = usersOwn;
    kept.insert({".photo.jpg.Zz99Yy", ".photo.png.Qq11Ww"});
    ASSERT_EQ(hiddenNames(root / "Camera Roll").size(), kept.size() + 1);

    auto library = open();
    EXPECT_EQ(hiddenNames(root / "Camera Roll"), kept);
    EXPECT_TRUE(hiddenNames(root / "Trips/Rome").empty());
    EXPECT_TRUE(hiddenNames(root / "Holidays").empty());
    EXPECT_TRUE(fs::exists(dir.path() / "outside.jpg"));
    const std::string own = "the user's";
    for (const auto& name : usersOwn)
        EXPECT_EQ(*FileIO::read(root / "Camera Roll" / name), Data(own.begin(), own.end())) << name;

    PhotoLibraryWriter writer(library);
    auto added = std::make_shared<std::optional<Result<std::string>>>();
    writer.writeImageData(bytes, std::nullopt, std::nullopt, [added](Result<std::string> r) { *added = std::move(r); });
    auto id = phototest::await(added);
    ASSERT_TRUE(id) << id.error().debugDescription();
    EXPECT_EQ(*FileIO::read(root / "Camera Roll/IMG_0001.jpg"), bytes);
    EXPECT_EQ(hiddenNames(root / "Camera Roll"), kept);
}

// A photo whose file is written and waits for its turn (the photo begun before it has no bytes
// yet) is this process's own: a library opened meanwhile on the same folder, by another path,
// leaves it, and the photo joins once its turn comes.
TEST_F(PhotoLibraryTest, AFileAWriterOfThisProcessStillHoldsIsNoLeftover) {
    auto library = open();
    const Data bytes = *FileIO::read(qvtest::fixturePath("photos/building.jpg"));
    PhotoLibraryWriter writer(library);
    auto first = std::make_shared<std::optional<Result<std::string>>>();
    auto second = std::make_shared<std::optional<Result<std::string>>>();
    auto pending =
        writer.beginImageData(std::nullopt, std::nullopt, [first](Result<std::string> r) { *first = std::move(r); });
    writer.writeImageData(bytes, std::nullopt, std::nullopt,
                          [second](Result<std::string> r) { *second = std::move(r); });
    auto staged = [&] {
        for (const auto& name : hiddenNames(root / "Camera Roll"))
            if (name.rfind(".photo.jpg.", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(RunLoop::main()->runUntil(staged, 20)) << "the second photo's file is written before its turn";

    fs::create_directory_symlink(root, dir.path() / "same library");
    auto again = PhotoLibrary::libraryWithRootDirectory(dir.path() / "same library");
    ASSERT_TRUE(again);
    EXPECT_TRUE(staged()) << "a library opened meanwhile took a file being written for a leftover";

    pending->fail(Error(PhotoLibraryErrorDomain, PhotoLibraryErrorCancelled, "not this one"));
    auto id = phototest::await(second);
    ASSERT_TRUE(id) << id.error().debugDescription();
    EXPECT_FALSE(phototest::await(first));
    EXPECT_EQ(*FileIO::read(root / "Camera Roll/IMG_0001.jpg"), bytes);
    EXPECT_FALSE(staged());
}

}  // namespace
}  // namespace pf
