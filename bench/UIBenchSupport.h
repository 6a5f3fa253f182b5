#pragma once

// Shared by the UI benchmarks: the phone screen they draw (375 × 667 points at scale 2), drawn
// headless unless the environment says otherwise, and the render server's compositor, or a skipped
// benchmark when there is none.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/RenderServer.h"

namespace uibench {

inline constexpr double kWidth = 375, kHeight = 667, kScale = 2;

// Set while the program starts, before any display is opened.
inline const bool kHeadless = [] {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    return true;
}();

inline pf::Compositor::Frame screenFrame() {
    pf::Compositor::Frame frame;
    frame.area = pf::Rect::make(0, 0, kWidth, kHeight);
    frame.scale = kScale;
    frame.clearColor = pf::Color::black();
    return frame;
}

inline pf::Compositor* compositor(benchmark::State& state) {
    auto c = pf::RenderServer::shared().compositor();
    if (!c) {
        state.SkipWithError(c.error().debugDescription().c_str());
        return nullptr;
    }
    return *c;
}

}  // namespace uibench
