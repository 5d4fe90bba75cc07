#include "app/cashreg/plu_table.h"

#include "app/cashreg/plu_records.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/files/file_access.h"
#include "platform/files/file_info.h"
#include "platform/graphics/dialogs.h"
#include "records/article_change.h"
#include "records/fiscal_meter.h"
#include "records/list_price.h"

#include <algorithm>
#include <cstring>

namespace velto::cashreg {

using namespace literals;

namespace {

constexpr Tag plu_file_type{"TPLU"};
constexpr Tag plu_file_creator{"VLTO"};
constexpr Tag article_changes{"LGAT"};

Result table_file_spec(RegisterInterface* reg, const FileSpec& folder, std::string_view name, FileSpec& spec)
{
    if (reg->plu_record_size < 1)
        return general_error(-24);
    if (name.size() >= register_name_size)
        return GEN_ERR_TOO_LONG;
    std::memset(reg->table_name, 0, sizeof reg->table_name);
    std::memcpy(reg->table_name, name.data(), name.size());
    spec = folder;
    return spec.set_name(name);
}

bool is_lire_year()
{
    return company_settings().get_working_currency() == business::Currency::lire;
}

void show_stop(const std::string& text)
{
    (void)OSAlert(alert_stop | alert_beep, std::string_view(text));
}

std::string decoded_error(Result code)
{
    int32_t number = 0;
    uint32_t package = 0;
    char name[16]{};
    (void)SHDecodeError(code, &number, &package, name);
    return std::to_string(number) + " / Pkg '" + name + "'";
}

std::string department_text(const CashRegisterFrontEnd& front, bool category_found)
{
    int16_t department = category_found ? front.category.department : 0;
    if (department <= 0)
        return "01";
    char text[8];
    std::snprintf(text, sizeof text, "%02d", department % 100);
    return text;
}

// The active list's price when the register sells at it; a list price that cannot be read is the
// failure, never the article's own price in its place.
db::Found<AmountPair> price_list_price(const Article& article, const SystemStatus& status)
{
    if (status.cash_register_price_kind != 5)
        return {};
    ListPrice::keys::by_list_number_article_id key{status.active_price_list, article.header.id};
    db::Found<ListPrice> found =
        db::find<ListPrice>(ListPrice::by_list_number_article_id.number, key.bytes());
    if (!found)
        return {std::nullopt, found.error};
    return {found->price, 0};
}

// The change log's article image over a cleared article.
Article article_of_change(const ArticleChange& change)
{
    Article article{};
    std::memset(static_cast<void*>(&article), 0, sizeof article);
    std::memcpy(static_cast<void*>(&article), change.article_image.data(), change.article_image.size());
    return article;
}

FiscalMeter* current_meter()
{
    return &program_state().fiscal_meter;
}

} // namespace

std::string plu_table_file_name()
{
    return "PLU_" + company_state().archive_name;
}

Result plu_table_load_file(RegisterInterface* reg, const FileSpec& folder, std::string_view name,
                           PluFileFault* fault)
{
    *fault = PluFileFault::none;
    FileSpec spec;
    TRY(table_file_spec(reg, folder, name, spec));
    if (FAGetFileKind(&spec) != file_kind_file)
        return 0;
    FileInfo info;
    if (failed(FAGetFileInfo(&spec, &info))) {
        *fault = PluFileFault::information;
        return GEN_ERR_NOT_FOUND;
    }
    auto size = static_cast<int64_t>(info.size_low);
    if (size < 1 || size % reg->plu_record_size != 0) {
        *fault = PluFileFault::inconsistent;
        return general_error(-22);
    }
    plu_table_clear(reg);
    try {
        reg->plu_table.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        *fault = PluFileFault::memory;
        return GEN_ERR_NO_MEMORY;
    }
    FAFileHandle* file = FAOpenFile(&spec, fa_read);
    if (!file) {
        plu_table_clear(reg);
        *fault = PluFileFault::open;
        return FAGetLastError(nullptr);
    }
    Result read = FAReadExact(file, reg->plu_table.data(), static_cast<int32_t>(size), fa_from_start, 0);
    (void)FACloseFile(file);
    if (failed(read)) {
        plu_table_clear(reg);
        *fault = PluFileFault::read;
        return read;
    }
    reg->plu_count = static_cast<int32_t>(size / reg->plu_record_size);
    return plu_table_relock(reg);
}

Result plu_table_save_file(RegisterInterface* reg, const FileSpec& folder, std::string_view name)
{
    FileSpec spec;
    TRY(table_file_spec(reg, folder, name, spec));
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, plu_file_creator, plu_file_type, fa_delete_first | fa_open_after_create);
    if (!file || file == fa_created_not_opened) {
        // An old table left in place would be loaded, with its old prices, at the next activation.
        Result error = FAGetLastError(nullptr);
        (void)FADeleteFile(&spec);
        return failed(error) ? error : general_error(-17);
    }
    auto size = static_cast<int32_t>(size_t(reg->plu_count) * size_t(reg->plu_record_size));
    Result written = size > 0 ? FAWriteExact(file, reg->plu_table.data(), size, fa_from_start, 0) : Result{0};
    Result closed = FACloseFile(file);
    if (failed(written) || failed(closed)) {
        (void)FADeleteFile(&spec);
        return failed(written) ? written : closed;
    }
    return 0;
}

