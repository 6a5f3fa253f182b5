/*
 * Opens the process's one EGL display and picks the configs that contexts and windows are made
 * with. Opening tries X11 first, unless the environment or the client extensions rule it out, and
 * falls back to a surfaceless display, keeping the reason why there is no window system. It then
 * requires contexts that can be current without a surface, and settles the context config before
 * the window config, since the first may replace the second. Errors carry the name of EGL's last
 * error, which can be read only once.
 */
#include "platform/graphics/GLDisplay.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace pf {

namespace {

// Compares whole space-separated tokens, because a plain substring search would also accept a name
// that is merely the start of a longer one. In "ab b", looking for "b" rejects "ab", skips past
// the space and matches the second token. A null list or an empty name matches nothing.
bool containsToken(const char* list, std::string_view name) {
    if (!list || name.empty()) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        auto end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// Reads and clears the thread's EGL error, so it should run before any other EGL call replaces the
// code of interest.
Error displayError(const std::string& what) {
    return Error(GLErrorDomain, GLErrorDisplayUnavailable, what + " (" + GLDisplay::lastErrorName() + ")");
}

// Why no window system is asked for, in words; empty when one is.
std::string windowSystemRefusal() {
    // Only the exact value "surfaceless" refuses a window system; any other value goes on to the
    // DISPLAY check, where an empty variable counts as unset.
    const char* requested = std::getenv("EGL_PLATFORM");
    if (requested && std::strcmp(requested, "surfaceless") == 0) return "EGL_PLATFORM=surfaceless asks for none";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "DISPLAY is not set";
    return {};
}

// Why EGL's X11 display failed, in words: the X server's connection is tried on its own (EGL
// tells only that it could not initialise), so that a display that is not there is named.
std::string x11Failure(const std::string& eglError) {
    const char* name = std::getenv("DISPLAY");
    const std::string display = name ? name : "";
    int screen = 0;
    // A null name makes xcb read DISPLAY itself. xcb_connect returns a connection object even on
    // failure, so the error is read from it first and it is then disconnected in either case.
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const int failure = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (failure) {
    // The server answered, so the fault lies with EGL and its error is quoted. By contrast,
    // DISPLAY=":0.5" on a server without a screen 5 ends in the invalid screen case.
    case 0: return "the X11 EGL display on " + display + " could not be initialised (" + eglError + ")";
    case XCB_CONN_CLOSED_PARSE_ERR: return "DISPLAY=" + display + " names no display";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the display " + display + " has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "cannot connect to the display " + display + " (out of memory)";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
    case XCB_CONN_ERROR:
    default: return "cannot connect to the display " + display;
    }
}

// Returns null when no config can draw OpenGL ES 3 to a window. The colour sizes are minimums, so
// deeper configs may match too.
EGLConfig chooseWindowConfig(EGLDisplay display) {
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES3_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
    EGLint count = 0;
    // The first call only counts the matches, so that the vector can be sized for the second.
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count == 0) return nullptr;
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglChooseConfig(display, attributes, configs.data(), count, &count);
    // An opaque config matches the default visual of an ordinary window; one with alpha would
    // let the window system blend the window with whatever lies behind it.
    for (EGLConfig config : configs) {
        EGLint alpha = 0;
        eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &alpha);
        if (alpha == 0) return config;
    }
    // Every match has alpha, so EGL's first choice is taken rather than none.
    return configs.front();
}

}  // namespace

// The first call runs open(), and threads that arrive meanwhile wait for it. A failure is kept
// like a success, so later changes to DISPLAY or EGL_PLATFORM have no effect.
Result<GLDisplay*> GLDisplay::shared() {
    // The outcome is fixed for the process: a machine without EGL does not gain one later.
    static const Result<GLDisplay*> display = open();
    return display;
}

