/*
 * Runs the ffprobe and ffmpeg command-line tools through the shell to make, inspect and decode
 * video files for tests. Probing and decoding read a tool's standard output through one pipe
 * helper and turn it into fields or pictures, while clip making looks only at the exit status and
 * the resulting file. Paths are quoted before they enter a command line. Failures come back as an
 * empty optional or false, so the caller decides whether to skip or fail.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

namespace qvtest {

// Output of a shell command, or nothing when it could not run or exited non-zero.
inline std::optional<std::string> commandOutput(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    // Appending by count keeps zero bytes, which raw video output is full of.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Waits for the command to end. Its output is dropped on a non-zero status, even if some had
    // already arrived.
    const int status = ::pclose(pipe);
    if (status != 0) return std::nullopt;
    return out;
}

inline bool ffmpegToolsAvailable() {
    return std::system("command -v ffprobe >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1") == 0;
}

// Makes a path one shell word. Inside single quotes only the quote itself is special, so it closes
// the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
inline std::string shellQuoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What ffprobe says of a file's first video stream and its container.
struct ProbedVideo {
    std::string codec;
    std::string formatName;
    int width = 0;
    int height = 0;
    double duration = 0;        // the container's
    double streamDuration = 0;  // the stream's
    int frames = 0;             // counted by decoding
    std::string frameRate;      // "30/1"
    std::vector<double> frameTimes;
};

inline std::optional<ProbedVideo> probeVideo(const std::filesystem::path& path) {
    const auto out = commandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=codec_name,width,height,duration,nb_read_frames,r_frame_rate:"
                                   "format=format_name,duration -of json " +
                                   shellQuoted(path));
    if (!out) return std::nullopt;
    // With exceptions off, malformed output gives a discarded value, tested below, instead of a
    // throw.
    const auto json = nlohmann::json::parse(*out, nullptr, false);
    if (json.is_discarded() || !json.contains("streams") || json["streams"].empty()) return std::nullopt;
    const auto& s = json["streams"][0];
    ProbedVideo v;
    v.codec = s.value("codec_name", "");
    v.width = s.value("width", 0);
    v.height = s.value("height", 0);
    // ffprobe writes durations and the frame count as JSON strings, unlike width and height, hence
    // the conversion; a missing one becomes 0.
    v.streamDuration = std::atof(s.value("duration", "0").c_str());
    v.frames = std::atoi(s.value("nb_read_frames", "0").c_str());
    v.frameRate = s.value("r_frame_rate", "");
    v.formatName = json["format"].value("format_name", "");
    v.duration = std::atof(json["format"].value("duration", "0").c_str());
    const auto times = commandOutput("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 " +
                                     shellQuoted(path));
    // If this second run fails, the other fields are still returned and frameTimes stays empty.
    if (times) {
        std::size_t at = 0;
        while (at < times->size()) {
            const std::size_t end = times->find('\n', at);
            const std::string line = times->substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!line.empty()) v.frameTimes.push_back(std::atof(line.c_str()));
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return v;
}

// Every picture of the file as RGB24 rows (decoded by the ffmpeg tool), or nothing on failure.
inline std::optional<std::vector<cv::Mat>> decodeWithFFmpeg(const std::filesystem::path& path, int width, int height,
                                                            const std::string& filter = {}) {
    // The filter text goes in unquoted as extra ffmpeg arguments. If it changes the picture size,
    // width and height must be those of the result.
    const auto out = commandOutput("ffmpeg -v error -i " + shellQuoted(path) + (filter.empty() ? "" : " " + filter) +
                                   " -f rawvideo -pix_fmt rgb24 -");
    if (!out) return std::nullopt;
    const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3;
    std::vector<cv::Mat> frames;
    // Raw output has no frame headers, so the size alone sets the cuts: 4 × 2 pictures take 24
    // bytes each, and 50 bytes give two frames with the last 2 bytes ignored.
    for (std::size_t at = 0; at + frameBytes <= out->size(); at += frameBytes) {
        // A new Mat each time, since copies of a Mat share their pixels.
        cv::Mat frame(height, width, CV_8UC3);
        std::memcpy(frame.data, out->data() + at, frameBytes);
        frames.push_back(frame);
    }
    return frames;
}

// A test clip of FFmpeg's "testsrc" pattern (moving counter and colour bars): H.264 in MPEG-4,
// `frames` pictures at `rate` per second, with a sine audio track when asked. False when the
// ffmpeg tool failed.
inline bool makeTestSourceClip(const std::filesystem::path& path, int width, int height, int rate, int frames,
                               bool withAudio = false) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=" + std::to_string(rate);
    if (withAudio) command += " -f lavfi -i sine=frequency=440:duration=5 -c:a aac -shortest";
    // The testsrc pattern has no end of its own; the frame limit stops it.
    command += " -frames:v " + std::to_string(frames) + " -c:v libx264 -pix_fmt yuv420p " + shellQuoted(path);
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0 && std::filesystem::exists(path);
}

}  // namespace qvtest
