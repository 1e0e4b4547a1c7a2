// A program that embeds the Velt script interpreter: it gives scripts
// natives (one returns an object it builds), runs a script, calls one of its
// functions from C++ and catches a script error. Build it against an
// installed veltscript:
//
//   c++ -std=c++17 embed.cpp $(pkg-config --cflags --libs veltscript) -o embed
#include <velt/VeltScript.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace {

// A native: its arguments come by name in the call scope, its result goes
// into "return". The user data is whatever the program registered it with.
void shout(CScriptVar* scope, void* userdata)
{
    std::string text = scope->getParameter("text")->getString();
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    ++*static_cast<int*>(userdata);
    scope->getReturnVar()->setString(text + "!");
}

// A native that builds what it returns: {nick, words: [...]}, its
// arguments read by position. The engine that makes the values comes as the
// user data.
void parseLine(CScriptVar* scope, void* userdata)
{
    CScriptEngine& engine = *static_cast<CScriptEngine*>(userdata);
    const std::string line = scope->getArgument(0)->getString();
    const size_t space = line.find(' ');
    CScriptValue record = engine.newObject();
    record->setMember("nick", engine.newString(line.substr(0, space)));
    CScriptValue words = engine.newArray();
    int count = 0;
    for (size_t start = space; start < line.size();) {
        const size_t end = std::min(line.find(' ', start + 1), line.size());
        if (end > start + 1)
            words->setElement(count++, engine.newString(line.substr(start + 1, end - start - 1)));
        start = end;
    }
    record->setMember("words", words);
    scope->setReturnValue(record);
}

} // namespace

int main()
{
    CScriptEngine engine;
    installBuiltins(&engine);
    // What scripts print (trace, dumps, warnings) comes here.
    engine.setOutputSink([](const char* bytes, size_t length) { std::cout.write(bytes, length); });

    int shouts = 0;
    engine.addNative("function shout(text)", shout, &shouts);
    engine.execute("function greet(name, times) {\n"
                   "  var s = \"\";\n"
                   "  for (var i = 0; i < times; i++) s += shout(\"hello \" + name) + \" \";\n"
                   "  return s;\n"
                   "}\n");

    CScriptValue greeting = engine.call(engine.getGlobal("greet"), {engine.newString("ada"), engine.newInt(2)});
    std::cout << greeting->getString() << "(" << shouts << " shouts)\n";

    engine.addNative("function parseLine(line)", parseLine, &engine);
    engine.execute("var chat = parseLine(\"bob hello there\");");
    std::cout << engine.evaluate("chat.nick + \" said \" + chat.words.length + \" words, the last \" + chat.words[1]")
                     ->getString()
              << "\n";

    engine.setGlobal("limit", engine.newInt(3));
    std::cout << "limit * 2 = " << engine.evaluate("limit * 2")->getInt() << "\n";

    try {
        engine.execute("x = 1;\ny = nothing(x);");
    } catch (CScriptException* error) {
        std::cout << "caught at line " << error->line << ": " << error->errorText << "\n";
        delete error;
    }
    return 0;
}
