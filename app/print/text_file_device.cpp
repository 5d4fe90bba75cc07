/*
 * Writes the character page of a report job to a plain file by answering the job's device
 * operations. The start opens and empties the file, each character joins a buffer that is written
 * in blocks, and the end writes the rest and closes. The file and its buffer live in the job's
 * device state, which each operation looks up again.
 */
#include "app/print/text_file_device.h"

#include "app/print/print_state.h"
#include "platform/files/file_access.h"
#include "ui/report/job.h"
#include "ui/report/text_render.h"

#include <memory>

namespace velto {

namespace {

constexpr Tag text_creator("VLTO");
constexpr Tag text_file_type("TEXT");
constexpr size_t flush_at = 64 * 1024;

// Characters are gathered and written in blocks: one system call per character would be slow.
struct TextFile
{
    FileSpec spec{};
    FAFileHandle* file = nullptr;
    std::string pending;

    Result flush()
    {
        if (pending.empty() || !file)
            return 0;
        Result written =
            FAWriteExact(file, pending.data(), static_cast<int32_t>(pending.size()), fa_from_position, 0);
        // Cleared after a failed write too, so the close does not try the same block again.
        pending.clear();
        return written;
    }
    Result close()
    {
        // The file is closed even if the last block could not be written; the write's error comes
        // first, being the earlier one.
        Result flushed = flush();
        Result closed = file ? FACloseFile(file) : Result{0};
        file = nullptr;
        return failed(flushed) ? flushed : closed;
    }
    // A result is lost here, so a failed last block is reported only by the explicit close at the
    // end of the job.
    ~TextFile() { (void)close(); }
};

std::shared_ptr<TextFile> state_of(ReportJob& job)
{
    // The cast gives null when the job holds no text file yet. One placed by set_text_file_target
    // is found here and keeps its own file.
    auto* held = std::any_cast<std::shared_ptr<TextFile>>(&job.device_state);
    if (held)
        return *held;
    auto made = std::make_shared<TextFile>();
    made->spec = print_engine().job.output_file;
    job.device_state = made;
    return made;
}

// An existing file is emptied, never deleted: the name the user chose may be a device.
Result open_emptied(TextFile& text)
{
    text.file = FAOpenFile(&text.spec, fa_write);
    if (!text.file)
        text.file =
            FACreateAndOpenFile(&text.spec, text_creator, text_file_type, fa_open_after_create | fa_write);
    // The created-but-not-opened value is a marker and no handle, so it is replaced by null before
    // close could use it.
    if (!text.file || text.file == fa_created_not_opened) {
        text.file = nullptr;
        return failed(FAGetLastError(nullptr)) ? FAGetLastError(nullptr) : GEN_ERR_NOT_OPEN;
    }
    if (FAGetFileSize(text.file) <= 0)
        return 0;
    TRY(FASetFileSize(text.file, 0));
    return FASetFilePos(text.file, fa_from_start, 0);
}

Result start(ReportJob& job)
{
    // A file still open from an earlier start is closed first, or its handle would be lost when
    // the new one is stored.
    std::shared_ptr<TextFile> text = state_of(job);
    (void)text->close();
    if (Result opened = open_emptied(*text); failed(opened)) {
        (void)text->close();
        return opened;
    }
    job.flags |= job_character_device;
    job.text = {cursor_form_feed, 1, 1, 0, &job};
    job.page = {};
    return 0;
}

Result put(ReportJob& job, char c)
{
    std::shared_ptr<TextFile> text = state_of(job);
    text->pending.push_back(c);
    return text->pending.size() >= flush_at ? text->flush() : Result{0};
}

Result set_layout(ReportJob& job, const ReportLayout& layout)
{
    // The page is measured in characters and lines; a layout without a line count of its own takes
    // the job's.
    job.page = {0, 0, job.text_columns, layout.page_lines > 0 ? layout.page_lines : job.text_lines};
    job.body = job.page;
    return 0;
}

} // namespace

// Call it before the job starts, since the start opens whichever file the state names.
void set_text_file_target(ReportJob& job, const FileSpec& spec)
{
    auto made = std::make_shared<TextFile>();
    made->spec = spec;
    job.device_state = made;
}

Result text_file_device(ReportJob& job, DeviceOp op, Param argument)
{
    switch (op) {
    case RPDEV_START:
        return start(job);
    case RPDEV_END:
        return state_of(job)->close();
    case RPDEV_SET_LAYOUT:
        return set_layout(job, *reinterpret_cast<const ReportLayout*>(argument));
    case RPDEV_PUT_CHAR:
        return put(job, static_cast<char>(job.text.value));
    case RPDEV_END_PAGE:
        return RPTextEndPage(job.text);
    default:
        return 0; // a text file has no bold nor pitch: printer controls are left out
    }
}

} // namespace velto
