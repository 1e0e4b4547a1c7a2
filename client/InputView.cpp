#include "client/InputView.h"

#include "client/TextColumns.h"

#include <algorithm>
#include <vector>

namespace {

const char* const CutMark = "(...)";
constexpr size_t CutMarkColumns = 5;
// Below this much room the marks would leave almost nothing of the text.
constexpr size_t RoomForMarks = 20;

// The stretch of a text too long for its room, of the characters from
// first up to (not including) end.
class Stretch {
public:
    Stretch(const std::string& text, size_t room, size_t cursor)
        : room_(room)
    {
        for (const CharacterSpan& span : characterSpans(text)) {
            starts_.push_back(span.start);
            before_.push_back(before_.back() + span.columns);
        }
        starts_.push_back(text.size());
        count_ = starts_.size() - 1;
        cursor_ = static_cast<size_t>(std::lower_bound(starts_.begin(), starts_.end(), cursor) - starts_.begin());
        mark_ = room >= RoomForMarks ? CutMarkColumns : 0;
        margin_ = (room - 2 * mark_) / 6;
    }

    size_t count() const { return count_; }
    size_t cursor() const { return cursor_; }
    size_t start(size_t index) const { return starts_[index]; }
    size_t columns(size_t from, size_t to) const { return before_[to] - before_[from]; }
    size_t leftMark(size_t first) const { return first > 0 ? mark_ : 0; }
    size_t rightMark(size_t first) const { return end(first) < count_ ? mark_ : 0; }

    size_t end(size_t first) const
    {
        size_t left = leftMark(first);
        if (left + columns(first, count_) <= room_)
            return count_;
        size_t limit = room_ > left + mark_ ? room_ - left - mark_ : 0;
        auto past = std::upper_bound(before_.begin() + static_cast<long>(first), before_.end(), before_[first] + limit);
        return static_cast<size_t>(past - before_.begin()) - 1;
    }

    // The first character in view, moved from the last one only as far as
    // the margins around the cursor need; then as far back as the end of
    // the text still shows, so that nothing is left blank after it.
    size_t firstInView(size_t last) const
    {
        size_t first = std::min(last, cursor_);
        if (first > 0 && columns(first, cursor_) < margin_)
            first = before_[cursor_] < margin_ ? 0 : lastAtOrBefore(before_[cursor_] - margin_);
        while (first < cursor_ && !roomAfterCursor(first))
            ++first;
        while (first > 0 && end(first - 1) == count_)
            --first;
        return first;
    }

private:
    bool roomAfterCursor(size_t first) const
    {
        size_t last = end(first);
        return last == count_ || (cursor_ < last && columns(cursor_ + 1, last) >= margin_);
    }

    // The last character that starts at or before column.
    size_t lastAtOrBefore(size_t column) const
    {
        return static_cast<size_t>(std::upper_bound(before_.begin(), before_.end(), column) - before_.begin()) - 1;
    }

    size_t room_;
    std::vector<size_t> starts_;
    std::vector<size_t> before_ { 0 }; // columns before each character, and of all
    size_t count_ = 0;
    size_t cursor_ = 0;
    size_t mark_ = 0;
    size_t margin_ = 0;
};

} // namespace

InputRow InputView::layout(const std::string& prompt, const std::string& shown, size_t cursor, size_t width)
{
    size_t room = width > 0 ? width - 1 : 0;
    size_t promptColumns = textColumns(prompt);
    bool promptStays = promptColumns <= room / 2;
    const std::string fixed = promptStays ? prompt : std::string();
    const std::string text = promptStays ? shown : prompt + shown;
    size_t fixedColumns = promptStays ? promptColumns : 0;
    Stretch stretch(text, room - fixedColumns, promptStays ? cursor : prompt.size() + cursor);

    size_t first = stretch.firstInView(first_);
    first_ = first;
    size_t end = stretch.end(first);
    InputRow row;
    row.text = fixed;
    if (stretch.leftMark(first) > 0)
        row.text += CutMark;
    row.text += text.substr(stretch.start(first), stretch.start(end) - stretch.start(first));
    if (stretch.rightMark(first) > 0)
        row.text += CutMark;
    size_t cursorColumns = stretch.cursor() >= first ? stretch.columns(first, std::min(stretch.cursor(), end)) : 0;
    row.cursorColumn = std::min(room, fixedColumns + stretch.leftMark(first) + cursorColumns);
    return row;
}
