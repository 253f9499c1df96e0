// rtshot_drivers_test.cpp -- the same picture from drivers that offer less: OpenGL that
// says it is 2.0 or 1.1, and textures whose sides must be powers of two, each a Mesa told to
// behave so, against the picture of the driver as it is
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/tools/shot.h"

namespace {

struct DriverCase {
    const char* variable;
    const char* value;
    const char* window;
    const char* draw;  // --draw, or empty for the path rtshot chooses
};

void PrintTo(const DriverCase& c, std::ostream* out)
{
    *out << c.variable << "=" << c.value << " in " << c.window << " "
         << (*c.draw ? c.draw : "automatic");
}

class RtshotDrivers : public ToolFolder, public ::testing::WithParamInterface<DriverCase> {};

// The frame's PNG as rtshot writes it with the variables set, and what it said.
ToolRun shoot(const std::string& folder, const DriverCase& c, const std::string& png,
              const std::vector<std::pair<std::string, std::string>>& environment)
{
    std::vector<std::string> arguments = {"--scene", "spheres", "--tick", "4321", "--overlays",
                                          "points", "--window", c.window, "--png", png};
    if (*c.draw) {
        arguments.push_back("--draw");
        arguments.push_back(c.draw);
    }
    return runTool(rtshotPath(), arguments, folder, environment);
}

TEST_P(RtshotDrivers, DrawTheSameBytesAsTheFullDriver)
{
    const DriverCase& c = GetParam();
    const std::string expected = scratch.path + "/expected.png";
    const std::string drawn = scratch.path + "/drawn.png";
    ToolRun full = shoot(scratch.path, c, expected, {});
    ASSERT_EQ(full.exitStatus, 0) << full.err;
    ToolRun less = shoot(scratch.path, c, drawn, {{c.variable, c.value}});
    ASSERT_EQ(less.exitStatus, 0) << less.err;
    EXPECT_EQ(less.err, "");
    const std::string want = readText(expected);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(readText(drawn) == want) << "the picture differs from the full driver's";
}

// Windows whose sides are powers of two and windows whose sides are not; the image path
// asked for, the mesh path asked for, and the one rtshot chooses (the image here).
const DriverCase driverCases[] = {
    {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_non_power_of_two", "640x480", ""},
    {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_non_power_of_two", "333x250", "image"},
    {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_non_power_of_two", "512x512", "image"},
    {"MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_non_power_of_two", "1025x769", "mesh"},
    {"MESA_GL_VERSION_OVERRIDE", "2.0", "640x480", ""},
    {"MESA_GL_VERSION_OVERRIDE", "1.1", "800x600", ""},
    {"MESA_GL_VERSION_OVERRIDE", "1.1", "333x250", "mesh"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtshotDrivers, ::testing::ValuesIn(driverCases));

}  // namespace
