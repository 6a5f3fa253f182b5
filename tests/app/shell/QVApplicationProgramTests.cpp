// The application program run as a user runs it: its screenshot mode, a menu screen, what it says
// when it fails, a first start's output and a second program on the same store.

#include <iostream>
#include <regex>
#include <vector>

#include "tests/app/shell/ApplicationLaunchTestSupport.h"

namespace {
namespace QVApplicationProgramTests_ {

using namespace QVApplicationLaunchTestSupport_;

// The program's screenshot mode, run as a user runs it: its PNG shows the opened photo in the
// canvas's place, and a photo that cannot be opened ends with a message and a failure status.
TEST_F(QVApplicationLaunchTest, TheProgramWritesTheFirstSettledFrameAsAPng) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    const auto png = home.path() / "shot.png";
    const std::string environment = "QUARVEL_ROOT='" + (home.path() / "run").string() + "' ";
    const std::string program = "'" + qvtest::quarvelExecutable() + "'";
    const std::string command =
        environment + program + " --screenshot '" + png.string() + "' --open '" + photo.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    cv::Mat written = cv::imread(png.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.cols, 750);
    EXPECT_EQ(written.rows, 1334);

    // The same photo in this process: the canvas's place in the window and its own drawing.
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto canvas = main()->mvView();
    auto drawn = canvas->snapshotView();
    ASSERT_TRUE(drawn);
    const pf::Rect frame = canvas->convertRectToView(canvas->bounds(), nullptr);
    const double scale = 2;
    int worst = 0;
    // Points on the left half: the features pane covers the right side of the canvas.
    for (double fy : {0.3, 0.5, 0.7})
        for (double fx : {0.15, 0.3, 0.45}) {
            const int cx = int(fx * drawn->mat().cols), cy = int(fy * drawn->mat().rows);
            const cv::Vec4b own = drawn->mat().at<cv::Vec4b>(cy, cx);
            const cv::Vec3b shot =
                written.at<cv::Vec3b>(int(frame.origin.y * scale) + cy, int(frame.origin.x * scale) + cx);
            for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(int(own[ch]) - int(shot[2 - ch])));
        }
    EXPECT_LE(worst, 2);

    const std::string broken = environment + program + " --screenshot '" + png.string() + "' --open '" +
                               (home.path() / "missing.jpg").string() + "' 2>/dev/null";
    EXPECT_NE(std::system(broken.c_str()), 0);
}

// The program shows any menu file as a menu screen over the photo: the menu's classes are
// registered at launch. A menu file that is not there is said so.
TEST_F(QVApplicationLaunchTest, TheProgramShowsAMenuScreen) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    const auto png = home.path() / "menu.png";
    const std::string start = "QUARVEL_ROOT='" + (home.path() / "run").string() + "' '" + qvtest::quarvelExecutable() +
                              "' --screenshot '" + png.string() + "' --open '" + photo.string() + "' --menu ";
    const std::string command = start + "QVMenuUnsavedSessionsCapacity 2>/dev/null >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    cv::Mat written = cv::imread(png.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(written.empty());
    // Near the bottom the flexible row lets the screen's plain background (2F2F33) show.
    const cv::Vec3b bottom = written.at<cv::Vec3b>(written.rows - 20, written.cols / 2);
    EXPECT_NEAR(bottom[2], 0x2F, 2);
    EXPECT_NEAR(bottom[1], 0x2F, 2);
    EXPECT_NEAR(bottom[0], 0x33, 2);

    std::string output;
    FILE* pipe = popen((start + "QVMenuNoSuchScreen 2>&1 >/dev/null").c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    EXPECT_NE(pclose(pipe), 0);
    EXPECT_NE(output.find("cannot open the menu QVMenuNoSuchScreen"), std::string::npos) << output;
}

// The program shows a feature screen's help drawer open, although the help never comes to rest
// (its clips play on and its pictures' curtains cycle): the screenshot is taken once the drawer has
// slid all the way down, not in the middle of its slide, and not after a timeout.
TEST_F(QVApplicationLaunchTest, TheProgramShowsAFeatureScreensHelpDrawerOpen) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    const auto png = home.path() / "help.png";
    const std::string command = "QUARVEL_ROOT='" + (home.path() / "run").string() + "' '" + qvtest::quarvelExecutable() +
                                "' --screenshot '" + png.string() + "' --open '" + photo.string() +
                                "' --feature Clarity --help-drawer 2>/dev/null >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    cv::Mat written = cv::imread(png.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(written.empty());
    // Just above the tab bar the open drawer shows its dark help boxes; a drawer still sliding, or
    // closed, leaves the bright preset thumbnails of the photo there.
    const cv::Rect band(0, int(written.rows * 0.83), written.cols, int(written.rows * 0.07));
    const cv::Scalar mean = cv::mean(written(band));
    EXPECT_LT((mean[0] + mean[1] + mean[2]) / 3, 80) << "mean colour above the tab bar " << mean;
}

