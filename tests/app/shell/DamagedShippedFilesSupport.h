// The shipped files damaged for the tests that read them: how a file is damaged, a bundle with
// the damaged files in it, whether a damaged file's reader named it, and the roads to the taps
// that read the files read only inside a screen.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

// Runs a shell command, keeping what it writes; its status as pclose gives it (-1 when it cannot
// start).
inline int runCapturing(const std::string& command, std::string& output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    return pclose(pipe);
}

// Calls `walk` for every index below `count`, three programs' worth at a time.
template <typename Walk>
void walkThreeAtATime(std::size_t count, const Walk& walk) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < count;) walk(k);
        });
    for (auto& worker : workers) worker.join();
}

// How a shipped file is damaged: cut in half (a string table also left with an open quote, as half
// of one can end on a whole line), emptied, or removed.
enum class Damage { Cut, Emptied, Removed };
inline const char* damageName(Damage damage) {
    switch (damage) {
        case Damage::Cut:
            return "cut";
        case Damage::Emptied:
            return "emptied";
        case Damage::Removed:
            return "removed";
    }
    return "?";
}

inline bool isMedia(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".png" || extension == ".jpg" || extension == ".svg" || extension == ".mp4";
}

// A copy of the resources in `bundle`: folders made anew, every file a link to the shipped one,
// but the damaged files, written damaged (or left out when removed).
inline void makeDamagedBundle(const std::filesystem::path& resources, const std::filesystem::path& bundle,
                              const std::vector<std::string>& damaged, Damage damage) {
    std::filesystem::create_directories(bundle);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(resources)) {
        const auto relative = entry.path().lexically_relative(resources);
        if (entry.is_directory())
            std::filesystem::create_directories(bundle / relative);
        else if (std::find(damaged.begin(), damaged.end(), relative.generic_string()) == damaged.end())
            std::filesystem::create_symlink(entry.path(), bundle / relative);
    }
    for (const auto& file : damaged) {
        if (damage == Damage::Removed) continue;
        std::string shipped;
        if (damage == Damage::Cut) {
            std::ifstream in(resources / file, std::ios::binary);
            shipped.assign(std::istreambuf_iterator<char>(in), {});
            shipped = shipped.substr(0, shipped.size() / 2) +
                      (std::filesystem::path(file).extension() == ".strings" ? "\"" : "");
        }
        std::ofstream(bundle / file, std::ios::binary) << shipped;
    }
}

// Whether the output holds a message of the damaged file's reader naming it. The run's folders are
// named after no file, so the name comes from a reader, never from a path the program echoes (the
// screenshot's). A picture, drawing or clip is refused in the shipped files' own words:
// "“Name.png” is damaged: …" or "… is missing"; a model or table by its reader naming the file.
inline bool namedByItsReader(const std::string& output, const std::string& file, Damage damage) {
    const std::string name = std::filesystem::path(file).filename().string();
    std::size_t from = 0;
    while (from < output.size()) {
        std::size_t to = output.find('\n', from);
        if (to == std::string::npos) to = output.size();
        const std::string line = output.substr(from, to - from);
        from = to + 1;
        if (line.find("screenshot written to") != std::string::npos) continue;
        if (!isMedia(file)) {
            if (line.find(name) != std::string::npos) return true;
            continue;
        }
        const std::string quoted = "\u201c" + name + "\u201d";
        // The demo photos are opened as photos, by the photo's reader; the main screen finds them
        // by their names' beginning, so that one removed is one not found among them.
        if (name.rfind("DemoPhoto", 0) == 0) {
            if (damage != Damage::Removed && line.find(quoted + " cannot be opened") != std::string::npos) return true;
            if (damage == Damage::Removed && line.find("hold none (\u201cDemoPhoto") != std::string::npos) return true;
            continue;
        }
        if (damage != Damage::Removed && line.find(quoted + " is damaged") != std::string::npos) return true;
        if (damage == Damage::Removed && line.find(quoted) != std::string::npos &&
            line.find(" is missing") != std::string::npos)
            return true;
    }
    return false;
}

