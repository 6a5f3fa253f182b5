#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MVKit/MVError.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

class QVFilePath;

// A medium fetched from `url` that arrived but is no usable clip or picture: an error of the
// application's domain, code 5 (invalid data), saying `message`, with the address under
// MVURLErrorKey so that whoever tells the user can name the file.
inline pf::Error qv_unusableMediumError(const std::string& url, const std::string& message) {
    qv_registerErrorKinds();
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                     pf::Value(pf::Dictionary{{pf::Value(QVInternalErrorMessageKey), pf::Value(message)},
                                              {pf::Value(MVURLErrorKey), pf::Value(url)}}));
}

// Handle of one running fetch of remote resources: cancels it and tells how far it has come.
class QVResourcesFetchReceipt {
public:
    virtual ~QVResourcesFetchReceipt() = default;
    // Stops every download of the fetch; the fetch then completes with the cancellation error.
    virtual void cancel() = 0;
    // The fraction of the expected bytes received, 0 to 1.
    virtual double progress() const = 0;
};

// Results are keyed by the absolute string of the URL the caller asked for.
template <class T>
using QVResourcesMap = std::map<std::string, T>;
using QVResourcesDataCompletion = std::function<void(pf::Result<QVResourcesMap<pf::Data>>)>;
using QVResourcesImagesCompletion = std::function<void(pf::Result<QVResourcesMap<std::shared_ptr<pf::Image>>>)>;
using QVResourcesFilesCompletion = std::function<void(pf::Result<QVResourcesMap<std::shared_ptr<QVFilePath>>>)>;

// The fetcher of remote files relative to a server path. Every fetch downloads its URLs in
// parallel and completes exactly once, on the main queue and never from inside the call that
// started it (also when nothing is downloaded), with one entry per requested URL or with an error:
// one failed download fails the whole fetch, and no partial result is handed out. Errors are of
// the application's domain: 0 cancelled through the receipt, 1 a failed download (the single
// errors under "UnderlyingErrors"), 5 data that is no image, 9 a temporary file not written.
// A completion is required.
class QVResourcesProvider {
public:
    virtual ~QVResourcesProvider() = default;

    virtual std::shared_ptr<QVResourcesFetchReceipt> fetchResources(const std::vector<pf::Url>& urls,
                                                                    QVResourcesDataCompletion completion) = 0;
    virtual std::shared_ptr<QVResourcesFetchReceipt> fetchImages(const std::vector<pf::Url>& urls,
                                                                 QVResourcesImagesCompletion completion) = 0;
    // The files exist while the completion runs; a caller that keeps one links or copies it.
    virtual std::shared_ptr<QVResourcesFetchReceipt> fetchResourcesAndStoreTemporarily(
        const std::vector<pf::Url>& urls, QVResourcesFilesCompletion completion) = 0;
    // The clip fetched for `url` does not play, for `cause` (the player's reason): the error that
    // says so, naming where the clip came from as the provider knows it. By default the URL asked
    // for is said.
    virtual pf::Error unplayableClipError(const pf::Url& url, const std::string& cause) const;
    // The clip fetched for `url` does not play: a provider that keeps copies lets its copy go, so
    // that the next fetch downloads it again rather than handing out the same broken file. By
    // default there is nothing to let go.
    virtual void discardUnplayableClip(const pf::Url& url) { static_cast<void>(url); }
};

inline pf::Error QVResourcesProvider::unplayableClipError(const pf::Url& url, const std::string& cause) const {
    return qv_unusableMediumError(url.absoluteString(),
                                  "The clip from '" + url.absoluteString() + "' cannot be played: " + cause);
}
