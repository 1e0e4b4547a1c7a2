// A RegExp object keeps what a script reads of it as members left out of
// enumeration (source, global, ignoreCase, multiline and lastIndex, as
// ES5 keeps them non-enumerable) and, hidden, the key of its compiled code
// in the engine's cache (RegExpCache.h): objects are many and short-lived,
// compiled patterns few and shared. They stay few enough that the object's
// member list needs no index (the flags y, s and u show in toString).
#include "script/RegExpLibrary.h"

#include <memory>
#include <string>
#include <vector>

#include "script/LibrarySupport.h"
#include "script/RegExpCache.h"
#include "script/RegExpCode.h"
#include "script/Tree.h"
#include "script/TreeEvaluator.h"

namespace veltscript {

using namespace library;

namespace {

// No script can name it with a dot.
const std::string KeyMember = "[[regexp]]";
const std::string LastIndex = "lastIndex";
const std::string SourceMember = "source";
const std::string GlobalMember = "global";
const std::string IgnoreCaseMember = "ignoreCase";
const std::string MultilineMember = "multiline";

using Code = std::shared_ptr<const RegExpCode>;

CScriptVarRef* keyEntry(CScriptVar* value)
{
    return value->isObject() && value->firstRef ? value->lookupChild(KeyMember) : nullptr;
}

void setHidden(CScriptVar* object, const std::string& name, CScriptVar* value)
{
    CScriptVarRef* entry = object->lookupChild(name);
    if (entry)
        entry->rebind(value);
    else
        entry = object->appendChild(name, value);
    entry->listed = false;
}

// The pattern as a literal would write it: an empty one as "(?:)", and
// each '/' escaped.
std::string sourceText(const std::string& pattern)
{
    if (pattern.empty())
        return "(?:)";
    std::string source;
    for (size_t i = 0; i < pattern.size(); i++) {
        if (pattern[i] == '\\' && i + 1 < pattern.size()) {
            source.append(pattern, i++, 2);
            continue;
        }
        if (pattern[i] == '/')
            source += '\\';
        source += pattern[i];
    }
    return source;
}

RegExpFlags flagsOf(const std::string& text)
{
    RegExpFlags flags;
    if (!parseRegExpFlags(text, flags))
        raise("Invalid regular expression flags '" + text + "'");
    return flags;
}

} // namespace

// What every object made by one literal, or by one new RegExp, shares: no
// script changes a value that two entries hold, it rebinds its own entry.
struct RegExpLiteralValues {
    RegExpLiteralValues(const std::string& pattern, const RegExpFlags& flags, const std::string& keyText)
        : key(new CScriptVar(keyText)), source(new CScriptVar(sourceText(pattern))),
          global(new CScriptVar(int(flags.global))), ignoreCase(new CScriptVar(int(flags.ignoreCase))),
          multiline(new CScriptVar(int(flags.multiline)))
    {
    }
    CScriptVarRef key;
    CScriptVarRef source;
    CScriptVarRef global;
    CScriptVarRef ignoreCase;
    CScriptVarRef multiline;
};

namespace {

// Gives a new object the members of a RegExp.
void fill(CScriptVar* object, const RegExpLiteralValues& values)
{
    const std::pair<const std::string*, CScriptVar*> members[] = {
        {&KeyMember, values.key.target}, {&LastIndex, new CScriptVar(0)}, {&SourceMember, values.source.target},
        {&GlobalMember, values.global.target}, {&IgnoreCaseMember, values.ignoreCase.target},
        {&MultilineMember, values.multiline.target}};
    for (const auto& member : members)
        object->appendChild(*member.first, member.second)->listed = false;
}

CScriptVar* newRegExpObject(CScriptEngine* engine)
{
    CScriptVar* object = new CScriptVar("", VK_OBJECT);
    if (engine->regExpProto)
        object->appendChild("prototype", engine->regExpProto);
    return object;
}

// A new RegExp of the pattern and flags; the pattern is compiled now, so
// that a bad one fails where it is made.
CScriptVarRef makeRegExp(CScriptEngine* engine, const std::string& pattern, const std::string& flagText)
{
    const RegExpFlags flags = flagsOf(flagText);
    const std::string key = regExpKey(pattern, flags);
    engine->regExpCache->codeOf(key);
    CScriptVarRef object(newRegExpObject(engine));
    fill(object.target, RegExpLiteralValues(pattern, flags, key));
    return object;
}

Code codeOf(CScriptEngine* engine, CScriptVar* regExp)
{
    CScriptVarRef* key = keyEntry(regExp);
    if (!key)
        raise("Expecting a RegExp");
    return engine->regExpCache->codeOf(key->target->getString());
}

// The same pattern without the flag y: split ignores it.
Code codeWithoutSticky(CScriptEngine* engine, const Code& code, CScriptVar* regExp)
{
    if (!code->flags().sticky)
        return code;
    const std::string key = keyEntry(regExp)->target->getString();
    RegExpFlags flags = code->flags();
    flags.sticky = false;
    return engine->regExpCache->codeOf(regExpKey(key.substr(key.find('/') + 1), flags));
}

// One search from start on; false when nothing matches.
bool search(const RegExpCode& code, const std::string& text, size_t start, RegExpMatch& found)
{
    switch (code.match(text, start, found)) {
    case RegExpCode::Outcome::Matched:
        return true;
    case RegExpCode::Outcome::NoMatch:
        return false;
    case RegExpCode::Outcome::TooComplex:
        break;
    }
    raise("Regular expression too complex");
}

// Where a search for the next match goes on: past this one, or, when it
// was empty, at the next character, so that the search moves.
size_t nextSearchStart(const std::string& text, const RegExpMatch& found)
{
    const RegExpMatch::Span& whole = found.groups[0];
    return whole.end > whole.start ? whole.end : nextCharacterStart(text, whole.end);
}

void setLastIndex(CScriptVar* regExp, size_t at)
{
    setHidden(regExp, LastIndex, new CScriptVar(static_cast<int>(at)));
}

// exec's search: from lastIndex with g or y, then lastIndex set past the
// match; otherwise from the start. When nothing matches lastIndex is 0.
bool execSearch(CScriptVar* regExp, const RegExpCode& code, const std::string& text, RegExpMatch& found)
{
    const bool fromLastIndex = code.flags().global || code.flags().sticky;
    CScriptVarRef* lastIndex = regExp->lookupChild(LastIndex);
    const long long start = fromLastIndex && lastIndex ? toInteger(lastIndex->target) : 0;
    const bool matched =
        start >= 0 && start <= static_cast<long long>(text.size()) && search(code, text, size_t(start), found);
    if (!matched) {
        if (lastIndex && !(lastIndex->target->isInt() && lastIndex->target->intValue == 0))
            setLastIndex(regExp, 0);
        return false;
    }
    if (fromLastIndex)
        setLastIndex(regExp, found.groups[0].end);
    return true;
}

CScriptVar* groupValue(const std::string& text, const RegExpMatch::Span& group)
{
    return group.set ? new CScriptVar(text.substr(group.start, group.end - group.start)) : new CScriptVar();
}

// exec's result: the match and its groups (undefined for one that took no
// part), index and input. input is the subject's own value where it is a
// string, not a copy of it.
CScriptVarRef matchArray(const std::string& text, CScriptVar* subject, const RegExpMatch& found)
{
    CScriptVarRef array(new CScriptVar("", VK_ARRAY));
    for (size_t i = 0; i < found.groups.size(); i++)
        array.target->appendChild(std::to_string(i), groupValue(text, found.groups[i]));
    array.target->appendChild("index", new CScriptVar(static_cast<int>(found.groups[0].start)));
    array.target->appendChild("input", subject->isString() ? subject : new CScriptVar(text));
    return array;
}

void returnNull(CScriptVar* scope) { scope->lookupOrAddChild("return")->rebind(new CScriptVar("", VK_NULL)); }

CScriptEngine* engineOf(void* userdata) { return static_cast<CScriptEngine*>(userdata); }

void nativeTest(CScriptVar* scope, void* userdata)
{
    CScriptVar* regExp = thisValue(scope);
    const Code code = codeOf(engineOf(userdata), regExp);
    RegExpMatch found;
    scope->getReturnVar()->setInt(execSearch(regExp, *code, argument(scope, "str")->getString(), found));
}

void nativeExec(CScriptVar* scope, void* userdata)
{
    CScriptVar* regExp = thisValue(scope);
    const Code code = codeOf(engineOf(userdata), regExp);
    CScriptVar* subject = argument(scope, "str");
    const std::string& text = subject->getString();
    RegExpMatch found;
    if (!execSearch(regExp, *code, text, found))
        return returnNull(scope);
    scope->lookupOrAddChild("return")->rebind(matchArray(text, subject, found).target);
}

void nativeToString(CScriptVar* scope, void*)
{
    CScriptVarRef* key = keyEntry(thisValue(scope));
    if (!key)
        raise("Expecting a RegExp");
    const std::string& text = key->target->getString();
    const size_t slash = text.find('/');
    scope->getReturnVar()->setString("/" + sourceText(text.substr(slash + 1)) + "/" + text.substr(0, slash));
}

// A RegExp: one given, or, for a text given (undefined being the empty
// pattern), a new one of that pattern.
CScriptVarRef regExpArgument(CScriptEngine* engine, CScriptVar* value)
{
    if (isRegExp(value))
        return CScriptVarRef(value);
    return makeRegExp(engine, given(value) ? value->getString() : std::string(), "");
}

// Whether this is the object new RegExp just made, still to be filled.
bool isBeingConstructed(CScriptEngine* engine, CScriptVar* object)
{
    if (!object->isObject() || !engine->regExpProto || isRegExp(object))
        return false;
    CScriptVarRef* prototype = object->firstRef ? object->lookupChild("prototype") : nullptr;
    return prototype && prototype->target == engine->regExpProto;
}

// new RegExp(pattern, flags) fills the object new made; RegExp(pattern,
// flags) called as a function makes one, and gives a RegExp it is handed
// without flags back as it is.
void nativeRegExp(CScriptVar* scope, void* userdata)
{
    CScriptEngine* engine = engineOf(userdata);
    CScriptVar* pattern = argument(scope, "pattern");
    CScriptVar* flags = argument(scope, "flags");
    CScriptVar* self = thisValue(scope);
    const bool constructing = isBeingConstructed(engine, self);
    std::string patternText = given(pattern) ? pattern->getString() : std::string();
    std::string flagText = given(flags) ? flags->getString() : std::string();
    if (isRegExp(pattern)) {
        if (given(flags))
            raise("Cannot give flags when making a RegExp from another");
        if (!constructing) {
            scope->lookupOrAddChild("return")->rebind(pattern);
            return;
        }
        const std::string key = keyEntry(pattern)->target->getString();
        patternText = key.substr(key.find('/') + 1);
        flagText = key.substr(0, key.find('/'));
    }
    CScriptVarRef made = makeRegExp(engine, patternText, flagText);
    if (!constructing) {
        scope->lookupOrAddChild("return")->rebind(made.target);
        return;
    }
    for (CScriptVarRef* r = made.target->firstRef; r; r = r->nextRef) {
        if (r->entryName != "prototype")
            setHidden(self, r->entryName, r->target);
    }
}

// match: without g what exec gives; with g every match's text (null for
// none), searched from the start, and lastIndex left at 0.
void nativeMatch(CScriptVar* scope, void* userdata)
{
    CScriptEngine* engine = engineOf(userdata);
    CScriptVarRef regExp = regExpArgument(engine, argument(scope, "regexp"));
    const Code code = codeOf(engine, regExp.target);
    CScriptVar* subject = thisValue(scope);
    const std::string& text = subject->getString();
    RegExpMatch found;
    if (!code->flags().global) {
        if (!execSearch(regExp.target, *code, text, found))
            return returnNull(scope);
        scope->lookupOrAddChild("return")->rebind(matchArray(text, subject, found).target);
        return;
    }
    CScriptVarRef matches(new CScriptVar("", VK_ARRAY));
    int count = 0;
    for (size_t at = 0; at <= text.size() && search(*code, text, at, found); at = nextSearchStart(text, found)) {
        checkMemory();
        matches.target->appendChild(std::to_string(count++), groupValue(text, found.groups[0]));
    }
    setLastIndex(regExp.target, 0);
    if (count == 0)
        return returnNull(scope);
    scope->lookupOrAddChild("return")->rebind(matches.target);
}

// search: where the first match starts, -1 for none; g and lastIndex play
// no part.
void nativeSearch(CScriptVar* scope, void* userdata)
{
    CScriptEngine* engine = engineOf(userdata);
    CScriptVarRef regExp = regExpArgument(engine, argument(scope, "regexp"));
    const Code code = codeOf(engine, regExp.target);
    RegExpMatch found;
    const bool matched = search(*code, thisValue(scope)->getString(), 0, found);
    scope->getReturnVar()->setInt(matched ? static_cast<int>(found.groups[0].start) : -1);
}

void appendGroup(std::string& out, const std::string& text, const RegExpMatch::Span& group)
{
    if (group.set)
        out.append(text, group.start, group.end - group.start);
}

// The group a replacement's "$n" or "$nn" at pattern[at] names (0: none),
// and how many digits name it: two where they name a group, else one.
size_t groupReference(const std::string& pattern, size_t at, size_t groups, size_t& digits)
{
    auto digit = [&](size_t i) { return i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; };
    if (!digit(at + 1))
        return 0;
    const size_t first = size_t(pattern[at + 1] - '0');
    if (digit(at + 2)) {
        const size_t both = first * 10 + size_t(pattern[at + 2] - '0');
        if (both >= 1 && both <= groups) {
            digits = 2;
            return both;
        }
    }
    digits = 1;
    return first <= groups ? first : 0;
}

// A replacement text with $$, $& (the match), $` and $' (what comes before
// and after it) and $1 to $99 (the groups, an unset one empty) put in; a $
// that starts none of them stands for itself.
void appendExpansion(std::string& out, const std::string& pattern, const std::string& text, const RegExpMatch& found)
{
    const RegExpMatch::Span& whole = found.groups[0];
    for (size_t i = 0; i < pattern.size(); i++) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        size_t digits = 0;
        const size_t group = c == '$' ? groupReference(pattern, i, found.groups.size() - 1, digits) : 0;
        if (group > 0) {
            appendGroup(out, text, found.groups[group]);
            i += digits;
        } else if (c == '$' && next == '$') {
            out += '$';
            i++;
        } else if (c == '$' && next == '&') {
            appendGroup(out, text, whole);
            i++;
        } else if (c == '$' && next == '`') {
            out.append(text, 0, whole.start);
            i++;
        } else if (c == '$' && next == '\'') {
            out.append(text, whole.end, std::string::npos);
            i++;
        } else {
            out += c;
        }
    }
}

// What a replacement function gives for a match: it is called with the
// match, the groups, the position and the whole text.
std::string replacementOf(CScriptEngine* engine, CScriptVar* function, const std::string& text, CScriptVar* whole,
                          const RegExpMatch& found)
{
    std::vector<CScriptVarRef> held;
    held.reserve(found.groups.size() + 2);
    for (const RegExpMatch::Span& group : found.groups)
        held.emplace_back(groupValue(text, group));
    held.emplace_back(new CScriptVar(static_cast<int>(found.groups[0].start)));
    held.emplace_back(whole);
    std::vector<CScriptVar*> arguments;
    for (CScriptVarRef& value : held)
        arguments.push_back(value.target);
    CScriptVarRef result = engine->treeEvaluator->callFromNative(function, nullptr, arguments);
    return result.target->getString();
}

} // namespace

