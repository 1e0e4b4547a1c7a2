/*
 * Runs tables of literal byte strings through functions that measure or cut UTF-8 text by bytes,
 * characters or screen columns. Rows are built from three shared sample characters of known byte
 * length and width, with hand-broken sequences beside them. Each row's name or column count is
 * printed when its expectation fails.
 */
#include "client/TextColumns.h"

#include <gtest/gtest.h>

namespace {

// "ä" is two bytes, "漢" three (two columns), "😀" four (two columns).
const std::string AUmlaut = "\xC3\xA4";
const std::string Han = "\xE6\xBC\xA2";
const std::string Smile = "\xF0\x9F\x98\x80";

// The expected length is in bytes. A well-formed sequence at the end goes as a whole, anything
// else one byte at a time: "x\xE6\xBC" lacks its third byte and gives 1, not 2.
TEST(TextColumns, BackspaceTakesAWholeCharacterOrOneByte)
{
    struct {
        const char* name;
        std::string text;
        size_t length;
    } const cases[] = {
        { "empty", "", 0 },
        { "ASCII", "xa", 1 },
        { "two-byte character", "x" + AUmlaut, 2 },
        { "three-byte character", "x" + Han, 3 },
        { "four-byte character", Smile, 4 },
        { "lead byte alone", "x\xC3", 1 },
        { "cut three-byte sequence", "x\xE6\xBC", 1 },
        { "stray continuation byte", "x\xA4", 1 },
        { "Latin-1 byte", "caf\xE9", 1 },
        { "overlong form", "\xC0\xAF", 1 },
        { "surrogate", "\xED\xA0\x80", 1 },
        { "past U+10FFFF", "\xF4\x90\x80\x80", 1 },
        { "continuation after a whole character", AUmlaut + "\xA4", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastCharacterLength(c.text), c.length) << c.name;
}

TEST(TextColumns, CountsCharactersAndColumns)
{
    struct {
        const char* name;
        std::string text;
        size_t characters;
        size_t columns;
    } const cases[] = {
        { "ASCII", "hello", 5, 5 },
        { "narrow non-ASCII", "x" + AUmlaut, 2, 2 },
        { "wide East Asian", Han + Han, 2, 4 },
        { "emoji", Smile, 1, 2 },
        { "Hangul syllable", "\xEA\xB0\x80", 1, 2 },
        { "fullwidth A", "\xEF\xBC\xA1", 1, 2 },
        { "broken bytes count one each", "\xC3\xE6\xBC", 3, 3 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.characters) << c.name;
        EXPECT_EQ(textColumns(c.text), c.columns) << c.name;
    }
}

TEST(TextColumns, CutsOnlyBetweenCharacters)
{
    // Six columns in all. A wide character that would straddle the limit is left out: with 2
    // columns the leading part is only "a", since the next character needs columns 2 and 3, while
    // the trailing part just fits the emoji.
    const std::string text = "a" + Han + AUmlaut + Smile; // columns 1, 2, 1, 2
    struct {
        size_t columns;
        std::string leading;
        std::string trailing;
    } const cases[] = {
        { 0, "", "" },
        { 1, "a", "" },
        { 2, "a", Smile },
        { 3, "a" + Han, AUmlaut + Smile },
        { 4, "a" + Han + AUmlaut, AUmlaut + Smile },
        { 5, "a" + Han + AUmlaut, Han + AUmlaut + Smile },
        { 6, text, text },
        { 60, text, text },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leadingColumns(text, c.columns), c.leading) << c.columns;
        EXPECT_EQ(trailingColumns(text, c.columns), c.trailing) << c.columns;
    }
}

} // namespace
