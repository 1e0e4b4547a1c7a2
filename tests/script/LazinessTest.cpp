// The laziness and the error positions of the grammar, recorded from the
// evaluator that read the text while it ran it, which the tree evaluator
// replaced: every row runs in a fresh interpreter with the built-ins and
// must print the same, end with the same error at the same line and column
// and leave the same globals. The rows are where a tree could part ways
// with that reading: code only parsed, effects before an error, positions
// inside loops and functions, the limits.
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// What a run leaves. In the recorded texts "<built-ins>" stands for the
// dump of the globals the built-ins make, and a text too long to keep is
// kept as its start, "<N bytes>" and its end.
struct Outcome {
    // Everything the engine sends to its output sink, in order and with nothing added between
    // writes. Warnings land here as well as dumps: two warnings about named function literals that
    // come without a line end stand directly next to each other in the recorded text.
    std::string output;
    // The text of the exception that ended the run, or empty when the run came to its end. An
    // error in the text of a function body names two places: first one counted inside the body's
    // own text, starting at its brace, then the call in the outer text.
    std::string error;
    int line = 0;
    // For a syntax error this is the end of the last token accepted before the offending one, not
    // the offending token itself. In "if (0) x = ; y = 1;" the message names the semicolon at
    // column 12, while this field holds 10, the place of the equals sign. The recorded columns
    // count from 1 on the first line of a text and from 0 on later lines, so a row moved to
    // another line needs its column worked out again.
    int column = 0;
    // The tree of the global object after the run, also after one that failed. It shows which
    // effects happened before an error: "x = 5 y = 6;" leaves x at 5 and no y. A name whose right
    // side failed can appear as undefined, because the assignment target is made first.
    std::string globals;
    std::string result;  // of an evaluation
};

// Dumps a fresh interpreter that has run no script, with the same empty indent and name that
// runOne uses. The two dumps have to be made alike, or recorded() would not find this text at the
// start of a run's globals.
std::string builtinsDump()
{
    // A separate engine, so that no global of a tested script can get into the text that is
    // searched for.
    CScriptEngine engine;
    installBuiltins(&engine);
    std::string dump;
    engine.getGlobalObject()->printTree("", "", dump);
    return dump;
}

// Brings an actual text into the form the tables are written in. The parameter is taken by value
// because it is edited in place. The dump is replaced before the length is looked at, so the byte
// count in a shortened text counts "<built-ins>" and not the dump it stands for; swapping the two
// steps would change the recorded counts.
std::string recorded(std::string text)
{
    // Made on the first call and kept for the rest of the process, so the many comparisons do not
    // each set up another engine.
    static const std::string builtins = builtinsDump();
    // Replaces each occurrence, as a loop that passes its limit prints the globals into the output
    // too. The search ends because the replacement does not contain the dump, which must not be
    // empty. A script that changes a built-in object breaks the match and its row holds the full
    // dump: in natives_and_eval, reading Math.abs adds an undefined 'abs' inside 'Math'.
    for (size_t at; (at = text.find(builtins)) != std::string::npos;)
        text.replace(at, builtins.size(), "<built-ins>");
    // Texts of up to 1500 bytes are compared whole. A longer one keeps 120 bytes from each end
    // with its full size between them, so the size is what speaks for the middle: 5196 bytes
    // become 120 + 12 + 120 = 252, with "<5196 bytes>" in the centre. The right side is worked out
    // completely before the assignment, so the size is the one before the cut.
    if (text.size() > 1500)
        text = text.substr(0, 120) + "<" + std::to_string(text.size()) + " bytes>" + text.substr(text.size() - 120);
    return text;
}

// Runs one text in its own engine and gives back what it left, whether it finished or threw. No
// state passes from one call to the next, so the rows can be reordered, added or removed freely.
Outcome runOne(const std::string& text, bool asExpressions)
{
    // Declared before the engine because the output sink below holds a reference to it: locals are
    // destroyed in reverse order, so the string outlives the engine that writes to it.
    Outcome outcome;
    CScriptEngine engine;
    installBuiltins(&engine);
    // Appends by length and not up to a zero byte. It is set before the text runs, so warnings
    // from the first statement on are caught.
    engine.setOutputSink([&outcome](const char* bytes, size_t length) { outcome.output.append(bytes, length); });
    try {
        if (asExpressions) {
            // Dumped inside the try because the reference ends with this block. The entry name
            // tells a plain value from a variable: "x = 5; x" gives an entry called 'x', while the
            // sum in "1 + 2; \"a\" + 3" gives one with an empty name. When the evaluation throws,
            // the dump is not reached and the result stays empty.
            CScriptVarRef result = engine.evalExpressions(text);
            result.target->printTree("", result.entryName, outcome.result);
        } else {
            // Statements hand back no value, so the result stays empty and the statement rows
            // expect "" for it.
            engine.execute(text);
        }
    } catch (CScriptException* error) {
        // Script errors are thrown as pointers, and this handler owns the one it catches. The
        // three fields are copied first, since the delete at the end takes the text with it.
        outcome.error = error->errorText;
        outcome.line = error->line;
        outcome.column = error->column;
        delete error;
    }
    // Placed after the handler so that it runs for failed texts too. This is what lets a row check
    // the effects that came before its error.
    engine.getGlobalObject()->printTree("", "", outcome.globals);
    return outcome;
}

// Compares one run with its row. Only the actual texts go through recorded(), because the expected
// ones are written in the shortened form already; a new row has to be put in that form by hand.
void expectOutcome(const std::string& text, bool asExpressions, const Outcome& expected)
{
    Outcome got = runOne(text, asExpressions);
    // The checks are EXPECT and not ASSERT, so one failing row shows all its differences at once:
    // a wrong position often comes with globals that differ as well, and the two together tell
    // where the evaluation went another way.
    EXPECT_EQ(expected.error, recorded(got.error));
    // Line and column are checked apart from the message although the text carries them too: they
    // are separate members of the exception, filled in from the last position the text names.
    EXPECT_EQ(expected.line, got.line);
    EXPECT_EQ(expected.column, got.column);
    EXPECT_EQ(expected.output, recorded(got.output));
    EXPECT_EQ(expected.globals, recorded(got.globals));
    EXPECT_EQ(expected.result, recorded(got.result));
}

// A text that runs in one mode only; the table it stands in decides whether as statements or as
// expressions.
struct Row {
    // Shown through SCOPED_TRACE when a check fails, since expectOutcome itself does not know
    // which row it was given.
    const char* name;
    const char* text;
    // Filled by position in the order output, error, line, column, globals, result. The two
    // strings at the front are easy to swap: a warning that lets the script go on belongs in the
    // first, the text of a thrown error in the second.
    Outcome expected;
};

