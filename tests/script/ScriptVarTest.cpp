/*
 * Checks script values directly, without an engine: conversions, child lists, reference counts,
 * copying, destruction and text forms. A value made with new starts at count 0, so a test usually
 * puts it in a Held, whose counted entry destroys it at the end of the scope, or appends it to a
 * parent that then holds it; a value nothing counts is deleted by hand. Expected strings are
 * exact, so a change of spacing or number format shows up here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "script/Tokenizer.h"
#include "script/ScriptInternals.h"

namespace veltscript {

namespace {

// Owns a value built for a test (count 0) through one counted entry.
struct Held {
    // Takes the count from 0 to 1; the entry gives it back when the Held dies, and the value goes
    // with it unless another entry still holds it.
    explicit Held(CScriptVar* v) : ref(v) {}
    CScriptVar* operator->() const { return ref.target; }
    CScriptVar* get() const { return ref.target; }
    CScriptVarRef ref;
};

std::string printed(CScriptVar* v, const std::string& indent = "", const std::string& name = "")
{
    std::string out;
    v->printTree(indent, name, out);
    return out;
}

std::string json(CScriptVar* v)
{
    std::ostringstream out;
    v->writeJson(out, "");
    return out.str();
}

TEST(ScriptVar, Conversions)
{
    // A literal given with VK_INTEGER is read by its prefix: 010 is octal and gives 8, 09 stops at
    // the 9 and gives 0, 0x1F gives 31. Doubles are cut toward zero, so -2.7 becomes -2, and
    // values too large for an int end at 2147483647. A string value is not parsed as a number:
    // "42" gives 0 from getInt.
    struct Row {
        const char* name;
        CScriptVar* value;
        int asInt;
        const char* asString;
    } rows[] = {
        {"string", new CScriptVar(std::string("42")), 0, "42"},
        {"negative_double", new CScriptVar(-2.7), -2, "-2.700000"},
        {"small_double", new CScriptVar(0.1), 0, "0.100000"},
        {"null", new CScriptVar("", VK_NULL), 0, "null"},
        {"undefined", new CScriptVar(), 0, "undefined"},
        {"integer", new CScriptVar(-5), -5, "-5"},
        {"octal_literal", new CScriptVar("010", VK_INTEGER), 8, "8"},
        {"bad_octal_literal", new CScriptVar("09", VK_INTEGER), 0, "0"},
        {"hex_literal", new CScriptVar("0x1F", VK_INTEGER), 31, "31"},
        {"huge_literal_clamps", new CScriptVar("99999999999", VK_INTEGER), 2147483647, "2147483647"},
        {"double_literal", new CScriptVar("1.5e-3", VK_DOUBLE), 0, "0.001500"},
        {"huge_double_saturates_int", new CScriptVar(1e30), 2147483647, "1000000000000000019884624838656.000000"},
        {"object", new CScriptVar("", VK_OBJECT), 0, ""},
        {"function_body", new CScriptVar("{ return 1; }", VK_FUNCTION), 0, "{ return 1; }"},
    };
    for (const Row& row : rows) {
        // Each row's value is a bare pointer until this line takes it over, so it is destroyed at
        // the end of its round.
        Held v(row.value);
        EXPECT_EQ(row.asInt, v->getInt()) << row.name;
        EXPECT_EQ(row.asString, v->getString()) << row.name;
    }
}

TEST(ScriptVar, LongDoubleTextIsWhole)
{
    Held v(new CScriptVar(-1e300));
    const std::string& text = v->getString();
    EXPECT_EQ(309u, text.size());  // sign, 301 digits, point and six decimals
    EXPECT_EQ("-1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864",
              text.substr(0, 101));
    // Index 302 is the decimal point, since the sign and 301 digits stand before it.
    EXPECT_EQ(".000000", text.substr(302));
}

TEST(ScriptVar, SettersKeepTheNativeBitAndChildren)
{
    Held f(new CScriptVar("", VK_FUNCTION | VK_NATIVE));
    f->appendChild("p", nullptr);
    // Each setter replaces the kind but leaves VK_NATIVE set, and the child p, added before the
    // first setter, is still found after the last.
    f->setInt(3);
    EXPECT_EQ(VK_INTEGER | VK_NATIVE, f->kindFlags);
    f->setString("s");
    EXPECT_EQ(VK_STRING | VK_NATIVE, f->kindFlags);
    f->setReal(1.5);
    EXPECT_EQ(VK_DOUBLE | VK_NATIVE, f->kindFlags);
    EXPECT_NE(nullptr, f->lookupChild("p"));
    // Every flag name is followed by a space, and a null value has no name at all.
    EXPECT_EQ("FUNCTION NATIVE ", CScriptVar("", VK_FUNCTION | VK_NATIVE).kindNames());
    EXPECT_EQ("", CScriptVar("", VK_NULL).kindNames());
}

TEST(ScriptVar, ChildrenAndEntries)
{
    Held o(new CScriptVar());
    o->appendChild("a", new CScriptVar(1));
    EXPECT_EQ(VK_OBJECT, o->kindFlags);  // an undefined value becomes an object
    // appendChild does not look for an entry of the same name, so the list now holds two named a,
    // with the values 1 and 2.
    CScriptVarRef* second = o->appendChild("a", new CScriptVar(2));
    EXPECT_EQ("1", o->lookupChild("a")->target->getString());  // the second entry is never found
    // setChild rebinds the first entry of the name, which is why second still shows 2 afterwards.
    o->setChild("a", new CScriptVar(3));
    EXPECT_EQ("3", o->lookupChild("a")->target->getString());
    EXPECT_EQ("2", second->target->getString());
    o->dropChild(second);
    o->dropChild(nullptr);
    EXPECT_EQ(o->firstRef, o->lastRef);
    // For absent names these two calls give an undefined value and not a null pointer, so a caller
    // can go straight on through the result.
    EXPECT_EQ("undefined", o->lookupOrAddChild("b")->target->getString());
    EXPECT_EQ("undefined", o->getParameter("c")->getString());
    // The return value is an ordinary child named "return", which is how a native's answer can be
    // found in its scope.
    o->getReturnVar()->setInt(9);
    EXPECT_EQ("9", o->lookupChild("return")->target->getString());

    Held s(new CScriptVar(std::string("text")));
    s->appendChild("x", nullptr);
    EXPECT_EQ(VK_STRING, s->kindFlags);  // a string stays a string with a child
}

TEST(ScriptVar, ElementCountAndElementAt)
{
    Held a(new CScriptVar("", VK_ARRAY));
    a->appendChild("0", new CScriptVar(10));
    a->appendChild("2", new CScriptVar(12));
    a->appendChild("x", new CScriptVar(1));
    a->appendChild("1a", new CScriptVar(1));
    a->appendChild("-1", new CScriptVar(1));
    // The count is the highest index plus one, here 2 + 1, not the number of children. Names such
    // as x, 1a and -1 are not indexes and are passed over.
    EXPECT_EQ(3, a->elementCount());
    EXPECT_EQ("12", a->elementAt(2)->getString());
    // A gap gives a new null value that no entry counts, so the test has to free it itself.
    std::unique_ptr<CScriptVar> missing(a->elementAt(1));
    EXPECT_TRUE(missing->isNull());
    EXPECT_EQ(0, missing->refCount);

    Held holes(new CScriptVar("", VK_ARRAY));
    holes->appendChild("5", nullptr);
    EXPECT_EQ(6, holes->elementCount());
    Held empty(new CScriptVar("", VK_ARRAY));
    empty->appendChild("", nullptr);
    EXPECT_EQ(1, empty->elementCount());  // an empty name counts as 0
    Held huge(new CScriptVar("", VK_ARRAY));
    // An index too large for an int is clamped, and adding one for the count must not wrap round
    // to a negative number.
    huge->appendChild("99999999999999999999", nullptr);
    EXPECT_EQ(2147483647, huge->elementCount());
    Held object(new CScriptVar("", VK_OBJECT));
    // Only an array has elements: an object answers 0 even with a child named 0.
    object->appendChild("0", nullptr);
    EXPECT_EQ(0, object->elementCount());
}

// Long lists are looked up through an index and counted once; both follow
// every change of the list, duplicates and drops included.
TEST(ScriptVar, LongListsFindTheFirstEntryAndCountThroughChanges)
{
    Held a(new CScriptVar("", VK_ARRAY));
    std::vector<CScriptVarRef*> entries;
    // Forty entries share twenty names: entries i and i + 20 have the same one, so name 7 stands
    // for the values 7 and 27, and the highest index 19 gives a count of 20.
    for (int i = 0; i < 40; i++)
        entries.push_back(a->appendChild(std::to_string(i % 20), new CScriptVar(i)));
    EXPECT_EQ(20, a->elementCount());
    EXPECT_EQ("7", a->lookupChild("7")->target->getString());
    a->dropChild(entries[7]);
    EXPECT_EQ("27", a->lookupChild("7")->target->getString());  // the next entry of the name
    a->dropChild(entries[27]);
    EXPECT_EQ(nullptr, a->lookupChild("7"));
    // Both entries named 19 must go before the highest index falls to 18 and the count to 19.
    a->dropChild(entries[19]);
    a->dropChild(entries[39]);
    EXPECT_EQ(19, a->elementCount());
    a->appendChild("30", nullptr);
    EXPECT_EQ(31, a->elementCount());
    EXPECT_EQ("3", a->elementAt(3)->getString());
    // Clearing the list must also reset the index and the stored count, or lookups would still
    // answer for entries that are gone.
    a->dropAllChildren();
    EXPECT_EQ(nullptr, a->lookupChild("3"));
    EXPECT_EQ(0, a->elementCount());
    a->appendChild("4", nullptr);
    EXPECT_EQ(5, a->elementCount());
}

TEST(ScriptVar, ReferenceCounting)
{
    // There is no delete in this test: after the last step a holds the only count, and v is
    // destroyed when the block ends.
    CScriptVar* v = new CScriptVar(1);
    {
        CScriptVarRef a(v);
        CScriptVarRef b(a);
        EXPECT_EQ(2, v->refCount);
        b.rebind(v);  // rebinding to the current target is harmless
        EXPECT_EQ(2, v->refCount);
        // Rebinding to null releases v and gives b an undefined value, so target is still not a
        // null pointer.
        b.rebindTo(nullptr);
        EXPECT_TRUE(b.target->isUndefined());
        EXPECT_EQ(1, v->refCount);
    }
}

TEST(ScriptVar, DeepTreesAreDestroyedWithoutRecursion)
{
    CScriptVar* root = new CScriptVar("", VK_OBJECT);
    CScriptVar* node = root;
    // Each level is held by the single child entry of the level above, 200000 levels deep. Only
    // root has no entry counting it, which is why it may be deleted by hand.
    for (int i = 0; i < 200000; i++) {
        CScriptVar* next = new CScriptVar("", VK_OBJECT);
        node->appendChild("n", next);
        node = next;
    }
    delete root;  // would overflow the stack if every level recursed
}

TEST(ScriptVar, AssignFromSharesThePrototypeAndCopiesTheRest)
{
    Held proto(new CScriptVar("", VK_OBJECT));
    Held src(new CScriptVar("", VK_OBJECT));
    src->appendChild("prototype", proto.get());
    src->appendChild("m", new CScriptVar(5));
    Held copy(new CScriptVar(7));
    copy->appendChild("old", nullptr);
    copy->assignFrom(src.get());
    EXPECT_EQ(VK_OBJECT, copy->kindFlags);
    EXPECT_EQ(nullptr, copy->lookupChild("old"));
    // The prototype is the same value in source and copy, while m has become a value of its own
    // that can change without touching the source.
    EXPECT_EQ(proto.get(), copy->lookupChild("prototype")->target);
    EXPECT_NE(src->lookupChild("m")->target, copy->lookupChild("m")->target);
    EXPECT_EQ("5", copy->lookupChild("m")->target->getString());

    copy->assignFrom(nullptr);
    EXPECT_TRUE(copy->isUndefined());
    EXPECT_EQ(nullptr, copy->firstRef);
}

TEST(ScriptVar, AssignFromAChildOfItself)
{
    Held outer(new CScriptVar("", VK_OBJECT));
    // The entry in outer is the only holder of inner, so clearing outer's children also takes away
    // the source of the assignment.
    CScriptVar* inner = new CScriptVar("", VK_ARRAY);
    outer->appendChild("inner", inner);
    inner->appendChild("0", new CScriptVar(std::string("kept")));
    outer->assignFrom(inner);  // inner dies while outer is rebuilt from it
    EXPECT_EQ(VK_ARRAY, outer->kindFlags);
    EXPECT_EQ("kept", outer->lookupChild("0")->target->getString());
}

TEST(ScriptVar, ValuesThatContainThemselvesTerminate)
{
    CScriptVar* loop = new CScriptVar("", VK_OBJECT);
    loop->appendChild("x", new CScriptVar(1));
    // This entry counts loop from inside itself, so the count cannot reach 0 until the entry is
    // dropped.
    loop->appendChild("self", loop);
    // The two forms stop at the revisit differently: printTree writes the line for self but not
    // its children, and writeJson writes undefined in its place.
    EXPECT_EQ("'' = '' OBJECT \n 'x' = '1' INTEGER \n 'self' = '' OBJECT \n", printed(loop));
    EXPECT_EQ("{ \n  x : 1,\n  self : undefined\n}", json(loop));
    CScriptVar* copy = loop->cloneDeep();
    EXPECT_EQ(loop, copy->lookupChild("self")->target);  // the revisit is shared, not copied again
    // The self entry of copy points at loop and not at copy, so nothing counts copy and it is
    // deleted by hand.
    delete copy;
    Held other(new CScriptVar());
    other->assignFrom(loop);
    EXPECT_EQ(loop, other->lookupChild("self")->target);
    // Break the cycle so that the test leaves nothing behind.
    CScriptVarRef keep(loop);
    // Once this entry is gone, loop is held by keep and by the self entry of other; both let go at
    // the end of the scope, and the last one destroys it.
    loop->dropChild(loop->lookupChild("self"));
}

TEST(ScriptVar, TextForms)
{
    EXPECT_EQ("\"\"", getJSString(""));
    // Backslash, line feed and double quote are escaped; carriage return, tab and single quote
    // pass unchanged.
    EXPECT_EQ("\"a\\\\b\\nc\\\"d\r\t'\"", getJSString("a\\b\nc\"d\r\t'"));

    Held f(new CScriptVar("{ return a; }", VK_FUNCTION));
    // A function's children are its parameters, listed in the order they were appended.
    f->appendChild("a", nullptr);
    f->appendChild("b", nullptr);
    EXPECT_EQ("function (a,b) { return a; }", f->toSourceText());
    EXPECT_EQ("\"q\\\"\"", CScriptVar(std::string("q\"")).toSourceText());
    EXPECT_EQ("undefined", CScriptVar("", VK_ARRAY).toSourceText());
    EXPECT_EQ("null", CScriptVar("", VK_NULL).toSourceText());
    EXPECT_EQ("2.500000", CScriptVar(2.5).toSourceText());

    Held o(new CScriptVar("", VK_OBJECT));
    o->appendChild("x", new CScriptVar(3));
    // A line is made of indent, quoted name, quoted text and kind names; a child gets one more
    // space of indent than its parent.
    EXPECT_EQ("'' = '' OBJECT \n 'x' = '3' INTEGER \n", printed(o.get()));
    EXPECT_EQ("> 'n' = '3' INTEGER \n", printed(o->lookupChild("x")->target, "> ", "n"));
}

TEST(ScriptVar, WriteJson)
{
    Held o(new CScriptVar("", VK_OBJECT));
    o->appendChild("a", new CScriptVar(1));
    CScriptVar* b = new CScriptVar("", VK_ARRAY);
    o->appendChild("b", b);
    b->appendChild("0", new CScriptVar(10));
    b->appendChild("1", new CScriptVar(std::string("x")));
    // Object members are indented, but array elements start at the line's beginning, and only the
    // closing bracket takes the indent of the member it belongs to.
    EXPECT_EQ("{ \n  a : 1,\n  b : [\n10,\n\"x\"\n  ]\n}", json(o.get()));

    // The temporary Held lives until the whole expression is done, so json reads the value before
    // it is destroyed.
    EXPECT_EQ("{ \n\n}", json(Held(new CScriptVar("", VK_OBJECT)).get()));
    EXPECT_EQ("[\n\n]", json(Held(new CScriptVar("", VK_ARRAY)).get()));

    Held names(new CScriptVar("", VK_OBJECT));
    // A name is written bare when it has the form of an identifier, and so is the empty name; "a
    // b" and "1x" need quotes.
    names->appendChild("", new CScriptVar(1));
    names->appendChild("a b", new CScriptVar(2));
    names->appendChild("1x", new CScriptVar(3));
    names->appendChild("_y2", new CScriptVar(4));
    EXPECT_EQ("{ \n   : 1,\n  \"a b\" : 2,\n  \"1x\" : 3,\n  _y2 : 4\n}", json(names.get()));

    Held holes(new CScriptVar("", VK_ARRAY));
    holes->appendChild("1", new CScriptVar(1));
    EXPECT_EQ("[\nnull,\n1\n]", json(holes.get()));

    Held big(new CScriptVar("", VK_ARRAY));
    big->appendChild("20000", new CScriptVar(1));
    std::string text = json(big.get());
    // The sum is the opening bracket with its line feed, 10000 times null, 9999 times comma and
    // line feed, and the closing pair: 60002 characters. The 1 at index 20000 is past the cut and
    // does not appear.
    EXPECT_EQ(2u + 10000u * 4 + 9999u * 2 + 2u, text.size());  // only the first 10000 entries
}

} // namespace

} // namespace veltscript
