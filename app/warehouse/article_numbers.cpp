// The automatic numbers of a new article: its code, barcode and distributor
// code drawn when it is started, built again as its category and producer
// change, and used up once it is collected.
#include "app/warehouse/article_card.h"

namespace velto::article_cards {

using namespace literals;

bool automatic_article_codes()
{
    return company_state().status.article_coding_options.has(
        SystemStatus::ArticleCodingOptions::automatic_codes);
}

namespace {

bool automatic_barcodes()
{
    return company_state().status.article_coding_options.has(
        SystemStatus::ArticleCodingOptions::automatic_barcodes);
}
bool automatic_distributor_codes()
{
    return program_config().extra_flags.has(ProgramConfig::ExtraFlags::partner_edition);
}

ArticleCodeFormat article_code_format()
{
    const ProgramConfig& config = program_config();
    if (config.flags.has(ProgramConfig::Flags::prefixed_article_codes))
        return ArticleCodeFormat::prefix_and_seven_digits;
    if (config.flags.has(ProgramConfig::Flags::customer_edition))
        return ArticleCodeFormat::prefix_category_and_five_digits;
    return ArticleCodeFormat::six_digits;
}

} // namespace

NextNumbers prepare_numbers()
{
    NextNumbers next;
    if (automatic_article_codes()) {
        // Counters that cannot be read propose nothing, never a number already given.
        if (failed(read_local_status()))
            return next;
        Result common = VDXUpdate_Local_CmmnData(&company_state().common, sizeof company_state().common);
        if (failed(common) && common != db::no_record)
            report_read_failure(common, CommonData::tag);
        else
            next.article = get_last_article_number() + 1;
    }
    const SystemStatus& status = company_state().status;
    if (automatic_barcodes())
        next.barcode = status.last_barcode_number + 1;
    if (automatic_distributor_codes())
        next.distributor = status.last_distributor_code_number + 1;
    return next;
}

// The numbers of a new article are taken: another article started after this check gets the next ones.
void use_up_numbers(const NextNumbers& next)
{
    if (next.article > 0)
        if (Result updated = VDXUpdateULXX(next.article, -1); failed(updated))
            show_write_failure(updated, Article::tag, "Il numero dell'articolo non è stato registrato."_w);
    if (!automatic_barcodes() && !automatic_distributor_codes())
        return;
    // Written back over a status that could not be read, the copy would undo newer counters.
    if (failed(read_local_status()))
        return;
    SystemStatus& status = company_state().status;
    if (automatic_barcodes() && next.barcode > 0 && next.barcode <= 999)
        status.last_barcode_number = static_cast<int16_t>(next.barcode);
    if (automatic_distributor_codes() && next.distributor > 0)
        status.last_distributor_code_number = next.distributor;
    if (Result written = VDXWrite_Systatus(&status, sizeof status); failed(written))
        show_write_failure(written, Article::tag,
                           "I numeri di BarCode e distributore non sono stati registrati."_w);
}

namespace {

// A prefixed code begins with the producer's internal reference; none, or a
// producer without one, gives zeros; a producer not found changes nothing.
void take_producer_prefix(std::string_view producer_code, NextNumbers& next)
{
    if (article_code_format() == ArticleCodeFormat::six_digits)
        return;
    if (producer_code.find_first_not_of(' ') == std::string_view::npos) {
        next.prefix = "0000";
        return;
    }
    std::optional<CustomerSupplier> producer = linked_record(CustomerSupplier::by_code, producer_code);
    if (!producer)
        return;
    std::string_view reference = producer->internal_reference.view();
    next.prefix = reference.find_first_not_of(' ') == std::string_view::npos
                      ? std::string("0000")
                      : std::string(reference.substr(0, std::min<size_t>(reference.size(), 4)));
}

// A new article's code, barcode and distributor code from its numbers; a page without one of them keeps none.
template <class Page>
void number_codes(Page& page, const NextNumbers& next)
{
    if (next.article > 0)
        page.code.assign_cut(automatic_article_code(article_code_format(), next.prefix,
                                                    page.category_code.view(), next.article));
    if (automatic_barcodes()) {
        if (std::optional<std::string> barcode =
                automatic_barcode(company_state().status.barcode_prefix.view(), next.barcode))
            page.barcode.assign_cut(*barcode);
        else
            show_message(msg::barcodes_used_up);
    }
    if constexpr (requires { page.distributor_code; })
        if (next.distributor > 0)
            page.distributor_code.assign_cut(automatic_distributor_code(next.distributor));
}

} // namespace

void ArticleCard::put_defaults(ArchiveDesc& desc, int page, const RecordImage& record)
{
    if (page != 1)
        return;
    // The page of a new article is set up before the card hears of it: its numbers are drawn here.
    if (!desc.has(ADF_COPY))
        numbers_ = prepare_numbers();
    auto numbered = [&]<class Page>(const PageEdit<Page>& edit) {
        if (!edit.desc.has(ADF_COPY))
            number_codes(edit.page, numbers_);
        return Result{0};
    };
    switch (desc.kind) {
    case 1:
        (void)edit_page<StandardPage>(desc, record, [&](const PageEdit<StandardPage>& edit) {
            new_standard_article(edit);
            return numbered(edit);
        });
        break;
    case 2:
        (void)edit_page<KitPage>(desc, record, numbered);
        break;
    default:
        (void)edit_page<AssociatedPage>(desc, record, numbered);
    }
}

void ArticleCard::renumber(ArchiveDesc& desc)
{
    auto numbered = [&]<class Page>(const PageEdit<Page>& edit) {
        if constexpr (requires { edit.page.producer_code; })
            take_producer_prefix(edit.page.producer_code.view(), numbers_);
        number_codes(edit.page, numbers_);
    };
    if (desc.kind == 1)
        edit_page<StandardPage>(desc, numbered);
    else if (desc.kind == 2)
        edit_page<KitPage>(desc, numbered);
    else
        edit_page<AssociatedPage>(desc, numbered);
}

void ArticleCard::code_follows(ArchiveDesc& desc, const RecordImage& record, Tag field)
{
    if (desc.record_id != 0 || numbers_.article <= 0 || desc.kind != 1)
        return;
    if (field != S::category_code && field != S::producer_code)
        return;
    (void)edit_page<StandardPage>(desc, record, [&](const PageEdit<StandardPage>& edit) {
        if (field == S::producer_code)
            take_producer_prefix(edit.page.producer_code.view(), numbers_);
        edit.page.code.assign_cut(automatic_article_code(article_code_format(), numbers_.prefix,
                                                         edit.page.category_code.view(), numbers_.article));
        return Result{0};
    });
}

} // namespace velto::article_cards