Result plu_record_from_article(CashRegisterFrontEnd& front, const Article& article, bool from_log,
                               PluDescriptor& format, bool skip_category)
{
    const SystemStatus& status = company_state().status;
    bool category_found = skip_category;
    if (!skip_category) {
        db::Found<ProductCategory> category =
            find_by_code(ProductCategory::by_code, article.category_code.view());
        if (category.error)
            return category.error;
        category_found = bool(category);
        if (category)
            front.category = *category;
    }
    const Article* priced = &article;
    Article primary;
    if (article.kind == Article::Kind::associated) {
        db::Found<Article> found = find_by_code(Article::by_code, article.main_article_code.view());
        if (found.error)
            return found.error;
        if (found) {
            primary = *found;
            priced = &primary;
        }
    }
    db::Found<AmountPair> listed = price_list_price(*priced, status);
    TRY(listed.error);
    // The change log's image stops before the promotion's fields.
    DayNumber today = from_log ? DayNumber() : DTGetToday();
    Article shown = *priced;
    if (from_log) {
        shown.sale_promotion_start = DayNumber();
        shown.sale_promotion_end = DayNumber();
    }
    std::string price = plu_price_text(shown, status, is_lire_year(), today, listed ? &*listed : nullptr);
    std::string code = register_code_of(article, status);
    bool long_descriptions =
        status.cash_register_options.has(SystemStatus::CashRegisterOptions::extended_description);
    std::string description(long_descriptions ? article.description.stored()
                                              : article.receipt_description.stored());
    std::string department = department_text(front, category_found);
    if (!format.record)
        return GEN_ERR_NULL_POINTER;
    return build_plu_record(format.record, format, front.code_flags,
                            {code, description, price, " ", department});
}

Result load_plu_table(CashRegisterFrontEnd& front, bool save, uint32_t* flags)
{
    FileSpec folder;
    TRY(program_folder(folder));
    std::string name = plu_table_file_name();
    PluFileFault fault;
    Result loaded = plu_table_load_file(&front.interface, folder, name, &fault);
    if (loaded > 0)
        return loaded;
    if (loaded == 0) {
        progress_box_set_text(front.progress, "Preparazione PLU...");
        plu_table_clear(&front.interface);
        Result rebuilt = rebuild_plu_table(front);
        if (failed(rebuilt))
            return rebuilt;
        if (flags)
            *flags |= REG_FLAG_PLU_REBUILT;
        (void)plu_table_relock(&front.interface);
        if (save)
            TRY(save_plu_table(front));
        return rebuilt;
    }
    switch (fault) {
    case PluFileFault::memory:
        show_stop("Impossibile creare la tabella per '" + name + "'. Aumentare la memoria del programma.");
        break;
    case PluFileFault::inconsistent:
        show_stop("Inconsistenza dei codici nel file PLU '" + name + "'.");
        break;
    case PluFileFault::information:
    case PluFileFault::open:
    case PluFileFault::read:
        show_stop("Errore nella apertura o nella lettura del file PLU '" + name + "'.");
        break;
    default:
        show_stop("Errore generico (" + decoded_error(loaded) + "). Cassa non correttamente inizializzata.");
        break;
    }
    return loaded;
}

