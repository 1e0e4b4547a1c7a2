// The standard library beyond the first built-ins: strings, arrays,
// objects, numbers, Math, JSON.parse, JSON.stringify with an indent and
// Date, driven through scripts. Each row leaves its result in r.

#include "script/ScriptInternals.h"
#include "tests/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace veltscript {

namespace {

struct Row {
    const char* name;
    std::string code;
    std::string text;   // getString() of r
    std::string kinds;  // kindNames() of r
};

struct ErrorRow {
    const char* name;
    std::string code;
    std::string errorStart;
};

using Library = scripttest::LibraryEngine;

void expectRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        scripttest::RunResult run = scripttest::run(library.engine, row.code);
        ASSERT_EQ(run.error, "");
        CScriptVarRef* r = library.engine.getGlobalObject()->lookupChild("r");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->target->getString(), row.text);
        EXPECT_EQ(r->target->kindNames(), row.kinds);
    }
}

void expectErrors(const std::vector<ErrorRow>& rows)
{
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        Library library;
        scripttest::RunResult run = scripttest::run(library.engine, row.code);
        EXPECT_EQ(run.error.substr(0, row.errorStart.size()), row.errorStart) << run.error;
    }
}

const std::string S = "STRING ";
const std::string I = "INTEGER ";
const std::string D = "DOUBLE ";
const std::string A = "ARRAY ";

} // namespace

