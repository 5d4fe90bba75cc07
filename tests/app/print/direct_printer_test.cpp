// Every layout of the program on a direct printer: the printer on its port
// gets, byte for byte, the page that a text file of the same print holds, with
// every field of every section filled with a sample of its width.
#include "../../platform/ports/printer_line.h"
#include "platform/files/temp_folder.h"
#include "platform/text/char_class.h"
#include "resources/program_resources.h"
#include "ui/report/devices.h"
#include "ui/report/job.h"
#include "ui/report/layout.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

using namespace velto::testing;

// The program's layouts are numbered from 3000.
std::vector<int32_t> program_layouts()
{
    std::vector<int32_t> ids;
    for (int32_t id = 3000; id < 4000; ++id)
        if (RPLoadProgramLayout(id))
            ids.push_back(id);
    return ids;
}

// Each section of the layout once, then the end of the page and of the job.
Result print_every_section(ReportJob& job, ReportLayout& layout)
{
    job.flags |= job_sample_mode;
    RPSetTextPageSize(job, 132, 66);
    TRY(RPSetJobLayout(job, &layout));
    TRY(RPBeginPage(job));
    for (const ReportSection& section : layout.sections)
        (void)RPPrintSection(job, static_cast<int32_t>(section.id.value), 0);
    (void)RPFinishPage(job, finish_footer_below, body_section);
    (void)RPEndPage(job);
    return RPEndJob(job);
}

std::string into_text_file(TempFolder& folder, ReportLayout& layout)
{
    OutputFileDesc out;
    RPInitOutputFileSpec(&out);
    out.spec = folder.spec("pagina.txt");
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    EXPECT_EQ(RPStartJob(job, RPTextFileDevice, true, param_of(&out)), 0);
    EXPECT_EQ(print_every_section(job, layout), 0);
    return folder.read("pagina.txt");
}

void on_a_printer(ReportLayout& layout)
{
    PrinterDefinition plain;
    plain.options = printer_form_feed;
    DevicePortRecord lpt1{.port_letter = '1'};
    ReportJob job;
    (void)RPInitJob(job, "Prova");
    EXPECT_EQ(RPSetDevicePrinter(job, RPCharPrinterDevice, &plain), 0);
    EXPECT_EQ(RPSetDevicePort(job, RPCharPrinterDevice, &lpt1), 0);
    EXPECT_EQ(RPStartJobDefault(job, RPCharPrinterDevice), 0);
    EXPECT_EQ(print_every_section(job, layout), 0);
}

// A printer without translations gets the Macintosh codes of the letters beyond ASCII.
std::string in_printer_codes(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(UTWinToMacChar(static_cast<unsigned char>(c)));
    return text;
}

TEST(DirectPrinter, EveryLayoutOfTheProgramPrintsOnItsPortAsInATextFile)
{
    register_program_resources();
    TempFolder folder;
    PrinterLine line("LPT1");
    std::vector<std::pair<int32_t, std::string>> pages;
    for (int32_t id : program_layouts()) {
        SCOPED_TRACE(id);
        std::unique_ptr<ReportLayout> layout = RPLoadProgramLayout(id);
        pages.emplace_back(id, in_printer_codes(into_text_file(folder, *layout)));
        EXPECT_GT(pages.back().second.size(), 10u);
        on_a_printer(*layout);
    }
    EXPECT_GE(pages.size(), 18u);
    std::string printed = line.received();
    size_t at = 0;
    for (const auto& [id, page] : pages) {
        EXPECT_TRUE(printed.compare(at, page.size(), page) == 0) << "layout " << id;
        at += page.size();
    }
    EXPECT_EQ(printed.size(), at);
}

} // namespace
} // namespace velto
