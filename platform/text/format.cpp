/*
 * Expands a format string with % directives and sends the characters to a callback or into a
 * buffer. UTFormatCore passes plain characters to an Output and has parse_directive read the
 * directives; convert turns an argument into a Piece, which put_piece lays out in the field's
 * width. Characters leave through Output alone, so its count and limit cover all of them.
 * UTVFormat runs this with a buffer, format_text with a sink that appends to a string.
 */
#include "platform/text/format.h"

#include "platform/text/format_directive.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

using namespace format_detail;

// Where the characters go, and when output ends.
class Output
{
public:
    // Without a sink, context is the address of the buffer; with one, it is handed to the sink at
    // each character. A negative limit means none.
    Output(FormatSink sink, Param context, int32_t limit)
        : sink_(sink), buffer_(sink ? nullptr : reinterpret_cast<char*>(context)), context_(context),
          limit_(limit)
    {}

    // Once the limit or a non-zero answer from the sink refuses a character, all later ones are
    // refused too, and none of them is counted. Reaching the limit does not stop the output yet;
    // the next character does.
    bool put(char c)
    {
        if (stopped_ || (limit_ >= 0 && count_ >= limit_))
            return stopped_ = true, false;
        if (sink_ && sink_(c, context_) != 0)
            return stopped_ = true, false;
        if (!sink_)
            buffer_[count_] = c;
        ++count_;
        return true;
    }
    void put(std::string_view text)
    {
        for (char c : text)
            if (!put(c))
                return;
    }
    void repeat(char c, int times)
    {
        for (int i = 0; i < times; ++i)
            if (!put(c))
                return;
    }
    bool stopped() const { return stopped_; }
    int32_t count() const { return count_; }

private:
    FormatSink sink_;
    char* buffer_;
    Param context_;
    int32_t limit_;
    int32_t count_ = 0;
    bool stopped_ = false;
};

// For prefix "-", body "42" and width 6 the fill is 3. Left gives "-42" and three blanks;
// right_zeros gives "-00042" with zeros_inside and "000-42" without; otherwise three blanks come
// before "-42". A piece wider than the field is never cut.
void put_piece(Output& out, const Directive& d, const Piece& piece)
{
    int length = static_cast<int>(piece.prefix.size() + piece.body.size());
    int fill = piece.fill_width && d.width > length ? d.width - length : 0;
    if (d.justify == Justify::left) {
        out.put(piece.prefix);
        out.put(piece.body);
        out.repeat(' ', fill);
    } else if (d.justify == Justify::right_zeros && piece.zeros_inside) {
        out.put(piece.prefix);
        out.repeat('0', fill);
        out.put(piece.body);
    } else {
        out.repeat(d.justify == Justify::right_zeros ? '0' : ' ', fill);
        out.put(piece.prefix);
        out.put(piece.body);
    }
}

// At most `limit` characters of a text, stopping at a NUL.
std::string_view text_upto(const char* text, size_t size, size_t limit)
{
    size_t length = 0;
    // Both bounds are tested before the character is read, so a text without a NUL works when
    // either one covers it.
    while (length < limit && length < size && text[length] != '\0')
        ++length;
    return {text, length};
}

bool convert_text(const Directive& d, ArgCursor& args, Piece& piece)
{
    const FormatArg* arg = args.next(FormatArg::Kind::text);
    if (!arg || !arg->text())
        return false;
    size_t limit = d.has_precision ? static_cast<size_t>(d.precision) : FormatArg::npos;
    if (!d.alternate) {
        piece.body = text_upto(arg->text(), arg->size(), limit);
        return true;
    }
    // A length-prefixed string: its length byte, then the characters.
    size_t room = arg->size() == FormatArg::npos ? FormatArg::npos : arg->size() - (arg->size() > 0);
    // An empty text has no length byte to read. Otherwise the smallest bound wins: a length byte
    // of 5 in a text of size 4 gives 3 characters, or 2 with precision 2. A NUL does not end this
    // form.
    size_t length = arg->size() == 0 ? 0 : static_cast<unsigned char>(arg->text()[0]);
    piece.body = std::string_view(arg->text() + 1, std::min({length, limit, room}));
    return true;
}

