// The methods of arrays beyond join and push. An array's elements are its
// children named by indexes; the methods that move elements gather them
// (each held, HeldElements) and put them back under their new indexes. The
// methods that call back read each element when its turn comes, as ES5
// says, so a callback may change the array it runs over.
#include "script/ArrayLibrary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "script/LibrarySupport.h"

namespace veltscript {

using namespace library;

namespace {

const char* const valueNames[] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"};

CScriptEngine* engineOf(void* userdata) { return static_cast<CScriptEngine*>(userdata); }

// The value a native returns when it is one that already exists.
void returnValue(CScriptVar* scope, CScriptVar* value)
{
    scope->lookupOrAddChild("return")->rebind(value);
}

// A value an array takes is shared, as an assignment a[i] = b[j] shares
// it: whatever changes a number or a text in place (x++, s += t) does so
// only to a value nothing else holds, so no copy is needed.
CScriptVar* element(CScriptVar* value) { return value; }

CScriptVarRef* elementEntry(CScriptVar* array, long long index)
{
    return array->lookupChild(std::to_string(index));
}

bool isTrue(CScriptVar* value) { return value->getInt() != 0; }

// ===, as the evaluator computes it.
bool strictlyEqual(CScriptVar* a, CScriptVar* b)
{
    if ((a->kindFlags & VK_KIND_MASK) != (b->kindFlags & VK_KIND_MASK))
        return false;
    if (a->isInt())
        return a->intValue == b->intValue;
    if (a->isDouble())
        return a->realValue == b->realValue;
    if (a->isString())
        return a->textValue == b->textValue;
    if (a->isNull() || a->isUndefined())
        return true;
    return a == b;
}

void nativePop(CScriptVar* scope, void* userdata)
{
    CScriptVar* array = thisValue(scope);
    const int length = array->elementCount();
    if (length == 0)
        return;
    CScriptVarRef* last = elementEntry(array, length - 1);
    if (!last)
        return;
    returnValue(scope, last->target);
    Retirement(engineOf(userdata)).retire(array, last);
}

void nativeShift(CScriptVar* scope, void* userdata)
{
    CScriptVar* array = thisValue(scope);
    HeldElements elements(array);
    if (elements.size() == 0)
        return;
    if (elements.at(0))
        returnValue(scope, elements.at(0));
    HeldElements rest;
    for (size_t i = 1; i < elements.size(); i++)
        rest.append(elements.at(i));
    replaceElements(engineOf(userdata), array, rest);
}

void nativeUnshift(CScriptVar* scope, void* userdata)
{
    CScriptVar* array = thisValue(scope);
    HeldElements elements(array);
    HeldElements joined;
    for (const char* name : valueNames) {
        CScriptVar* value = argument(scope, name);
        if (given(value))
            joined.append(element(value));
    }
    if (joined.size() > 0) {
        for (size_t i = 0; i < elements.size(); i++)
            joined.append(elements.at(i));
        replaceElements(engineOf(userdata), array, joined);
    }
    scope->getReturnVar()->setInt(array->elementCount());
}

void nativeSlice(CScriptVar* scope, void*)
{
    HeldElements elements(thisValue(scope));
    const long long length = static_cast<long long>(elements.size());
    const long long begin = relativePosition(argument(scope, "begin"), length, 0);
    const long long end = relativePosition(argument(scope, "end"), length, length);
    HeldElements piece;
    for (long long i = begin; i < end; i++)
        piece.append(elements.at(size_t(i)) ? element(elements.at(size_t(i))) : nullptr);
    returnValue(scope, newArray(piece).target);
}

// A deleteCount left out removes everything from start on, as browsers
// (and ES2015) do.
void nativeSplice(CScriptVar* scope, void* userdata)
{
    CScriptVar* array = thisValue(scope);
    HeldElements elements(array);
    const long long length = static_cast<long long>(elements.size());
    const long long start = relativePosition(argument(scope, "start"), length, 0);
    CScriptVar* countArgument = argument(scope, "deleteCount");
    long long count = given(countArgument) ? toInteger(countArgument) : length - start;
    count = count < 0 ? 0 : count > length - start ? length - start : count;
    HeldElements removed;
    HeldElements kept;
    for (long long i = 0; i < start; i++)
        kept.append(elements.at(size_t(i)));
    for (long long i = start; i < start + count; i++)
        removed.append(elements.at(size_t(i)));
    for (const char* name : valueNames) {
        CScriptVar* value = argument(scope, name);
        if (given(value))
            kept.append(element(value));
    }
    for (long long i = start + count; i < length; i++)
        kept.append(elements.at(size_t(i)));
    replaceElements(engineOf(userdata), array, kept);
    returnValue(scope, newArray(removed).target);
}

void nativeConcat(CScriptVar* scope, void*)
{
    HeldElements joined(thisValue(scope));
    for (const char* name : valueNames) {
        CScriptVar* value = argument(scope, name);
        if (!given(value))
            continue;
        if (!value->isArray()) {
            joined.append(element(value));
            continue;
        }
        HeldElements more(value);
        for (size_t i = 0; i < more.size(); i++)
            joined.append(more.at(i) ? element(more.at(i)) : nullptr);
    }
    returnValue(scope, newArray(joined).target);
}

void nativeIndexOf(CScriptVar* scope, void*)
{
    CScriptVar* array = thisValue(scope);
    HeldElements elements(array);
    CScriptVar* search = argument(scope, "search");
    const long long length = static_cast<long long>(elements.size());
    for (long long i = relativePosition(argument(scope, "from"), length, 0); i < length; i++) {
        if (elements.at(size_t(i)) && strictlyEqual(elements.at(size_t(i)), search)) {
            scope->getReturnVar()->setInt(static_cast<int>(i));
            return;
        }
    }
    scope->getReturnVar()->setInt(-1);
}

void nativeLastIndexOf(CScriptVar* scope, void*)
{
    HeldElements elements(thisValue(scope));
    CScriptVar* search = argument(scope, "search");
    const long long length = static_cast<long long>(elements.size());
    CScriptVar* from = argument(scope, "from");
    long long i = given(from) ? toInteger(from) : length - 1;
    i = i < 0 ? i + length : i >= length ? length - 1 : i;
    for (; i >= 0; i--) {
        if (elements.at(size_t(i)) && strictlyEqual(elements.at(size_t(i)), search)) {
            scope->getReturnVar()->setInt(static_cast<int>(i));
            return;
        }
    }
    scope->getReturnVar()->setInt(-1);
}

void nativeReverse(CScriptVar* scope, void* userdata)
{
    CScriptVar* array = thisValue(scope);
    HeldElements elements(array);
    HeldElements reversed;
    for (size_t i = elements.size(); i > 0; i--)
        reversed.append(elements.at(i - 1));
    replaceElements(engineOf(userdata), array, reversed);
    returnValue(scope, array);
}

// Orders two defined elements: by the comparison function's result when
// there is one, else by their texts.
class ElementOrder {
public:
    ElementOrder(CScriptEngine* engine, CScriptVar* compare)
    {
        if (compare)
            comparison.reset(new Callback(engine, compare, nullptr));
    }

