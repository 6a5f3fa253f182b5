#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "app/foundation/localization/QVError.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "app/tutorials/catalog/QVTutorialsProvider.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

// A key/value store of its own in a temporary folder, as the application keeps one.
class TemporaryStore {
public:
    TemporaryStore() {
        storage = *QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections,
                                                               pf::NotificationCenter::make());
    }
    TemporaryDirectory dir{"quarvel-store"};
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
};

// Runs a Python script with arguments and gives its standard output; an empty optional when
// python3 is missing (the caller skips) and a failed assertion when the script fails.
inline std::optional<std::string> runPython(const std::string& script, const std::vector<std::string>& arguments = {}) {
    TemporaryDirectory dir("quarvel-python");
    std::ofstream(dir.path() / "script.py") << script;
    std::string command = "python3 '" + (dir.path() / "script.py").string() + "'";
    for (const auto& argument : arguments) command += " '" + argument + "'";
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0 && out.find("python3") != std::string::npos && out.find("not found") != std::string::npos)
        return std::nullopt;
    EXPECT_EQ(status, 0) << out;
    return out;
}

// A tutorial built in code: `slides` slides, each with the pictures named.
inline QVTutorialModelPtr makeTutorial(const std::string& key, std::size_t slides = 3,
                                       const std::string& server = "https://tutorials.test/v1.2.8/") {
    auto tutorial = std::make_shared<QVTutorialModel>();
    tutorial->key = key;
    tutorial->title = "Title of " + key;
    tutorial->thumbnail = pf::Url::fromString(server + key + "/thumbnail.jpg");
    for (std::size_t i = 0; i < slides; ++i) {
        QVTutorialSlideModel slide;
        slide.key = "s" + std::to_string(i);
        slide.title = "Slide " + std::to_string(i);
        slide.text = "Text " + std::to_string(i);
        slide.images.push_back({pf::Url::fromString(server + key + "/" + std::to_string(i) + ".jpg"), "label"});
        tutorial->slides.push_back(std::move(slide));
    }
    return tutorial;
}

inline std::shared_ptr<QVTutorialsCatalog> makeCatalog(const std::vector<std::string>& keys, std::size_t slides = 3) {
    auto catalog = std::make_shared<QVTutorialsCatalog>();
    for (const auto& key : keys) catalog->tutorials.push_back(makeTutorial(key, slides));
    return catalog;
}

// A provider that answers from memory on the next turn of the main queue: the catalog set (or the
// error), and for pictures a 4 x 4 image per address unless the address is listed as failing.
class FakeTutorialsProvider : public QVTutorialsProvider {
public:
    struct Receipt : QVResourcesFetchReceipt {
        bool cancelled = false;
        void cancel() override { cancelled = true; }
        double progress() const override { return cancelled ? 0 : 1; }
    };

    std::shared_ptr<QVTutorialsCatalog> catalog;
    std::optional<pf::Error> catalogError;
    std::vector<std::string> failingPictures;
    std::vector<std::string> languages;
    std::vector<std::vector<pf::Url>> pictureRequests;
    // While set, catalog requests wait until release() (to cancel them meanwhile).
    bool holdCatalog = false;

    std::shared_ptr<QVResourcesFetchReceipt> fetchTutorialsCatalogWithPreferredLanguage(
        const std::string& language, QVTutorialsCatalogCompletion completion) override {
        languages.push_back(language);
        auto receipt = std::make_shared<Receipt>();
        auto answer = [this, receipt, completion] {
            if (receipt->cancelled) {
                completion(nullptr, qv_errorWithCode(QVErrorCodeCancelled, std::string("cancelled")));
                return;
            }
            completion(catalogError ? nullptr : catalog, catalogError);
        };
        if (holdCatalog) {
            held_.push_back(answer);
            receipts_.push_back(receipt);
        } else {
            pf::DispatchQueue::main()->async(answer);
        }
        return receipt;
    }
    void release() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& answer : held) pf::DispatchQueue::main()->async(answer);
    }
    // A cancelled held request answers at once with the cancellation, as the real client does.
    void answerCancelled() {
        for (std::size_t i = 0; i < held_.size(); ++i)
            if (receipts_[i]->cancelled) pf::DispatchQueue::main()->async(held_[i]);
    }

    std::shared_ptr<QVResourcesFetchReceipt> fetchTutorialImages(const std::vector<pf::Url>& urls,
                                                                 QVTutorialImagesCompletion completion) override {
        pictureRequests.push_back(urls);
        auto receipt = std::make_shared<Receipt>();
        const auto failing = failingPictures;
        pf::DispatchQueue::main()->async([receipt, urls, failing, completion] {
            if (receipt->cancelled) {
                completion(std::nullopt, qv_errorWithCode(QVErrorCodeCancelled, std::string("cancelled")));
                return;
            }
            QVTutorialImages images;
            for (const auto& url : urls) {
                for (const auto& bad : failing)
                    if (url.absoluteString() == bad) {
                        completion(std::nullopt, qv_errorWithCode(QVErrorCodeLoadingFailed, std::string("failed")));
                        return;
                    }
                images[url.absoluteString()] = *pf::Image::withMat(cv::Mat(4, 4, CV_8UC4, cv::Scalar(90, 120, 200, 255)));
            }
            completion(std::move(images), std::nullopt);
        });
        return receipt;
    }

private:
    std::vector<std::function<void()>> held_;
    std::vector<std::shared_ptr<Receipt>> receipts_;
};

}  // namespace qvtest
