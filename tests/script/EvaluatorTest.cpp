// Expressions: the operator table and its consequences, logic and unary
// minus, assignment, member access, prototypes, calls and new.
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptInternals.h"
#include "tests/script/ScriptTestSupport.h"

namespace veltscript {

namespace {

// One row of the expression table. ExpressionTable runs setup and then evaluates expression in the
// same engine, so a row can prepare variables, functions or prototypes that the expression reads.
struct ExpressionCase {
    // Becomes the last part of the generated test name, so GoogleTest requires it to be unique
    // within the table and made of letters, digits and underscores.
    const char* name;
    // An empty text is used when the expression needs no state. Some rows use setup to get a value
    // the expression could not spell directly: "7 % d" takes d = -2 from here because a minus
    // straight after an arithmetic operator is a syntax error, as the minus_after_operator row of
    // errorCases shows.
    const char* setup;       // executed first
    // It may hold more than one expression: "q = 4; q" first assigns and then yields the value of
    // the last one, 4.
    const char* expression;  // then evaluated with evalExpressions
    // Doubles appear with six decimals, so 1.5 + 1 is written "2.500000". The text also tells null
    // from undefined, since both have empty kinds.
    const char* text;        // getString() of the result
    // Each kind name is followed by a space, as in "INTEGER ", and null and undefined give an
    // empty string. The kinds catch what the text hides: 1 + "2" and a numeric 12 both read "12",
    // but the first must be a STRING.
    const char* kinds;       // kindNames() of the result
};

// Several rows pack two variables into one number to detect wrongly shared values. With a = 5; b =
// a; b++ the expression a * 10 + b must give 56; had the increment changed the shared value, it
// would give 66. In the kept-parameter row h is 2 and g is 3, so h + g is 5, while a reused
// parameter value would make it 6. Short-circuit rows call names that are not functions, so
// evaluating the right side would raise an error. 3 > 2 > 1 gives 0 because (3 > 2) is 1 and 1 > 1
// is false.
const ExpressionCase expressionCases[] = {
    // operator table
    {"int_plus_string", "", "1 + \"2\"", "12", "STRING "},
    {"string_plus_int", "", "\"2\" + 1", "21", "STRING "},
    {"null_equals_zero", "", "null == 0", "1", "INTEGER "},
    {"undefined_plus_one", "", "undefined + 1", "1", "INTEGER "},
    {"two_arrays_differ", "", "[1] == [1]", "0", "INTEGER "},
    {"array_equals_itself", "a = [1];", "a == a", "1", "INTEGER "},
    {"array_not_equal_itself", "a = [1];", "a != a", "0", "INTEGER "},
    {"object_equals_itself", "o = {};", "o == o", "1", "INTEGER "},
    {"number_against_array_compares_text", "", "1 == [1]", "0", "INTEGER "},
    {"string_order", "", "\"abc\" < \"abd\"", "1", "INTEGER "},
    {"prefix_orders_first", "", "\"ab\" < \"abc\"", "1", "INTEGER "},
    {"bytes_compare_unsigned", "", "\"\xE9\" > \"a\"", "1", "INTEGER "},
    {"numeric_text_compares_as_text", "", "\"10\" > 9", "0", "INTEGER "},
    {"double_rule_for_mixed", "", "1.0 == 1", "1", "INTEGER "},
    {"double_sum", "", "1.5 + 1", "2.500000", "DOUBLE "},
    {"double_division_by_zero", "", "1.0 / 0", "inf", "DOUBLE "},
    {"nan_is_unequal", "n = 0.0 / 0;", "n != n", "1", "INTEGER "},
    {"nan_is_not_equal", "n = 0.0 / 0;", "n == n", "0", "INTEGER "},
    {"int_division_truncates", "", "7 / 2", "3", "INTEGER "},
    {"negative_division_truncates", "", "-7 / 2", "-3", "INTEGER "},
    {"remainder_takes_dividend_sign", "", "-7 % 2", "-1", "INTEGER "},
    {"remainder_positive_dividend", "d = -2;", "7 % d", "1", "INTEGER "},
    {"addition_wraps", "", "2147483647 + 1", "-2147483648", "INTEGER "},
    {"multiplication_wraps", "", "65536 * 65536", "0", "INTEGER "},
    {"min_int_divided_by_minus_one_wraps", "m = -2147483647 - 1; d = -1;", "m / d", "-2147483648", "INTEGER "},
    {"min_int_remainder_minus_one", "m = -2147483647 - 1; d = -1;", "m % d", "0", "INTEGER "},
    {"bitwise_and", "", "6 & 3", "2", "INTEGER "},
    {"bitwise_or", "", "6 | 3", "7", "INTEGER "},
    {"bitwise_xor", "", "6 ^ 3", "5", "INTEGER "},
    {"null_counts_as_zero", "", "null + 2", "2", "INTEGER "},
    {"both_undefined_equal", "", "undefined == undefined", "1", "INTEGER "},
    {"both_undefined_not_unequal", "", "undefined != undefined", "0", "INTEGER "},
    {"both_undefined_other_op", "", "undefined * undefined", "undefined", ""},
    {"strict_equal", "", "1 === 1", "1", "INTEGER "},
    {"strict_unequal_values", "", "1 === 2", "0", "INTEGER "},
    {"strict_kinds_differ", "", "1 === 1.0", "0", "INTEGER "},
    {"strict_not_equal_same_string", "s = \"a\";", "s !== s", "0", "INTEGER "},
    {"comparison_chain_is_left_associative", "", "3 > 2 > 1", "0", "INTEGER "},
    // logic
    {"and_short_circuits", "", "0 && x()", "0", "INTEGER "},
    {"and_gives_one", "", "2 && 3", "1", "INTEGER "},
    {"or_of_false_string", "", "\"\" || 5", "1", "INTEGER "},
    {"or_keeps_true_left", "", "7 || y()", "7", "INTEGER "},
    {"or_of_two_zeros", "", "0 || 0", "0", "INTEGER "},
    {"and_keeps_false_left", "s = \"x\";", "s && 1", "x", "STRING "},
    {"and_with_negative_operand", "a = 1;", "a && -1", "1", "INTEGER "},
    {"small_double_is_false", "", "0.5 || 0", "0", "INTEGER "},
    {"logic_operators_share_one_level", "", "1 | 2 && 0", "0", "INTEGER "},
    {"not_zero", "", "!0", "1", "INTEGER "},
    {"not_null", "", "!null", "1", "INTEGER "},
    {"not_undefined", "", "!undefined", "1", "INTEGER "},
    {"not_string_zero", "", "!\"0\"", "1", "INTEGER "},
    {"not_empty_string", "", "!\"\"", "0", "INTEGER "},
    {"not_five", "", "!5", "0", "INTEGER "},
    {"not_leaves_variable", "x = 0; y = !x;", "x", "0", "INTEGER "},
    // unary minus
    {"minus_covers_the_product", "a = 2; b = 3;", "-a * b", "-6", "INTEGER "},
    {"minus_after_assign", "x = -3;", "x", "-3", "INTEGER "},
    {"minus_after_comparison", "a = -2;", "a < -1", "1", "INTEGER "},
    {"minus_of_double", "", "-1.5", "-1.500000", "DOUBLE "},
    {"minus_leaves_variable", "a = 4; b = -a;", "a", "4", "INTEGER "},
    // assignment
    {"chained_assignment", "a = b = 5;", "a + b", "10", "INTEGER "},
    {"add_assign_string", "x = \"hi\"; x += \"!\";", "x", "hi!", "STRING "},
    {"call_without_return_gives_a_fresh_undefined", "function f() {} a = f(); a.x = 1; b = f();",
     "b.x + (a.x + 1)", "2", "INTEGER "},
    {"increment_leaves_the_shared_value", "a = 5; b = a; b++;", "a * 10 + b", "56", "INTEGER "},
    {"add_assign_leaves_the_shared_number", "a = 5; b = a; b += 2;", "a * 10 + b", "57", "INTEGER "},
    {"sum_of_a_shared_temporary", "function f(n) { n = n + 1; return n; } k = 1;", "f(k + 0) * 10 + k", "21", "INTEGER "},
    {"member_increment_through_a_second_name", "o = {v: 1}; p = o; p.v++;", "o.v", "2", "INTEGER "},
    {"add_assign_leaves_the_shared_string", "a = \"hi\"; b = a; b += \"!\";", "a + b", "hihi!", "STRING "},
    {"add_assign_itself", "x = \"ab\"; x += x;", "x", "abab", "STRING "},
    {"add_assign_number_text", "x = \"n\"; x += 2.5;", "x", "n2.500000", "STRING "},
    {"add_assign_string_with_member", "x = \"s\"; x.m = 1; y = x; y = 0; x += \"t\";", "x.m", "undefined", ""},
    {"add_assign_argument_copy", "function f(s) { s += \"!\"; return s; } t = \"a\";", "f(t) + t", "a!a", "STRING "},
    {"sub_assign", "x = 5; x -= 2;", "x", "3", "INTEGER "},
    {"post_increment_value_is_new", "x = 5;", "x++", "6", "INTEGER "},
    {"post_increment_stores", "x = 5; x++;", "x", "6", "INTEGER "},
    {"post_decrement", "x = 5; x--;", "x", "4", "INTEGER "},
    {"objects_are_shared_by_assignment", "a = {v: 1}; b = a; b.v = 2;", "a.v", "2", "INTEGER "},
    {"assignment_inside_function_creates_global", "function f() { z = 3; } f();", "z", "3", "INTEGER "},
    {"named_temporary_becomes_global", "", "q = 4; q", "4", "INTEGER "},
    // literals
    {"octal_literal", "", "010", "8", "INTEGER "},
    {"invalid_octal_literal", "", "09", "0", "INTEGER "},
    {"hex_literal", "", "0x1F", "31", "INTEGER "},
    {"true_is_one", "", "true", "1", "INTEGER "},
    {"false_is_zero", "", "false", "0", "INTEGER "},
    {"null_literal", "", "null", "null", ""},
    {"array_trailing_comma", "a = [1, 2,];", "a.length", "2", "INTEGER "},
    {"object_string_key", "o = {\"k k\": 1, j: 2,};", "o[\"k k\"] + o.j", "3", "INTEGER "},
    {"function_literal_text", "f = function(a) { return a; };", "f", "{ return a; }", "FUNCTION "},
    // members
    {"reading_a_member_creates_it", "o = {}; o.x;", "o.x", "undefined", ""},
    {"array_length_counts_holes", "a = []; a[3] = 1;", "a.length", "4", "INTEGER "},
    {"string_length", "s = \"abc\";", "s.length", "3", "INTEGER "},
    {"nested_members", "o = {a: {b: 2}};", "o.a.b", "2", "INTEGER "},
    {"index_by_text", "o = {a: {b: 2}};", "o[\"a\"][\"b\"]", "2", "INTEGER "},
    {"index_by_expression", "a = [10, 20]; i = 0;", "a[i + 1]", "20", "INTEGER "},
    {"index_assignment", "a = []; a[0] = 5; a[1] = 6;", "a[0] + a[1]", "11", "INTEGER "},
    {"member_of_call_result", "function mk() { return {v: 8}; }", "mk().v", "8", "INTEGER "},
    // prototypes
    {"new_inherits_members", "P = {f: function() { return 1; }}; o = new P();", "o.f()", "1", "INTEGER "},
    {"new_without_parentheses", "P = {v: 3}; o = new P;", "o.v", "3", "INTEGER "},
    {"prototype_chain", "A = {x: 1}; B = {prototype: A}; o = new B;", "o.x", "1", "INTEGER "},
    {"assigning_inherited_member_changes_prototype", "P = {v: 1}; o = new P; o.v = 2;", "P.v", "2", "INTEGER "},
    {"string_prototype", "String.twice = function() { return this + this; }; s = \"ab\";", "s.twice()", "abab",
     "STRING "},
    {"array_prototype", "Array.first = function() { return this[0]; }; a = [4];", "a.first()", "4", "INTEGER "},
    {"object_prototype_for_every_value", "Object.tag = 5; n = 1;", "n.tag", "5", "INTEGER "},
    {"prototype_cycle_ends",
     "a = {}; a.prototype = a; r = a.zz; a.prototype = 0;", "r", "undefined", ""},
    // calls
    {"call_with_two_arguments", "function f(a, b) { return a + b; }", "f(1, 2)", "3", "INTEGER "},
    {"call_with_trailing_parameter_comma", "function f(a,) { return a; }", "f(4)", "4", "INTEGER "},
    {"empty_object_argument_is_copied", "function f(a) { a.x = 1; } o = {}; f(o);", "o.x", "undefined", ""},
    {"object_argument_with_members_is_shared", "function f(a) { a.x = 1; } o = {y: 0}; f(o);", "o.x", "1",
     "INTEGER "},
    {"number_argument_is_copied", "function f(a) { a++; } n = 1; f(n);", "n", "1", "INTEGER "},
    {"dynamic_scoping", "function g() { return v; } function h() { var v = 7; return g(); }", "h()", "7",
     "INTEGER "},
    {"recursion", "function fact(n) { if (n < 2) return 1; return n * fact(n - 1); }", "fact(10)", "3628800",
     "INTEGER "},
    {"method_this", "o = {v: 4, get: function() { return this.v; }};", "o.get()", "4", "INTEGER "},
    {"this_of_plain_call_comes_from_caller",
     "function inner() { return this.v; } o = {v: 6, outer: function() { return inner(); }};", "o.outer()", "6",
     "INTEGER "},
    {"call_returned_function", "function mk() { return function() { return 9; }; }", "mk()()", "9", "INTEGER "},
    {"chain_call_this_is_returned_value",
     "o = {f: function() { return {v: 2, g: function() { return this.v; }}; }};", "o.f().g()", "2", "INTEGER "},
    {"plain_return_gives_undefined", "function f() { return; }", "f()", "undefined", ""},
    {"no_return_gives_undefined", "function f() { x = 1; }", "f()", "undefined", ""},
    {"rest_of_body_after_return_is_skipped", "function f() { return 1; x = 2; } y = f();", "x", "undefined", ""},
    {"return_value_stays", "function f() { return 1; x = 2; } y = f();", "y", "1", "INTEGER "},
    {"locals_do_not_leak", "function f() { var loc = 1; return loc; } f();", "loc", "undefined", ""},
    // a call's scope is kept for the next call: nothing of one call shows in the next
    {"local_of_the_last_call_is_gone",
     "function f(a) { r = v; var v = a; return v; } f(1); f(2);", "r", "undefined", ""},
    {"integer_parameter_kept_by_a_global_stays_its_value",
     "function f(a) { g = a; return 0; } f(1); f(2); h = g; f(3);", "h + g", "5", "INTEGER "},
    {"result_sharing_a_parameter_stays_its_value",
     "function id(a) { return a; } x = id(7); y = id(8);", "x * 10 + y", "78", "INTEGER "},
    {"method_then_plain_call_has_no_this",
     "function f() { return this == undefined; } o = {m: f}; o.m();", "f()", "1", "INTEGER "},
    {"parameter_named_this_after_a_method_call",
     "o = {v: 1, m: function(this) { return this; }}; o.m(5); f = o.m;", "f(6)", "6", "INTEGER "},
    {"deep_recursion_past_the_kept_scopes",
     "function d(n) { if (n == 0) return 0; return 1 + d(n - 1); } d(150);", "d(100) + d(3)", "103", "INTEGER "},
    {"skipped_code_has_no_effect",
     "if (0) { x = {a: 1}; y = [1, 2]; z = new Q(); w = -\"s\"; f(1, 2, 3)(4); }", "x", "undefined", ""},
};

// The fixture carries no state of its own. It ties the row type to the parameterized test, and
// what a row needs is created in the test body.
class ExpressionTable : public testing::TestWithParam<ExpressionCase> {};

// Runs once per row, in three steps that must keep their order: setup, evaluation, then comparison
// of error, text, kinds and printed output.
TEST_P(ExpressionTable, Evaluates)
{
    const ExpressionCase& c = GetParam();
    // Rows reuse names such as a, o and x, and some add members to String, Array or Object, so
    // each row gets an engine of its own. One engine for the whole table would let results depend
    // on the order of the rows.
    CScriptEngine engine;
    scripttest::RunResult setup = scripttest::run(engine, c.setup);
    // A fatal check, unlike the ones below: after a failed setup the expression would work on
    // half-prepared globals and report misleading differences.
    ASSERT_EQ("", setup.error);
    // Must use the engine that ran setup, because the variables and functions live there.
    scripttest::EvalResult result = scripttest::eval(engine, c.expression);
    EXPECT_EQ("", result.error);
    EXPECT_EQ(c.text, result.text);
    // Checked apart from the text so that a result with the right digits but the wrong type still
    // fails, such as 1.0 == 1 returning something other than an INTEGER.
    EXPECT_EQ(c.kinds, result.kinds);
    // Some mistakes print a message and let the script go on, as outputCases shows, and so leave
    // error empty. Joining both outputs makes a message from either step fail the row.
    EXPECT_EQ("", setup.output + result.output);
}

// The lambda replaces GoogleTest's numeric suffix with the row name, giving for example
// Evaluator/ExpressionTable.Evaluates/int_plus_string, which can be selected with a filter.
INSTANTIATE_TEST_SUITE_P(Evaluator, ExpressionTable, testing::ValuesIn(expressionCases),
                         [](const testing::TestParamInfo<ExpressionCase>& info) { return std::string(info.param.name); });

// One row for a script that must stop with an error. There is no separate setup, so whatever the
// failing statement needs stands before it in the same script and shifts the expected columns.
struct ErrorCase {
    const char* name;
    const char* script;  // executed
    // Holds positions as well as wording, so even an extra space in the script can change it.
    // Lines and columns count from 1.
    const char* error;   // exact error text
};

const ErrorCase errorCases[] = {
    {"double_remainder", "x = 5 % 2.0;", "Error This operation not supported on the Double datatype at (line: 1, col: 11)"},
    {"double_bitwise", "x = 1.5 & 1;", "Error This operation not supported on the Double datatype at (line: 1, col: 11)"},
    {"int_shift_is_no_operator", "x = 1 << 2;",
     "Error Got << expected ';' at (line: 1, col: 7) in 'x = 1 << 2;' at (line: 1, col: 5)"},
    {"array_arithmetic", "x = [1] - 1;", "Error This operation not supported on the Array datatype at (line: 1, col: 11)"},
    {"object_arithmetic", "x = {} * 2;", "Error This operation not supported on the Object datatype at (line: 1, col: 10)"},
    {"string_arithmetic", "x = \"a\" - 1;", "Error This operation not supported on the string datatype at (line: 1, col: 11)"},
    {"unary_minus_on_string", "x = -\"a\";", "Error This operation not supported on the string datatype at (line: 1, col: 8)"},
    {"string_growth_is_bounded", "s = \"0123456789abcdef\"; for (i = 0; i < 100; i++) s += s;",
     "Error String too long at (line: 1, col: 56)"},
    {"division_by_zero", "x = 1 / 0;", "Error Division by zero at (line: 1, col: 9)"},
    {"remainder_by_zero", "x = 1 % 0;", "Error Division by zero at (line: 1, col: 9)"},
    {"double_not", "x = !!1;", "Error Got '!' expected EOF at (line: 1, col: 6) in 'x = !!1;' at (line: 1, col: 5)"},
    {"minus_after_operator", "x = 2 * -3;",
     "Error Got '-' expected EOF at (line: 1, col: 9) in 'x = 2 * -3;' at (line: 1, col: 7)"},
    {"minus_after_plus", "x = a + -1;",
     "Error Got '-' expected EOF at (line: 1, col: 9) in 'x = a + -1;' at (line: 1, col: 7)"},
    {"index_is_additive", "a = []; x = a[i == 1];",
     "Error Got == expected ']' at (line: 1, col: 17) in 'a = []; x = a[i == 1];' at (line: 1, col: 15)"},
    {"array_leading_comma", "x = [,1];",
     "Error Got ',' expected EOF at (line: 1, col: 6) in 'x = [,1];' at (line: 1, col: 5)"},
    {"number_object_key", "x = {1: 2};",
     "Error Got INT expected ID at (line: 1, col: 6) in 'x = {1: 2};' at (line: 1, col: 5)"},
    {"calling_a_number", "x = 1; x();", "Error Expecting 'x' to be a function at (line: 1, col: 8)"},
    {"calling_unknown_name", "nope();", "Error Expecting 'nope' to be a function at (line: 1, col: 4)"},
    {"calling_an_unnamed_value", "o = {}; o.f = 1; g = o.f; h = [1]; h[0]();",
     "Error Expecting '0' to be a function at (line: 1, col: 39)"},
    {"new_with_arguments", "P = {}; o = new P(1);",
     "Error Got INT expected ')' at (line: 1, col: 19) in 'P = {}; o = new P(1);' at (line: 1, col: 18)"},
    {"no_postfix_after_parentheses", "x = (f)();",
     "Error Got '(' expected ';' at (line: 1, col: 8) in 'x = (f)();' at (line: 1, col: 7)"},
    {"error_in_function_body_is_reported_at_the_call", "function f() { x = 1 y; }\nf();",
     "Error Got ID expected ';' at (line: 1, col: 9) in '{ x = 1 y; }' at (line: 2, col: 2)"},
    {"incomplete_assignment", "x +=", "Error Got EOF expected ';' at (line: 1, col: 5) in 'x +=' at (line: 1, col: 4)"},
    {"incomplete_call", "function f() {} f(",
     "Error Got EOF expected ',' at (line: 1, col: 19) in 'function f() {} f(' at (line: 1, col: 18)"},
};

// Separate from ExpressionTable because the row type differs and a failing script has no result
// value to compare.
class ErrorTable : public testing::TestWithParam<ErrorCase> {};

// Checks the error text alone; what the script printed or stored before it stopped is not
// compared.
TEST_P(ErrorTable, RaisesWithPosition)
{
    CScriptEngine engine;
    // The error comes back as text in the result, so the test needs no exception handling of its
    // own.
    scripttest::RunResult result = scripttest::run(engine, GetParam().script);
    // Compares the whole message, so a change to the wording, the token names or the way columns
    // are counted shows up in the affected rows.
    EXPECT_EQ(GetParam().error, result.error);
}

// The suite name differs from that of the expression table, so row names have to be unique only
// among the error rows.
INSTANTIATE_TEST_SUITE_P(Evaluator, ErrorTable, testing::ValuesIn(errorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// One row for a script that prints a message but is not stopped by it. The row therefore fixes
// both the message and the state the script leaves behind.
struct OutputCase {
    const char* name;
    const char* script;
    // Compared exactly, including the line end: the assignment messages finish with a newline, the
    // other two do not.
    const char* output;
    // Names the variable that shows what the faulty statement did or did not change, which the
    // message alone cannot tell.
    const char* check;     // a global to inspect afterwards
    const char* expected;  // its text
};

// "s.length = 5" prints its message and s stays "abc"; likewise "5 = x" leaves x at 1. A named
// function literal is still stored, so f shows its body text, while new with an unknown class
// leaves o undefined.
const OutputCase outputCases[] = {
    {"assign_to_string_length", "s = \"abc\"; s.length = 5;", "Trying to assign to an un-named type\n", "s", "abc"},
    {"assign_to_literal", "x = 1; 5 = x;", "Trying to assign to an un-named type\n", "x", "1"},
    {"named_function_literal", "f = function g() { return 1; };",
     "Functions not defined at statement-level are not meant to have a name", "f", "{ return 1; }"},
    {"new_of_unknown_class", "o = new Nowhere();", "Nowhere is not a valid class name", "o", "undefined"},
};

// Another stateless fixture, needed because a parameterized fixture is bound to a single row type.
class OutputTable : public testing::TestWithParam<OutputCase> {};

// Three things have to hold together: no error, the exact message, and the expected value in the
// inspected global.
TEST_P(OutputTable, PrintsAndGoesOn)
{
    CScriptEngine engine;
    scripttest::RunResult result = scripttest::run(engine, GetParam().script);
    // This is what separates these rows from errorCases: the message must go to the output and not
    // end the script.
    EXPECT_EQ("", result.error);
    EXPECT_EQ(GetParam().output, result.output);
    // Read from the engine after the run, so it shows the final state and not a value at the time
    // of the message.
    EXPECT_EQ(GetParam().expected, scripttest::global(engine, GetParam().check));
}

// Rows are taken from the array when the tests are registered, so a new row becomes a new test
// without further code.
INSTANTIATE_TEST_SUITE_P(Evaluator, OutputTable, testing::ValuesIn(outputCases),
                         [](const testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// Looks at the object directly because a script cannot settle the question: reading o.x to check
// for the member would itself create it, and the result would be undefined in both cases.
TEST(Evaluator, ReadingAMemberAddsItToTheObject)
{
    CScriptEngine engine;
    scripttest::run(engine, "o = {}; o.x;");
    // lookupChild returns the link that carries the name, and target is the value behind it. The
    // script above assigned o, so the link exists among the globals.
    CScriptVar* o = engine.globalObject->lookupChild("o")->target;
    // Fatal because the next line goes through this link and would dereference a null pointer if
    // the member were absent.
    ASSERT_NE(nullptr, o->lookupChild("x"));
    // The read must add an empty place and not invent a value: the link exists, but what it holds
    // is still undefined.
    EXPECT_TRUE(o->lookupChild("x")->target->isUndefined());
}

// The function to call is found before its arguments are evaluated, and an argument may replace
// that function or the object holding it. The call must still run the function it started with.
TEST(Evaluator, ArgumentsThatRebindTheCalleeOrItsOwnerAreSafe)
{
    CScriptEngine engine;
    // In o.f(o = 5) the argument takes the name o away from the object that owns f while the call
    // is being prepared. In p.g(p.g = 0) the owner stays, but its member g no longer holds the
    // function.
    scripttest::RunResult result = scripttest::run(engine,
        "o = {f: function(a) { return a; }, k: 1};\n"
        "r1 = o.f(o = 5);\n"
        "p = {g: function(a) { return 2; }, k: 1};\n"
        "r2 = p.g(p.g = 0);\n");
    // Looking the callee up again after the arguments would find a number in both calls, and
    // calling a number raises an error.
    EXPECT_EQ("", result.error);
    // The assignment's value, 5, is bound to a and returned by the original f, although o itself
    // is now the number 5.
    EXPECT_EQ("5", scripttest::global(engine, "r1"));
    // The result is that of the old body; the 0 stored in p.g has no effect on the call already
    // begun.
    EXPECT_EQ("2", scripttest::global(engine, "r2"));
}

// A function's body is cut into tokens once; a body text changed from outside
// (as a native may do) is what the next call runs.
TEST(Evaluator, ACallRunsTheBodyTextTheFunctionHasNow)
{
    CScriptEngine engine;
    // The call is part of the preparation: without it the body would not yet have been cut into
    // tokens when the text changes, and outdated tokens could not be noticed.
    scripttest::run(engine, "function f() { return 1; } a = f();");
    // Changes the text on the existing function value and does not define f again in a script. The
    // text includes its braces, like the body texts expected in the tables above.
    engine.globalObject->lookupChild("f")->target->setFunctionBody("{ return 2; }");
    // Two calls, so that both the first run after the change and a repeated one have to use the
    // new text.
    scripttest::RunResult result = scripttest::run(engine, "b = f(); c = f();");
    EXPECT_EQ("", result.error);
    // The result of the call made before the change is kept: replacing the body does not alter
    // values already returned.
    EXPECT_EQ("1", scripttest::global(engine, "a"));
    EXPECT_EQ("2", scripttest::global(engine, "b"));
    EXPECT_EQ("2", scripttest::global(engine, "c"));
}

// Call scopes are kept from one call to the next: a call that failed while
// binding its arguments, or one of a function with other parameters, leaves
// nothing the next call could see.
TEST(Evaluator, ACallSeesNothingOfTheCallBefore)
{
    CScriptEngine engine;
    // The parameter lists overlap on purpose. two and three share a and b in opposite order, and c
    // is a parameter of three but a global for two and one. A binding left in a kept scope would
    // therefore change a result. The global c = 4 is the value that two and one must find.
    scripttest::run(engine,
        "function two(a, b) { seen = c; return a + b; }\n"
        "function three(b, a, c) { return a * 100 + b * 10 + c; }\n"
        "function one(b) { return c; }\n"
        "c = 4;\n");
    // The first argument is ready when nope() raises the error, so the call breaks off before the
    // body of two runs and seen is not yet assigned.
    scripttest::RunResult failed = scripttest::run(engine, "two(1, nope());");
    // Confirms that the call really failed; otherwise the calls below would not be testing what
    // follows a broken one.
    EXPECT_NE("", failed.error);
    // The order matters: two and one each run right after a call of three, which has just bound c
    // to 3 and then to 8. The same engine is used as for the failed call.
    scripttest::RunResult result =
        scripttest::run(engine, "x = three(1, 2, 3); y = two(4, 5); z = three(6, 7, 8); w = one(9);");
    EXPECT_EQ("", result.error);
    // Arguments go by position, so b = 1, a = 2 and c = 3, giving 2 * 100 + 1 * 10 + 3 = 213.
    // Keeping the a and b order of two would give 123.
    EXPECT_EQ("213", scripttest::global(engine, "x"));
    // 4 + 5, so neither the 1 from the failed call nor the values of three are mixed in.
    EXPECT_EQ("9", scripttest::global(engine, "y"));
    // two stored the global c. A 3 here would be the parameter left from three(1, 2, 3).
    EXPECT_EQ("4", scripttest::global(engine, "seen"));
    // The second call of three has b = 6, a = 7 and c = 8, so 700 + 60 + 8. It shows that its own
    // parameters are bound afresh after two has run.
    EXPECT_EQ("768", scripttest::global(engine, "z"));
    EXPECT_EQ("4", scripttest::global(engine, "w"));  // the global, not the c of three's call
}

// A value's parameters are its members: an embedder may add one between calls.
TEST(Evaluator, AParameterAddedBetweenCallsIsBound)
{
    CScriptEngine engine;
    // While f has the single parameter a, the name b is undefined and the first branch returns a,
    // so p is 1. This call comes first so that f has already been run with its old parameter list.
    scripttest::run(engine, "function f(a) { if (b == undefined) return a; return a + b; } p = f(1);");
    // The position counts as well as the name: b is added after a, so it receives the second
    // argument of the next call.
    engine.globalObject->lookupChild("f")->target->appendChild("b", nullptr);
    scripttest::RunResult result = scripttest::run(engine, "q = f(2, 30);");
    EXPECT_EQ("", result.error);
    // Shows that the first call took the branch without b, which makes the difference to the
    // second call meaningful.
    EXPECT_EQ("1", scripttest::global(engine, "p"));
    // 2 + 30 with both parameters bound. If b were still undefined inside the body, the function
    // would return 2.
    EXPECT_EQ("32", scripttest::global(engine, "q"));
}

} // namespace

} // namespace veltscript