    // Whether b must come before a (a stable sort keeps a first otherwise).
    bool before(CScriptVar* b, CScriptVar* a)
    {
        if (b->isUndefined() || a->isUndefined())
            return a->isUndefined() && !b->isUndefined();
        if (!comparison)
            return b->getString() < a->getString();
        CScriptVarRef result = (*comparison)({b, a});
        const double order = toNumber(result.target);
        return order < 0;
    }

private:
    std::unique_ptr<Callback> comparison;
};

// A merge sort that reads only inside its ranges whatever the comparison
// says, so an inconsistent function gives some order, never a fault; and it
// is stable.
void mergeSort(std::vector<CScriptVar*>& items, ElementOrder& order)
{
    std::vector<CScriptVar*> merged(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t low = 0; low < items.size(); low += 2 * width) {
            const size_t middle = std::min(low + width, items.size());
            const size_t high = std::min(low + 2 * width, items.size());
            size_t i = low;
            size_t j = middle;
            size_t k = low;
            while (i < middle && j < high)
                merged[k++] = order.before(items[j], items[i]) ? items[j++] : items[i++];
            while (i < middle)
                merged[k++] = items[i++];
            while (j < high)
                merged[k++] = items[j++];
        }
        items.swap(merged);
    }
}

// Holes go after every element, undefined ones before them.
void nativeSort(CScriptVar* scope, void* userdata)
{
    CScriptVar* array = thisValue(scope);
    CScriptVar* compare = argument(scope, "compare");
    if (given(compare) && !compare->isFunction())
        raise("The comparison function must be a function");
    HeldElements elements(array);
    std::vector<CScriptVar*> items;
    for (size_t i = 0; i < elements.size(); i++) {
        if (elements.at(i))
            items.push_back(elements.at(i));
    }
    ElementOrder order(engineOf(userdata), given(compare) ? compare : nullptr);
    mergeSort(items, order);
    HeldElements sorted;
    for (CScriptVar* item : items)
        sorted.append(item);
    replaceElements(engineOf(userdata), array, sorted);
    returnValue(scope, array);
}

// The entry of each index as a lookup would find it when its turn comes.
// While no entry has joined or left the array's list since the walk began
// (entries the library takes out are retired, not freed, so none can come
// back at the same address), the entries found in one pass at the start
// are still the ones: rebinding keeps an entry's name.
class LiveElements {
public:
    explicit LiveElements(CScriptVar* array)
        : array(array), count(array->childCount), first(array->firstRef), last(array->lastRef),
          length(array->elementCount()), entries(size_t(length), nullptr)
    {
        for (CScriptVarRef* r = first; r; r = r->nextRef) {
            const int index = arrayIndexOf(r->entryName);
            if (index >= 0 && index < length && !entries[size_t(index)])
                entries[size_t(index)] = r;
        }
    }

