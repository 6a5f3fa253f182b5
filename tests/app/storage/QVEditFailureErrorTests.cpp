#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVError.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/storage/projects/QVProject.h"
#include "platform/foundation/AppFolders.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVEditFailureErrorTests_ {

class QVEditFailureErrorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        pf::AppFolders::setRootOverride(root.path());
    }
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    qvtest::TemporaryDirectory root{"quarvel-edit-failure"};
};

// An edit pushed on a full disk (a file-size limit stands in for it) fails, and the error the
// user is shown names the cause in the application's one domain instead of a bare kit domain and
// code ("The operation couldn't be completed").
TEST_F(QVEditFailureErrorTest, AFullDiskPushShowsItsCause) {
    auto project = QVProject::initWithSourceAsset(
        QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, "a.jpg")));
    auto texture = MVTexture::textureWithSize(cv::Size2d(128, 128), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    cv::Mat pixels(128, 128, CV_8UC4);
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(255));
    pixels.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
    texture->load(pixels);

    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 2048;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto pushed = project->pushEdit(texture, std::nullopt);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(pushed.ok());

    const pf::Error shown = qv_userFacingError(pushed.error(), QVErrorCodeSavingFailed);
    EXPECT_EQ(shown.domain(), QVErrorDomain);
    const std::string text = shown.localizedDescription();
    EXPECT_NE(text.find(std::strerror(EFBIG)), std::string::npos) << text;
    EXPECT_EQ(text.find("couldn't be completed"), std::string::npos) << text;
    // The original stays reachable for the logs.
    auto underlying = MVErrorFromValue(shown.userInfo()[QVUnderlyingErrorKey]);
    ASSERT_TRUE(underlying);
    EXPECT_EQ(*underlying, pushed.error());
}

// The cause is found along each way errors are nested: an underlying error, a list of them, a
// system error, an underlying error kept as text. An application error keeps its code.
TEST(QVUserFacingErrorTest, TheDeepestReadableCauseIsShown) {
    errno = ENOSPC;
    const pf::Error system = mv_errorWithSystemError();
    struct Case {
        const char* name;
        pf::Error error;
        std::string expected;
        long code;
    };
    const Case cases[] = {
        {"a kit error over a system error",
         mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, std::string("/d/1.image"), system),
         std::string(std::strerror(ENOSPC)) + " (/d/1.image)", QVErrorCodeSavingFailed},
        {"a list of them inside an application error",
         qv_errorWithCodeUnderlyingErrors(QVErrorCodeRemovalFailed,
                                          std::vector<pf::Error>{mv_errorWithCodeDescription(
                                              MVErrorCodeFileWriteFailed, std::string("Cannot write x"))}),
         "Cannot write x", QVErrorCodeRemovalFailed},
        {"an underlying error kept as text",
         pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed,
                   pf::Value(pf::Dictionary{{pf::Error::DescriptionKey, "The image file could not be loaded"},
                                            {QVUnderlyingErrorKey, "org.sqlite (13): disk is full"}})),
         "org.sqlite (13): disk is full", QVErrorCodeLoadingFailed},
        {"nothing readable at all", mv_errorWithCode(MVErrorCodeFileWriteFailed),
         mv_errorWithCode(MVErrorCodeFileWriteFailed).localizedDescription(), QVErrorCodeSavingFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pf::Error shown = qv_userFacingError(c.error, QVErrorCodeSavingFailed);
        EXPECT_EQ(shown.domain(), QVErrorDomain);
        EXPECT_EQ(shown.code(), c.code);
        EXPECT_EQ(shown.localizedDescription(), c.expected);
    }
}

}  // namespace QVEditFailureErrorTests_
}  // namespace
