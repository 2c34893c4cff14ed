#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/script/callback_values.h"
#include "engine/script/script_context.h"
#include "engine/script/safe_value.h"
#include "engine/script/variable.h"
#include "value_support.h"

namespace qrn {
namespace {

using namespace qrn::testing;

const std::string kBetween = "error: Operator not allowed between these types";
const std::string kInType = "error: Operator not allowed in this type";
const std::string kByZero = "error: Division by zero in script";

enum class Op { Plus, Minus, Times, Divide, Modulo, Less, Truth };

std::string apply(Op op, const ValueHandle& left, const ValueHandle& right)
{
    return outcome([&]() -> std::string {
        switch (op) {
        case Op::Plus: return describe(left->plus(right));
        case Op::Minus: return describe(left->minus(right));
        case Op::Times: return describe(left->multiply(right));
        case Op::Divide: return describe(left->divide(right));
        case Op::Modulo: return describe(left->modulo(right));
        case Op::Less: return left->less(right) ? "less" : "not less";
        case Op::Truth: return left->truth() ? "true" : "false";
        }
        return "";
    });
}

struct OperatorCase {
    const char* what;
    std::function<ValueHandle()> left;
    Op op;
    std::function<ValueHandle()> right;
    std::string expected;
};

void PrintTo(const OperatorCase& c, std::ostream* out) { *out << c.what; }

class OperatorRules : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(OperatorRules, LeftKindDecidesTheResultOrTheRefusal)
{
    const OperatorCase& c = GetParam();
    EXPECT_EQ(apply(c.op, c.left(), c.right()), c.expected) << c.what;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    AcceptanceMatrix, OperatorRules,
    ::testing::Values(
        // Integer on the left
        OperatorCase{"int+int", [] { return integer(2); }, Op::Plus, [] { return integer(3); }, "Integer 5"},
        OperatorCase{"int+float", [] { return integer(2); }, Op::Plus, [] { return real(0.5f); }, "Float 2.500000"},
        OperatorCase{"int+string", [] { return integer(1); }, Op::Plus, [] { return text("a"); }, kBetween},
        OperatorCase{"wraps", [] { return integer(2147483647); }, Op::Plus, [] { return integer(1); },
                     "Integer -2147483648"},
        OperatorCase{"int-int", [] { return integer(2); }, Op::Minus, [] { return integer(5); }, "Integer -3"},
        OperatorCase{"int*int wraps", [] { return integer(65536); }, Op::Times, [] { return integer(65536); },
                     "Integer 0"},
        OperatorCase{"int*float", [] { return integer(3); }, Op::Times, [] { return real(0.5f); }, "Float 1.500000"},
        OperatorCase{"7/2", [] { return integer(7); }, Op::Divide, [] { return integer(2); }, "Integer 3"},
        OperatorCase{"-7/2", [] { return integer(-7); }, Op::Divide, [] { return integer(2); }, "Integer -3"},
        OperatorCase{"7/0", [] { return integer(7); }, Op::Divide, [] { return integer(0); }, kByZero},
        OperatorCase{"7/0.0", [] { return integer(7); }, Op::Divide, [] { return real(0.0f); }, "Float inf"},
        OperatorCase{"INT_MIN/-1", [] { return integer(std::numeric_limits<std::int32_t>::min()); }, Op::Divide,
                     [] { return integer(-1); }, "Integer -2147483648"},
        OperatorCase{"7%-2", [] { return integer(7); }, Op::Modulo, [] { return integer(-2); }, "Integer 1"},
        OperatorCase{"-7%2", [] { return integer(-7); }, Op::Modulo, [] { return integer(2); }, "Integer -1"},
        OperatorCase{"7%0", [] { return integer(7); }, Op::Modulo, [] { return integer(0); }, kByZero},
        OperatorCase{"7%2.0", [] { return integer(7); }, Op::Modulo, [] { return real(2.0f); }, kBetween},
        OperatorCase{"INT_MIN%-1", [] { return integer(std::numeric_limits<std::int32_t>::min()); }, Op::Modulo,
                     [] { return integer(-1); }, "Integer 0"},
        OperatorCase{"int<int", [] { return integer(-1); }, Op::Less, [] { return integer(0); }, "less"},
        OperatorCase{"int<float exact", [] { return integer(16777217); }, Op::Less,
                     [] { return real(16777216.0f); }, "not less"},
        OperatorCase{"int<NaN", [] { return integer(0); }, Op::Less, [] { return real(kNaN); }, "not less"},
        OperatorCase{"int<string", [] { return integer(0); }, Op::Less, [] { return text("a"); }, kBetween},
        OperatorCase{"int truth", [] { return integer(-3); }, Op::Truth, [] { return nothing(); }, "true"},
        OperatorCase{"zero truth", [] { return integer(0); }, Op::Truth, [] { return nothing(); }, "false"},
        // Float on the left
        OperatorCase{"float+int", [] { return real(1.5f); }, Op::Plus, [] { return integer(1); }, "Float 2.500000"},
        OperatorCase{"float rounds once", [] { return real(16777216.0f); }, Op::Plus, [] { return integer(1); },
                     "Float 16777216.000000"},
        OperatorCase{"float-float", [] { return real(1.0f); }, Op::Minus, [] { return real(0.25f); },
                     "Float 0.750000"},
        OperatorCase{"float/0", [] { return real(-1.0f); }, Op::Divide, [] { return integer(0); }, "Float -inf"},
        OperatorCase{"float%int", [] { return real(3.0f); }, Op::Modulo, [] { return integer(2); }, kInType},
        OperatorCase{"float+bool", [] { return real(3.0f); }, Op::Plus, [] { return boolean(true); }, kBetween},
        OperatorCase{"float<int", [] { return real(1.5f); }, Op::Less, [] { return integer(2); }, "less"},
        OperatorCase{"NaN<float", [] { return real(kNaN); }, Op::Less, [] { return real(kInf); }, "not less"},
        OperatorCase{"float truth", [] { return real(1.0f); }, Op::Truth, [] { return nothing(); }, kInType},
        // String on the left
        OperatorCase{"str+str", [] { return text("ab"); }, Op::Plus, [] { return text("cd"); }, "String abcd"},
        OperatorCase{"str+int", [] { return text("ab"); }, Op::Plus, [] { return integer(-5); }, "String ab-5"},
        OperatorCase{"str+float", [] { return text("ab"); }, Op::Plus, [] { return real(1.5f); },
                     "String ab1.500000"},
        OperatorCase{"str+bool", [] { return text("ab"); }, Op::Plus, [] { return boolean(true); }, "String abtrue"},
        OperatorCase{"str+void", [] { return text("ab"); }, Op::Plus, [] { return nothing(); }, kBetween},
        OperatorCase{"str-str", [] { return text("ab"); }, Op::Minus, [] { return text("a"); }, kInType},
        OperatorCase{"abc<abd", [] { return text("abc"); }, Op::Less, [] { return text("abd"); }, "less"},
        OperatorCase{"abc<abcd", [] { return text("abc"); }, Op::Less, [] { return text("abcd"); }, "less"},
        OperatorCase{"abc<abc", [] { return text("abc"); }, Op::Less, [] { return text("abc"); }, "not less"},
        OperatorCase{"bytes unsigned", [] { return text("a"); }, Op::Less, [] { return text("\xE9"); }, "less"},
        OperatorCase{"str<int", [] { return text("1"); }, Op::Less, [] { return integer(2); }, kBetween},
        OperatorCase{"empty truth", [] { return text(""); }, Op::Truth, [] { return nothing(); }, "false"},
        // Kinds without operators
        OperatorCase{"bool<bool", [] { return boolean(false); }, Op::Less, [] { return boolean(true); }, kInType},
        OperatorCase{"bool+int", [] { return boolean(true); }, Op::Plus, [] { return integer(1); }, kInType},
        OperatorCase{"bool truth", [] { return boolean(true); }, Op::Truth, [] { return nothing(); }, "true"},
        OperatorCase{"void<void", [] { return nothing(); }, Op::Less, [] { return nothing(); }, kInType},
        OperatorCase{"void truth", [] { return nothing(); }, Op::Truth, [] { return nothing(); }, kInType},
        OperatorCase{"havenot+int", [] { return ScriptContext::HaveNot::instance(); }, Op::Plus,
                     [] { return integer(1); }, kInType}),
    [](const ::testing::TestParamInfo<OperatorCase>& info) {
        std::string name = std::to_string(info.index) + "_";
        for (const char* c = info.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

struct KindCase {
    const char* what;
    std::function<ValueHandle()> make;
    std::uint32_t own_id;
    bool is_number;
};

TEST(ValueKinds, AnswerTheirOwnIdTheirBasesAndNothingElse)
{
    const KindCase kinds[] = {
        {"Integer", [] { return integer(1); }, Integer::type_id, true},
        {"Float", [] { return real(1.0f); }, Float::type_id, true},
        {"String", [] { return text("x"); }, String::type_id, false},
        {"Boolean", [] { return boolean(true); }, Boolean::type_id, false},
        {"Void", [] { return nothing(); }, Void::type_id, false},
        {"Variable", [] { return Variable::create(); }, Variable::type_id, false},
        {"HaveNot", [] { return ScriptContext::HaveNot::instance(); }, ScriptContext::HaveNot::type_id, false},
    };
    for (const KindCase& kind : kinds) {
        const ValueHandle value = kind.make();
        EXPECT_TRUE(value->is_a(kind.own_id)) << kind.what;
        EXPECT_TRUE(value->is_a(Value::type_id)) << kind.what;
        EXPECT_EQ(value->is_a(NumberValue::type_id), kind.is_number) << kind.what;
        for (const KindCase& other : kinds) {
            if (other.own_id == kind.own_id) continue;
            EXPECT_FALSE(value->is_a(other.own_id)) << kind.what << " " << other.what;
        }
    }
    const ValueHandle guard = SafeValue::create(integer(1));
    EXPECT_TRUE(guard->is_a(SafeValue::type_id));
    EXPECT_FALSE(guard->is_a(Value::type_id));
}

std::string read_member(const ValueHandle& value, const std::string& name)
{
    return outcome([&] { return describe(value->member(name, value)); });
}

struct MemberCase {
    const char* what;
    std::function<ValueHandle()> make;
    std::string member;
    std::string expected;
};

TEST(ValueMembers, BuiltInPropertiesAndKindMembers)
{
    const MemberCase cases[] = {
        {"string is_string", [] { return text("x"); }, "is_string", "Boolean true"},
        {"int is_number", [] { return integer(1); }, "is_number", "Boolean true"},
        {"int is_float", [] { return integer(1); }, "is_float", "Boolean false"},
        {"int is_integer", [] { return integer(1); }, "is_integer", "Boolean true"},
        {"bool is_boolean", [] { return boolean(false); }, "is_boolean", "Boolean true"},
        {"void is_void", [] { return nothing(); }, "is_void", "Boolean true"},
        {"float is_float", [] { return real(1.0f); }, "is_float", "Boolean true"},
        {"case-sensitive", [] { return nothing(); }, "IS_VOID", "error: Object does not contain member: IS_VOID"},
        {"unknown", [] { return integer(1); }, "foo", "error: Object does not contain member: foo"},
        {"floor -1.5", [] { return real(-1.5f); }, "floor", "Integer -1"},
        {"floor -0.5", [] { return real(-0.5f); }, "floor", "Integer 0"},
        {"round 2.5", [] { return real(2.5f); }, "round", "Integer 3"},
        {"round -2.5", [] { return real(-2.5f); }, "round", "Integer -2"},
        {"round -2.6", [] { return real(-2.6f); }, "round", "Integer -2"},
        {"round -0.5", [] { return real(-0.5f); }, "round", "Integer 0"},
        {"round 0.49", [] { return real(0.49f); }, "round", "Integer 0"},
        {"round 1.5", [] { return real(1.5f); }, "round", "Integer 2"},
        {"floor NaN", [] { return real(kNaN); }, "floor", "Integer 0"},
        {"floor huge", [] { return real(1e20f); }, "floor", "Integer 2147483647"},
        {"size", [] { return text("\xE9"); }, "size", "Integer 1"},
        {"lower_case", [] { return text("\xC5\xC4\xD6\x41\xE9"); }, "lower_case", "String \xE5\xE4\xF6\x61\xE9"},
        {"upper_case", [] { return text("\xE5\xE4\xF6\x61\xE9"); }, "upper_case", "String \xC5\xC4\xD6\x41\xE9"},
        {"string unknown", [] { return text("x"); }, "bar", "error: Object does not contain member: bar"},
    };
    for (const MemberCase& c : cases) EXPECT_EQ(read_member(c.make(), c.member), c.expected) << c.what;
}

TEST(ValueMembers, BuiltInMembersArePropertiesNotMethods)
{
    const ValueHandle value = integer(1);
    const ValueHandle property = value->member("is_void", value);
    ValueList no_arguments;
    EXPECT_EQ(outcome([&] { return describe(property->call(no_arguments, property)); }),
              "error: Object is no function");
}

TEST(ValueDefaults, CallAndAssignRefuseWithTheirTexts)
{
    ValueList arguments;
    const ValueHandle number = integer(1);
    EXPECT_EQ(outcome([&] { return describe(number->call(arguments, number)); }), "error: Object is no function");
    const ValueHandle string = text("a");
    EXPECT_EQ(outcome([&] {
                  string->assign(integer(2), string);
                  return std::string("assigned");
              }),
              "error: Cant assign this object other values");
}

std::string contains(const std::string& haystack, ValueList arguments)
{
    const ValueHandle string = text(haystack);
    const ValueHandle method = string->member("contains", string);
    return outcome([&] { return describe(method->call(arguments, method)); });
}

TEST(StringContains, FindsContiguousBytesAndRequiresAStringArgument)
{
    EXPECT_EQ(contains("abc", {text("bc")}), "Boolean true");
    EXPECT_EQ(contains("abc", {text("ac")}), "Boolean false");
    EXPECT_EQ(contains("abc", {text("")}), "Boolean true");
    EXPECT_EQ(contains("", {text("")}), "Boolean true");
    EXPECT_EQ(contains("", {text("a")}), "Boolean false");
    EXPECT_EQ(contains("abc", {text("a"), integer(5)}), "Boolean true");
    EXPECT_EQ(contains("abc", {}), "error: Must call find with a string");
    EXPECT_EQ(contains("abc", {integer(1)}), "error: Must call find with a string");
}

TEST(SharedValues, AreSharedInstances)
{
    EXPECT_EQ(boolean(true).get(), boolean(true).get());
    EXPECT_NE(boolean(true).get(), boolean(false).get());
    EXPECT_EQ(nothing().get(), nothing().get());
    const ValueHandle empty = text("");
    EXPECT_EQ(empty->plus(text("")).get(), empty.get());
    EXPECT_FALSE(empty->truth());
    EXPECT_NE(text("a").get(), text("a").get());
}

}  // namespace
}  // namespace qrn