void installRegExpLibrary(CScriptEngine* engine)
{
    addHiddenCall(engine, "RegExp", {"pattern", "flags"}, asNative<nativeRegExp>, engine);
    addHidden(engine, "function RegExp.test(str?)", asNative<nativeTest>, engine);
    addHidden(engine, "function RegExp.exec(str?)", asNative<nativeExec>, engine);
    addHidden(engine, "function RegExp.toString()", asNative<nativeToString>, nullptr);
    addHidden(engine, "function String.match(regexp?)", asNative<nativeMatch>, engine);
    addHidden(engine, "function String.search(regexp?)", asNative<nativeSearch>, engine);
    if (!engine->regExpProto)
        engine->regExpProto = engine->getGlobalObject()->lookupChild("RegExp")->target->incRef();
}

CScriptVarRef* evaluateRegExpLiteral(CScriptEngine& engine, const Node& literal)
{
    if (!literal.regExp) {
        const RegExpFlags flags = flagsOf(literal.label);
        const std::string key = regExpKey(literal.text, flags);
        engine.regExpCache->codeOf(key);
        literal.regExp = std::make_shared<const RegExpLiteralValues>(literal.text, flags, key);
    }
    TempRef object(new CScriptVarRef(newRegExpObject(&engine)));
    fill(object->target, *literal.regExp);
    return object.release();
}

