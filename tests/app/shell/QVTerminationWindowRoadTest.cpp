// The program itself, run in a window on the desktop as a user runs it, asked to end by a
// termination signal (a logout, `kill`) while it saves a 12-megapixel photo to the camera roll: it
// finishes the save before it ends, the photo is in the library and no copy stays in the
// temporary folder. The test's hands are the X server's (XTest), at the places the screens show
// their buttons on the default phone (375 × 667 points); what the program does is watched through
// the desktop's screen and the data folder, never waited for by the clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramPaths.h"
#include "tests/support/TestSupport.h"

// Last: Xlib's macros would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;

constexpr double kTimeout = 120;
constexpr double kPhoneWidth = 375;  // the default device profile's screen, in points

// A place in the window, in points.
struct Place {
    double x, y;
};

// Polls a condition of the outside world (the X screen, a file) until it holds or time runs out.
bool eventually(const std::function<bool()>& condition, double seconds = kTimeout) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::yield();
        ::usleep(20000);  // a poll's pace, not a wait for the program: each round looks again
    }
    return condition();
}

class QVTerminationWindowRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || std::string(std::getenv("EGL_PLATFORM") ? std::getenv("EGL_PLATFORM") : "") == "surfaceless")
            GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
        display_ = XOpenDisplay(nullptr);
        ASSERT_TRUE(display_) << "no X display to connect to";
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (display_) XCloseDisplay(display_);
    }

    ::Window findWindow(::Window at) {
        char* name = nullptr;
        if (XFetchName(display_, at, &name) && name) {
            const bool ours = std::strcmp(name, "Quarvel") == 0;
            XFree(name);
            XWindowAttributes attributes;
            if (ours && XGetWindowAttributes(display_, at, &attributes) && attributes.map_state == IsViewable) return at;
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, at, &root, &parent, &children, &count)) return 0;
        ::Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) found = findWindow(children[i]);
        if (children) XFree(children);
        return found;
    }
    // The window's pixel at a point of the screen (in points).
    cv::Vec3b pixelAt(double x, double y) {
        const int px = int(x * ppp_), py = int(y * ppp_);
        XImage* image = XGetImage(display_, window_, px, py, 1, 1, AllPlanes, ZPixmap);
        if (!image) return {};
        const unsigned long value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return cv::Vec3b(std::uint8_t(value & 0xff), std::uint8_t((value >> 8) & 0xff), std::uint8_t((value >> 16) & 0xff));
    }
    // The whole window as the X server shows it now (its bytes, row after row).
    std::vector<char> windowPixels() {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window_, &attributes)) return {};
        XImage* image = XGetImage(display_, window_, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<char> bytes(image->data, image->data + std::size_t(image->bytes_per_line) * unsigned(image->height));
        XDestroyImage(image);
        return bytes;
    }
    // Whether the window has shown the same picture for a second: what slides or fades in has
    // ended, and a screen takes clicks only then (views under an animation take none).
    bool windowAtRest() {
        std::vector<char> last;
        int same = 0;
        return eventually([&] {
            std::vector<char> now = windowPixels();
            same = !now.empty() && now == last ? same + 1 : 0;
            last = std::move(now);
            return same >= 50;
        });
    }
    void click(double x, double y) {
        int ox = 0, oy = 0;
        ::Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &ox, &oy, &child);
        XTestFakeMotionEvent(display_, -1, ox + int(x * ppp_), oy + int(y * ppp_), CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, 40);
        XSync(display_, False);
    }
    // Runs the program with its data folder at `root`; its standard error goes to `log`.
    void startProgram(const fs::path& root, const std::vector<std::string>& arguments, const fs::path& log) {
        // Everything the child needs is made before the fork: after it, only calls safe there.
        std::vector<std::string> all{qvtest::quarvelExecutable()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"QUARVEL_ROOT=" + root.string()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QUARVEL_ROOT=", 13) != 0) environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::dup2(fd, 2);
            ::dup2(fd, 1);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fd);
    }
    // The program's exit status once it has ended, or -1.
    int waitForExit(double seconds) {
        int status = 0;
        const bool ended = eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        if (!ended) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Display* display_ = nullptr;
    ::Window window_ = 0;
    double ppp_ = 1;
    pid_t pid_ = -1;
};

