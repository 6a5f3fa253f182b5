#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Result.h"

namespace pf {

// Errors of the GL context layer.
inline constexpr const char* GLErrorDomain = "pf.GL";
enum GLErrorCode : long {
    GLErrorDisplayUnavailable = 1,
    GLErrorAPIUnavailable = 2,
    GLErrorContextCreationFailed = 3,
    GLErrorMakeCurrentFailed = 4,
    GLErrorSurfaceCreationFailed = 5,
    GLErrorPresentFailed = 6,
    GLErrorSyncFailed = 7,
    GLErrorImageFailed = 8,
};

// The process's one EGL display, on which every GL context, window surface and fence lives (EGL
// shares objects only between contexts of one display). It is chosen once, on first use:
// the X11 platform when a window system is there (DISPLAY is set and EGL_PLATFORM does not ask for
// "surfaceless"), else Mesa's surfaceless platform, which renders only into framebuffer objects.
// The display is never terminated: contexts may be released by static destructors at exit.
class GLDisplay {
public:
    enum class Platform { Surfaceless, X11 };

    // The display, initialised on first call; an error when EGL offers no usable display.
    static Result<GLDisplay*> shared();

    Platform platform() const { return platform_; }
    bool hasWindowSystem() const { return platform_ != Platform::Surfaceless; }
    // Why there is no window system, in words ("cannot connect to the display :62", "DISPLAY is
    // not set"); empty when there is one.
    const std::string& windowSystemFailure() const { return windowSystemFailure_; }
    int majorVersion() const { return major_; }
    int minorVersion() const { return minor_; }
    bool hasExtension(std::string_view name) const;

    // The entry point of a GL or EGL function by name, for extension functions that the headers
    // do not link (nullptr when EGL knows no such name).
    using Function = void (*)();
    static Function procAddress(const std::string& name);

    // Raw EGL handles for the context layer's own classes.
    void* handle() const { return display_; }
    // The config that contexts are created with: none when the display allows context creation
    // without a config, so that one context can draw to surfaces of any config.
    void* contextConfig() const { return contextConfig_; }
    // A config for window surfaces (nullptr on the surfaceless platform).
    void* windowConfig() const { return windowConfig_; }

    // The EGL error of the calling thread's last EGL call, named ("EGL_BAD_MATCH").
    static std::string lastErrorName();

private:
    GLDisplay() = default;
    static Result<GLDisplay*> open();

    Platform platform_ = Platform::Surfaceless;
    void* display_ = nullptr;
    void* contextConfig_ = nullptr;
    void* windowConfig_ = nullptr;
    int major_ = 0;
    int minor_ = 0;
    std::string extensions_;
    std::string windowSystemFailure_;
};

}  // namespace pf
