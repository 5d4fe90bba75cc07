/*
 * Drives the port layers against pseudo-terminals and plain files instead of real devices. A port
 * name is turned into a path by a table shared by the whole process, so a test points a name at
 * its own device, opens the port by that name, and sets an empty path at the end to bring the
 * default back. Bytes written through a port are then read from the far end of the pseudo-terminal
 * or from the file, and bytes sent from the far end are read through the port.
 */
#include "platform/files/temp_folder.h"
#include "platform/host/file.h"
#include "platform/ports/plain_port.h"
#include "platform/ports/port_devices.h"
#include "platform/ports/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace velto {
namespace {

// The other end of a pseudo-terminal that stands in for the port's device.
class FakeLine
{
public:
    // The port's side can be opened only after grantpt and unlockpt, so the path is published
    // last. The checks are EXPECT because a constructor cannot use ASSERT, which returns from the
    // function it stands in.
    explicit FakeLine(const char* name) : name_(name)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        set_port_device_path(name_, ptsname(master_));
    }
    // The name goes back to its default before the far end closes, so later tests do not open a
    // dead terminal.
    ~FakeLine()
    {
        set_port_device_path(name_, "");
        ::close(master_);
    }

    void send(std::string_view bytes)
    {
        EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Gathers bytes until count have come, or until two seconds pass with nothing to read. It can
    // return fewer than count, and also more, since a read takes whatever is there up to 256
    // bytes; comparing the whole string therefore catches stray bytes too.
    std::string received(size_t count)
    {
        std::string bytes;
        char buffer[256];
        while (bytes.size() < count) {
            pollfd waiting{master_, POLLIN, 0};
            if (::poll(&waiting, 1, 2000) != 1)
                break;
            ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            bytes.append(buffer, size_t(got));
        }
        return bytes;
    }

private:
    std::string name_;
    int master_ = -1;
};

TEST(PortDevices, NamesMapToTheSystemLinesUnlessSet)
{
    // System lines count from zero and port names from one, so COM3 is ttyS2. A name that is not a
    // port gives an empty path.
    EXPECT_EQ(port_device_path("COM1"), "/dev/ttyS0");
    EXPECT_EQ(port_device_path("COM3"), "/dev/ttyS2");
    EXPECT_EQ(port_device_path("LPT1"), "/dev/usb/lp0");
    EXPECT_EQ(port_device_path("PRN"), "");
    set_port_device_path("LPT2", "/tmp/stampante");
    EXPECT_EQ(port_device_path("LPT2"), "/tmp/stampante");
    set_port_device_path("LPT2", "");
    EXPECT_EQ(port_device_path("LPT2"), "/dev/usb/lp1");
}

TEST(PortDevices, ASettingsFileNamesThePathsOfThePortsItLists)
{
    testing::TempFolder folder;
    folder.write("etichette.prn", "");
    // The lines mix what the reader must accept (a comment, a lower-case name, spaces around the
    // sign, both kinds of line end) with three it must pass over. Those three do not make the read
    // fail: it still returns 0 and the good lines take effect.
    folder.write(std::string(port_settings_name), "# stampante delle etichette\r\n"
                                                  "lpt2 = " +
                                                      folder.path() +
                                                      "/etichette.prn\r\n"
                                                      "COM4=/dev/ttyUSB0\n"
                                                      "PRN=/dev/null\n"
                                                      "COM5=\n"
                                                      "COM6 /dev/ttyUSB1\n");
    ASSERT_EQ(read_port_device_paths(folder.spec(port_settings_name)), 0);
    EXPECT_EQ(port_device_path("LPT2"), folder.path() + "/etichette.prn");
    EXPECT_EQ(port_device_path("COM4"), "/dev/ttyUSB0");
    EXPECT_EQ(port_device_path("PRN"), "") << "not a port";
    EXPECT_EQ(port_device_path("COM5"), "/dev/ttyS4") << "no path: the default";
    EXPECT_EQ(port_device_path("COM6"), "/dev/ttyS5") << "no '='";

    CPPort port;
    CPInitPort(&port);
    // A digit picks a printer port and a letter a serial one: '2' is LPT2, while 'B' would be
    // COM2. The zeros leave the other settings as they were.
    CPSetLine(&port, false, '2', 0, 0, 0, 0);
    ASSERT_EQ(CPOpenPort(&port), 0);
    EXPECT_EQ(CPWriteString(&port, "ETK\r\n"), 5);
    CPClosePort(&port);
    EXPECT_EQ(folder.read("etichette.prn"), "ETK\r\n");
    EXPECT_LT(read_port_device_paths(folder.spec("manca.txt")), 0);
    set_port_device_path("LPT2", "");
    set_port_device_path("COM4", "");
}

TEST(PlainPort, SetLineTakesOnlyValuesThatMakeSense)
{
    CPPort port;
    CPInitPort(&port);
    EXPECT_STREQ(port.device_name, "COM1");
    // Each value is judged by itself: '9' is no printer port, 9 is no data size, and 0 means keep,
    // so the defaults COM1, 9600 and 8 remain.
    CPSetLine(&port, false, '9', 0, 9, 0, 0); // changes nothing
    EXPECT_EQ(port.port_number, 1);
    EXPECT_EQ(CPGetBaud(&port), 9600);
    EXPECT_EQ(port.data_bits, 8);
    CPSetLine(&port, false, 'C', 19200, 7, 'X', 3);
    EXPECT_STREQ(port.device_name, "COM3");
    EXPECT_EQ(port.baud, 19200);
    EXPECT_EQ(port.data_bits, 7);
    // The letter 'X' is stored as even parity, and 3 stop bits stand for one and a half.
    EXPECT_EQ(port.parity, cp_parity_even);
    EXPECT_EQ(port.stop_bits, cp_stop_one_and_half);
    CPSetLine(&port, false, '8', 0, 0, 'O', 2);
    EXPECT_EQ(port.port_number, 71);
    EXPECT_STREQ(port.device_name, "LPT8");
    EXPECT_EQ(port.parity, cp_parity_odd);
    EXPECT_EQ(port.stop_bits, cp_stop_two);

    CPFlowSettings flow;
    // The flags are independent: asking for XON/XOFF on output leaves input alone. 17 and 19 are
    // the usual XON and XOFF characters, present without being set.
    EXPECT_EQ(CPSetFlowControl(&port, 0, cp_xon_xoff_out | cp_rts_cts), 0); // not open: stored only
    CPGetFlowSettings(&port, &flow);
    EXPECT_EQ(flow.xon_xoff_out, 1);
    EXPECT_EQ(flow.rts_cts, 1);
    EXPECT_EQ(flow.xon_xoff_in, 0);
    EXPECT_EQ(flow.xon, 17);
    EXPECT_EQ(flow.xoff, 19);
}

TEST(PlainPort, WritesExactBytesAndReadsWithOneCharacterLookAhead)
{
    FakeLine line("COM2");
    // With a null argument the call makes the current port and returns it; the later calls that
    // pass null work on that same port.
    CPPort* port = CPInitPort(nullptr);
    ASSERT_NE(port, nullptr);
    CPSetLine(nullptr, false, 'B', 9600, 8, 'N', 1);
    ASSERT_EQ(CPOpenPort(nullptr), 0);
    EXPECT_EQ(CPHasHandle(port), 1);

    // The escape, the byte above 127 and the line end must all arrive unchanged, so the line can
    // do no character conversion or newline processing.
    std::string command = "\x1b@Fattura\xe0\r\n";
    EXPECT_EQ(CPWriteString(nullptr, command), int32_t(command.size()));
    EXPECT_EQ(CPPutChar(nullptr, 0x0C), 0x0C);
    EXPECT_EQ(line.received(command.size() + 1), command + "\x0C");

    EXPECT_EQ(CPPeekChar(nullptr), -1); // quiet line
    line.send("xy");
    EXPECT_EQ(CPGetCharWait(nullptr, 10), 'x');
    // Peeking takes the byte off the line and holds it in the port. The count must include it and
    // the next CPGetChar must return it, or a byte would be lost.
    EXPECT_EQ(CPPeekChar(nullptr), 'y');
    EXPECT_EQ(CPInputCount(nullptr), 1); // the held byte
    EXPECT_EQ(CPGetChar(nullptr), 'y');
    EXPECT_EQ(CPGetChar(nullptr), GEN_ERR_INCOMPLETE);
    EXPECT_EQ(CPGetCharWait(nullptr, 2), -1);

    CPClosePort(nullptr);
    EXPECT_EQ(CPHasHandle(port), 0);
    EXPECT_EQ(port->port_number, 2);
    // Must come after the last use of port, which points at the current port being disposed of.
    CPDisposeCurrentPort();
}

TEST(PlainPort, APrinterLineCanBeAPlainFileHeldExclusivelyAndFilledPrintAfterPrint)
{
    testing::TempFolder folder;
    folder.write("lpt1", "");
    set_port_device_path("LPT1", folder.path() + "/lpt1");
    CPPort first, second;
    CPInitPort(&first);
    CPInitPort(&second);
    CPSetLine(&first, false, '1', 0, 0, 0, 0);
    CPSetLine(&second, false, '1', 0, 0, 0, 0);
    ASSERT_EQ(CPOpenPort(&first), 0);
    // An open port holds its file exclusively, so a second print cannot mix with the first; the
    // line is free again once the first port closes.
    EXPECT_EQ(CPOpenPort(&second), host::sys_sharing_violation);
    EXPECT_EQ(CPWriteString(&first, "RIGA 1\r\n"), 8);
    CPClosePort(&first);
    EXPECT_EQ(folder.read("lpt1"), "RIGA 1\r\n");
    ASSERT_EQ(CPOpenPort(&second), 0); // a shorter print goes after, and leaves the first whole
    EXPECT_EQ(CPWriteString(&second, "2\r\n"), 3);
    CPClosePort(&second);
    EXPECT_EQ(folder.read("lpt1"), "RIGA 1\r\n2\r\n");
    set_port_device_path("LPT1", "");

    CPPort missing;
    CPInitPort(&missing);
    set_port_device_path("COM1", folder.path() + "/nessuno");
    EXPECT_LT(CPOpenPort(&missing), 0);
    EXPECT_EQ(CPHasHandle(&missing), 0);
    set_port_device_path("COM1", "");
}

TEST(SerialPort, SendsAndReceivesWaitingOrPolled)
{
    FakeLine line("COM1");
    AsynSerialSettings settings;
    AsynSerialPort port;
    ASSERT_EQ(AsynSerialOpen(&port, &settings), 0);

    EXPECT_EQ(AsynSerialSend(&port, "CHIUSURA", 8, false), 0);
    EXPECT_EQ(line.received(8), "CHIUSURA");
    // Result 1 means the send is still under way, and polling brings it to 0 when done.
    EXPECT_EQ(AsynSerialSend(&port, "ok", 2, true), 1);
    EXPECT_EQ(AsynSerialPollSend(&port), 0);
    EXPECT_EQ(line.received(2), "ok");

    // A read that runs out of time is complete with what came.
    EXPECT_EQ(AsynSerialSetTimeouts(&port, 50, 0), 1);
    line.send("ACK");
    char answer[10]{};
    EXPECT_EQ(AsynSerialReceive(&port, answer, sizeof answer, false), 0);
    EXPECT_STREQ(answer, "ACK");

    unsigned char byte = 1;
    // The byte is filled in later, by polling, so it must outlive the read.
    EXPECT_EQ(AsynSerialStartReadByte(&port, &byte), 0);
    EXPECT_EQ(AsynSerialPollReceive(&port), 1);
    line.send("Z");
    Result state = 1;
    // Waits at most about a second (200 times 5 ms). An error also leaves state 1, ends the loop
    // and fails the check below.
    for (int i = 0; i < 200 && state == 1; ++i) {
        usleep(5000);
        state = AsynSerialPollReceive(&port);
    }
    EXPECT_EQ(state, 0);
    EXPECT_EQ(byte, 'Z');

    EXPECT_EQ(AsynSerialClose(&port), 0);
    EXPECT_EQ(AsynSerialClose(&port), 0);
}

TEST(SerialPort, ALineThatTakesOnlyPartOfASendEndsItIncomplete)
{
    FakeLine line("COM1"); // nobody reads: fill the line first, leaving room for a little
    int filler = ::open(port_device_path("COM1").c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(filler, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(filler, &raw), 0);
    // Raw mode lets the filler bytes through without line editing or output processing.
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(filler, TCSANOW, &raw), 0);
    // The line drains into its other end in the background: it is full only
    // once it stays unwritable for a while.
    std::string block(512, 'f');
    // A failed write alone does not prove the line full, so the loop ends only after 300 ms
    // without room.
    for (;;) {
        if (::write(filler, block.data(), block.size()) > 0)
            continue;
        pollfd room{filler, POLLOUT, 0};
        if (::poll(&room, 1, 300) != 1)
            break;
    }
    ::close(filler);
    AsynSerialSettings settings;
    AsynSerialPort port;
    ASSERT_EQ(AsynSerialOpen(&port, &settings), 0);
    EXPECT_EQ(AsynSerialSetTimeouts(&port, 0, 20), 1);
    std::string lot(600, 'x');
    EXPECT_EQ(AsynSerialSend(&port, lot.data(), int32_t(lot.size()), false), GEN_ERR_INCOMPLETE);
    // How much of the lot a full line still takes is not fixed, so any count short of 600 passes.
    EXPECT_LT(port.write.done, int32_t(lot.size()));
    EXPECT_EQ(AsynSerialClose(&port), 0);
}

TEST(SerialPort, AMissingPortFailsWithTheSystemsError)
{
    set_port_device_path("COM9", "/nonexistent/tty");
    AsynSerialSettings settings;
    // The ninth letter selects COM9.
    settings.port_letter = 'I';
    AsynSerialPort port;
    EXPECT_LT(AsynSerialOpen(&port, &settings), 0);
    EXPECT_EQ(port.handle, host::SerialDevice::none);
    set_port_device_path("COM9", "");
}

} // namespace
} // namespace velto