Result<GLDisplay*> GLDisplay::open() {
    // Client extensions are queried without a display, since they decide which platform a display
    // may be requested for.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions) return displayError("EGL has no client extensions");

    // Each failure return below deletes the object first; only success lets it live on.
    auto* result = new GLDisplay();  // never deleted; see the class comment
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    result->windowSystemFailure_ = windowSystemRefusal();
    // The emptiness test comes first so that a refusal from the environment is not overwritten by
    // this reason.
    if (result->windowSystemFailure_.empty() && !containsToken(clientExtensions, "EGL_KHR_platform_x11") &&
        !containsToken(clientExtensions, "EGL_EXT_platform_x11"))
        result->windowSystemFailure_ = "EGL offers no X11 platform";
    if (result->windowSystemFailure_.empty()) {
        display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) {
            result->platform_ = Platform::X11;
        } else {
            // No reachable X server after all: headless is still useful, and the reason is kept.
            result->windowSystemFailure_ = x11Failure(lastErrorName());
            display = EGL_NO_DISPLAY;
        }
    }
    // Reached with no display either because X11 was ruled out or because it failed to initialise;
    // both take the same fallback.
    if (display == EGL_NO_DISPLAY) {
        if (!containsToken(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            delete result;
            return displayError("EGL offers no surfaceless platform and no window system is available");
        }
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            delete result;
            return displayError("The surfaceless EGL display could not be initialised");
        }
        result->platform_ = Platform::Surfaceless;
    }
    result->display_ = display;
    result->major_ = major;
    result->minor_ = minor;
    if (const char* extensions = eglQueryString(display, EGL_EXTENSIONS)) result->extensions_ = extensions;

    // GLContext::setCurrentContext passes EGL_NO_SURFACE when it is given no window surface, which
    // needs this extension.
    if (!result->hasExtension("EGL_KHR_surfaceless_context")) {
        delete result;
        return displayError("The EGL display cannot make a context current without a surface");
    }
    if (!result->hasExtension("EGL_KHR_no_config_context")) {
        // EGL_SURFACE_TYPE is left out, and EGL then defaults to EGL_WINDOW_BIT, so the chosen
        // config can serve window surfaces as well.
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display, attributes, &config, 1, &count) || count == 0) {
            delete result;
            return displayError("The EGL display has no OpenGL ES 3 config");
        }
        result->contextConfig_ = config;
    }
    // Window configs are looked up only on X11; a surfaceless display has no windows to match.
    if (result->platform_ == Platform::X11) {
        result->windowConfig_ = chooseWindowConfig(display);
        // Without configless contexts, windows must share the contexts' config.
        if (result->contextConfig_) result->windowConfig_ = result->contextConfig_;
    }
    return result;
}

// Looks at the opened display's extensions, not at the client extensions that open() checks before
// there is a display.
bool GLDisplay::hasExtension(std::string_view name) const {
    return containsToken(extensions_.c_str(), name);
}

// EGL may return a non-null pointer even for a function the driver does not support, so check the
// matching extension before calling it.
GLDisplay::Function GLDisplay::procAddress(const std::string& name) {
    return reinterpret_cast<Function>(eglGetProcAddress(name.c_str()));
}

// eglGetError resets the calling thread's error to EGL_SUCCESS, so a second call in a row would
// report success.
std::string GLDisplay::lastErrorName() {
    EGLint code = eglGetError();
    switch (code) {
// Each use expands to a case that returns the constant's own name as text.
#define QV_EGL_ERROR(name) \
    case name:             \
        return #name;
        QV_EGL_ERROR(EGL_SUCCESS)
        QV_EGL_ERROR(EGL_NOT_INITIALIZED)
        QV_EGL_ERROR(EGL_BAD_ACCESS)
        QV_EGL_ERROR(EGL_BAD_ALLOC)
        QV_EGL_ERROR(EGL_BAD_ATTRIBUTE)
        QV_EGL_ERROR(EGL_BAD_CONFIG)
        QV_EGL_ERROR(EGL_BAD_CONTEXT)
        QV_EGL_ERROR(EGL_BAD_CURRENT_SURFACE)
        QV_EGL_ERROR(EGL_BAD_DISPLAY)
        QV_EGL_ERROR(EGL_BAD_MATCH)
        QV_EGL_ERROR(EGL_BAD_NATIVE_PIXMAP)
        QV_EGL_ERROR(EGL_BAD_NATIVE_WINDOW)
        QV_EGL_ERROR(EGL_BAD_PARAMETER)
        QV_EGL_ERROR(EGL_BAD_SURFACE)
        QV_EGL_ERROR(EGL_CONTEXT_LOST)
#undef QV_EGL_ERROR
        default:
            // Codes outside the list are given as a decimal number.
            return "EGL error " + std::to_string(code);
    }
}

}  // namespace pf
