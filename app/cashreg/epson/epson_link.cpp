/*
 * Carries frames to and from the printer over the serial port. A frame is STX, a two-digit
 * counter, 'E', a type, a three-character command, data, a two-digit checksum and ETX. The PC
 * leads in epsonfp_send_receive(), which waits for a reply frame, and in epsonfp_send(), which
 * waits only for ACK; the printer leads in epsonfp_receive_frame(). Buffers and counters live in
 * the one shared EpsonLink, so each exchange holds its lock from start to end. A received frame
 * must pass its checksum before its counter is looked at.
 */
#include "app/cashreg/epson/epson_link.h"

#include "app/cashreg/register_link.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace velto::cashreg::epson {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::string two_digits(int32_t number)
{
    // The remainder keeps the sign of the number, so -305 gives -5 and then "05". Negating after
    // the division also keeps the lowest int32_t from overflowing.
    number %= 100;
    if (number < 0)
        number = -number;
    return {char('0' + number / 10), char('0' + number % 10)};
}

int32_t digits_value(const unsigned char* two)
{
    return (two[0] & 0x0F) * 10 + (two[1] & 0x0F);
}

// The receive-counter rule: the first frame sets the counter, each later one must follow it.
enum class CounterCheck
{
    accepted,
    repeated, // the frame already taken, sent again
    wrong,
};

CounterCheck check_counter(EpsonLink& link, const unsigned char* counter_digits)
{
    int32_t counter = digits_value(counter_digits);
    // A stored value of 100 or more means no frame has been taken yet, and any counter is
    // accepted. After 7, 08 is accepted, 07 is a repeat and 09 is wrong; after 99 comes 00. Only
    // an accepted frame moves the stored value.
    if (link.receive_counter >= 100 || counter == (link.receive_counter + 1) % 100) {
        link.receive_counter = counter;
        return CounterCheck::accepted;
    }
    return counter == link.receive_counter ? CounterCheck::repeated : CounterCheck::wrong;
}

// A frame of `length` bytes after its STX, ETX included: its checksum and its 'E'.
bool frame_checks(EpsonLink& link, int attempt, const unsigned char* bytes, int length)
{
    // Keeps the indexes below within the frame. A frame that passes has in fact at least six
    // bytes: in a shorter one the 'E' would stand where a check digit must, and those are '0' to
    // '9'.
    if (length < 4)
        return false;
    // The sum covers everything from the counter to the end of the data; the last three bytes, two
    // check digits and ETX, are left out.
    std::string computed =
        epson_checksum(std::string_view(reinterpret_cast<const char*>(bytes), size_t(length - 3)));
    bool good =
        bytes[2] == 'E' && computed[0] == char(bytes[length - 3]) && computed[1] == char(bytes[length - 2]);
    if (!good)
        epson_logf(link, "(%i)ID/checksum error %c%c vs EP %c%c!", attempt, computed[0], computed[1],
                   bytes[length - 3], bytes[length - 2]);
    return good;
}

// Reads up to ETX into the receive buffer: the bytes read, ETX included, or -1.
// A frame longer than the buffer is read to its end and dropped.
int read_to_etx(EpsonLink& link, int attempt, int first)
{
    // `first` is where storing begins: 0 when the STX was not kept, 1 when the caller has put it
    // in the buffer. The returned length counts from the start of the buffer, so in the second
    // case it includes the STX.
    int length = first;
    bool overrun = false;
    for (;;) {
        // The time-out applies to each byte, not to the whole frame.
        int32_t byte = read_byte_within(&link.port, link_timeout_ticks);
        if (byte < 0) {
            epson_logf(link, "(%i)Time-out waiting char(s)/ETX!", attempt);
            return -1;
        }
        if (length < receive_buffer_size)
            link.receive_buffer[length++] = static_cast<unsigned char>(byte);
        else
            overrun = true;
        // Tested after an overrun too: reading on to ETX keeps the rest of a long frame from being
        // taken for the start of the next one.
        if (byte == ETX)
            break;
    }
    if (overrun) {
        epson_logf(link, "(%i)Frame too long!", attempt);
        return -1;
    }
    return length;
}

// In the exchanges the PC leads, what waits before it sends is what an
// earlier exchange left: a reply sent twice, or late. Read as the answer to
// the new frame it would fail the attempt.
void drop_stale_input(EpsonLink& link)
{
    // A failed read ends the loop, which could otherwise spin for as long as the port reports
    // waiting bytes.
    while (AsynSerialGetInputCount(&link.port) > 0)
        if (AsynSerialReadByte(&link.port) < 0)
            break;
}

void send_frame(EpsonLink& link)
{
    // Done before each attempt, so the late answer to one attempt is not read as the answer to the
    // next.
    drop_stale_input(link);
    Result sent =
        epson_send_packet(link, link.send_buffer.data(), static_cast<int32_t>(link.send_buffer.size()));
    // A failed send is only logged: no ACK will follow it, and that fails the attempt in the
    // caller.
    link.log.write(sent == 0 ? "Frame send OK?!" : "Frame send error!");
}

