#pragma once
// Cuts a fuzz input into the pieces a peer might deliver it in, so that one
// input also explores where the reads end. The first byte chooses the cut:
// 0 delivers the rest whole (what a recorded stream seed starts with), any
// other value seeds the lengths of the pieces, each 1 to 256 bytes.

#include <cstddef>
#include <cstdint>
#include <string>

class InputPieces {
public:
    InputPieces(const uint8_t* data, size_t size)
        : rest_(size > 0 ? reinterpret_cast<const char*>(data) + 1 : nullptr, size > 0 ? size - 1 : 0),
          state_(size > 0 ? data[0] : 0)
    {
    }

    // False once every byte has been handed out.
    bool next(std::string& piece)
    {
        if (at_ >= rest_.size())
            return false;
        size_t length = rest_.size() - at_;
        if (state_ != 0) {
            state_ = state_ * 1103515245u + 12345u;
            size_t drawn = ((state_ >> 16) & 0xFF) + 1;
            if (drawn < length)
                length = drawn;
        }
        piece.assign(rest_, at_, length);
        at_ += length;
        return true;
    }

    // All the bytes after the first, as one text.
    const std::string& whole() const { return rest_; }

private:
    std::string rest_;
    uint32_t state_;
    size_t at_ = 0;
};