    long long size() const { return length; }
    CScriptVarRef* at(long long k) const
    {
        if (array->childCount == count && array->firstRef == first && array->lastRef == last)
            return entries[size_t(k)];
        return elementEntry(array, k);
    }

private:
    CScriptVar* array;
    int count;
    CScriptVarRef* first;
    CScriptVarRef* last;
    int length;
    std::vector<CScriptVarRef*> entries;
};

// Calls the callback on each element present when its turn comes, with
// (element, index, array); visit sees each result and may stop the walk.
template <class Visit>
void eachElement(CScriptVar* scope, void* userdata, bool backwards, Visit visit)
{
    CScriptVar* array = thisValue(scope);
    CScriptVarRef arrayHold(array);
    CScriptVar* callback = argument(scope, "callback");
    if (!callback->isFunction())
        raise("The callback must be a function");
    CScriptVar* thisArgument = argument(scope, "thisArg");
    LiveElements elements(array);
    Callback call(engineOf(userdata), callback, given(thisArgument) ? thisArgument : nullptr);
    const long long length = elements.size();
    for (long long n = 0; n < length; n++) {
        const long long k = backwards ? length - 1 - n : n;
        CScriptVarRef* entry = elements.at(k);
        if (!entry)
            continue;
        CScriptVarRef value(entry->target);
        // Most callbacks take the element alone: no index is made for them.
        std::unique_ptr<CScriptVarRef> index;
        if (parameterCount(callback) > 1)
            index.reset(new CScriptVarRef(new CScriptVar(static_cast<int>(k))));
        CScriptVarRef result = call({value.target, index ? index->target : nullptr, array});
        if (!visit(k, value.target, result.target))
            return;
    }
}

void nativeForEach(CScriptVar* scope, void* userdata)
{
    eachElement(scope, userdata, false, [](long long, CScriptVar*, CScriptVar*) { return true; });
}

void nativeMap(CScriptVar* scope, void* userdata)
{
    CScriptVarRef mapped(new CScriptVar("", VK_ARRAY));
    eachElement(scope, userdata, false, [&](long long k, CScriptVar*, CScriptVar* result) {
        checkMemory();
        mapped.target->appendChild(std::to_string(k), element(result));
        return true;
    });
    returnValue(scope, mapped.target);
}

void nativeFilter(CScriptVar* scope, void* userdata)
{
    CScriptVarRef kept(new CScriptVar("", VK_ARRAY));
    int count = 0;
    eachElement(scope, userdata, false, [&](long long, CScriptVar* value, CScriptVar* result) {
        checkMemory();
        if (isTrue(result))
            kept.target->appendChild(std::to_string(count++), element(value));
        return true;
    });
    returnValue(scope, kept.target);
}

template <bool Every>
void nativeSomeOrEvery(CScriptVar* scope, void* userdata)
{
    bool outcome = Every;
    eachElement(scope, userdata, false, [&](long long, CScriptVar*, CScriptVar* result) {
        if (isTrue(result) == Every)
            return true;
        outcome = !Every;
        return false;
    });
    scope->getReturnVar()->setInt(outcome);
}

// An initial value that is undefined counts as left out.
template <bool Backwards>
void nativeReduce(CScriptVar* scope, void* userdata)
{
    CScriptVar* array = thisValue(scope);
    CScriptVarRef arrayHold(array);
    CScriptVar* callback = argument(scope, "callback");
    if (!callback->isFunction())
        raise("The callback must be a function");
    CScriptVar* initial = argument(scope, "initial");
    LiveElements elements(array);
    Callback call(engineOf(userdata), callback, nullptr);
    const long long length = elements.size();
    long long n = 0;
    auto indexAt = [&](long long step) { return Backwards ? length - 1 - step : step; };
    CScriptVarRef accumulator(given(initial) ? initial : new CScriptVar());
    if (!given(initial)) {
        CScriptVarRef* first = nullptr;
        for (; n < length && !first; n++)
            first = elements.at(indexAt(n));
        if (!first)
            raise("Reduce of empty array with no initial value");
        accumulator.rebind(first->target);
    }
    for (; n < length; n++) {
        CScriptVarRef* entry = elements.at(indexAt(n));
        if (!entry)
            continue;
        CScriptVarRef value(entry->target);
        // Most callbacks take the accumulator and the element alone.
        std::unique_ptr<CScriptVarRef> index;
        if (parameterCount(callback) > 2)
            index.reset(new CScriptVarRef(new CScriptVar(static_cast<int>(indexAt(n)))));
        CScriptVarRef result = call({accumulator.target, value.target, index ? index->target : nullptr, array});
        accumulator.rebind(result.target);
    }
    returnValue(scope, accumulator.target);
}

void nativeIsArray(CScriptVar* scope, void*)
{
    scope->getReturnVar()->setInt(argument(scope, "value")->isArray());
}

} // namespace

