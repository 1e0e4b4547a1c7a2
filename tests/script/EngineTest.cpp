// Statements, loops, the interpreter interface, re-entrancy and the guards
// against hostile script text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script/ScriptInternals.h"
#include "tests/script/ScriptTestSupport.h"

namespace veltscript {

namespace {

// A row of the table for scripts that must end without an error. Rows that leave no global of
// their own name a built-in object such as String in check, whose text is empty, so they assert
// little more than a quiet run.
struct StatementCase {
    // Becomes the suffix of the test's name, so gtest needs it unique within the table and made of
    // letters, digits and underscores.
    const char* name;
    const char* script;
    const char* check;     // global to inspect
    const char* expected;  // its text, "<none>" when it must not exist
    // Compared as a whole, so a row with an empty text also asserts that the script prints
    // nothing.
    const char* output;    // exact standard output
};

// The condition rows fit a test that takes the value as an integer: 0.9 becomes 0 and picks the
// else branch, -1.5 becomes -1 and picks the first, and "abc" counts as 0. The two 8191 rows are
// the largest loops that end normally; one round more is covered by the loop limit tests below. In
// top_level_return_in_loop, i stays 0 because the return ends the run before the first i++. A
// skipped block that is never closed ends quietly, while a block that runs and is never closed is
// an error in the next table.
const StatementCase statementCases[] = {
    {"empty_text", "", "String", "", ""},
    {"comments_only", "// a\n/* b */", "Array", "", ""},
    {"if_string_is_false", "if (\"abc\") a = 1; else a = 2;", "a", "2", ""},
    {"if_true_branch", "if (3) a = 1; else a = 2;", "a", "1", ""},
    {"small_double_is_false", "if (0.9) a = 1; else a = 2;", "a", "2", ""},
    {"negative_double_is_true", "if (-1.5) a = 1; else a = 2;", "a", "1", ""},
    {"else_if_chain", "x = 2; if (x == 1) a = 1; else if (x == 2) a = 2; else a = 3;", "a", "2", ""},
    {"block_is_no_scope", "{ var b = 1; }", "b", "1", ""},
    {"var_in_block_declares_in_function",
     "function f() { { var q = 1; } return q; } r = f();", "r", "1", ""},
    {"var_in_function_is_local", "function f() { { var q = 1; } return q; } r = f();", "q", "<none>", ""},
    {"var_keeps_value", "x = 5; var x;", "x", "5", ""},
    {"var_dotted", "o = {}; var o.p = 3; r = o.p;", "r", "3", ""},
    {"empty_statements", ";;;", "String", "", ""},
    {"minus_starts_a_statement", "-1; x = 1;", "x", "1", ""},
    {"while_loop", "i = 0; while (i < 5) i++;", "i", "5", ""},
    {"while_false_skips_body", "while (0) x = 1;", "x", "<none>", ""},
    {"while_8191_rounds_end_normally", "i = 0; while (i < 8191) i++;", "i", "8191", ""},
    {"for_loop", "s = 0; for (i = 0; i < 4; i++) s += i;", "s", "6", ""},
    {"for_with_var", "for (var i = 0; i < 3; i++) {}", "i", "3", ""},
    {"for_false_skips_everything", "for (i = 5; i < 3; i++) x = 1;", "i", "5", ""},
    {"for_8191_rounds_end_normally", "for (i = 0; i < 8191; i++) {}", "i", "8191", ""},
    {"nested_loops", "n = 0; for (i = 0; i < 3; i++) for (j = 0; j < 3; j++) n = n + 1;", "n", "9", ""},
    {"return_ends_loop_in_function",
     "function f() { for (i = 0; i < 100; i++) { if (i == 5) return i; } return -1; } r = f();", "r", "5", ""},
    {"return_ends_while_in_function",
     "function f() { k = 0; while (1) { k++; if (k == 3) return k; } } r = f();", "r", "3", ""},
    {"later_declaration_replaces", "function f() { return 1; } function f() { return 2; } y = f();", "y", "2", ""},
    {"declaration_in_function_is_local",
     "function outer() { function inner() { return 3; } return inner(); } r = outer();", "inner", "<none>", ""},
    {"top_level_return", "return 1; x = 5;", "x", "<none>", "RETURN statement, but not in a function.\n"},
    {"top_level_return_in_loop", "for (i = 0; i < 9; i++) { return; }", "i", "0",
     "RETURN statement, but not in a function.\n"},
    {"unnamed_declaration", "function () {}", "String", "",
     "Functions defined at statement-level are meant to have a name\n"},
    {"braces_in_skipped_strings", "if (0) { s = \"}\"; } x = 1;", "x", "1", ""},
    {"unclosed_skipped_block_ends_silently", "x = 1; if (0) { y = 2;", "x", "1", ""},
    {"unterminated_comment", "x = 1; /* never closed", "x", "1", ""},
};

// Carries nothing but the row; the engine is made inside the test body, so no row sees the globals
// of another.
class StatementTable : public testing::TestWithParam<StatementCase> {};

TEST_P(StatementTable, Runs)
{
    const StatementCase& c = GetParam();
    CScriptEngine engine;
    scripttest::RunResult result = scripttest::run(engine, c.script);
    // EXPECT rather than ASSERT: a failing row reports its error, its global and its output
    // together.
    EXPECT_EQ("", result.error);
    EXPECT_EQ(c.expected, scripttest::global(engine, c.check));
    EXPECT_EQ(c.output, result.output);
}

INSTANTIATE_TEST_SUITE_P(Engine, StatementTable, testing::ValuesIn(statementCases),
                         [](const testing::TestParamInfo<StatementCase>& info) { return std::string(info.param.name); });

// A row of the table for scripts that must fail. The error text is compared in full, positions
// included, so a change in how far the lexer has read when it raises shows up here.
struct StatementErrorCase {
    const char* name;
    const char* script;
    const char* error;
};

const StatementErrorCase statementErrorCases[] = {
    {"missing_semicolon", "x = 5 y", "Error Got ID expected ';' at (line: 1, col: 7) in 'x = 5 y' at (line: 1, col: 5)"},
    {"last_semicolon_missing", "x = 1; y = 2",
     "Error Got EOF expected ';' at (line: 1, col: 13) in 'x = 1; y = 2' at (line: 1, col: 12)"},
    {"break", "break;", "Error Got break expected EOF at (line: 1, col: 1) in 'break;' at (line: 1, col: 1)"},
    {"continue", "continue;", "Error Got continue expected EOF at (line: 1, col: 1) in 'continue;' at (line: 1, col: 1)"},
    {"stray_parenthesis", "x = 1; )", "Error Got ')' expected EOF at (line: 1, col: 8) in 'x = 1; )' at (line: 1, col: 6)"},
    {"call_before_declaration", "f(); function f() {}", "Error Expecting 'f' to be a function at (line: 1, col: 1)"},
    {"unclosed_block", "{ x = 1;", "Error Got EOF expected '}' at (line: 1, col: 9) in '{ x = 1;' at (line: 1, col: 8)"},
    {"unterminated_string", "x = \"abc", "Error Got EOF expected ';' at (line: 1, col: 10) in 'x = \"abc' at (line: 1, col: 9)"},
    {"error_in_loop_body_reports_whole_text_position", "for (i = 0; i < 3; i++) {\n  x = i z;\n}",
     "Error Got ID expected ';' at (line: 2, col: 8) in 'for (i = 0; i < 3; i++) {\n  x = i z;\n}' at (line: 2, col: 6)"},
    {"error_in_second_round", "i = 0; while (i < 3) { i++; if (i == 2) x = 1 / 0; }",
     "Error Division by zero at (line: 1, col: 49)"},
    {"syntax_error_in_function_body_at_first_call", "function f() { ) }\nx = 1;\nf();",
     "Error Got ')' expected EOF at (line: 1, col: 3) in '{ ) }' at (line: 3, col: 2)"},
};

class StatementErrorTable : public testing::TestWithParam<StatementErrorCase> {};

// One EXPECT covers both halves of the contract: that the script raises, and that the message is
// exact. A script that wrongly succeeds leaves an empty error, which matches no row.
TEST_P(StatementErrorTable, RaisesWithPosition)
{
    CScriptEngine engine;
    scripttest::RunResult result = scripttest::run(engine, GetParam().script);
    EXPECT_EQ(GetParam().error, result.error);
}

INSTANTIATE_TEST_SUITE_P(Engine, StatementErrorTable, testing::ValuesIn(statementErrorCases),
                         [](const testing::TestParamInfo<StatementErrorCase>& info) { return std::string(info.param.name); });

// Statements take effect as they are read, and nothing is rolled back. The assignment y = 2 is
// already done when the missing semicolon after it is noticed, so both globals remain.
TEST(Engine, AssignmentsBeforeAnErrorStay)
{
    CScriptEngine engine;
    scripttest::RunResult result = scripttest::run(engine, "x = 1; y = 2");
    EXPECT_NE("", result.error);
    EXPECT_EQ("1", scripttest::global(engine, "x"));
    EXPECT_EQ("2", scripttest::global(engine, "y"));
}

// The limit is reached by counting tests, not by the loop's own condition: i has become 8192,
// where i < 8192 is false, and the run raises all the same. With 8191 the loop in the statement
// table ends normally.
TEST(Engine, ForLoopLimitDumpsGlobalsAndRaises)
{
    CScriptEngine engine;
    scripttest::RunResult result = scripttest::run(engine, "for (i = 0; i < 8192; i++) {}");
    EXPECT_EQ("Error LOOP_ERROR at (line: 1, col: 29)", result.error);
    // The globals are dumped ahead of the message, in the order they were made: the three objects
    // a bare engine starts with, then i. An engine with another starting global would change this
    // text.
    EXPECT_EQ("'' = '' OBJECT \n"
              " 'String' = '' OBJECT \n"
              " 'Array' = '' OBJECT \n"
              " 'Object' = '' OBJECT \n"
              " 'i' = '8192' INTEGER \n"
              "FOR Loop exceeded 8192 iterations at (line: 1, col: 29)\n",
              result.output);
}

TEST(Engine, WhileLoopLimitRaisesAfter8192Tests)
{
    CScriptEngine engine;
    scripttest::RunResult result = scripttest::run(engine, "n = 0; while (1) { n++; }");
    EXPECT_EQ("Error LOOP_ERROR at (line: 1, col: 25)", result.error);
    EXPECT_EQ("8193", scripttest::global(engine, "n"));  // the first run plus 8192 repeats
    const std::string tail = "WHILE Loop exceeded 8192 iterations at (line: 1, col: 25)\n";
    // The dump of the globals comes before the message, so just the end of the output is compared.
    // This check must come first and must be an ASSERT: with a shorter output the subtraction
    // below would wrap and substr would throw.
    ASSERT_GE(result.output.size(), tail.size());
    EXPECT_EQ(tail, result.output.substr(result.output.size() - tail.size()));

    // The first body run leaves i at 1, and the 8192nd test after it finds i at 8192. The
    // condition is false by then, but the count is used up, so the loop raises. The same engine is
    // used on purpose of showing that it still runs after a loop error.
    result = scripttest::run(engine, "i = 0; while (i < 8192) i++;");
    EXPECT_EQ("Error LOOP_ERROR at (line: 1, col: 28)", result.error);
}

// The function and the variable both have to outlive the run that made them: a later eval calls
// f(4) and gets 8.
TEST(Engine, GlobalsPersistAcrossRuns)
{
    CScriptEngine engine;
    scripttest::run(engine, "function f(a) { return a * 2; } x = 4;");
    scripttest::EvalResult result = scripttest::eval(engine, "f(x)");
    EXPECT_EQ("8", result.text);
}

// Eval accepts expressions parted by single semicolons, with one allowed at the end, and yields
// the last value; empty text yields undefined. Statements such as var and if, and a second
// semicolon in a row, are refused.
TEST(Engine, EvalExpressions)
{
    CScriptEngine engine;
    struct Row {
        const char* code;
        const char* text;
        const char* errorStart;
    } rows[] = {
        {"1+1; 2*3", "6", ""},
        {"", "undefined", ""},
        {"7;", "7", ""},
        {"x = 3; x + 1", "4", ""},
        {"var x = 1", "", "Error Got var expected EOF"},
        {"if (1) 2", "", "Error Got if expected EOF"},
        {"1;;2", "", "Error Got ';' expected EOF"},
    };
    // The rows share one engine, so their order matters: the fourth sets x to 3, and the refused
    // var row after it must not change it.
    for (const Row& row : rows) {
        scripttest::EvalResult result = scripttest::eval(engine, row.code);
        EXPECT_EQ(row.text, result.text) << row.code;
        // Compares just as many characters as the row gives, which leaves the positions at the end
        // of the message out of the table.
        EXPECT_EQ(row.errorStart, result.error.substr(0, std::string(row.errorStart).size())) << row.code;
    }
    EXPECT_EQ("3", scripttest::global(engine, "x"));
}

// The result is an entry outside the tree that keeps the name it was read under, while its target
// is the very object the global holds. Rebinding the result would leave o alone; changing a member
// through it would not.
TEST(Engine, EvalExpressionsResultIsACopyOfTheEntry)
{
    CScriptEngine engine;
    scripttest::run(engine, "o = {a: 1};");
    CScriptVarRef value = engine.evalExpressions("o");
    EXPECT_FALSE(value.inTree);
    EXPECT_EQ("o", value.entryName);
    EXPECT_EQ(engine.globalObject->lookupChild("o")->target, value.target);
}

// ---- natives ----

void addNumbers(CScriptVar* scope, void*)
{
    // A native reads its arguments as entries of the call's scope, by the names in its descriptor,
    // and hands back its result through the scope's return variable.
    scope->getReturnVar()->setInt(scope->getParameter("a")->getInt() + scope->getParameter("b")->getInt());
}

// Counts through the userdata given at registration, so the test can tell which registration was
// called. That int has to outlive the calls.
void countCalls(CScriptVar* scope, void* userdata)
{
    int* calls = static_cast<int*>(userdata);
    (*calls)++;
    // For s.who() the entry "this" is the text s holds, which is how y ends up as "me".
    scope->getReturnVar()->setString(scope->getParameter("this")->getString());
}

// Runs its argument through execute, reporting an error as its result.
void runText(CScriptVar* scope, void* userdata)
{
    // The engine itself is the userdata, so this native re-enters the interpreter that is calling
    // it.
    CScriptEngine* engine = static_cast<CScriptEngine*>(userdata);
    try {
        engine->execute(scope->getParameter("code")->getString());
        scope->getReturnVar()->setString("ok");
    } catch (CScriptException* e) {
        scope->getReturnVar()->setString(e->errorText);
        // Script errors are thrown as pointers, so whoever catches one and does not pass it on has
        // to delete it.
        delete e;
    }
}

// Runs its argument and lets an error through.
void runTextUncaught(CScriptVar* scope, void* userdata)
{
    static_cast<CScriptEngine*>(userdata)->execute(scope->getParameter("code")->getString());
}

// Runs its argument as expressions and returns the value itself, where runText returns a text.
void evalText(CScriptVar* scope, void* userdata)
{
    CScriptVarRef value = static_cast<CScriptEngine*>(userdata)->evalExpressions(scope->getParameter("code")->getString());
    // Binds the return entry to the evaluated object instead of copying its text or number. The
    // caller therefore shares the object: a member set on the result is seen through the original
    // name too.
    scope->lookupChild("return")->rebind(value.target);
}

TEST(Engine, AddNativeCreatesThePathAndBindsParameters)
{
    CScriptEngine engine;
    // Neither A nor B exists yet; registering the path makes them as plain objects, which the kind
    // checks below confirm.
    engine.addNative("function A.B.add(a, b)", asNative<addNumbers>, nullptr);
    int calls = 0;
    // Members registered under String are found on text values: the lookup of s.who goes through
    // the engine's stringProto.
    engine.addNative("function String.who()", asNative<countCalls>, &calls);
    scripttest::RunResult result = scripttest::run(engine, "x = A.B.add(2, 3); s = \"me\"; y = s.who();");
    EXPECT_EQ("", result.error);
    EXPECT_EQ("5", scripttest::global(engine, "x"));
    EXPECT_EQ("me", scripttest::global(engine, "y"));
    EXPECT_EQ(1, calls);
    CScriptVar* a = engine.globalObject->lookupChild("A")->target;
    EXPECT_EQ(VK_OBJECT, a->kindFlags);
    CScriptVar* add = a->lookupChild("B")->target->lookupChild("add")->target;
    EXPECT_EQ(VK_FUNCTION | VK_NATIVE, add->kindFlags);
    EXPECT_EQ("FUNCTION NATIVE ", add->kindNames());
    EXPECT_NE(nullptr, engine.stringProto->lookupChild("who"));

    // Arguments for the declared parameters cannot be left out. With one of two given, the closing
    // parenthesis at col 10 stands where an argument must start, and the call is a script error
    // before the native runs.
    result = scripttest::run(engine, "A.B.add(1);");
    EXPECT_EQ("Error Got ')' expected EOF at (line: 1, col: 10) in 'A.B.add(1);' at (line: 1, col: 9)", result.error);
}

// Registering a name again does not displace the native already there. Script declarations differ:
// the later_declaration_replaces row above shows the second one winning.
TEST(Engine, TheFirstRegistrationStaysInForce)
{
    CScriptEngine engine;
    int first = 0;
    int second = 0;
    engine.addNative("function hit()", asNative<countCalls>, &first);
    engine.addNative("function hit()", asNative<countCalls>, &second);
    scripttest::run(engine, "hit();");
    EXPECT_EQ(1, first);
    EXPECT_EQ(0, second);
}

// No script is running when a descriptor is read, so the message lacks the leading "Error" and the
// second position that a run would add.
TEST(Engine, MalformedDescriptorRaisesTheBareMismatch)
{
    CScriptEngine engine;
    const std::pair<const char*, const char*> rows[] = {
        {"func x()", "Got ID expected function at (line: 1, col: 1) in 'func x()'"},
        {"function x(a b)", "Got ID expected ',' at (line: 1, col: 14) in 'function x(a b)'"},
        {"function .x()", "Got '.' expected ID at (line: 1, col: 10) in 'function .x()'"},
        {"", "Got EOF expected function at (line: 1, col: 1) in ''"},
        {"function f(a", "Got EOF expected ',' at (line: 1, col: 13) in 'function f(a'"},
        {"function f(1)", "Got INT expected ID at (line: 1, col: 12) in 'function f(1)'"},
        {"function a.b.(x)", "Got '(' expected ID at (line: 1, col: 14) in 'function a.b.(x)'"},
        {"function a.b(x\n y)", "Got ID expected ',' at (line: 2, col: 1) in 'function a.b(x\n y)'"},
    };
    for (const auto& row : rows) {
        try {
            engine.addNative(row.first, asNative<addNumbers>, nullptr);
            ADD_FAILURE() << row.first;
        } catch (CScriptException* e) {
            // The text is read before the delete, since it belongs to the exception.
            EXPECT_EQ(row.second, e->errorText);
            delete e;
        }
    }
    // The path's objects are made as it is read, the function only at the end.
    CScriptVar* a = engine.getGlobalObject()->lookupChild("a")->target;
    EXPECT_TRUE(a->isObject());
    // Two of the rows above go through a.b, and still a has a single entry. The row "a.b.(x)" made
    // b as an object; the row that breaks off inside its parameters failed before it could bind a
    // function there.
    ASSERT_EQ(1, a->childCount);
    EXPECT_TRUE(a->lookupChild("b")->target->isObject());
    // Text after the parameters is ignored, and a repeated name is one parameter.
    engine.addNative("function p.q(x, x, y) tail", asNative<addNumbers>, nullptr);
    CScriptVar* q = engine.getGlobalObject()->lookupChild("p")->target->lookupChild("q")->target;
    // A function's parameters are its children, so x, x, y gives two entries.
    EXPECT_EQ(2, q->childCount);
}

// Text run from a native sees the global scope and not the locals of the function that called it,
// and the outer run carries on where it was. Here g(1) still returns 5 + 1 after a nested run has
// failed inside it.
TEST(Engine, NativeMayRunScriptTextWhileAScriptRuns)
{
    CScriptEngine engine;
    engine.addNative("function run(code)", asNative<runText>, &engine);
    scripttest::RunResult result = scripttest::run(engine,
        "function g(a) {\n"
        "  var local = 5;\n"
        "  r = run(\"x = 1 y\");\n"
        "  w = run(\"seen = local;\");\n"
        "  return local + a;\n"
        "}\n"
        "for (i = 0; i < 3; i++) k = run(\"last = i;\");\n"
        "z = g(1);\n");
    EXPECT_EQ("", result.error);
    EXPECT_EQ("6", scripttest::global(engine, "z"));
    EXPECT_EQ("Error Got ID expected ';' at (line: 1, col: 7) in 'x = 1 y' at (line: 1, col: 5)",
              scripttest::global(engine, "r"));
    // The nested text failed at y, but its assignment to x had already been made and stays.
    EXPECT_EQ("1", scripttest::global(engine, "x"));
    EXPECT_EQ("undefined", scripttest::global(engine, "seen"));  // only the global scope is visible
    EXPECT_EQ("2", scripttest::global(engine, "last"));
    EXPECT_EQ("3", scripttest::global(engine, "i"));
    EXPECT_TRUE(engine.scopeStack.empty());
}

TEST(Engine, NestedErrorIsWrappedTwice)
{
    CScriptEngine engine;
    engine.addNative("function run(code)", asNative<runTextUncaught>, &engine);
    scripttest::RunResult result = scripttest::run(engine, "x = 1;\nrun(\"y = ;\");");
    EXPECT_EQ("Error Error Got ';' expected EOF at (line: 1, col: 5) in 'y = ;' at (line: 1, col: 3) at (line: 2, col: 11)",
              result.error);
    EXPECT_TRUE(engine.scopeStack.empty());
}

// The nested x = 3 makes a global and leaves the caller's local x at 10; r gets 3 + 1. In the
// second part p and o are the same object, so p.a = 2 is read back as o.a.
TEST(Engine, EvalFromANativeSharesTheValue)
{
    CScriptEngine engine;
    engine.addNative("function ev(code)", asNative<evalText>, &engine);
    scripttest::RunResult result = scripttest::run(engine,
        "function f() { var x = 10; return ev(\"x = 3; x + 1\"); } r = f(); o = {a: 1}; p = ev(\"o\"); p.a = 2;");
    EXPECT_EQ("", result.error);
    EXPECT_EQ("4", scripttest::global(engine, "r"));
    EXPECT_EQ("3", scripttest::global(engine, "x"));
    scripttest::EvalResult a = scripttest::eval(engine, "o.a");
    EXPECT_EQ("2", a.text);
}

// An exception can leave from inside loops, calls, nested runs, endless recursion or the loop
// limit. All four pieces of state checked here must be back at rest afterwards. The scripts share
// one engine, so anything left over would also carry into the next one.
TEST(Engine, ErrorsInsideLoopsAndCallsLeaveTheEngineClean)
{
    CScriptEngine engine;
    engine.addNative("function run(code)", asNative<runTextUncaught>, &engine);
    const char* scripts[] = {
        "for (i = 0; i < 5; i++) { while (i < 9) { x = 1 / 0; } }",
        "function f(n) { for (j = 0; j < 3; j++) { if (n == 2) y = ; } }\nfor (i = 0; i < 5; i++) f(i);",
        "for (i = 0; i < 5; i++) run(\"for (k = 0; k < 3; k++) { q = }\");",
        "function f() { return f(); } f();",
        "while (1) { }",
    };
    for (const char* script : scripts) {
        scripttest::RunResult result = scripttest::run(engine, script);
        EXPECT_NE("", result.error) << script;
        EXPECT_TRUE(engine.scopeStack.empty()) << script;
        EXPECT_TRUE(engine.heldTemporaries.empty()) << script;
        EXPECT_EQ(0, engine.callDepth) << script;
        EXPECT_EQ(0, engine.nestingDepth) << script;
    }
}

// ---- guards against hostile text ----

TEST(Engine, RecursionIsLimited)
{
    CScriptEngine engine;
    scripttest::RunResult result = scripttest::run(engine, "function f(n) { return f(n + 1); }\nf(0);");
    EXPECT_EQ("Error Too much recursion at (line: 2, col: 3)", result.error);
    // Runs on the same engine right after the failure: 201 nested calls, n from 0 to 200, fit
    // within the limit, and would not if the depth of the failed run still counted.
    result = scripttest::run(engine, "function g(n) { if (n < 200) return g(n + 1); return n; }\nr = g(0);");
    EXPECT_EQ("", result.error);
    EXPECT_EQ("200", scripttest::global(engine, "r"));
}

// Parsing and running recurse on the native stack, so text that nests without bound has to be
// stopped by a counter before that stack runs out. The rows reach the limit through different
// grammar rules; a rule that recursed without counting would crash here instead of raising.
TEST(Engine, DeepNestingIsAScriptError)
{
    struct Row {
        const char* name;
        std::string script;
    } rows[] = {
        {"parentheses", "x = " + std::string(100000, '(')},
        {"megabyte_of_parentheses", "x = " + std::string(1 << 20, '(')},
        {"arrays", "x = " + std::string(100000, '[')},
        {"objects", "x = " + [] { std::string s; for (int i = 0; i < 50000; i++) s += "{a:"; return s; }()},
        {"blocks", std::string(100000, '{')},
        {"if_chain", [] { std::string s; for (int i = 0; i < 50000; i++) s += "if (1) "; return s + "x = 1;"; }()},
        {"else_if_chain", [] { std::string s = "x = 1;"; for (int i = 0; i < 50000; i++) s += " if (0) x = 2; else"; return s + " x = 3;"; }()},
        {"not_chain", "x = " + [] { std::string s; for (int i = 0; i < 50000; i++) s += "!("; return s; }()},
        {"minus_chain", "x = " + [] { std::string s; for (int i = 0; i < 50000; i++) s += "-("; return s; }()},
        {"assignment_chain", [] { std::string s; for (int i = 0; i < 50000; i++) s += "a = "; return s + "1;"; }()},
    };
    for (const Row& row : rows) {
        CScriptEngine engine;
        scripttest::RunResult result = scripttest::run(engine, row.script);
        // 22 is the length of the expected text; the position that follows it differs from row to
        // row.
        EXPECT_EQ("Error Too much nesting", result.error.substr(0, 22)) << row.name;
    }
}

// The other side of the limit: 300 levels must still be accepted.
TEST(Engine, ModerateNestingWorks)
{
    CScriptEngine engine;
    std::string script = "x = " + std::string(300, '(') + "1" + std::string(300, ')') + ";";
    EXPECT_EQ("", scripttest::run(engine, script).error);
    EXPECT_EQ("1", scripttest::global(engine, "x"));
}

// The chain is 5000 objects deep but is built by a loop, so neither the nesting limit nor the loop
// limit of 8192 is met. Printing, copying and freeing it must cope with that depth on their own.
TEST(Engine, DeepValuesAreDumpedCopiedAndFreedSafely)
{
    CScriptEngine engine;
    scripttest::RunResult result = scripttest::run(engine,
        "a = 0; for (i = 0; i < 5000; i++) a = {n: a}; b = [a];\n"
        "function f(x) { return x; } c = f(a);\n");
    EXPECT_EQ("", result.error);
    std::string dump;
    engine.globalObject->printTree("", "", dump);
    EXPECT_FALSE(dump.empty());
    CScriptVar* copy = engine.globalObject->lookupChild("a")->target->cloneDeep();
    // Holds the copy so that it is released at the end of the test. Being declared last, it goes
    // before the engine does.
    CScriptVarRef hold(copy);
}

TEST(Engine, RandomTextEndsInAnErrorOrNormally)
{
    // A fixed seed makes the texts the same in each run, so a failing round can be repeated.
    unsigned state = 2024;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // Takes the high bits, as the low bits of such a generator repeat after short periods.
        return (state >> 16) & 0x7FFF;
    };
    const char* pieces[] = {"(", ")", "{", "}", "[", "]", "x", "=", "1", ";", "function", "f", "while", "for",
                            "if", "else", "return", "var", ".", ",", "\"", "'", "new", "+", "-", "!", "&&",
                            "/*", "//", "\n", "0x", "1.5e", "this", "o", "a"};
    // One engine serves all the rounds, so what an earlier text defined or broke off is still
    // there for the later ones.
    CScriptEngine engine;
    for (int round = 0; round < 300; round++) {
        std::string text;
        // Even rounds are 200 arbitrary bytes, zero bytes included, which mainly try the lexer.
        // Odd rounds are 60 valid tokens in random order, which get further into the parser.
        if (round % 2 == 0) {
            for (int i = 0; i < 200; i++)
                text += static_cast<char>(next() & 0xFF);
        } else {
            for (int i = 0; i < 60; i++)
                text += std::string(pieces[next() % (sizeof pieces / sizeof pieces[0])]) + " ";
        }
        // The results are ignored, since either outcome is fine. What counts is that both calls
        // return and leave no scope behind.
        scripttest::run(engine, text);
        scripttest::eval(engine, text);
        EXPECT_TRUE(engine.scopeStack.empty());
    }
}

TEST(Engine, UnreffingTooFarPrintsADiagnostic)
{
    // A value starts with a count of 0, so the first decRef already takes it to -1. It lives on
    // the stack here, so decRef must report the fault and not delete the object.
    CScriptVar value(1);
    // Text still buffered from earlier would otherwise be written during the capture and end up in
    // the compared output.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    value.decRef();  // count 0: a counting fault, reported and survived
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ("OMFG, we have unreffed too far!\n", output);
    EXPECT_EQ(-1, value.refCount);
}

// Code only parsed, met again where it reads differently: deeper in the
// calls, where its nesting passes the limit; with a function literal that
// warns each time it is parsed; before a token that differs between the
// parts of a loop. The outcomes are the ones the grammar has always given.
TEST(Engine, SkippedStatementsMetAgainRunAsBefore)
{
    // 960 pairs of parentheses are accepted at the top call and one call down, but not on top of
    // the nesting that f(30) builds up.
    std::string deep = "0";
    for (int i = 0; i < 960; i++)
        deep = "(" + deep + ")";
    // Has no line break at its end, so three warnings follow each other directly. The literal
    // stands after a return and inside if (0), yet is still parsed once for each of the three
    // calls.
    const std::string warning = "Functions not defined at statement-level are not meant to have a name";
    struct Row {
        std::string script;
        std::string error;
        std::string output;
        std::vector<std::pair<const char*, const char*>> globals;
    };
    const Row rows[] = {
        {"function f(d) { if (d > 0) return f(d - 1); if (0) x = " + deep + "; return 1; }\n"
         "a = f(0); b = f(1); c = f(30);",
         "Error Too much nesting at (line: 2, col: 28)", "", {{"a", "1"}, {"b", "1"}, {"c", "undefined"}}},
        {"function g() { return 1; if (0) h = function k() {}; } for (i = 0; i < 3; i++) g();", "",
         warning + warning + warning, {{"i", "3"}}},
        {"n = 0; while (n < 3) if (0) n = 9; else n = n + 1; if (0) m = 1; else m = 2;", "", "", {{"n", "3"}, {"m", "2"}}},
        {"function r(d) { if (d < 1) return 0; return r(d - 1) + 1; } t = r(5) + r(3);", "", "", {{"t", "8"}}},
        {"function s(d) { if (d) { if (0) { q = 1; } else if (0) p = 2; return 1; } return 0; } u = s(1) + s(0);", "",
         "", {{"u", "1"}, {"q", "<none>"}, {"p", "<none>"}}},
    };
    for (const Row& row : rows) {
        // A new engine for each row, so that what was remembered about skipped code comes from
        // that row's own script.
        CScriptEngine engine;
        scripttest::RunResult result = scripttest::run(engine, row.script);
        EXPECT_EQ(row.error, result.error) << row.script.substr(0, 80);
        EXPECT_EQ(row.output, result.output) << row.script.substr(0, 80);
        for (const auto& global : row.globals)
            EXPECT_EQ(global.second, scripttest::global(engine, global.first)) << global.first;
    }
}

} // namespace

} // namespace veltscript
