#include "app/features/compose/QVCollageGridModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/support/TestSupport.h"

namespace {
namespace collage_grid_tests {

// A feature model holding a grid, as the collage's grid wrapper does.
class GridHolder : public pf::Model {
    PF_CLASS(GridHolder, pf::Model)
public:
    PF_PROPERTY(std::shared_ptr<QVCollageGridModel>, gridModel, GridModel)
};

class QVCollageGridModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        MVTransformers::registerTransformers();
        pf::registerClasses<QVQuad, QVCollageGridModel, GridHolder>();
    }
};

// Runs Python on a script with one file argument and returns what it printed.
std::string runPython(const std::string& script, const std::filesystem::path& file) {
    qvtest::TemporaryDirectory folder;
    const auto scriptPath = folder.path() / "script.py";
    std::ofstream(scriptPath) << script;
    const std::string command = "python3 '" + scriptPath.string() + "' '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    ::pclose(pipe);
    return out;
}

void expectCorners(const MVQuad& quad, const MVQuadCorners& expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.corners()[i].x, expected[i].x, 1e-9) << "v" << i;
        EXPECT_NEAR(quad.corners()[i].y, expected[i].y, 1e-9) << "v" << i;
    }
}

// The default grid, the left and right halves, at 1000 pixels and with no or one quarter turn;
// four more turns give the same cells, and every call makes new quads.
TEST_F(QVCollageGridModelTest, TheDefaultHalvesAtTheCollagesSizeAndOrientation) {
    QVCollageGridModel grid;
    EXPECT_FALSE(grid.internalQuads());
    struct Case {
        std::uint64_t rotations;
        MVQuadCorners first, second;
    };
    const Case cases[] = {
        {0, {{{0, 0}, {500, 0}, {500, 1000}, {0, 1000}}}, {{{500, 0}, {1000, 0}, {1000, 1000}, {500, 1000}}}},
        {1, {{{1000, 0}, {1000, 500}, {0, 500}, {0, 0}}}, {{{1000, 500}, {1000, 1000}, {0, 1000}, {0, 500}}}},
        {2, {{{1000, 1000}, {500, 1000}, {500, 0}, {1000, 0}}}, {{{500, 1000}, {0, 1000}, {0, 0}, {500, 0}}}},
        {5, {{{1000, 0}, {1000, 500}, {0, 500}, {0, 0}}}, {{{1000, 500}, {1000, 1000}, {0, 1000}, {0, 500}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotations);
        const auto quads = grid.containingQuadsWithCollageDimension(1000, c.rotations);
        ASSERT_EQ(quads.size(), 2u);
        expectCorners(*quads[0], c.first);
        expectCorners(*quads[1], c.second);
    }
    const auto once = grid.containingQuadsWithCollageDimension(1000, 0);
    const auto again = grid.containingQuadsWithCollageDimension(1000, 0);
    EXPECT_NE(once[0], again[0]);
    EXPECT_TRUE(once[0]->isEqual(*again[0]));
}

// A grid written by Python's json module reads into its cells in order; written back, Python
// finds only "internalQuads" with the corners as "(%g, %g)" texts.
TEST_F(QVCollageGridModelTest, GridsReadAndWriteAsPythonsJson) {
    qvtest::TemporaryDirectory folder;
    const auto written = folder.path() / "python.json";
    runPython(R"PY(
import json, sys
cells = [{"v0": "(0, 0)", "v1": "(1, 0)", "v2": "(1, 0.5)", "v3": "(0, 0.5)"},
         {"v0": "(0, 0.5)", "v1": "(1, 0.5)", "v2": "(1, 1)", "v3": "(0, 1)"},
         {"v0": "no vector", "v1": "(0.25, 0.1)", "v2": "(0.3, 0.35)", "v3": "(0.05, 0.3)"}]
json.dump({"internalQuads": cells, "unknown": 1}, open(sys.argv[1], "w"))
)PY",
              written);
    auto json = pf::Json::readFile(written);
    ASSERT_TRUE(json) << json.error().debugDescription();
    auto grid = pf::JsonModelAdapter::modelFromJson<QVCollageGridModel>(*json);
    ASSERT_TRUE(grid) << grid.error().debugDescription();
    const auto& cells = (*grid)->normalizedContainingQuads();
    ASSERT_EQ(cells.size(), 3u);
    expectCorners(*cells[0], {{{0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}}});
    expectCorners(*cells[1], {{{0, 0.5}, {1, 0.5}, {1, 1}, {0, 1}}});
    // A corner text of another form reads as (0, 0); the cell need not be a rectangle.
    expectCorners(*cells[2], {{{0, 0}, {0.25f, 0.1f}, {0.3f, 0.35f}, {0.05f, 0.3f}}});
    const auto quads = (*grid)->containingQuadsWithCollageDimension(800, 0);
    expectCorners(*quads[1], {{{0, 400}, {800, 400}, {800, 800}, {0, 800}}});

    auto out = pf::JsonModelAdapter::jsonFromModel(**grid);
    ASSERT_TRUE(out) << out.error().debugDescription();
    const auto back = folder.path() / "quarvel.json";
    ASSERT_TRUE(pf::Json::writeFile(*out, back));
    const std::string seen = runPython(R"PY(
import json, sys
d = json.load(open(sys.argv[1]))
print(sorted(d.keys()))
for q in d["internalQuads"]:
    print(q["v0"], q["v1"], q["v2"], q["v3"], sep="|")
)PY",
                                       back);
    EXPECT_EQ(seen,
              "['internalQuads']\n"
              "(0, 0)|(1, 0)|(1, 0.5)|(0, 0.5)\n"
              "(0, 0.5)|(1, 0.5)|(1, 1)|(0, 1)\n"
              "(0, 0)|(0.25, 0.1)|(0.3, 0.35)|(0.05, 0.3)\n");
}

