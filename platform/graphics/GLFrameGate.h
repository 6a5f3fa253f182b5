#pragma once

#include <chrono>

namespace pf {

// Lets the window's frames through ahead of long GPU work on other threads. The software renderer
// rasterizes the scenes of every context of the process one after another, on one set of threads,
// in the order they were flushed. A frame flushes a scene for each render target it draws (layer
// caches, then the window), and work that goes on flushing pieces on another thread (a full-size
// pass in strips) queues one ahead of each of them: a frame behind the 12-megapixel passes of an
// accepted edit waited for many strips, half a second and more. While a frame holds the gate, such
// work waits before its next piece; the frame then waits for the piece being rasterized at most.
//
// The gate is a priority, not a lock: work waits for a frame at most kLongestWait, so that a frame
// which itself waits for that work (a layer's drawing that asks for a result being made in the
// background) holds it up no longer than that.
class GLFrameGate {
public:
    static constexpr std::chrono::milliseconds kLongestWait{100};

    GLFrameGate() = delete;

    // Held while a frame is drawn; frames on several threads or nested count together.
    class Frame {
    public:
        Frame();
        ~Frame();
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
    };

    // Whether a frame holds the gate now.
    static bool isDrawingFrame();
    // Returns once no frame holds the gate: at once when none does, and after `longest` at most;
    // false when it gave up waiting. For work off the frame's thread, before each piece it flushes.
    static bool waitForFrames(std::chrono::milliseconds longest = kLongestWait);
    // The threads waiting at the gate now.
    static int waitingThreads();
};

}  // namespace pf