// Some results follow this language's own rules and must not be changed to what JavaScript gives.
// In "c = a + b++" with a = 1 and b = 2 the increment applies to the sum, so c is 3 + 1 = 4 and b
// stays 2; "d = b--" then leaves 1 in both. Integers wrap at 32 bits: 0 - 2147483647 - 2 gives
// 2147483647. "7 / 2" is 3, and reading a missing member creates it. The loop rows sit on both
// sides of the limit: counting to 8191 passes, while an endless loop stops with i at 8193.
const Row statementRows[] = {
    {"arithmetic_and_strings", "a = 1 + 2 * 3; b = \"x\" + a; c = -a * 2; m = -2; d = 7 % m; e = 1.5 / 0;",
     {"", "", 0, 0,
      "<built-ins> 'a' = '7' INTEGER \n 'b' = 'x7' STRING \n 'c' = '-14' INTEGER \n 'm' = '-2' INTEGER \n 'd' = '1' INTEGER \n 'e' = 'inf' DOUBLE \n", ""}},
    {"logic_keeps_left_or_gives_one", "s = \"x\"; a = s && 1; b = 0 || 5; c = 2 && 0; d = 1 | 2 && 0;",
     {"", "", 0, 0,
      "<built-ins> 's' = 'x' STRING \n 'a' = 'x' STRING \n 'b' = '1' INTEGER \n 'c' = '0' INTEGER \n 'd' = '0' INTEGER \n", ""}},
    {"short_circuit_skips_calls", "n = 0; function f() { n = n + 1; return 1; } a = 0 && f(); b = 1 || f();",
     {"", "", 0, 0,
      "<built-ins> 'n' = '0' INTEGER \n 'f' = '{ n = n + 1; return 1; }' FUNCTION \n 'a' = '0' INTEGER \n 'b' = '1' INTEGER \n", ""}},
    {"increment_of_a_sum_changes_the_sum", "a = 1; b = 2; c = a + b++; d = b--;",
     {"", "", 0, 0,
      "<built-ins> 'a' = '1' INTEGER \n 'b' = '1' INTEGER \n 'c' = '4' INTEGER \n 'd' = '1' INTEGER \n", ""}},
    {"members_arrays_and_prototypes", "o = {a: 1, \"b\": [1, 2, 3]}; o.c = o.b.length; p = new o; q = p.a; abc = \"abc\"; s = abc.length; t = o[\"a\"];",
     {"", "", 0, 0,
      "<built-ins> 'o' = '' OBJECT \n  'a' = '1' INTEGER \n  'b' = '' ARRAY \n   '0' = '1' INTEGER \n   '1' = '2' INTEGER \n   '2' = '3' INTEGER \n  'c' = '3' INTEGER \n 'p' = '' OBJECT \n  'prototype' = '' OBJECT \n   'a' = '1' INTEGER \n   'b' = '' ARRAY \n    '0' = '1' INTEGER \n    '1' = '2' INTEGER \n    '2' = '3' INTEGER \n   'c' = '3' INTEGER \n 'q' = '1' INTEGER \n 'abc' = 'abc' STRING \n 's' = '3' INTEGER \n 't' = '1' INTEGER \n", ""}},
    {"reading_a_member_creates_it", "o = {}; x = o.missing; y = o[1 + 1];",
     {"", "", 0, 0,
      "<built-ins> 'o' = '' OBJECT \n  'missing' = 'undefined' \n  '2' = 'undefined' \n 'x' = 'undefined' \n 'y' = 'undefined' \n", ""}},
    {"var_paths_and_shadowing", "var a = 1; var o = {}; var o.k = 2; function f() { var a = 5; b = a; } f();",
     {"", "", 0, 0,
      "<built-ins> 'a' = '1' INTEGER \n 'o' = '' OBJECT \n  'k' = '2' INTEGER \n 'f' = '{ var a = 5; b = a; }' FUNCTION \n 'b' = '5' INTEGER \n", ""}},
    {"if_else_chains", "x = 0; if (x) y = 1; else if (x + 1) y = 2; else y = 3;",
     {"", "", 0, 0,
      "<built-ins> 'x' = '0' INTEGER \n 'y' = '2' INTEGER \n", ""}},
    {"loops_with_bodies_and_blocks", "s = 0; for (i = 0; i < 10; i++) { if (i == 5) s += 100; s += i; } j = 0; while (j < 7) j = j + 2;",
     {"", "", 0, 0,
      "<built-ins> 's' = '145' INTEGER \n 'i' = '10' INTEGER \n 'j' = '8' INTEGER \n", ""}},
    {"recursion_and_this", "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } r = fib(12); o = {v: 3, get: function() { return this.v; }}; w = o.get();",
     {"", "", 0, 0,
      "<built-ins> 'fib' = '{ if (n < 2) return n; return fib(n - 1) + fib(n - 2); }' FUNCTION \n  'n' = 'undefined' \n 'r' = '144' INTEGER \n 'o' = '' OBJECT \n  'v' = '3' INTEGER \n  'get' = '{ return this.v; }' FUNCTION \n 'w' = '3' INTEGER \n", ""}},
    {"function_text_is_kept", "f = function(a, b) { return a +   b; }; t = f + \"\"; g = f; same = f == g;",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ return a +   b; }' FUNCTION \n  'a' = 'undefined' \n  'b' = 'undefined' \n 't' = '{ return a +   b; }' STRING \n 'g' = '{ return a +   b; }' FUNCTION \n  'a' = 'undefined' \n  'b' = 'undefined' \n 'same' = '1' INTEGER \n", ""}},
    {"return_skips_the_rest", "function f() { x = 1; return 2; x = 3; while (1) { } } r = f();",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ x = 1; return 2; x = 3; while (1) { } }' FUNCTION \n 'r' = '2' INTEGER \n 'x' = '1' INTEGER \n", ""}},
    {"top_level_return", "a = 1; return; a = 2;",
     {"RETURN statement, but not in a function.\n", "", 0, 0,
      "<built-ins> 'a' = '1' INTEGER \n", ""}},
    {"unnamed_declaration_and_named_literal", "function () {} g = function h() {};",
     {"Functions defined at statement-level are meant to have a name\nFunctions not defined at statement-level are not meant to have a name", "", 0, 0,
      "<built-ins> 'g' = '{}' FUNCTION \n", ""}},
    {"assign_to_unnamed", "1 = 2;",
     {"Trying to assign to an un-named type\n", "", 0, 0,
      "<built-ins>", ""}},
    {"unknown_class", "x = new Nothing();",
     {"Nothing is not a valid class name", "", 0, 0,
      "<built-ins> 'x' = 'undefined' \n", ""}},
    {"calling_a_number", "a = 1; a();",
     {"", "Error Expecting 'a' to be a function at (line: 1, col: 8)", 1, 8,
      "<built-ins> 'a' = '1' INTEGER \n", ""}},
    // A script function takes any number of arguments; the extra ones run.
    {"too_many_arguments", "function f(a) { return a; } x = 1; f(1, x = 2);",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ return a; }' FUNCTION \n  'a' = 'undefined' \n 'x' = '2' INTEGER \n", ""}},
    {"too_few_arguments", "function f(a, b) { return a; } f(1);",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ return a; }' FUNCTION \n  'a' = 'undefined' \n  'b' = 'undefined' \n", ""}},
    {"no_parameters_one_argument", "function f() {} f(3);",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{}' FUNCTION \n", ""}},
    {"error_in_a_body_reports_the_call", "function f() {\n  return 1 / 0;\n}\nx = 1;\n  f();",
     {"", "Error Division by zero at (line: 5, col: 4)", 5, 4,
      "<built-ins> 'f' = '{\n  return 1 / 0;\n}' FUNCTION \n 'x' = '1' INTEGER \n", ""}},
    {"error_in_a_loop_reports_its_place", "i = 0;\nwhile (i < 3) {\n  i++;\n  if (i == 2) i = i / 0;\n}",
     {"", "Error Division by zero at (line: 4, col: 22)", 4, 22,
      "<built-ins> 'i' = '2' INTEGER \n", ""}},
    {"error_in_a_replayed_condition", "i = 0; while (i < 3 + (i == 2) / 0) i++;",
     {"", "Error Division by zero at (line: 1, col: 34)", 1, 34,
      "<built-ins> 'i' = '0' INTEGER \n", ""}},
    {"while_limit_dumps_and_stops", "i = 0;\nwhile (1) i++;",
     {"<built-ins> 'i' = '8193' INTEGER \nWHILE Loop exceeded 8192 iterations at (line: 2, col: 13)\n", "Error LOOP_ERROR at (line: 2, col: 13)", 2, 13,
      "<built-ins> 'i' = '8193' INTEGER \n", ""}},
    {"for_limit_dumps_and_stops", "for (i = 0; 1; i++) { }",
     {"<built-ins> 'i' = '8193' INTEGER \nFOR Loop exceeded 8192 iterations at (line: 1, col: 23)\n", "Error LOOP_ERROR at (line: 1, col: 23)", 1, 23,
      "<built-ins> 'i' = '8193' INTEGER \n", ""}},
    {"loop_limit_inside_a_function", "function f() {\n  while (1) { }\n}\nf();",
     {"<built-ins> 'f' = '{\n  while (1) { }\n}' FUNCTION \nWHILE Loop exceeded 8192 iterations at (line: 2, col: 14)\n", "Error LOOP_ERROR at (line: 4, col: 2)", 4, 2,
      "<built-ins> 'f' = '{\n  while (1) { }\n}' FUNCTION \n", ""}},
    {"loop_ending_at_the_last_allowed_test", "i = 0; while (i < 8191) i++;",
     {"", "", 0, 0,
      "<built-ins> 'i' = '8191' INTEGER \n", ""}},
    {"recursion_limit", "function f(n) { return f(n + 1); } f(0);",
     {"", "Error Too much recursion at (line: 1, col: 39)", 1, 39,
      "<built-ins> 'f' = '{ return f(n + 1); }' FUNCTION \n  'n' = 'undefined' \n", ""}},
    {"nesting_limit_across_calls", "function f(n) { return ((((((((f(n + 1))))))))); } f(0);",
     {"", "Error Too much nesting at (line: 1, col: 55)", 1, 55,
      "<built-ins> 'f' = '{ return ((((((((f(n + 1))))))))); }' FUNCTION \n  'n' = 'undefined' \n", ""}},
    {"natives_and_eval", "a = Math.abs(-3); s = JSON.stringify({k: [1, 2]}); e = eval(\"1 + 2\");",
     {"", "Error Expecting 'abs' to be a function at (line: 1, col: 12)", 1, 12,
      "'' = '' OBJECT \n 'String' = '' OBJECT \n  'indexOf' = '' FUNCTION NATIVE \n   'search' = 'undefined' \n  'substring' = '' FUNCTION NATIVE \n   'lo' = 'undefined' \n   'hi' = 'undefined' \n  'charAt' = '' FUNCTION NATIVE \n   'pos' = 'undefined' \n 'Array' = '' OBJECT \n 'Object' = '' OBJECT \n  'dump' = '' FUNCTION NATIVE \n  'clone' = '' FUNCTION NATIVE \n 'eval' = '' FUNCTION NATIVE \n  'jsCode' = 'undefined' \n 'trace' = '' FUNCTION NATIVE \n 'Math' = '' OBJECT \n  'rand' = '' FUNCTION NATIVE \n  'randInt' = '' FUNCTION NATIVE \n   'min' = 'undefined' \n   'max' = 'undefined' \n  'abs' = 'undefined' \n 'charToInt' = '' FUNCTION NATIVE \n  'ch' = 'undefined' \n 'Integer' = '' OBJECT \n  'parseInt' = '' FUNCTION NATIVE \n   'str' = 'undefined' \n  'valueOf' = '' FUNCTION NATIVE \n   'str' = 'undefined' \n 'JSON' = '' OBJECT \n  'stringify' = '' FUNCTION NATIVE \n   'obj' = 'undefined' \n   'replacer' = 'undefined' \n 'a' = 'undefined' \n", ""}},
    {"operator_error_position", "a = 1;\n  b = a % 0;",
     {"", "Error Division by zero at (line: 2, col: 10)", 2, 10,
      "<built-ins> 'a' = '1' INTEGER \n 'b' = 'undefined' \n", ""}},
    {"effects_before_a_missing_semicolon", "a = 1;\nx = 5 y = 6;",
     {"", "Error Got ID expected ';' at (line: 2, col: 6) in 'a = 1;\nx = 5 y = 6;' at (line: 2, col: 4)", 2, 4,
      "<built-ins> 'a' = '1' INTEGER \n 'x' = '5' INTEGER \n", ""}},
    {"statement_that_cannot_start", "a = 1; !a;",
     {"", "Error Got '!' expected EOF at (line: 1, col: 8) in 'a = 1; !a;' at (line: 1, col: 6)", 1, 6,
      "<built-ins> 'a' = '1' INTEGER \n", ""}},
    {"error_in_a_block_that_runs", "a = 1; if (a) { b = 2; c d; } e = 3;",
     {"", "Error Got ID expected ';' at (line: 1, col: 26) in 'a = 1; if (a) { b = 2; c d; } e = 3;' at (line: 1, col: 24)", 1, 24,
      "<built-ins> 'a' = '1' INTEGER \n 'b' = '2' INTEGER \n", ""}},
    {"error_in_a_block_only_parsed", "a = 0; if (a) { b = 2; c d; } e = 3;",
     {"", "", 0, 0,
      "<built-ins> 'a' = '0' INTEGER \n 'e' = '3' INTEGER \n", ""}},
    {"error_in_a_loop_body_block", "i = 0; while (i < 3) { i++; if (i == 2) { j = i; k l; } }",
     {"", "Error Got ID expected ';' at (line: 1, col: 52) in 'i = 0; while (i < 3) { i++; if (i == 2) { j = i; k l; } }' at (line: 1, col: 50)", 1, 50,
      "<built-ins> 'i' = '2' INTEGER \n 'j' = '2' INTEGER \n", ""}},
    {"error_after_a_top_level_return", "a = 1; return; b = 2 c;",
     {"RETURN statement, but not in a function.\n", "Error Got ID expected ';' at (line: 1, col: 22) in 'a = 1; return; b = 2 c;' at (line: 1, col: 20)", 1, 20,
      "<built-ins> 'a' = '1' INTEGER \n", ""}},
    {"error_in_a_body_at_its_call", "function f() {\n  a = 1;\n  b c;\n}\nx = 1; f(); y = 2;",
     {"", "Error Got ID expected ';' at (line: 3, col: 4) in '{\n  a = 1;\n  b c;\n}' at (line: 5, col: 9)", 5, 9,
      "<built-ins> 'f' = '{\n  a = 1;\n  b c;\n}' FUNCTION \n 'x' = '1' INTEGER \n 'a' = '1' INTEGER \n", ""}},
    {"error_in_a_body_never_called", "function f() { b c; } x = 1;",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ b c; }' FUNCTION \n 'x' = '1' INTEGER \n", ""}},
    {"text_ending_in_a_block_that_runs", "a = 1; if (a) { b = 2;\n c = 3;",
     {"", "Error Got EOF expected '}' at (line: 2, col: 7) in 'a = 1; if (a) { b = 2;\n c = 3;' at (line: 2, col: 6)", 2, 6,
      "<built-ins> 'a' = '1' INTEGER \n 'b' = '2' INTEGER \n 'c' = '3' INTEGER \n", ""}},
    {"text_ending_in_a_block_only_parsed", "a = 0; if (a) { b = 2; c = 3;",
     {"", "", 0, 0,
      "<built-ins> 'a' = '0' INTEGER \n", ""}},
    {"text_ending_in_a_loop_body", "i = 0; while (i < 3) { i++;",
     {"", "Error Got EOF expected '}' at (line: 1, col: 28) in 'i = 0; while (i < 3) { i++;' at (line: 1, col: 27)", 1, 27,
      "<built-ins> 'i' = '1' INTEGER \n", ""}},
    {"body_ending_before_its_brace", "function f() { return 1; x = f();",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ return 1; x = f();' FUNCTION \n", ""}},
    {"error_in_a_body_after_its_return", "function f() { return 1; b c; } x = f();",
     {"", "Error Got ID expected ';' at (line: 1, col: 15) in '{ return 1; b c; }' at (line: 1, col: 39)", 1, 39,
      "<built-ins> 'f' = '{ return 1; b c; }' FUNCTION \n 'x' = 'undefined' \n", ""}},
    // where a tree evaluator may take a shorter way: integers combined
    // without temporaries, results kept outside their scope, bodies shared
    // between functions, long prototype chains
    {"integers_combined_at_once", "a = 2147483647; b = a + 1; c = a * a; d = 5 < 7; e = -3 & 6; f = 1 ^ 3; g = 7 >= 7; h = 0 - a - 2; k = 3 != 3; l = 6 | 9; m = 4 <= 3; n = 2 == 2; o = 9 > 1;",
     {"", "", 0, 0,
      "<built-ins> 'a' = '2147483647' INTEGER \n 'b' = '-2147483648' INTEGER \n 'c' = '1' INTEGER \n 'd' = '1' INTEGER \n 'e' = '4' INTEGER \n 'f' = '2' INTEGER \n 'g' = '1' INTEGER \n 'h' = '2147483647' INTEGER \n 'k' = '0' INTEGER \n 'l' = '15' INTEGER \n 'm' = '0' INTEGER \n 'n' = '1' INTEGER \n 'o' = '1' INTEGER \n", ""}},
    {"operands_that_are_no_integers", "s = \"5\"; t = s < 7; u = s + 1; r = 1.5; v = r < 2; w = q < 1; x = q + 1; y = null == 0; z = 1 < s;",
     {"", "", 0, 0,
      "<built-ins> 's' = '5' STRING \n 't' = '1' INTEGER \n 'u' = '51' STRING \n 'r' = '1.500000' DOUBLE \n 'v' = '1' INTEGER \n 'w' = '1' INTEGER \n 'x' = '1' INTEGER \n 'y' = '1' INTEGER \n 'z' = '1' INTEGER \n", ""}},
    {"integer_division_takes_the_long_way", "a = 7 / 2; b = 7 % 3; c = a / 0;",
     {"", "Error Division by zero at (line: 1, col: 31)", 1, 31,
      "<built-ins> 'a' = '3' INTEGER \n 'b' = '1' INTEGER \n 'c' = 'undefined' \n", ""}},
    {"conditions_of_every_kind", "n = 0; if (n < 1) a = 1; if (n) b = 1; if (\"s\" == \"s\") c = 1; if (u < 1) d = 1; while (n < 3) n++; for (i = 0; i + 1 < 4; i++) n = n + i;",
     {"", "", 0, 0,
      "<built-ins> 'n' = '6' INTEGER \n 'a' = '1' INTEGER \n 'c' = '1' INTEGER \n 'd' = '1' INTEGER \n 'i' = '3' INTEGER \n", ""}},
    {"return_results", "function none() {} function bare() { return; } function missing() { return nothing; } function shared(p) { return p; } function made(p) { return p + 1; } a = none(); a.k = 1; b = bare(); c = missing(); d = shared(4); e = made(4); o = {v: 1}; f = shared(o); f.w = 2; g = none() + 1;",
     {"", "", 0, 0,
      "<built-ins> 'none' = '{}' FUNCTION \n 'bare' = '{ return; }' FUNCTION \n 'missing' = '{ return nothing; }' FUNCTION \n 'shared' = '{ return p; }' FUNCTION \n  'p' = 'undefined' \n 'made' = '{ return p + 1; }' FUNCTION \n  'p' = 'undefined' \n 'a' = '' OBJECT \n  'k' = '1' INTEGER \n 'b' = 'undefined' \n 'c' = 'undefined' \n 'd' = '4' INTEGER \n 'e' = '5' INTEGER \n 'o' = '' OBJECT \n  'v' = '1' INTEGER \n  'w' = '2' INTEGER \n 'f' = '' OBJECT \n  'v' = '1' INTEGER \n  'w' = '2' INTEGER \n 'g' = '1' INTEGER \n", ""}},
    {"return_beside_a_parameter_named_return", "function f(a) { return a; } f[\"return\"] = 0; x = f(1, 2); y = f; z = f[\"return\"];",
     {"Trying to assign to an un-named type\n", "", 0, 0,
      "<built-ins> 'f' = '{ return a; }' FUNCTION \n  'a' = 'undefined' \n 'x' = '1' INTEGER \n 'y' = '{ return a; }' FUNCTION \n  'a' = 'undefined' \n 'z' = 'undefined' \n", ""}},
    {"return_inside_loops_and_blocks", "function f(n) { while (1) { if (n > 3) { return n; } n++; } } function g() { for (i = 0; 1; i++) return 5; } a = f(0); b = g();",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ while (1) { if (n > 3) { return n; } n++; } }' FUNCTION \n  'n' = 'undefined' \n 'g' = '{ for (i = 0; 1; i++) return 5; }' FUNCTION \n 'a' = '4' INTEGER \n 'b' = '5' INTEGER \n 'i' = '0' INTEGER \n", ""}},
    {"methods_and_this", "o = {v: 2, m: function(k) { return this.v * k; }}; a = o.m(3); b = o.m(o.m(1));",
     {"", "", 0, 0,
      "<built-ins> 'o' = '' OBJECT \n  'v' = '2' INTEGER \n  'm' = '{ return this.v * k; }' FUNCTION \n   'k' = 'undefined' \n 'a' = '6' INTEGER \n 'b' = '4' INTEGER \n", ""}},
    {"one_body_for_two_functions", "a = 10; f1 = function(a) { return a * 2; }; f2 = function(b) { return a * 2; }; r1 = f1(3); r2 = f2(3); r3 = f1(4);",
     {"", "", 0, 0,
      "<built-ins> 'a' = '10' INTEGER \n 'f1' = '{ return a * 2; }' FUNCTION \n  'a' = 'undefined' \n 'f2' = '{ return a * 2; }' FUNCTION \n  'b' = 'undefined' \n 'r1' = '6' INTEGER \n 'r2' = '20' INTEGER \n 'r3' = '8' INTEGER \n", ""}},
    {"copies_of_functions", "f = function(a) { return a + 1; }; r = f(1); g = f; s = g(2); f = \"text\"; t = g(3); f = function(a) { return a - 1; }; u = f(1); v = g(1);",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ return a - 1; }' FUNCTION \n  'a' = 'undefined' \n 'r' = '2' INTEGER \n 'g' = '{ return a + 1; }' FUNCTION \n  'a' = 'undefined' \n 's' = '3' INTEGER \n 't' = '4' INTEGER \n 'u' = '0' INTEGER \n 'v' = '2' INTEGER \n", ""}},
    {"a_long_prototype_chain", "o0 = {deep: 7}; o1 = new o0; o2 = new o1; o3 = new o2; o4 = new o3; o5 = new o4; o6 = new o5; o7 = new o6; o8 = new o7; o9 = new o8; o10 = new o9; a = o10.deep; b = o10.nothing; o0.prototype = o10; c = o5.deep; d = o5.missing;",
     {"", "", 0, 0,
      "<built-ins> 'o0' = '' OBJECT \n  'deep' = '7' INTEGER \n  'prototype' = '' OBJECT \n   'prototype' = '' OBJECT \n    'protot<5196 bytes>'undefined' \n  'nothing' = 'undefined' \n 'a' = '7' INTEGER \n 'b' = 'undefined' \n 'c' = '7' INTEGER \n 'd' = 'undefined' \n", ""}},
    {"a_body_after_its_return", "function f() { return 1; a = 2; if (a) { b = 3; } while (1) { } c = 4; } x = f(); y = f() + f();",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ return 1; a = 2; if (a) { b = 3; } while (1) { } c = 4; }' FUNCTION \n 'x' = '1' INTEGER \n 'y' = '2' INTEGER \n", ""}},
};

// Runs the table as statements. A failing row does not stop the loop, so one run of the test lists
// all rows that differ.
TEST(LazinessTest, StatementsRunAsRecorded)
{
    for (const Row& row : statementRows) {
        // The trace lasts for one pass of the loop and adds the row's name to failures reported
        // from inside expectOutcome.
        SCOPED_TRACE(row.name);
        expectOutcome(row.text, false, row.expected);
    }
}

// Deep trees: the evaluator recurses as deep as the tree, also in the
// sanitizer build with its larger frames.
TEST(LazinessTest, DeepTreesRunAsRecorded)
{
    // Left without its semicolon because it is used twice: once as a statement of its own and once
    // inside a function body. With the 1900 additions below, x ends as 1 + 1900 = 1901.
    std::string sum = "x = 1";
    for (int i = 0; i < 1900; i++)
        sum += " + 1";
    // 990 parentheses stay within the nesting limit and have to evaluate normally. The number is
    // close to the limit on purpose: an evaluator that used more than one level for a parenthesis
    // would fail here.
    std::string parentheses = "y = " + std::string(990, '(') + "1" + std::string(990, ')') + ";";
    // 1200 pass the limit. The error is recorded at column 1002, which is the 998th parenthesis
    // after the four characters of "z = ". The variable z exists as undefined by then, because the
    // left side of the assignment was already handled.
    std::string tooDeep = "z = " + std::string(1200, '(') + "1" + std::string(1200, ')') + ";";
    // The last text puts the long sum into a function that calls itself, so a deep tree and a deep
    // call stack come together. Its error stands at column 7639, the closing parenthesis of the
    // outer f(0), and not at the inner call that went too far. By then x has been set, so it is
    // 1901 in the globals.
    const std::string texts[] = {sum + ";", parentheses, tooDeep, "function f(n) { " + sum + "; f(n + 1); } f(0);"};
    // Matched to texts by index alone, so the two arrays must keep the same order and the same
    // number of entries.
    const Outcome expected[] = {
    {"", "", 0, 0,
      "<built-ins> 'x' = '1901' INTEGER \n", ""},
    {"", "", 0, 0,
      "<built-ins> 'y' = '1' INTEGER \n", ""},
    {"", "Error Too much nesting at (line: 1, col: 1002)", 1, 1002,
      "<built-ins> 'z' = 'undefined' \n", ""},
    {"", "Error Too much recursion at (line: 1, col: 7639)", 1, 7639,
      "<built-ins> 'f' = '{ x = 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 +<7695 bytes>+ 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1; f(n + 1); }' FUNCTION \n  'n' = 'undefined' \n 'x' = '1901' INTEGER \n", ""},
    };
    // The count comes from texts; an entry added there without its partner in expected would make
    // the loop read past the end of that array.
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        // The first 40 characters are enough to tell the texts apart, and they keep a failure
        // message from printing thousands of characters.
        SCOPED_TRACE(texts[i].substr(0, 40));
        expectOutcome(texts[i], false, expected[i]);
    }
}

// Expressions separated by semicolons, with the dump of the last value as the sixth field. A
// statement keyword does not start an expression, so "x = 1; var y = 2" sets x and then stops at
// var, without making y. A named function literal gives a warning and a result entry called 'f',
// but no global of that name. An operand missing at the end of the text is no syntax error here:
// "10; 01 /" fails as a division by zero.
const Row expressionRows[] = {
    {"last_value_is_the_result", "1 + 2; \"a\" + 3",
     {"", "", 0, 0,
      "<built-ins>", "'' = 'a3' STRING \n"}},
    {"assignment_result_is_the_entry", "x = 5; x",
     {"", "", 0, 0,
      "<built-ins> 'x' = '5' INTEGER \n", "'x' = '5' INTEGER \n"}},
    {"missing_operand_at_the_end", "10; 01 /",
     {"", "Error Division by zero at (line: 1, col: 8)", 1, 8,
      "<built-ins>", ""}},
    {"named_literal_warns", "function f() {}",
     {"Functions not defined at statement-level are not meant to have a name", "", 0, 0,
      "<built-ins>", "'f' = '{}' FUNCTION \n"}},
    {"missing_separator_after_effects", "x = 1; x = 2 3",
     {"", "Error Got INT expected ';' at (line: 1, col: 14) in 'x = 1; x = 2 3' at (line: 1, col: 12)", 1, 12,
      "<built-ins> 'x' = '2' INTEGER \n", ""}},
    {"statement_keyword_in_an_expression", "x = 1; var y = 2",
     {"", "Error Got var expected EOF at (line: 1, col: 8) in 'x = 1; var y = 2' at (line: 1, col: 6)", 1, 6,
      "<built-ins> 'x' = '1' INTEGER \n", ""}},
};

// The same comparison as for the statement rows, with the flag that sends the text to
// evalExpressions, so the result field is filled and checked too.
TEST(LazinessTest, ExpressionsEvaluateAsRecorded)
{
    for (const Row& row : expressionRows) {
        SCOPED_TRACE(row.name);
        expectOutcome(row.text, true, row.expected);
    }
}

// Texts that stop fitting the grammar anywhere: what a run reaches before
// the error happens, in the grammar's order; code only parsed meets the
// same errors, warns about named function literals and counts nesting; a
// call that a block follows takes it along where it is only parsed and
// stops a run there. Each runs as statements and as expressions.
struct BrokenRow {
    const char* name;
    // One text for both modes. Many of these stop early as expressions because they hold a
    // statement keyword, and the second outcome then records how far the text came before it.
    const char* text;
    // What execute leaves. Its result field stays empty.
    Outcome asStatements;
    // What evalExpressions leaves. A declaration such as "function f() {...}" is read as a named
    // literal here: it warns, makes no global, and the next token is an error unless it is a
    // semicolon.
    Outcome asExpressions;
};

// The globals show how far each text ran. In "f(g(), 2 3)" the call of g has happened, so n is 1
// when the missing comma is found. A block after a call ends a run with an error in plain code,
// but in the iteration part of a for loop f runs three times, n becomes 3 and nothing is reported.
// A function literal ending that part keeps more than its braces: its text is recorded as "{})
// i++;". These texts are compared exactly, so the odd ones have to stay.
const BrokenRow brokenRows[] = {
    {"syntax_error_in_a_branch_not_taken", "if (0) x = ; y = 1;",
     {"", "Error Got ';' expected EOF at (line: 1, col: 12) in 'if (0) x = ; y = 1;' at (line: 1, col: 10)", 1, 10,
      "<built-ins>", ""},
     {"", "Error Got if expected EOF at (line: 1, col: 1) in 'if (0) x = ; y = 1;' at (line: 1, col: 1)", 1, 1,
      "<built-ins>", ""}},
    {"syntax_error_in_a_statement_inside_another", "a = 0; if (a) b = 1 c; d = 2;",
     {"", "Error Got ID expected ';' at (line: 1, col: 21) in 'a = 0; if (a) b = 1 c; d = 2;' at (line: 1, col: 19)", 1, 19,
      "<built-ins> 'a' = '0' INTEGER \n", ""},
     {"", "Error Got if expected EOF at (line: 1, col: 8) in 'a = 0; if (a) b = 1 c; d = 2;' at (line: 1, col: 6)", 1, 6,
      "<built-ins> 'a' = '0' INTEGER \n", ""}},
    {"syntax_error_in_a_body", "function f() { return ) } f();",
     {"", "Error Got ')' expected EOF at (line: 1, col: 10) in '{ return ) }' at (line: 1, col: 29)", 1, 29,
      "<built-ins> 'f' = '{ return ) }' FUNCTION \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got ID expected ';' at (line: 1, col: 27) in 'function f() { return ) } f();' at (line: 1, col: 25)", 1, 25,
      "<built-ins>", ""}},
    {"arguments_run_before_a_missing_comma", "n = 0; function g() { n = n + 1; return n; } function f(a, b) {} f(g(), 2 3);",
     {"", "Error Got INT expected ',' at (line: 1, col: 75) in 'n = 0; function g() { n = n + 1; return n; } function f(a, b) {} f(g(), 2 3);' at (line: 1, col: 73)", 1, 73,
      "<built-ins> 'n' = '1' INTEGER \n 'g' = '{ n = n + 1; return n; }' FUNCTION \n 'f' = '{}' FUNCTION \n  'a' = 'undefined' \n  'b' = 'undefined' \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got function expected ';' at (line: 1, col: 46) in 'n = 0; function g() { n = n + 1; return n; } function f(a, b) {} f(g(), 2 3);' at (line: 1, col: 44)", 1, 44,
      "<built-ins> 'n' = '0' INTEGER \n", ""}},
    {"comma_missing_after_the_last_argument", "function f(a) {} x = 1; f(x = 2 3);",
     {"", "Error Got INT expected ',' at (line: 1, col: 33) in 'function f(a) {} x = 1; f(x = 2 3);' at (line: 1, col: 31)", 1, 31,
      "<built-ins> 'f' = '{}' FUNCTION \n  'a' = 'undefined' \n 'x' = '2' INTEGER \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got ID expected ';' at (line: 1, col: 18) in 'function f(a) {} x = 1; f(x = 2 3);' at (line: 1, col: 16)", 1, 16,
      "<built-ins>", ""}},
    {"var_makes_what_it_names_first", "var 3; var a.4; var b = 1 2;",
     {"", "Error Got INT expected ID at (line: 1, col: 5) in 'var 3; var a.4; var b = 1 2;' at (line: 1, col: 3)", 1, 3,
      "<built-ins> '3' = 'undefined' \n", ""},
     {"", "Error Got var expected EOF at (line: 1, col: 1) in 'var 3; var a.4; var b = 1 2;' at (line: 1, col: 1)", 1, 1,
      "<built-ins>", ""}},
    {"member_read_by_a_number", "o = {}; o.5;",
     {"", "Error Got INT expected ID at (line: 1, col: 11) in 'o = {}; o.5;' at (line: 1, col: 10)", 1, 10,
      "<built-ins> 'o' = '' OBJECT \n  '5' = 'undefined' \n", ""},
     {"", "Error Got INT expected ID at (line: 1, col: 11) in 'o = {}; o.5;' at (line: 1, col: 10)", 1, 10,
      "<built-ins> 'o' = '' OBJECT \n  '5' = 'undefined' \n", ""}},
    {"class_looked_up_by_any_token", "x = new 7; y = new ;",
     {"7 is not a valid class name", "Error Got INT expected ID at (line: 1, col: 9) in 'x = new 7; y = new ;' at (line: 1, col: 7)", 1, 7,
      "<built-ins> 'x' = 'undefined' \n", ""},
     {"7 is not a valid class name", "Error Got INT expected ID at (line: 1, col: 9) in 'x = new 7; y = new ;' at (line: 1, col: 7)", 1, 7,
      "<built-ins> 'x' = 'undefined' \n", ""}},
    {"object_and_array_literals_stop_inside", "o = {a: 1, b: 2 c: 3}; p = [1, 2 3];",
     {"", "Error Got ID expected ',' at (line: 1, col: 17) in 'o = {a: 1, b: 2 c: 3}; p = [1, 2 3];' at (line: 1, col: 15)", 1, 15,
      "<built-ins> 'o' = 'undefined' \n", ""},
     {"", "Error Got ID expected ',' at (line: 1, col: 17) in 'o = {a: 1, b: 2 c: 3}; p = [1, 2 3];' at (line: 1, col: 15)", 1, 15,
      "<built-ins> 'o' = 'undefined' \n", ""}},
    {"group_and_index_stop_before_the_close", "a = [1]; x = (1 + 2; y = a[0 1];",
     {"", "Error Got ';' expected ')' at (line: 1, col: 20) in 'a = [1]; x = (1 + 2; y = a[0 1];' at (line: 1, col: 19)", 1, 19,
      "<built-ins> 'a' = '' ARRAY \n  '0' = '1' INTEGER \n 'x' = 'undefined' \n", ""},
     {"", "Error Got ';' expected ')' at (line: 1, col: 20) in 'a = [1]; x = (1 + 2; y = a[0 1];' at (line: 1, col: 19)", 1, 19,
      "<built-ins> 'a' = '' ARRAY \n  '0' = '1' INTEGER \n 'x' = 'undefined' \n", ""}},
    {"loop_headers_stop_in_each_part", "i = 0; for (i = 5; i < 3 i++) {}",
     {"", "Error Got ID expected ';' at (line: 1, col: 26) in 'i = 0; for (i = 5; i < 3 i++) {}' at (line: 1, col: 24)", 1, 24,
      "<built-ins> 'i' = '5' INTEGER \n", ""},
     {"", "Error Got for expected EOF at (line: 1, col: 8) in 'i = 0; for (i = 5; i < 3 i++) {}' at (line: 1, col: 6)", 1, 6,
      "<built-ins> 'i' = '0' INTEGER \n", ""}},
    {"for_iteration_stops_when_only_parsed", "for (i = 0; i < 3; i = ) {}",
     {"", "Error Got ')' expected EOF at (line: 1, col: 24) in 'for (i = 0; i < 3; i = ) {}' at (line: 1, col: 22)", 1, 22,
      "<built-ins> 'i' = '0' INTEGER \n", ""},
     {"", "Error Got for expected EOF at (line: 1, col: 1) in 'for (i = 0; i < 3; i = ) {}' at (line: 1, col: 1)", 1, 1,
      "<built-ins>", ""}},
    {"while_condition_without_its_close", "i = 0; while (i < 3 { i++; }",
     {"", "Error Got '{' expected ')' at (line: 1, col: 21) in 'i = 0; while (i < 3 { i++; }' at (line: 1, col: 19)", 1, 19,
      "<built-ins> 'i' = '0' INTEGER \n", ""},
     {"", "Error Got while expected EOF at (line: 1, col: 8) in 'i = 0; while (i < 3 { i++; }' at (line: 1, col: 6)", 1, 6,
      "<built-ins> 'i' = '0' INTEGER \n", ""}},
    {"return_value_then_a_missing_semicolon", "function f() { return 4 5; } x = f();",
     {"", "Error Got INT expected ';' at (line: 1, col: 12) in '{ return 4 5; }' at (line: 1, col: 36)", 1, 36,
      "<built-ins> 'f' = '{ return 4 5; }' FUNCTION \n 'x' = 'undefined' \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got ID expected ';' at (line: 1, col: 30) in 'function f() { return 4 5; } x = f();' at (line: 1, col: 28)", 1, 28,
      "<built-ins>", ""}},
    {"skipped_short_circuit_meets_the_error", "x = 1 || else; y = 0 && (1 2);",
     {"", "Error Got else expected EOF at (line: 1, col: 10) in 'x = 1 || else; y = 0 && (1 2);' at (line: 1, col: 8)", 1, 8,
      "<built-ins> 'x' = 'undefined' \n", ""},
     {"", "Error Got else expected EOF at (line: 1, col: 10) in 'x = 1 || else; y = 0 && (1 2);' at (line: 1, col: 8)", 1, 8,
      "<built-ins> 'x' = 'undefined' \n", ""}},
    {"named_literal_in_code_only_parsed", "if (0) x = function g() {}; y = 0 || function h() {};",
     {"Functions not defined at statement-level are not meant to have a nameFunctions not defined at statement-level are not meant to have a name", "", 0, 0,
      "<built-ins> 'y' = '0' INTEGER \n", ""},
     {"", "Error Got if expected EOF at (line: 1, col: 1) in 'if (0) x = function g() {}; y = 0 || function h() {};' at (line: 1, col: 1)", 1, 1,
      "<built-ins>", ""}},
    {"literal_ending_a_loop_condition", "g = 0; while (g == function() {}) g = 1;",
     {"", "", 0, 0,
      "<built-ins> 'g' = '0' INTEGER \n", ""},
     {"", "Error Got while expected EOF at (line: 1, col: 8) in 'g = 0; while (g == function() {}) g = 1;' at (line: 1, col: 6)", 1, 6,
      "<built-ins> 'g' = '0' INTEGER \n", ""}},
    {"literal_ending_a_loop_body", "for (i = 0; i < 2; i++) function add(x) { return x; }",
     {"", "", 0, 0,
      "<built-ins> 'i' = '2' INTEGER \n 'add' = '{ return x; }' FUNCTION \n  'x' = 'undefined' \n", ""},
     {"", "Error Got for expected EOF at (line: 1, col: 1) in 'for (i = 0; i < 2; i++) function add(x) { return x; }' at (line: 1, col: 1)", 1, 1,
      "<built-ins>", ""}},
    {"literal_ending_a_loop_iteration", "for (i = 0; i < 2; f = function() {}) i++;",
     {"", "", 0, 0,
      "<built-ins> 'i' = '2' INTEGER \n 'f' = '{}) i++;' FUNCTION \n", ""},
     {"", "Error Got for expected EOF at (line: 1, col: 1) in 'for (i = 0; i < 2; f = function() {}) i++;' at (line: 1, col: 1)", 1, 1,
      "<built-ins>", ""}},
    {"block_after_a_call_that_runs", "function f() { return 3; } x = 1 + f() { y = 1; } + 2;",
     {"", "Error Got '{' expected ';' at (line: 1, col: 40) in 'function f() { return 3; } x = 1 + f() { y = 1; } + 2;' at (line: 1, col: 38)", 1, 38,
      "<built-ins> 'f' = '{ return 3; }' FUNCTION \n 'x' = '4' INTEGER \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got ID expected ';' at (line: 1, col: 28) in 'function f() { return 3; } x = 1 + f() { y = 1; } + 2;' at (line: 1, col: 26)", 1, 26,
      "<built-ins>", ""}},
    {"block_after_a_call_assigns_first", "function f() { return 3; } x = f() {};",
     {"", "Error Got '{' expected ';' at (line: 1, col: 36) in 'function f() { return 3; } x = f() {};' at (line: 1, col: 34)", 1, 34,
      "<built-ins> 'f' = '{ return 3; }' FUNCTION \n 'x' = '3' INTEGER \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got ID expected ';' at (line: 1, col: 28) in 'function f() { return 3; } x = f() {};' at (line: 1, col: 26)", 1, 26,
      "<built-ins>", ""}},
    {"block_after_a_call_only_parsed", "function f() { return 3; } if (0) x = f() { } + 1; else y = 2;",
     {"", "", 0, 0,
      "<built-ins> 'f' = '{ return 3; }' FUNCTION \n 'y' = '2' INTEGER \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got if expected ';' at (line: 1, col: 28) in 'function f() { return 3; } if (0) x = f() { } + 1; else y = 2;' at (line: 1, col: 26)", 1, 26,
      "<built-ins>", ""}},
    {"block_after_a_call_in_arguments", "function f() { return 3; } function g(a) {} g(f() {});",
     {"", "Error Got '{' expected ',' at (line: 1, col: 51) in 'function f() { return 3; } function g(a) {} g(f() {});' at (line: 1, col: 49)", 1, 49,
      "<built-ins> 'f' = '{ return 3; }' FUNCTION \n 'g' = '{}' FUNCTION \n  'a' = 'undefined' \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got function expected ';' at (line: 1, col: 28) in 'function f() { return 3; } function g(a) {} g(f() {});' at (line: 1, col: 26)", 1, 26,
      "<built-ins>", ""}},
    {"block_after_a_call_in_a_replayed_iteration", "n = 0; function f() { n = n + 1; return n; } for (i = 0; i < 3; f() { }) i++;",
     {"", "", 0, 0,
      "<built-ins> 'n' = '3' INTEGER \n 'f' = '{ n = n + 1; return n; }' FUNCTION \n 'i' = '3' INTEGER \n", ""},
     {"Functions not defined at statement-level are not meant to have a name", "Error Got for expected ';' at (line: 1, col: 46) in 'n = 0; function f() { n = n + 1; return n; } for (i = 0; i < 3; f() { }) i++;' at (line: 1, col: 44)", 1, 44,
      "<built-ins> 'n' = '0' INTEGER \n", ""}},
    {"nesting_in_code_only_parsed", "if (0) x = ((((((((((((((((((((((((((((((((((((((((1;",
     {"", "Error Got ';' expected ')' at (line: 1, col: 53) in 'if (0) x = ((((((((((((((((((((((((((((((((((((((((1;' at (line: 1, col: 52)", 1, 52,
      "<built-ins>", ""},
     {"", "Error Got if expected EOF at (line: 1, col: 1) in 'if (0) x = ((((((((((((((((((((((((((((((((((((((((1;' at (line: 1, col: 1)", 1, 1,
      "<built-ins>", ""}},
};

// Each row gives two runs in two engines, so the expression run starts without the globals the
// statement run has made.
TEST(LazinessTest, BrokenTextsRunAsFarAsRecorded)
{
    for (const BrokenRow& row : brokenRows) {
        SCOPED_TRACE(row.name);
        // The text goes through execute first. Both outcomes are checked even when this one
        // differs.
        expectOutcome(row.text, false, row.asStatements);
        expectOutcome(row.text, true, row.asExpressions);
    }
}

// Past the nesting limit only where it is parsed: a block only parsed is
// counted through by its braces, and a chain of operators or members as
// long as a text can be is walked, not recursed into.
TEST(LazinessTest, LimitsOfTheParseAsRecorded)
{
    // The same 1200 levels serve two texts. Inside a skipped block they do no harm and y is set.
    // As the direct statement of an if that is not taken they are parsed, and the error comes at
    // column 1008, the 997th parenthesis after the eleven characters of "if (0) x = ".
    std::string deep = std::string(1200, '(') + "1" + std::string(1200, ')');
    // Sixty thousand additions of 1 to a first 1, hence 60001. A parser or evaluator that called
    // itself for each operator would need that many stack frames.
    std::string chain = "1";
    for (int i = 0; i < 60000; i++)
        chain += "+1";
    // o.b refers to o itself, so 30000 steps through ".b" come back to the same object and m is
    // that object. The cycle keeps the script short, as a real chain of that depth would first
    // have to be built. The dump stays finite too: it prints 'b' without going into it again.
    std::string members = "o = {}; o.b = o; m = o";
    for (int i = 0; i < 30000; i++)
        members += ".b";
    // The fourth text ends in " 2;" to put an error after the whole chain, which proves that it
    // was parsed to its end. The chain takes columns 12 to 120012, so the stray 2 stands at column
    // 120014, and the error's own position is 120012, the last token accepted.
    const std::string texts[] = {"if (0) { x = " + deep + "; } y = 1;", "if (0) x = " + deep + "; y = 1;",
                                 "x = " + chain + ";", "if (0) x = " + chain + " 2;", members + ";"};
    // In step with texts by index. Where x was only parsed it is missing from the globals
    // altogether, unlike an assignment that fails while it runs, which leaves its target as
    // undefined.
    const Outcome expected[] = {
    {"", "", 0, 0,
      "<built-ins> 'y' = '1' INTEGER \n", ""},
    {"", "Error Too much nesting at (line: 1, col: 1008)", 1, 1008,
      "<built-ins>", ""},
    {"", "", 0, 0,
      "<built-ins> 'x' = '60001' INTEGER \n", ""},
    {"", "Error Got INT expected ';' at (line: 1, col: 120014) in 'if (0) x = 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+<120099 bytes>+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1 2;' at (line: 1, col: 120012)", 1, 120012,
      "<built-ins>", ""},
    {"", "", 0, 0,
      "<built-ins> 'o' = '' OBJECT \n  'b' = '' OBJECT \n 'm' = '' OBJECT \n  'b' = '' OBJECT \n", ""},
    };
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        SCOPED_TRACE(texts[i].substr(0, 40));
        expectOutcome(texts[i], false, expected[i]);
    }
}


