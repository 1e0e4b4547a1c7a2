// The storage functions as scripts call them, over a store in a folder of
// the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bot/ScriptFiles.h"
#include "tests/support/TempDir.h"
#include "velt/VeltScript.h"

namespace {

// Runs script snippets that call fileGet, filePut, fileRemove and fileList in an engine and
// compares what comes back as plain text. eval gives a result as JSON and a script error as
// "error: ...", so one table can hold both kinds. The store is bounded by the tiny limits of
// smallLimits, and the fixture is built anew for each test, so no file carries over. The last test
// looks at trace() output instead, for an engine where two functions are listed and one where they
// are hidden.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        installBuiltins(&engine);
        installConsoleExtras(&engine);
        scriptFiles.install(engine, bot::ScriptFiles::GetAndPut::Listed);
    }
    // The value's JSON on one line, or the error text.
    std::string eval(const std::string& code)
    {
        try {
            std::string json = engine.evaluate(code)->toJson();
            json.erase(std::remove(json.begin(), json.end(), '\n'), json.end());
            return json;
        } catch (CScriptException* error) {
            // The engine throws a pointer, so the catcher copies the text out and then frees the
            // error.
            std::string text = error->errorText;
            delete error;
            return "error: " + text;
        }
    }

    static FileStoreLimits smallLimits()
    {
        FileStoreLimits limits;
        limits.fileBytes = 100;
        limits.folderBytes = 200;
        return limits;
    }

    // Members are built in this order: the store needs the folder and the limits, and scriptFiles
    // needs the store. The engine goes first at the end, before the objects behind its functions.
    testsupport::TempDir dir;
    FileStoreLimits limits = smallLimits();
    FileStore store { dir.path() + "/files", limits };
    bot::ScriptFiles scriptFiles { store };
    CScriptEngine engine;
};

const char NameRule[] =
    "a file name is letters, digits, '.', '-' and '_', at most 100 bytes, not starting with '.'";

TEST_F(Files, StoreReadRemoveAndList)
{
    struct Row {
        const char* code;
        std::string result;
    };
    // The rows share one store and depend on their order. The number 42 comes back as the string
    // "42", the list is sorted although 'a-1' was stored last, and an empty text still counts as a
    // file, unlike a name that was never stored.
    const Row rows[] = {
        { "fileGet('seen.json')", "undefined" },
        { "fileList()", "[]" },
        { "filePut('seen.json', '{\"bob\":5}')", "undefined" },
        { "fileGet('seen.json')", "\"{\\\"bob\\\":5}\"" },
        { "filePut('a-1', 42)", "undefined" },
        { "fileGet('a-1')", "\"42\"" },
        { "fileList()", "[\"a-1\",\"seen.json\"]" },
        { "fileList().length", "2" },
        { "fileRemove('a-1')", "1" },
        { "fileRemove('a-1')", "0" },
        { "fileList()", "[\"seen.json\"]" },
        { "filePut('seen.json', '')", "undefined" },
        { "fileGet('seen.json')", "\"\"" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(eval(row.code), row.result) << row.code;
}

TEST_F(Files, BadNamesAndLimitsAreScriptErrorsThatTouchNothing)
{
    ASSERT_EQ(eval("filePut('kept', 'old text')"), "undefined");
    const std::string nameError = std::string("error: Error ") + "%s: " + NameRule;
    struct Row {
        const char* function;
        const char* code;
    };
    const Row badNames[] = {
        { "fileGet", "fileGet('../kept')" },
        { "fileGet", "fileGet('/etc/passwd')" },
        { "filePut", "filePut('.hidden', 'x')" },
        { "filePut", "filePut('a/b', 'x')" },
        { "filePut", "filePut('', 'x')" },
        { "fileRemove", "fileRemove('..')" },
        { "fileRemove", "fileRemove('kept\\n')" },
    };
    for (const Row& row : badNames) {
        std::string expected = nameError;
        expected.replace(expected.find("%s"), 2, row.function);
        // Just the start is compared, so the error may go on after the rule.
        EXPECT_EQ(eval(row.code).substr(0, expected.size()), expected) << row.code;
    }
    // 54 is the length of the expected beginning, as 63 is below; a changed message needs a
    // changed number.
    EXPECT_EQ(eval("filePut('kept', '" + std::string(101, 'x') + "')").substr(0, 54),
        "error: Error filePut: the text is larger than 100 byte");
    // Exactly 100 bytes still fit: 8 for 'old text' and 100 here make 108. Another 100 would make
    // 208, over the folder's 200.
    EXPECT_EQ(eval("filePut('more', '" + std::string(100, 'x') + "')"), "undefined");
    EXPECT_EQ(eval("filePut('most', '" + std::string(100, 'x') + "')").substr(0, 63),
        "error: Error filePut: the folder would hold more than 200 bytes");
    // The refused overwrite left the old text in place, and 'most' was not created.
    EXPECT_EQ(eval("fileGet('kept')"), "\"old text\"");
    EXPECT_EQ(eval("fileList()"), "[\"kept\",\"more\"]");
}

TEST_F(Files, NewOnesStayOutOfTrace)
{
    std::string printed;
    engine.setOutputSink([&](const char* bytes, size_t length) { printed.append(bytes, length); });
    engine.execute("trace();");
    EXPECT_NE(printed.find(" 'fileGet' = '' FUNCTION NATIVE \n  'path' = 'undefined' \n"
                           " 'filePut' = '' FUNCTION NATIVE \n  'path' = 'undefined' \n  'text' = 'undefined' \n"),
        std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("fileRemove"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("fileList"), std::string::npos) << printed;

    CScriptEngine host;
    installBuiltins(&host);
    scriptFiles.install(host, bot::ScriptFiles::GetAndPut::Hidden);
    printed.clear();
    host.setOutputSink([&](const char* bytes, size_t length) { printed.append(bytes, length); });
    // Hidden functions can still be called: an error from filePut would leave execute and fail the
    // test.
    host.execute("trace(); filePut('x', 'y');");
    EXPECT_EQ(printed.find("file"), std::string::npos) << printed;
}

} // namespace
