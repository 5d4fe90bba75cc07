// The chart of accounts card: a master account, an account or a sub-account,
// each on a page of its own. A code must have the form of its level and its
// parents must be on file; a sub-account shows its balances, which the
// server keeps and a save writes back only where they were typed over.
#include "app/account_reports/ledgers.h"
#include "app/accounts/balances.h"
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/commands.h"
#include "app/shell/lookups.h"
#include "app/shell/users.h"
#include "app/shell/window_openers.h"
#include "records/eu_balance_item.h"
#include "records/ledger_account.h"
#include "resources/accounts/account_messages.h"
#include "resources/accounts/ledger_accounts.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "ui/forms/item_messages.h"

namespace velto {

namespace {

using Level = LedgerAccount::Level;
using business::AccountKind;

inline constexpr Tag kind_popup = item::account_card::tipo, extra_buttons = item::account_card::xbut;
inline constexpr int32_t all_kinds = 0xFFFF; // every entry of the kind popup
inline constexpr int32_t code_length = 10;

// The form a code must have at each level.
AccountKind kind_of_level(int level)
{
    switch (level) {
    case 1:
        return AccountKind::digits;
    case 2:
        return AccountKind::two_level;
    default:
        return AccountKind::three_level;
    }
}

db::Found<LedgerAccount> find_account(std::string_view code)
{
    return find_by_code(LedgerAccount::by_code, code);
}

// The parent (level 1 the master account, 2 the account) of a code, cut at its "." only.
db::Found<LedgerAccount> find_parent(std::string_view code, int level)
{
    return find_account(copy_account_code_level(code, code_length, level));
}

Result code_fits_level(std::string_view code, int level)
{
    if (business::classify_account_code(code) != kind_of_level(level))
        return msg::account_code_unfit;
    return refuse_taken_code(LedgerAccount::by_code, code, msg::duplicate_code);
}

// The parent's description into the field; a parent missing clears it.
template <size_t N>
Result show_parent(std::string_view code, int level, FixedText<N>& field)
{
    db::Found<LedgerAccount> parent = find_parent(code, level);
    if (!parent) {
        field.clear();
        return parent.error_or(msg::upper_level_missing);
    }
    field.assign_cut(parent->description.view());
    return 0;
}

// ---- Master accounts

Result master_code_typed(const PageEdit<MasterAccountPageBuffer>& edit)
{
    return code_fits_level(edit.page.code.view(), 1);
}

constexpr PageCheck<MasterAccountPageBuffer> master_checks[] = {
    {MasterAccountPage::tags::code, master_code_typed}};

// ---- Accounts

Result account_code_typed(const PageEdit<AccountPageBuffer>& edit)
{
    TRY(code_fits_level(edit.page.code.view(), 2));
    return show_parent(edit.page.code.view(), 1, edit.page.master);
}

constexpr PageCheck<AccountPageBuffer> account_checks[] = {{AccountPage::tags::code, account_code_typed}};

// ---- Sub-accounts

using SubEdit = PageEdit<SubAccountPageBuffer>;

// A new sub-account takes the grouping of its account.
Result show_sub_parents(const SubEdit& edit)
{
    SubAccountPageBuffer& page = edit.page;
    TRY(show_parent(page.code.view(), 2, page.account));
    if (edit.is_new()) {
        db::Found<LedgerAccount> account = find_parent(page.code.view(), 2);
        TRY(account.error);
        if (account)
            page.group_code = account->group_code;
    }
    return show_parent(page.code.view(), 1, page.master);
}

Result sub_code_typed(const SubEdit& edit)
{
    TRY(code_fits_level(edit.page.code.view(), 3));
    return show_sub_parents(edit);
}

Result sub_balance_typed(const SubEdit& edit)
{
    SubAccountPageBuffer& page = edit.page;
    page.current_balance = shown_balance(page.current_debit, page.current_credit, page.previous_balance);
    return 0;
}

// An EU item must be a detail of a group of the master account's type.
Result eu_item_typed(const SubEdit& edit)
{
    // What cannot be read refuses the item rather than let it pass unchecked.
    db::Found<EuBalanceItem> item = find_by_code(EuBalanceItem::by_code, edit.page.eu_item_code.view());
    if (!item)
        return item.error;
    if ((*item).level != EuBalanceItem::Level::detail)
        return msg::eu_item_not_detail;
    db::Found<LedgerAccount> master = find_parent(edit.page.code.view(), 1);
    if (!master)
        return master.error;
    std::string_view code = item->code.view();
    db::Found<EuBalanceItem> top = find_by_code(EuBalanceItem::by_code, code.substr(0, code.find('.')));
    TRY(top.error);
    if (top && static_cast<int>((*top).section) != static_cast<int>((*master).master_type))
        return msg::eu_item_other_type;
    return 0;
}

using S = SubAccountPage::tags;
constexpr PageCheck<SubAccountPageBuffer> sub_checks[] = {
    {S::code, sub_code_typed},
    {S::current_debit, sub_balance_typed},
    {S::current_credit, sub_balance_typed},
    {S::eu_item_code, eu_item_typed},
};

// The user's restrictions of the stored balances reach the lines that show them.
constexpr RightOnField balance_rights[] = {
    {Tag("DARE"), S::current_debit},   {Tag("DARE"), S::carried_debit},   {Tag("AVER"), S::current_credit},
    {Tag("AVER"), S::carried_credit},  {Tag("DATA"), S::current_date},    {Tag("DATA"), S::carried_date},
    {Tag("SALD"), S::current_balance}, {Tag("SALD"), S::carried_balance},
};

// ---- The card

// The card's kind is the account's level, and each level has a page of its own.
Level level_of(const ArchiveDesc& desc)
{
    return static_cast<Level>(desc.kind);
}

bool is_sub_account(const ArchiveDesc& desc)
{
    return level_of(desc) == Level::sub_account;
}

int32_t page_of_level(Level level)
{
    switch (level) {
    case Level::master:
        return grid::master_account_page;
    case Level::account:
        return grid::account_page;
    case Level::sub_account:
        break;
    }
    return grid::sub_account_page;
}

class AccountCard : public ArchiveCard<LedgerAccount>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(LedgerAccount::tag);
        card.flags |= ADF_READ_FULL;
        card.notes_code_len = code_length;
        return card;
    }
    void created(ArchiveDesc& desc, Param) override
    {
        desc.kind = static_cast<int32_t>(Level::master);
        set_card_control_value(desc, kind_popup, item::account_card::tipo_mast);
    }
    void kind_changed(ArchiveDesc& desc, int32_t kind) override
    {
        desc.kind = kind;
        set_card_control_value(desc, kind_popup, static_cast<uint32_t>(kind));
    }
    int32_t kind_of_record(ArchiveDesc& desc) override { return static_cast<int32_t>((master(desc)).level); }
    int32_t kind_in_form(ArchiveDesc& desc, Param) override
    {
        auto kind = static_cast<int32_t>(card_control_value(desc, kind_popup));
        bool a_level =
            kind >= static_cast<int32_t>(Level::master) && kind <= static_cast<int32_t>(Level::sub_account);
        return a_level ? kind : desc.kind;
    }
    void pages_ready(ArchiveDesc& desc) override { desc.page_form_ids[0] = page_of_level(level_of(desc)); }
    void new_record(ArchiveDesc& desc, Param) override
    {
        ArchiveCard::new_record(desc, 0);
        send_card_control(desc, kind_popup, WEnableParts, 0, all_kinds);
        enable_ledger(desc, false);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        // The level of a stored account never changes.
        send_card_control(desc, kind_popup, WEnableParts, 0, 0);
        enable_ledger(desc, is_sub_account(desc));
        show_parents_and_balances(desc, read());
    }
    // A copy starts with no balances.
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        show_parents_and_balances(desc, read());
    }
    void form_collected(ArchiveDesc& desc) override
    {
        LedgerAccount record = desc.record_id != 0 ? read() : cleared_record<LedgerAccount>();
        LedgerAccount as_read = record;
        collect_page_over(desc, record);
        // The page's per-year figures carry the tags of the first year's: only the year worked in takes them.
        record.year_balances = as_read.year_balances;
        record.level = level_of(desc);
        if (is_sub_account(desc))
            collect_balances(desc, record);
        set_master(desc, record);
    }
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override;
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        // Only a stored sub-account has a ledger. The group's one button is a push
        // button, whose press carries no value of its own.
        if (control == extra_buttons && is_sub_account(desc) && desc.record_id != 0)
            show_ledger(desc);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        LedgerAccount account = master(desc);
        set_notes_title(title, account.code.view(), account.description.view());
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        if (page != 1)
            return 0;
        switch (level_of(desc)) {
        case Level::master:
            return run_page_check<MasterAccountPageBuffer>(desc, record, field, master_checks);
        case Level::account:
            return run_page_check<AccountPageBuffer>(desc, record, field, account_checks);
        case Level::sub_account:
            break;
        }
        return run_page_check<SubAccountPageBuffer>(desc, record, field, sub_checks);
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1 && is_sub_account(desc))
            (void)edit_page<SubAccountPageBuffer>(desc, record, [](const SubEdit& e) {
                preset_sub_account(e);
                return Result{0};
            });
    }

