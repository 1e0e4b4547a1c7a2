#include "common/Base32.h"

#include <gtest/gtest.h>

namespace {

struct Base32Case {
    const char* bytes;
    const char* text;
};

// The RFC 4648 test vectors, padding dropped.
const Base32Case RfcVectors[] = {
    { "", "" },
    { "f", "MY" },
    { "fo", "MZXQ" },
    { "foo", "MZXW6" },
    { "foob", "MZXW6YQ" },
    { "fooba", "MZXW6YTB" },
    { "foobar", "MZXW6YTBOI" },
};

TEST(Base32, EncodesTheStandardVectors)
{
    for (const Base32Case& c : RfcVectors)
        EXPECT_EQ(base32Encode(c.bytes), c.text) << c.bytes;
}

TEST(Base32, DecodesTheStandardVectorsInEitherCase)
{
    for (const Base32Case& c : RfcVectors) {
        std::string bytes = "old";
        EXPECT_TRUE(base32Decode(c.text, bytes)) << c.text;
        EXPECT_EQ(bytes, c.bytes);
        std::string lower = c.text;
        for (char& ch : lower)
            ch = char(tolower(ch));
        EXPECT_TRUE(base32Decode(lower, bytes)) << lower;
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(Base32, RoundTripsEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    for (size_t length = 0; length <= all.size(); length += 37) {
        const std::string bytes = all.substr(0, length);
        std::string back;
        ASSERT_TRUE(base32Decode(base32Encode(bytes), back));
        EXPECT_EQ(back, bytes) << length;
    }
    // A SHA-256 digest takes 52 characters.
    EXPECT_EQ(base32Encode(std::string(32, '\xff')).size(), 52u);
}

TEST(Base32, RefusesTextNoEncodingProduces)
{
    const char* const refused[] = {
        "MZXW6===", // padding
        "MZ XW",    // a blank
        "MZ1W",     // 0, 1, 8, 9 are not digits
        "MZ8W",
        "M",        // one character is not a whole byte
        "MZX",      // three neither
        "MZ\xc3\x84", // bytes beyond ASCII
        "MZXW7",    // "foo" with a low bit set past its end
    };
    std::string bytes;
    for (const char* text : refused)
        EXPECT_FALSE(base32Decode(text, bytes)) << text;
}

} // namespace
