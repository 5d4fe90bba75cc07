/*
 * Reads a text file of agreement rows, finds each line's article by its alternative code and
 * replaces the rows of the stored agreements with those read. Both imports share the same path:
 * the file is chosen and recognised, cut into lines, each line turned into a row, and the rows
 * checked and written as one card. The import for one agreement takes its number from the caller
 * and tells the user of problems as they come. The import for several takes the agreement's code
 * from each line, works through runs of lines with the same code, and gathers what went wrong in a
 * printed outcome.
 */
#include "app/documents/agreement_import.h"

#include "app/print/import_outcome_print.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/import_outcome.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "business/agreement_files.h"
#include "business/amounts.h"
#include "database/cards.h"
#include "database/db.h"
#include "platform/files/file_access.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "records/agreement_row.h"
#include "records/article.h"
#include "records/framework_agreement.h"
#include "records/record_support.h"
#include "resources/documents/agreements.h"
#include "resources/shell/messages.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velto {

namespace {

constexpr Tag text_file("TEXT");

// The file the user chooses, whole; none when he gives up or it cannot be read (he is told).
std::optional<std::string> chosen_file()
{
    std::array<uint8_t, 128> list{};
    (void)OSInitFileTypeList(list, 1);
    (void)OSAddFileType(list.data(), text_file, "Text File", "txt");
    FileDialogReply reply;
    FileSpec spec;
    // Giving up the dialog ends without a message, unlike the failures further down, which each
    // show one.
    if (OSAskOpenFile(&reply, list.data(), 0, "Scegli il file da importare:") == 0 ||
        failed(OSGetReplyFileSpec(&reply, &spec)))
        return std::nullopt;
    FAFileHandle* file = FAOpenFile(&spec, fa_read);
    if (!file) {
        show_message(msg::agreement_file_unreadable);
        return std::nullopt;
    }
    int32_t size = FAGetFileSize(file);
    // A negative size means failure and must not reach the cast, where -1 would become an enormous
    // length. It becomes an empty string here, and the size test on the next line then makes the
    // reading count as failed.
    std::string content(static_cast<size_t>(std::max(size, 0)), '\0');
    bool read = size >= 0 && FAReadExact(file, content.data(), size, fa_from_start, 0) == 0;
    (void)FACloseFile(file);
    if (!read) {
        show_message(msg::agreement_file_unreadable);
        return std::nullopt;
    }
    // The content is recognised before any line is cut, so a file of another kind never gets as
    // far as the agreements.
    if (!business::is_agreement_file(content)) {
        show_message(msg::agreement_file_not_valid);
        return std::nullopt;
    }
    return content;
}

// The file's reading as the user follows it, with the article code of each line; Esc stops it.
class ImportProgress
{
public:
    // Progress is counted in characters of the file, not in lines, and the total is at least 1
    // even for an empty file.
    explicit ImportProgress(size_t size)
        : box_(open_status_box(nullptr, dictionary_text(text::importing_agreement_rows).value_or(""),
                               static_cast<int32_t>(std::max<size_t>(size, 1)),
                               status_stoppable | status_with_lines))
    {
        set_status_box_line2(box_, dictionary_text(text::agreement_import_archive).value_or(""));
    }
    ~ImportProgress()
    {
        if (box_)
            close_status_box(box_);
    }
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    // False once the user stopped: the rows read so far are still written.
    bool line(const business::AgreementFileLine& line, std::string_view code)
    {
        // Without a box the import still runs, but the user can't stop it.
        if (!box_)
            return true;
        if (is_status_box_stopped(box_))
            return false;
        set_status_box_code(box_, code);
        // The position is where this line ends in the file, on the same scale as the total given
        // to the constructor, so blank lines passed over don't throw it off.
        step_status_box(box_, static_cast<int32_t>(line.end));
        return true;
    }

private:
    StatusBox* box_;
};

// A line of blanks, such as an empty last line, holds no row and is passed over.
bool is_blank_line(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// The article a line names by its alternative code; a blank code names none, though
// articles without an alternative code are listed under it.
db::Found<Article> article_of_line(std::string_view alternative_code)
{
    if (alternative_code.empty())
        return {};
    Article::keys::by_alternative_code key{};
    key.alternative_code.assign_cut(alternative_code);
    return db::find<Article>(Article::by_alternative_code.number, key.bytes());
}

// The file gives euro prices only. The lire are converted from the euro value already read with
// the company's decimals, so the pair agrees with itself.
AmountPair euro_price(const business::CompanySettings& company, std::string_view text)
{
    AmountPair price;
    price.euro = business::agreement_file_number<8>(text, company.decimals.euro_prices);
    price.lire = business::convert_price_to_lire(company, price.euro);
    return price;
}

AgreementRow row_of_line(const business::CompanySettings& company, int32_t agreement_id,
                         const Article& article, const business::AgreementLineFields& fields)
{
    // The file's discounts have no part here: both discount formulas stay as the cleared record
    // leaves them, which the printed lists allow for.
    AgreementRow row = cleared_record<AgreementRow>();
    row.master_id = agreement_id;
    row.article_code = article.code;
    row.quantity = business::agreement_file_number<6>(fields.quantity, company.decimals.quantities);
    row.purchase_price = euro_price(company, fields.purchase_price);
    row.sale_price = euro_price(company, fields.sale_price);
    return row;
}

// The agreement as stored with the rows read in place of its own: checked, then written.
Result write_agreement_rows(const FrameworkAgreement& agreement, std::vector<AgreementRow> rows)
{
    db::CardOf<FrameworkAgreement, AgreementRow> card{agreement, std::move(rows)};
    int32_t id = agreement.header.id;
    Result checked = db::check_card(card, db::CheckFor::stored_card, id);
    // A bad argument from the check is told to the user as too many rows.
    if (checked == db::bad_argument)
        return msg::agreement_rows_too_many;
    // Only a result that counts as an error stops the write; another non-zero result of the check
    // lets it go on.
    if (is_error_code(checked) != 0)
        return checked;
    return db::update_card(card, id);
}

AgreementRow outcome_row(int32_t agreement_id, std::string_view article_code)
{
    AgreementRow row = cleared_record<AgreementRow>();
    row.master_id = agreement_id;
    row.article_code.assign_cut(article_code);
    return row;
}

// Puts a line or a whole agreement in the outcome as left unchanged, with the reason. The number
// is 0 when the agreement was not found, and the article code is blank when the reason concerns
// the agreement as a whole.
void add_unchanged(ImportOutcomes& outcomes, int32_t agreement_id, std::string_view article_code,
                   Result error)
{
    AgreementRow row = outcome_row(agreement_id, article_code);
    RecordImage image = record_image(row);
    add_import_outcome(outcomes, static_cast<int16_t>(ImportResult::unchanged), AgreementRow::tag,
                       {image.data, image.length}, {}, true, 0, error);
}

} // namespace

int32_t import_agreement_rows(int32_t agreement_id)
{
    // The rows need a stored agreement to belong to, so this is tested before the user is asked
    // for a file.
    if (agreement_id <= 0) {
        show_message(msg::agreement_not_shown);
        return -1;
    }
    std::optional<std::string> content = chosen_file();
    if (!content)
        return -1;
    db::Found<FrameworkAgreement> agreement = db::find_by_id<FrameworkAgreement>(agreement_id);
    if (!agreement) {
        // A zero error means the read went well but found nothing, which is told as a code not
        // found.
        report_generic_error(agreement.error ? agreement.error : msg::code_not_found);
        return -1;
    }
    business::CompanySettings company = company_settings();
    std::vector<business::AgreementFileLine> lines = business::agreement_file_lines(*content);
    std::vector<AgreementRow> rows;
    {
        // The inner block closes the progress box before the write and the messages that follow
        // it.
        ImportProgress progress(content->size());
        for (const business::AgreementFileLine& line : lines) {
            if (is_blank_line(line.text))
                continue;
            business::AgreementLineFields fields = business::split_agreement_line(line.text, false);
            if (!progress.line(line, fields.article_code))
                break;
            db::Found<Article> article = article_of_line(fields.article_code);
            // A store that cannot be read writes nothing.
            if (article.error) {
                report_generic_error(article.error);
                return -1;
            }
            if (!article) {
                // An unknown article is put to the user: 0 skips the line and goes on, any other
                // answer ends the reading. The rows gathered so far are still written in that
                // case, as they are after Esc.
                if (ask_text(filled_text(text::agreement_line_article, fields.article_code),
                             buttons::accept) != 0)
                    break;
                continue;
            }
            rows.push_back(row_of_line(company, agreement_id, *article, fields));
        }
    }
    // A file that gives no row leaves the agreement as it was.
    if (rows.empty()) {
        show_message(msg::agreement_file_without_rows);
        return -1;
    }
    if (Result written = write_agreement_rows(*agreement, std::move(rows)); failed(written)) {
        report_generic_error(written);
        return -1;
    }
    return agreement_id;
}

// Takes the lines in runs of equal agreement code and writes each run as the full set of rows of
// its agreement. The lines of one agreement must therefore stand together: with the codes A, A, B,
// A there are three runs, and the last one replaces the rows the first wrote for A.
int32_t import_agreements()
{
    std::optional<std::string> content = chosen_file();
    if (!content)
        return -1;
    business::CompanySettings company = company_settings();
    std::vector<business::AgreementFileLine> lines;
    for (business::AgreementFileLine& line : business::agreement_file_lines(*content))
        if (!is_blank_line(line.text))
            lines.push_back(std::move(line));
    ImportOutcomes outcomes;
    init_import_outcome(outcomes);
    int32_t written_last = -1;
    {
        ImportProgress progress(content->size());
        size_t at = 0;
        bool stopped = false;
        bool first_run = true;
        while (at < lines.size() && !stopped) {
            // The code of the run's first line decides the run, and the agreement is looked up
            // once for all its lines.
            std::string code = business::split_agreement_line(lines[at].text, true).agreement_code;
            db::Found<FrameworkAgreement> agreement = find_by_code(FrameworkAgreement::by_code, code);
            std::vector<AgreementRow> rows;
            size_t run_lines = 0;
            for (; at < lines.size(); ++at) {
                business::AgreementLineFields fields = business::split_agreement_line(lines[at].text, true);
                if (fields.agreement_code != code)
                    break;
                // The line at which the user stops is not consumed. The rows already read for this
                // agreement are still written below, and the outer loop then ends.
                if (!progress.line(lines[at], fields.article_code)) {
                    stopped = true;
                    break;
                }
                ++run_lines;
                // The lines of a missing agreement are still walked to the end of the run, so that
                // each is reported and the next run starts at the right place.
                if (!agreement) {
                    add_unchanged(outcomes, 0, fields.article_code,
                                  agreement.error ? agreement.error : msg::code_not_found);
                    continue;
                }
                db::Found<Article> article = article_of_line(fields.article_code);
                // A failed read of an article is reported like a missing one and the run goes on,
                // whereas the import of a single agreement gives up without writing.
                if (!article) {
                    add_unchanged(outcomes, agreement->header.id, fields.article_code,
                                  article.error ? article.error : msg::code_not_found);
                    continue;
                }
                rows.push_back(row_of_line(company, agreement->header.id, *article, fields));
            }
            // Lines of an agreement that is not there are skipped; when the first is such, nothing is
            // imported.
            if (!agreement) {
                // With the codes X, A where X is not found, the loop ends here and A is not
                // touched; with A, X, B only X is left out. A failed read of the agreement counts
                // as not found.
                if (first_run)
                    break;
                continue;
            }
            first_run = false;
            // A run always holds its own first line, so zero lines means the user stopped right
            // there and there is nothing to report or write.
            if (run_lines == 0)
                continue;
            if (rows.empty()) {
                add_unchanged(outcomes, agreement->header.id, "", msg::agreement_file_without_rows);
                continue;
            }
            // A write that fails is put in the outcome and later runs still go ahead, so the
            // number returned is that of the last agreement actually written.
            if (Result written = write_agreement_rows(*agreement, std::move(rows)); failed(written))
                add_unchanged(outcomes, agreement->header.id, "", written);
            else
                written_last = agreement->header.id;
        }
    }
    (void)print_import_outcome(outcomes, false, false);
    return written_last;
}

} // namespace velto
