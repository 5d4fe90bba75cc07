// The character devices and the export file: a direct printer on a
// pseudo-terminal gets exactly the bytes its definition asks for, and an
// exported section becomes one tab-separated line.
#include "../../platform/ports/printer_line.h"
#include "platform/files/file_access.h"
#include "platform/host/dialogs.h"
#include "platform/ports/port_devices.h"
#include "report_fixture.h"
#include "ui/report/devices.h"

#include <QDir>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {
namespace {

using namespace velto::testing;
using namespace velto::literals;

// A definition with its sequences laid out one after the other from offset 1.
struct DefinitionBuilder
{
    PrinterDefinition d;
    // The first sequence goes to 1, so offset 0 is not given to any control.
    size_t next_sequence = 1, next_translation = 0;

    // Stores a length byte followed by the bytes, and enters the place of the length byte for the
    // control. The first sequence, two bytes for control 1, gives sequence_at[1] = 1, the length 2
    // at offset 1 and the bytes at 2 and 3; the next one starts at 4.
    DefinitionBuilder& sequence(int number, std::string_view bytes)
    {
        d.sequence_at[size_t(number)] = uint8_t(next_sequence);
        d.sequences[next_sequence] = uint8_t(bytes.size());
        std::copy(bytes.begin(), bytes.end(), d.sequences.begin() + long(next_sequence) + 1);
        next_sequence += 1 + bytes.size();
        return *this;
    }
    // An entry is a count, the character's Macintosh number and its replacement. The count takes
    // in the number but not itself: "EUR" is stored as 4, 0xDB, E, U, R and moves the next entry
    // on by 5.
    DefinitionBuilder& translate(uint8_t mac, std::string_view bytes)
    {
        d.translations[next_translation] = uint8_t(bytes.size() + 1);
        d.translations[next_translation + 1] = mac;
        std::copy(bytes.begin(), bytes.end(), d.translations.begin() + long(next_translation) + 2);
        next_translation += 2 + bytes.size();
        return *this;
    }
};

PrinterDefinition office_printer()
{
    DefinitionBuilder b;
    b.d.name = "Aghi 80 colonne";
    b.d.options = printer_form_feed;
    b.sequence(control_start, "\x1b@").sequence(control_pitch_2, "\x12");
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // written in one piece, the E would become part of the number. The same holds for the F below.
    b.sequence(control_bold_on, "\x1b"
                                "E")
        .sequence(control_bold_off, "\x1b"
                                    "F");
    b.translate(0x8F, "e\b`"); // è, as the Macintosh set numbers it: e, back, grave
    b.translate(0x88, "a\b`"); // à
    b.translate(0xDB, "EUR");  // €
    return b.d;
}

// What the definition makes of the text device's output: controls become their sequences, letters their
// translations.
std::string as_printed(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Without the cast, letters above 0x7F would be negative where char is signed, and the
        // comparisons with 0xE8, 0xE0 and 0x80 would fail.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '<') {
            // A control is written as its number in angle brackets, such as <5>. Every "<" is read
            // as the start of one, so the printed rows must not contain that character themselves.
            size_t end = text.find('>', i);
            int control = std::stoi(text.substr(i + 1, end - i - 1));
            // Controls 1, 2 and 5 have their own sequences; any other number is taken as the end
            // of bold.
            out += control == 1   ? "\x1b@"
                   : control == 2 ? "\x12"
                   : control == 5 ? "\x1b"
                                    "E"
                                  : "\x1b"
                                    "F";
            // Stops on the ">", which the loop's own step then passes.
            i = end;
        } else if (c == 0xE8)
            out += "e\b`";
        else if (c == 0xE0)
            out += "a\b`";
        else if (c == 0x80)
            out += "EUR";
        else
            out += char(c);
    }
    return out;
}