bool isRegExp(CScriptVar* value) { return keyEntry(value) != nullptr; }

// Without g the first match (from lastIndex with y), with g every one,
// and lastIndex then 0.
void replaceByRegExp(CScriptEngine* engine, CScriptVar* scope, CScriptVar* regExp, CScriptVar* replacement)
{
    CScriptVarRef regExpHold(regExp);
    const Code code = codeOf(engine, regExp);
    CScriptVarRef subject(thisValue(scope));
    // A replacement function may change any value: it works on a copy.
    const bool calls = replacement->isFunction();
    const std::string text = subject.target->getString();
    CScriptVarRef whole(subject.target->isString() && !calls ? subject.target : new CScriptVar(text));
    const std::string pattern = calls ? std::string() : replacement->getString();
    std::string out;
    size_t copied = 0;
    RegExpMatch found;
    auto replace = [&] {
        out.append(text, copied, found.groups[0].start - copied);
        if (calls)
            out += replacementOf(engine, replacement, text, whole.target, found);
        else
            appendExpansion(out, pattern, text, found);
        copied = found.groups[0].end;
        checkTextRoom(out.size());
    };
    if (code->flags().global) {
        for (size_t at = 0; at <= text.size() && search(*code, text, at, found); at = nextSearchStart(text, found))
            replace();
        setLastIndex(regExp, 0);
    } else if (execSearch(regExp, *code, text, found)) {
        replace();
    }
    out.append(text, copied, std::string::npos);
    checkTextRoom(out.size());
    scope->getReturnVar()->setString(std::move(out));
}