void setArrayLength(CScriptEngine* engine, CScriptVar* array, CScriptVar* length)
{
    const double n = toNumber(length);
    if (!(n >= 0 && n <= 4294967295.0 && n == std::floor(n)))
        raise("Invalid array length");
    const long long wanted = static_cast<long long>(n);
    Retirement retirement(engine);
    // Backwards: taking out the end of a list costs nothing.
    for (CScriptVarRef* r = array->lastRef; r;) {
        CScriptVarRef* previous = r->prevRef;
        if (arrayIndexOf(r->entryName) >= wanted)
            retirement.retire(array, r);
        r = previous;
    }
    if (wanted > array->elementCount() && wanted <= INT_MAX)
        array->setChild(std::to_string(wanted - 1), nullptr);
}

void installArrayLibrary(CScriptEngine* engine)
{
    addHidden(engine, "function Array.pop()", asNative<nativePop>, engine);
    addHidden(engine, "function Array.shift()", asNative<nativeShift>, engine);
    addHidden(engine, "function Array.unshift(v0?, v1?, v2?, v3?, v4?, v5?, v6?, v7?)", asNative<nativeUnshift>,
              engine);
    addHidden(engine, "function Array.slice(begin?, end?)", asNative<nativeSlice>, engine);
    addHidden(engine, "function Array.splice(start, deleteCount?, v0?, v1?, v2?, v3?, v4?, v5?, v6?, v7?)",
              asNative<nativeSplice>, engine);
    addHidden(engine, "function Array.concat(v0?, v1?, v2?, v3?, v4?, v5?, v6?, v7?)", asNative<nativeConcat>,
              engine);
    addHidden(engine, "function Array.indexOf(search, from?)", asNative<nativeIndexOf>, engine);
    addHidden(engine, "function Array.lastIndexOf(search, from?)", asNative<nativeLastIndexOf>, engine);
    addHidden(engine, "function Array.reverse()", asNative<nativeReverse>, engine);
    addHidden(engine, "function Array.sort(compare?)", asNative<nativeSort>, engine);
    addHidden(engine, "function Array.forEach(callback, thisArg?)", asNative<nativeForEach>, engine);
    addHidden(engine, "function Array.map(callback, thisArg?)", asNative<nativeMap>, engine);
    addHidden(engine, "function Array.filter(callback, thisArg?)", asNative<nativeFilter>, engine);
    addHidden(engine, "function Array.some(callback, thisArg?)", asNative<nativeSomeOrEvery<false>>, engine);
    addHidden(engine, "function Array.every(callback, thisArg?)", asNative<nativeSomeOrEvery<true>>, engine);
    addHidden(engine, "function Array.reduce(callback, initial?)", asNative<nativeReduce<false>>, engine);
    addHidden(engine, "function Array.reduceRight(callback, initial?)", asNative<nativeReduce<true>>, engine);
    addHidden(engine, "function Array.isArray(value)", asNative<nativeIsArray>, engine);
}

} // namespace veltscript