Result rebuild_plu_table(CashRegisterFrontEnd& front)
{
    const SystemStatus& status = company_state().status;
    DBStatus articles;
    if (failed(VDXGetDBStatus(Article::tag, 0, &articles)))
        return GEN_ERR_BAD_PARAM;
    progress_box_set_total(front.progress, articles.records);
    PluDescriptor format;
    TRY(reg_get_plu_format(&front.interface, &format));
    if (format.record_size >= 240)
        return general_error(-11);
    std::array<unsigned char, 256> record{};
    format.record = record.data();
    int32_t appended = 0, scanned = 0;
    Result result = 0;
    db::Scan<Article> scan(register_code_key(status));
    for (const Article& article : scan.records()) {
        progress_box_set_value(front.progress, ++scanned);
        if (article.kind == Article::Kind::kit || (front.plu_filter && !front.plu_filter(article)))
            continue;
        result = plu_record_from_article(front, article, false, format, false);
        if (failed(result))
            break;
        std::string code = register_code_of(article, status);
        if (code.find_first_not_of("0123456789 ") != std::string::npos)
            continue;
        appended = plu_table_append(&front.interface, record.data());
    }
    if (succeeded(result) && failed(scan.error()))
        result = scan.error();
    if (failed(result))
        show_stop("Errore strano in load: (" + decoded_error(result) + ")");
    progress_box_set_total(front.progress, 0);
    progress_box_set_text(front.progress, "");
    return failed(result) ? result : Result{appended};
}

Result save_plu_table(CashRegisterFrontEnd& front)
{
    FileSpec folder;
    TRY(program_folder(folder));
    std::string name = plu_table_file_name();
    Result saved = plu_table_save_file(&front.interface, folder, name);
    if (failed(saved))
        show_stop("Errore nel salvataggio di " + name + std::string("\rIl file verrà rimosso"_w));
    return saved;
}

// ---- Jobs

Result plu_reset_job(CashRegisterFrontEnd& front)
{
    progress_box_open(front.progress, nullptr, "Azzeramento PLU...", 0);
    Result result = reg_plu_clear(&front.interface);
    if (succeeded(result)) {
        FileSpec spec;
        if (succeeded(program_folder(spec)) && succeeded(spec.set_name(plu_table_file_name())))
            (void)FADeleteFile(&spec);
    }
    progress_box_close(front.progress);
    return result;
}

Result plu_load_job(CashRegisterFrontEnd& front, bool show_errors, ArticleFilter filter)
{
    front.plu_filter = std::move(filter);
    progress_box_open(front.progress, nullptr, "", 0);
    Result loaded = load_plu_table(front, true, nullptr);
    int32_t count = failed(loaded) ? 0 : int32_t(loaded);
    progress_box_set_total(front.progress, count);
    progress_box_set_text(front.progress, "Caricamento PLU nella cassa...");
    // A table that did not load was reported already: nothing goes to the register.
    Result result = failed(loaded) ? loaded : reg_plu_load(&front.interface, count, &cash_register_progress);
    progress_box_close(front.progress);
    front.plu_filter = nullptr;
    if (show_errors && failed(result) && !failed(loaded))
        show_cash_register_error(result);
    return result;
}

