/*
 * Turns the journal's VAT rows of a period into totals, the totals into a stored annual model, and
 * stored models into a text file. The first job runs from the communication window's page through
 * run_annual_vat_data, which works out the totals, builds the model and stores it through
 * add_vat_model. The second runs from the files window through write_vat_models_file, which asks
 * for a path, reads the models of the range and writes the file by way of a temporary one. Both
 * report their failures to the user and also return them, while a job not started or a file not
 * chosen counts as success.
 */
#include "app/vat/vat_communication.h"

#include "app/procedures/procedure_window.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/settings.h"
#include "app/vat/period_vat.h"
#include "app/vat/vat_models.h"
#include "business/vat_models.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "records/record_support.h"
#include "resources/vat/vat_communication.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace velto {

namespace {

// The two commands name their jobs to the progress window and to the procedure windows; the
// context goes with the path when a file cannot be written.
constexpr Tag communication_command("COIV"), files_command("GFDP"), file_context("filc");
// The journal gets a line with the first before the work and one with the second after it, both
// carrying the period's days.
constexpr int32_t journal_start = 0x10000000, journal_end = 0x20000000;
constexpr int32_t communication_member = 225, files_member = 110;

using RegisterKind = VatRegister::Kind;

// Reduces a VAT code's own list kind to the four classes of the annual totals. Exempt and excluded
// codes fall together, and a kind not named in the switch counts as taxable.
business::VatListClass list_class(VatCodes& codes, std::string_view code)
{
    using Kind = VatCode::VatListKind;
    const std::optional<VatCode>& found = codes.find(code);
    // A code missing from the table still has a row with amounts, so it is counted as taxable
    // rather than dropped from the totals.
    if (!found)
        return business::VatListClass::taxable;
    switch (found->vat_list_kind) {
    case Kind::out_of_scope:
        return business::VatListClass::out_of_scope;
    case Kind::exempt:
    case Kind::excluded:
        return business::VatListClass::exempt;
    case Kind::non_taxable:
        return business::VatListClass::non_taxable;
    default:
        return business::VatListClass::taxable;
    }
}

// One register's entries of the period, their VAT rows from the walk by date.
Result add_register(const VatRegister& reg, DayNumber from, DayNumber to, const RowsByEntry& rows,
                    VatCodes& codes, business::AnnualVatTotals& out, int32_t& position)
{
    bool purchases = reg.kind == RegisterKind::purchases;
    JournalEntry probe{};
    // The probe fills the key's first two parts, register and date, so the scan starts at this
    // register's first entry on or after the first day.
    probe.vat_register_code = reg.code;
    probe.registration_date = from;
    const auto& key = JournalEntry::by_vat_register_code_registration_date_vat_protocol;
    auto entries = db::scan<JournalEntry>(key.number, key_prefix(key, probe, 2));
    for (const JournalEntry& entry : entries.records()) {
        // The key runs by register and then by date, so the first entry of another register or
        // past the last day ends the walk. With a period to 31 March, an entry of 2 April stops
        // it.
        if (entry.vat_register_code != reg.code || entry.registration_date > to)
            break;
        // The count is the caller's and goes on from one register to the next, so the gauge does
        // not fall back at each register.
        step_progress(++position);
        // Entries with no rows gathered for the period add nothing, though the gauge has already
        // counted them.
        auto found = rows.find(entry.header.id);
        if (found == rows.end())
            continue;
        for (const JournalRow& row : found->second) {
            // Takings still to be ventilated are no operation of their own.
            if (!row.flags.has(JournalRow::Flags::vat_row) ||
                row.flags.has(JournalRow::Flags::not_in_register))
                continue;
            business::add_annual_vat_row(out, vat_row_input(entry, row, codes), purchases,
                                         list_class(codes, row.vat_code.view()));
        }
    }
    // The loop also ends when a read fails, so the scan's error has to be answered here or a
    // partial total would pass for a full one.
    return entries.error();
}

} // namespace