// As ES5 splits: a match that is empty where the last piece ended, or that
// starts at the very end, cuts nothing; each cut adds the piece before it
// and then the match's groups.
void splitByRegExp(CScriptEngine* engine, CScriptVar* scope, CScriptVar* regExp, CScriptVar* limitArgument)
{
    CScriptVarRef regExpHold(regExp);
    const Code code = codeWithoutSticky(engine, codeOf(engine, regExp), regExp);
    const std::string& text = thisValue(scope)->getString();
    const long long limit = splitLimit(limitArgument);
    CScriptVarRef pieces(new CScriptVar("", VK_ARRAY));
    int count = 0;
    auto add = [&](CScriptVar* piece) {
        CScriptVarRef held(piece);  // past the memory limit it goes with the error
        checkMemory();
        pieces.target->appendChild(std::to_string(count++), piece);
        return count < limit;
    };
    auto finish = [&] { scope->lookupOrAddChild("return")->rebind(pieces.target); };
    RegExpMatch found;
    if (limit == 0)
        return finish();
    if (text.empty()) {
        if (!search(*code, text, 0, found))
            add(new CScriptVar(text));
        return finish();
    }
    size_t piece = 0;
    for (size_t at = 0; at < text.size() && search(*code, text, at, found);) {
        const RegExpMatch::Span& whole = found.groups[0];
        if (whole.start >= text.size())
            break;
        if (whole.end == piece) {
            at = nextCharacterStart(text, whole.start);
            continue;
        }
        if (!add(new CScriptVar(text.substr(piece, whole.start - piece))))
            return finish();
        piece = whole.end;
        for (size_t i = 1; i < found.groups.size(); i++) {
            if (!add(groupValue(text, found.groups[i])))
                return finish();
        }
        at = piece;
    }
    add(new CScriptVar(text.substr(piece)));
    finish();
}

} // namespace veltscript