// Statements after a return are only parsed, and each counts against the
// budget: down to nothing at most, after which the next statement that runs
// fails.
TEST(LazinessTest, StatementsSkippedAfterAReturnCountAgainstTheBudget)
{
    // The return comes first, so none of the 50 assignments after it runs, yet each takes one from
    // the budget. One call therefore costs 1 for the return and 50 for the rest, besides the
    // statement that makes the call.
    std::string body = "function f() { return 1;";
    for (int i = 0; i < 50; i++)
        body += " x = " + std::to_string(i) + ";";
    body += " }\n";
    // The declaration, the call's statement and the return count 3.
    const std::string once = body + "r = f();";
    // The second call costs 52, since the declaration is not counted again: 53 + 52 = 105, and a
    // budget of 1000 ends at 895.
    const std::string twice = body + "r = f(); s = f();";
    // A return at the top level also skips what follows it. The first call costs 53, the return 1
    // and the two skipped assignments 2, together 56, so 1000 ends at 944.
    const std::string returnAtTheEnd = body + "r = f();\nreturn; a = 1; b = 2;";
    struct Case {
        // Refers to the strings above instead of copying them, so they have to be declared before
        // the table and live as long as it does.
        const std::string& text;
        // Given to the engine before the run. With -1 there is no limit, and the value is still -1
        // afterwards.
        long budget;
        // The budget after the run. Skipped statements take it down to 0 and no further: with 52,
        // three statements run and leave 49, and the 50 skipped ones end at 0 and not at -1.
        long left;
        // Empty where the run finishes. A budget used up by skipped statements is no error in
        // itself, so "once" passes even with 3. With 53, the first call of "twice" uses everything
        // and the statement "s = f();" is the one that fails; with 60 it still finds 7 left,
        // enough for its own statement and the return.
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
        // Labels the case by the end of its text, where the three differ, and by its budget. Each
        // text needs at least 20 characters: with fewer the unsigned subtraction would wrap and
        // substr would throw.
        SCOPED_TRACE(c.text.substr(c.text.size() - 20) + " budget " + std::to_string(c.budget));
        // No built-ins are installed, as the scripts call only the function they declare.
        CScriptEngine engine;
        engine.statementBudget = c.budget;
        std::string error;
        // The error is caught here so that the budget can still be read from the engine after a
        // failed run.
        try {
            engine.execute(c.text);
        } catch (CScriptException* e) {
            error = e->errorText;
            delete e;
        }
        // Checked after an error as well: the statement that fails leaves the budget at 0 and does
        // not take it below, where -1 would mean no limit.
        EXPECT_EQ(c.left, engine.statementBudget);
        EXPECT_EQ(c.error, error);
    }
}

} // namespace

} // namespace veltscript
