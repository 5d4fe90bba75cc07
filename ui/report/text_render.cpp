/*
 * Turns a section's byte stream into characters and control numbers for the job's device.
 * RPRenderTextSection ties the job's cursor to the job, then either draws a star rule or lets
 * Player decode the stream command by command. Text, fields and moves go through RPTextPutChar and
 * RPTextMoveTo, which keep the cursor's line and column in step with what was sent. Output only
 * runs forward, so a move to an earlier place is made with line ends that wrap onto the next page.
 */
#include "ui/report/text_render.h"

#include "storage/layout/field_text.h"
#include "ui/report/draw.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace velto {

using namespace report;

namespace {

constexpr uint8_t line_feed = 10;
constexpr uint8_t carriage_return = 13;
constexpr uint8_t form_feed = 12;
constexpr uint8_t no_break_space = 0xA0;

void next_line(TextCursor& cursor)
{
    cursor.column = 1;
    cursor.line = cursor.line >= text_page_length(*cursor.job) ? 1 : cursor.line + 1;
}

// Reads a stream without ever passing its end.
class StreamReader
{
public:
    explicit StreamReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // The end byte counts only where a command or character may begin; a zero inside operands,
    // such as a kept line in move_to, is read as data.
    bool at_end() const { return at_ >= bytes_.size() || bytes_[at_] == stream_end; }
    std::optional<uint32_t> be(size_t n)
    {
        // at_ never exceeds the size, so this subtraction can't wrap. A read that fails consumes
        // nothing.
        if (bytes_.size() - at_ < n)
            return std::nullopt;
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | bytes_[at_++];
        return v;
    }
    std::optional<uint32_t> le32()
    {
        // Bytes 78 56 34 12 are read as 0x78563412 and swapped to 0x12345678.
        std::optional<uint32_t> v = be(4);
        return v ? std::optional(__builtin_bswap32(*v)) : std::nullopt;
    }
    std::optional<std::span<const uint8_t>> take(size_t n)
    {
        if (bytes_.size() - at_ < n)
            return std::nullopt;
        auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

constexpr std::string_view sample_of(int32_t kind)
{
    if (kind == static_cast<int32_t>(ItemKind::page_number))
        return "a5";
    if (kind == static_cast<int32_t>(ItemKind::job_date))
        return "a906041970";
    if (kind == static_cast<int32_t>(ItemKind::job_time))
        return "a906041970123456";
    return "a9010155125501";
}

// A field's text into the width of its format, or its sample in sample mode.
std::optional<std::string> field_text(ReportJob& job, ReportSection& s, int32_t kind,
                                      std::span<const uint32_t> subscripts, uint32_t format)
{
    std::optional<FieldValue> value = field_value(job, s, kind, subscripts);
    if (!value)
        return std::nullopt;
    FieldFormat f{format};
    // At least one character is allocated so that a zero-width format still has a buffer; the
    // resize below cuts it back to the width. The conversion results are ignored, so a field whose
    // value was found takes up its full width.
    std::string text(std::max<size_t>(f.width(), 1), ' ');
    if (job.has(job_sample_mode))
        (void)RLSampleText(sample_of(kind), value->type_word, text.data(), f);
    else
        (void)RLFieldToText(value->bytes.data(), value->type_word, value->bytes.size(), text.data(), f);
    text.resize(f.width());
    return text;
}

Result put_text(TextCursor& cursor, std::string_view text)
{
    for (char c : text)
        TRY(RPTextPutChar(cursor, static_cast<uint8_t>(c)));
    return 0;
}

class Player
{
public:
    Player(ReportJob& job, ReportSection& s) : job_(job), s_(s), cursor_(job.text), in_(s.stream) {}

    Result play()
    {
        while (!in_.at_end()) {
            std::optional<uint32_t> byte = in_.be(1);
            // at_end was false, so this one-byte read can't come back empty.
            TRY(*byte == stream_command_mark ? command() : plain(static_cast<uint8_t>(*byte)));
        }
        return 0;
    }

private:
    ReportJob& job_;
    ReportSection& s_;
    TextCursor& cursor_;
    StreamReader in_;

    // Only bytes standing directly in the stream have the no-break space replaced; repeated
    // characters and field text pass unchanged.
    Result plain(uint8_t c) { return RPTextPutChar(cursor_, c == no_break_space ? ' ' : c); }

    Result repeat()
    {
        std::optional<uint32_t> count = in_.be(1), c = in_.be(1);
        for (uint32_t i = 0; c && i < *count; ++i)
            TRY(RPTextPutChar(cursor_, static_cast<uint8_t>(*c)));
        return 0;
    }

    Result move(bool relative)
    {
        std::optional<uint32_t> line = in_.be(1), column = in_.be(1);
        if (!column)
            return 0;
        if (!relative)
            return RPTextMoveTo(cursor_, static_cast<int32_t>(*line), static_cast<int32_t>(*column));
        int32_t to_line = cursor_.line + static_cast<int32_t>(*line);
        int32_t length = text_page_length(job_);
        return RPTextMoveTo(cursor_, to_line > length ? to_line - length : to_line,
                            cursor_.column + static_cast<int32_t>(*column));
    }

    Result field(std::span<const uint32_t> path, int32_t kind, uint32_t format)
    {
        std::optional<std::string> text = field_text(job_, s_, kind, path, format);
        return text ? put_text(cursor_, *text) : Result{0};
    }

    Result numbered_field()
    {
        std::optional<uint32_t> format = in_.le32(), number = in_.be(2);
        if (!number)
            return 0;
        return field({}, static_cast<int16_t>(*number), *format);
    }

    Result field_by_path()
    {
        std::optional<uint32_t> format = in_.le32(), count = in_.be(1);
        std::vector<uint32_t> values;
        for (uint32_t i = 0; count && i < *count; ++i)
            if (std::optional<uint32_t> v = in_.be(4))
                values.push_back(*v);
        // A value present implies a format: if the format's four bytes were missing, too few would
        // remain for a value. The first value is the field kind, the rest are its subscripts.
        if (values.empty())
            return 0;
        return field(std::span(values).subspan(1), static_cast<int32_t>(values[0]), *format);
    }

    Result expression()
    {
        std::optional<uint32_t> l1 = in_.be(2), l2 = in_.be(2);
        if (!l2)
            return 0;
        std::optional<std::span<const uint8_t>> code = in_.take(*l1);
        // The second block is taken only to step past it; the code runs when both blocks are
        // complete.
        if (code && in_.take(*l2))
            run_expression(job_, *code);
        return 0;
    }

    Result command()
    {
        std::optional<uint32_t> code = in_.be(1);
        // A missing code becomes 0 and, like an unknown one, does nothing. Bytes after an unknown
        // code are played as ordinary stream content.
        switch (static_cast<StreamCommand>(code.value_or(0))) {
        case StreamCommand::literal_one:
            return RPTextPutChar(cursor_, 1);
        case StreamCommand::repeat:
            return repeat();
        case StreamCommand::move_to:
            return move(false);
        case StreamCommand::move_by:
            return move(true);
        case StreamCommand::control: {
            std::optional<uint32_t> number = in_.be(1);
            return number ? RPTextControl(cursor_, static_cast<int32_t>(*number)) : Result{0};
        }
        case StreamCommand::field:
            return numbered_field();
        case StreamCommand::expression:
            return expression();
        case StreamCommand::field_path:
            return field_by_path();
        }
        return 0;
    }
};

Result render_rule(ReportJob& job, ReportSection& s)
{
    return RPTextRule(job.body, job.text, s.placed.bottom, 1);
}

Result render_stream(ReportJob& job, ReportSection& s, int32_t start)
{
    TextCursor& cursor = job.text;
    TRY(RPTextMoveTo(cursor, start, 1));
    if (s.has(section_bold))
        TRY(RPTextControl(cursor, control_bold_on));
    TRY(Player(job, s).play());
    if (s.has(section_bold))
        TRY(RPTextControl(cursor, control_bold_off));
    return RPTextMoveTo(cursor, s.placed.bottom, 1);
}

} // namespace

int32_t text_page_length(const ReportJob& job)
{
    return job.page.bottom > 0 ? job.page.bottom : job.text_lines;
}

Result RPTextRawOut(TextCursor& cursor, uint8_t c)
{
    // The character travels in the cursor, as the device call itself carries only the operation
    // and a zero. Line and column are left to the caller.
    cursor.value = c;
    return cursor.job->device(*cursor.job, RPDEV_PUT_CHAR, 0);
}

Result RPTextControl(TextCursor& cursor, int32_t number)
{
    cursor.value = number;
    return cursor.job->device(*cursor.job, RPDEV_PUT_CONTROL, 0);
}

Result RPTextNewLine(TextCursor& cursor)
{
    Result out = RPTextRawOut(cursor, carriage_return);
    if (!failed(out) && !(cursor.flags & cursor_return_only))
        out = RPTextRawOut(cursor, line_feed);
    // The position advances even if the device failed or only a carriage return was sent.
    next_line(cursor);
    return failed(out) ? out : Result{0};
}

Result RPTextPutChar(TextCursor& cursor, uint8_t c)
{
    if (c == carriage_return)
        return RPTextNewLine(cursor);
    Result out = RPTextRawOut(cursor, c);
    if (c == line_feed)
        cursor.line = cursor.line >= text_page_length(*cursor.job) ? 1 : cursor.line + 1;
    else if (c >= 32)
        ++cursor.column;
    // Success returns the character itself, so callers must test with failed() and not against
    // zero. A line feed keeps the column, and other codes below 32 move nothing.
    return failed(out) ? out : Result{c};
}

Result RPTextMoveTo(TextCursor& cursor, int32_t line, int32_t column)
{
    line = line == 0 ? cursor.line : std::clamp(line, 1, text_page_length(*cursor.job));
    column = column == 0 ? cursor.column : column;
    if (column < cursor.column) {
        int32_t left = cursor.line;
        TRY(RPTextNewLine(cursor));
        // Going back on the same line means the next one, not the same line a page later.
        if (line == left)
            line = cursor.line;
    }
    while (cursor.line != line)
        TRY(RPTextNewLine(cursor));
    while (cursor.column < column)
        TRY(RPTextPutChar(cursor, ' '));
    return 0;
}

Result RPTextRule(const Rect& body, TextCursor& cursor, int32_t last_line, int32_t column)
{
    last_line =
        std::clamp(last_line, 1, text_page_length(*cursor.job)); // a line past the page is never reached
    if (column < cursor.column)
        TRY(RPTextNewLine(cursor));
    // The full row of stars has to start at column 1.
    if (cursor.line < last_line && cursor.column != 1)
        TRY(RPTextNewLine(cursor));
    if (cursor.line < last_line) {
        while (cursor.column <= body.right)
            TRY(RPTextPutChar(cursor, '*'));
        TRY(RPTextNewLine(cursor));
    }
    // Below the full row, each line gets one star two thirds across: a width of 80 gives column
    // 53.
    int32_t star_column = body.width() * 2 / 3;
    while (cursor.line < last_line) {
        TRY(RPTextMoveTo(cursor, 0, star_column));
        TRY(RPTextPutChar(cursor, '*'));
        TRY(RPTextNewLine(cursor));
    }
    return RPTextMoveTo(cursor, 0, column);
}

Result RPTextEndPage(TextCursor& cursor)
{
    if (cursor.flags & cursor_form_feed) {
        Result r = RPTextRawOut(cursor, form_feed);
        // RPTextRawOut doesn't track position, so it is reset here.
        cursor.line = cursor.column = 1;
        return failed(r) ? r : Result{0};
    }
    return RPTextMoveTo(cursor, 1, 1);
}

// Returns the previous flags, so a caller can restore them.
uint32_t RPSetTextFlags(ReportJob& job, uint32_t flags)
{
    return std::exchange(job.text.flags, flags);
}

Result RPRenderTextSection(ReportJob& job, ReportSection& s)
{
    // The cursor functions reach the device and page length through this pointer, so it must be
    // set before any of them runs.
    job.text.job = &job;
    int32_t start = s.placed.top;
    if (start < 0)
        start += text_page_length(job) + 1;
    // An id with all bits set selects the rule instead of a stream.
    Result r = s.id == Tag(static_cast<uint32_t>(-1)) ? render_rule(job, s) : render_stream(job, s, start);
    job.current = s.placed;
    return failed(r) ? r : Result{0};
}

} // namespace velto
