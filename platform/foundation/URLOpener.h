#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace pf {

// Opening URLs in other applications, kept local: a table of handlers by URL scheme, empty unless
// a test or the configuration registers one. The configuration is QUARVEL_URL_SCHEMES, a
// comma-separated list of schemes whose URLs are handed to xdg-open. A URL whose scheme has no
// handler cannot be opened. Thread-safe.
class URLOpener {
public:
    using Handler = std::function<bool(const std::string& url)>;

    static URLOpener& shared();

    void registerHandler(const std::string& scheme, Handler handler);
    void removeHandler(const std::string& scheme);
    void removeAllHandlers();

    // Hands the scheme's URLs to the desktop's opener (xdg-open).
    void registerDesktopOpener(const std::string& scheme);
    // Whether a desktop display session exists to open URLs in (not a headless, surfaceless run).
    static bool hasDesktopSession();

    bool canOpenURL(const std::string& url) const;
    // The handler's answer; false without one.
    bool openURL(const std::string& url) const;

    // The scheme of a URL ("whatsapp" for "whatsapp://send"), lower case; empty without one.
    static std::string schemeOfURL(const std::string& url);

private:
    Handler handlerFor(const std::string& url) const;

    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
};

}  // namespace pf
