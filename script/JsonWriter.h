// JSON.stringify with an indent: the JSON text ES5 writes (names quoted,
// JSON escapes, undefined and functions left out of objects), unlike the
// writer without one, whose text stays as it has always been. Private to
// the library.
#ifndef VELT_SCRIPT_JSONWRITER_H
#define VELT_SCRIPT_JSONWRITER_H

#include <string>

#include "script/ScriptInternals.h"

namespace veltscript {

class JsonWriter {
public:
    // unit is what each level is indented by; empty gives the compact text.
    explicit JsonWriter(const std::string& unit) : unit(unit) {}

    // False when the value has no JSON form (undefined, a function): ES5's
    // JSON.stringify then returns undefined.
    bool write(CScriptVar* value, std::string& out);

private:
    std::string unit;
    std::string indent;
    int depth = 0;

    bool writeValue(CScriptVar* value, std::string& out);
    void writeObject(CScriptVar* object, std::string& out);
    void writeArray(CScriptVar* array, std::string& out);
    void newLine(std::string& out) const;
};

// ES5's indent argument: a number of spaces (at most 10) or a text (its
// first 10 bytes); anything else is no indent.
std::string indentUnit(CScriptVar* indent);

// A text in JSON's quotes and escapes; bytes from 0x80 on are kept.
void appendJsonString(std::string& out, const std::string& text);

} // namespace veltscript

#endif
