/*
 * Maps URL schemes to handlers and passes a URL to the one registered for its scheme.
 * Registration, removal and lookup all normalize the scheme through schemeOfURL(), so case makes
 * no difference. The table is guarded by mutex_, while a handler runs from a copy, after the lock
 * is released.
 */
#include "platform/foundation/URLOpener.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace pf {

namespace {

std::string urlShellQuoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot stand inside a single-quoted shell string, so it closes the string,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

URLOpener& URLOpener::shared() {
    // Built once, on first use, so later changes to the environment variable have no effect.
    static URLOpener* opener = [] {
        auto* made = new URLOpener;  // used until the process ends
        if (const char* configured = std::getenv("QUARVEL_URL_SCHEMES")) {
            std::stringstream list(configured);
            for (std::string scheme; std::getline(list, scheme, ',');)
                if (!scheme.empty()) made->registerDesktopOpener(scheme);
        }
        return made;
    }();
    return *opener;
}

void URLOpener::registerDesktopOpener(const std::string& scheme) {
    registerHandler(scheme, [](const std::string& url) {
        // The trailing & makes the shell return without waiting, so the result does not tell
        // whether xdg-open succeeded.
        return std::system(("xdg-open " + urlShellQuoted(url) + " > /dev/null 2>&1 &").c_str()) == 0;
    });
}

bool URLOpener::hasDesktopSession() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* egl = std::getenv("EGL_PLATFORM");
    if (egl && std::string(egl) == "surfaceless") return false;
    return (display && *display) || (wayland && *wayland);
}

std::string URLOpener::schemeOfURL(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

void URLOpener::registerHandler(const std::string& scheme, Handler handler) {
    std::lock_guard lock(mutex_);
    // The added colon lets a bare name go through the URL parser, which turns "HTTP" into "http".
    // Registering a scheme again replaces its handler.
    handlers_[schemeOfURL(scheme + ":")] = std::move(handler);
}

void URLOpener::removeHandler(const std::string& scheme) {
    std::lock_guard lock(mutex_);
    handlers_.erase(schemeOfURL(scheme + ":"));
}

void URLOpener::removeAllHandlers() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
}

URLOpener::Handler URLOpener::handlerFor(const std::string& url) const {
    const std::string scheme = schemeOfURL(url);
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(scheme);
    // Returning a copy lets a running handler register or remove handlers without deadlocking on
    // mutex_.
    return it == handlers_.end() ? Handler() : it->second;
}

bool URLOpener::canOpenURL(const std::string& url) const {
    return static_cast<bool>(handlerFor(url));
}

bool URLOpener::openURL(const std::string& url) const {
    auto handler = handlerFor(url);
    return handler && handler(url);
}

}  // namespace pf