TEST(StandardLibrary, Strings)
{
    expectRows({
        {"length", "s = \"hello\"; r = s.length;", "5", I},
        {"length counts bytes", "s = \"\xD0\x9F\xD0\xA0\"; r = s.length;", "4", I},
        {"charCodeAt", "s = \"A\xE9\"; r = s.charCodeAt(0) + \",\" + s.charCodeAt(1);", "65,233", S},
        {"charCodeAt left out is 0", "s = \"AB\"; r = s.charCodeAt();", "65", I},
        {"charCodeAt past the end is NaN", "s = \"AB\"; r = isNaN(s.charCodeAt(2));", "1", I},
        {"fromCharCode", "r = String.fromCharCode(104, 105);", "hi", S},
        {"fromCharCode above a byte is UTF-8", "r = String.fromCharCode(1055);", "\xD0\x9F", S},
        {"indexOf from", "s = \"abcabc\"; r = s.indexOf(\"b\", 2);", "4", I},
        {"indexOf from past the end", "s = \"abc\"; r = s.indexOf(\"b\", 9);", "-1", I},
        {"lastIndexOf", "s = \"abcabc\"; r = s.lastIndexOf(\"b\");", "4", I},
        {"lastIndexOf from", "s = \"abcabc\"; r = s.lastIndexOf(\"b\", 3);", "1", I},
        {"lastIndexOf missing", "s = \"abc\"; r = s.lastIndexOf(\"z\");", "-1", I},
        {"slice", "s = \"hello\"; r = s.slice(1, 3);", "el", S},
        {"slice negative", "s = \"hello\"; r = s.slice(-3);", "llo", S},
        {"slice swapped is empty", "s = \"hello\"; r = s.slice(3, 1);", "", S},
        {"substr", "s = \"hello\"; r = s.substr(1, 3);", "ell", S},
        {"substr negative start", "s = \"hello\"; r = s.substr(-2);", "lo", S},
        {"substring as it was", "s = \"hello\"; r = s.substring(1, 10);", "", S},
        {"toLowerCase ASCII", "s = \"!Seen BOB\"; r = s.toLowerCase();", "!seen bob", S},
        {"toLowerCase Cyrillic", "s = \"\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2\"; r = s.toLowerCase();",
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", S},
        {"toUpperCase Greek", "s = \"\xCE\xB1\xCE\xB2\"; r = s.toUpperCase();", "\xCE\x91\xCE\x92", S},
        {"case keeps bytes that are not UTF-8", "s = \"A\xFF\xC3\"; r = s.toLowerCase();", "a\xFF\xC3", S},
        {"trim", "s = \" \t hi there \r\n\"; r = \"[\" + s.trim() + \"]\";", "[hi there]", S},
        {"trim no-break space", "s = \"\xC2\xA0x\xC2\xA0\"; r = \"[\" + s.trim() + \"]\";", "[x]", S},
        {"trimLeft", "s = \"  x  \"; r = \"[\" + s.trimLeft() + \"]\";", "[x  ]", S},
        {"trimRight", "s = \"  x  \"; r = \"[\" + s.trimRight() + \"]\";", "[  x]", S},
        {"trim of spaces only", "s = \"   \"; r = \"[\" + s.trim() + \"]\";", "[]", S},
        {"startsWith", "s = \"!seen bob\"; r = s.startsWith(\"!seen\") + \",\" + s.startsWith(\"seen\", 1);", "1,1", S},
        {"startsWith longer", "s = \"ab\"; r = s.startsWith(\"abc\");", "0", I},
        {"endsWith", "s = \"file.txt\"; r = s.endsWith(\".txt\") + \",\" + s.endsWith(\"file\", 4);", "1,1", S},
        {"includes", "s = \"hello\"; r = s.includes(\"ell\") + \",\" + s.includes(\"ell\", 2);", "1,0", S},
        {"repeat", "s = \"ab\"; r = s.repeat(3);", "ababab", S},
        {"repeat zero", "s = \"ab\"; r = s.repeat(0);", "", S},
        {"replace first only", "s = \"a-b-c\"; r = s.replace(\"-\", \"+\");", "a+b-c", S},
        {"replace patterns", "s = \"cat\"; r = s.replace(\"a\", \"[$&$$]\");", "c[a$]t", S},
        {"replace before and after", "s = \"abc\"; r = s.replace(\"b\", \"$'$`\");", "acac", S},
        {"replace missing", "s = \"abc\"; r = s.replace(\"x\", \"y\");", "abc", S},
        {"replace with a function",
         "s = \"say hi\"; r = s.replace(\"hi\", function(m, at, all) { return m.toUpperCase() + at + all.length; });",
         "say HI46", S},
        {"split limit", "s = \"a,b,c\"; p = s.split(\",\", 2); r = p.length + p[1];", "2b", S},
        {"split limit zero", "s = \"a,b\"; p = s.split(\",\", 0); r = p.length;", "0", I},
        {"split the empty text on nothing", "s = \"\"; p = s.split(\"\"); r = p.length;", "0", I},
        {"concat", "s = \"a\"; r = s.concat(\"b\", 1, \"c\");", "ab1c", S},
        {"localeCompare", "s = \"a\"; r = s.localeCompare(\"b\") + \",\" + s.localeCompare(\"a\") + \",\" + s.localeCompare(\"A\");",
         "-1,0,1", S},
    });
}

TEST(StandardLibrary, Arrays)
{
    expectRows({
        {"pop", "a = [1, 2, 3]; x = a.pop(); r = x + \":\" + a.length;", "3:2", S},
        {"pop of the empty array", "a = []; r = a.pop();", "undefined", ""},
        {"shift", "a = [1, 2, 3]; x = a.shift(); r = x + \":\" + a.join(\",\");", "1:2,3", S},
        {"unshift", "a = [3]; n = a.unshift(1, 2); r = n + \":\" + a.join(\",\");", "3:1,2,3", S},
        {"slice", "a = [1, 2, 3, 4]; r = a.slice(1, -1).join(\",\");", "2,3", S},
        {"slice copies", "a = [1, 2]; b = a.slice(); b[0] = 9; r = a[0];", "1", I},
        {"splice", "a = [1, 2, 3, 4]; d = a.splice(1, 2, \"x\"); r = d.join(\",\") + \":\" + a.join(\",\");", "2,3:1,x,4", S},
        {"splice to the end", "a = [1, 2, 3]; d = a.splice(1); r = d.join(\",\") + \":\" + a.join(\",\");", "2,3:1", S},
        {"concat", "a = [1]; b = a.concat([2, 3], 4); r = b.join(\",\") + \":\" + a.length;", "1,2,3,4:1", S},
        {"indexOf", "a = [1, \"1\", 2]; r = a.indexOf(\"1\") + \",\" + a.indexOf(2) + \",\" + a.indexOf(5);", "1,2,-1", S},
        {"indexOf from", "a = [1, 2, 1]; r = a.indexOf(1, 1);", "2", I},
        {"lastIndexOf", "a = [1, 2, 1]; r = a.lastIndexOf(1) + \",\" + a.lastIndexOf(1, 1);", "2,0", S},
        {"reverse", "a = [1, 2, 3]; a.reverse(); r = a.join(\",\");", "3,2,1", S},
        {"sort by text", "a = [10, 9, 1, \"b\", \"a\"]; a.sort(); r = a.join(\",\");", "1,10,9,a,b", S},
        {"sort with a comparison", "a = [10, 9, 1]; a.sort(function(x, y) { return x - y; }); r = a.join(\",\");", "1,9,10", S},
        {"sort is stable",
         "a = [{k: 1, n: \"a\"}, {k: 0, n: \"b\"}, {k: 1, n: \"c\"}, {k: 0, n: \"d\"}];"
         "a.sort(function(x, y) { return x.k - y.k; }); r = a[0].n + a[1].n + a[2].n + a[3].n;",
         "bdac", S},
        {"sort with an inconsistent comparison", "a = [5, 1, 4, 2, 3, 9, 0]; a.sort(function(x, y) { return 1; }); r = a.length;",
         "7", I},
        {"sort returns the array", "a = [2, 1]; r = a.sort().join(\",\");", "1,2", S},
        {"forEach", "t = 0; a = [1, 2, 3]; a.forEach(function(x, i) { t = t + x * i; }); r = t;", "8", I},
        {"forEach sees the caller's locals",
         "function f() { var total = 0; var a = [1, 2]; a.forEach(function(x) { total = total + x; }); return total; } r = f();",
         "3", I},
        {"map", "a = [1, 2, 3]; r = a.map(function(x) { return x * 2; }).join(\",\");", "2,4,6", S},
        {"filter", "a = [1, 2, 3, 4]; r = a.filter(function(x) { return x % 2 == 0; }).join(\",\");", "2,4", S},
        {"map and filter chained",
         "a = [1, 2, 3, 4]; r = a.map(function(x) { return x + 1; }).filter(function(x) { return x > 2; }).join(\",\");",
         "3,4,5", S},
        {"reduce", "a = [1, 2, 3]; r = a.reduce(function(s, x) { return s + x; });", "6", I},
        {"reduce with an initial value", "a = [1, 2, 3]; r = a.reduce(function(s, x) { return s + x; }, \"\");", "123", S},
        {"reduceRight", "a = [1, 2, 3]; r = a.reduceRight(function(s, x) { return s + x; }, \"\");", "321", S},
        {"some", "a = [1, 2]; r = a.some(function(x) { return x > 1; }) + \",\" + a.some(function(x) { return x > 5; });",
         "1,0", S},
        {"every", "a = [1, 2]; r = a.every(function(x) { return x > 0; }) + \",\" + a.every(function(x) { return x > 1; });",
         "1,0", S},
        {"length set shorter drops the tail", "a = [1, 2, 3, 4]; a.length = 2; r = a.join(\",\") + \":\" + a.length;", "1,2:2",
         S},
        {"length set to 0", "a = [1, 2]; a.length = 0; r = a.length + \":\" + a.pop();", "0:undefined", S},
        {"length set longer reads back", "a = [1]; a.length = 3; r = a.length;", "3", I},
        {"length set by an operator", "a = [1, 2, 3]; a.length -= 1; r = a.join(\",\");", "1,2", S},
        {"a library name assigned becomes the value's own",
         "o = {}; o.keys = 5; p = {}; r = o.keys + \":\" + Object.keys(p).length;", "5:0", S},
        {"an array's own map", "a = [1]; a.map = 7; b = [2]; r = a.map + \":\" + b.map(function(x) { return x; })[0];",
         "7:2", S},
        {"isArray", "r = Array.isArray([1]) + \",\" + Array.isArray({}) + \",\" + Array.isArray(\"a\");", "1,0,0", S},
        {"a callback that empties the array",
         "a = [1, 2, 3, 4]; n = 0; a.forEach(function(x) { n = n + 1; a.pop(); a.pop(); }); r = n;", "2", I},
        {"a callback that shifts the array",
         "a = [{v: 1}, {v: 2}, {v: 3}]; s = \"\"; a.forEach(function(x) { s = s + x.v; a.shift(); }); r = s;", "13", S},
        {"a callback that grows the array visits the first length only",
         "a = [1, 2]; n = 0; a.forEach(function(x) { n = n + 1; a.push(x); }); r = n + \":\" + a.length;", "2:4", S},
        {"an element read before a pop that drops it", "a = [1, 2]; r = a[1] + a.pop();", "4", I},
        {"a method of an element that empties its array",
         "a = [{f: function() { a.length = 0; return 5; }}]; r = a[0].f() + a.length;", "5", I},
        {"an element called that sorts its array away",
         "a = [function() { a.sort(); a.shift(); return 1; }, 2]; r = a[0]();", "1", I},
        {"a callback's throw is caught around the call",
         "a = [1, 2, 3]; n = 0; try { a.forEach(function(x) { n = n + 1; if (x == 2) throw \"stop\"; }); } catch (e) { r = e + n; }",
         "stop2", S},
        {"a comparison's throw leaves the array whole",
         "a = [3, 1, 2]; try { a.sort(function(x, y) { throw 1; }); } catch (e) { r = a.length; }", "3", I},
        {"a replacement function's throw", "s = \"ab\"; try { s.replace(\"a\", function(m) { throw \"x\"; }); } catch (e) { r = e; }",
         "x", S},
        {"a comparison that changes the array",
         "a = [3, 1, 2]; a.sort(function(x, y) { a.pop(); return x - y; }); r = a.join(\",\");", "1,2,3", S},
    });
}

TEST(StandardLibrary, ObjectsAndNumbers)
{
    expectRows({
        {"keys", "o = {b: 1, a: 2}; r = Object.keys(o).join(\",\");", "b,a", S},
        {"keys of an array", "a = [5, 6]; r = Object.keys(a).join(\",\");", "0,1", S},
        {"keys leave the library out", "r = Object.keys(Math).length;", "2", I},
        {"for in leaves the library out",
         "r = \"\"; for (k in Math) r = r + k + \",\"; o = new Date(0); for (k in o) r = r + k; r = r + \".\";", ".", S},
        {"hasOwnProperty", "o = {a: 1}; r = o.hasOwnProperty(\"a\") + \",\" + o.hasOwnProperty(\"b\");", "1,0", S},
        {"parseInt", "r = parseInt(\" 42px\");", "42", I},
        {"parseInt radix", "r = parseInt(\"ff\", 16) + parseInt(\"0x10\") + parseInt(\"101\", 2);", "276", I},
        {"parseInt decimal where Integer.parseInt reads octal", "r = parseInt(\"010\");", "10", I},
        {"parseInt of no digits is NaN", "r = isNaN(parseInt(\"x\"));", "1", I},
        {"parseInt beyond the integers", "r = parseInt(\"9999999999\") > 2147483647;", "1", I},
        {"parseFloat", "r = parseFloat(\"3.25e1kg\");", "32.500000", D},
        {"parseFloat whole is an integer", "r = parseFloat(\"7.0\");", "7", I},
        {"isFinite", "r = isFinite(1) + \",\" + isFinite(1.0 / 0);", "1,0", S},
        {"Number of a text", "r = Number(\" 12 \") + 1;", "13", I},
        {"Number of a bad text", "r = isNaN(Number(\"12x\"));", "1", I},
        {"String of numbers", "r = String(12) + \",\" + String(2.5) + \",\" + String([1, 2]);", "12,2.5,1,2", S},
        {"String of a text", "r = String(\"a\") + String(null);", "anull", S},
        {"toFixed", "x = 3.14159; r = x.toFixed(2);", "3.14", S},
        {"toFixed of an integer", "x = 7; r = x.toFixed(1);", "7.0", S},
        {"toString radix", "x = 255; r = x.toString(16) + \",\" + x.toString(2);", "ff,11111111", S},
        {"toString of a double", "x = 2.5; r = x.toString();", "2.5", S},
        {"toString of an array", "a = [1, 2]; r = a.toString();", "1,2", S},
        {"floor is an integer", "r = Math.floor(7 / 2) + 1;", "4", I},
        {"floor of a double", "r = Math.floor(3.7);", "3", I},
        {"floor of a negative double", "r = Math.floor(-3.5);", "-4", I},
        {"ceil", "r = Math.ceil(3.2);", "4", I},
        {"round halves up", "r = Math.round(2.5) + \",\" + Math.round(-2.5) + \",\" + Math.round(2.4);", "3,-2,2", S},
        {"abs", "r = Math.abs(-5);", "5", I},
        {"abs of the smallest integer", "x = 0 - 2147483647 - 1; r = Math.abs(x) > 0;", "1", I},
        {"min and max", "r = Math.min(3, 1, 2) + \",\" + Math.max(3, 1, 2);", "1,3", S},
        {"max of nothing", "r = Math.max() < 0;", "1", I},
        {"pow", "r = Math.pow(2, 10);", "1024", I},
        {"pow beyond the integers", "r = Math.pow(2, 40);", "1099511627776.000000", D},
        {"sqrt", "r = Math.sqrt(16) + \",\" + Math.sqrt(2);", "4,1.414214", S},
        {"log and exp", "r = Math.round(Math.exp(Math.log(10)));", "10", I},
        {"sin cos atan2", "r = Math.round(Math.sin(0) + Math.cos(0) + Math.atan2(0, 1));", "1", I},
        {"PI and E", "r = Math.floor(Math.PI * 100) + Math.floor(Math.E * 100);", "585", I},
        {"random in [0, 1)",
         "ok = 1; for (i = 0; i < 200; i++) { v = Math.random(); if (v < 0) ok = 0; if (v >= 1) ok = 0; } r = ok;", "1", I},
    });
}

TEST(StandardLibrary, Json)
{
    expectRows({
        {"parse an object", "o = JSON.parse(\"{\\\"a\\\": 1, \\\"b\\\": [true, null, \\\"x\\\"]}\"); r = o.a + o.b[0] + o.b[2];",
         "2x", S},
        {"parse whole numbers as integers", "r = JSON.parse(\"[12, -3, 1.0, 1e2]\").join(\",\");", "12,-3,1,100", S},
        {"parse other numbers as doubles", "r = JSON.parse(\"2.5\");", "2.500000", D},
        {"parse beyond the integers", "r = JSON.parse(\"3000000000\");", "3000000000.000000", D},
        {"parse escapes", "r = JSON.parse(\"\\\"a\\\\n\\\\u00e9\\\\ud83d\\\\ude00\\\"\");", "a\n\xC3\xA9\xF0\x9F\x98\x80", S},
        {"parse keeps UTF-8", "r = JSON.parse(\"\\\"\xD0\x9F\\\"\");", "\xD0\x9F", S},
        {"parse a repeated name takes the last value", "r = JSON.parse(\"{\\\"a\\\": 1, \\\"a\\\": 2}\").a;", "2", I},
        {"parse an empty object", "r = Object.keys(JSON.parse(\" { } \")).length;", "0", I},
        {"a malformed text is caught", "try { JSON.parse(\"{]\"); } catch (e) { r = e.message; }",
         "JSON.parse: unexpected ']' at line 1, column 2", S},
        {"stringify with an indent",
         "r = JSON.stringify({a: [1, {b: 2}], c: \"x\"}, null, 2);",
         "{\n  \"a\": [\n    1,\n    {\n      \"b\": 2\n    }\n  ],\n  \"c\": \"x\"\n}", S},
        {"stringify compact", "r = JSON.stringify({a: [1, 2.5, null], b: \"q\\\"\"}, null, 0);",
         "{\"a\":[1,2.5,null],\"b\":\"q\\\"\"}", S},
        {"stringify leaves undefined members out", "r = JSON.stringify({a: undefined, b: 1}, null, \"\");", "{\"b\":1}", S},
        {"stringify round trip",
         "t = \"{\\\"n\\\":[1,2],\\\"s\\\":\\\"\xD0\x9F\\\\n\\\"}\"; r = JSON.stringify(JSON.parse(t), null, 0) == t;", "1", I},
        {"stringify without an indent as it was", "r = JSON.stringify({a: 1}, 0);", "{ \n  a : 1\n}", S},
        {"stringify leaves the library out", "r = JSON.stringify(Math, 0);",
         "{ \n  rand : function () ,\n  randInt : function (min,max) \n}", S},
    });
}

TEST(StandardLibrary, Dates)
{
    // The calendar fields in the time zone TZ names; the ISO text in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    expectRows({
        {"a time given", "d = new Date(1700000000123.0); r = d.getTime();", "1700000000123.000000", D},
        {"fields", "d = new Date(1700000000123.0);"
         "r = d.getFullYear() + \"-\" + d.getMonth() + \"-\" + d.getDate() + \" \" + d.getDay() + \" \" + d.getHours() +"
         "\":\" + d.getMinutes() + \":\" + d.getSeconds();",
         "2023-10-14 2 22:13:20", S},
        {"ISO text", "d = new Date(1700000000123.0); r = d.toISOString();", "2023-11-14T22:13:20.123Z", S},
        {"before 1970", "d = new Date(0 - 1); r = d.toISOString();", "1969-12-31T23:59:59.999Z", S},
        {"now", "a = Date.now(); d = new Date(); r = d.getTime() - a < 60000 && d.getFullYear() > 2000;", "1", I},
        {"Date called is a text", "r = Date().length;", "24", I},
    });
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    expectRows({{"local time", "d = new Date(1700000000123.0); r = d.getHours();", "23", I}});
    unsetenv("TZ");
    tzset();
}