private:
    static void enable_ledger(const ArchiveDesc& desc, bool on)
    {
        send_card_control(desc, extra_buttons, WEnableParts, 0, on ? item::account_card::part_bit : 0);
    }
    // The ledger needs the user's right to ledgers, whatever the window.
    static void show_ledger(ArchiveDesc& desc)
    {
        if (check_user_right(ledgers_report, static_cast<int32_t>(Right::enabled)) == 0)
            return;
        (void)print_account_ledger(master(desc).code.view());
    }

    static void preset_sub_account(const SubEdit& edit);
    static void show_balances(const SubEdit& edit, const LedgerAccount& shown);
    static void show_parents_and_balances(ArchiveDesc& desc, const LedgerAccount& shown);
    void collect_balances(ArchiveDesc& desc, LedgerAccount& record) const;

protected:
    Tag stored_code_field() const override { return MasterAccountPage::tags::code; }
    // Each level has a page of its own, checked and preset above.
    bool first_page_is_typed(const ArchiveDesc&) const override { return false; }
};

// Every preset of a sub-account's page: its balances worked out, its
// defaults when new, the fields no one types.
void AccountCard::preset_sub_account(const SubEdit& edit)
{
    SubAccountPageBuffer& page = edit.page;
    page.current_balance = shown_balance(page.current_debit, page.current_credit, page.previous_balance);
    page.carried_balance = shown_balance(page.carried_debit, page.carried_credit, Amount{});
    if (edit.is_new() && !edit.desc.has(ADF_COPY)) {
        page.posting_side = AccountPostingSide::either_side;
        page.moves_fixed_assets = YesNo::no;
    }
    edit.lock(S::moves_fixed_assets, true);
    edit.lock(S::allocation_rule_code, true);
    apply_rights_to_fields(edit.desc, balance_rights);
}

