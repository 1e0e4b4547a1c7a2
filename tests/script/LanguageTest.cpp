// The statements, operators, calls and closures of the language, a table per
// construct. Every row runs three ways: as top-level statements (output and
// error with its position), as the body of a function (the same output), and
// inside a branch that is never taken (nothing printed, no error, as long as
// the row fits the grammar).
#include <gtest/gtest.h>

#include <string>

#include "script/CycleCollector.h"
#include "script/ScriptInternals.h"
#include "script/SyntaxCheck.h"

namespace veltscript {

namespace {

struct Row {
    const char* name;
    const char* code;
    const char* output;  // what print() wrote, a line per call
    const char* error;   // the run's error text, or ""
};

void printNative(CScriptVar* scope, void* userdata)
{
    *static_cast<std::string*>(userdata) += scope->getParameter("text")->getString() + "\n";
}

// optional(a, b?, c?): prints its arguments, "-" for one left out.
void optionalNative(CScriptVar* scope, void* userdata)
{
    std::string& out = *static_cast<std::string*>(userdata);
    for (const char* name : {"a", "b", "c"}) {
        CScriptVar* v = scope->getParameter(name);
        out += v->isUndefined() ? std::string("-") : v->getString();
        out += name[0] == 'c' ? "\n" : " ";
    }
}

struct Outcome {
    std::string output;
    std::string error;
};

Outcome runText(const std::string& code)
{
    Outcome outcome;
    CScriptEngine engine;
    installBuiltins(&engine);
    engine.setOutputSink([&outcome](const char* bytes, size_t length) { outcome.output.append(bytes, length); });
    engine.addNative("function print(text)", asNative<printNative>, &outcome.output);
    engine.addNative("function optional(a, b?, c?)", asNative<optionalNative>, &outcome.output);
    try {
        engine.execute(code);
    } catch (CScriptException* e) {
        outcome.error = e->errorText;
        delete e;
    }
    return outcome;
}

class LanguageRows : public testing::TestWithParam<Row> {};

TEST_P(LanguageRows, AsStatements)
{
    Outcome got = runText(GetParam().code);
    EXPECT_EQ(GetParam().output, got.output);
    EXPECT_EQ(GetParam().error, got.error);
}

TEST_P(LanguageRows, InsideAFunction)
{
    Outcome got = runText(std::string("function wrapped() {\n") + GetParam().code + "\n}\nwrapped();");
    EXPECT_EQ(GetParam().output, got.output);
    EXPECT_EQ(std::string(GetParam().error).empty(), got.error.empty()) << got.error;
}

TEST_P(LanguageRows, OnlyParsed)
{
    if (std::string(GetParam().error).find(" expected ") != std::string::npos)
        return;  // a syntax error fails where it is only parsed too
    Outcome got = runText(std::string("if (0) {\n") + GetParam().code + "\n}\nprint(\"end\");");
    EXPECT_EQ("end\n", got.output);
    EXPECT_EQ("", got.error);
}

std::string rowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

const Row callRows[] = {
    {"native_optional_left_out", "optional(1);", "1 - -\n", ""},
    {"native_optional_given", "optional(1, \"x\");", "1 x -\n", ""},
    {"native_all_given", "optional(1, 2, 3);", "1 2 3\n", ""},
    {"native_required_left_out", "optional();", "",
     "Error Got ')' expected EOF at (line: 1, col: 10) in 'optional();' at (line: 1, col: 9)"},
    {"native_too_many", "optional(1, 2, 3, 4);", "",
     "Error Got INT expected ')' at (line: 1, col: 19) in 'optional(1, 2, 3, 4);' at (line: 1, col: 17)"},
    {"script_function_fewer_arguments", "function f(a, b) { print(a); print(b); } f(1);", "1\nundefined\n", ""},
    {"script_function_no_arguments", "function f(a) { a.x = 1; print(a.x); } f(); f();", "1\n1\n", ""},
    {"script_function_more_arguments_run", "function f(a) { print(a); } n = 0; f(1, n = 5); print(n);", "1\n5\n", ""},
    {"arguments_hold_every_argument",
     "function f(a) { print(arguments.length); print(arguments[0] + arguments[2]); } f(1, 2, 3);", "3\n4\n", ""},
    {"arguments_of_a_call_with_none", "function f() { print(arguments.length); } f();", "0\n", ""},
    {"parameter_named_arguments_wins", "function f(arguments) { print(arguments); } f(7, 8);", "7\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Calls, LanguageRows, testing::ValuesIn(callRows), rowName);

const Row statementRows[] = {
    {"break_leaves_while", "i = 0; while (1) { i++; if (i == 3) break; } print(i);", "3\n", ""},
    {"continue_skips_rest", "s = 0; for (i = 0; i < 5; i++) { if (i == 2) continue; s += i; } print(s);", "8\n", ""},
    {"labelled_continue", "n = 0; outer: for (i = 0; i < 3; i++) { for (j = 0; j < 3; j++) { if (j == 1) continue outer; n++; } } print(n);", "3\n", ""},
    {"labelled_break", "n = 0; outer: while (1) { while (1) { n++; break outer; } } print(n);", "1\n", ""},
    {"labelled_block", "a: { print(1); break a; print(2); } print(3);", "1\n3\n", ""},
    {"break_outside_loop", "break;", "", "Error Got break expected EOF at (line: 1, col: 1) in 'break;' at (line: 1, col: 1)"},
    {"unknown_label", "while (1) { break nowhere; }", "",
     "Error Got ID expected ';' at (line: 1, col: 19) in 'while (1) { break nowhere; }' at (line: 1, col: 17)"},
    {"do_while_runs_once", "i = 5; do { print(i); i++; } while (i < 3); print(i);", "5\n6\n", ""},
    {"do_while_loops", "i = 0; do i++; while (i < 4); print(i);", "4\n", ""},
    {"do_while_break_continue", "i = 0; do { i++; if (i < 3) continue; break; } while (1); print(i);", "3\n", ""},
    {"empty_for_parts", "i = 0; for (;;) { if (++i > 4) break; } print(i); for (j = 0; j < 2;) j++; print(j);", "5\n2\n", ""},
    {"for_in_object", "o = {a: 1, b: 2, c: 3}; for (var k in o) print(k + o[k]);", "a1\nb2\nc3\n", ""},
    {"for_in_array_ascending", "a = []; a[2] = 1; a[0] = 1; a[10] = 1; for (k in a) print(k);", "0\n2\n10\n", ""},
    {"for_in_prototype_chain", "p = {x: 1, y: 2}; o = new p; o.z = 4; for (k in o) print(k);", "z\nx\ny\n", ""},
    {"for_in_removed_member_skipped", "o = {a: 1, b: 2, c: 3}; for (k in o) { print(k); delete o.b; }", "a\nc\n", ""},
    {"for_in_string_and_nothing", "for (k in \"ab\") print(k); for (k in undefined) print(k); for (k in 5) print(k);", "0\n1\n", ""},
    {"for_in_skips_built_in_functions", "o = {a: 1, r: Math.rand}; for (k in o) print(k); n = 0; for (k in Math) n++; print(n);", "a\n0\n", ""},
    {"for_in_break", "o = {a: 1, b: 2}; for (k in o) { print(k); break; }", "a\n", ""},
    {"switch_matches_strictly", "function f(x) { switch (x) { case 1: return \"one\"; case \"1\": return \"text\"; default: return \"other\"; } } print(f(1)); print(f(\"1\")); print(f(2));", "one\ntext\nother\n", ""},
    {"switch_falls_through", "switch (2) { case 1: print(1); case 2: print(2); case 3: print(3); break; case 4: print(4); }", "2\n3\n", ""},
    {"switch_default_anywhere", "switch (9) { default: print(\"d\"); case 1: print(1); break; case 2: print(2); }", "d\n1\n", ""},
    {"switch_no_match", "switch (9) { case 1: print(1); } print(\"after\");", "after\n", ""},
    {"switch_continue_reaches_loop", "for (i = 0; i < 3; i++) { switch (i) { case 1: continue; } print(i); }", "0\n2\n", ""},
    {"switch_is_still_a_call_without_block", "function switch(x) { print(x); } switch(4);", "4\n", ""},
    {"try_catch_thrown_value", "try { throw 5; print(\"no\"); } catch (e) { print(e + 1); }", "6\n", ""},
    {"try_catch_object", "try { throw {message: \"bad\", code: 7}; } catch (e) { print(e.message + e.code); }", "bad7\n", ""},
    {"catch_script_error", "try { nope(); } catch (e) { print(e.message); }", "Expecting 'nope' to be a function\n", ""},
    {"throw_from_a_call", "function f(x) { if (x > 1) throw \"big\"; return x; } try { print(f(1)); print(f(2)); } catch (e) { print(e); }", "1\nbig\n", ""},
    {"finally_runs", "try { print(1); } finally { print(2); } try { throw 1; } catch (e) { print(3); } finally { print(4); }", "1\n2\n3\n4\n", ""},
    {"finally_after_return", "function f() { try { return 1; } finally { print(\"f\"); } } print(f());", "f\n1\n", ""},
    {"finally_after_break", "while (1) { try { break; } finally { print(\"f\"); } } print(\"out\");", "f\nout\n", ""},
    {"finally_then_rethrow", "try { try { throw 2; } finally { print(1); } } catch (e) { print(e); }", "1\n2\n", ""},
    {"throw_ends_the_expression", "function t() { throw 1; } x = 5; try { x = t() + 1; } catch (e) {} print(x);", "5\n", ""},
    {"throw_in_an_argument_calls_nothing", "function t() { throw 1; } n = 0; function g(a) { n = 9; } try { g(t()); } catch (e) {} print(n);", "0\n", ""},
    {"throw_through_calls", "function t() { throw \"z\"; } function w() { t(); print(\"no\"); } try { w(); } catch (e) { print(e); }", "z\n", ""},
    {"throw_in_a_for_iteration", "function t() { throw 7; } try { for (i = 0; i < 3; i = t()) print(i); } catch (e) { print(\"c\" + e); }", "0\nc7\n", ""},
    {"finally_return_replaces_throw", "function f() { try { throw 1; } finally { return 2; } } print(f());", "2\n", ""},
    {"throw_in_catch_reaches_outer", "try { try { throw 1; } catch (e) { throw e + 1; } } catch (e) { print(e); }", "2\n", ""},
    {"catch_name_restored", "e = 1; try { throw 2; } catch (e) { print(e); } print(e);", "2\n1\n", ""},
    {"uncaught_throw_in_a_function", "function f() { throw \"deep\"; }\nf();", "", "Error Uncaught deep at (line: 2, col: 2)"},
    {"uncaught_throw", "x = 1;\nthrow \"oops\";", "", "Error Uncaught oops at (line: 2, col: 11)"},
    {"expression_statements", "function Foo() { print(\"made\"); } new Foo(); (print)(1); !0 && print(2); n = 1; ++n; print(n); [1][0]; \"a\".length;", "made\n1\n2\n2\n", ""},
    {"var_lists", "var a = 1, b, c = a + 1; print(a); print(b); print(c);", "1\nundefined\n2\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Statements, LanguageRows, testing::ValuesIn(statementRows), rowName);

const Row operatorRows[] = {
    {"conditional", "print(1 ? \"a\" : \"b\"); print(0 ? \"a\" : \"b\"); print(\"x\" ? 1 : 2); x = 0 ? f() : 3; print(x);", "a\nb\n2\n3\n", ""},
    {"typeof_kinds", "print(typeof 1); print(typeof 1.5); print(typeof true); print(typeof \"s\"); print(typeof undefined); print(typeof nothing); print(typeof null); print(typeof {}); print(typeof []); print(typeof print); print(typeof function() {});",
     "number\nnumber\nnumber\nstring\nundefined\nundefined\nobject\nobject\nobject\nfunction\nfunction\n", ""},
    {"delete_members", "o = {a: 1, b: 2}; print(delete o.a); k = \"b\"; delete o[k]; print(o.a); print(\"b\" in o);", "1\nundefined\n0\n", ""},
    {"in_operator", "o = {a: 1}; print(\"a\" in o); print(\"b\" in o); print(0 in [5]); print(\"length\" in []);", "1\n0\n1\n1\n", ""},
    {"in_needs_an_object", "x = \"a\" in 5;", "", "Error Expecting an object after 'in' at (line: 1, col: 12)"},
    {"instanceof_operator", "function P() {} p = new P(); print(p instanceof P); print({} instanceof P); Q = {}; q = new Q; print(q instanceof Q);", "1\n0\n1\n", ""},
    {"shifts_and_not", "print(1 << 4); print(-16 >> 2); print(-1 >>> 28); print(~5); print(1 << 31); print(3 + 1 << 1);", "16\n-4\n15\n-6\n-2147483648\n8\n", ""},
    {"compound_assignments", "x = 7; x *= 3; print(x); x /= 2; print(x); x %= 4; print(x); x <<= 3; print(x); x >>= 1; print(x); x >>>= 1; print(x); x &= 3; print(x); x |= 8; print(x); x ^= 1; print(x);",
     "21\n10\n2\n16\n8\n4\n0\n8\n9\n", ""},
    {"integers_wrap", "x = 2147483647; x *= 2; print(x); y = 65536; y <<= 16; print(y);", "-2\n0\n", ""},
    {"shift_of_double_fails", "x = 1.5 << 1;", "", "Error This operation not supported on the Double datatype at (line: 1, col: 12)"},
    {"prefix_increment", "i = 1; print(++i); print(--i); print(i);", "2\n1\n1\n", ""},
    {"escapes", "print(\"a\\tb\".length); print(\"\\x41\\u00e9\"); print(\"\\0\".length); print(\"\\q\");", "3\nA\xC3\xA9\n1\nq\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Operators, LanguageRows, testing::ValuesIn(operatorRows), rowName);

const Row objectRows[] = {
    {"new_runs_the_function", "function Player(name) { this.name = name; this.score = 0; } p = new Player(\"bob\"); print(p.name); print(p.score);", "bob\n0\n", ""},
    {"new_returned_object_replaces", "function F() { this.a = 1; return {b: 2}; } o = new F(); print(o.a); print(o.b);", "undefined\n2\n", ""},
    {"new_without_parentheses", "function F() { this.a = 3; } o = new F; print(o.a);", "3\n", ""},
    {"new_then_postfix", "function F() { this.a = 4; } print(new F().a);", "4\n", ""},
    {"new_object_class_keeps_old_error", "P = {}; o = new P(1);", "",
     "Error Got INT expected ')' at (line: 1, col: 19) in 'P = {}; o = new P(1);' at (line: 1, col: 18)"},
    {"members_of_literals", "print(\"abc\".length); print([1, 2][1]); print({a: 5}.a); function f() { return {x: 6}; } print(f().x);", "3\n2\n5\n6\n", ""},
    {"string_index", "s = \"hey\"; print(s[0]); print(s[2]); print(s[3]); print(\"abc\"[1]);", "h\ny\nundefined\nb\n", ""},
    {"call_of_a_group", "f = function(x) { return x * 2; }; print((f)(4)); print((function() { return 7; })());", "8\n7\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Objects, LanguageRows, testing::ValuesIn(objectRows), rowName);

// Errors in the new syntax, at the token at fault, in today's form.
const Row syntaxErrorRows[] = {
    {"do_without_while", "do x = 1; (0);", "", "Error Got '(' expected while at (line: 1, col: 11) in 'do x = 1; (0);' at (line: 1, col: 9)"},
    {"do_condition_without_parentheses", "do { } while 0;", "", "Error Got INT expected '(' at (line: 1, col: 14) in 'do { } while 0;' at (line: 1, col: 12)"},
    {"switch_body_without_case", "switch (x) { foo: 1; }", "", "Error Got ID expected '}' at (line: 1, col: 14) in 'switch (x) { foo: 1; }' at (line: 1, col: 12)"},
    {"case_without_colon", "switch (1) { case 1 x = 2; }", "", "Error Got ID expected ':' at (line: 1, col: 21) in 'switch (1) { case 1 x = 2; }' at (line: 1, col: 19)"},
    {"catch_without_parentheses", "try { } catch e { }", "", "Error Got ID expected '(' at (line: 1, col: 15) in 'try { } catch e { }' at (line: 1, col: 13)"},
    {"try_without_catch_or_finally", "try { x = 1; } y = 2;", "", "Error Got ID expected ID at (line: 1, col: 16) in 'try { x = 1; } y = 2;' at (line: 1, col: 14)"},
    {"for_in_without_object", "for (var k in ) {}", "", "Error Got ')' expected EOF at (line: 1, col: 15) in 'for (var k in ) {}' at (line: 1, col: 13)"},
    {"for_in_without_parenthesis", "for (k in o {}", "", "Error Got '{' expected ')' at (line: 1, col: 13) in 'for (k in o {}' at (line: 1, col: 11)"},
    {"conditional_without_colon", "x = 1 ? 2;", "", "Error Got ';' expected ':' at (line: 1, col: 10) in 'x = 1 ? 2;' at (line: 1, col: 9)"},
    {"continue_outside_loop", "continue;", "", "Error Got continue expected EOF at (line: 1, col: 1) in 'continue;' at (line: 1, col: 1)"},
    {"continue_to_a_block", "a: { continue a; }", "", "Error Got continue expected EOF at (line: 1, col: 6) in 'a: { continue a; }' at (line: 1, col: 4)"},
    {"var_list_without_name", "var a = 1, ;", "", "Error Got ';' expected ID at (line: 1, col: 12) in 'var a = 1, ;' at (line: 1, col: 10)"},
    {"no_comma_operator", "x = (1, 2);", "", "Error Got ',' expected ')' at (line: 1, col: 7) in 'x = (1, 2);' at (line: 1, col: 6)"},
};

INSTANTIATE_TEST_SUITE_P(SyntaxErrors, LanguageRows, testing::ValuesIn(syntaxErrorRows), rowName);

const Row closureRows[] = {
    {"counter_keeps_its_local", "function counter() { var n = 0; return function() { n++; return n; }; } c = counter(); c(); print(c()); d = counter(); print(d()); print(c());", "2\n1\n3\n", ""},
    {"kept_scope_before_callers", "function make() { var v = \"kept\"; return function() { return v; }; } function caller() { var v = \"caller\"; return f(); } f = make(); print(caller());", "kept\n", ""},
    {"callers_still_seen", "function make() { return function() { return w; }; } function caller() { var w = \"dynamic\"; return f(); } f = make(); print(caller());", "dynamic\n", ""},
    {"nested_closures", "function a(x) { return function(y) { return function(z) { return x + y + z; }; }; } print(a(1)(2)(3));", "6\n", ""},
    {"callback_per_user", "function greeter(nick) { return function(text) { return nick + \": \" + text; }; } g = {}; g.bob = greeter(\"bob\"); g.amy = greeter(\"amy\"); print(g.bob(\"hi\")); print(g.amy(\"yo\"));", "bob: hi\namy: yo\n", ""},
    {"closure_dump_hides_scope", "function make() { var secret = 1; return function(a) { return secret; }; } f = make(); f.dump();", "> '' = '{ return secret; }' FUNCTION \n>  'a' = 'undefined' \n", ""},
    {"top_level_function_unchanged", "v = 1; function g() { return v; } function h() { var v = 2; return g(); } print(h());", "2\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Closures, LanguageRows, testing::ValuesIn(closureRows), rowName);

// A cycle through a closure (a function kept in the scope it keeps) is
// freed by the collector.
TEST(Closures, CyclesAreCollected)
{
    CScriptEngine engine;
    engine.execute("function make() { var self = function() { return self; }; return self; } for (i = 0; i < 50; i++) make();");
    size_t before = liveScriptValues();
    engine.execute("for (i = 0; i < 200; i++) make();");
    engine.collectCycles();
    EXPECT_LE(liveScriptValues(), before + 10);
}

struct SyntaxRow {
    const char* name;
    const char* code;
    const char* found;  // "line:col message" per error, joined by "|"
};

const SyntaxRow syntaxRows[] = {
    {"clean", "x = 1; function f(a) { return a; } switch (x) { case 1: break; }", ""},
    {"top_level", "x = 1 y;", "1:7 Got ID expected ';'"},
    {"inside_a_function_body", "x = 1;\nfunction f() {\n  if (x) { y = ; }\n}", "3:15 Got ';' expected EOF"},
    {"nested_function_bodies", "function f() { return function() { a b; }; }\nfunction g() { c d; }",
     "1:38 Got ID expected ';'|2:17 Got ID expected ';'"},
    {"block_left_open", "function f() { x = 1;", "1:22 Got EOF expected '}'"},
    {"new_syntax", "try { x = 1; }\nfor (var k in o) { continue nowhere; }", "2:0 Got for expected ID"},
};

class SyntaxRows : public testing::TestWithParam<SyntaxRow> {};

TEST_P(SyntaxRows, FoundWithPositions)
{
    std::string found;
    for (const CScriptSyntaxError& e : findSyntaxErrors(GetParam().code)) {
        if (!found.empty())
            found += "|";
        found += std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message;
    }
    EXPECT_EQ(GetParam().found, found);
}

INSTANTIATE_TEST_SUITE_P(Check, SyntaxRows, testing::ValuesIn(syntaxRows),
                         [](const testing::TestParamInfo<SyntaxRow>& info) { return std::string(info.param.name); });

// A long chain of prefix operators stops at the nesting limit, as a long
// chain of parentheses does, instead of running the native stack out.
TEST(Nesting, PrefixChainsAreBounded)
{
    for (const char* op : {"~", "++", "typeof ", "delete "}) {
        std::string text = "x = ";
        for (int i = 0; i < 50000; i++)
            text += op;
        text += "1;";
        EXPECT_NE(std::string::npos, runText(text).error.find("Too much nesting")) << op;
        EXPECT_FALSE(findSyntaxErrors(text).empty()) << op;
    }
}

// A caught error says where it stopped the run, as an error text would.
TEST(Catch, ErrorObjectHasLineAndColumn)
{
    Outcome got = runText("x = 1;\ntry { nope(); } catch (e) { print(e.line + \":\" + e.col); }");
    EXPECT_EQ("2:9\n", got.output);
}

// The limits end the run through any try, and no finally runs for them.
TEST(Catch, LimitsAreNotCaught)
{
    const char* texts[] = {
        "try { while (1) {} } catch (e) { print(\"caught\"); } finally { print(\"f\"); }",
        "function f() { f(); } try { f(); } catch (e) { print(\"caught\"); } finally { print(\"f\"); }",
        "try { x = 1 y; } catch (e) { print(\"caught\"); } finally { print(\"f\"); }",
    };
    for (const char* text : texts) {
        Outcome got = runText(text);
        EXPECT_NE("", got.error) << text;
        EXPECT_EQ(std::string::npos, got.output.find("caught")) << text;
        EXPECT_EQ(std::string::npos, got.output.find("f\n")) << text;
    }
}

// An optional parameter is not shown where a native's parameters would be.
TEST(OptionalParameters, DoNotShowInDumps)
{
    CScriptEngine engine;
    std::string out;
    engine.setOutputSink([&out](const char* bytes, size_t length) { out.append(bytes, length); });
    engine.addNative("function two(a, b?)", asNative<optionalNative>, &out);
    std::string dump;
    engine.getGlobalObject()->lookupChild("two")->target->printTree("", "two", dump);
    EXPECT_EQ("'two' = '' FUNCTION NATIVE \n 'a' = 'undefined' \n", dump);
    EXPECT_EQ("function (a) ", engine.getGlobalObject()->lookupChild("two")->target->toSourceText());
}

TEST(OptionalParameters, OnlyTrailing)
{
    CScriptEngine engine;
    try {
        engine.addNative("function bad(a?, b)", asNative<optionalNative>, nullptr);
        FAIL() << "a required parameter after an optional one was taken";
    } catch (CScriptException* e) {
        EXPECT_EQ("Got ')' expected '?' at (line: 1, col: 19) in 'function bad(a?, b)'", e->errorText);
        delete e;
    }
}

} // namespace

} // namespace veltscript
