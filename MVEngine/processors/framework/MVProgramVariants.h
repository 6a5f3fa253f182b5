#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MVProgram;
class MVTexture;
class MVProgramFactory;
class MVQuadDrawer;
class MVRectDrawer;
class MVTextureDrawer;

// The programs of one pair of sources specialised by preprocessor defines, so that a stage whose
// parameters sit at their identity is compiled out instead of costing texture fetches per pixel.
// Each variant draws with a rect drawer of its own, which takes the primary drawer's textures,
// uniform values and render state before each draw: the primary drawer stays the one place where
// the owner's uniforms and textures are set and read. At most kCapacity variants are kept, the
// least recently used dropped first; their linked programs belong to the share group's program
// cache, which deletes them in their group.
class MVProgramVariants {
public:
    static constexpr std::size_t kCapacity = 6;

    MVProgramVariants(std::string vertexSource, std::string fragmentSource, std::shared_ptr<MVProgramFactory> factory);
    ~MVProgramVariants();
    MVProgramVariants(const MVProgramVariants&) = delete;
    MVProgramVariants& operator=(const MVProgramVariants&) = delete;

    // The drawer of the variant with the defines (names, each compiled as "#define <name>"), made
    // on first use, with the primary drawer's current state. Needs a current context.
    const std::shared_ptr<MVRectDrawer>& drawerWithDefines(const std::vector<std::string>& defines,
                                                           const MVRectDrawer& primary);
    // The same for an owner that draws with a quad drawer: the variant is a quad drawer too.
    const std::shared_ptr<MVQuadDrawer>& quadDrawerWithDefines(const std::vector<std::string>& defines,
                                                               const MVQuadDrawer& primary);
    // The fragment source of the variant: the defines after the source's leading directive lines.
    static std::string fragmentSourceWithDefines(const std::string& source, const std::vector<std::string>& defines);

    std::size_t count() const { return variants_.size() + quadVariants_.size(); }

private:
    static void adoptState(MVTextureDrawer& variant, const MVProgram& variantProgram,
                           const std::map<std::string, std::shared_ptr<MVTexture>>& primaryTextures,
                           const MVProgram& primaryProgram, const MVTextureDrawer& primary);
    static std::string keyOfDefines(const std::vector<std::string>& defines);

    std::string vertexSource_;
    std::string fragmentSource_;
    std::shared_ptr<MVProgramFactory> factory_;
    // Most recently used first.
    std::list<std::pair<std::string, std::shared_ptr<MVRectDrawer>>> variants_;
    std::list<std::pair<std::string, std::shared_ptr<MVQuadDrawer>>> quadVariants_;
};