// Walks the registers in code order, adding each one's rows and then the deferred VAT collected in
// the period. A failure returns at once and leaves the totals part filled, so the caller must not
// use them then.
Result work_out_annual_vat_data(DayNumber from, DayNumber to, business::AnnualVatTotals& out)
{
    // Whatever the caller passed in is replaced by zeros at the working scale, so the same totals
    // can be passed again without adding up twice.
    out = business::zero_annual_totals(company_settings().working_amount_decimals());
    RowsByEntry rows;
    // The rows are gathered once for the whole period, before the registers are walked, and each
    // register then finds its own by entry number.
    TRY(rows_of_period(from, to, rows));
    std::map<std::string, Amount, std::less<>> collected;
    TRY(collected_vat_by_register(from, to, collected));
    VatCodes codes;
    int32_t position = 0;
    auto registers = db::scan<VatRegister>(VatRegister::by_code.number);
    for (const VatRegister& reg : registers.records()) {
        TRY(add_register(reg, from, to, rows, codes, out, position));
        // The collected VAT is keyed by register code. It raises the VAT deducted for a purchases
        // register and the VAT payable for a register of another kind; the taxable totals are not
        // touched.
        if (auto vat = collected.find(reg.code.view()); vat != collected.end())
            (reg.kind == RegisterKind::purchases ? out.vat_deducted : out.vat_payable) += vat->second;
    }
    return registers.error();
}

// Builds the model in memory from the totals and the current company, without storing it. Fields
// not set here keep their defaults for the user to complete in the card.
VatReturn annual_vat_model(const business::AnnualVatTotals& t)
{
    const Company& company = company_state().company;
    VatReturn model{};
    model.kind = VatReturn::Kind::vat_communication;
    model.tax_code.assign_cut(company.tax_code.view());
    model.vat_number.assign_cut(company.vat_number.view());
    // A natural person is named by surname and first name, a company by its name; the other fields
    // stay empty, so the printed name has one source.
    if (company.natural_person == YesNo::yes) {
        model.surname.assign_cut(company.surname.view());
        model.first_name.assign_cut(company.first_name.view());
    } else {
        model.company_name.assign_cut(company.name.view().substr(0, 40));
    }
    model.activity_code = company.activity_codes[0];
    // The year is the VAT year of the company's status, not one taken from the period's days.
    model.year = company_state().status.vat_year;
    model.exceptional_events = model.separate_accounts = model.group_declaration = YesNo::no;
    model.is_signed = YesNo::yes;
    // Whole units, kept at the working scale as every amount of the card.
    int decimals = company_settings().working_amount_decimals();
    // Whole_units drops the decimals, then the scale is put back: 1234 becomes 1234.00 at two
    // decimals. That second step has nothing left to round.
    auto whole = [decimals](const Amount& amount) {
        return business::whole_units(amount).with_scale(decimals, Rounding::toward_zero);
    };
    model.sales = whole(t.sales);
    model.non_taxable_sales = whole(t.non_taxable_sales);
    model.exempt_sales = whole(t.exempt_sales);
    model.intra_eu_sales = whole(t.intra_eu_sales);
    model.purchases = whole(t.purchases);
    model.non_taxable_purchases = whole(t.non_taxable_purchases);
    model.exempt_purchases = whole(t.exempt_purchases);
    model.intra_eu_purchases = whole(t.intra_eu_purchases);
    model.vat_payable = whole(t.vat_payable);
    model.vat_deducted = whole(t.vat_deducted);
    Amount zero(0, decimals);
    // The balance is taken from the whole figures already in the model, so it agrees with the two
    // amounts shown. Payable 1000 and deducted 1200 give debit 0 and credit 200; equal amounts
    // take the debit branch and leave both at zero.
    bool debit = !(model.vat_payable < model.vat_deducted);
    model.vat_debit = debit ? model.vat_payable - model.vat_deducted : zero;
    model.vat_credit = debit ? zero : model.vat_deducted - model.vat_payable;
    // The journal's totals have no figure for these, so they are set to zero at the working scale,
    // like the other amounts.
    for (Amount* unset : {&model.gold_silver_taxable, &model.gold_silver_vat, &model.capital_goods_sales,
                          &model.capital_goods_purchases, &model.scrap_taxable, &model.scrap_vat})
        *unset = zero;
    return model;
}