TEST_F(QVTerminationWindowRoadTest, ASaveUnderWayWhenTheProgramIsAskedToEndReachesTheLibrary) {
    qvtest::TemporaryDirectory home("quarvel-termination");
    const fs::path root = home.path() / "root";
    const fs::path photo = home.path() / "photo.jpg";
    {
        cv::Mat image = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(image.empty());
        cv::resize(image, image, cv::Size(4000, 3000), 0, 0, cv::INTER_CUBIC);
        ASSERT_TRUE(cv::imwrite(photo.string(), image));
    }
    // A first start that has shown the intro: this start goes to the main screen.
    startProgram(root, {"--screenshot", (home.path() / "intro.png").string(), "--intro"}, home.path() / "intro.log");
    ASSERT_EQ(waitForExit(kTimeout), 0) << readFile(home.path() / "intro.log");

    const fs::path log = home.path() / "run.log";
    startProgram(root, {"--open", photo.string()}, log);
    ASSERT_TRUE(eventually([&] { return (window_ = findWindow(DefaultRootWindow(display_))) != 0; }))
        << "the program shows no window: " << readFile(log);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    ppp_ = attributes.width / kPhoneWidth;
    // The first question of a first start (push notifications) is answered "Not now", once its
    // buttons show in the window.
    const Place notNow{116, 363};
    // The buttons are violet (blue well above red and green); pixels are blue, green, red.
    auto isButton = [](const cv::Vec3b& c) { return c[0] > c[2] + 60 && c[0] > c[1] + 60; };
    ASSERT_TRUE(eventually([&] { return isButton(pixelAt(notNow.x, notNow.y)); })) << "no question shows: " << readFile(log);
    ASSERT_TRUE(windowAtRest()) << "the question does not come to rest";
    click(notNow.x, notNow.y);
    ASSERT_TRUE(eventually([&] { return !isButton(pixelAt(notNow.x, notNow.y)); })) << "the question stays: " << readFile(log);
    ASSERT_TRUE(windowAtRest()) << "the main screen does not come to rest";

    // The share button, then Camera roll once the share screen's strip shows it.
    const Place cameraRoll{39, 80};
    const cv::Vec3b under = pixelAt(cameraRoll.x, cameraRoll.y);
    click(242, 22);
    ASSERT_TRUE(eventually([&] { return pixelAt(cameraRoll.x, cameraRoll.y) != under; })) << "the share screen does not show";
    // At rest: the strip has slid in and drawn its cells.
    ASSERT_TRUE(windowAtRest()) << "the share screen does not come to rest";
    const fs::path tmp = root / "tmp";
    const fs::path library = root / "Photo Library" / "Camera Roll";
    fs::create_directories(library);
    const int watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, library.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    click(cameraRoll.x, cameraRoll.y);
    // The save is under way once the photo's file is being written into the library.
    ASSERT_TRUE(eventually([&] {
        char buffer[4096];
        return ::read(watch, buffer, sizeof buffer) > 0;
    })) << "the click on Camera roll starts no save: " << readFile(log);
    ::close(watch);
    ::kill(pid_, SIGTERM);
    EXPECT_EQ(waitForExit(kTimeout), 0) << readFile(log);

    const std::string said = readFile(log);
    EXPECT_NE(said.find("asked to end; finishing the work under way"), std::string::npos) << said;
    std::size_t saved = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(library, ec)) {
        ++saved;
        const cv::Mat read = cv::imread(entry.path().string(), cv::IMREAD_COLOR);
        EXPECT_EQ(read.size(), cv::Size(4000, 3000)) << "the saved photo is whole: " << entry.path();
    }
    EXPECT_EQ(saved, 1u) << "the photo is in the library";
    EXPECT_TRUE(!fs::exists(tmp) || fs::is_empty(tmp)) << "a copy stays in the temporary folder";
}

}  // namespace
