// JSON.parse: RFC 8259 text read into script values, and nothing else
// (no code runs). Private to the library.
#ifndef VELT_SCRIPT_JSONPARSER_H
#define VELT_SCRIPT_JSONPARSER_H

#include <string>

#include "script/ScriptInternals.h"

namespace veltscript {

// Deeper nesting than this is an error: dumps, copies and the JSON writer
// walk values recursively.
constexpr int MAX_JSON_DEPTH = 1000;

// Reads one JSON text. Numbers that are whole and fit are integers, others
// doubles; true and false are 1 and 0; strings keep their UTF-8 bytes.
// Malformed text throws a CScriptException naming the line and column
// (bytes, from 1); the memory limit fails as an allocation does.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : text(text) {}

    // Fills into (an undefined value) with what the text holds.
    void parseInto(CScriptVar* into);

private:
    const std::string& text;
    size_t pos = 0;
    int depth = 0;

    void parseValue(CScriptVar* into);
    bool open(CScriptVar* into, int kind, char close);
    void parseObject(CScriptVar* into);
    void parseArray(CScriptVar* into);
    void parseString(std::string& out);
    void parseNumber(CScriptVar* into);
    void parseLiteral(const char* word, CScriptVar* into);
    unsigned parseHex4();
    void skipSpace();
    void expect(char c);
    [[noreturn]] void fail(const std::string& what, size_t at) const;
    [[noreturn]] void unexpected() const;
};

// Registers JSON.parse(text), hidden from enumeration.
void installJsonParser(CScriptEngine* engine);

} // namespace veltscript

#endif