// Runs in a fixed order: progress window, journal line, work, journal line, window closed, and
// after that any message or storing. A job the user does not start answers 0 and leaves no trace
// in the journal.
Result run_annual_vat_data(DayNumber from, DayNumber to)
{
    // The user starts the job; the gauge runs over the journal's rows, twice.
    if (open_progress_window(communication_command, 2 * std::max(0, get_record_count(JournalRow::tag))) == 0)
        return 0;
    (void)VDXAdd2Journal(communication_command, journal_start, from.count(), to.count(), 0, nullptr);
    business::AnnualVatTotals totals;
    Result worked = work_out_annual_vat_data(from, to, totals);
    // Brings the gauge to the same total it was opened with, whatever number of steps the work
    // took.
    finish_progress(2 * std::max(0, get_record_count(JournalRow::tag)));
    (void)VDXAdd2Journal(communication_command, journal_end, from.count(), to.count(), worked, nullptr);
    close_progress_window();
    // The closing journal line above already carries the result, so a failed run is recorded there
    // too before the user is told and nothing is stored.
    if (failed(worked)) {
        report_generic_error(worked);
        return worked;
    }
    // An archive that keeps no models has nowhere to put the communication.
    if (!company_has_archive(VatReturn::tag))
        return 0;
    // A model the server did not store is no communication done.
    if (Result stored = add_vat_model(annual_vat_model(totals)); failed(stored)) {
        report_generic_error(stored);
        return stored;
    }
    (void)run_message_box(dictionary_text(text::vat_communication_done).value_or(""), 0, buttons::go_on);
    return 0;
}

// Appends to the caller's vector without clearing it. A stop by the step is not an error: the
// result is still that of the scan and the vector keeps what was read, so the caller has to find
// out about the stop itself.
Result models_for_file(const VatModelFileRequest& request, std::vector<VatReturn>& out,
                       const std::function<bool(int32_t)>& step)
{
    int32_t from = request.first_number;
    int32_t position = 0;
    auto models = db::scan<VatReturn>(VatReturn::by_id.number, db::key_bytes(from));
    for (const VatReturn& model : models.records()) {
        // The scan runs by number, so the first model past the limit ends it. A limit of 0 reads
        // on to the end of the table.
        if (request.last_number != 0 && model.header.id > request.last_number)
            break;
        // The step comes before the kind is tested, so it counts models read, not models taken.
        // For numbers 5 to 8 with 6 of the other kind, it is told 1 to 4 and three models are
        // kept.
        if (step && !step(++position))
            break;
        if (business::belongs_in(model, request.kind))
            out.push_back(model);
    }
    return models.error();
}

business::VatModelFileHeader model_file_header(const VatModelFileRequest& request)
{
    return {.kind = request.kind,
            .intermediary = request.intermediary,
            .supplier_tax_code = request.supplier_tax_code,
            .producer_tax_number = profile_texts().software_producer_tax_number};
}

// Writes to a temporary file beside the target and then renames it over the target. The old file
// is thus replaced only once the new one is complete.
Result write_file_whole(const std::string& path, const std::string& bytes)
{
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path part = target;
    // The suffix follows the full name, so ComIVA.txt is first written as ComIVA.txt.part in the
    // same folder, which keeps the rename within one volume.
    part += ".part";
    {
        // A temporary file left from an earlier run is emptied, not added to.
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test matters: buffered bytes may reach the disk only now, and a full
        // disk would show up here. The one test after it covers a failed open, write and close.
        file.close();
        if (!file) {
            // Removal may fail as well, when the file was never opened for instance. That error is
            // dropped so the write's failure is the one answered, and no exception is thrown.
            std::error_code ignored;
            fs::remove(part, ignored);
            return GEN_ERR_INCOMPLETE;
        }
    }
    std::error_code renamed;
    fs::rename(part, target, renamed);
    // The target has not been touched when the rename fails, so clearing away the temporary file
    // is enough.
    if (renamed) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return GEN_ERR_INCOMPLETE;
    }
    return 0;
}

namespace {

// Fills in the working year, 1 January to 31 December, when the page's record changes, and checks
// the dates when the user leaves the page or confirms it. Other operations pass without a check.
Result check_communication_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    RecordImage image = cell_page(grid, record);
    if (operation == cell_record_changed)
        return edit_page<VatCommunicationPageBuffer>(image, [](VatCommunicationPageBuffer& page) {
            int year = working_year();
            page.first_day = DayNumber::from_date(1, 1, year).value_or(DayNumber{});
            page.last_day = DayNumber::from_date(31, 12, year).value_or(DayNumber{});
        });
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    std::optional<VatCommunicationPageBuffer> page = read_page<VatCommunicationPageBuffer>(image);
    if (!page)
        return short_page_refused;
    // A missing last day or one before the first is refused; equal days pass, as a period of one
    // day.
    return page->last_day.is_null() || page->last_day < page->first_day ? msg::date_range_invalid : Result{0};
}

