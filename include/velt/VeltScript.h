// The script interpreter as a library: what a program that embeds it, and a
// plug-in that adds natives to it, use. The parser, the scopes and the
// layout of values stay inside the library; a CScriptVar* handed out here
// is a value the engine owns, valid while the engine holds it.
#ifndef VELT_VELTSCRIPT_H
#define VELT_VELTSCRIPT_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The library is built with hidden visibility; this marks what it exports.
#define VELTSCRIPT_API __attribute__((visibility("default")))

namespace veltscript {
class CScriptEngine;
struct FaceAccess;
}

class CScriptVar;
class CScriptValue;

// A native receives the call scope (arguments by name, "this", "return")
// and the user data it was registered with.
typedef void (*NativeFunction)(CScriptVar* scope, void* userdata);

// Where the engine's printed text goes (trace and dumps, the loop-limit
// report, warnings): each call is a piece of text as it is printed.
typedef std::function<void(const char* bytes, size_t length)> OutputSink;

// Every script error is thrown as a pointer to a new CScriptException;
// whoever catches it owns it and deletes it.
class VELTSCRIPT_API CScriptException {
public:
    explicit CScriptException(const std::string& text);

    std::string errorText;
    // Where in the text given to execute or evaluate the error stopped it
    // (1-based line; the column as the error text counts it); 0 when the
    // error came from elsewhere, such as a call from C++.
    int line = 0;
    int column = 0;
};

// A script value as natives and embedders see it: read and set its scalar,
// find its members. Only the engine makes and frees values.
class VELTSCRIPT_API CScriptVar {
public:
    CScriptVar(const CScriptVar&) = delete;
    CScriptVar& operator=(const CScriptVar&) = delete;

    // In a native's scope: the argument of that name ("this" too), made
    // undefined when the call left it out.
    CScriptVar* getParameter(const std::string& name);
    // In a native's scope: the value the call returns.
    CScriptVar* getReturnVar();
    // In a native's scope: the argument at that place (0 is the first),
    // undefined when the call left it out; null past what the call gave.
    CScriptVar* getArgument(int index);
    // In a native's scope: how many arguments getArgument reaches.
    int getArgumentCount();
    // In a native's scope: the call returns this very value (an object or
    // an array a native built, say), not a copy of it.
    void setReturnValue(const CScriptValue& value);
    // The member of that name, or null when there is none.
    CScriptVar* findChild(const std::string& name);
    // Binds the member of that name to the value itself (shared, not
    // copied), in place of any it had; an empty handle makes it undefined.
    void setMember(const std::string& name, const CScriptValue& value);
    // The same for an array's element at index (0 or more); the array's
    // length grows to reach it.
    void setElement(int index, const CScriptValue& value);
    // The array's element at index, or null when it has none there.
    CScriptVar* getElement(int index);

    int getInt();
    const std::string& getString();
    double getReal();
    void setInt(int v);
    void setString(const std::string& s);
    void setReal(double d);

    bool isUndefined();
    bool isNull();
    bool isInt();
    bool isDouble();
    bool isString();
    bool isFunction();
    bool isObject();
    bool isArray();
    // The value as JSON.stringify writes it.
    std::string toJson();
    // What a script's .length gives for an array: one more than its largest
    // index (0 for anything else).
    int getArrayLength();
    // The number of members; a function's members are its parameters.
    int getChildCount();

protected:
    CScriptVar() = default;
    ~CScriptVar() = default;
};

// Holds one reference on a value, so that the engine keeps it while the
// handle lives; an empty handle holds nothing. Copies hold their own.
class VELTSCRIPT_API CScriptValue {
public:
    CScriptValue() = default;
    explicit CScriptValue(CScriptVar* value);
    CScriptValue(const CScriptValue& other);
    CScriptValue(CScriptValue&& other) noexcept;
    CScriptValue& operator=(CScriptValue other) noexcept;
    ~CScriptValue();

    CScriptVar* get() const { return value_; }
    CScriptVar* operator->() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

private:
    CScriptVar* value_ = nullptr;
};

// What bounds a script's own work. Past each the script ends with an error.
struct CScriptLimits {
    long statements = -1;     // statements run per engine (negative: no bound): "Too much work"
    int loopRounds = 8192;    // rounds of one loop: the dump and "LOOP_ERROR"
    int callDepth = 250;      // nested calls, at most 250: "Too much recursion"
    // Bytes the values of the scripts may hold (0: no bound): past it a
    // statement fails with "Out of memory" and what that run built is freed.
    size_t memoryBytes = size_t(256) << 20;
};

// The text as a double-quoted script string literal.
VELTSCRIPT_API std::string getJSString(const std::string& s);

// The interpreter: owns the global object and every value scripts make.
class VELTSCRIPT_API CScriptEngine {
public:
    CScriptEngine();
    ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    // Runs statements; a script error is thrown as CScriptException*.
    void execute(const std::string& code);
    // Registers a native under a descriptor such as
    // "function Object.method(a, b)"; the first registration of a name stays.
    void addNative(const std::string& descriptor, NativeFunction fn, void* userdata);
    // The same for a built-in that trace(), dump() and the loop-limit report
    // leave out, as ES5 leaves built-ins out of enumeration: adding one
    // changes none of those outputs.
    void addHiddenNative(const std::string& descriptor, NativeFunction fn, void* userdata);
    CScriptVar* getGlobalObject();

    // The value of the last of the expressions (separated by ';') in code.
    CScriptValue evaluate(const std::string& code);
    // The global of that name, or an empty handle when there is none.
    CScriptValue getGlobal(const std::string& name);
    // Binds the global name to the value itself (shared, not copied).
    void setGlobal(const std::string& name, const CScriptValue& value);
    // Calls a script or native function value with one argument per
    // parameter (missing ones undefined, extra ones left out), "this" being
    // thisValue when given, and returns what it returned. A script error in
    // it is thrown as CScriptException* with the error's own text.
    CScriptValue call(const CScriptValue& function, const std::vector<CScriptValue>& arguments,
                      const CScriptValue& thisValue = CScriptValue());
    // New values for arguments and globals.
    CScriptValue newString(const std::string& text);
    CScriptValue newInt(int number);
    CScriptValue newReal(double number);
    CScriptValue newObject();
    CScriptValue newArray();

    void setLimits(const CScriptLimits& limits);
    CScriptLimits limits();
    // Everything the engine prints goes to sink from now on; an empty sink
    // means standard output, where it goes until one is set.
    void setOutputSink(OutputSink sink);
    // The errors of script runs that no call of the owner's started (a
    // plug-in's callbacks, run from its tick) go to reportError, which
    // hands them to the sink the owner set here, as it shows a failing
    // hook's; without one they are printed as "Script error: TEXT" and a
    // line break.
    void setErrorSink(std::function<void(const std::string& text)> sink);
    void reportError(const std::string& text);
    // Frees the reference cycles that nothing holds any more. A safe point
    // for the embedder's idle moments (a tick): it does nothing while a
    // script runs.
    void collectCycles();

private:
    friend struct veltscript::FaceAccess;
    veltscript::CScriptEngine* inner_;
};

// Registers the interpreter's own native functions (eval, trace, Math...).
VELTSCRIPT_API void installBuiltins(CScriptEngine* engine);

// Registers Array.join, Array.push and String.split, which every host gives
// its scripts, after the built-ins.
VELTSCRIPT_API void installConsoleExtras(CScriptEngine* engine);

// Registers the clock, Clock.seconds() and Clock.localText(seconds), after
// the built-ins and the extras.
VELTSCRIPT_API void installClock(CScriptEngine* engine);

#endif
