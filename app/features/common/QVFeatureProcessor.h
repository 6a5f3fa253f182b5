#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "app/feature/screen/QVOutputOnlyProcessing.h"

class MVTexture;

// How the filter and tone features render under the user's mask.
//
// A feature's processor (QV<Feature>Processor) owns one engine effect processor and forwards the
// three processing calls to it; its input model is what the screen's items, presets, undo and
// stored projects read and write. The engine effect knows nothing of the mask: a small subclass
// of it (QV<Feature>InternalProcessor, declared in one line with
// QV_FEATURE_INTERNAL_PROCESSOR) builds its programs through a masking program factory of its
// own class, so that every fragment the effect writes is mixed with the unprocessed input by the
// mask's red channel (0 keeps the input, 1 gives the full effect). The masking costs no pass of
// its own: it is folded into the effect's fragment program.
//
// Colours stay premultiplied: the mix of two premultiplied colours by one weight is the
// premultiplied mix.

// The names under which a masked processor's auxiliary textures are bound: the painted mask, and
// the unprocessed input for effects whose shader does not keep the input colour in a variable.
inline constexpr const char* kQVMaskTextureName = kMVMaskableProgramMaskUniformName;
inline constexpr const char* kQVInputTextureName = kMVMaskableProgramInputUniformName;

// A 1×1 one-channel byte texture at full strength: the mask of a processor made for preset
// thumbnails, sampled across the whole image. Needs a current GL context.
std::shared_ptr<MVTexture> qv_fullStrengthMaskTexture();

// The engine processor `Engine` made through `factory`, with the mask bound under "_mask" and,
// when the factory mixes with the sampled input rather than a shader variable, the input under
// "_input". `Engine` takes (input, output, factory) in its initialiser.
template <class Engine>
class QVMaskedEngineProcessor : public Engine {
public:
    QVMaskedEngineProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                            std::shared_ptr<MVTexture> output, const MVMaskableProgramFactory& factory)
        : Engine(input, std::move(output), factory) {
        this->setAuxiliaryTexture(mask, kQVMaskTextureName);
        if (!factory.inputColorVariableName()) this->setAuxiliaryTexture(input, kQVInputTextureName);
    }
};

// Declares the internal processor `Name` of a feature over the engine processor `Engine`. Its
// class-level programFactory() is one masking factory for the class, made on first use (a
// function-local static, so the first use from any thread is safe) and kept for the process;
// `inputColorVariable` is the shader variable holding the input colour ("color"), or std::nullopt
// for the kind that samples "_input".
#define QV_FEATURE_INTERNAL_PROCESSOR(Name, Engine, inputColorVariable)                                            \
    class Name : public QVMaskedEngineProcessor<Engine> {                                                          \
        PF_CLASS(Name, Engine)                                                                                     \
    public:                                                                                                        \
        static const std::shared_ptr<MVMaskableProgramFactory>& programFactory() {                                 \
            static const auto factory =                                                                            \
                std::make_shared<MVMaskableProgramFactory>(std::optional<std::string>(inputColorVariable));        \
            return factory;                                                                                        \
        }                                                                                                          \
        Name(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output) \
            : QVMaskedEngineProcessor<Engine>(std::move(input), std::move(mask), std::move(output),                \
                                              *programFactory()) {}                                                \
    }

// The base of a feature processor rendering through `Internal`: it holds the internal processor
// and forwards the three processing calls to it unchanged, so the feature's output is the
// internal processor's output texture (and those calls only draw). The concrete class makes `processor_` in its initialiser
// and ends it with resetInputModel(), so that every key passes through its setter once and the
// engine starts from the feature's own defaults.
//
// The concrete class names this base in its PF_CLASS through an alias (the macro takes no
// template arguments); by name it is an MVImageProcessor.
template <class Internal>
class QVFeatureProcessor : public MVImageProcessor,
                           public MVPartialProcessing,
                           public MVScreenProcessing,
                           public QVOutputOnlyProcessing {
public:
    // The engine processor's type, whose keys QV_FORWARDED_BOUNDED_PROPERTY forwards.
    using ForwardedProcessor = Internal;
    const std::shared_ptr<Internal>& processor() const { return processor_; }

    void process() override { processor_->process(); }
    void processInRect(const cv::Rect2d& rect) override { processor_->processInRect(rect); }
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override {
        processor_->processToFramebufferWithSize(size, outputRect);
    }
    bool screenPassNeedsPreparation(cv::Size2d size, const cv::Rect2d& outputRect) const override {
        return processor_->screenPassNeedsPreparation(size, outputRect);
    }
    void prepareScreenPass(cv::Size2d size, const cv::Rect2d& outputRect) override {
        processor_->prepareScreenPass(size, outputRect);
    }

protected:
    std::shared_ptr<Internal> processor_;
};

// A bounded input-model key held by the engine processor, named by the key alone: its type, range
// and default are the engine's declaration's. min<Name>, max<Name>, default<Name>, the getter and
// the setter all pass to the same-named members of processor(), so range checks, defaults and
// storage are the engine's (a failed check raises the engine's assertion and changes nothing). By
// name the key is range-checked against the engine's bounds, as the keys of PF_BOUNDED_PROPERTY
// are, so stored presets are checked before any setter sees them. The class names its engine
// processor's type ForwardedProcessor (QVFeatureProcessor does).
#define QV_FORWARDED_BOUNDED_PROPERTY(name, Name)                                                                  \
public:                                                                                                            \
    using pfForwarded_##name = std::remove_cvref_t<decltype(std::declval<const ForwardedProcessor&>().name())>;    \
    virtual pfForwarded_##name min##Name() const {                                                                 \
        return processor()->min##Name();                                                                           \
    }                                                                                                              \
    virtual pfForwarded_##name max##Name() const {                                                                 \
        return processor()->max##Name();                                                                           \
    }                                                                                                              \
    virtual pfForwarded_##name default##Name() const {                                                             \
        return processor()->default##Name();                                                                       \
    }                                                                                                              \
    pfForwarded_##name name() const {                                                                              \
        return processor()->name();                                                                                \
    }                                                                                                              \
    virtual void set##Name(pfForwarded_##name value) {                                                             \
        changeValue(#name, [&] { processor()->set##Name(value); });                                                \
    }                                                                                                              \
                                                                                                                   \
private:                                                                                                           \
    PF_DETAIL_MEMBER(name) {                                                                                       \
        using Type = pfForwarded_##name;                                                                           \
        d.field(#name, &pfSelf::name, &pfSelf::set##Name)                                                          \
            .template validator<Type>(                                                                             \
                #name,                                                                                             \
                [](const pfSelf& o, const Type& v) {                                                               \
                    return ::pf::detail::boundsStatus(::pf::detail::boundsViolation<Type>(                         \
                        v, o.min##Name(), o.max##Name(), #name " >= self.min" #Name, #name " <= self.max" #Name)); \
                })                                                                                                 \
            .property("min" #Name, &pfSelf::min##Name)                                                             \
            .property("max" #Name, &pfSelf::max##Name)                                                             \
            .property("default" #Name, &pfSelf::default##Name)                                                     \
            .mark("bounded", #name);                                                                               \
    }                                                                                                              \
                                                                                                                   \
public:
