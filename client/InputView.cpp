#include "client/InputView.h"

#include <algorithm>
#include <vector>

namespace {

const char* const CutMark = "(...)";
constexpr size_t CutMarkColumns = 5;
// Below this much room the marks would leave almost nothing of the text.
constexpr size_t RoomForMarks = 20;

// Which characters of a text are in view in a room of so many columns: from
// first up to (not including) end, with a mark for each side cut off.
class Stretch {
public:
    Stretch(const std::string& text, size_t room, size_t cursor, InputView::Scratch& scratch)
        : room_(room), spans_(scratch.spans), size_(text.size()), before_(scratch.before)
    {
        characterSpans(text, spans_);
        count_ = spans_.size();
        before_.assign(1, 0);
        for (const CharacterSpan& span : spans_)
            before_.push_back(before_.back() + span.columns);
        auto byStart = [](const CharacterSpan& span, size_t at) { return span.start < at; };
        cursor_ = static_cast<size_t>(std::lower_bound(spans_.begin(), spans_.end(), cursor, byStart) - spans_.begin());
        mark_ = room >= RoomForMarks ? CutMarkColumns : 0;
        margin_ = (room - 2 * mark_) / 6;
    }

    size_t cursor() const { return cursor_; }
    size_t start(size_t index) const { return index < count_ ? spans_[index].start : size_; }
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
    std::vector<CharacterSpan>& spans_;
    size_t size_;
    std::vector<size_t>& before_; // columns before each character, and of all
    size_t count_ = 0;
    size_t cursor_ = 0;
    size_t mark_ = 0;
    // Columns kept in view on each side of the cursor where the text goes
    // on: a sixth of the room between the marks.
    size_t margin_ = 0;
};

} // namespace

InputRow InputView::layout(const std::string& prompt, const std::string& shown, size_t cursor, size_t width)
{
    size_t room = width > 0 ? width - 1 : 0;
    size_t promptColumns = textColumns(prompt);
    bool promptStays = promptColumns <= room / 2;
    const std::string fixed = promptStays ? prompt : std::string();
    std::string joined;
    const std::string& text = promptStays ? shown : (joined = prompt + shown);
    size_t fixedColumns = promptStays ? promptColumns : 0;
    Stretch stretch(text, room - fixedColumns, promptStays ? cursor : prompt.size() + cursor, scratch_);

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
