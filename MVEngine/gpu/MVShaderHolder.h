#pragma once

#include <cstddef>
#include <string>

#include "MVEngine/gpu/MVShaderStorage.h"

// Applies a macro to every argument (up to a few hundred).
#define MV_PARENS ()
#define MV_EXPAND(...) MV_EXPAND4(MV_EXPAND4(MV_EXPAND4(MV_EXPAND4(__VA_ARGS__))))
#define MV_EXPAND4(...) MV_EXPAND3(MV_EXPAND3(MV_EXPAND3(MV_EXPAND3(__VA_ARGS__))))
#define MV_EXPAND3(...) MV_EXPAND2(MV_EXPAND2(MV_EXPAND2(MV_EXPAND2(__VA_ARGS__))))
#define MV_EXPAND2(...) MV_EXPAND1(MV_EXPAND1(MV_EXPAND1(MV_EXPAND1(__VA_ARGS__))))
#define MV_EXPAND1(...) __VA_ARGS__
#define MV_FOR_EACH(macro, ...) __VA_OPT__(MV_EXPAND(MV_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define MV_FOR_EACH_HELPER(macro, first, ...) macro(first) __VA_OPT__(MV_FOR_EACH_AGAIN MV_PARENS(macro, __VA_ARGS__))
#define MV_FOR_EACH_AGAIN() MV_FOR_EACH_HELPER

#define MV_SHADER_VARIABLE_NAME(variable) \
    static const char* variable() {       \
        return #variable;                 \
    }

// A shader holder: the class of one vertex ("…Vsh") or fragment ("…Fsh") shader, whose source()
// is the text of MVEngine/shaders/<Name>.glsl and which names the shader's uniforms and
// attributes that its users address. One line per shader:
//
//   MV_SHADER_HOLDER(MVPassthroughShaderFsh, sourceTexture);
#define MV_SHADER_HOLDER(Name, ...)                                                                                 \
    extern const unsigned char k##Name##Buffer[];                                                                   \
    extern const std::size_t k##Name##Length;                                                                       \
    class Name {                                                                                                    \
    public:                                                                                                         \
        Name() = delete;                                                                                            \
        static std::string source() { return MVShaderStorage::shaderWithBuffer(k##Name##Buffer, k##Name##Length); } \
        MV_FOR_EACH(MV_SHADER_VARIABLE_NAME, __VA_ARGS__)                                                           \
    }

// A GLSL library: functions shared by several shaders (blend modes, colour conversions), in
// MVEngine/shaders/<Name>.glsl. GLSL ES has no include, so a shader that uses a library is declared
// with MV_SHADER_HOLDER_WITH_LIBRARY and its source() is its own text with the library's inserted
// after its leading directive lines (#version, #extension, #define, #pragma), which must come
// first. One line per library:
//
//   MV_SHADER_LIBRARY(MVBlendModeShaderLibrary);
#define MV_SHADER_LIBRARY(Name)                                                                                     \
    extern const unsigned char k##Name##Buffer[];                                                                   \
    extern const std::size_t k##Name##Length;                                                                       \
    class Name {                                                                                                    \
    public:                                                                                                         \
        Name() = delete;                                                                                            \
        static std::string source() { return MVShaderStorage::shaderWithBuffer(k##Name##Buffer, k##Name##Length); } \
    }

// Several libraries as one, their texts in the order given, for a shader that uses more than one:
//
//   using MVDuoShaderLibraries = MVShaderLibraries<MVBlendModeShaderLibrary, MVDualMaskShapeShaderLibrary>;
template <class... Libraries>
struct MVShaderLibraries {
    MVShaderLibraries() = delete;
    static std::string source() {
        std::string text;
        ((text += Libraries::source(), text += '\n'), ...);
        return text;
    }
};

// A shader holder whose source has the library's text inserted:
//
//   MV_SHADER_HOLDER_WITH_LIBRARY(MVMixerFsh, MVBlendModeShaderLibrary, sourceTexture, blendMode);
#define MV_SHADER_HOLDER_WITH_LIBRARY(Name, Library, ...)                                                \
    extern const unsigned char k##Name##Buffer[];                                                        \
    extern const std::size_t k##Name##Length;                                                            \
    class Name {                                                                                         \
    public:                                                                                              \
        Name() = delete;                                                                                 \
        static std::string source() {                                                                    \
            return MVShaderStorage::sourceWithLibrary(                                                   \
                MVShaderStorage::shaderWithBuffer(k##Name##Buffer, k##Name##Length), Library::source()); \
        }                                                                                                \
        MV_FOR_EACH(MV_SHADER_VARIABLE_NAME, __VA_ARGS__)                                                \
    }