// Without cells, or without the key, a grid read from JSON has no cells (not the default halves).
TEST_F(QVCollageGridModelTest, AGridWithoutCellsHasNone) {
    for (const char* text : {R"J({"internalQuads": []})J", "{}"}) {
        SCOPED_TRACE(text);
        auto grid = pf::JsonModelAdapter::modelFromJson<QVCollageGridModel>(*pf::Json::parse(text));
        ASSERT_TRUE(grid) << grid.error().debugDescription();
        EXPECT_TRUE((*grid)->normalizedContainingQuads().empty());
        EXPECT_TRUE((*grid)->containingQuadsWithCollageDimension(1000, 1).empty());
    }
}

// A cell with a missing or null corner, or one folded into a bow tie, fails the read with an error
// naming the cell, and a model holding such a grid fails with it.
TEST_F(QVCollageGridModelTest, ACellWithoutACornerOrFoldedIsAReadError) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"J({"internalQuads": [{"v0": "(0, 0)", "v1": "(1, 0)", "v2": "(1, 1)", "v3": "(0, 1)"},
                               {"v0": "(0, 0)", "v1": "(1, 0)", "v3": "(0, 1)"}]})J",
         "cell 1 has no corner v2"},
        {R"J({"internalQuads": [{"v0": "(nan, nan)", "v1": "(1, 0)", "v2": "(1, 1)", "v3": "(0, 1)"}]})J",
         "cell 0 has no corner v0"},
        {R"J({"internalQuads": [{"v0": "(0, 0)", "v1": "(1, 0)", "v2": "(1, 1)", "v3": "(0, 1)"},
                               {"v0": "(0, 0)", "v1": "(1, 1)", "v2": "(1, 0)", "v3": "(0, 1)"}]})J",
         "cell 1 crosses itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto json = pf::Json::parse(c.json);
        ASSERT_TRUE(json);
        auto grid = pf::JsonModelAdapter::modelFromJson<QVCollageGridModel>(*json);
        ASSERT_FALSE(grid);
        EXPECT_NE(grid.error().userInfo()[QVInternalErrorMessageKey].string().find(c.message), std::string::npos)
            << grid.error().debugDescription();

        auto holder = pf::JsonModelAdapter::modelFromJson<GridHolder>(pf::Value(pf::Dictionary{{"gridModel", *json}}));
        ASSERT_FALSE(holder);
        EXPECT_NE(holder.error().debugDescription().find("gridModel"), std::string::npos) << holder.error().debugDescription();
    }
}

}  // namespace collage_grid_tests
}  // namespace
