#include "MVEngine/processors/framework/MVGPUImageProcessor.h"

#include "MVEngine/gpu/MVBasicProgramFactory.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVEngine/processors/framework/MVProcessingStrategy.h"
#include "MVKit/MVAssert.h"

MVGPUImageProcessor::MVGPUImageProcessor(std::shared_ptr<MVTextureDrawer> drawer,
                                         std::shared_ptr<MVProcessingStrategy> strategy,
                                         const UniformToTexture& auxiliaryTextures)
    : drawer_(std::move(drawer)), strategy_(std::move(strategy)) {
    MVParameterAssert(drawer_);
    MVParameterAssert(strategy_);
    setAuxiliaryTextures(auxiliaryTextures);
}

void MVGPUImageProcessor::process() {
    preprocess();
    processWithPlacement([this](const std::shared_ptr<MVNextIterationPlacement>& placement) {
        drawer_->setSourceTexture(placement->sourceTexture());
        drawWithPlacement(placement);
    });
}

void MVGPUImageProcessor::drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) {
    cv::Size2d sourceSize = placement->sourceTexture()->size();
    cv::Size2d targetSize = placement->targetFbo()->size();
    drawer_->drawRect(cv::Rect2d(cv::Point2d(), targetSize), placement->targetFbo(),
                      cv::Rect2d(cv::Point2d(), sourceSize));
}

void MVGPUImageProcessor::processWithPlacement(const PlacementBlock& block) {
    // The strategy is read anew at every step: a pass may replace it.
    strategy_->processingWillBegin();
    while (strategy_->hasMoreIterations()) {
        std::shared_ptr<MVNextIterationPlacement> placement = strategy_->iterationStarted();
        block(placement);
        strategy_->iterationEnded();
    }
}

void MVGPUImageProcessor::setObjectForKeyedSubscript(const pf::Value& value, const std::string& name) {
    drawer_->setUniform(name, value);
}

pf::Value MVGPUImageProcessor::objectForKeyedSubscript(const std::string& name) const {
    return drawer_->uniformForName(name);
}

void MVGPUImageProcessor::setAuxiliaryTextures(const UniformToTexture& textures) {
    auxiliaryTextures_ = textures;
    for (const auto& [name, texture] : textures) drawer_->setAuxiliaryTexture(texture, name);
}

void MVGPUImageProcessor::setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name) {
    auxiliaryTextures_[name] = texture;
    drawer_->setAuxiliaryTexture(texture, name);
}

const std::shared_ptr<MVProgramFactory>& MVGPUImageProcessor::programFactory() {
    static const std::shared_ptr<MVProgramFactory> factory = std::make_shared<MVBasicProgramFactory>();
    return factory;
}
