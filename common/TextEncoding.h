#pragma once
// Conversion between a hub's text encoding and UTF-8, over iconv(3). Hub
// text is hostile: every conversion takes any bytes, never fails and never
// drops a line. Bytes that are not valid in the source become U+FFFD on the
// way to UTF-8; a character the hub's encoding cannot carry becomes '?' on
// the way to the hub. Without an encoding selected, bytes pass unchanged.

#include <string>

class TextEncoding {
public:
    // Passes bytes unchanged until an encoding is selected.
    TextEncoding();
    ~TextEncoding();
    TextEncoding(TextEncoding&& other) noexcept;
    TextEncoding& operator=(TextEncoding&& other) noexcept;
    TextEncoding(const TextEncoding&) = delete;
    TextEncoding& operator=(const TextEncoding&) = delete;

    // Any name iconv knows ("CP1251", "windows-1252", "ISO-8859-2", ...),
    // provided the encoding keeps ASCII as it is: NMDC's commands, '$' and
    // '|' are ASCII bytes. False for any other name; nothing changes then.
    bool select(const std::string& name);
    // Whether a name would be accepted by select.
    static bool isKnown(const std::string& name);

    // False while bytes pass unchanged.
    bool converts() const { return toUtf8_ != nullptr; }
    // The selected name; empty while bytes pass unchanged.
    const std::string& name() const { return name_; }

    std::string toUtf8(const std::string& text);
    std::string fromUtf8(const std::string& text);

private:
    void release();

    std::string name_;
    // iconv_t is a pointer type; void* keeps <iconv.h> out of this header.
    void* toUtf8_ = nullptr;
    void* fromUtf8_ = nullptr;
};
