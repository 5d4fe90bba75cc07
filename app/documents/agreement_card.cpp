// The framework agreements' card: the agreement's code, parties and validity
// on the first page, and on the second its articles with the quantity and
// the purchase and sale conditions agreed, a hundred rows to a page. The rows
// can also come from a text file ("Importa Righe").
#include "app/cards/archive_card.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_registry.h"
#include "app/cards/card_state.h"
#include "app/cards/paged_lines.h"
#include "app/documents/agreement_import.h"
#include "app/documents/agreement_rows.h"
#include "app/shell/articles.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "platform/graphics/cursors.h"
#include "records/article.h"
#include "records/framework_agreement.h"
#include "resources/cards/cards.h"
#include "resources/documents/agreements.h"
#include "resources/documents/documents.h"
#include "resources/shell/messages.h"

#include <string>

namespace velto {

namespace {

using Header = AgreementPageBuffer;
using Lines = AgreementRowLines::Buffer;
using H = AgreementPage::tags;
using row_tags = AgreementRowLines::tags;
using WorkRows = PagedRows<AgreementWorkRow>;

constexpr int header_page = 1, lines_page = 2;
// Associated articles may name each other round in a circle.
constexpr int most_associations = 16;

Result code_free(const PageEdit<Header>& edit)
{
    if (!edit.is_new())
        return 0;
    return refuse_taken_code(FrameworkAgreement::by_code, edit.page.code.view(), msg::duplicate_code);
}

constexpr PageCheck<Header> header_checks[] = {{H::code, code_free}};

// Another row of the page shown already holds the article.
bool held_by_other_row(const Lines& lines, size_t row, std::string_view code)
{
    for (size_t n = 0; n < lines.size(); ++n)
        if (n != row && lines[n].article_code.view() == code)
            return true;
    return false;
}

// The article typed, by its own code or another; an associated article
// stands for its group's head, a kit keeps its code and nothing else.
Result article_typed(Lines& lines, size_t row)
{
    AgreementWorkRow& line = lines[row];
    if (line.article_code.empty()) {
        line = blank_agreement_row();
        return 0;
    }
    // The price source may have been changed at another desk since.
    refresh_local_status();
    business::ArticleCode code = line.article_code;
    Article article{};
    TRY(find_article_named(code, article, msg::code_not_found));
    for (int step = 0; step < most_associations; ++step) {
        line.article_code = article.code;
        switch (article.kind) {
        case Article::Kind::kit:
            return 0;
        case Article::Kind::associated: {
            db::Found<Article> head = record_named(Article::by_code, article.main_article_code.view());
            if (!head)
                return head.error_or(msg::substitute_not_found);
            article = *head;
            continue;
        }
        default:
            if (held_by_other_row(lines, row, article.code.view()))
                return msg::agreement_article_repeated;
            fill_agreement_row_from_article(line, article);
            return 0;
        }
    }
    return msg::substitute_not_found;
}

Result row_typed(Lines& lines, size_t row, Tag field)
{
    if (field == row_tags::article_code)
        return article_typed(lines, row);
    if (field == row_tags::purchase_discount)
        return discount_formula_typed(lines[row].purchase_discount);
    if (field == row_tags::sale_discount)
        return discount_formula_typed(lines[row].sale_discount);
    return 0;
}

bool has_row_without_quantity(std::span<const AgreementWorkRow> rows)
{
    for (const AgreementWorkRow& row : rows)
        if (!row.article_code.empty() && row.quantity.is_zero())
            return true;
    return false;
}

class FrameworkAgreementCard : public ArchiveCard<FrameworkAgreement, Header, AgreementRow>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(FrameworkAgreement::tag);
        keep_paged_rows<AgreementWorkRow, AgreementWorkRow>(card);
        return card;
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        FrameworkAgreement agreement = master(desc);
        set_notes_title(title, agreement.code.view(), agreement.description.view());
    }
    // Other records name an agreement by its code; the card finds it by its number.
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        return stored_by(FrameworkAgreement::by_id, image);
    }

    // ---- Showing and collecting
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        show_rows(desc);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        edit_page<Header>(desc, [](const PageEdit<Header>& edit) {
            edit.page.number = next_number<FrameworkAgreement>();
            edit.lock(H::code, false);
        });
        show_rows(desc);
    }
    void form_collected(ArchiveDesc& desc) override
    {
        ArchiveCard::form_collected(desc);
        keep_shown_lines(desc);
        (void)set_rows(desc, stored_agreement_rows(WorkRows(desc).all()));
    }
    void init_row(ArchiveDesc&, unsigned char* row) override { WorkRows::fill(row, blank_agreement_row()); }

    // ---- Rows
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        if (page != lines_page)
            return check_field(desc, page, image, field);
        auto row = static_cast<size_t>((cell - 1) / AgreementRowLines::fields_per_row);
        Result result = edit_page<Lines>(image, [&](Lines& lines) {
            return row < lines.size() ? row_typed(lines, row, field) : Result{0};
        });
        if (std::optional<Lines> lines = read_page<Lines>(image); lines && row < lines->size())
            WorkRows(desc).put(first_row_shown(desc) + row, (*lines)[row]);
        if (CardView* view = card_view_of(desc))
            view->redisplay_page(lines_page);
        return result;
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& image) override
    {
        if (page != lines_page)
            return ArchiveCard::final_check(desc, page, image);
        if (std::optional<Lines> lines = read_page<Lines>(image))
            keep_lines(desc, *lines);
        return check_card_record(FrameworkAgreement::tag);
    }
    // The rows of every page, as the save is asked; the user may save all the same.
    Result check_before_save(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        return has_row_without_quantity(WorkRows(desc).all()) ? msg::row_without_quantity : Result{0};
    }

    // ---- The import
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        CardView* view = card_view_of(desc);
        if (control != item::framework_agreement_card::xbut || !view)
            return;
        // The import shows the agreement it wrote: what is typed is kept or given up first.
        if (!leave_card_record(desc, *view, Tag("ULMO")))
            return;
        bool several = (OSGetModifierKeys() & modifier_ctrl) != 0;
        int32_t written = several ? import_agreements() : import_agreement_rows(desc.record_id);
        if (written > 0)
            show_stored_record(desc, *view, written);
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    bool notes_by_code() const override { return true; }
    Tag stored_code_field() const override { return H::code; }
    std::span<const PageCheck<Header>> checks() const override { return header_checks; }
    void defaults(const PageEdit<Header>& edit) override
    {
        edit.page.number = next_number<FrameworkAgreement>();
    }

private:
    static void keep_lines(ArchiveDesc& desc, const Lines& lines)
    {
        keep_lines_as_rows<AgreementWorkRow>(desc, lines);
    }
    static void keep_shown_lines(ArchiveDesc& desc)
    {
        keep_shown_lines_as_rows<AgreementWorkRow, Lines>(desc, lines_page);
    }
    void show_rows(ArchiveDesc& desc)
    {
        show_rows_as_lines<AgreementWorkRow>(desc, rows(desc), agreement_work_row);
    }
};

} // namespace

const CardMaker declared_card::framework_agreement_card = made_card<FrameworkAgreementCard>;

} // namespace velto
