// The help documents and media that ship in resources/: each feature's document loads through the
// application's reader and its prefetch succeeds from the shipped media folder, and Python's own
// JSON reader agrees on their structure, topics, texts and media.
extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/help/documents/QVHelpDocument.h"
#include "app/help/resources/QVHelpRemoteResourcesPrefetcher.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVShippedHelpDocumentsTests_ {

// The lines of the capturing log target that hold `text`.
std::vector<std::string> linesWith(CapturingLogTarget& log, std::string_view text) {
    std::vector<std::string> found;
    for (const auto& line : log.lines())
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

std::filesystem::path shippedMedia() { return pf::Bundle::main().path() / "help" / "v1.2.5"; }

std::vector<std::string> documentNames() {
    std::vector<std::string> names;
    for (const auto& [type, name] : QVHelpRemoteResourcesPrefetcher::helpDocumentsForFeatureTypes()) names.push_back(name);
    return names;
}

// Every feature's document loads, lists the overview topic, and every topic of its table of
// contents leads to a section with items; every medium it names is a file in the shipped folder.
TEST(QVShippedHelpDocumentsTests, EveryFeatureDocumentLoadsWithItsTopicsAndMedia) {
    const auto names = documentNames();
    ASSERT_EQ(names.size(), 25u);
    auto table = std::make_shared<QVLocalizationTable>(pf::Bundle::main(), "LocalizableHelp");
    std::size_t media = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto document = QVHelpDocument::helpDocumentNamed(name, pf::Bundle::main(), table);
        ASSERT_TRUE(document.ok()) << document.error().debugDescription();
        const auto& help = **document;
        ASSERT_FALSE(help.sections.empty());
        EXPECT_EQ(help.sectionForTopic(std::nullopt), help.sections.front());
        EXPECT_TRUE(help.sectionForTopic(QVHelpTopic(QVHelpTopicOverview)));
        for (const auto& topic : help.topics()) {
            auto section = help.sectionForTopic(topic);
            ASSERT_TRUE(section) << topic.description();
            EXPECT_FALSE(section->items.empty()) << topic.description();
            // Titles and texts come from the table, not their keys.
            ASSERT_TRUE(section->title);
            EXPECT_EQ(section->title->find("Help."), std::string::npos) << *section->title;
        }
        for (const auto& resource : help.allResourceFilenames()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(shippedMedia() / resource)) << resource;
            ++media;
        }
    }
    // The clarity screen exists, so its help has pictures, a clip and slideshows.
    EXPECT_GE(media, 8u);
}

// Every topic that an item of a shipped feature model shows help for (its own or inherited, and
// the value, preset and colour defaults) has its section in the feature's document.
TEST(QVShippedHelpDocumentsTests, TheTopicsOfEveryShippedFeatureModelHaveTheirSections) {
    // Feature models hold the features' own models, read by class name: register what the
    // application registers at launch.
    QVAppDelegate::registerClasses();
    std::size_t models = 0;
    for (const auto& type : QVFeatureType::fields()) {
        const auto model = type.modelPlistName();
        if (!model || !pf::Bundle::main().pathForResource(*model, "plist")) continue;
        SCOPED_TRACE(*model);
        auto feature = QVFeature::loadFeatureNamed(*model);
        ASSERT_TRUE(feature.ok()) << feature.error().debugDescription();
        ASSERT_EQ((*feature)->helpDocumentName(), type.helpDocumentName());
        auto document = QVHelpDocument::helpDocumentForFeature(**feature);
        ASSERT_TRUE(document.ok() && *document) << (document.ok() ? "no document" : document.error().debugDescription());
        ++models;
        std::vector<std::shared_ptr<QVFeatureItem>> items((*feature)->categories().begin(), (*feature)->categories().end());
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(items[i]))
                items.insert(items.end(), collection->items().begin(), collection->items().end());
            if (auto topic = items[i]->inheritedHelpTopic()) {
                EXPECT_TRUE((*document)->sectionForTopic(topic)) << items[i]->keyPath() << ": " << topic->description();
            }
        }
    }
    EXPECT_GE(models, 2u);  // clarity and adjust
}

// Python's json reads every document the same way: item types, topic names of the enumeration,
// LocalizableHelp keys that exist, and media names that are relative paths of shipped files.
TEST(QVShippedHelpDocumentsTests, PythonsReaderFindsNoProblemInTheShippedDocuments) {
    std::string command = "python3 '" + (qvtest::sourceDir() / "tests/app/help/check_help_documents.py").string() +
                          "' '" + pf::Bundle::main().path().string() + "'";
    for (const auto& name : QVHelpTopic::fieldNames()) command += " " + name;
    command += " --";
    for (const auto& name : documentNames()) command += " " + name;
    command += " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("25 documents"), std::string::npos) << output;
}

