#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/script/script.h"
#include "engine/script/script_math.h"
#include "platform/win32/crt.h"
#include "script_support.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

using namespace qrn::testing;

// A value as describe gives it, vectors as "Vector x y z" rounded to 4 decimals.
std::string describe_math(const ValueHandle& value)
{
    if (value->is_a(ScriptMath::VectorValue::type_id)) {
        const Vector3& v = static_cast<const ScriptMath::VectorValue&>(*value).vector();
        const auto rounded = [](float c) { return std::round(c * 10000.0f) / 10000.0f + 0.0f; };  // -0 reads 0
        char text[80];
        std::snprintf(text, sizeof text, "Vector %.4f %.4f %.4f", rounded(v.x), rounded(v.y), rounded(v.z));
        return text;
    }
    if (value->is_a(ScriptMath::RotationValue::type_id)) return "Rotation";
    return describe(value);
}

// The value of expression in a script that imports Math.
std::string math(const std::string& expression)
{
    Script script;
    Archive archive = corvane_test::fixed_archive("math.qsf", "import Math;\nf() { return " + expression + "; }");
    script.load(archive);
    const ValueHandle f = script.context()->lookup("f", true);
    ValueList arguments;
    return outcome([&] { return describe_math(f->call(arguments, f)); });
}

TEST(ScriptMath, ValuesAndErrors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Math.Vector()", "Vector 0.0000 0.0000 0.0000"},
        {"Math.Vector(1)", "Vector 1.0000 0.0000 0.0000"},
        {"Math.Vector(1, 2.5, 3, \"ignored\")", "Vector 1.0000 2.5000 3.0000"},
        {"Math.Vector(1, \"a\")", "error: Error on line 2: Not a number"},
        {"Math.Vector(3, 4, 0).length", "Float 5.000000"},
        {"Math.Vector(1, 2, 3).y", "Float 2.000000"},
        {"Math.Vector(0, 0, 0.00001).normalized", "Vector 0.0000 0.0000 0.0000"},
        {"Math.Vector(0, 3, 4).normalized", "Vector 0.0000 0.6000 0.8000"},
        {"Math.Vector(1, 2, 3) + Math.Vector(1, 1, 1)", "Vector 2.0000 3.0000 4.0000"},
        {"Math.Vector(1, 2, 3) - Math.Vector(1, 1, 1)", "Vector 0.0000 1.0000 2.0000"},
        {"Math.Vector(1, 2, 3) * 2", "Vector 2.0000 4.0000 6.0000"},
        {"Math.Vector(2, 4, 6) / 2", "Vector 1.0000 2.0000 3.0000"},
        {"Math.Vector(1, 0, 0) * Math.Rotation(0, 0, 90)", "Vector 0.0000 1.0000 0.0000"},
        {"Math.Vector(1, 0, 0) * (Math.Rotation(0, 0, 90) * Math.Rotation(0, 0, 90))", "Vector -1.0000 0.0000 0.0000"},
        {"Math.Vector(1, 0, 0) * Math.Rotation(Math.Vector(0, 0, 1), 90)", "Vector 0.0000 1.0000 0.0000"},
        {"Math.Vector(0, 1, 0) * Math.Rotation(90, 0, 0)", "Vector 0.0000 0.0000 1.0000"},
        {"Math.Rotation(0, 0, 0).x", "Vector 1.0000 0.0000 0.0000"},
        {"Math.Rotation(0, 0, 90).x", "Vector 0.0000 1.0000 0.0000"},
        {"Math.Rotation(0, 0, 0).z", "Vector 0.0000 0.0000 1.0000"},
        {"Math.Rotation()", "Void"},
        {"Math.Rotation(1, 2)", "error: Error on line 2: Not a number"},
        {"Math.Rotation(Math.Vector(0, 0, 1), \"a\")", "error: Error on line 2: Not a number"},
        {"Math.Rotation(\"a\", 1, 2)", "error: Error on line 2: Yaw is not a number"},
        {"Math.Rotation(1, \"a\", 2)", "error: Error on line 2: Pitch as not a number"},
        {"Math.Rotation(1, 2, \"a\")", "error: Error on line 2: Roll is not a number"},
        {"Math.Vector(1, 0, 0) + 1", "error: Error on line 2: Only vector may be added to vector"},
        {"Math.Vector(1, 0, 0) - 1", "error: Error on line 2: Only vector may be subtracted from vector"},
        {"Math.Vector(1, 0, 0) * \"a\"",
         "error: Error on line 2: Only numbervalue or rotationmay be multiplied vith vector"},
        {"Math.Vector(1, 0, 0) / Math.Vector(1, 0, 0)",
         "error: Error on line 2: Vector can only be devided by numbervalue"},
        {"Math.Rotation(0, 0, 0) * Math.Vector(1, 0, 0)",
         "error: Error on line 2: Can only rotate with another rotation"},
        {"Math.Rotation(0, 0, 0) + Math.Rotation(0, 0, 0)",
         "error: Error on line 2: Operator not allowed in this type"},
        {"Math.Vector(1, 0, 0).w", "error: Error on line 2: Object does not contain member: w"},
        {"Math.Vector(1, 0, 0).is_void", "Boolean false"},
        {"2 * Math.Vector(1, 0, 0)", "error: Error on line 2: Operator not allowed between these types"},
        {"Math.cos(0)", "Float 1.000000"},
        {"Math.cos(0, 7)", "Float 1.000000"},
        {"Math.sin(0)", "Float 0.000000"},
        {"Math.acos(1)", "Float 0.000000"},
        {"Math.asin(1) * 2", "Float 3.141593"},
        {"Math.sqrt(16)", "Float 4.000000"},
        {"Math.sqrt(-1)", "Float nan"},
        {"Math.exp(1)", "Float 2.718282"},
        {"Math.ln(1)", "Float 0.000000"},
        {"Math.exp()", "Float 1.000000"},
        {"Math.ln(\"x\")", "Float 1.000000"},
        {"Math.cos(\"0\")", "error: Error on line 2: Math.cos takes one number as parameter"},
        {"Math.sin()", "error: Error on line 2: Math.sin takes one number as parameter"},
        {"Math.acos()", "error: Error on line 2: Math.acos takes one number as parameter"},
        {"Math.asin(true)", "error: Error on line 2: Math.asin takes one number as parameter"},
        {"Math.sqrt()", "error: Error on line 2: Math.sqrt takes one number as parameter"},
        {"Math.random(5, 5)", "Integer 5"},
        {"Math.random(-7, -7)", "Integer -7"},
        {"Math.random(1)", "error: Error on line 2: Math.random takes two numbers as parameters"},
        {"Math.random(1, 2, 3)", "error: Error on line 2: Math.random takes two numbers as parameters"},
        {"Math.random(1, \"2\")", "error: Error on line 2: Math.random takes two numbers as parameters"},
        {"Math.atol(\"42abc\")", "Integer 42"},
        {"Math.atol(\"  -17\", 3)", "Integer -17"},
        {"Math.atol(\"4294967297\")", "Integer 1"},
        {"Math.atol(\"x\")", "Integer 0"},
        {"Math.atol(42)", "error: Error on line 2: Math.atol takes one string as parameter"},
        {"Math.name()", "String Math"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(math(expression), expected) << expression;
}

TEST(ScriptMath, RandomStaysInItsClosedRangeWhateverTheOrderOrSpan)
{
    win32::srand(7);
    Script script;
    Archive archive = corvane_test::fixed_archive("math.qsf", R"(
        import Math;
        draw(a, b) { return Math.random(a, b); }
    )");
    script.load(archive);
    const ValueHandle draw = script.context()->lookup("draw", true);
    const auto value = [&](std::int32_t a, std::int32_t b) {
        ValueList arguments{Integer::create(a), Integer::create(b)};
        return static_cast<const NumberValue&>(*draw->call(arguments, draw)).integer_value();
    };
    bool seen[4] = {};
    for (int i = 0; i < 200; ++i) {
        const std::int32_t up = value(1, 3);
        const std::int32_t down = value(3, 1);
        ASSERT_TRUE(up >= 1 && up <= 3 && down >= 1 && down <= 3);
        seen[up] = seen[down] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
    // The widest span neither overflows nor divides by zero.
    const std::int32_t widest = value(-2147483647 - 1, 2147483647);
    EXPECT_GE(widest, -2147483647 - 1);
    EXPECT_EQ(value(2147483647, 2147483647), 2147483647);
}

}  // namespace
}  // namespace qrn