TEST(StandardLibrary, Errors)
{
    expectErrors({
        {"parse names line and column", "r = JSON.parse(\"{\\n  \\\"a\\\": tru }\");",
         "Error JSON.parse: unexpected 't' at line 2, column 8"},
        {"parse trailing comma", "r = JSON.parse(\"[1,]\");", "Error JSON.parse: unexpected ']' at line 1, column 4"},
        {"parse single quotes", "r = JSON.parse(\"{'a': 1}\");", "Error JSON.parse: unexpected ''' at line 1, column 2"},
        {"parse code", "r = JSON.parse(\"f()\");", "Error JSON.parse: unexpected 'f' at line 1, column 1"},
        {"parse leading zero", "r = JSON.parse(\"012\");", "Error JSON.parse: unexpected '1' at line 1, column 2"},
        {"parse text after the value", "r = JSON.parse(\"1 2\");", "Error JSON.parse: unexpected '2' at line 1, column 3"},
        {"parse of nothing", "r = JSON.parse(\"\");", "Error JSON.parse: unexpected end of text at line 1, column 1"},
        {"parse a control character", "r = JSON.parse(\"\\\"a\tb\\\"\");",
         "Error JSON.parse: control character in string at line 1, column 3"},
        {"parse bad UTF-8", "r = JSON.parse(\"\\\"\xC3\\\"\");", "Error JSON.parse: invalid UTF-8 at line 1, column 2"},
        {"repeat negative", "s = \"x\"; r = s.repeat(-1);", "Error Invalid count value"},
        {"repeat too long", "s = \"x\"; r = s.repeat(2e9);", "Error String too long"},
        {"reduce of nothing", "a = []; r = a.reduce(function(s, x) { return s; });",
         "Error Reduce of empty array with no initial value"},
        {"a comparison that throws", "a = [2, 1]; a.sort(function(x, y) { return x.q.w(); });", "Error Expecting 'w'"},
        {"an object that is no function", "Math(1);", "Error Expecting 'Math' to be a function"},
        {"length set negative", "a = [1]; a.length = -1;", "Error Invalid array length"},
        {"an invalid date", "d = new Date(1e300); r = d.toISOString();", "Error Invalid time value"},
        {"toFixed digits", "x = 1; r = x.toFixed(50);", "Error toFixed() digits argument must be between 0 and 20"},
        {"stringify of a cycle with an indent", "o = {}; o.o = o; r = JSON.stringify(o, null, 1);",
         "Error Converting circular structure to JSON"},
    });
}

TEST(StandardLibrary, DeepJsonIsRefused)
{
    Library library;
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    library.engine.getGlobalObject()->setChild("text", new CScriptVar(deep));
    scripttest::RunResult run = scripttest::run(library.engine, "r = JSON.parse(text);");
    EXPECT_EQ(run.error.substr(0, 37), "Error JSON.parse: too deeply nested a");
}

TEST(StandardLibrary, EnumerationLeavesTheLibraryOut)
{
    // trace() prints what it printed before the library existed: the first
    // built-ins only, with the parameters they always had.
    Library library;
    scripttest::RunResult run = scripttest::run(library.engine, "trace();");
    EXPECT_EQ(run.error, "");
    EXPECT_NE(run.output.find("  'indexOf' = '' FUNCTION NATIVE \n   'search' = 'undefined' \n  'substring'"),
              std::string::npos);
    for (const char* name : {"toLowerCase", "'floor'", "'PI'", "'parse'", "'sort'", "'keys'", "'Date'", "'from'",
                             "'limit'", "'indent'", "parseFloat"})
        EXPECT_EQ(run.output.find(name), std::string::npos) << name;
}

} // namespace veltscript
