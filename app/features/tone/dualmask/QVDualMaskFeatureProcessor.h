#pragma once

#include <cmath>
#include <limits>
#include <memory>

#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "app/features/tone/dualmask/QVDualMaskFeatureProcessing.h"
#include "platform/runtime/ClassDescription.h"

// The behaviour the target, duo and tilt-shift processors share, written once over their engine
// processor `Inner` (an MVDualMaskEffectProcessor that takes input, mask and output).
//
// The mask geometry lives only in the engine processor; this class stores the mask type, hands
// Radial to Constant on unchanged and never hands on None: at None every processing call runs a
// passthrough copy instead, so turning None back into a real type needs nothing restored. The
// input model carries the mask first and in normalized form ("maskType", "normalizedCenter",
// "normalizedDiameter", "spread", "angle"), so stored steps, presets and projects do not depend on
// the photo's resolution; a stored model whose mask keys fail the checks of
// qv_validateDualMaskInputModel is refused with a logged error and changes nothing, so that the
// engine never sees a centre outside the photo or a value it asserts on.
//
// The concrete class makes `processor_` and `passthroughProcessor_` in its initialiser (through
// makeDualMaskProcessors), declares the keys in its describe() with describeDualMaskKeys, and ends
// its initialiser with resetInputModel().
template <class Inner>
class QVDualMaskFeatureProcessor : public QVFeatureProcessor<Inner>, public QVDualMaskFeatureProcessing {
public:
    const std::shared_ptr<MVPassthroughProcessor>& passthroughProcessor() const { return passthroughProcessor_; }

    QVDualMaskType maskType() const override { return maskType_; }
    void setMaskType(QVDualMaskType maskType) override {
        this->changeValue("maskType", [&] {
            maskType_ = maskType;
            if (maskType.value() != QVDualMaskTypeNone) this->processor()->setMaskType(maskType.value());
        });
    }
    QVDualMaskType defaultMaskType() const { return QVDualMaskType(QVDualMaskTypeNone); }

    MVVector2 center() const override { return this->processor()->center(); }
    void setCenter(MVVector2 center) override {
        this->changeValue("center", [&] { this->processor()->setCenter(center); });
    }
    MVVector2 normalizedCenter() const override {
        const MVVector2 c = center();
        const cv::Size2d size = this->processor()->inputSize();
        return {c.x / static_cast<float>(size.width), c.y / static_cast<float>(size.height)};
    }
    void setNormalizedCenter(MVVector2 normalized) override {
        this->changeValue("normalizedCenter", [&] {
            const cv::Size2d size = this->processor()->inputSize();
            this->processor()->setCenter(
                {normalized.x * static_cast<float>(size.width), normalized.y * static_cast<float>(size.height)});
        });
    }
    MVVector2 defaultNormalizedCenter() const {
        return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    }

    double diameter() const override { return this->processor()->diameter(); }
    void setDiameter(double diameter) override {
        this->changeValue("diameter", [&] { this->processor()->setDiameter(diameter); });
    }
    double normalizedDiameter() const override { return diameter() / shorterInputSide(); }
    void setNormalizedDiameter(double normalized) override {
        this->changeValue("normalizedDiameter",
                          [&] { this->processor()->setDiameter(normalized * shorterInputSide()); });
    }
    double defaultNormalizedDiameter() const { return 0.5; }

    double spread() const override { return this->processor()->spread(); }
    void setSpread(double spread) override {
        this->changeValue("spread", [&] {
            applySpread(spread);
            spreadIsSet_ = true;
        });
    }
    double minSpread() const override { return this->processor()->minSpread(); }
    double maxSpread() const override { return this->processor()->maxSpread(); }
    double defaultSpread() const override { return this->processor()->defaultSpread(); }
    // The was-set flag of the spread; the value itself is the engine's.
    bool spreadIsSet() const { return spreadIsSet_; }
    void setSpreadIsSet(bool isSet) {
        this->changeValue("__spreadSet", [&] { spreadIsSet_ = isSet; });
    }

    double angle() const override { return this->processor()->angle(); }
    void setAngle(double angle) override {
        this->changeValue("angle", [&] { this->processor()->setAngle(angle); });
    }
    double defaultAngle() const { return 0; }

    void process() override { runner().process(); }
    void processInRect(const cv::Rect2d& rect) override {
        if (isPassingThrough())
            passthroughProcessor_->processInRect(rect);
        else
            this->processor()->processInRect(rect);
    }
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override {
        if (isPassingThrough())
            passthroughProcessor_->processToFramebufferWithSize(size, outputRect);
        else
            this->processor()->processToFramebufferWithSize(size, outputRect);
    }

    // A model whose mask keys fail their checks is refused: logged, and nothing changes. The spread
    // is also held to this processor's range, which the engine would otherwise assert on.
    void setInputModel(const pf::Dictionary& model) override {
        auto valid = qv_validateDualMaskInputModel(model);
        if (valid)
            if (const pf::Value* spread = model.find(pf::Value("spread")))
                if (auto value = pf::Boxing<double>::unbox(*spread);
                    value && (*value < minSpread() || *value > maxSpread()))
                    valid = pf::Status(pf::Error("QVDualMask", 0,
                                                 MVStringWithFormat("The stored mask's spread %g lies outside [%g, %g]",
                                                                    *value, minSpread(), maxSpread())));
        if (!valid) {
            MVLogError("%s refused an input model: %s", this->className().c_str(),
                       valid.error().localizedDescription().c_str());
            return;
        }
        MVImageProcessor::setInputModel(model);
    }

