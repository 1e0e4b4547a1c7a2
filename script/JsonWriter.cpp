/*
 * Turns script values into JSON text, appended to one string. writeValue handles the plain kinds
 * itself and calls writeObject or writeArray for the rest, which call it back for each child. The
 * current indentation is shared state: each container lengthens it by one unit and cuts it back
 * before its closing bracket. Values without a JSON form write nothing and return false, which
 * leaves the container to decide what stands in their place.
 */
#include "script/JsonWriter.h"

#include <cmath>
#include <cstdio>

#include "script/LibrarySupport.h"
#include "script/ScriptMemory.h"

namespace veltscript {

namespace {

constexpr int MAX_WRITE_DEPTH = 2000;

// Marks a value as on the path being written, so that one that contains
// itself is found.
class PathMark {
public:
    explicit PathMark(CScriptVar* value) : value(value) { value->onWalkPath = true; }
    // Cleared on exceptions too: lookupInherited uses the same flag and would end a prototype
    // chain early at a value left marked.
    ~PathMark() { value->onWalkPath = false; }
    PathMark(const PathMark&) = delete;
    PathMark& operator=(const PathMark&) = delete;

private:
    CScriptVar* value;
};

bool hasJsonForm(CScriptVar* value) { return !value->isUndefined() && !value->isFunction(); }

} // namespace

void appendJsonString(std::string& out, const std::string& text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// A number gives that many spaces, held to 0 to 10: 4 gives four, 25 ten, -3 none. A string gives
// its first 10 bytes. An empty unit means output on one line.
std::string indentUnit(CScriptVar* indent)
{
    if (indent->isInt() || indent->isDouble()) {
        const long long n = library::toInteger(indent);
        return std::string(size_t(n < 0 ? 0 : n > 10 ? 10 : n), ' ');
    }
    if (indent->isString())
        return indent->textValue.substr(0, 10);
    return std::string();
}

bool JsonWriter::write(CScriptVar* value, std::string& out)
{
    return writeValue(value, out);
}

void JsonWriter::newLine(std::string& out) const
{
    if (unit.empty())
        return;
    out += '\n';
    out += indent;
}

bool JsonWriter::writeValue(CScriptVar* value, std::string& out)
{
    scriptmemory::checkRoomFor(out.size());
    if (value->isInt()) {
        out += value->getString();
    } else if (value->isDouble()) {
        // JSON has no spelling for NaN or the infinities.
        out += std::isfinite(value->realValue) ? library::numberText(value->realValue) : "null";
    } else if (value->isString()) {
        appendJsonString(out, value->textValue);
    } else if (value->isNull()) {
        out += "null";
    } else if (value->isArray() || value->isObject()) {
        // Only values still being written are marked, so one that appears twice side by side is
        // written twice; one inside itself is an error.
        if (value->onWalkPath)
            library::raise("Converting circular structure to JSON");
        if (depth >= MAX_WRITE_DEPTH)
            library::raise("JSON.stringify: too deeply nested");
        PathMark mark(value);
        depth++;
        if (value->isArray())
            writeArray(value, out);
        else
            writeObject(value, out);
        depth--;
    } else {
        return false;
    }
    return true;
}

// The members in their order; "prototype" is the link to what the object
// inherits, not a member of its own.
void JsonWriter::writeObject(CScriptVar* object, std::string& out)
{
    out += '{';
    const size_t outer = indent.size();
    indent += unit;
    bool any = false;
    for (CScriptVarRef* r = object->firstRef; r; r = r->nextRef) {
        // Decided before the comma and the name go out, since they could not be taken back once
        // writeValue returned false.
        if (!r->listed || r->entryName == "prototype" || !hasJsonForm(r->target))
            continue;
        if (any)
            out += ',';
        any = true;
        newLine(out);
        appendJsonString(out, r->entryName);
        out += unit.empty() ? ":" : ": ";
        writeValue(r->target, out);
    }
    // Cut back first, so the closing bracket lines up with the line that opened the object. An
    // empty object stays "{}".
    indent.resize(outer);
    if (any)
        newLine(out);
    out += '}';
}

void JsonWriter::writeArray(CScriptVar* array, std::string& out)
{
    out += '[';
    const size_t outer = indent.size();
    indent += unit;
    const int n = array->elementCount();
    std::string name;
    for (int i = 0; i < n; i++) {
        if (i > 0)
            out += ',';
        newLine(out);
        name = std::to_string(i);
        CScriptVarRef* element = array->lookupChild(name);
        // A gap or a value without JSON form becomes null, so later elements keep their index: 1,
        // a function, 3 gives [1,null,3].
        if (!element || !writeValue(element->target, out))
            out += "null";
    }
    indent.resize(outer);
    if (n > 0)
        newLine(out);
    out += ']';
}

} // namespace veltscript
