#pragma once

#include <functional>
#include <memory>
#include <string>

#include "MVEngine/drawers/MVTextureDrawer.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"

class MVNextIterationPlacement;
class MVProcessingStrategy;
class MVProgramFactory;

// An image processor that draws its output on the GPU: a processing strategy names the passes
// (source texture and target framebuffer of each) and the processor draws every pass with its
// texture drawer, whose program's uniforms are the processor's uniforms. Input and output
// textures belong to the caller; the drawer, the strategy and what they make belong to the
// processor. Used on the thread whose GL context is current.
class MVGPUImageProcessor : public MVImageProcessor {
    PF_CLASS(MVGPUImageProcessor, MVImageProcessor)

public:
    using UniformToTexture = MVTextureDrawer::UniformToTexture;
    using PlacementBlock = std::function<void(const std::shared_ptr<MVNextIterationPlacement>& placement)>;

    // Every auxiliary texture is handed to the drawer under its uniform name.
    MVGPUImageProcessor(std::shared_ptr<MVTextureDrawer> drawer, std::shared_ptr<MVProcessingStrategy> strategy,
                        const UniformToTexture& auxiliaryTextures = {});

    // preprocess(), then every pass of the strategy: the drawer's source texture becomes the
    // pass's source and drawWithPlacement() draws it.
    void process() override;
    // One pass: by default the whole source scaled onto the whole target.
    virtual void drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement);
    // Runs the strategy from the start to its last pass, calling the block once per pass.
    void processWithPlacement(const PlacementBlock& block);

    const std::shared_ptr<MVTextureDrawer>& drawer() const { return drawer_; }
    const std::shared_ptr<MVProcessingStrategy>& strategy() const { return strategy_; }

    // processor[name] = value: a uniform of the drawer's program, set on the GPU program at once.
    void setObjectForKeyedSubscript(const pf::Value& value, const std::string& name);
    pf::Value objectForKeyedSubscript(const std::string& name) const;

    const UniformToTexture& auxiliaryTextures() const { return auxiliaryTextures_; }
    // Hands every entry to the drawer; names missing from the new dictionary stay on the drawer.
    void setAuxiliaryTextures(const UniformToTexture& textures);
    void setAuxiliaryTexture(const std::shared_ptr<MVTexture>& texture, const std::string& name);

    // The factory subclasses build their programs with: one shared basic factory. A subclass that
    // needs another declares its own programFactory() and hands it to its base's constructor.
    static const std::shared_ptr<MVProgramFactory>& programFactory();

protected:
    void setDrawer(std::shared_ptr<MVTextureDrawer> drawer) { drawer_ = std::move(drawer); }
    void setStrategy(std::shared_ptr<MVProcessingStrategy> strategy) { strategy_ = std::move(strategy); }

private:
    std::shared_ptr<MVTextureDrawer> drawer_;
    std::shared_ptr<MVProcessingStrategy> strategy_;
    UniformToTexture auxiliaryTextures_;
};
