/*
 * Checks the undo stack against real files: items are pushed with images, which land in the
 * stack's folder as separate files, and are read back through targets that say how each image is
 * wanted. Each test works in a temporary documents folder and compares the stack's position with
 * the files on disk, also after failed reads and writes. The later tests archive stacks, damage
 * the stored form and expect decoding to refuse it, first with records built here and then with
 * the committed fuzz seeds. The last test covers the file paths on which the folder checks rest.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <span>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVTemporaryImageFile.h"
#include "app/storage/undo/QVUndoStack.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace gputest;

namespace {

// The pixel format is taken from the matrix type, so the caller chooses the kind of texture
// through the type of `pixels`.
std::shared_ptr<MVTexture> textureWith(const cv::Mat& pixels) {
    auto texture = MVTexture::textureWithSize(cv::Size2d(pixels.cols, pixels.rows),
                                              MVGLPixelFormat::withMatType(pixels.type()), true);
    texture->load(pixels);
    return texture;
}

// An image whose writing fails, as on a full disk.
class FailingImage : public pf::Object, public QVUndoStackImageArchiving {
    PF_CLASS(FailingImage, pf::Object)
public:
    pf::Status archiveToFileWithPath(const std::string& path) override {
        // The temporary stream closes at the end of the statement, so the partial file is already
        // on disk when the error is returned.
        std::ofstream(path) << "partial";  // a half-written file must not survive the failure
        return qv_errorWithCode(QVErrorCodeSavingFailed, "disk full");
    }
};

class QVUndoStackTest : public GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // The override has to be in place before anything resolves `folder`, or the stack's files
        // would land in the real documents directory.
        pf::AppFolders::setRootOverride(root.path());
        folder = QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "Sessions/S");
    }
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    // path() is empty for a suffix that leaves its folder. "Sessions/S" stays inside, so it can be
    // dereferenced here.
    fs::path dir() const { return *folder->path(); }
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    // Text order applies: "11_Texture.jpg" comes before "1_Texture.jpg", since '1' sorts before
    // '_'.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // One image and one plain value: the image goes to a file of its own, while the description
    // can be read back without touching the disk.
    pf::Dictionary item(const cv::Mat& pixels, const std::string& description) {
        return pf::Dictionary{{"Texture", pf::Value(textureWith(pixels))}, {"Description", description}};
    }
    // gtest's fatal assertions need a function that returns void, so a failure is reported with
    // EXPECT and signalled by a null pointer. The first channel of the initial image is 10, which
    // later tests use to recognise it.
    std::shared_ptr<QVUndoStack> makeStack() {
        auto stack =
            QVUndoStack::initWithPath(folder, false, item(cv::Mat(4, 6, CV_8UC4, cv::Scalar(10, 20, 30, 255)), "0"));
        EXPECT_TRUE(stack.ok());
        return stack.ok() ? *stack : nullptr;
    }
    // A single grey over the whole image survives JPEG almost unchanged, so the mean of one
    // channel tells which item was loaded.
    cv::Mat flat(int value) { return cv::Mat(4, 6, CV_8UC4, cv::Scalar(value, value, value, 255)); }
    // Asks for the image under "Texture" as a new texture. The map is static because callers
    // receive a reference to it.
    static const QVUndoStackTargets& asTexture() {
        static const QVUndoStackTargets targets{
            {"Texture", QVUndoStackTarget::ofClass(QVUndoStackImageClass::texture())}};
        return targets;
    }

    qvtest::TemporaryDirectory root;
    std::shared_ptr<QVFilePath> folder;
};

TEST_F(QVUndoStackTest, PositionsFlagsAndFilesFollowPushesUndosAndRedos) {
    auto stack = makeStack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->count(), 1u);
    EXPECT_FALSE(stack->canUndo());
    EXPECT_FALSE(stack->canRedo());
    EXPECT_FALSE(stack->peekUndoItemWithoutImages().has_value());
    ASSERT_TRUE(stack->pushItem(item(flat(100), "1")));
    ASSERT_TRUE(stack->pushItem(item(flat(200), "2")));
    EXPECT_EQ(files(), (std::vector<std::string>{"0_Texture.jpg", "1_Texture.jpg", "2_Texture.jpg"}));

    // The position counts from 1: after three items it is 3, and this undo moves it to 2, where
    // the current item is "1" at array index 1. One undo and one redo are then left.
    auto undone = stack->undoWithTargets(asTexture());
    // Two layers are checked: ok() tells whether reading worked, has_value() whether there was an
    // item to go to.
    ASSERT_TRUE(undone.ok() && undone->has_value());
    EXPECT_EQ((**undone).get("Description"), pf::Value("1"));
    auto texture = (**undone).get("Texture").objectAs<MVTexture>();
    ASSERT_TRUE(texture);
    EXPECT_NEAR(cv::mean(texture->image())[0], 100, 2);  // JPEG at the highest quality
    EXPECT_EQ(stack->itemIndex(), 2u);
    EXPECT_TRUE(stack->canUndo() && stack->canRedo());
    EXPECT_EQ(stack->undoOperationsLeft(), 1u);
    EXPECT_EQ(stack->peekRedoItemWithoutImages()->get("Description"), pf::Value("2"));

    // A push after an undo replaces the redo item; its files go, the new item's stay.
    ASSERT_TRUE(stack->pushItem(item(flat(50), "2b")));
    EXPECT_EQ(stack->count(), 3u);
    EXPECT_FALSE(stack->canRedo());
    const auto names = files();
    EXPECT_EQ(names.size(), 3u);
    // The new item sits at array index 2, yet its file is not "2_Texture.jpg". File names
    // therefore cannot be worked out from an item's place in the stack.
    EXPECT_EQ(std::count(names.begin(), names.end(), "2_Texture.jpg"), 0);
    auto current = stack->currentItemWithTargets(asTexture());
    ASSERT_TRUE(current.ok());
    EXPECT_NEAR(cv::mean((*current).get("Texture").objectAs<MVTexture>()->image())[0], 50, 2);

    // At either end undo and redo answer nothing and change nothing.
    ASSERT_TRUE(stack->undoWithTargets({}).ok());
    ASSERT_TRUE(stack->undoWithTargets({}).ok());
    auto none = stack->undoWithTargets({});
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(stack->itemIndex(), 1u);
    // At position 1 of 3 both later items can be redone, so both are dropped together with their
    // files.
    stack->popItemsUntilCannotRedo();
    EXPECT_EQ(stack->count(), 1u);
    EXPECT_EQ(files(), std::vector<std::string>{"0_Texture.jpg"});
    // Reading without targets touches no file.
    fs::remove(dir() / "0_Texture.jpg");
    auto plain = stack->itemAtIndex(0, {});
    ASSERT_TRUE(plain.ok());
    // An image key without a target is left out of the answer altogether.
    EXPECT_EQ(*plain, (pf::Dictionary{{"Description", "0"}}));
    // itemAtIndex counts from 0, unlike itemIndex(), so with a single item left index 1 is already
    // out of range.
    EXPECT_THROW((void)stack->itemAtIndex(1, {}), MVInvalidArgumentException);
}

TEST_F(QVUndoStackTest, AFailedReadKeepsThePositionAndTheTargetTexture) {
    auto stack = makeStack();
    ASSERT_TRUE(stack->pushItem(item(flat(100), "1")));
    ASSERT_TRUE(stack->pushItem(item(flat(200), "2")));
    fs::remove(dir() / "1_Texture.jpg");
    auto shown = textureWith(flat(200));
    auto undone = stack->undoWithTargets({{"Texture", QVUndoStackTarget::into(shown)}});
    ASSERT_FALSE(undone.ok());
    // The undo would have led from 3 to 2. The position may move only after the images are read,
    // or the stack would name an item that was never shown.
    EXPECT_EQ(stack->itemIndex(), 3u);
    // The tolerance is tight because this texture was filled directly and never went through JPEG.
    // A read that cleared or partly filled it before failing would show here.
    EXPECT_NEAR(cv::mean(shown->image())[0], 200, 0.5);
    // An item whose file is there refills the same texture object.
    auto first = stack->itemAtIndex(0, {{"Texture", QVUndoStackTarget::into(shown)}});
    ASSERT_TRUE(first.ok());
    // Compares object identity, not pixels: with `into`, whoever already holds the texture sees
    // the restored image without swapping pointers.
    EXPECT_EQ(first->get("Texture").asObject(), shown);
    EXPECT_NEAR(cv::mean(shown->image())[0], 10, 2);
}

TEST_F(QVUndoStackTest, AFailedPushLosesNoHistoryAndLeavesNoFile) {
    auto stack = makeStack();
    ASSERT_TRUE(stack->pushItem(item(flat(100), "1")));
    ASSERT_TRUE(stack->pushItem(item(flat(200), "2")));
    // Leaves item "2" open to a redo. A successful push would discard it, so it is the history at
    // stake when the next push fails.
    ASSERT_TRUE(stack->undoWithTargets({}).ok());
    const auto before = files();
    auto failed = stack->pushItem(pf::Dictionary{{"Texture", pf::Value(std::make_shared<FailingImage>())}});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code(), QVErrorCodeSavingFailed);
    // Equal lists prove two things: the partial file was removed, and the file of the redo item
    // was not deleted ahead of the write.
    EXPECT_EQ(files(), before);
    EXPECT_EQ(stack->count(), 3u);
    EXPECT_EQ(stack->itemIndex(), 2u);
    auto redone = stack->redoWithTargets(asTexture());
    ASSERT_TRUE(redone.ok() && redone->has_value());
    EXPECT_NEAR(cv::mean((**redone).get("Texture").objectAs<MVTexture>()->image())[0], 200, 2);
}

TEST_F(QVUndoStackTest, ImageKindsWriteAndReadTheirOwnFiles) {
    auto stack = makeStack();
    // Random 16-bit patterns go in as half floats and are compared exactly at the end, so any
    // lossy step or conversion on the way would be noticed.
    const cv::Mat halves = randomImage(CV_16UC4, cv::Size(3, 2));
    auto half = MVTexture::textureWithSize(cv::Size2d(3, 2), MVGLPixelFormat(MVGLPixelFormatRGBA16Float), true);
    half->load(halves);
    ASSERT_TRUE(stack->pushItem(pf::Dictionary{{"Texture", pf::Value(half)}, {"Metadata", pf::Value::null()}}));
    EXPECT_TRUE(fs::exists(dir() / "1_Texture.jpg.plist"));
    auto plist = pf::PropertyList::readFile(dir() / "1_Texture.jpg.plist");
    ASSERT_TRUE(plist.ok());
    // The format is stored by name, so a reader does not depend on the numeric value of the
    // constant.
    EXPECT_EQ((*plist)["pixelFormat"], pf::Value("MVGLPixelFormatRGBA16Float"));
    // No targets are given here: the item itself settles how each image is loaded, and the null
    // under "Metadata" has to come back as null, not vanish.
    auto whole = stack->stack()[1]->decompressEntireObject();
    ASSERT_TRUE(whole.ok());
    auto back = (*whole).get("Texture").objectAs<MVTexture>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA16Float));
    EXPECT_TRUE(sameImages(back->image(), halves));
    EXPECT_TRUE((*whole).get("Metadata").isNull());

    // A URL target answers with the location of the file instead of its pixels.
    auto url =
        stack->currentItemWithTargets({{"Texture", QVUndoStackTarget::ofClass(QVUndoStackImageClass::fileURL())}});
    ASSERT_TRUE(url.ok());
    EXPECT_EQ((*url).get("Texture"), pf::Value(pf::fileURLStringWithPath(dir() / "1_Texture.jpg")));
    // Without its property list a raw file is no image.
    fs::remove(dir() / "1_Texture.jpg.plist");
    auto broken = stack->currentItemWithTargets(asTexture());
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().code(), QVErrorCodeLoadingFailed);
    // The order of removal matters: the raw file was still there when the texture read failed,
    // giving LoadingFailed. Only now is the image file itself gone, which a URL target reports as
    // NotFound.
    fs::remove(dir() / "1_Texture.jpg");
    auto gone =
        stack->currentItemWithTargets({{"Texture", QVUndoStackTarget::ofClass(QVUndoStackImageClass::fileURL())}});
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().code(), QVErrorCodeNotFound);

    // A temporary image file is moved into the item, never over an existing file.
    const auto temporary = root.path() / "shot.jpg";
    std::ofstream(temporary) << "jpeg bytes";
    auto file = std::make_shared<QVTemporaryImageFile>(temporary.string());
    ASSERT_TRUE(stack->pushItem(pf::Dictionary{{"Photo", pf::Value(file)}}));
    // The file was moved, not copied, so its old path is free and can be written again below for
    // the attempt on an occupied destination.
    EXPECT_FALSE(file->fileExists());
    EXPECT_TRUE(fs::exists(dir() / "2_Photo.jpg"));
    std::ofstream(temporary) << "again";
    EXPECT_FALSE(file->archiveToFileWithPath((dir() / "2_Photo.jpg").string()).ok());
}

TEST_F(QVUndoStackTest, ItemFilesAreToldApartByTheirWholeIdentifier) {
    auto stack = makeStack();
    // Eleven pushes on top of the initial item give the identifiers 0 to 11, so that "1" is also
    // the beginning of "10" and "11".
    for (int i = 1; i <= 11; ++i) ASSERT_TRUE(stack->pushItem(item(flat(i * 10), std::to_string(i))));
    // Matching files by the bare prefix "1" would also delete "10_Texture.jpg" and
    // "11_Texture.jpg"; the underscore has to belong to the match.
    ASSERT_TRUE(stack->stack()[1]->removeObjectFiles());
    EXPECT_FALSE(fs::exists(dir() / "1_Texture.jpg"));
    EXPECT_TRUE(fs::exists(dir() / "11_Texture.jpg"));
    EXPECT_TRUE(stack->stack()[1]->removeObjectFiles().ok());  // nothing left to delete
    EXPECT_GT(stack->sizeOnDisk(), 0u);
    ASSERT_TRUE(stack->cleanStackDirectory());
    EXPECT_FALSE(fs::exists(dir()));
    // Cleaning a folder that is already gone is an error, whereas removing an item's files twice
    // is not.
    auto again = stack->cleanStackDirectory();
    EXPECT_FALSE(again.ok());
}

// Whatever stands where the folder should be is refused with an error, never used or replaced.
TEST_F(QVUndoStackTest, AFileWhereTheFolderShouldBeIsRefusedAndKept) {
    // Only the parents are created, so that a plain file can take the very name the stack wants
    // for its folder.
    fs::create_directories(dir().parent_path());
    std::ofstream(dir()) << "somebody's notes";
    auto stack = QVUndoStack::initWithPath(folder, true, item(flat(100), "0"));
    ASSERT_FALSE(stack.ok());
    EXPECT_EQ(stack.error().code(), QVErrorCodeInvalidData);
    EXPECT_EQ(stack.error().userInfo()[QVInternalErrorMessageKey],
              pf::Value("Undo stack path exists, but is a file: " + dir().string()));
    ASSERT_TRUE(fs::is_regular_file(dir()));
    std::ifstream kept(dir());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "somebody's notes");
    // The file is still the only entry beside which nothing was created, so the refused attempt
    // left no folder or renamed copy behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir().parent_path()), fs::directory_iterator()), 1);
    // Once the file is gone the same folder works.
    fs::remove(dir());
    EXPECT_TRUE(makeStack());
}

TEST_F(QVUndoStackTest, StoredStacksComeBackWholeAndDamagedOnesAreRefused) {
    auto stack = makeStack();
    ASSERT_TRUE(stack->pushItem(item(flat(100), "1")));
    ASSERT_TRUE(stack->undoWithTargets({}).ok());
    auto archive = pf::KeyedArchiver::archivedData(pf::Value(stack));
    ASSERT_TRUE(archive.ok());
    auto decoded = pf::KeyedUnarchiver::unarchiveObject<QVUndoStack>(*archive);
    ASSERT_TRUE(decoded.ok()) << decoded.error().debugDescription();
    // The position is stored with the items: the undo before archiving left it at 1 of 2, so the
    // decoded stack can still redo to the grey of 100.
    EXPECT_EQ((*decoded)->itemIndex(), 1u);
    EXPECT_TRUE((*decoded)->canRedo());
    auto redone = (*decoded)->redoWithTargets(asTexture());
    ASSERT_TRUE(redone.ok() && redone->has_value());
    EXPECT_NEAR(cv::mean((**redone).get("Texture").objectAs<MVTexture>()->image())[0], 100, 2);

    // Stored forms that would read or delete outside the folder, or point nowhere, do not load.
    auto tampered = [&](const std::function<void(QVUndoStack&)>& damage) {
        auto copy = pf::KeyedUnarchiver::unarchiveObject<QVUndoStack>(*archive);
        damage(**copy);
        auto bytes = pf::KeyedArchiver::archivedData(pf::Value(*copy));
        return pf::KeyedUnarchiver::unarchiveObject<QVUndoStack>(*bytes).ok();
    };
    EXPECT_FALSE(tampered([](QVUndoStack& s) {
        s.stack()[0]->setImageNameToFileName(pf::Dictionary{{"Texture", "../../../etc/passwd"}});
    }));
    // This name stays inside the folder but belongs to item 0. If it loaded, removing item 1 would
    // delete the image of another item.
    EXPECT_FALSE(tampered([](QVUndoStack& s) {
        s.stack()[1]->setImageNameToFileName(pf::Dictionary{{"Texture", "0_Texture.jpg"}});
    }));
    // A relative climb and an absolute path are separate cases, since the second leaves the folder
    // without any "..".
    EXPECT_FALSE(tampered([](QVUndoStack& s) { s.path()->setSuffixPath("../../outside"); }));
    EXPECT_FALSE(tampered([](QVUndoStack& s) { s.path()->setSuffixPath("/etc"); }));
    EXPECT_FALSE(tampered([](QVUndoStack& s) { s.setStack({}); }));
    EXPECT_FALSE(tampered([](QVUndoStack& s) { s.stack()[1]->setIdentifier(""); }));
    // The control case: without damage the round trip loads, so the refusals above come from the
    // damage and not from storing the copy again.
    EXPECT_TRUE(tampered([](QVUndoStack&) {}));
}

// A stack stored with any position: the position is the stored field, set as a damaged store would.
class PositionedStack : public QVUndoStack {
public:
    using QVUndoStack::setItemIndex;
};

TEST_F(QVUndoStackTest, AStoredPositionOutsideTheItemsIsRefused) {
    auto stack = makeStack();
    ASSERT_TRUE(stack->pushItem(item(flat(100), "1")));
    ASSERT_TRUE(stack->pushItem(item(flat(150), "2")));
    // Valid positions run from 1 to the number of items: three items allow 1, 2 and 3, an empty
    // stack allows none. The two huge values guard the comparison itself: 2^40 becomes 0 when cut
    // to 32 bits, and UINT64_MAX wraps to 0 when one is added.
    struct Case {
        const char* what;
        std::size_t items;
        std::uint64_t position;
        bool loads;
    };
    const Case cases[] = {
        {"the first item", 3, 1, true},
        {"the last item", 3, 3, true},
        {"index 0", 3, 0, false},
        {"one past the end", 3, 4, false},
        {"far past the end", 3, std::uint64_t(1) << 40, false},
        {"the largest position", 3, UINT64_MAX, false},
        {"an empty stack with a position", 0, 1, false},
        {"an empty stack at 0", 0, 0, false},
        {"one item, one past it", 1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto stored = std::make_shared<PositionedStack>();
        stored->setPath(stack->path());
        // Copies only the pointers to the first `items` entries, so the stored stack shares its
        // items and their files with `stack`.
        stored->setStack({stack->stack().begin(), stack->stack().begin() + static_cast<std::ptrdiff_t>(c.items)});
        stored->setItemIndex(c.position);
        // PositionedStack has no class declaration of its own for the runtime, so it is handed
        // over as the QVUndoStack it will be decoded as.
        auto archive = pf::KeyedArchiver::archivedData(pf::Value(std::static_pointer_cast<QVUndoStack>(stored)));
        ASSERT_TRUE(archive.ok()) << archive.error().debugDescription();
        auto decoded = pf::KeyedUnarchiver::unarchiveObject<QVUndoStack>(*archive);
        ASSERT_EQ(decoded.ok(), c.loads);
        if (!c.loads) {
            EXPECT_EQ(decoded.error().userInfo()[QVInternalErrorMessageKey],
                      pf::Value("A stored undo stack has no current item"));
            continue;
        }
        // A stack that loads reads its current item.
        EXPECT_EQ((*decoded)->itemIndex(), c.position);
        auto current = (*decoded)->currentItemWithTargets(asTexture());
        ASSERT_TRUE(current.ok()) << current.error().debugDescription();
        // Item "n" lies at array index n, one below its position: position 3 reads the description
        // "2".
        EXPECT_EQ(current->get("Description"), pf::Value(std::to_string(c.position - 1)));
    }
}

// The committed seeds of the fuzz targets that read stored records hold an input for each refusal
// of their reader, so that a bound that stops refusing fails the short fuzz run at its first
// input, and fails here too. Inputs named "refused-..." must be refused; every other one loads
// and keeps the reader's promises.
class QVStoredRecordSeedsTest : public ::testing::Test {
protected:
    // Returns name and raw bytes of each seed, sorted by name so that runs go through them in the
    // same order. The names carry meaning: their prefix decides what the tests expect.
    static std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds(const std::string& target) {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> inputs;
        for (const auto& entry : fs::directory_iterator(qvtest::sourceDir() / "tests/fuzz/corpus" / target)) {
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(entry.path().filename().string(),
                                std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
        }
        std::sort(inputs.begin(), inputs.end());
        return inputs;
    }
    // Reduces an error to the fixed part of its text, so that it can be looked up in the sets
    // below. "A stored file path leaves its folder: ../x" becomes "A stored file path leaves its
    // folder". An error without the internal message falls back to its localized description.
    static std::string refusal(const pf::Error& error) {
        const pf::Value& message = error.userInfo()[QVInternalErrorMessageKey];
        const std::string text = message.isString() ? message.string() : error.localizedDescription();
        // "…: <the value>" names the value; the refusal is what comes before it.
        const auto colon = text.find(": ");
        return colon == std::string::npos ? text : text.substr(0, colon);
    }
    void SetUp() override {
        (void)QVProject::staticClass();
        (void)QVUndoStack::staticClass();
        (void)QVUndoStackObject::staticClass();
        (void)QVFilePath::staticClass();
        (void)QVFileAsset::staticClass();
    }
};

// The texts are compared literally, so a message reworded in the reader has to be changed here as
// well. Both seed tests build on this set.
const std::set<std::string> kItemRefusals = {
    "A stored undo item has no identifier",
    "A stored undo item has no folder",
    "A stored undo item names a file by no string",
    "A stored undo item names a file that is not its own",
    "A stored file path leaves its folder",
};

TEST_F(QVStoredRecordSeedsTest, TheProjectRecordSeedsHoldEveryRefusal) {
    std::set<std::string> expected = kItemRefusals;
    expected.insert({"A stored project has no valid identifier", "A stored project's source is no asset",
                     "A stored project's history lies outside its folder", "A stored file asset has no path",
                     "A stored undo stack has no folder", "A stored undo stack has no current item",
                     "A stored undo stack holds an empty item", "A stored undo item lies outside its stack's folder"});
    expected.erase("A stored undo item names a file that is not its own");  // the stored item's seeds hold it
    // Collects what was actually refused. The check at the end runs one way only: each expected
    // text must have been seen, while an additional one does not fail the test.
    std::set<std::string> seen;
    std::size_t negative = 0;
    for (const auto& [name, bytes] : seeds("fuzz_app_project_record")) {
        SCOPED_TRACE(name);
        auto project = pf::KeyedUnarchiver::unarchiveObject<QVProject>(std::span(bytes));
        if (name.rfind("refused-", 0) == 0) {
            ASSERT_FALSE(project.ok());
            seen.insert(refusal(project.error()));
            // The set keeps texts only and cannot tell which seed produced one, so this seed is
            // counted by its name.
            if (name == "refused-position-negative") ++negative;
            continue;
        }
        ASSERT_TRUE(project.ok()) << project.error().debugDescription();
        const auto& stack = (*project)->undoStack();
        // A project without an undo stack is a valid record; the checks below apply only when
        // there is one.
        if (!stack) continue;
        EXPECT_TRUE(stack->path()->isEqual(*(*project)->sessionPath()));
        EXPECT_GE(stack->itemIndex(), 1u);
        EXPECT_LE(stack->itemIndex(), stack->count());
    }
    EXPECT_EQ(negative, 1u) << "a negative position has its seed";
    for (const auto& refused : expected) EXPECT_TRUE(seen.count(refused)) << "no seed is refused as: " << refused;
}

TEST_F(QVStoredRecordSeedsTest, TheStoredItemSeedsHoldEveryRefusal) {
    std::set<std::string> seen;
    for (const auto& [name, bytes] : seeds("fuzz_app_stored_item")) {
        SCOPED_TRACE(name);
        auto item = pf::KeyedUnarchiver::unarchiveObject<QVUndoStackObject>(std::span(bytes));
        if (name.rfind("refused-", 0) == 0) {
            ASSERT_FALSE(item.ok());
            seen.insert(refusal(item.error()));
            continue;
        }
        ASSERT_TRUE(item.ok()) << item.error().debugDescription();
        // rfind from position 0 is a prefix test. For identifier "1" it accepts "1_Texture.jpg"
        // and rejects "11_Texture.jpg".
        for (const auto& [image, file] : (*item)->imageNameToFileName())
            EXPECT_EQ(file.string().rfind((*item)->identifier() + "_", 0), 0u);
    }
    for (const auto& refused : kItemRefusals) EXPECT_TRUE(seen.count(refused)) << "no seed is refused as: " << refused;
}

TEST(QVFilePathTest, PathsResolveInsideTheirFolderOnly) {
    qvtest::TemporaryDirectory root;
    pf::AppFolders::setRootOverride(root.path());
    const auto documents = pf::AppFolders::documentsDirectory().string();
    EXPECT_EQ(*QVFilePath::filePathWithPath("/var/tmp/a.jpg")->path(), "/var/tmp/a.jpg");
    EXPECT_EQ(*QVFilePath::filePathWithPath("rel/a.jpg")->path(), "rel/a.jpg");
    EXPECT_EQ(*QVFilePath::filePathWithPrefixPathType(2, "Sessions/X")->path(), documents + "/Sessions/X");
    EXPECT_EQ(*QVFilePath::filePathWithPrefixPathType(2, "")->path(), documents);
    // No folder belongs to this prefix type, so the path has no value instead of falling back to
    // the bare suffix.
    EXPECT_FALSE(QVFilePath::filePathWithPrefixPathType(6, "a")->path().has_value());
    EXPECT_FALSE(QVFilePath::filePathWithPrefixPathType(2, "/etc/passwd")->path().has_value());
    // The first ".." only undoes "Sessions"; the second climbs above the documents folder, and
    // that is what gets refused.
    EXPECT_FALSE(QVFilePath::filePathWithPrefixPathType(2, "Sessions/../../x")->path().has_value());
    auto appended = QVFilePath::filePathWithPrefixPathType(4, "R")->filePathByAppendingPathComponent("c");
    // Appending resolves the folder at once: the result has prefix type 0 and carries the complete
    // path in its suffix.
    EXPECT_EQ(appended->prefixPathType(), 0u);
    EXPECT_EQ(appended->suffixPath(), pf::AppFolders::cachesDirectory().string() + "/R/c");
    auto a = QVFilePath::filePathWithPrefixPathType(2, "S");
    auto b = QVFilePath::filePathWithPrefixPathType(2, "S");
    auto c = QVFilePath::filePathWithPath(documents + "/S");
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    // Both resolve to the same place, but equality looks at how a path is expressed, so a prefixed
    // path and a spelled-out one differ.
    EXPECT_FALSE(a->isEqual(*c));
    auto archived =
        pf::KeyedArchiver::archivedData(pf::Value(QVFilePath::filePathWithPrefixPathType(1, "DemoPhoto1.jpg")));
    auto back = pf::KeyedUnarchiver::unarchiveObject<QVFilePath>(*archived);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ((*back)->prefixPathType(), 1u);
    pf::AppFolders::setRootOverride(std::nullopt);
}

}  // namespace
