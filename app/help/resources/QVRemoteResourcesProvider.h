#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/help/resources/QVResourcesProvider.h"
#include "platform/foundation/Url.h"
#include "platform/network/HttpClient.h"

class MVImageLoader;

// Fetches remote resources over HTTP relative to a server URL, with no copies of its own beyond
// the HTTP response cache named by its identifier (under Caches). Every download of a fetch runs
// at once; the results are joined on the main queue (see QVResourcesProvider for the contract).
//
// Downloads are bounded: a connection must come within the session's connect time-out, a server
// that sends nothing for the stall time-out fails the download, and a body larger than the cap of
// its fetch kind fails it too (each as code 1 with the client's error underneath). Bodies stored
// temporarily stream to their files as they arrive, never held in memory whole. Image bodies
// are checked for their declared pixel size before they are decoded.
class QVRemoteResourcesProvider : public QVResourcesProvider {
public:
    // Body caps per fetch kind.
    static constexpr std::uint64_t MaximalDataBytes = 32ull << 20;
    static constexpr std::uint64_t MaximalImageBytes = 32ull << 20;
    static constexpr std::uint64_t MaximalTemporaryFileBytes = 128ull << 20;
    // Images whose header declares a larger side or more pixels are refused without decoding.
    static constexpr std::uint32_t MaximalImageSide = 8192;
    static constexpr std::uint64_t MaximalImagePixels = 32ull << 20;

    QVRemoteResourcesProvider(std::string identifier, const pf::Url& serverURL);

    const std::string& identifier() const { return identifier_; }
    // The server URL as given; requests resolve against it with a "/" added to a non-empty path.
    const pf::Url& serverURL() const { return serverURL_; }

    std::shared_ptr<QVResourcesFetchReceipt> fetchResources(const std::vector<pf::Url>& urls,
                                                            QVResourcesDataCompletion completion) override;
    std::shared_ptr<QVResourcesFetchReceipt> fetchImages(const std::vector<pf::Url>& urls,
                                                         QVResourcesImagesCompletion completion) override;
    std::shared_ptr<QVResourcesFetchReceipt> fetchResourcesAndStoreTemporarily(
        const std::vector<pf::Url>& urls, QVResourcesFilesCompletion completion) override;

    // Time-outs of the HTTP session, in seconds (tests shorten them).
    void setTimeouts(double connectSeconds, double stallSeconds);

    // The image decoded from a downloaded body, or why there is none, in words that follow "is
    // damaged: ": it is no image, its header declares more pixels than the caps above, or the
    // decoder's reason.
    static pf::Result<std::shared_ptr<pf::Image>, std::string> decodeImage(const pf::Data& data,
                                                                           const MVImageLoader& loader);
    // A failed fetch of `key` as the fetch's caller hears it: for the application's own copy of a
    // server (a file:// address) a file that is not there is refused naming it ("“x.jpg” is
    // missing …"); any other error as it came.
    static pf::Error shippedCopyError(const std::string& key, const pf::Error& error);
    // The body of `key` is no picture, for `cause`: for a file:// address the file is refused as
    // damaged, naming it; otherwise the address is said.
    static pf::Error undecodableImageError(const std::string& key, const std::string& cause);
    // A clip of a file:// address that does not play is refused as damaged, naming the file;
    // another address is said.
    pf::Error unplayableClipError(const pf::Url& url, const std::string& cause) const override;

private:
    std::shared_ptr<QVResourcesFetchReceipt> fetch(const std::vector<pf::Url>& urls, std::uint64_t maximumBodyBytes,
                                                   QVResourcesDataCompletion completion);
    // Starts one URL's transfer and hands what arrived to the first callback.
    template <class T>
    using Starter = std::function<std::shared_ptr<pf::HttpTask>(pf::HttpSession&, const std::string& key,
                                                                std::function<void(T)> arrived,
                                                                pf::HttpSession::Failure failed)>;
    // Runs every URL's transfer at once and joins the results on the main queue: all of them, or
    // the errors (cancelled when the caller cancelled or a transfer was cancelled); what arrived
    // of a failed fetch is handed to `discard`.
    template <class T>
    std::shared_ptr<QVResourcesFetchReceipt> join(const std::vector<pf::Url>& urls, std::uint64_t maximumBodyBytes,
                                                  Starter<T> startOne, std::function<void(T&)> discard,
                                                  std::function<void(pf::Result<QVResourcesMap<T>>)> completion);
    pf::HttpSessionConfiguration sessionConfiguration(std::uint64_t maximumBodyBytes) const;

    std::string identifier_;
    pf::Url serverURL_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    double connectTimeout_ = 15;
    double stallTimeout_ = 20;
};