// The shipped media are what the documents promise, read by independent decoders: pictures that
// OpenCV decodes at the screen's point size or less, and clips that libavformat finds to be H.264
// in an MP4 container with one video stream and no sound, a second or more long.
TEST(QVShippedHelpDocumentsTests, TheShippedMediaAreSmallPicturesAndSilentH264Clips) {
    std::size_t pictures = 0, clips = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shippedMedia())) {
        if (!entry.is_regular_file()) continue;
        const auto path = entry.path();
        SCOPED_TRACE(path.string());
        EXPECT_LT(entry.file_size(), 200u * 1024) << "small";
        if (path.extension() == ".jpg" || path.extension() == ".png") {
            const cv::Mat picture = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
            ASSERT_FALSE(picture.empty());
            EXPECT_LE(picture.cols, 375);
            EXPECT_LE(picture.rows, 667);
            ++pictures;
        } else {
            ASSERT_EQ(path.extension(), ".mp4");
            AVFormatContext* format = nullptr;
            ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
            ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
            EXPECT_NE(std::string(format->iformat->name).find("mp4"), std::string::npos) << format->iformat->name;
            ASSERT_EQ(format->nb_streams, 1u) << "one video stream, no sound";
            const AVCodecParameters* codec = format->streams[0]->codecpar;
            EXPECT_EQ(codec->codec_type, AVMEDIA_TYPE_VIDEO);
            EXPECT_EQ(codec->codec_id, AV_CODEC_ID_H264);
            EXPECT_LE(codec->width, 375);
            EXPECT_LE(codec->height, 667);
            EXPECT_GE(format->duration, AV_TIME_BASE);
            avformat_close_input(&format);
            ++clips;
        }
    }
    EXPECT_GE(pictures, 7u);
    EXPECT_GE(clips, 1u);
}

// A prefetch run over the shipped documents from the shipped media folder (the default server, a
// file URL) records all 25 documents, logs no document that cannot be found or prefetched, and
// keeps each medium byte for byte under Application Support.
TEST(QVShippedHelpDocumentsTests, APrefetchFromTheShippedFolderRecordsEveryDocument) {
    qvtest::TemporaryDirectory root("quarvel-shipped-help");
    pf::AppFolders::setRootOverride(root.path());
    QVSQLiteConnectionManager connections;
    auto storage = *QVSQLiteStorageManager::storageWithDatabase(
        (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections);
    auto& log = CapturingLogTarget::shared();
    auto prefetcher = std::make_shared<QVHelpRemoteResourcesPrefetcher>(nullptr, storage);
    bool done = false, success = false;
    std::optional<pf::Error> error;
    prefetcher->prefetchHelpResourcesForAllFeaturesWithCompletion([&](bool ok, const std::optional<pf::Error>& e) {
        done = true;
        success = ok;
        error = e;
    });
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return done; }, 120));
    EXPECT_TRUE(success) << (error ? error->debugDescription() : "");
    for (const auto& line : linesWith(log, "cannot be found")) ADD_FAILURE() << line;
    for (const auto& line : linesWith(log, "Could not prefetch")) ADD_FAILURE() << line;
    for (const auto& name : documentNames()) EXPECT_TRUE(prefetcher->didPrefetchHelpResourcesForHelpDocumentNamed(name)) << name;

    QVHelpRemoteResourcesProvider provider(QVHelpRemoteResourcesProvider::defaultServerURL(), storage);
    std::size_t copies = 0;
    for (const auto& name : documentNames()) {
        auto document = QVHelpDocument::helpDocumentNamed(name);
        ASSERT_TRUE(document.ok());
        for (const auto& resource : (*document)->allResourceFilenames()) {
            const auto copy =
                provider.provider().resourceLocalPathForKey(provider.remoteURLFromURL(*pf::Url::fromString(resource)));
            ASSERT_TRUE(copy) << resource;
            EXPECT_EQ(copy->parent_path(), pf::AppFolders::applicationSupportDirectory() / "Remote Resources" / "help");
            EXPECT_EQ(*pf::FileIO::read(*copy), *pf::FileIO::read(shippedMedia() / resource)) << resource;
            ++copies;
        }
    }
    EXPECT_GE(copies, 8u);
    pf::AppFolders::setRootOverride(std::nullopt);
}

}  // namespace QVShippedHelpDocumentsTests_
}  // namespace
