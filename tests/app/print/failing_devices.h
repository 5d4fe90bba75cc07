#pragma once
// Destinations that fail under a print: the full-disk device, and a printer on
// a port that cannot begin one of the pages it is given.

#include "app/print/destination.h"
#include "app/print/print_layouts.h"
#include "app/print/printer_slots.h"
#include "app/shell/settings.h"
#include "ui/report/devices.h"
#include "ui/report/job.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace velto::testing {

// The full-disk device is one for all the test processes, and a file opened
// for writing is locked: two tests printing to it at once would refuse each other.
class FullDiskDevice
{
public:
    FullDiskDevice() : lock_(::open("/tmp/velto-full-disk.lock", O_CREAT | O_RDWR, 0666))
    {
        if (lock_ >= 0)
            (void)::flock(lock_, LOCK_EX);
    }
    ~FullDiskDevice()
    {
        if (lock_ >= 0)
            ::close(lock_);
    }
    FullDiskDevice(const FullDiskDevice&) = delete;
    FullDiskDevice& operator=(const FullDiskDevice&) = delete;
    // Never write a plain file in its place should the device be missing.
    static bool here() { return std::filesystem::is_character_file("/dev/full"); }

private:
    int lock_;
};

inline constexpr Result page_not_begun = GEN_ERR_NOT_READY;

// A character printer whose page numbered `refused` cannot begin.
struct PageRefusingPrinter
{
    int32_t refused = 0;
    int32_t begun = 0;
    std::string printed;

    static PageRefusingPrinter& now()
    {
        static PageRefusingPrinter printer;
        return printer;
    }
    static Result device(ReportJob& job, DeviceOp op, Param)
    {
        if (op == RPDEV_START) {
            job.flags |= job_character_device;
            job.text = {cursor_form_feed, 1, 1, 0, &job};
        } else if (op == RPDEV_SET_LAYOUT) {
            job.page = job.body = {0, 0, job.text_columns, job.text_lines};
        } else if (op == RPDEV_BEGIN_PAGE && ++now().begun == now().refused) {
            return page_not_begun;
        } else if (op == RPDEV_PUT_CHAR) {
            now().printed.push_back(static_cast<char>(job.text.value));
        }
        return 0;
    }
};

// The prints go to that printer, on the second slot, until the scope ends.
class RefusingPrinterSlot
{
public:
    explicit RefusingPrinterSlot(int32_t refused_page)
    {
        PageRefusingPrinter::now() = {.refused = refused_page};
        load_printer_defs();
        output_devices().direct_printer = PageRefusingPrinter::device;
        PrintSlot& slot = program_config().print_slots[1];
        set_member(slot, &PrintSlot::kind, PrintSlot::Kind{2});
        set_member(slot, &PrintSlot::port, PrintSlot::Port::lpt1);
        set_destination_answer([](PrintJobState& job) {
            job.slot = 2;
            return PrintDestination::printer;
        });
    }
    ~RefusingPrinterSlot() { output_devices().direct_printer = nullptr; }
    RefusingPrinterSlot(const RefusingPrinterSlot&) = delete;
    RefusingPrinterSlot& operator=(const RefusingPrinterSlot&) = delete;
};

} // namespace velto::testing
