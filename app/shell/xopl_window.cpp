/*
 * Carries the numbered lines of a XoplConfig into button groups and three grids, and back again
 * when the user confirms. The form's events arrive at xopl_config_proc: opening loads the pages,
 * layout attaches the field checks, and actions change page, save, close the window or run an
 * exchange job at once. Saving builds a whole new config from the form and replaces the shared
 * one, so a line that no table or visitor here names would be lost. The page on show lives in one
 * static state, which must agree with the page selector.
 */
#include "app/shell/xopl_window.h"

#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/idle.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/shell/window_members.h"
#include "business/exchange/exchange_files.h"
#include "platform/core/report.h"
#include "platform/shell/key_characters.h"
#include "platform/text/format.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/product_category.h"
#include "resources/shell/config.h"
#include "resources/shell/messages.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"

#include <utility>

namespace velto {

namespace {

namespace xitem = item::xopl_config;

// Values sent by the `buts` control; the next line holds those of the `test` control. The two sets
// overlap, so a value means nothing without its control.
constexpr uint32_t start_cancel = 1, start_confirm = 2;
constexpr uint32_t run_send = 1, run_receive = 2, run_import = 3;

// A button group kept as one character, "0" plus its value.
constexpr std::pair<Tag, int> choice_lines[] = {
    {Tag("UPDM"), 1}, {Tag("RPRO"), 6}, {Tag("SNDO"), 7}, {Tag("CONN"), 30}, {Tag("RECV"), 37}};

// Check boxes of one line each: the k-th button's line.
struct CheckLines
{
    Tag control;
    std::array<int, 3> lines;
    size_t count;
};
constexpr CheckLines check_lines[] = {{Tag("UPIT"), {3, 4, 5}, 3}, {Tag("CREA"), {8, 10, 0}, 2}};

uint32_t choice_of(const XoplConfig& config, int line)
{
    std::string text = xopl_line(config, line);
    // An empty line counts as choice 0, and so does a first character below '0', such as a blank.
    // Without that test the subtraction would wrap to a huge unsigned value.
    unsigned char first = text.empty() ? '0' : static_cast<unsigned char>(text[0]);
    return first >= '0' ? first - '0' : 0;
}

// ---- Times: shown as times, kept as HHMM

TimeOfDay time_of(const XoplConfig& config, int line)
{
    return TimeOfDay(hhmm_milliseconds(xopl_line(config, line)));
}

void set_time(XoplConfig& config, int line, TimeOfDay time)
{
    // Seconds are dropped. For 08:30 the 30,600,000 milliseconds give 510 minutes, so 510 / 60 is
    // 8, the rest is 30, and the line becomes "0830". A full 1440 minutes wraps to "0000".
    uint32_t minutes = time.milliseconds() / 60000;
    set_xopl_line(config, line, format_text("%02ld%02ld", minutes / 60 % 24, minutes % 60));
}

// ---- The grids' lines

template <size_t N>
void take(FixedText<N>& field, const XoplConfig& config, int line)
{
    field.assign_cut(xopl_line(config, line));
}

template <size_t N>
void give(const FixedText<N>& field, XoplConfig& config, int line)
{
    set_xopl_line(config, line, field.view());
}

XoplGeneralPageBuffer general_page(const XoplConfig& c)
{
    XoplGeneralPageBuffer page;
    page.update_time = time_of(c, 2);
    take(page.category_group, c, 9);
    take(page.producer_prefix, c, 11);
    return page;
}

// Must name the same lines as general_page, or a value would come back in another field after a
// save.
void store_general_page(const XoplGeneralPageBuffer& page, XoplConfig& c)
{
    set_time(c, 2, page.update_time);
    give(page.category_group, c, 9);
    give(page.producer_prefix, c, 11);
}

// Each field of the link page and its line.
template <class Visit>
void link_fields(XoplLinkPageBuffer& page, Visit visit)
{
    visit(page.code, 12), visit(page.security_code, 13), visit(page.ftp_site, 14), visit(page.ftp_user, 15);
    visit(page.ftp_password, 16), visit(page.ftp_path, 17), visit(page.template_article, 18);
    visit(page.supplier, 19), visit(page.invoices, 20), visit(page.http_site, 21), visit(page.http_user, 22);
    visit(page.http_password, 23), visit(page.stock_query, 24), visit(page.purchase_query, 25);
}

template <class Visit>
void partner_texts(XoplPartnerPageBuffer& page, Visit visit)
{
    visit(page.site, 26), visit(page.user, 27), visit(page.password, 28), visit(page.path, 29);
}

// Kept apart from the texts because times need converting to and from HHMM, while the texts are
// copied by one generic visitor whatever their width.
template <class Visit>
void partner_times(XoplPartnerPageBuffer& page, Visit visit)
{
    visit(page.upload, 31), visit(page.download, 32), visit(page.import, 33);
    visit(page.upload2, 34), visit(page.download2, 35), visit(page.import2, 36);
}

// ---- Field checks

// Codes are looked up in the open archive; without one they are taken as typed.
template <class R>
Result known_code(const RecordKey<R>& key, std::string_view code)
{
    // A code of blanks only is accepted, so the field can be emptied again.
    if (!program_state().archive_open || code.find_first_not_of(' ') == std::string_view::npos)
        return 0;
    return refuse_missing_code(key, code, msg::code_not_found);
}

Result check_general_field(FieldGrid*, uint8_t*, Tag field, int32_t operation, Param data, int32_t length)
{
    // The length test also guarantees that text[0] below exists.
    if (operation < 1 || length < 1)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    if (field == XoplGeneralPage::tags::producer_prefix && text[0] != 'F')
        return msg::producer_prefix_not_f;
    // Only the first two characters are looked up; anything typed after them plays no part in the
    // check.
    if (field == XoplGeneralPage::tags::category_group)
        return known_code(ProductCategory::by_code, text.substr(0, 2));
    return 0;
}

Result check_link_field(FieldGrid*, uint8_t*, Tag field, int32_t operation, Param data, int32_t length)
{
    if (operation < 1 || length < 1)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    // Looks at the first character alone, which must be '1', '2' or '3'.
    if (field == XoplLinkPage::tags::invoices && (text[0] < '1' || text[0] > '3'))
        return msg::invoice_count_invalid;
    if (field == XoplLinkPage::tags::template_article)
        return known_code(Article::by_code, text);
    if (field == XoplLinkPage::tags::supplier)
        return known_code(CustomerSupplier::by_code, text);
    return 0;
}

// ---- The window

struct XoplWindow
{
    int32_t page = 1;
};
XoplWindow& xopl_window()
{
    static XoplWindow state;
    return state;
}

void show_xopl_page(WindowId window, FormRecord* form)
{
    (void)FMApplyControlList(window, form, controls::xopl_pages, xopl_window().page);
}

void load_xopl_window(WindowId window, FormRecord* form)
{
    const XoplConfig& config = xopl_config();
    // The stored page goes back to 1 together with the selector below, since the static state
    // outlives the window and may still hold the page of an earlier opening.
    xopl_window() = XoplWindow{};
    show_controls(window, form, xopl_controls(config));
    set_control_value(window, form, xitem::tipo, 1);
    show_grid(form, xitem::fm01, general_page(config));
    XoplLinkPageBuffer link;
    // The visitor that fills the fields here also stores them in collect_xopl, so each field has
    // its line number written once for both directions.
    link_fields(link, [&](auto& field, int line) { take(field, config, line); });
    show_grid(form, xitem::fm02, link);
    XoplPartnerPageBuffer partner;
    partner_texts(partner, [&](auto& field, int line) { take(field, config, line); });
    partner_times(partner, [&](TimeOfDay& time, int line) { time = time_of(config, line); });
    show_grid(form, xitem::fm03, partner);
    show_xopl_page(window, form);
}

XoplConfig collect_xopl(FormRecord* form)
{
    XoplConfig config;
    for (auto& line : config)
        line.fill(' ');
    // The blank config serves only to produce a map with all the button groups in it, every value
    // 0, for read_controls to work from.
    store_xopl_controls(read_controls(form, xopl_controls(config)), config);
    if (XoplGeneralPageBuffer general{}; read_grid(form, xitem::fm01, general))
        store_general_page(general, config);
    if (XoplLinkPageBuffer link{}; read_grid(form, xitem::fm02, link))
        link_fields(link, [&](auto& field, int line) { give(field, config, line); });
    if (XoplPartnerPageBuffer partner{}; read_grid(form, xitem::fm03, partner)) {
        partner_texts(partner, [&](auto& field, int line) { give(field, config, line); });
        partner_times(partner, [&](TimeOfDay& time, int line) { set_time(config, line, time); });
    }
    return config;
}

void save_xopl_window(WindowId window, FormRecord* form)
{
    // The form's data is fetched first; when that fails nothing is collected, and both the
    // settings in memory and the file stay as they were.
    FormDataResult checked;
    if (failed(FMGetFormData(window, form, &checked)))
        return;
    // The settings in memory change before the file is written, so a write error is reported but
    // does not bring the old ones back.
    xopl_config() = collect_xopl(form);
    FileSpec folder;
    Result written = program_folder(folder);
    if (succeeded(written))
        written = write_xopl_config(folder, xopl_config());
    if (failed(written))
        (void)report_error(written, Tag("XOPL"), {}, 0);
    form->modified = 0;
}

void change_page(WindowId window, FormRecord* form)
{
    // When the fields of the current page are refused, the selector has already moved. It is set
    // back to the stored page, so that it matches the page still on show.
    FormDataResult checked;
    if (failed(FMGetFormData(window, form, &checked))) {
        set_control_value(window, form, xitem::tipo, static_cast<uint32_t>(xopl_window().page));
        return;
    }
    xopl_window().page = static_cast<int32_t>(control_value(form, xitem::tipo));
    show_xopl_page(window, form);
}

void tell_link_outcome(Result result)
{
    if (result == exchange::link_partner_working)
        (void)ask_text("Il corrispondente sta lavorando sull'area FTP (vi si trova il suo file in_mix.txt): "
                       "nessun file è stato trasferito. Riprovare più tardi.",
                       buttons::ok);
    else if (result == exchange::link_marker_not_made)
        (void)ask_text(
            "Il file di segnalazione in_tx.txt non può essere creato nella cartella del programma: "
            "nessun file è stato trasferito.",
            buttons::ok);
    else
        (void)reported(result, Tag("XOPL"));
}

// A send, a receive or an import of the incoming folder, by the settings as last saved.
void run_on_demand(uint32_t button)
{
    const IdleJobs& jobs = idle_jobs();
    // Points at the job instead of copying it, which keeps two cases apart: a null pointer is an
    // unknown button and is ignored, while an empty function is a job that nobody has supplied and
    // is answered with a message.
    const std::function<Result()>* job = button == run_send      ? &jobs.upload
                                         : button == run_receive ? &jobs.download
                                         : button == run_import  ? &jobs.import_folder
                                                                 : nullptr;
    if (!job)
        return;
    if (!*job) {
        (void)command_not_available();
        return;
    }
    (void)show_status_box("Eseguo l'operazione...", 0);
    Result result = (*job)();
    // The status box goes before the outcome is told, so it does not stay up behind the message.
    close_default_status_box();
    // The link journals its steps and tells no one; the user who asked is told how it ended.
    if (button != run_import)
        tell_link_outcome(result);
}

// Confirm saves and leaves the window open; only Cancel closes it from here.
void xopl_action(WindowId window, FormRecord* form, Tag control, Param value)
{
    if (control == xitem::tipo)
        change_page(window, form);
    else if (control == xitem::test)
        run_on_demand(static_cast<uint32_t>(value));
    else if (control == xitem::buts && value == start_confirm)
        save_xopl_window(window, form);
    else if (control == xitem::buts && value == start_cancel)
        (void)close_wcda_window(xopl_config_member);
}

} // namespace

ControlValues xopl_controls(const XoplConfig& config)
{
    ControlValues values;
    for (const auto& [control, line] : choice_lines)
        values[control] = choice_of(config, line);
    for (const CheckLines& checks : check_lines) {
        uint32_t value = 0;
        for (size_t k = 0; k < checks.count; ++k)
            if (xopl_line(config, checks.lines[k]) == "1")
                value |= 1u << k;
        values[checks.control] = value;
    }
    return values;
}

// The reverse of xopl_controls. A control missing from `values` leaves its lines untouched. A
// choice of 3 is written as "3"; a check value of 5 over three lines is written as "1", "0", "1".
void store_xopl_controls(const ControlValues& values, XoplConfig& config)
{
    for (const auto& [control, line] : choice_lines)
        if (auto found = values.find(control); found != values.end())
            set_xopl_line(config, line, std::string(1, static_cast<char>('0' + found->second)));
    for (const CheckLines& checks : check_lines)
        if (auto found = values.find(checks.control); found != values.end())
            for (size_t k = 0; k < checks.count; ++k)
                set_xopl_line(config, checks.lines[k], (found->second >> k) & 1 ? "1" : "0");
}

// Answers 1 only for Escape, which closes the window without saving; other keys and events answer
// 0. The third grid gets no field check. At idle the button mask follows form->modified, so
// Confirm is offered only once something has changed.
int32_t xopl_config_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                         Param value)
{
    switch (event) {
    case form_event_key:
        if (value != char_escape)
            return 0;
        (void)close_wcda_window(xopl_config_member);
        return 1;
    case form_event_layout:
        FMSetGridCallback(form, xitem::fm01, check_general_field);
        FMSetGridCallback(form, xitem::fm02, check_link_field);
        return 0;
    case form_event_opened:
        load_xopl_window(window, form);
        return 0;
    case form_event_idle:
        enable_buttons(window, form, xitem::buts, form->modified ? 0b11 : 0b01);
        return 0;
    case form_event_action:
        xopl_action(window, form, control, value);
        return 0;
    default:
        return 0;
    }
}

// Ties the window's procedure to its slot and the XOPL command to its opening; the command is
// subject to the user's rights.
void register_xopl_window()
{
    set_form_proc(proc_slot::xopl_config, xopl_config_proc);
    register_command(Tag("XOPL"), CommandGate::needs_right,
                     [] { return open_member_window(xopl_config_member, window::xopl_config); });
}

} // namespace velto
