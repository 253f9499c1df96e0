// vec3_test.cpp -- vector arithmetic: normalisation edge cases, orientation, aliasing
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "trace/vec3.h"

namespace {

// Each component may differ by four units in the last place, and +0 and -0 count as equal, which
// the cross products below need. A NaN equals nothing, so the NaN test cannot use this helper.
void expectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(Vec3, NormaliseMakesUnitLengthAndReturnsTheOldLength)
{
    Vec3 v = {3.0f, 0.0f, 4.0f};
    EXPECT_FLOAT_EQ(normalise(v), 5.0f);
    expectVec(v, 0.6f, 0.0f, 0.8f);

    // The squared length is 53.25, so the returned length is about 7.297; squaring it enlarges the
    // rounding error, hence the wider tolerance.
    Vec3 w = {-2.0f, 7.0f, 0.5f};
    float length = normalise(w);
    EXPECT_NEAR(dot(w, w), 1.0f, 1e-6f);
    EXPECT_NEAR(length * length, 4.0f + 49.0f + 0.25f, 1e-4f);
}

TEST(Vec3, NormaliseLeavesZeroAndNotANumberAlone)
{
    Vec3 zero = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(normalise(zero), 0.0f);
    expectVec(zero, 0.0f, 0.0f, 0.0f);

    float nan = std::numeric_limits<float>::quiet_NaN();
    // One NaN component makes the whole length NaN, yet the result must be 0 and the two ordinary
    // components must keep their exact values.
    Vec3 broken = {1.0f, nan, 2.0f};
    EXPECT_EQ(normalise(broken), 0.0f);
    EXPECT_EQ(broken.x, 1.0f);
    EXPECT_TRUE(std::isnan(broken.y));
    EXPECT_EQ(broken.z, 2.0f);
}

TEST(Vec3, CrossIsRightHandedAndAntisymmetric)
{
    Vec3 x = {1.0f, 0.0f, 0.0f};
    Vec3 y = {0.0f, 1.0f, 0.0f};
    expectVec(cross(x, y), 0.0f, 0.0f, 1.0f);
    expectVec(cross(y, x), 0.0f, 0.0f, -1.0f);

    // By hand the product is (-8.75, -6.125, 3.5), and its dot product with a is -13.125 + 12.25 +
    // 0.875 = 0.
    Vec3 a = {1.5f, -2.0f, 0.25f};
    Vec3 b = {-0.5f, 3.0f, 4.0f};
    Vec3 ab = cross(a, b);
    Vec3 ba = cross(b, a);
    expectVec(ab, -ba.x, -ba.y, -ba.z);
    EXPECT_NEAR(dot(ab, a), 0.0f, 1e-5f);
    EXPECT_NEAR(dot(ab, b), 0.0f, 1e-5f);
}

// Results stored into one of their own operands must equal results stored elsewhere.
TEST(Vec3, OperationsMayStoreIntoTheirOwnOperands)
{
    const Vec3 a0 = {1.5f, -2.0f, 0.25f};
    const Vec3 b = {-0.5f, 3.0f, 4.0f};

    // Each component of a cross product reads two components of both operands, so storing x early
    // would spoil y and z. The left operand is overwritten here, the right one below.
    Vec3 a = a0;
    a = cross(a, b);
    Vec3 fresh = cross(a0, b);
    expectVec(a, fresh.x, fresh.y, fresh.z);

    Vec3 c = b;
    c = cross(a0, c);
    fresh = cross(a0, b);
    expectVec(c, fresh.x, fresh.y, fresh.z);

    Vec3 sum = a0;
    sum = add(sum, b);
    Vec3 inPlace = a0;
    addInPlace(inPlace, b);
    expectVec(sum, inPlace.x, inPlace.y, inPlace.z);

    Vec3 twice = a0;
    addInPlace(twice, twice);
    expectVec(twice, 3.0f, -4.0f, 0.5f);

    Vec3 scaled = a0;
    scaled = scale(scaled, -3.0f);
    Vec3 scaledInPlace = a0;
    scaleInPlace(scaledInPlace, -3.0f);
    expectVec(scaled, scaledInPlace.x, scaledInPlace.y, scaledInPlace.z);

    Vec3 difference = a0;
    difference = subtract(difference, difference);
    expectVec(difference, 0.0f, 0.0f, 0.0f);
}

}  // namespace