bool store_count(const Directive& d, ArgCursor& args, int32_t count)
{
    // Taken without asking for a kind, since the target may be 16 or 32 bits wide. Its own kind
    // decides how many bytes are written; an 'h' only narrows the value, so 70000 is stored as
    // 4464.
    const FormatArg* arg = args.next();
    if (arg && arg->kind() == FormatArg::Kind::count16)
        *static_cast<int16_t*>(const_cast<void*>(arg->pointer())) = static_cast<int16_t>(count);
    else if (arg && arg->kind() == FormatArg::Kind::count32)
        *static_cast<int32_t*>(const_cast<void*>(arg->pointer())) = d.size == 'h' ? int16_t(count) : count;
    else
        return false;
    return true;
}

bool convert(const Directive& d, ArgCursor& args, Output& out)
{
    // The piece may view characters held in work, so work has to live until put_piece is done.
    WorkArea work;
    Piece piece;
    bool valid = false;
    switch (d.letter) {
    case '%':
        return out.put('%'), true;
    case 'n':
        return store_count(d, args, out.count());
    case 'c': {
        const FormatArg* arg = args.next(FormatArg::Kind::integer);
        // A value of 0 is output as a NUL character, because the view below has a fixed length of
        // 1.
        work.text[0] = arg ? static_cast<char>(arg->integer()) : '\0';
        piece.body = std::string_view(work.text, 1);
        valid = arg != nullptr;
        break;
    }
    case 's':
        valid = convert_text(d, args, piece);
        break;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        valid = convert_floating(d, args, work, piece);
        break;
    case 'B':
    case 'D':
    case 'F':
    case 'R':
    case 'T':
    case 't':
        valid = convert_framework_value(d, args, work, piece);
        break;
    default:
        valid = convert_integer(d, args, work, piece);
        break;
    }
    // Nothing of an invalid directive may be output here, since UTFormatCore then shows its source
    // text from the '%' on.
    if (valid)
        put_piece(out, d, piece);
    return valid;
}

} // namespace

int32_t UTFormatCore(FormatSink sink, Param context, int32_t limit, std::string_view format, FormatArgs args)
{
    if (!sink && (!context || limit < 0))
        return GEN_ERR_BAD_PARAM; // a buffer without a limit could be overrun
    Output out(sink, context, limit);
    // The parser and the converters share this one cursor, so each goes on from the argument where
    // the last one stopped.
    ArgCursor cursor(args);
    for (size_t at = 0; at < format.size() && !out.stopped(); ++at) {
        if (format[at] != '%') {
            out.put(format[at]);
            continue;
        }
        size_t used = 0;
        std::optional<Directive> d = parse_directive(format.substr(at + 1), used, cursor);
        if (!d || !convert(*d, cursor, out)) {
            out.put(format.substr(at)); // an invalid directive ends the output, shown as it stands
            break;
        }
        // used leaves out the '%', which the loop's own step covers: in "a%5db" the '%' is at 1
        // and used is 2, so the next character read is the b at 4.
        at += used;
    }
    return out.count();
}

int32_t UTVFormat(char* buffer, size_t max, std::string_view format, FormatArgs args)
{
    if (max == 0 || !buffer)
        return GEN_ERR_BAD_PARAM;
    int32_t limit = max > INT32_MAX ? INT32_MAX : static_cast<int32_t>(max);
    int32_t count = UTFormatCore(nullptr, param_of(buffer), limit, format, args);
    buffer[count] = '\0';
    return count;
}

std::string format_text(std::string_view format, FormatArgs args)
{
    std::string text;
    auto append = [](char c, Param context) {
        reinterpret_cast<std::string*>(context)->push_back(c);
        return 0;
    };
    // With a sink set, no limit and a sink that never refuses, neither the parameter check nor an
    // early stop can occur, so the answer is not needed.
    UTFormatCore(append, param_of(&text), -1, format, args);
    return text;
}

} // namespace velto