    bool isPassingThrough() const { return maskType_.value() == QVDualMaskTypeNone; }

protected:
    void makeDualMaskProcessors(std::shared_ptr<Inner> inner, const std::shared_ptr<MVTexture>& input,
                                const std::shared_ptr<MVTexture>& output) {
        this->processor_ = std::move(inner);
        passthroughProcessor_ = std::make_shared<MVPassthroughProcessor>(input, output);
    }

    // What the spread setter gives the engine; the target also moves the colour range's fuzziness.
    virtual void applySpread(double spread) { this->processor()->setSpread(spread); }

    // The five mask keys by name, with their checks and defaults. With `normalizedFollowsContent`
    // observers of the normalized keys also hear changes of the content centre and diameter.
    template <class T>
    static void describeDualMaskKeys(pf::ClassDescription<T>& d, bool normalizedFollowsContent) {
        d.mark(kMVKeyGroupMark, "dualMask")
            .mark(kMVStoredKeyMark, "maskType")
            .field(
                "maskType", [](const T& o) { return o.maskType(); },
                [](T& o, const QVDualMaskType& v) { o.setMaskType(v); })
            .template validator<QVDualMaskType>("maskType",
                                                [](const T&, const QVDualMaskType& v) {
                                                    return v.name() ? pf::Status()
                                                                    : pf::Status(pf::Error(
                                                                          "QVDualMask", 0, "Unknown mask type"));
                                                })
            .property("defaultMaskType", [](const T& o) { return o.defaultMaskType(); })
            .field(
                "normalizedCenter", [](const T& o) { return o.normalizedCenter(); },
                [](T& o, const MVVector2& v) { o.setNormalizedCenter(v); })
            .template validator<MVVector2>("normalizedCenter",
                                           [](const T&, const MVVector2& v) {
                                               pf::Dictionary model;
                                               model.set(pf::Value("normalizedCenter"), valueWithMVVector2(v));
                                               return qv_validateDualMaskInputModel(model);
                                           })
            .property("defaultNormalizedCenter", [](const T& o) { return o.defaultNormalizedCenter(); })
            .mark(kMVStoredKeyMark, "normalizedCenter")
            .field(
                "normalizedDiameter", [](const T& o) { return o.normalizedDiameter(); },
                [](T& o, double v) { o.setNormalizedDiameter(v); })
            .template validator<double>("normalizedDiameter",
                                        [](const T&, const double& v) {
                                            pf::Dictionary model;
                                            model.set(pf::Value("normalizedDiameter"), pf::Value(v));
                                            return qv_validateDualMaskInputModel(model);
                                        })
            .property("defaultNormalizedDiameter", [](const T& o) { return o.defaultNormalizedDiameter(); })
            .mark(kMVStoredKeyMark, "normalizedDiameter")
            .field(
                "spread", [](const T& o) { return o.spread(); }, [](T& o, double v) { o.setSpread(v); })
            .template validator<double>("spread",
                                        [](const T& o, const double& v) {
                                            return ::pf::detail::boundsStatus(::pf::detail::boundsViolation<double>(
                                                v, o.minSpread(), o.maxSpread(), "spread >= self.minSpread",
                                                "spread <= self.maxSpread"));
                                        })
            .property(
                "__spreadSet", [](const T& o) { return o.spreadIsSet(); }, [](T& o, bool v) { o.setSpreadIsSet(v); })
            .property("minSpread", [](const T& o) { return o.minSpread(); })
            .property("maxSpread", [](const T& o) { return o.maxSpread(); })
            .property("defaultSpread", [](const T& o) { return o.defaultSpread(); })
            .mark(kMVStoredKeyMark, "spread")
            .field(
                "angle", [](const T& o) { return o.angle(); }, [](T& o, double v) { o.setAngle(v); })
            .template validator<double>("angle",
                                        [](const T&, const double& v) {
                                            return std::isfinite(v) ? pf::Status()
                                                                    : pf::Status(pf::Error("QVDualMask", 0,
                                                                                           "angle is not finite"));
                                        })
            .property("defaultAngle", [](const T& o) { return o.defaultAngle(); })
            .mark(kMVStoredKeyMark, "angle")
            .property(
                "center", [](const T& o) { return o.center(); }, [](T& o, const MVVector2& v) { o.setCenter(v); })
            .property(
                "diameter", [](const T& o) { return o.diameter(); }, [](T& o, double v) { o.setDiameter(v); });
        // The engine processor is changed only through this class, so a change of one form of the
        // centre or diameter is a change of the other.
        d.dependentKey("center", {"normalizedCenter"});
        d.dependentKey("diameter", {"normalizedDiameter"});
        if (normalizedFollowsContent) {
            d.dependentKey("normalizedCenter", {"center"});
            d.dependentKey("normalizedDiameter", {"diameter"});
        }
    }

private:
    MVImageProcessor& runner() {
        if (isPassingThrough()) return *passthroughProcessor_;
        return *this->processor();
    }
    double shorterInputSide() const {
        const cv::Size2d size = this->processor()->inputSize();
        return std::min(size.width, size.height);
    }

    QVDualMaskType maskType_{QVDualMaskTypeNone};
    bool spreadIsSet_ = false;
    std::shared_ptr<MVPassthroughProcessor> passthroughProcessor_;
};
