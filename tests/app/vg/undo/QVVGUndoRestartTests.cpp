// A vector object's in-feature step, kept in the form the store keeps, read back by a fresh process
// that knows only what the application's launch registers: its class is found by the name stored
// beside it, and the step comes back whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "app/storage/undo/QVUndoStackObject.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/undo/QVVGUndoBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/app/vg/QVVGTestSupport.h"
#include "tests/support/TestSupport.h"

// POSIX leaves it to the program to declare this variable. The parent copies it so that the child
// process keeps the same environment.
extern char** environ;

namespace {
namespace vg_undo_restart_tests {

namespace fs = std::filesystem;

// Tells the child process which folder holds the entry to read and where to write its answer.
constexpr const char* kFolderVariable = "QV_VG_RESTART_FOLDER";

std::string modelText(const std::shared_ptr<QVVGObjectModel>& model) {
    // A delete step has no model, so it needs a text of its own to be comparable.
    if (!model) return "no model";
    auto json = model->JSONValue();
    return json ? json->description() : "?";
}

// A file that cannot be opened reads as an empty string, so a child that wrote nothing shows up as
// a failed comparison.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the step read back holds, one line: type, index, redo text and model.
std::string description(const QVVGPlaybackStep& step) {
    // Parent and child build their lines with this same function, so one string comparison covers
    // the whole step.
    return std::to_string(step.type().value()) + " " + std::to_string(step.index()) + " " +
           step.playbackRedoDescription().value_or("") + " " + modelText(step.model());
}

// Runs in a process of its own: it finds the step's class only through the launch's registration.
TEST(QVVGUndoRestartChild, DISABLED_ReadsTheStoredStep) {
    // Set only by the parent test, which asks for this disabled test by name. Run without the
    // variable, it stops at the next line.
    const char* folderText = std::getenv(kFolderVariable);
    ASSERT_TRUE(folderText);
    const fs::path folder(folderText);
    // Problems with the class or the step are written here as text, so the parent's comparison
    // shows what went wrong; the failed assertions show only in the exit status.
    std::ofstream report(folder / "read.txt", std::ios::binary);
    const auto data = readText(folder / "entry.archive");
    // The store's own classes, which the store registers before it reads its records.
    pf::registerClasses<QVUndoStackObject, QVFilePath>();
    auto unarchived = pf::KeyedUnarchiver::unarchive(pf::Data(data.begin(), data.end()));
    ASSERT_TRUE(unarchived.ok());
    const pf::Dictionary* root = unarchived->asDictionary();
    ASSERT_TRUE(root);
    const std::string className = root->get(pf::Value(std::string("className"))).string();
    auto entry = root->get(pf::Value(std::string("entry"))).objectAs<QVUndoStackObject>();
    ASSERT_TRUE(entry);
    // This has to be asked before the launch registration. If the name were known already, finding
    // it afterwards would prove nothing about the launch.
    if (pf::ClassRegistry::find(className)) {
        report << "known before the launch";
        return;
    }

    QVAppDelegate::registerClasses();
    // The second lookup of the same name: only the registration in the line above can have made
    // the difference.
    const pf::Class* cls = pf::ClassRegistry::find(className);
    if (!cls) {
        report << "unknown class " << className;
        return;
    }
    auto values = entry->decompressEntireObject();
    ASSERT_TRUE(values.ok());
    // The class found by name decides which step is built; the dictionary only fills it. The cast
    // below then confirms that it is a vector step.
    auto step = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(*cls, *values);
    if (!step) {
        report << "unreadable: " << step.error().debugDescription();
        return;
    }
    auto vgStep = std::dynamic_pointer_cast<QVVGPlaybackStep>(*step);
    report << (vgStep ? description(*vgStep) : "not a vector step");
}

class QVVGUndoRestartTest : public ::testing::Test {
protected:
    void SetUp() override { pf::AppFolders::setRootOverride(root.path()); }
    void TearDown() override { pf::AppFolders::setRootOverride(std::nullopt); }

    // Stores the step the way the in-feature store keeps it, then lets a fresh process read it.
    std::string readBackAfterARestart(const std::shared_ptr<QVPlaybackStep>& step) {
        // Each call gets a folder of its own, run1, run2 and so on, so an answer left by an
        // earlier call cannot be taken for this one.
        const fs::path folder = root.path() / ("run" + std::to_string(++runs));
        fs::create_directories(folder);
        auto entry = QVUndoStackObject::initWithDictionary(
            step->storedDictionary(), QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "VGRestart"),
            "step_0");
        EXPECT_TRUE(entry.ok());
        // The fatal assertions of GoogleTest need a void function, so a failure is recorded above
        // and the method leaves with an empty string, which matches no description.
        if (!entry.ok()) return "";
        pf::Dictionary stored;
        // The name lies beside the entry because the child must find the class before it can build
        // the step.
        stored.set("className", pf::Value(step->objectClass().name()));
        stored.set("entry", pf::Value(std::static_pointer_cast<pf::Object>(*entry)));
        auto archived = pf::KeyedArchiver::archivedData(pf::Value(std::move(stored)));
        EXPECT_TRUE(archived.ok());
        if (!archived.ok()) return "";
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the child starts.
        std::ofstream(folder / "entry.archive", std::ios::binary)
            .write(reinterpret_cast<const char*>(archived->data()), static_cast<std::streamsize>(archived->size()));

        // Everything the child needs is prepared before the fork, which leaves only plain system
        // calls to make between fork and execve.
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        environment.push_back(std::string(kFolderVariable) + "=" + folder.string());
        std::vector<char*> envp;
        // envp points into the strings of environment, so that vector must not change from here
        // on. The null pointer added below ends the list, as execve requires.
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The child is this same test program, found through the Linux link to the running
        // executable.
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=QVVGUndoRestartChild.DISABLED_ReadsTheStoredStep";
        // Needed because the filter alone does not run a test whose name begins with DISABLED_.
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // The child's own test output is discarded; its answer comes back through read.txt and
            // the exit status. If execve fails, _exit ends the child at once without running
            // destructors, so the parent's temporary directory is not removed.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execve(self.c_str(), argv, envp.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child exits with a nonzero status when one of its assertions fails, and with 127
        // when it could not be started.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reading process failed: " << status;
        return readText(folder / "read.txt");
    }

    qvtest::TemporaryDirectory root;
    int runs = 0;
};

TEST_F(QVVGUndoRestartTest, AStoredStepIsReadBackByTheNextLaunch) {
    auto object = vgtest::mutableShapeObject(vgtest::frontLayerWithShape(vgtest::shapeWithPath(
        vgtest::polygonPath({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), pf::Color::rgba(1, 0, 0))));
    object->setQuad(MVQuad::quadFromRect(pf::Rect::make(20, 10, 40, 30)));
    // One step has a model and a description of its own, the other has neither, so the optional
    // parts are tested both present and absent.
    const std::vector<std::shared_ptr<QVVGPlaybackStep>> steps = {
        std::make_shared<QVVGPlaybackStep>(QVVGPlaybackStepType(QVVGPlaybackStepTypeReplace), object->model(), 3,
                                           QVVGPlaybackInformation::playbackInformationWithDescription("Replace text")),
        std::make_shared<QVVGPlaybackStep>(QVVGPlaybackStepType(QVVGPlaybackStepTypeDelete), nullptr, 1, nullptr),
    };
    for (const auto& step : steps) EXPECT_EQ(readBackAfterARestart(step), description(*step));
}

}  // namespace vg_undo_restart_tests
}  // namespace