// Each failure of the command line says what went wrong in words, not as a code.
TEST_F(QVApplicationLaunchTest, TheProgramSaysWhyItFailed) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    std::string jpeg;
    {
        std::ifstream in(photo, std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(jpeg.size(), 4096u);
    std::ofstream(home.path() / "truncated.jpg", std::ios::binary) << jpeg.substr(0, jpeg.size() / 8);
    std::string noise(20000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    std::ofstream(home.path() / "noise.jpg", std::ios::binary) << noise;
    std::ofstream(home.path() / "notes.txt") << "not a photo at all\n";
    // A whole GIF of one transparent pixel.
    std::ofstream(home.path() / "still.gif", std::ios::binary)
        << std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02" "D\x01\0;", 43);
    std::ofstream(home.path() / "empty.jpg", std::ios::binary);

    const auto png = home.path() / "shot.png";
    std::filesystem::create_directories(home.path() / "empty");
    struct Case {
        std::string arguments;
        std::string message;
        std::string environment = {};
    };
    const Case cases[] = {
        {"--open '" + (home.path() / "missing.jpg").string() + "'",
         "cannot open " + (home.path() / "missing.jpg").string() + ": No photo file at"},
        {"--open '" + (home.path() / "truncated.jpg").string() + "'",
         ": The photo could not be opened. The photo is damaged: Premature end of JPEG file."},
        {"--open '" + (home.path() / "noise.jpg").string() + "'",
         ": The photo could not be opened. It is not an image file. Quarvel opens JPEG, PNG and TIFF photos."},
        // What the application logs reaches the standard error too.
        {"--open '" + (home.path() / "notes.txt").string() + "'", "[ERROR] [QVMainScreenPhotoOpening.cpp:"},
        {"--open '" + (home.path() / "notes.txt").string() + "'",
         ": The photo could not be opened. It is not an image file."},
        {"--open '" + (home.path() / "still.gif").string() + "'",
         ": The photo could not be opened. It is a GIF image, a format Quarvel does not open; Quarvel opens JPEG, "
         "PNG and TIFF photos."},
        {"--open '" + (home.path() / "empty.jpg").string() + "'",
         ": The photo could not be opened. The file is empty."},
        {"--open '" + photo.string() + "' --screenshot '" + (home.path() / "no-such-folder" / "shot.png").string() +
             "'",
         "cannot write the screenshot: Cannot write " + (home.path() / "no-such-folder" / "shot.png").string() +
             ": No such file or directory"},
        {"--open", "an option is missing its file"},
        {"--frobnicate", "unknown argument --frobnicate"},
        {"", "cannot start: The folder " + (home.path() / "empty").string() + " named by QUARVEL_RESOURCES holds no",
         "QUARVEL_RESOURCES='" + (home.path() / "empty").string() + "' "},
    };
    for (const auto& c : cases) {
        const std::string command = c.environment + "QUARVEL_ROOT='" + (home.path() / "run").string() + "' '" +
                                    qvtest::quarvelExecutable() + "' --screenshot '" + png.string() + "' " + c.arguments +
                                    " 2>&1 >/dev/null";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        const int status = pclose(pipe);
        EXPECT_NE(status, 0) << c.arguments;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << "\n" << output;
        // The program's own last word says what went wrong, never only a code.
        const std::size_t last = output.rfind("quarvel: ");
        ASSERT_NE(last, std::string::npos) << output;
        const std::string said = output.substr(last, output.find('\n', last) - last);
        EXPECT_EQ(said.find("couldn't be completed"), std::string::npos) << said;
        EXPECT_EQ(said.find("ssertion"), std::string::npos) << said;
    }
}

// Started for a window on a display that is not there, the program says which display it could
// not reach rather than that none was asked for; a link far longer than any link handler reads is
// refused with its length, and the program's own line shows the link shortened.
TEST_F(QVApplicationLaunchTest, TheProgramNamesTheDisplayItCannotReachAndRefusesAnOverlongLink) {
    int number = 62;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    const std::string display = ":" + std::to_string(number);
    const auto run = [&](const std::string& environment, const std::string& arguments) {
        const std::string command = environment + " QUARVEL_ROOT='" + (home.path() / "run").string() + "' '" +
                                    qvtest::quarvelExecutable() + "' " + arguments + " 2>&1 >/dev/null";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return std::pair{-1, output};
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        return std::pair{pclose(pipe), output};
    };
    const auto [status, output] = run("env -u EGL_PLATFORM DISPLAY=" + display, "");
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("quarvel: no display to open a window on (cannot connect to the display " + display + ")"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("DISPLAY unset"), std::string::npos) << output;

    std::string link = "https://edit.quarvel.com/tutorials/clarity";
    while (link.size() < 120'000) link += "/a";
    const auto [refused, said] = run("", "--screenshot '" + (home.path() / "shot.png").string() + "' --open-url '" + link + "'");
    EXPECT_NE(refused, 0);
    EXPECT_NE(said.find("Deep link refused: The link is " + std::to_string(link.size()) +
                        " characters long; links of more than 8192 characters are not opened."),
              std::string::npos)
        << said.substr(0, 2000);
    EXPECT_NE(said.find("quarvel: cannot open " + link.substr(0, 120) + "\u2026: "), std::string::npos) << said.substr(0, 2000);
    EXPECT_LT(said.size(), 2000u) << "the link is not printed whole";
}

// A first start on a fresh store prints nothing but the screenshot line: no debug lines, and no
// warning or error, since nothing went wrong. QUARVEL_LOG_LEVEL=debug shows the debug lines (the
// platform's usage records among them) and still no error; a value that is no level is said.
TEST_F(QVApplicationLaunchTest, AFirstStartPrintsOnlyTheScreenshotLine) {
    struct Run {
        int status = -1;
        std::string out, err;
    };
    auto runOnFreshStore = [&](const std::string& name, const std::string& level) {
        const auto folder = home.path() / name;
        const auto png = folder / "shot.png";
        std::filesystem::create_directories(folder);
        const std::string command = "QUARVEL_LOG_LEVEL='" + level + "' QUARVEL_ROOT='" + (folder / "root").string() +
                                    "' '" + qvtest::quarvelExecutable() + "' --screenshot '" + png.string() + "' >'" +
                                    (folder / "out.txt").string() + "' 2>'" + (folder / "err.txt").string() + "'";
        Run run;
        run.status = std::system(command.c_str());
        auto read = [](const std::filesystem::path& file) {
            std::ifstream in(file);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        run.out = read(folder / "out.txt");
        run.err = read(folder / "err.txt");
        return run;
    };
    const Run plain = runOnFreshStore("plain", "");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "") << "nothing but the screenshot line";
    EXPECT_EQ(plain.out, "quarvel: screenshot written to " + (home.path() / "plain" / "shot.png").string() + "\n");

    const Run debug = runOnFreshStore("debug", "debug");
    ASSERT_EQ(debug.status, 0) << debug.err;
    EXPECT_NE(debug.err.find("[DEBUG] ["), std::string::npos) << "debug lines are there when asked for";
    EXPECT_NE(debug.err.find("[DEBUG] [platform:0] Analytics: "), std::string::npos)
        << "the platform's lines join the log";
    EXPECT_EQ(debug.err.find("[ERROR]"), std::string::npos) << debug.err;
    EXPECT_EQ(debug.err.find("[WARNING]"), std::string::npos) << debug.err;

    const Run unknown = runOnFreshStore("unknown", "loud");
    ASSERT_EQ(unknown.status, 0) << unknown.err;
    EXPECT_NE(unknown.err.find("QUARVEL_LOG_LEVEL=loud is not a level"), std::string::npos) << unknown.err;
    EXPECT_EQ(unknown.err.find("[DEBUG]"), std::string::npos);
}

// Two Quarvel processes on one store: while the first holds it, the second says that Quarvel is
// already running and stops before touching anything.
TEST_F(QVApplicationLaunchTest, ASecondProgramOnTheSameStoreStopsAndSaysSo) {
    const auto run = home.path() / "first";
    pf::AppFolders::setRootOverride(run);
    const std::string store = QVStorageModule::mainStorageDatabase();
    pf::AppFolders::setRootOverride(home.path());
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        // The first process: it holds the store until told to go.
        auto locked = QVStoreLock::acquire(QVStoreLock::lockPathForDatabase(store));
        if (!locked || *locked != QVStoreLock::Outcome::Held) ::_exit(2);
        (void)!::write(up[1], "r", 1);
        char done;
        (void)!::read(down[0], &done, 1);
        ::_exit(0);
    }
    char ready = 0;
    ASSERT_EQ(::read(up[0], &ready, 1), 1);
    const auto errors = home.path() / "second.txt";
    const std::string command = "QUARVEL_ROOT='" + run.string() + "' '" + qvtest::quarvelExecutable() + "' --screenshot '" +
                                (home.path() / "second.png").string() + "' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    (void)!::write(down[1], "d", 1);
    int firstStatus = 0;
    ::waitpid(first, &firstStatus, 0);
    for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
    EXPECT_EQ(firstStatus, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream said(errors);
    const std::string message((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("already running"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(store)) << "the second one touched the store";
    EXPECT_FALSE(std::filesystem::exists(home.path() / "second.png"));
}

// A start on a data folder that takes no writes: a read-only or full disk, on a first start and on
// one with a store already there, and a root that a file stands in for. The terminal shows at most
// five lines: the folder and its cause said once, what the store does about it, the screenshot
// line; no warning, and no error given as a domain and a number. The disks are small file systems
// mounted for the one program in a mount namespace of its own; where the machine allows none, the
// file case still runs.
TEST_F(QVApplicationLaunchTest, AStartOnADataFolderThatTakesNoWritesSaysSoInAFewLines) {
    const std::string program = "'" + qvtest::quarvelExecutable() + "'";
    // A normal first start makes the store the "used" cases start from.
    const auto used = home.path() / "used";
    ASSERT_EQ(std::system(("QUARVEL_ROOT='" + used.string() + "' " + program + " --screenshot '" +
                           (home.path() / "used.png").string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    const auto probe = home.path() / "probe";
    std::filesystem::create_directories(probe);
    std::string isolate;
    for (const char* candidate : {"unshare -m", "unshare -rm"})
        if (std::system((std::string(candidate) + " sh -c 'mount --make-rprivate / 2>/dev/null; mount -t tmpfs tmpfs \"" +
                         probe.string() + "\"' >/dev/null 2>&1")
                            .c_str()) == 0) {
            isolate = candidate;
            break;
        }
    struct Case {
        std::string name, prepare, cause;
        bool mounted;
    };
    const std::string fill = "dd if=/dev/zero of=M/fill bs=4k >/dev/null 2>&1; ";
    const std::string copy = "cp -a '" + used.string() + "' M/root && ";
    const std::vector<Case> cases = {
        {"file", "mkdir -p M && echo no-folder > M/root && ", "Not a directory", false},
        {"read-only-first", "mount -t tmpfs -o ro,size=1m tmpfs M && ", "Read-only file system", true},
        {"read-only-used", "mount -t tmpfs -o size=8m tmpfs M && " + copy + "mount -o remount,ro M && ",
         "Read-only file system", true},
        {"full-first", "mount -t tmpfs -o size=1m tmpfs M && mkdir M/root && " + fill, "No space left on device", true},
        {"full-used", "mount -t tmpfs -o size=8m tmpfs M && " + copy + fill, "No space left on device", true},
    };
    const std::regex domainAndNumber(R"([A-Za-z]+\.[A-Za-z.]+ \(-?\d+\))");
    int ran = 0;
    for (const auto& c : cases) {
        if (c.mounted && isolate.empty()) continue;
        SCOPED_TRACE(c.name);
        ++ran;
        const auto folder = home.path() / c.name;
        std::filesystem::create_directories(folder / "M");
        const auto said = folder / "said.txt";
        const auto png = folder / "shot.png";
        std::string script = c.prepare + "QUARVEL_ROOT=M/root " + program + " --screenshot '" + png.string() + "'";
        std::string command = "cd '" + folder.string() + "' && ";
        command += c.mounted ? isolate + " sh -c \"mount --make-rprivate / 2>/dev/null; " + script + "\"" : script;
        command += " >'" + said.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(said);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::string all;
        for (const auto& line : lines) all += line + "\n";
        ASSERT_TRUE(WIFEXITED(status)) << all;
        EXPECT_EQ(WEXITSTATUS(status), 0) << all;
        EXPECT_LE(lines.size(), 5u) << all;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.find("cannot write in its data folder") != std::string::npos &&
                                           line.find(c.cause) != std::string::npos;
                                }),
                  1)
            << all;
        EXPECT_EQ(all.find("[WARNING]"), std::string::npos) << all;
        EXPECT_FALSE(std::regex_search(all, domainAndNumber)) << all;
        EXPECT_NE(all.find("quarvel: screenshot written to " + png.string()), std::string::npos) << all;
    }
    EXPECT_GE(ran, 1);
    if (isolate.empty()) std::cout << "[ NOTE     ] no mount namespace here: the read-only and full disks are not tried\n";
}

}  // namespace QVApplicationProgramTests_
}  // namespace
