/*
 * Sets up the table cards for product categories, document types, commission categories and the
 * combined nomenclature. Checks are listed by field tag; each receives the page being edited and
 * may fill other fields as well as refuse the typed one. Each card joins its specification with
 * such a list or with ready-made rules, and where needed with hooks that set defaults, convert
 * between page and record, or give a final verdict. The card makers at the end hand the cards to
 * the rest of the program.
 */
#include "resources/tables/goods_tables.h"

#include "app/cards/card_registry.h"
#include "app/cards/card_requests.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/tables/nomenclature_page.h"
#include "app/tables/table_card.h"
#include "records/commission_category.h"
#include "records/document_type.h"
#include "records/fixed_codes.h"
#include "records/product_category.h"
#include "records/warehouse_causal.h"
#include "resources/tables/table_messages.h"

namespace velto {

namespace {

// ---- Product groups and categories: a category's code begins with its group's.

inline constexpr size_t product_group_length = 2;
inline constexpr int16_t most_department = 999;

using CategoryPage = ProductCategoryPage::Buffer;

// Groups and categories share one record type and one code space; only the kind tells them apart.
bool is_category(const ProductCategory& page)
{
    return page.kind == ProductCategory::Kind::subgroup;
}

// The group is found by the first two characters of the trimmed code: category "AB15" leads to
// group "AB".
db::Found<ProductCategory> group_of(const ProductCategory& category)
{
    std::string_view code = trimmed_field(category.code.view());
    return find_by_code(ProductCategory::by_code,
                        code.substr(0, std::min(code.size(), product_group_length)));
}

// A new category takes its group's accounts, commission, markup, department and lots.
Result take_from_group(CategoryPage& page)
{
    // A code must go beyond the group's part: "AB" is refused, "AB1" goes on to look for group
    // "AB".
    if (trimmed_field(page.code.view()).size() <= product_group_length)
        return msg::subcode_too_short;
    db::Found<ProductCategory> group = group_of(page);
    // An error of 0 means the group does not exist, which is refused with its own message; a read
    // failure is passed on unchanged.
    if (!group)
        return group.error != 0 ? group.error : msg::group_not_found;
    // Nothing on the page changes before the group is found, so a refusal leaves it as it was.
    // From here on the group's values replace whatever was typed in these fields.
    page.group_description = group->description;
    page.sales_account = group->sales_account;
    page.commission_percentage = (*group).commission_percentage;
    page.markup_formula = group->markup_formula;
    page.department = (*group).department;
    page.lot_management = (*group).lot_management;
    return 0;
}

Result category_code_typed(const PageEdit<CategoryPage>& edit)
{
    // The code must be free before the group is consulted, so a refused code copies nothing.
    TRY(page_code_free<ProductCategory>(edit));
    return is_category(edit.page) ? take_from_group(edit.page) : Result{0};
}

Result category_kind_chosen(const PageEdit<CategoryPage>& edit)
{
    if (!is_category(edit.page))
        edit.page.group_description = {}; // a group belongs to no group
    // A stored category keeps its own accounts and markup when its kind is chosen. Without a code
    // there is no group to look for yet; category_code_typed makes the copy once the code is
    // typed.
    if (get_card_state(edit.desc) == card_state_stored || trimmed_field(edit.page.code.view()).empty())
        return 0;
    return is_category(edit.page) ? take_from_group(edit.page) : Result{0};
}

// Built from the company's fixed codes at each call, so no older set of accounts is kept here.
business::SummaryAccounts company_summary_accounts()
{
    const FixedCodes& fixed = company_state().fixed;
    business::SummaryAccounts summaries;
    summaries.customers = fixed.customer_summary_accounts;
    summaries.suppliers = fixed.supplier_summary_accounts;
    return summaries;
}

// Sales go to a sub-account of its own, never to a customers' or suppliers' summary.
Result sales_account_typed(const PageEdit<CategoryPage>& edit)
{
    std::string_view account = trimmed_field(edit.page.sales_account.view());
    if (account.empty())
        return 0;
    TRY(business::check_three_level_account(account));
    // Any answer other than 0 means the account is one of the summaries. The form of the account
    // has been checked by then, so a malformed code gets that message instead.
    return business::find_cf_summary_account(company_summary_accounts(), account) != 0
               ? msg::summary_account_refused
               : Result{0};
}

// Both ends are allowed: 0 and 999 pass, -1 and 1000 do not.
Result department_typed(const PageEdit<CategoryPage>& edit)
{
    int16_t department = edit.page.department;
    return department < 0 || department > most_department ? msg::department_out_of_range : Result{0};
}

Result markup_typed(const PageEdit<CategoryPage>& edit)
{
    return discount_formula_typed(edit.page.markup_formula);
}

// Code and kind both lead to take_from_group, so the group's values arrive whichever of the two is
// entered last.
constexpr PageCheck<CategoryPage> category_checks[] = {
    {ProductCategoryPage::tags::code, category_code_typed},
    {ProductCategoryPage::tags::kind, category_kind_chosen},
    {ProductCategoryPage::tags::sales_account, sales_account_typed},
    {ProductCategoryPage::tags::department, department_typed},
    {ProductCategoryPage::tags::markup_formula, markup_typed},
};

// A new page starts as a group, so a code typed first looks for no parent until the kind is
// changed.
void category_defaults(const PageEdit<CategoryPage>& edit)
{
    edit.page.kind = ProductCategory::Kind::group;
}

// A category shows the description of its group as the group has it now; a group that cannot be
// read is told, and shows none.
void show_group(const PageEdit<CategoryPage>& edit)
{
    // For a group the empty result carries no error, so nothing is reported and the description is
    // simply cleared.
    db::Found<ProductCategory> group =
        is_category(edit.page) ? group_of(edit.page) : db::Found<ProductCategory>{};
    if (failed(group.error))
        report_read_failure(group.error, ProductCategory::tag);
    edit.page.group_description = group ? group->description : FixedText<40>{};
}

Result category_final(ArchiveDesc& desc, const CategoryPage& page)
{
    // take_from_group writes into the page it is given. The final check wants only its verdict, so
    // it runs on a copy and the page keeps what the user typed after the first copy.
    CategoryPage checked = page;
    // Repeats the test for new categories only, as the group may have changed since the code was
    // typed.
    if (get_card_state(desc) != card_state_stored && is_category(checked))
        TRY(take_from_group(checked));
    return check_card_record(desc.tag);
}

// ---- Document types: their causals, their copies and the layout's four letters.

using DocumentPage = DocumentTypePageBuffer;
inline constexpr int16_t most_copies = 99;

// At least one copy is required: 1 and 99 pass, 0 and 100 do not.
Result copies_typed(const PageEdit<DocumentPage>& edit)
{
    int16_t copies = edit.page.copies;
    return copies < 1 || copies > most_copies ? msg::copies_out_of_range : Result{0};
}

Result warehouse_causal_typed(const PageEdit<DocumentPage>& edit)
{
    return refuse_missing_code(WarehouseCausal::by_code, edit.page.warehouse_causal_code.view(),
                               msg::code_not_found);
}

// A document posts as a customer invoice or credit note.
Result accounting_causal_typed(const PageEdit<DocumentPage>& edit)
{
    Result kind = get_tbcc_kind(edit.page.accounting_causal_code.view());
    // A failure goes back as it is; any other result that is not positive is treated as a code
    // that does not exist.
    if (kind <= 0)
        return failed(kind) ? kind : msg::code_not_found;
    using K = AccountingCausal::Kind;
    return kind == static_cast<int>(K::customer_invoice) || kind == static_cast<int>(K::customer_credit_note)
               ? Result{0}
               : msg::causal_not_for_documents;
}

Result document_code_typed(const PageEdit<DocumentPage>& edit)
{
    return page_code_free<DocumentType>(edit);
}

constexpr PageCheck<DocumentPage> document_checks[] = {
    {DocumentTypePage::tags::code, document_code_typed},
    {DocumentTypePage::tags::copies, copies_typed},
    {DocumentTypePage::tags::warehouse_causal_code, warehouse_causal_typed},
    {DocumentTypePage::tags::accounting_causal_code, accounting_causal_typed},
};

void document_defaults(const PageEdit<DocumentPage>& edit)
{
    edit.page.kind = DocumentTypeKind::delivery_note;
}

// The layout is kept as a tag, its first letter in the most significant byte; blank is 0.
void document_collected(const DocumentPage& page, DocumentType& type)
{
    // The trimmed text only decides whether the layout is blank; the tag is made from the field as
    // it stands. "ABCD" is kept as 0x41424344.
    std::string_view letters = trimmed_field(page.layout.view());
    type.layout_tag =
        letters.empty() ? int32_t{0} : static_cast<int32_t>(Tag::from_text(page.layout.view()).value);
}

void document_shown(const DocumentType& type, DocumentPage& page)
{
    // The record holds the tag as a signed number; the cast gives its bits back unchanged. A 0 is
    // shown as an empty field, the reverse of document_collected.
    auto layout = static_cast<uint32_t>(type.layout_tag);
    page.layout.assign_cut(layout == 0 ? std::string() : Tag(layout).text());
}

// ---- Commission categories: each bracket's discount is a formula.

template <size_t Bracket>
Result bracket_typed(const PageEdit<CommissionCategory>& edit)
{
    return discount_formula_typed(edit.page.brackets[Bracket].discount_formula);
}

// Makes the code's check and one for each bracket. The indices 0 to 9 give eleven entries, and the
// entry at index 3 joins the tag of bracket 2 with bracket_typed<2>.
template <size_t... Brackets>
constexpr std::array<PageCheck<CommissionCategory>, 1 + sizeof...(Brackets)>
commission_checks_of(std::index_sequence<Brackets...>)
{
    using Tags = CommissionCategoryPage::tags;
    // The order must follow the bracket numbers, because one index picks both the tag and the
    // function.
    constexpr Tag formulas[] = {Tags::brackets_0_discount_formula, Tags::brackets_1_discount_formula,
                                Tags::brackets_2_discount_formula, Tags::brackets_3_discount_formula,
                                Tags::brackets_4_discount_formula, Tags::brackets_5_discount_formula,
                                Tags::brackets_6_discount_formula, Tags::brackets_7_discount_formula,
                                Tags::brackets_8_discount_formula, Tags::brackets_9_discount_formula};
    return {PageCheck<CommissionCategory>{Tags::code, code_free<CommissionCategory>},
            PageCheck<CommissionCategory>{formulas[Brackets], bracket_typed<Brackets>}...};
}

// Ten indices match the ten tags above; a longer sequence would reach past them and fail to
// compile.
constexpr auto commission_checks = commission_checks_of(std::make_index_sequence<10>{});

TableCard<ProductCategory, CategoryPage> categories{
    table_spec<ProductCategoryPage>(6, ProductCategoryPage::tags::kind),
    {.checks = category_checks,
     .defaults = category_defaults,
     .preset = show_group,
     .final_check = category_final}};
// The collected and shown hooks form a pair: one turns the layout's letters into the stored
// number, the other turns it back.
TableCard<DocumentType, DocumentPage> documents{table_spec<DocumentTypePage>(2),
                                                {.checks = document_checks,
                                                 .defaults = document_defaults,
                                                 .collected = document_collected,
                                                 .shown = document_shown,
                                                 .after_save = refresh_selector_lists}};
// No page type of its own is given: the checks work directly on a CommissionCategory.
TableCard<CommissionCategory> commissions{table_spec<CommissionCategoryPage>(4),
                                          {.checks = commission_checks}};
// The nomenclature's code is composed of its parts, which stay open.
TableCard<CombinedNomenclature, CombinedNomenclaturePageBuffer> nomenclature{
    {.code_field = CombinedNomenclaturePage::tags::chapter,
     .code_fixed_when_stored = false,
     .kind_field = CombinedNomenclaturePage::tags::level},
    nomenclature_rules()};

} // namespace

// The cards are passed as template arguments, so they must remain objects with static storage.
const CardMaker declared_card::product_category_card = card_object<categories>;
const CardMaker declared_card::document_type_card = card_object<documents>;
const CardMaker declared_card::commission_category_card = card_object<commissions>;
const CardMaker declared_card::combined_nomenclature_card = card_object<nomenclature>;

} // namespace velto
