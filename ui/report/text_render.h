#pragma once
// Sections on character printers and text files: the section's character
// stream moves a cursor over a page of lines and columns, prints characters
// and formatted fields and sends numbered printer controls (5 bold on, 6 off).

#include "ui/report/job.h"

namespace velto {

// Stream commands, after the introducing byte 1.
enum class StreamCommand : uint8_t
{
    literal_one = 1,
    repeat = 2,     // count, character
    move_to = 3,    // line, column (0 keeps)
    move_by = 4,    // lines, columns
    control = 5,    // number
    field = 6,      // format word (4, little-endian), field number (big-endian 16, signed)
    expression = 7, // two big-endian 16-bit lengths, then the code and the rest
    field_path = 8, // format word, count n, n big-endian 32-bit values
};
inline constexpr uint8_t stream_command_mark = 1;
inline constexpr uint8_t stream_end = 0;

enum PrinterControl : int32_t
{
    control_start = 1,
    control_pitch_2 = 2,
    control_pitch_3 = 3,
    control_pitch_4 = 4,
    control_bold_on = 5,
    control_bold_off = 6,
};

// 0, or the first negative device result.
Result RPRenderTextSection(ReportJob& job, ReportSection& section);
Result RPTextPutChar(TextCursor& cursor, uint8_t c);
Result RPTextNewLine(TextCursor& cursor);
Result RPTextMoveTo(TextCursor& cursor, int32_t line, int32_t column);
Result RPTextRule(const Rect& body, TextCursor& cursor, int32_t last_line, int32_t column);
Result RPTextEndPage(TextCursor& cursor);
Result RPTextControl(TextCursor& cursor, int32_t number);
Result RPTextRawOut(TextCursor& cursor, uint8_t c);
uint32_t RPSetTextFlags(ReportJob& job, uint32_t flags);
// The lines of a character page.
int32_t text_page_length(const ReportJob& job);

} // namespace velto