void prepare(EpsonLink& link, char type, std::string_view command, std::string_view data)
{
    // Built once per exchange, so each repeat sends the same bytes with the same counter.
    link.send_buffer = epson_build_frame(link.send_counter, type, command, data);
    epson_logf(link, "[STX]%s[ETX]", link.send_buffer.substr(1, link.send_buffer.size() - 2).c_str());
}

void next_send_counter(EpsonLink& link)
{
    // Called once per exchange, after its last attempt and even when it failed, so repeats keep
    // their number and the next command gets a new one. 99 is followed by 0.
    link.send_counter = (link.send_counter + 1) % 100;
}

Result acknowledge(EpsonLink& link)
{
    link.log.write("-> ACK");
    const unsigned char ack = ACK;
    Result sent = epson_send_packet(link, &ack, 1);
    if (sent != 0)
        epson_logf(link, "ACK send error %d!", int32_t(sent));
    return sent;
}

} // namespace

EpsonLink& epson_link()
{
    // Made on first use, and the same object for all callers, the logging functions included.
    static EpsonLink link;
    return link;
}

void epson_logf(EpsonLink& link, const char* format, ...)
{
    // Room for 1199 characters; vsnprintf cuts a longer line, such as a very long frame.
    char line[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    link.log.write(line);
}

Result epson_log_open()
{
    return epson_link().log.open();
}

void epson_log(std::string_view text)
{
    epson_link().log.write(text);
}

void epson_log_close()
{
    epson_link().log.close();
}

std::string epson_checksum(std::string_view bytes)
{
    int32_t sum = 0;
    for (char byte : bytes)
        sum += static_cast<signed char>(byte);
    return two_digits(sum % 100);
}

std::string epson_build_frame(int32_t counter, char type, std::string_view command, std::string_view data)
{
    // Counter 1, type '1', command "085" and data "01" make the body "01E108501". Its bytes add up
    // to 469, so the checksum is "69". STX and ETX are not part of the sum.
    std::string body = two_digits(counter);
    body += 'E';
    body += type;
    body += command.substr(0, 3);
    body += data;
    std::string frame(1, char(STX));
    frame += body;
    frame += epson_checksum(body);
    frame += char(ETX);
    return frame;
}

Result epsonfp_open(EpsonLink& link, const AsynSerialSettings* settings)
{
    Guard guard(link.exchange);
    // Missing settings fail with -1 and leave the port and the open flag as they were.
    Result result = -1;
    if (settings) {
        result = AsynSerialOpen(&link.port, settings);
        link.open = succeeded(result);
    }
    epson_logf(link, "epsonfp_open = %d", int32_t(result));
    return result;
}

Result epsonfp_close(EpsonLink& link)
{
    // Waits until an exchange on another thread is over. The link counts as closed afterwards,
    // whatever the port answers.
    Guard guard(link.exchange);
    Result result = AsynSerialClose(&link.port);
    link.open = false;
    epson_logf(link, "epsonfp_close = %d", int32_t(result));
    return result;
}

Result epson_send_packet(EpsonLink& link, const void* bytes, int32_t length)
{
    if (!bytes)
        return -1;
    // Nothing is sent on a closed link. Success is exactly 0 here, unlike epsonfp_send_receive(),
    // where a positive result is a length.
    Result sent = link.open ? AsynSerialSend(&link.port, bytes, length, false) : GEN_ERR_BAD_PARAM;
    if (sent != 0)
        epson_logf(link, "epson_send_packet = %d", int32_t(sent));
    return sent;
}

Result epsonfp_send_receive(EpsonLink& link, char type, std::string_view command, std::string_view data,
                            EpsonReply* reply)
{
    Guard guard(link.exchange);
    link.log.write("epsonfp_send_receive START");
    prepare(link, type, command, data);
    // Stays negative until a whole frame has been accepted, and so both drives the loop and tells
    // the outcome after it.
    int length = -1;
    for (int attempt = 1; attempt <= link_attempts && length < 0; ++attempt) {
        epson_logf(link, "TX_counter = %d", attempt - 1);
        send_frame(link);
        // The STX is waited for only after an ACK, so a silent printer costs one time-out per
        // attempt, not two.
        if (read_byte_within(&link.port, link_timeout_ticks) != ACK ||
            read_byte_within(&link.port, link_timeout_ticks) != STX) {
            epson_logf(link, "(%i)Time-out waiting ACK/STX!", attempt);
            continue;
        }
        int read = read_to_etx(link, attempt, 0);
        if (read < 0) {
            link.log.write("c != ETX continue");
            continue;
        }
        if (!frame_checks(link, attempt, link.receive_buffer, read))
            continue;
        // A repeated counter fails here as well: the frame is one already taken, not the answer to
        // this command.
        if (check_counter(link, link.receive_buffer) != CounterCheck::accepted) {
            epson_logf(link, "(%i)CNT error!", attempt);
            continue;
        }
        length = read;
    }
    next_send_counter(link);
    if (length < 0) {
        link.log.write("COM error!");
        return EPSON_ERR_LINK;
    }
    (void)acknowledge(link);
    const unsigned char* frame = link.receive_buffer;
    // The STX was not stored here, so the type is at 3 and the command at 4. An error has "ERR" in
    // their place and its number at 8 and 9; with checksum and ETX that makes 13 bytes, and a
    // shorter one has no number to read.
    if (length >= 7 && frame[3] == 'E' && frame[4] == 'R' && frame[5] == 'R') {
        if (length < 13)
            return EPSON_ERR_UNNUMBERED;
        epson_logf(link, "EPSON ERROR %c%c!\r\n", frame[8], frame[9]);
        // An error must never read as a success without data.
        int32_t number = digits_value(frame + 8);
        // Digits "12" return -12; "00" would return 0 and takes the unnumbered error instead.
        return number == 0 ? EPSON_ERR_UNNUMBERED : Result{-number};
    }
    // Counter, 'E', type, command, data, checksum, ETX.
    int data_length = std::max(length - 10, 0);
    // The reply is optional and is filled only if type and command are present. A 13-byte frame
    // has 3 bytes of data; one without data returns 0, which is still a success.
    if (reply && length >= 7) {
        reply->type = char(frame[3]);
        std::memcpy(reply->command, frame + 4, 3);
        reply->command[3] = 0;
        reply->data.assign(reinterpret_cast<const char*>(frame + 7), size_t(data_length));
    }
    return data_length;
}

Result epsonfp_send(EpsonLink& link, char type, std::string_view command, std::string_view data)
{
    Guard guard(link.exchange);
    link.log.write("epsonfp_send START");
    prepare(link, type, command, data);
    bool acknowledged = false;
    for (int attempt = 1; attempt <= link_attempts && !acknowledged; ++attempt) {
        epson_logf(link, "TX_counter = %d", attempt - 1);
        send_frame(link);
        // The ACK ends the exchange. Anything else, a time-out included, leads to another attempt
        // while any remain.
        acknowledged = read_byte_within(&link.port, link_timeout_ticks) == ACK;
        if (!acknowledged)
            epson_logf(link, "(%i)Time-out waiting ACK/STX!", attempt);
    }
    next_send_counter(link);
    if (!acknowledged) {
        link.log.write("COM error!");
        return EPSON_ERR_LINK;
    }
    return 0;
}

Result epsonfp_receive_frame(EpsonLink& link, std::string* frame)
{
    Guard guard(link.exchange);
    if (!link.open)
        return EPSON_ERR_NO_FRAME;
    // Returns at once when nothing waits, so the worker's polling holds the lock only briefly on a
    // quiet line.
    int32_t waiting = AsynSerialGetInputCount(&link.port);
    if (waiting <= 0)
        return EPSON_ERR_NO_FRAME;
    epson_logf(link, "waiting = %d", waiting);
    // Whatever comes before a frame's STX belongs to no frame.
    int32_t first = read_byte_within(&link.port, link_timeout_ticks);
    // The stray byte has been consumed, so the next call goes on with the one after it and reaches
    // the STX in the end.
    if (first != STX)
        return EPSON_ERR_NO_FRAME;
    // With the STX stored, positions in the buffer are one higher than in epsonfp_send_receive().
    link.receive_buffer[0] = STX;
    int length = read_to_etx(link, 0, 1);
    if (length < 0)
        return EPSON_ERR_NO_FRAME;
    std::string shown;
    char hex[8];
    for (int i = 1; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%x - ", link.receive_buffer[i]);
        shown += hex;
    }
    link.log.write(shown);
    const unsigned char* after_stx = link.receive_buffer + 1;
    // The check expects the frame without its STX, hence the shifted pointer and the length less
    // one.
    if (!frame_checks(link, 0, after_stx, length - 1))
        return EPSON_ERR_NO_FRAME;
    switch (check_counter(link, after_stx)) {
    case CounterCheck::accepted:
        break;
    case CounterCheck::repeated:
        // Our acknowledgement of it was lost: the printer repeats it until it hears one.
        link.log.write("(0)CNT repeated, frame already taken");
        (void)acknowledge(link);
        return EPSON_ERR_NO_FRAME;
    case CounterCheck::wrong:
        link.log.write("(0)CNT error!");
        return EPSON_ERR_NO_FRAME;
    }
    if (acknowledge(link) != 0)
        return EPSON_ERR_NO_FRAME;
    // Starts at the type and drops seven bytes: STX, two counter digits, 'E', two check digits and
    // ETX. A 20-byte frame hands over 13. frame_checks() lets nothing below seven through, so the
    // size cannot go negative.
    if (frame)
        frame->assign(reinterpret_cast<const char*>(link.receive_buffer + 4), size_t(length - 7));
    return 0;
}

} // namespace velto::cashreg::epson
