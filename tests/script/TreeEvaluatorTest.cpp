// The tree evaluator against the running parser: every row runs in two fresh
// interpreters with the built-ins, one per evaluator, and must print the
// same, end with the same error at the same line and column and leave the
// same globals. Rows where the two could part ways first: laziness, effects
// before an error, positions inside loops and functions, the limits.
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptInternals.h"
#include "script/TreeEvaluator.h"

namespace veltscript {

namespace {

// What one run leaves behind, as plain text and numbers, so that two runs can be compared after
// their engines are gone. A run without an error keeps the defaults: error stays empty, line and
// column stay 0.
struct Outcome {
    std::string output;
    std::string error;
    int line = 0;
    int column = 0;
    std::string globals;
    // Filled only by expression runs that end without an error. In statement runs it is empty on
    // both sides and compares equal.
    std::string result;
};

// Runs text on an engine the caller has set up and fills in the error, the result and the globals.
// Printed output gets into outcome only through a sink that the caller installed, as runOne does.
void runWith(CScriptEngine& engine, const std::string& text, bool asExpressions, Outcome& outcome)
{
    try {
        if (asExpressions) {
            CScriptVarRef result = engine.evalExpressions(text);
            // Printed while the reference is still held, and under the entry name it came back
            // with, so that the name is handed to the dump too.
            result.target->printTree("", result.entryName, outcome.result);
        } else {
            engine.execute(text);
        }
    } catch (CScriptException* error) {
        outcome.error = error->errorText;
        outcome.line = error->line;
        outcome.column = error->column;
        // The exception arrives as a pointer and the handler owns it: text and position are copied
        // out first, then it is freed.
        delete error;
    }
    // Stands behind the handler and not inside the try, so that a failed text is dumped as well
    // and the effects it had before its error are compared.
    engine.getGlobalObject()->printTree("", "", outcome.globals);
}

// Builds an engine of its own on every call, so no global, function or setting passes from one run
// to the next. Apart from the evaluator the set-up is the same for both values of tree, so a
// difference between two outcomes points to that choice.
Outcome runOne(const std::string& text, bool tree, bool asExpressions = false)
{
    // Declared before the engine because the sink keeps a reference to it: locals are destroyed in
    // reverse order, so the engine goes first.
    Outcome outcome;
    CScriptEngine engine;
    installBuiltins(&engine);
    engine.setOutputSink([&outcome](const char* bytes, size_t length) { outcome.output.append(bytes, length); });
    // One flag selects the evaluator, true for the running parser and false for the tree
    // evaluator. It has to be set before runWith starts the text.
    engine.runningParser = !tree;
    runWith(engine, text, asExpressions, outcome);
    return outcome;
}

// Takes the running parser's outcome as the expected one, so a row needs no results written by
// hand. EXPECT instead of ASSERT lets a failing row report each field that differs, such as a
// wrong column together with wrong globals.
void expectSame(const std::string& text, bool asExpressions)
{
    Outcome running = runOne(text, false, asExpressions);
    Outcome tree = runOne(text, true, asExpressions);
    EXPECT_EQ(tree.error, running.error);
    EXPECT_EQ(tree.line, running.line);
    EXPECT_EQ(tree.column, running.column);
    EXPECT_EQ(tree.output, running.output);
    EXPECT_EQ(tree.globals, running.globals);
    EXPECT_EQ(tree.result, running.result);
}

// One script of a table. The name only labels failures; the text is what both evaluators run.
struct Row {
    const char* name;
    const char* text;
};

// Rows run as statements; a new one needs only a name and a text. The values can be worked out by
// hand when a row fails: in loops_with_bodies_and_blocks the numbers 0 to 9 add up to 45 and the
// pass with i == 5 adds 100, so s ends at 145, while j goes from 0 in steps of 2 to 8. The loop up
// to 8191 tests its condition 8192 times, for i from 0 to 8191.
const Row statementRows[] = {
    {"arithmetic_and_strings", "a = 1 + 2 * 3; b = \"x\" + a; c = -a * 2; m = -2; d = 7 % m; e = 1.5 / 0;"},
    {"logic_keeps_left_or_gives_one", "s = \"x\"; a = s && 1; b = 0 || 5; c = 2 && 0; d = 1 | 2 && 0;"},
    {"short_circuit_skips_calls", "n = 0; function f() { n = n + 1; return 1; } a = 0 && f(); b = 1 || f();"},
    {"increment_of_a_sum_changes_the_sum", "a = 1; b = 2; c = a + b++; d = b--;"},
    {"members_arrays_and_prototypes",
     "o = {a: 1, \"b\": [1, 2, 3]}; o.c = o.b.length; p = new o; q = p.a; abc = \"abc\"; s = abc.length; t = o[\"a\"];"},
    {"reading_a_member_creates_it", "o = {}; x = o.missing; y = o[1 + 1];"},
    {"var_paths_and_shadowing", "var a = 1; var o = {}; var o.k = 2; function f() { var a = 5; b = a; } f();"},
    {"if_else_chains", "x = 0; if (x) y = 1; else if (x + 1) y = 2; else y = 3;"},
    {"loops_with_bodies_and_blocks", "s = 0; for (i = 0; i < 10; i++) { if (i == 5) s += 100; s += i; } "
                                     "j = 0; while (j < 7) j = j + 2;"},
    {"recursion_and_this",
     "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } r = fib(12); "
     "o = {v: 3, get: function() { return this.v; }}; w = o.get();"},
    {"function_text_is_kept", "f = function(a, b) { return a +   b; }; t = f + \"\"; g = f; same = f == g;"},
    {"return_skips_the_rest", "function f() { x = 1; return 2; x = 3; while (1) { } } r = f();"},
    {"top_level_return", "a = 1; return; a = 2;"},
    {"unnamed_declaration_and_named_literal", "function () {} g = function h() {};"},
    {"assign_to_unnamed", "1 = 2;"},
    {"unknown_class", "x = new Nothing();"},
    {"calling_a_number", "a = 1; a();"},
    {"too_many_arguments", "function f(a) { return a; } x = 1; f(1, x = 2);"},
    {"too_few_arguments", "function f(a, b) { return a; } f(1);"},
    {"no_parameters_one_argument", "function f() {} f(3);"},
    {"error_in_a_body_reports_the_call", "function f() {\n  return 1 / 0;\n}\nx = 1;\n  f();"},
    {"error_in_a_loop_reports_its_place", "i = 0;\nwhile (i < 3) {\n  i++;\n  if (i == 2) i = i / 0;\n}"},
    {"error_in_a_replayed_condition", "i = 0; while (i < 3 + (i == 2) / 0) i++;"},
    {"while_limit_dumps_and_stops", "i = 0;\nwhile (1) i++;"},
    {"for_limit_dumps_and_stops", "for (i = 0; 1; i++) { }"},
    {"loop_limit_inside_a_function", "function f() {\n  while (1) { }\n}\nf();"},
    {"loop_ending_at_the_last_allowed_test", "i = 0; while (i < 8191) i++;"},
    {"recursion_limit", "function f(n) { return f(n + 1); } f(0);"},
    {"nesting_limit_across_calls", "function f(n) { return ((((((((f(n + 1))))))))); } f(0);"},
    {"natives_and_eval", "a = Math.abs(-3); s = JSON.stringify({k: [1, 2]}); e = eval(\"1 + 2\");"},
    {"operator_error_position", "a = 1;\n  b = a % 0;"},
    // syntax errors: what comes before them happens
    {"effects_before_a_missing_semicolon", "a = 1;\nx = 5 y = 6;"},
    {"statement_that_cannot_start", "a = 1; !a;"},
    {"error_in_a_block_that_runs", "a = 1; if (a) { b = 2; c d; } e = 3;"},
    {"error_in_a_block_only_parsed", "a = 0; if (a) { b = 2; c d; } e = 3;"},
    {"error_in_a_loop_body_block", "i = 0; while (i < 3) { i++; if (i == 2) { j = i; k l; } }"},
    {"error_after_a_top_level_return", "a = 1; return; b = 2 c;"},
    {"error_in_a_body_at_its_call", "function f() {\n  a = 1;\n  b c;\n}\nx = 1; f(); y = 2;"},
    {"error_in_a_body_never_called", "function f() { b c; } x = 1;"},
    {"text_ending_in_a_block_that_runs", "a = 1; if (a) { b = 2;\n c = 3;"},
    {"text_ending_in_a_block_only_parsed", "a = 0; if (a) { b = 2; c = 3;"},
    {"text_ending_in_a_loop_body", "i = 0; while (i < 3) { i++;"},
    {"body_ending_before_its_brace", "function f() { return 1; x = f();"},
    {"error_in_a_body_after_its_return", "function f() { return 1; b c; } x = f();"},
    // where the tree evaluator takes a shorter way: two integers combined
    // without temporaries, the result of a call kept outside its scope,
    // function bodies found by their tokens, long prototype chains
    {"integers_combined_at_once",
     "a = 2147483647; b = a + 1; c = a * a; d = 5 < 7; e = -3 & 6; f = 1 ^ 3; g = 7 >= 7; h = 0 - a - 2; "
     "k = 3 != 3; l = 6 | 9; m = 4 <= 3; n = 2 == 2; o = 9 > 1;"},
    {"operands_that_are_no_integers", "s = \"5\"; t = s < 7; u = s + 1; r = 1.5; v = r < 2; w = q < 1; x = q + 1; "
                                      "y = null == 0; z = 1 < s;"},
    {"integer_division_takes_the_long_way", "a = 7 / 2; b = 7 % 3; c = a / 0;"},
    {"conditions_of_every_kind", "n = 0; if (n < 1) a = 1; if (n) b = 1; if (\"s\" == \"s\") c = 1; if (u < 1) d = 1; "
                                 "while (n < 3) n++; for (i = 0; i + 1 < 4; i++) n = n + i;"},
    {"return_results", "function none() {} function bare() { return; } function missing() { return nothing; } "
                       "function shared(p) { return p; } function made(p) { return p + 1; } "
                       "a = none(); a.k = 1; b = bare(); c = missing(); d = shared(4); e = made(4); o = {v: 1}; "
                       "f = shared(o); f.w = 2; g = none() + 1;"},
    {"return_beside_a_parameter_named_return",
     "function f(a) { return a; } f[\"return\"] = 0; x = f(1, 2); y = f; z = f[\"return\"];"},
    {"return_inside_loops_and_blocks",
     "function f(n) { while (1) { if (n > 3) { return n; } n++; } } function g() { for (i = 0; 1; i++) return 5; } "
     "a = f(0); b = g();"},
    {"methods_and_this", "o = {v: 2, m: function(k) { return this.v * k; }}; a = o.m(3); b = o.m(o.m(1));"},
    {"one_body_for_two_functions", "a = 10; f1 = function(a) { return a * 2; }; f2 = function(b) { return a * 2; }; "
                                   "r1 = f1(3); r2 = f2(3); r3 = f1(4);"},
    {"copies_of_functions", "f = function(a) { return a + 1; }; r = f(1); g = f; s = g(2); f = \"text\"; t = g(3); "
                            "f = function(a) { return a - 1; }; u = f(1); v = g(1);"},
    {"a_long_prototype_chain", "o0 = {deep: 7}; o1 = new o0; o2 = new o1; o3 = new o2; o4 = new o3; o5 = new o4; "
                               "o6 = new o5; o7 = new o6; o8 = new o7; o9 = new o8; o10 = new o9; a = o10.deep; "
                               "b = o10.nothing; o0.prototype = o10; c = o5.deep; d = o5.missing;"},
    {"a_body_after_its_return", "function f() { return 1; a = 2; if (a) { b = 3; } while (1) { } c = 4; } x = f(); "
                                "y = f() + f();"},
};

TEST(TreeEvaluatorTest, StatementsRunAsTheRunningParserRunsThem)
{
    for (const Row& row : statementRows) {
        // The checks sit in expectSame and fail at the same places for every row, so this trace is
        // what tells which row it was.
        SCOPED_TRACE(row.name);
        expectSame(row.text, false);
    }
}

// Deep trees: the evaluator recurses as deep as the tree, also in the
// sanitizer build with its larger frames.
TEST(TreeEvaluatorTest, DeepTreesRunAsTheRunningParserRunsThem)
{
    // The loop below appends 1900 more ones, so x comes to 1901 where the text runs to its end.
    std::string sum = "x = 1";
    for (int i = 0; i < 1900; i++)
        sum += " + 1";
    // This text and the next have the same shape and differ in depth, 990 against 1200. The test
    // does not say which of them must fail, only that both evaluators agree on each.
    std::string parentheses = "y = " + std::string(990, '(') + "1" + std::string(990, ')') + ";";
    std::string tooDeep = "z = " + std::string(1200, '(') + "1" + std::string(1200, ')') + ";";
    // The last text repeats the long sum in a function that calls itself without end, so the sum
    // is evaluated anew at every call depth reached until the run fails.
    for (const std::string& text : {sum + ";", parentheses, tooDeep, "function f(n) { " + sum + "; f(n + 1); } f(0);"}) {
        // The texts are thousands of characters long; their first 40 are enough to tell them
        // apart.
        SCOPED_TRACE(text.substr(0, 40));
        // The outcomes are compared here by error text and globals alone, not by position or
        // output as in expectSame.
        Outcome running = runOne(text, false);
        Outcome tree = runOne(text, true);
        EXPECT_EQ(tree.error, running.error);
        EXPECT_EQ(tree.globals, running.globals);
    }
}

// Rows run through evalExpressions, so the entry it returns is compared besides errors and
// globals. A row that ends in an error leaves the result empty, and there the error and the
// globals carry the comparison.
const Row expressionRows[] = {
    {"last_value_is_the_result", "1 + 2; \"a\" + 3"},
    {"assignment_result_is_the_entry", "x = 5; x"},
    {"missing_operand_at_the_end", "10; 01 /"},
    {"named_literal_warns", "function f() {}"},
    {"missing_separator_after_effects", "x = 1; x = 2 3"},
    {"statement_keyword_in_an_expression", "x = 1; var y = 2"},
};

TEST(TreeEvaluatorTest, ExpressionsEvaluateAsTheRunningParserEvaluatesThem)
{
    for (const Row& row : expressionRows) {
        SCOPED_TRACE(row.name);
        expectSame(row.text, true);
    }
}

// Texts that stop fitting the grammar anywhere: what a run reaches before
// the error happens, in the grammar's order; code only parsed meets the
// same errors, warns about named function literals and counts nesting; a
// call that a block follows takes it along where it is only parsed and
// stops a run there.
const Row brokenRows[] = {
    {"syntax_error_in_a_branch_not_taken", "if (0) x = ; y = 1;"},
    {"syntax_error_in_a_statement_inside_another", "a = 0; if (a) b = 1 c; d = 2;"},
    {"syntax_error_in_a_body", "function f() { return ) } f();"},
    {"arguments_run_before_a_missing_comma", "n = 0; function g() { n = n + 1; return n; } function f(a, b) {} f(g(), 2 3);"},
    {"comma_missing_after_the_last_argument", "function f(a) {} x = 1; f(x = 2 3);"},
    {"var_makes_what_it_names_first", "var 3; var a.4; var b = 1 2;"},
    {"member_read_by_a_number", "o = {}; o.5;"},
    {"class_looked_up_by_any_token", "x = new 7; y = new ;"},
    {"object_and_array_literals_stop_inside", "o = {a: 1, b: 2 c: 3}; p = [1, 2 3];"},
    {"group_and_index_stop_before_the_close", "a = [1]; x = (1 + 2; y = a[0 1];"},
    {"loop_headers_stop_in_each_part", "i = 0; for (i = 5; i < 3 i++) {}"},
    {"for_iteration_stops_when_only_parsed", "for (i = 0; i < 3; i = ) {}"},
    {"while_condition_without_its_close", "i = 0; while (i < 3 { i++; }"},
    {"return_value_then_a_missing_semicolon", "function f() { return 4 5; } x = f();"},
    {"skipped_short_circuit_meets_the_error", "x = 1 || else; y = 0 && (1 2);"},
    {"named_literal_in_code_only_parsed", "if (0) x = function g() {}; y = 0 || function h() {};"},
    {"literal_ending_a_loop_condition", "g = 0; while (g == function() {}) g = 1;"},
    {"literal_ending_a_loop_body", "for (i = 0; i < 2; i++) function add(x) { return x; }"},
    {"literal_ending_a_loop_iteration", "for (i = 0; i < 2; f = function() {}) i++;"},
    {"block_after_a_call_that_runs", "function f() { return 3; } x = 1 + f() { y = 1; } + 2;"},
    {"block_after_a_call_assigns_first", "function f() { return 3; } x = f() {};"},
    {"block_after_a_call_only_parsed", "function f() { return 3; } if (0) x = f() { } + 1; else y = 2;"},
    {"block_after_a_call_in_arguments", "function f() { return 3; } function g(a) {} g(f() {});"},
    {"block_after_a_call_in_a_replayed_iteration",
     "n = 0; function f() { n = n + 1; return n; } for (i = 0; i < 3; f() { }) i++;"},
    {"nesting_in_code_only_parsed", "if (0) x = " "((((((((((((((((((((((((((((((((((((((((" "1;"},
};

TEST(TreeEvaluatorTest, BrokenTextsRunAsFarAsTheRunningParserRunsThem)
{
    for (const Row& row : brokenRows) {
        SCOPED_TRACE(row.name);
        // Each broken text goes through both entry points, because execute and evalExpressions
        // must each stop at the same place under either evaluator. Every call starts from new
        // engines, so the first leaves nothing behind for the second.
        expectSame(row.text, false);
        expectSame(row.text, true);
    }
}

// Past the nesting limit only where it is parsed: a block only parsed is
// counted through by its braces, and a chain of operators or members as
// long as a text can be is walked, not recursed into.
TEST(TreeEvaluatorTest, LimitsOfTheParseMatchTheRunningParser)
{
    // The parentheses balance, so the expression is well formed and only its depth can stop it.
    std::string deep = std::string(1200, '(') + "1" + std::string(1200, ')');
    // With the 60000 additions below, x comes to 60001 where the chain is run.
    std::string chain = "1";
    for (int i = 0; i < 60000; i++)
        chain += "+1";
    // Assigning o to o.b makes the object its own member, so each of the 30000 steps lands on o
    // again and one object is enough for a chain of any length.
    std::string members = "o = {}; o.b = o; m = o";
    for (int i = 0; i < 30000; i++)
        members += ".b";
    // The deep expression is skipped once inside braces and once as a bare statement. The chain is
    // run once and once only parsed with a stray 2 behind it, so the parse has to get through the
    // whole chain to meet the error.
    for (const std::string& text : {"if (0) { x = " + deep + "; } y = 1;", "if (0) x = " + deep + "; y = 1;",
                                    "x = " + chain + ";", "if (0) x = " + chain + " 2;", members + ";"}) {
        SCOPED_TRACE(text.substr(0, 40));
        expectSame(text, false);
    }
}

// Statements after a return are counted against the budget all at once, as
// many as one by one: down to nothing at most, after which the next
// statement that runs fails.
TEST(TreeEvaluatorTest, StatementsSkippedAfterAReturnCountAgainstTheBudget)
{
    std::string body = "function f() { return 1;";
    for (int i = 0; i < 50; i++)
        body += " x = " + std::to_string(i) + ";";
    body += " }\n";
    // The declaration, the call's statement and the return count 3.
    const std::string once = body + "r = f();";
    // The declaration counts once and each call 52: its statement, the return and the 50 skipped.
    // 1 + 2 * 52 = 105 leaves 895 of 1000.
    const std::string twice = body + "r = f(); s = f();";
    // Adds a return at top level with two statements behind it: 53 + 1 + 2 = 56 leaves 944 of
    // 1000. With 55, one is left for the two skipped statements, and the count stops at 0.
    const std::string returnAtTheEnd = body + "r = f();\nreturn; a = 1; b = 2;";
    // The text is held by reference, so the strings above must outlive the table.
    struct Case {
        const std::string& text;
        // A budget of -1 is expected back as -1: it is not counted down.
        long budget;
        long left;
        // The exact text, empty where the run must succeed. For twice, a budget of 60 has 7 left
        // after the first call; the second takes 2 and its skipped statements the rest, without an
        // error. With 53 nothing is left when the second call's statement starts, so that one
        // fails.
        const char* error;
    } cases[] = {
        {once, -1, -1, ""},
        {once, 1000, 947, ""},
        {once, 53, 0, ""},
        {once, 52, 0, ""},
        {once, 3, 0, ""},
        {twice, 1000, 895, ""},
        {twice, 60, 0, ""},
        {twice, 53, 0, "Error Too much work at (line: 2, col: 7)"},
        {returnAtTheEnd, 1000, 944, ""},
        {returnAtTheEnd, 55, 0, ""},
    };
    for (const Case& c : cases) {
        // The texts all begin with the same body and differ at their ends, so the trace shows the
        // last 20 characters.
        SCOPED_TRACE(c.text.substr(c.text.size() - 20) + " budget " + std::to_string(c.budget));
        // A new engine for each case, because a run lowers the budget stored in it. The built-ins
        // are left out, as these texts call none.
        CScriptEngine engine;
        engine.statementBudget = c.budget;
        Outcome outcome;
        runWith(engine, c.text, false, outcome);
        EXPECT_EQ(engine.statementBudget, c.left);
        EXPECT_EQ(outcome.error, c.error);
    }
}

} // namespace

} // namespace veltscript