// Prints the same report on the text device, to be compared with what another device makes of it.
// The controls for start and pitch are put in front by hand, since the text device's output does
// not have them.
std::string text_of_rows(const std::vector<Row>& rows)
{
    auto layout = movement_layout();
    ReportJob job;
    (void)RPInitJob(job, "Elenco movimenti");
    // An EXPECT and not an ASSERT, because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(RPStartJobDefault(job, text_device), 0);
    (void)print_movements(job, *layout, rows);
    std::string out = "<1><2>" + text_output(job);
    (void)RPEndJob(job);
    return out;
}

TEST(DirectPrinter, APrinterOnAPortGetsTheExactBytesOfItsDefinition)
{
    PrinterLine line;
    std::vector<Row> rows = movements(70); // two pages, a bold total
    PrinterDefinition definition = office_printer();
    DevicePortRecord com1;
    auto layout = movement_layout();
    ReportJob job;
    (void)RPInitJob(job, "Elenco movimenti");
    ASSERT_EQ(RPStartJobDefault(job, RPCharPrinterDevice), 0);
    EXPECT_EQ(RPSetDevicePrinter(job, RPCharPrinterDevice, &definition), 0);
    EXPECT_EQ(RPSetDevicePort(job, RPCharPrinterDevice, &com1), 0);
    (void)print_movements(job, *layout, rows);
    // The job is ended before the line is read, as the device holds characters back in a buffer.
    EXPECT_EQ(RPEndJob(job), 0);
    // The expected bytes come from a second job over the same rows. A change in the report's
    // layout therefore moves both sides, and the test holds only what the definition adds.
    std::string expected = as_printed(text_of_rows(rows));
    std::string got = line.received();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    // One form feed for each of the two pages, the last page included.
    EXPECT_EQ(std::count(got.begin(), got.end(), '\f'), 2);
    // The start sequence, ESC and @, is followed at once by the one byte of the pitch.
    EXPECT_EQ(got.substr(0, 3), "\x1b@\x12");
    EXPECT_NE(got.find("Caffe\b` al bar della citta\b`"), std::string::npos);
}

// One character or control straight through the device, as the page renderer hands it over.
struct OneOutput
{
    // This is more than a label: a case whose name begins with "a letter with" gets the definition
    // that has translations, so renaming it changes what is tested.
    const char* what;
    uint32_t options;
    bool is_control;
    // A control's number, or a character in code page 1252, where è is 0xE8.
    int32_t value;
    std::string expected;
};

TEST(DirectPrinter, ControlsAndCharactersFollowTheDefinition)
{
    PrinterLine line;
    PrinterDefinition with_e = office_printer();
    DefinitionBuilder plain;
    plain.sequence(control_start, "S");
    plain.d.sequence_at[7] = 95; // beyond the area: nothing
    const OneOutput cases[] = {
        {"a letter with a translation", 0, false, 0xE8, "e\b`"},
        {"the same letter without one", 0, false, 0xE8, "\x8f"},
        {"without one, blanked", printer_blank_unmapped, false, 0xE8, " "},
        {"a plain letter, blanked or not", printer_blank_unmapped, false, 'x', "x"},
        {"control 16", 0, true, 16, ""},
        {"control 0", 0, true, 0, ""},
        {"a control at offset 95", 0, true, 7, ""},
        {"a control the printer lacks", 0, true, 9, ""},
        {"control 1", 0, true, 1, "S"},
    };
    std::string expected;
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    ASSERT_EQ(RPStartJobDefault(job, RPCharPrinterDevice), 0);
    for (const OneOutput& c : cases) {
        PrinterDefinition d = std::string_view(c.what).starts_with("a letter with") ? with_e : plain.d;
        // The options of the case replace those of the definition, so the form feed option of
        // office_printer() is off here.
        d.options = c.options;
        EXPECT_EQ(RPSetDevicePrinter(job, RPCharPrinterDevice, &d), 0);
        job.text.value = c.value;
        // The device reads the character or control from job.text.value, not from the argument, so
        // the value is set before the call.
        Result answer = job.device(job, c.is_control ? RPDEV_PUT_CONTROL : RPDEV_PUT_CHAR, 0);
        // The answer is the value handed over even where nothing is printed, as for control 16.
        EXPECT_EQ(answer, c.value) << c.what;
        expected += c.expected;
    }
    EXPECT_EQ(RPEndJob(job), 0);
    // All cases are compared as one run of bytes: e, back, grave, then 0x8F, a blank, x and S. The
    // letter without a translation goes out under its Macintosh number 0x8F, not as the 0xE8 it
    // came in as.
    EXPECT_EQ(line.received(), expected);
}

