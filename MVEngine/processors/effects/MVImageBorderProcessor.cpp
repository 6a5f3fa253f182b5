#include "MVEngine/processors/effects/MVImageBorderProcessor.h"

#include <exception>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVImageBorderFsh.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"

MVImageBorderProcessor::MVImageBorderProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                               const MVProgramFactory& factory)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVImageBorderFsh::source(), std::move(input),
                              {{MVImageBorderFsh::frontTexture(), defaultFrontTexture()},
                               {MVImageBorderFsh::backTexture(), defaultBackTexture()}},
                              std::move(output), factory) {
    setObjectForKeyedSubscript(pf::Value(aspectRatio()), MVImageBorderFsh::aspectRatio());
    resetInputModel();
}

double MVImageBorderProcessor::aspectRatio() const {
    const cv::Size2d size = inputSize();
    return size.width / size.height;
}

bool MVImageBorderProcessor::isValidTexture(const std::shared_ptr<MVTexture>& texture) {
    return texture && texture->size().width == texture->size().height;
}

std::shared_ptr<MVTexture> MVImageBorderProcessor::defaultBorderTexture() {
    auto texture = MVTexture::byteRedTextureWithSize({1, 1});
    texture->clearWithColor({0.5f, 0.5f, 0.5f, 0.5f});
    return texture;
}

void MVImageBorderProcessor::updateWithWidthAndSpread() {
    const double a = aspectRatio(), w = width(), s = spread();
    MVVector2 front, back;
    if (a < 1) {
        front = {static_cast<float>(w), static_cast<float>(a * w)};
        back = {static_cast<float>(w + s), static_cast<float>(a * (w + s))};
    } else {
        front = {static_cast<float>(w / a), static_cast<float>(w)};
        back = {static_cast<float>((w + s) / a), static_cast<float>(w + s)};
    }
    setObjectForKeyedSubscript(valueWithMVVector2(front), MVImageBorderFsh::frontWidth());
    setObjectForKeyedSubscript(valueWithMVVector2(back), MVImageBorderFsh::backWidth());
}

void MVImageBorderProcessor::storeTexture(std::shared_ptr<MVTexture>& field, std::shared_ptr<MVTexture> texture,
                                          const char* key, const char* condition, const char* message) {
    if (!texture) texture = defaultBorderTexture();
    if (!isValidTexture(texture))
        MVRaiseParameterAssertion(condition, __PRETTY_FUNCTION__, __FILE__, __LINE__, message);
    changeValue(key, [&] {
        field = texture;
        setAuxiliaryTexture(texture, key);
    });
}

void MVImageBorderProcessor::setFrontTexture(std::shared_ptr<MVTexture> texture) {
    storeTexture(frontTexture_, std::move(texture), MVImageBorderFsh::frontTexture(),
                 "[self isValidTexture:frontTexture]", "Front texture should be square.");
}

void MVImageBorderProcessor::setBackTexture(std::shared_ptr<MVTexture> texture) {
    storeTexture(backTexture_, std::move(texture), MVImageBorderFsh::backTexture(), "[self isValidTexture:backTexture]",
                 "Back texture should be square.");
}

bool MVImageBorderProcessor::isPlainResourceName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    return name.find('\0') == std::string::npos;
}

std::shared_ptr<MVTexture> MVImageBorderProcessor::borderTextureNamed(const std::string& name) {
    if (!isPlainResourceName(name)) {
        MVLogError("Border image name '%s' is not a plain resource name; the default tile is used", name.c_str());
        return defaultBorderTexture();
    }
    const auto bundle = MVEngineBundle();
    if (!bundle || !mv_pathForResource(*bundle, name)) {
        MVLogError("Border image '%s' cannot be found in the engine's resources; the default tile is used",
                   name.c_str());
        return defaultBorderTexture();
    }
    try {
        return MVTexture::textureWithImage(MVLoadMatFromBundle(*bundle, name));
    } catch (const std::exception& error) {
        MVLogError("Border image '%s' cannot be read (%s); the default tile is used", name.c_str(), error.what());
        return defaultBorderTexture();
    }
}