Result run_communication(WindowId, FormRecord* form)
{
    VatCommunicationPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    return run_annual_vat_data(page.first_day, page.last_day);
}

// Offers a range of one model, the last one numbered, with the company as its own supplier. The
// status is refreshed first, because the number could have moved on since it was last read.
Result check_files_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation != cell_record_changed)
        return 0;
    return edit_page<VatModelFilesPageBuffer>(cell_page(grid, record), [](VatModelFilesPageBuffer& page) {
        refresh_local_status();
        page.first_number = page.last_number = company_state().status.last_vat_model_number;
        page.supplier_kind = 1;
        page.supplier_code.assign_cut(company_state().company.tax_code.view());
    });
}

// Starts the window on the annual choice, which run_files takes for the annual kind.
void open_files_window(WindowId window, FormRecord* form)
{
    set_control_value(window, form, item::vat_model_files::qual, item::vat_model_files::comu_bit);
}

// Answers no path when the user gives up the dialog. The suggested name follows the kind of
// models, and the list offers text files alone.
std::optional<std::string> ask_file_path(business::VatModelFileKind kind)
{
    std::array<uint8_t, 128> list{};
    (void)OSInitFileTypeList(list, 1);
    (void)OSAddFileType(list.data(), Tag("TEXT"), "Text File", "txt");
    FileDialogReply reply;
    bool annual = kind == business::VatModelFileKind::annual;
    if (OSAskSaveFile(&reply, list.data(), dictionary_text(text::vat_model_files_prompt).value_or(""),
                      annual ? "ComIVA" : "DichIVA") == 0)
        return std::nullopt;
    return reply.path;
}

} // namespace

// Asks, reads, closes the progress window and then writes. Giving up the dialog or stopping the
// reading answers 0 with no file touched; failures of reading and writing are reported here and
// also returned.
Result write_vat_models_file(const VatModelFileRequest& request)
{
    // An archive that keeps no models has nothing to send.
    if (!company_has_archive(VatReturn::tag))
        return 0;
    // The user starts the job before its file is chosen, and may stop it as the models are read.
    if (open_progress_window(files_command, get_record_count(VatReturn::tag)) == 0)
        return 0;
    std::optional<std::string> path = ask_file_path(request.kind);
    std::vector<VatReturn> models;
    // With no path chosen the models are not read at all, and the empty success lets the window be
    // closed in the one place below.
    Result read = path ? models_for_file(request, models,
                                         [](int32_t position) {
                                             step_progress(position);
                                             return is_progress_stopped() == 0;
                                         })
                       : Result{0};
    // The stop is asked for while the progress window is still open, since models_for_file does
    // not tell a stopped reading from a complete one.
    bool stopped = is_progress_stopped() != 0;
    close_progress_window();
    if (!path || stopped)
        return 0;
    if (failed(read)) {
        report_generic_error(read);
        return read;
    }
    // The whole content is built in memory before the disk is touched. A range with no models is
    // written too, with whatever the header alone gives.
    Result written = write_file_whole(
        *path, business::vat_models_file(company_state().company, model_file_header(request), models));
    if (failed(written))
        (void)report_error(written, file_context, *path, 0);
    return written;
}

namespace {

Result run_files(WindowId, FormRecord* form)
{
    VatModelFilesPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    // One of the window's two choices means the periodic models; anything else is taken as annual,
    // in line with the choice set at opening.
    bool periodic = control_value(form, item::vat_model_files::qual) == item::vat_model_files::dich_bit;
    return write_vat_models_file(
        {.kind = periodic ? business::VatModelFileKind::periodic : business::VatModelFileKind::annual,
         .first_number = page.first_number,
         .last_number = page.last_number,
         .intermediary = page.supplier_kind == 2,
         .supplier_tax_code = page.supplier_code.str()});
}

} // namespace

void register_vat_communication_windows()
{
    // This window closes after its run, while the files window below does not ask to, and also has
    // a step at opening to set its choice.
    add_procedure_window({.tag = communication_command,
                          .member = communication_member,
                          .window = window::vat_communication,
                          .closes_after_run = true,
                          .run = run_communication,
                          .check = check_communication_page});
    add_procedure_window({.tag = files_command,
                          .member = files_member,
                          .window = window::vat_model_files,
                          .run = run_files,
                          .opened = open_files_window,
                          .check = check_files_page});
}

} // namespace velto
