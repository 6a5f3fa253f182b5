#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "platform/runtime/ClassDescription.h"

// The brush values a brush control target shows on its sliders: size (the brush's scale),
// spacing, flow, hardness and sigma, each with its range and its default, read from one brush
// and set through the target. A target derives from QVBrushControlValues<itself> and gives it:
//
//   std::shared_ptr<MVBrush> controlledBrush() const
//       the brush whose values the controls show;
//   std::shared_ptr<MVRoundBrush> controlledRoundBrush() const
//   std::shared_ptr<MVEdgeAvoidingBrush> controlledEdgeAvoidingBrush() const
//       the same brush when it has hardness, or sigma; without one the value reads 0 in [0, 1],
//       default 0;
//   void setBrushControlValue(const char* key, double value)
//       sets the brush key ("scale", "spacing", "flow", "hardness" or "sigma") on the brushes the
//       control reaches.
//
// A target whose defaults come from elsewhere (its brush's initial model) declares its own
// defaultBrushHardness or defaultBrushSigma, which its class description then names.
template <class Target>
class QVBrushControlValues {
public:
    double brushSize() const { return target().controlledBrush()->scale(); }
    void setBrushSize(double value) { target().setBrushControlValue("scale", value); }
    double minBrushSize() const { return target().controlledBrush()->minScale(); }
    double maxBrushSize() const { return target().controlledBrush()->maxScale(); }
    double defaultBrushSize() const { return target().controlledBrush()->defaultScale(); }

    double brushSpacing() const { return target().controlledBrush()->spacing(); }
    void setBrushSpacing(double value) { target().setBrushControlValue("spacing", value); }
    double minBrushSpacing() const { return target().controlledBrush()->minSpacing(); }
    double maxBrushSpacing() const { return target().controlledBrush()->maxSpacing(); }
    double defaultBrushSpacing() const { return target().controlledBrush()->defaultSpacing(); }

    double brushFlow() const { return target().controlledBrush()->flow(); }
    void setBrushFlow(double value) { target().setBrushControlValue("flow", value); }
    double minBrushFlow() const { return target().controlledBrush()->minFlow(); }
    double maxBrushFlow() const { return target().controlledBrush()->maxFlow(); }
    double defaultBrushFlow() const { return target().controlledBrush()->defaultFlow(); }

    double brushHardness() const {
        auto round = target().controlledRoundBrush();
        return round ? round->hardness() : 0;
    }
    void setBrushHardness(double value) { target().setBrushControlValue("hardness", value); }
    double minBrushHardness() const {
        auto round = target().controlledRoundBrush();
        return round ? round->minHardness() : 0;
    }
    double maxBrushHardness() const {
        auto round = target().controlledRoundBrush();
        return round ? round->maxHardness() : 1;
    }
    double defaultBrushHardness() const {
        auto round = target().controlledRoundBrush();
        return round ? round->defaultHardness() : 0;
    }

    double brushSigma() const {
        auto edges = target().controlledEdgeAvoidingBrush();
        return edges ? edges->sigma() : 0;
    }
    void setBrushSigma(double value) { target().setBrushControlValue("sigma", value); }
    double minBrushSigma() const {
        auto edges = target().controlledEdgeAvoidingBrush();
        return edges ? edges->minSigma() : 0;
    }
    double maxBrushSigma() const {
        auto edges = target().controlledEdgeAvoidingBrush();
        return edges ? edges->maxSigma() : 1;
    }
    double defaultBrushSigma() const {
        auto edges = target().controlledEdgeAvoidingBrush();
        return edges ? edges->defaultSigma() : 0;
    }

    // Declares the five controls' keys on the target's class, in the order size, spacing, flow,
    // hardness, sigma: "<key>" (read and set), "min<Key>", "max<Key>" and "default<Key>", then
    // what more(d, key, capitalized) adds for the control, then "__<key>Set", the flag at the
    // control's index in the target's array `flags`.
    template <class Flags, class More>
    static void describeBrushControls(pf::ClassDescription<Target>& d, Flags Target::*flags, More&& more) {
        using Self = Target;
        struct Control {
            const char* key;
            double (Self::*get)() const;
            void (Self::*set)(double);
            double (Self::*min)() const;
            double (Self::*max)() const;
            double (Self::*defaultValue)() const;
        };
        static const Control controls[] = {
            {"brushSize", &Self::brushSize, &Self::setBrushSize, &Self::minBrushSize, &Self::maxBrushSize,
             &Self::defaultBrushSize},
            {"brushSpacing", &Self::brushSpacing, &Self::setBrushSpacing, &Self::minBrushSpacing,
             &Self::maxBrushSpacing, &Self::defaultBrushSpacing},
            {"brushFlow", &Self::brushFlow, &Self::setBrushFlow, &Self::minBrushFlow, &Self::maxBrushFlow,
             &Self::defaultBrushFlow},
            {"brushHardness", &Self::brushHardness, &Self::setBrushHardness, &Self::minBrushHardness,
             &Self::maxBrushHardness, &Self::defaultBrushHardness},
            {"brushSigma", &Self::brushSigma, &Self::setBrushSigma, &Self::minBrushSigma, &Self::maxBrushSigma,
             &Self::defaultBrushSigma},
        };
        for (std::size_t i = 0; i < std::size(controls); ++i) {
            const Control& control = controls[i];
            const std::string key = control.key;
            const std::string capitalized = std::string(1, char(key[0] - 'a' + 'A')) + key.substr(1);
            d.property(key, [get = control.get](const Self& s) { return (s.*get)(); },
                       [set = control.set](Self& s, double value) { (s.*set)(value); });
            d.property("min" + capitalized, [get = control.min](const Self& s) { return (s.*get)(); });
            d.property("max" + capitalized, [get = control.max](const Self& s) { return (s.*get)(); });
            d.property("default" + capitalized, [get = control.defaultValue](const Self& s) { return (s.*get)(); });
            more(d, key, capitalized);
            d.property("__" + key + "Set", [flags, i](const Self& s) { return bool((s.*flags)[i]); },
                       [flags, i](Self& s, bool set) { (s.*flags)[i] = set; });
        }
    }

protected:
    QVBrushControlValues() = default;
    ~QVBrushControlValues() = default;

private:
    const Target& target() const { return static_cast<const Target&>(*this); }
    Target& target() { return static_cast<Target&>(*this); }
};