namespace {

Result write_meter_mark(const FiscalMeter& meter, int32_t mark)
{
    db::Found<FiscalMeter> stored = find_by_code(FiscalMeter::by_code, meter.code.view());
    if (!stored)
        return stored.error ? stored.error : GEN_ERR_NOT_FOUND;
    FiscalMeter updated = *stored;
    updated.last_plu_sent = mark;
    int32_t id = updated.header.id;
    TRY(VDXLock(FiscalMeter::tag, id));
    Result written = VDXPutRecordFromRecID(FiscalMeter::tag, id, &updated, sizeof updated);
    (void)VDXUnlock(FiscalMeter::tag, id);
    if (succeeded(written) && meter.code == current_meter()->code)
        current_meter()->last_plu_sent = mark;
    return written;
}

// Every meter's mark has reached the log's last record: the log may go. A
// meter that could not be read has not.
bool every_meter_reached(int32_t last)
{
    bool reached = true;
    Result read = db::each<FiscalMeter>(FiscalMeter::by_code.number, [&](const FiscalMeter& meter) {
        reached = meter.last_plu_sent >= last;
        return reached;
    });
    return succeeded(read) && reached;
}

Result clear_change_log()
{
    // The log's ids start again from 1: every meter starts from its beginning,
    // so the meters are read before the log goes.
    std::vector<FiscalMeter> all;
    TRY(db::each<FiscalMeter>(FiscalMeter::by_code.number,
                              [&](const FiscalMeter& meter) { all.push_back(meter); }));
    TRY(VDXKillArchivioPLU());
    for (const FiscalMeter& meter : all) {
        Result written = write_meter_mark(meter, 0);
        if (failed(written))
            report_generic_error(written);
    }
    current_meter()->last_plu_sent = 0;
    return 0;
}

PluUpdateOp update_op_of(uint16_t operation, bool* known)
{
    *known = true;
    switch (operation) {
    case 1:
        return plu_add;
    case 2:
        return plu_replace;
    case 3:
        return plu_delete;
    default:
        *known = false;
        return plu_replace;
    }
}

} // namespace

Result plu_update_job(CashRegisterFrontEnd& front, bool clear_log)
{
    DBStatus log;
    TRY(VDXGetDBStatus(article_changes, 0, &log));
    PluDescriptor format;
    TRY(reg_get_plu_format(&front.interface, &format));
    std::array<unsigned char, 256> record{};
    format.record = record.data();
    FiscalMeter meter = *current_meter();
    // A meter that cannot be read would send from a mark other than its own.
    db::Found<FiscalMeter> stored = find_by_code(FiscalMeter::by_code, meter.code.view());
    if (failed(stored.error)) {
        report_read_failure(stored.error, FiscalMeter::tag);
        return stored.error;
    }
    if (stored)
        meter = *stored;
    progress_box_open(front.progress, nullptr, "Aggiornamento PLU...", log.records);
    int32_t delivered = meter.last_plu_sent;
    Result result = 0;
    (void)reg_lock(&front.interface);
    for (int32_t id = meter.last_plu_sent + 1;; ++id) {
        ArticleChange change{};
        if (failed(VDXGetRecordFromRecID(article_changes, id, &change, sizeof change)))
            break;
        progress_box_set_value(front.progress, id - meter.last_plu_sent);
        bool known = false;
        PluUpdateOp op = update_op_of(static_cast<uint16_t>(change.operation), &known);
        if (known) {
            result = plu_record_from_article(front, article_of_change(change), true, format, false);
            if (failed(result))
                break;
            PluUpdate update{op, 0, record.data()};
            result = reg_plu_update(&front.interface, &update);
            if (failed(result))
                break;
        }
        delivered = id;
    }
    (void)save_plu_table(front);
    (void)reg_unlock(&front.interface);
    if (failed(result))
        show_cash_register_error(result);
    // The mark names the last change the register has, so that a later run
    // goes on from the first it lacks.
    Result marked = write_meter_mark(meter, delivered);
    if (failed(marked))
        report_generic_error(marked);
    if (clear_log && succeeded(result) && succeeded(marked) && every_meter_reached(delivered)) {
        progress_box_set_value(front.progress, 0);
        progress_box_set_text(front.progress, "Cancellazione record di aggiornamento...");
        Result cleared = clear_change_log();
        if (failed(cleared))
            report_generic_error(cleared);
    }
    progress_box_close(front.progress);
    return result;
}

Result plu_log_delete_job(CashRegisterFrontEnd& front)
{
    progress_box_open(front.progress, nullptr, "Cancellazione record di aggiornamento...", 3);
    Result result = clear_change_log();
    if (succeeded(result))
        if (std::optional<FiscalMeter> stored =
                shown_record(FiscalMeter::by_code, current_meter()->code.view()))
            *current_meter() = *stored;
    progress_box_close(front.progress);
    return result;
}

} // namespace velto::cashreg
