#include "app/documents/document_hand_overs.h"

#include "app/shell/lookups.h"
#include "app/shell/commands.h"
#include "app/warehouse/stock_movement_rows.h"

namespace velto {

void refresh_document_summary(ArchiveDesc&, std::span<const DocWorkRow>) {}

void price_row_from_article(const business::CompanySettings& company, DocWorkRow& row,
                            const Article& article, std::string_view forced_vat_code)
{
    row.line.unit_price = article.sale_price;
    auto code = [](std::string_view text) { return text.substr(0, text.find('\0')); };
    bool forced = !code(forced_vat_code).empty() && code(forced_vat_code).find_first_not_of(' ') != std::string_view::npos;
    row.line.vat_code.assign_cut(forced ? code(forced_vat_code) : code(article.vat_code.stored()));
    row.stored.vat_rate = get_vat_rate(row.line.vat_code.view());
    row.stored.account_code = article.sales_account;
    row.stored.sale_price = article.sale_price;
    if (is_blank(row.line.vat_code))
        row.flags &= static_cast<uint16_t>(~DocWorkRow::has_vat_code);
    else
        row.flags |= DocWorkRow::has_vat_code;
    compute_work_row(company, row, {});
}

Result explode_document_kit(ArchiveDesc&, size_t)
{
    (void)command_not_available();
    return 0;
}

Result confirm_shown_document(ArchiveDesc&)
{
    (void)command_not_available();
    return 0;
}

} // namespace velto
