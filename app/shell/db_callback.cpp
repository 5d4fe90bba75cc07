/*
 * Answers the archive server's numbered requests by turning a code and its four untyped parameters
 * into calls on the program's boxes, dictionary and company state. Control enters at
 * database_callback, which handles the plain requests itself, sends the codes that work on a box
 * held by the caller to second_boxes, and passes the remaining codes up to 19 to boxes, which
 * drives the default status box. Depending on the code, a parameter is a number, a tag value or an
 * address. A code without a case answers 0.
 */
#include "app/shell/db_callback.h"

#include "app/shell/company.h"
#include "app/shell/connection.h"
#include "app/shell/dictionary.h"
#include "app/shell/idle.h"
#include "app/shell/menus.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "platform/core/report.h"
#include "platform/shell/app.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace velto {

using namespace literals;

namespace {

constexpr Tag please_wait("PPTA");
constexpr Tag company_closed("CLCO");
constexpr Tag rebuilding("RICO");
constexpr Tag updating("UPDF");

// Holds the one refresh hook; it is null until set_clients_refresh stores one, so it is tested
// before it is called.
ClientsRefresh& clients_refresh()
{
    static ClientsRefresh refresh = nullptr;
    return refresh;
}

// A missing dictionary text becomes an empty string, so a request still goes through, only without
// its wording.
std::string text_of(Tag tag)
{
    return dictionary_text({general_texts, tag.value}).value_or("");
}

Tag tag_of(Param value)
{
    return Tag(static_cast<uint32_t>(value));
}

int32_t as_int(Param value)
{
    return static_cast<int32_t>(value);
}

// The server's kinds of work, 512 on, by the texts they show.
Tag operation_text(Param kind)
{
    static constexpr Tag texts[] = {Tag("RICO"), Tag("WAPR"), Tag("WCHI"), Tag("UPDF"), Tag("EXPD")};
    // Kind 515 gives index 3 and so UPDF; 511 gives -1 and 517 gives 5, both outside the table,
    // and yield an empty tag.
    int32_t index = as_int(kind) - 512;
    return index >= 0 && index < 5 ? texts[index] : Tag();
}

void copy_out(const std::string& text, Param buffer, Param size)
{
    // A negative size counts as no room instead of turning into a huge unsigned number.
    auto room = static_cast<size_t>(std::max<Param>(size, 0));
    if (!buffer || room == 0)
        return;
    // One byte is kept back for the NUL: ten characters into a buffer of 5 copy 4 and put the NUL
    // at offset 4.
    size_t n = std::min(text.size(), room - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
    reinterpret_cast<char*>(buffer)[n] = '\0';
}

// Joins operation, count and subject with spaces; kind 512 with count 3 gives the RICO text, "3",
// then the text of the tag. A count of 0 is left out.
void retitle_status_box(Param kind, Param text, Param count)
{
    std::string line = text_of(as_int(kind) == 512 ? rebuilding : updating);
    if (count != 0)
        line += " " + std::to_string(count);
    line += " " + text_of(tag_of(text));
    set_status_box_text(line);
}

void server_closed_company()
{
    // The company's state is taken down before the message is shown, so the program already counts
    // the archive as closed while the box waits for its answer. The message appears even when no
    // archive was open.
    if (program_state().archive_open) {
        (void)set_menu_state(menu_state_closed);
        free_archive_descs(true);
        program_state().archive_open = false;
    }
    (void)run_message_box(text_of(company_closed), 1, buttons::ok);
}

template <typename Box>
Box* held(Param slot)
{
    // The parameter is the address of the caller's pointer, not of the box, hence the double
    // indirection.
    return slot ? *reinterpret_cast<Box**>(slot) : nullptr;
}

int32_t boxes(int32_t code, Param a1, Param a2, Param a3, Param a4)
{
    switch (code) {
    case db_open_status_box:
        (void)open_status_box(nullptr, text_of(operation_text(a1)), as_int(a2), as_int(a3));
        return 0;
    case db_step_status_box:
        (void)SHProcessEvents(0);
        step_status_box(as_int(a2));
        return 0;
    case db_close_status_box:
        close_default_status_box();
        return 0;
    case db_status_box_total:
        set_status_box_total(as_int(a2));
        // A zero tag changes the total and leaves the text as it is.
        if (a3 != 0)
            retitle_status_box(a1, a3, a4);
        return 0;
    case db_status_box_text:
        set_status_box_text(a2 ? reinterpret_cast<const char*>(a2) : "");
        return 0;
    case db_status_box_text_tag:
        set_status_box_text(text_of(tag_of(a2)));
        return 0;
    case db_status_box_stopped:
        return is_status_box_stopped();
    default:
        return 0;
    }
}

int32_t second_boxes(int32_t code, Param a2, Param a3)
{
    switch (code) {
    case db_open_wait_box:
        // The box passes out of the unique_ptr into the caller's slot, which owns it until the
        // close request; without a slot no box is opened.
        if (a2)
            *reinterpret_cast<MessageBox**>(a2) =
                open_message_box(text_of(please_wait), 0, buttons::cancel).release();
        return 0;
    case db_close_wait_box: {
        // Ownership comes back from the slot here, and the slot is then cleared so that a later
        // request does not follow a stale pointer.
        std::unique_ptr<MessageBox> box(held<MessageBox>(a2));
        close_message_box(box);
        if (a2)
            *reinterpret_cast<MessageBox**>(a2) = nullptr;
        return 0;
    }
    case db_wait_box_answer:
        (void)SHProcessEvents(0);
        return get_message_box_answer(held<MessageBox>(a2));
    case db_open_busy_box: {
        std::unique_ptr<StatusBox> box = new_status_box();
        // The slot is written only after a successful open; when the open fails, the box is
        // destroyed on leaving this case and the slot keeps its value.
        if (open_status_box(box.get(), "Operazione in corso", as_int(a3), status_input_only) && a2)
            *reinterpret_cast<StatusBox**>(a2) = box.release();
        return 0;
    }
    case db_step_busy_box:
        step_status_box(held<StatusBox>(a2), as_int(a3));
        return 0;
    case db_close_busy_box: {
        std::unique_ptr<StatusBox> box(held<StatusBox>(a2));
        close_status_box(box.get());
        if (a2)
            *reinterpret_cast<StatusBox**>(a2) = nullptr;
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

void set_clients_refresh(ClientsRefresh refresh)
{
    clients_refresh() = refresh;
}

int32_t database_callback(int32_t code, Param a1, Param a2, Param a3, Param a4)
{
    switch (code) {
    case db_copy_text:
        copy_out(text_of(tag_of(a2)), a3, a4);
        return 0;
    case db_ask:
        return run_message_box(text_of(tag_of(a2)), 1, tag_of(a3));
    case db_ask_text:
        return run_message_box(a2 ? reinterpret_cast<const char*>(a2) : "", 1, tag_of(a3));
    case db_quit:
        (void)end_database_connection(true);
        return 0;
    case db_report_error:
        // The server has logged it already.
        (void)show_error(as_int(a2), tag_of(a3), "", a4 ? report_fatal : 0, false);
        return 0;
    case db_clients_changed:
        if (clients_refresh())
            clients_refresh()();
        return 0;
    case db_sleep:
        wait_ticks(as_int(a2));
        return 0;
    case db_company_closed:
        server_closed_company();
        return 0;
    case db_open_wait_box:
    case db_close_wait_box:
    case db_wait_box_answer:
    case db_open_busy_box:
    case db_step_busy_box:
    case db_close_busy_box:
        return second_boxes(code, a2, a3);
    default:
        // Codes 7 and 17 go on to the default case of boxes, while 24 and 28 answer 0 right here.
        return code <= db_status_box_stopped ? boxes(code, a1, a2, a3, a4) : 0;
    }
}

} // namespace velto