void AccountCard::show_balances(const SubEdit& edit, const LedgerAccount& shown)
{
    SubAccountPageBuffer& page = edit.page;
    size_t year = worked_year();
    show_year_lines(page, shown);
    page.prior_year_balance = shown.year_balances[year].prior_year_balance;
    page.opening_balance = shown.year_balances[year].opening_balance;
    page.previous_balance = Amount{};
    page.previous_label.clear();
    Result type = get_mastro_type(page.code.view());
    if (failed(type))
        report_read_failure(type, LedgerAccount::tag);
    bool carried_type = type == 1 || type == 2 || type == 5;
    if (std::optional<Amount> added = added_previous_balance(shown.year_totals(1)); added && carried_type) {
        page.previous_label.assign_cut(previous_balance_label());
        page.previous_balance = *added;
    }
    page.current_balance = shown_balance(page.current_debit, page.current_credit, page.previous_balance);
    page.carried_balance = shown_balance(page.carried_debit, page.carried_credit, Amount{});
}

void AccountCard::show_parents_and_balances(ArchiveDesc& desc, const LedgerAccount& shown)
{
    if (level_of(desc) == Level::account)
        edit_page<AccountPageBuffer>(desc, [](const PageEdit<AccountPageBuffer>& e) {
            (void)show_parent(e.page.code.view(), 1, e.page.master);
        });
    if (is_sub_account(desc))
        edit_page<SubAccountPageBuffer>(desc, [&](const SubEdit& e) {
            show_balances(e, shown);
            if (show_parent(e.page.code.view(), 2, e.page.account) == 0)
                (void)show_parent(e.page.code.view(), 1, e.page.master);
        });
}

// The shown lines go back into the lines of the year worked in; the others stay as read.
void AccountCard::collect_balances(ArchiveDesc& desc, LedgerAccount& record) const
{
    std::optional<SubAccountPageBuffer> shown = read_page<SubAccountPageBuffer>(desc, 1);
    if (!shown)
        return;
    const SubAccountPageBuffer& page = *shown;
    size_t year = worked_year();
    BalanceLine& current = record.year_totals(year);
    BalanceLine& carried = record.year_start(year);
    current.debit = page.current_debit;
    current.credit = page.current_credit;
    current.last_date = page.current_date;
    current.balance = page.current_debit - page.current_credit;
    carried.debit = page.carried_debit;
    carried.credit = page.carried_credit;
    carried.last_date = page.carried_date;
    carried.balance = page.carried_debit - page.carried_credit;
    record.year_balances[year].prior_year_balance = page.prior_year_balance;
    record.year_balances[year].opening_balance = page.opening_balance;
}

// AltGr with the up arrow opens the balances of a sub-account for typing.
void AccountCard::key(ArchiveDesc& desc, int32_t modifiers, int32_t character)
{
    if (!is_sub_account(desc) || !is_unlock_key(modifiers, character))
        return;
    for (Tag field :
         {S::prior_year_balance, S::opening_balance, S::current_debit, S::current_credit, S::current_date})
        lock_card_field(desc, field, false);
}

} // namespace

const CardMaker declared_card::account_card = made_card<AccountCard>;

} // namespace velto