TEST(DirectPrinter, TheStartSequenceGoesOnTheFirstPageOnlyWithThePitchOfThePage)
{
    struct Case
    {
        int32_t columns;
        uint32_t layout_flags;
        std::string expected;
    };
    // The pitch flag counts at 80 columns only: with 132 columns the same layout_pitch_4 gives
    // control 2, which is also the pitch of a layout without a flag.
    for (const Case& c : {Case{132, layout_pitch_4, "<1><2>"}, Case{80, layout_pitch_4, "<1><4>"},
                          Case{80, layout_pitch_3, "<1><3>"}, Case{80, 0, "<1><2>"}}) {
        ReportLayout layout;
        layout.flags = c.layout_flags;
        ReportJob job;
        (void)RPInitJob(job, "Prova");
        std::string controls;
        // The device below captures nothing and finds this string through the job's state. It must
        // be stored as exactly a std::string pointer, or the any_cast would throw.
        job.device_state = &controls;
        RPBindDevice(job, [](ReportJob& j, DeviceOp op, Param argument) -> Result {
            if (op == RPDEV_PUT_CONTROL)
                *std::any_cast<std::string*>(j.device_state) += "<" + std::to_string(j.text.value) + ">";
            // Controls are noted and answered here; every other operation goes on to the ordinary
            // page device.
            return op == RPDEV_PUT_CONTROL ? Result{0} : RPTextPageDevice(j, op, argument);
        });
        ASSERT_EQ(job.device(job, RPDEV_START, 0), 0);
        // Set before the layout, because RPSetJobLayout takes the page's width from it, as the
        // check of job.page shows.
        job.text_columns = c.columns;
        EXPECT_EQ(RPSetJobLayout(job, &layout), 0);
        EXPECT_EQ(job.page, (Rect{0, 0, c.columns, 66}));
        EXPECT_EQ(job.device(job, RPDEV_BEGIN_PAGE, 0), 0);
        // The second page must add nothing: the expected text holds the start and the pitch once.
        EXPECT_EQ(job.device(job, RPDEV_BEGIN_PAGE, 0), 0);
        EXPECT_EQ(controls, c.expected) << c.columns << " columns";
    }
}

TEST(DirectPrinter, APrinterThatTakesNothingIsAskedAboutAndCancelled)
{
    // A port whose device cannot be opened: every write fails until the person gives up.
    set_port_device_path("COM1", "/nonexistent/velto-printer");
    struct Answers : host::AnswerSource
    {
        std::vector<std::string> asked;
        int32_t alert(const host::AlertRequest& request) override
        {
            asked.push_back(request.text);
            // The question just noted is already counted: the first sees a size of 1 and is
            // answered with retry, the second sees 2 and cancels.
            return asked.size() < 2 ? host::alert_retry : host::alert_cancel;
        }
        host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
    } answers;
    host::set_answer_source(&answers);
    // Keeps the previous timeout, which is put back at the end so that later tests run with it.
    int32_t was = RPSetPrinterTimeout(2);
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    ASSERT_EQ(RPStartJobDefault(job, RPCharPrinterDevice), 0);
    job.text.value = 'x';
    // The character is taken although the port cannot be opened, because nothing is sent yet. The
    // failure shows when RPEndJob has to empty the buffer.
    EXPECT_EQ(job.device(job, RPDEV_PUT_CHAR, 0), 'x'); // buffered
    EXPECT_EQ(RPEndJob(job), GEN_ERR_CANCELLED);
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(answers.asked[0], "La Stampante non risponde. Controllare se è 'ON LINE'"_w);
    (void)RPSetPrinterTimeout(was);
    // The answers are a local object, so the host must let go of them before the test returns.
    host::set_answer_source(nullptr);
    set_port_device_path("COM1", "");
}

