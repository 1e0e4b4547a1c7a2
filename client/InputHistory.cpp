#include "client/InputHistory.h"

namespace {
// Enough for a day's use; a paste of thousands of lines does not grow it
// without end.
constexpr size_t MaxLines = 1000;
} // namespace

void InputHistory::add(const std::string& line)
{
    if (!line.empty() && (lines_.empty() || lines_.back() != line)) {
        if (lines_.size() == MaxLines)
            lines_.erase(lines_.begin());
        lines_.push_back(line);
    }
    restart();
}

bool InputHistory::older(std::string& input)
{
    if (position_ == 0)
        return false;
    input = lines_[--position_];
    return true;
}

bool InputHistory::newer(std::string& input)
{
    if (position_ >= lines_.size())
        return false;
    ++position_;
    input = position_ < lines_.size() ? lines_[position_] : std::string();
    return true;
}