// The roads to the taps that read a shipped file, each with the files it damages together (each
// one's reader does without it, so that none hides another).
struct TapRoad {
    const char* road;
    std::vector<std::string> files;
};
inline std::vector<TapRoad> tapRoads(const std::filesystem::path& resources) {
    // The decals' drawings, damaged all at once: each one's reader does without it.
    std::vector<std::string> decalDrawings;
    for (const auto& entry : std::filesystem::directory_iterator(resources))
        if (entry.path().extension() == ".svg") decalDrawings.push_back(entry.path().filename().string());
    std::sort(decalDrawings.begin(), decalDrawings.end());

    return {
        {"print", {"PrintProducts.json"}},
        {"feedback", {"QVFeedback.json"}},
        {"adjust-brush", {"QVBrushOverlayDefaultModel.json"}},
        {"doodle-brush", {"QVDoodleBrushOverlayDefaultModel.json"}},
        {"effects-brush", {"QVEffectsBrushOverlayDefaultModel.json"}},
        {"decals", decalDrawings},
        // A brush's tips are read in their order, and the first that cannot be read leaves the
        // brush out: the later tips are damaged with the earlier ones whole.
        {"doodle-brushes", {"BrushTipChalk2.png", "BrushTipPencil2.png"}},
        {"doodle-brushes", {"BrushTipChalk3.png", "BrushTipPencil3.png"}},
        {"effects-brushes", {"BrushTipSoft2.png"}},
        {"effects-brushes", {"BrushTipSoft3.png"}},
        {"frame-patterns",
         {"PatternChecksMask.png", "PatternDotsMask.png", "PatternMarbleMask.png", "PatternPaperGrainMask.png",
          "PatternStripesMask.png"}},
        {"intro", {"IntroShare.mp4", "MainOverlayIconArrow.png"}},
        {"intro-tablet", {"SplashBackground.jpg"}},
        // The preview's own save and hand-off icons among them: Instagram's is read there only,
        // as no Instagram is offered on the share strip of this road.
        {"animate",
         {"AnimatedSessionEdited.png", "AnimatedSessionLogo.png", "AnimatedSessionOriginal.png",
          "AnimatedSessionPreviewPlaceholder.png", "ShareIconInstagram.png", "ShareIconSave.png"}},
        // A painting's strokes: each one's picture in the bar and its texture read as the tap
        // chooses it, its canvases likewise. A stroke whose picture is missing is refused before
        // its presets' lighter texture is read: those are damaged with the strokes whole.
        {"painting-strokes", {"PaintingStrokesBroad.png", "PaintingStrokesCross.png", "PaintingStrokesFine.png"}},
        {"painting-strokes",
         {"PaintingStrokesBroadPreset.png", "PaintingStrokesCrossPreset.png", "PaintingStrokesFinePreset.png"}},
        {"painting-canvases", {"PaintingCanvasCoarse.png", "PaintingCanvasLinen.png", "PaintingCanvasPaper.png"}},
        {"tool-tip", {"ToolTipIconMenu.png"}},
        // The tips of a user's later steps, each shown with its icon: the features tip at the
        // main screen's third showing, the help tip at the third feature screen, the compare tip
        // once Clarity's value is dragged half its range. A tip shows without a damaged icon, so
        // that the three are damaged together.
        {"later-tool-tips", {"ToolTipIconCompare.png", "ToolTipIconDrag.png", "ToolTipIconHelp.png"}},
        {"analog-presets",
         {"AnalogFrameRoughPreset.png", "AnalogFrameWhitePreset.png", "AnalogLightLeakEdgePreset.png",
          "AnalogLightLeakWarmPreset.png", "OverlayIconAdd.png"}},
        {"bw-presets", {"BWFrameFilmPreset.png", "BWFramePaperPreset.png"}},
        {"photo-drawer", {"PhotoDrawerIconDelete.png", "PhotoDrawerIconEmptyAlbum.png", "PhotoDrawerIconSave.png"}},
        {"camera",
         {"CameraIconFlashAuto.png", "CameraIconFlashOff.png", "CameraIconFlashOn.png", "CameraIconFlip.png"}},
        // The sharers offered only with their applications present, swiped into sight.
        {"sharers",
         {"ShareIconFacebook.png", "ShareIconInstagram.png", "ShareIconMessage.png", "ShareIconTwitter.png",
          "ShareIconWhatsApp.png"}},
        // The help's boxes beyond those in sight as it opens, dragged into sight: the second
        // slideshow and the clip.
        {"help-pages",
         {"help/v1.2.5/clarity/drag.mp4", "help/v1.2.5/clarity/preset-crisp.jpg", "help/v1.2.5/clarity/preset-deep.jpg",
          "help/v1.2.5/clarity/preset-drama.jpg", "help/v1.2.5/clarity/preset-soft.jpg"}},
    };
}

}  // namespace qvtest