class FileDevices : public ::testing::Test
{
protected:
    // The process number keeps test runs going on at the same time out of each other's folder.
    std::string folder = QDir::tempPath().toStdString() + "/velto-devices-" + std::to_string(::getpid());
    OutputFileDesc out;

    void SetUp() override
    {
        QDir().mkpath(QString::fromStdString(folder));
        // The description is initialised first; making the file spec then fills in its place in
        // the folder. Tests that write elsewhere replace the spec.
        RPInitOutputFileSpec(&out);
        ASSERT_EQ(FAMakeFileSpecFromPath(&out.spec, folder + "/uscita.txt", true), 0);
    }
    void TearDown() override { QDir(QString::fromStdString(folder)).removeRecursively(); }
    std::string written()
    {
        // Read as binary, since the line ends are part of what is compared: an exported line ends
        // in a single carriage return. A file that does not exist gives an empty string.
        std::ifstream in(folder + "/uscita.txt", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The blank line under the cells spaces the page only and gives no cell.
TEST_F(FileDevices, AnExportedLineKeepsItsEmptyCellsAndTrimsTheOthers)
{
    // The initialiser of a static runs once, so the registration here is not repeated when the
    // test runs again in the same process.
    static bool registered = (register_test_resources(), true);
    (void)registered;
    auto layout = RPLoadProgramLayout(CellList::id);
    ASSERT_TRUE(layout);
    ReportJob job;
    (void)RPInitJob(job, "Celle");
    ASSERT_EQ(RPStartJob(job, RPTabFileDevice, true, param_of(&out)), 0);
    // The page is far larger than the two rows need, so no page end falls between them.
    EXPECT_EQ(job.page, (Rect{0, 0, 30000, 30000}));
    ASSERT_EQ(RPSetJobLayout(job, layout.get()), 0);
    ASSERT_EQ(RPBeginPage(job), 0);
    for (auto [a, b, c, d] : {std::tuple{"A", "", " B ", "C1"}, std::tuple{" è ", "x", "", ""}}) {
        RecordImage record;
        // This call prepares the record whose data the row is copied into, so it comes before the
        // memcpy for every row.
        ASSERT_EQ(RPClearSectionRecord(job, body_section, &record), 0);
        ExportRow row;
        row.first.assign_cut(utf8_to_cp1252(a));
        row.second.assign_cut(b);
        row.third.assign_cut(c);
        row.code.assign_cut(d);
        // The row is copied byte for byte, so ExportRow must have the same layout as the section's
        // record.
        std::memcpy(record.data, &row, sizeof row);
        (void)RPPrintSection(job, body_section, 0);
    }
    (void)RPFinishPage(job, 0, 0);
    EXPECT_EQ(RPEndPage(job), 0);
    EXPECT_EQ(RPEndJob(job), 0);
    // Each line has three tabs for its four cells, whatever they hold. The blanks around B and è
    // are gone, and the second line ends in two empty cells.
    EXPECT_EQ(written(), "A\t\tB\tC1\r"
                         "è\tx\t\t\r"_w);
}

// A pipe, or a device such as a printer, takes the export as it stands: it is no file to replace.
TEST_F(FileDevices, AnExportToAPipeIsWrittenIntoItAndThePipeStays)
{
    static bool registered = (register_test_resources(), true);
    (void)registered;
    std::string pipe = folder + "/uscita.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is opened first because opening a pipe for writing waits until there is a
    // reader. O_NONBLOCK lets this open return although no one is writing yet.
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(FAMakeFileSpecFromPath(&out.spec, pipe, true), 0);
    auto layout = RPLoadProgramLayout(CellList::id);
    ASSERT_TRUE(layout);
    ReportJob job;
    (void)RPInitJob(job, "Celle");
    ASSERT_EQ(RPStartJob(job, RPTabFileDevice, true, param_of(&out)), 0);
    ASSERT_EQ(RPSetJobLayout(job, layout.get()), 0);
    ASSERT_EQ(RPBeginPage(job), 0);
    RecordImage record;
    ASSERT_EQ(RPClearSectionRecord(job, body_section, &record), 0);
    ExportRow row;
    row.first.assign_cut("A");
    row.second.assign_cut("");
    row.third.assign_cut("");
    row.code.assign_cut("C1");
    std::memcpy(record.data, &row, sizeof row);
    (void)RPPrintSection(job, body_section, 0);
    (void)RPFinishPage(job, 0, 0);
    EXPECT_EQ(RPEndPage(job), 0);
    EXPECT_EQ(RPEndJob(job), 0);
    char got[64] = {};
    // The few bytes of the line wait in the pipe until the job has ended, so one read gets them
    // all.
    ssize_t length = ::read(reader, got, sizeof got);
    ::close(reader);
    // A failed read gives -1, which as a length would turn into a huge number; it is raised to 0
    // so that the comparison fails plainly.
    EXPECT_EQ(std::string(got, std::max<ssize_t>(length, 0)), "A\t\t\tC1\r");
    struct stat info = {};
    ASSERT_EQ(::stat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was not replaced by a file";
}

TEST_F(FileDevices, AFileThatCannotBeMadeStartsNoExport)
{
    // The folder "manca" does not exist, yet making the spec succeeds: the error has to come from
    // starting the job.
    ASSERT_EQ(FAMakeFileSpecFromPath(&out.spec, folder + "/manca/uscita.txt", true), 0);
    for (ReportDeviceProc device : {RPTabFileDevice, RPTextFileDevice}) {
        ReportJob job;
        (void)RPInitJob(job, "Prova");
        EXPECT_LT(RPStartJob(job, device, true, param_of(&out)), 0);
        EXPECT_NE(job.state, job_started_tag);
        (void)RPEndJob(job);
    }
}

TEST_F(FileDevices, ATextFileHoldsThePagesAsAPrinterWouldPrintThem)
{
    std::vector<Row> rows = movements(70);
    auto layout = movement_layout();
    ReportJob job;
    (void)RPInitJob(job, "Elenco movimenti");
    ASSERT_EQ(RPStartJob(job, RPTextFileDevice, true, param_of(&out)), 0);
    (void)print_movements(job, *layout, rows);
    EXPECT_EQ(RPEndJob(job), 0);
    std::string expected = text_of_rows(rows);
    expected.erase(0, 6);
    // The text device marks its controls as <5> and the like, which the file leaves out. All the
    // rest must match byte for byte, form feeds included.
    EXPECT_TRUE(written() == std::regex_replace(expected, std::regex("<[0-9]+>"), ""));
}

// A device that cannot write a page out, as a full disk refuses it.
Result failing_end_page(ReportJob& job, DeviceOp op, Param argument)
{
    // Fails at the end of a page alone, so the job starts and prints its rows as on the text
    // device before the error comes.
    return op == RPDEV_END_PAGE ? GEN_ERR_NOT_READY : text_device(job, op, argument);
}

TEST(PageEnd, APageThatCannotBeWrittenOutIsTheJobsError)
{
    auto layout = movement_layout();
    ReportJob job;
    (void)RPInitJob(job, "Elenco movimenti");
    ASSERT_EQ(RPStartJobDefault(job, failing_end_page), 0);
    (void)print_movements(job, *layout, movements(3));
    // The answer of print_movements is dropped, so the error is looked up as the first one noted,
    // before the job is ended.
    EXPECT_EQ(RPGetFirstError(true), GEN_ERR_NOT_READY);
    (void)RPEndJob(job);
}

} // namespace
} // namespace velto
