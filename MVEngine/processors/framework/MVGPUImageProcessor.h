#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    // Runs the strategy from the start to its last pass, calling the block once per pass. No pass
    // samples the texture it draws into: a pass whose source is its target draws from a working
    // copy of it, and an auxiliary texture that a pass of the run draws into is sampled, for the
    // whole run, from a working copy taken before that texture is first drawn into. Working
    // copies are kept from run to run while their size and format fit.
    void processWithPlacement(const PlacementBlock& block);
    // The same where the passes draw only `targetRegion` of their targets (in target pixels): only
    // that part of a source that is its own target, grown by samplingMargin(), is copied. An empty
    // region says that no pass draws into its target (drawing elsewhere, on screen): nothing is
    // copied.
    void processWithPlacement(const PlacementBlock& block, const cv::Rect2d& targetRegion);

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
    // The drawer that draws a pass, asked for inside the pass: drawer() unless a subclass draws
    // with a program specialised to its parameters, which then takes drawer()'s state.
    virtual std::shared_ptr<MVTextureDrawer> drawingDrawer() { return drawer_; }
    void setStrategy(std::shared_ptr<MVProcessingStrategy> strategy) { strategy_ = std::move(strategy); }
    // How many texels around a drawn pixel the program samples from its source; negative when it
    // may sample anywhere, so that a partial pass copies its whole source.
    virtual int samplingMargin() const { return -1; }

private:
    struct RunGuard;
    void separateSourcesFromTarget(const std::shared_ptr<MVNextIterationPlacement>& placement,
                                   const std::optional<cv::Rect2d>& targetRegion, RunGuard& run);
    const std::shared_ptr<MVTexture>& workingCopy(const std::string& slot, const std::shared_ptr<MVTexture>& original);
    void runWithPlacement(const PlacementBlock& block, const std::optional<cv::Rect2d>& targetRegion);

    std::shared_ptr<MVTextureDrawer> drawer_;
    std::shared_ptr<MVProcessingStrategy> strategy_;
    UniformToTexture auxiliaryTextures_;
    // The working-texture pool: one copy per use (the source, each auxiliary name).
    std::map<std::string, std::shared_ptr<MVTexture>> workingTextures_;
    std::shared_ptr<MVTextureDrawer> regionCopier_;
};
