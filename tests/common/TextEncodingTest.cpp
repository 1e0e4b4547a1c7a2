#include "common/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The hub's bytes and the same text in UTF-8; the tests below read them both
// ways or one way.
struct Case {
    const char* what;
    const char* encoding;
    std::string hubBytes;
    std::string utf8;
};

// Both ways: the hub's bytes read as UTF-8, and that UTF-8 sent back as the
// same bytes.
TEST(TextEncoding, ConvertsBothWays)
{
    const Case cases[] = {
        { "Cyrillic", "CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет" },
        { "Cyrillic, other name", "windows-1251", "<\xC1\xEE\xF0\xE8\xF1> \xE4\xE0", "<Борис> да" },
        { "Western", "windows-1252", "caf\xE9 \x80 5", "café € 5" },
        { "Central European", "ISO-8859-2", "\xAF\xF3\xB3\xE6", "Żółć" },
        { "UTF-8 chosen", "UTF-8", "h\xC3\xA9", "hé" },
        { "ASCII and the protocol's bytes", "CP1251", "$To: a|&#36;<b>", "$To: a|&#36;<b>" },
        { "empty", "CP1252", "", "" },
    };
    for (const Case& c : cases) {
        TextEncoding encoding;
        ASSERT_TRUE(encoding.select(c.encoding)) << c.what;
        EXPECT_TRUE(encoding.converts());
        EXPECT_EQ(encoding.name(), c.encoding);
        EXPECT_EQ(encoding.toUtf8(c.hubBytes), c.utf8) << c.what;
        EXPECT_EQ(encoding.fromUtf8(c.utf8), c.hubBytes) << c.what;
    }
}

// Bytes the hub's encoding has no character for become U+FFFD, one per byte;
// the rest of the line stays.
TEST(TextEncoding, InvalidBytesBecomeReplacementCharacters)
{
    const Case cases[] = {
        { "undefined in windows-1251", "CP1251", "a\x98z", "a\uFFFDz" },
        { "undefined in windows-1252", "windows-1252", "\x81\x8D\x8F\x90\x9D!", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD!" },
        { "stray continuation byte", "UTF-8", "x\x80y", "x\uFFFDy" },
        { "overlong slash", "UTF-8", "\xC0\xAF", "\uFFFD\uFFFD" },
        { "cut off at the end", "UTF-8", "ok\xE2\x82", "ok\uFFFD\uFFFD" },
        { "surrogate", "UTF-8", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD" },
    };
    for (const Case& c : cases) {
        TextEncoding encoding;
        ASSERT_TRUE(encoding.select(c.encoding)) << c.what;
        EXPECT_EQ(encoding.toUtf8(c.hubBytes), c.utf8) << c.what;
    }
}

// A character without a place in the hub's encoding goes out as one '?',
// whatever its UTF-8 length; bytes that are not UTF-8 at all too, one each.
TEST(TextEncoding, UncarriedCharactersBecomeQuestionMarks)
{
    const Case cases[] = {
        { "Latin in windows-1251", "CP1251", "Jos? \xE4\xE0", "Jos\xC3\xA9 \xD0\xB4\xD0\xB0" },
        { "Cyrillic in windows-1252", "windows-1252", "?? ok", "\xD0\xB4\xD0\xB0 ok" },
        { "emoji in ISO-8859-2", "ISO-8859-2", "a?z", "a\xF0\x9F\x98\x80z" },
        { "euro in ISO-8859-2", "ISO-8859-2", "5 ?", "5 \xE2\x82\xAC" },
        { "not UTF-8 at all", "CP1251", "??ok?", "\xFF\xFEok\xC3" },
    };
    for (const Case& c : cases) {
        TextEncoding encoding;
        ASSERT_TRUE(encoding.select(c.encoding)) << c.what;
        EXPECT_EQ(encoding.fromUtf8(c.utf8), c.hubBytes) << c.what;
    }
}

TEST(TextEncoding, WithoutAnEncodingBytesPassUnchanged)
{
    std::string every;
    for (int c = 0; c < 256; ++c)
        every += static_cast<char>(c);
    TextEncoding encoding;
    EXPECT_FALSE(encoding.converts());
    EXPECT_EQ(encoding.name(), "");
    EXPECT_EQ(encoding.toUtf8(every), every);
    EXPECT_EQ(encoding.fromUtf8(every), every);
}

TEST(TextEncoding, UnknownAndUnusableNamesChangeNothing)
{
    // UTF-16 and EBCDIC do not keep NMDC's ASCII; suffixes are not names.
    const char* const refused[] = { "", "no-such-charset", "UTF-16", "UCS-4", "EBCDIC-US", "CP1252//TRANSLIT",
        "CP1252//IGNORE", "UTF-7" };
    for (const char* name : refused) {
        EXPECT_FALSE(TextEncoding::isKnown(name)) << name;
        TextEncoding encoding;
        ASSERT_TRUE(encoding.select("CP1251"));
        EXPECT_FALSE(encoding.select(name)) << name;
        EXPECT_EQ(encoding.name(), "CP1251");
        EXPECT_EQ(encoding.toUtf8("\xE4\xE0"), "да");
    }
    EXPECT_TRUE(TextEncoding::isKnown("cp1251"));
    EXPECT_TRUE(TextEncoding::isKnown("ISO-8859-2"));
}

// Hostile input of any length and every byte value: a result always comes
// back, every byte accounted for.
TEST(TextEncoding, EveryByteValueAndLongTextsConvert)
{
    std::string every;
    for (int c = 0; c < 256; ++c)
        every += static_cast<char>(c);
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big += every;
    for (const char* name : { "CP1251", "windows-1252", "ISO-8859-2", "UTF-8" }) {
        TextEncoding encoding;
        ASSERT_TRUE(encoding.select(name));
        std::string utf8 = encoding.toUtf8(big);
        EXPECT_GE(utf8.size(), big.size()) << name;
        EXPECT_LE(utf8.size(), big.size() * 3) << name;
        std::string back = encoding.fromUtf8(big);
        EXPECT_LE(back.size(), big.size()) << name;
        EXPECT_GE(back.size(), big.size() / 4) << name;
    }
}

TEST(TextEncoding, MovesItsConverters)
{
    TextEncoding first;
    ASSERT_TRUE(first.select("CP1251"));
    TextEncoding second(std::move(first));
    EXPECT_EQ(second.toUtf8("\xE4\xE0"), "да");
    TextEncoding third;
    third = std::move(second);
    EXPECT_EQ(third.fromUtf8("да"), "\xE4\xE0");
    EXPECT_EQ(third.name(), "CP1251");
}

} // namespace
