/*
 * Translates between the settings records and the values of the controls that show them, in both
 * directions. Three tables, for the program, the company and the labels, pair each control tag
 * with a load and a store function, built by small helpers for the usual cases. Loading runs a
 * whole table into a map of values; storing writes back just the controls found in the map.
 * Several controls can share one word of a record, so helpers that own only some bits read the
 * word again at each store and leave the rest alone. The tables are built on first use and then
 * stay unchanged.
 */
#include "app/shell/config_values.h"

#include "app/shell/settings.h"
#include "resources/shell/config.h"

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace velto {

namespace {

using enum ControlKind;

// Tells a set of flags from a plain number or enumeration at compile time. The word helpers need
// this because the two kinds are read and written differently.
template <class T>
struct is_flag_set : std::false_type
{};
template <class Bit>
struct is_flag_set<FlagSet<Bit>> : std::true_type
{};

// Gives any field as an unsigned 32-bit word. Going through the unsigned type of the same width
// keeps the sign from spreading: a 16-bit -1 reads as 65535, not as 32 set bits. The branch is
// chosen at compile time, since a set of flags has no unsigned counterpart.
template <class R, class T>
uint32_t read_word(const R& record, T R::*member)
{
    if constexpr (is_flag_set<T>::value)
        return (record.*member).bits();
    else
        return static_cast<std::make_unsigned_t<T>>(get_member(record, member));
}

// The reverse of read_word. The value is cut to the field's own width, so 0x12345 stored in a
// 16-bit field leaves 0x2345.
template <class R, class T>
void write_word(R& record, T R::*member, uint32_t value)
{
    if constexpr (is_flag_set<T>::value)
        (record.*member).set_bits(static_cast<typename T::Bits>(value));
    else
        set_member(record, member, static_cast<T>(value));
}

// One control and the field that keeps its value.
template <class R>
struct Binding
{
    Tag control;
    // How the control's value is to be understood: ticked buttons as bits, or a popup's entry
    // number. control_kind hands it out.
    ControlKind kind = buttons;
    // Turns the record's field into the control's value, without changing the record.
    std::function<uint32_t(const R&)> load;
    // Takes the record as it is now, so rows that share a word can be stored one after another
    // without undoing each other.
    std::function<void(R&, uint32_t)> store;
};

// The word is the value: a group's bits, a popup's entry.
template <class R, class T>
Binding<R> whole(Tag tag, T R::*m, ControlKind kind = buttons)
{
    // The lambdas keep their own copy of the member pointer, because the table outlives this call.
    return {tag, kind, [m](const R& r) { return read_word(r, m); },
            [m](R& r, uint32_t v) { write_word(r, m, v); }};
}

template <class R, class T>
Binding<R> choice(Tag tag, T R::*m)
{
    return whole(tag, m, popup);
}

// One button for a word that counts any value but 0 as on.
template <class R, class T>
Binding<R> switch_on(Tag tag, T R::*m)
{
    // Loading accepts any value, but storing normalises it: a word of 7 shows as ticked and is
    // written back as 1. A word whose other bits matter needs bit instead.
    return {tag, buttons, [m](const R& r) { return read_word(r, m) != 0 ? 1u : 0u; },
            [m](R& r, uint32_t v) { write_word(r, m, v & 1); }};
}

// One button for one bit of a word; the other bits stay.
template <class R, class T>
Binding<R> bit(Tag tag, T R::*m, uint32_t mask)
{
    // With mask 0x1000 and a word of 0x1003, the button shows as ticked. Clearing it leaves
    // 0x0003.
    return {
        tag, buttons, [m, mask](const R& r) { return (read_word(r, m) & mask) != 0 ? 1u : 0u; },
        [m, mask](R& r, uint32_t v) { write_word(r, m, (read_word(r, m) & ~mask) | ((v & 1) ? mask : 0)); }};
}

constexpr uint32_t lowest_bit(uint32_t mask)
{
    // Adding 1 to the inverted mask gives its negative, which shares just the lowest set bit with
    // it: 0xFFFC gives 4. The mask must not be 0, because part divides by the result.
    return mask & (~mask + 1);
}

// A group for the bits of a mask, its first button the mask's lowest bit.
template <class R, class T>
Binding<R> part(Tag tag, T R::*m, uint32_t mask)
{
    // Dividing by the lowest bit shifts the group down to bit 0. With mask 0xFFFC, a word of
    // 0x000D loads as 0x000C / 4 = 3.
    return {tag, buttons, [m, mask](const R& r) { return (read_word(r, m) & mask) / lowest_bit(mask); },
            [m, mask](R& r, uint32_t v) {
                // Multiplying shifts the group back up: 3 becomes 0x000C and the word's low bit
                // stays, giving 0x000D again. The last mask drops anything too large for the
                // group.
                write_word(r, m, (read_word(r, m) & ~mask) | ((v * lowest_bit(mask)) & mask));
            }};
}

// An old record may hold 0 where the control needs a choice.
template <class R, class T>
Binding<R> zero_shown_as(Tag tag, T R::*m, uint32_t shown, ControlKind kind = buttons)
{
    return {tag, kind,
            [m, shown](const R& r) {
                // Only loading replaces the 0. Storing writes what the control holds, so the shown
                // value enters the record once the form is confirmed.
                uint32_t v = read_word(r, m);
                return v == 0 ? shown : v;
            },
            [m](R& r, uint32_t v) { write_word(r, m, v); }};
}

// A count of decimals, whose popup starts with "0".
template <class R, class T>
Binding<R> count_plus_one(Tag tag, T R::*m)
{
    // Two decimals are entry 3, and entry 3 is stored as 2. An entry of 0, with nothing chosen, is
    // stored as 0 and does not wrap round to a huge count.
    return {tag, popup, [m](const R& r) { return read_word(r, m) + 1; },
            [m](R& r, uint32_t v) { write_word(r, m, v > 0 ? v - 1 : 0); }};
}

// A popup "no, yes" for one bit: entry 1 clear, entry 2 set.
template <class R, class T>
Binding<R> bit_popup(Tag tag, T R::*m, uint32_t mask)
{
    // Only entry 2 sets the bit. Any other value, including 0 for nothing chosen, clears it.
    return {
        tag, popup, [m, mask](const R& r) { return (read_word(r, m) & mask) != 0 ? 2u : 1u; },
        [m, mask](R& r, uint32_t v) { write_word(r, m, (read_word(r, m) & ~mask) | (v == 2 ? mask : 0)); }};
}

// Button k stands for bits[k]; a 0 among them is the button ticked when no
// other one's bit is set.
template <class R, class T>
Binding<R> mapped(Tag tag, T R::*m, std::initializer_list<uint32_t> bits)
{
    // Copied into a vector because the braces' own storage ends with the call, while the two
    // lambdas live as long as the table.
    std::vector<uint32_t> list(bits);
    // The union of the listed bits: loading uses it to see whether none is set, storing to know
    // which bits it may clear.
    uint32_t all = 0;
    for (uint32_t b : list)
        all |= b;
    auto load = [m, list, all](const R& r) {
        // For a list of 0, A and B: neither bit set gives 1 (the first button), A alone gives 2,
        // and both give 6. Without a 0 in the list, no bit set gives 0 and no button is ticked.
        uint32_t word = read_word(r, m), value = 0;
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k] != 0 ? (word & list[k]) != 0 : (word & all) == 0)
                value |= 1u << k;
        return value;
    };
    auto store = [m, list, all](R& r, uint32_t v) {
        // All listed bits are cleared first and those of the ticked buttons added. The button
        // standing for 0 adds nothing, so ticking it alone leaves them clear. Bits outside the
        // list keep their value.
        uint32_t word = read_word(r, m) & ~all;
        for (size_t k = 0; k < list.size(); ++k)
            if (v & (1u << k))
                word |= list[k];
        write_word(r, m, word);
    };
    return {tag, buttons, load, store};
}

using Program = ProgramConfig;

// PLUM, PLUE, BUSC, RSBA and COLM all edit cash_register_options, and each one touches just the
// bits it names. A row using whole on that word would wipe out the others. PDRI loads the kind in
// use but stores the popup's entry as it is, so the number shown can differ from the one in the
// record.
const std::vector<Binding<Program>>& program_bindings()
{
    using Cash = Program::CashRegisterOptions;
    // Built at the first call and kept for the run, so pointers to its rows stay valid.
    static const std::vector<Binding<Program>> table = {
        bit(Tag("FBCK"), &Program::flags, uint32_t(Program::Flags::automatic_client_disconnect)),
        switch_on(Tag("BKAU"), &Program::automatic_backup),
        zero_shown_as(Tag("FFON"), &Program::font_choice, 2),
        part(Tag("MODU"), &Program::enabled_modules, 0x3),
        whole(Tag("FIWI"), &Program::window_options),
        {Tag("0009"), popup,
         [](const Program& c) {
             return uint32_t{c.print_options.part(Program::PrintOptions::screen_print_target)};
         },
         [](Program& c, uint32_t v) {
             c.print_options.set_part(Program::PrintOptions::screen_print_target, v);
         }},
        switch_on(Tag("AUPS"), &Program::automatic_paper_orientation),
        bit(Tag("RIME"), &Program::print_options, 0x8000),
        choice(Tag("0104"), &Program::ledger_page_length),
        whole(Tag("PARS"), &Program::fiscal_print_options),
        whole(Tag("SCOR"), &Program::prices_typed_with_vat),
        switch_on(Tag("PIVS"), &Program::print_prices_with_vat),
        switch_on(Tag("CRCA"), &Program::offer_alternative_codes),
        switch_on(Tag("FATB"), &Program::invoice_unconfirmed_delivery_notes),
        whole(Tag("OBLI"), &Program::document_options),
        switch_on(Tag("CACT"), &Program::cash_register_active),
        mapped(Tag("PLUM"), &Program::cash_register_options,
               {0, uint32_t(Cash::external), uint32_t(Cash::slave)}),
        mapped(Tag("PLUE"), &Program::cash_register_options,
               {uint32_t(Cash::local_table), uint32_t(Cash::also_remote)}),
        mapped(Tag("BUSC"), &Program::cash_register_options,
               {uint32_t(Cash::buffer_100), uint32_t(Cash::buffer_400), uint32_t(Cash::buffer_1000)}),
        bit(Tag("RSBA"), &Program::cash_register_options, uint32_t(Cash::automatic_receipt_reading)),
        whole(Tag("GENM"), &Program::receipt_movement_mode),
        switch_on(Tag("UNIF"), &Program::merge_receipt_articles),
        choice(Tag("PRNM"), &Program::label_printer_kind),
        {Tag("PDRI"), popup, [](const Program& c) { return uint32_t{register_kind_in_use(c)}; },
         [](Program& c, uint32_t v) { c.cash_register_kind = static_cast<uint16_t>(v); }},
        bit(Tag("COLM"), &Program::cash_register_options, uint32_t(Cash::modem_link)),
    };
    return table;
}

using Status = SystemStatus;

// Grouped by the pages of the company window. EXPO and WHDB divide change_export_flags between
// them, the two lowest bits against the other fourteen. NORP, UTDE, UTCB and EMNS each own one bit
// of cash_register_options.
const std::vector<Binding<Status>>& company_bindings()
{
    using Flags = Status::Flags;
    using Sharing = Status::PerCompanyArchives;
    static const std::vector<Binding<Status>> table = {
        // Generale
        count_plus_one(Tag("NDVT"), &Status::lire_amount_decimals),
        count_plus_one(Tag("NDVL"), &Status::lire_price_decimals),
        count_plus_one(Tag("NDET"), &Status::euro_amount_decimals),
        count_plus_one(Tag("NDEU"), &Status::euro_price_decimals),
        count_plus_one(Tag("NDQT"), &Status::quantity_decimals),
        zero_shown_as(Tag("VCNT"), &Status::current_year_currency, 1),
        zero_shown_as(Tag("VCNP"), &Status::previous_year_currency, 1),
        zero_shown_as(Tag("VRIF"), &Status::reference_currency, 2),
        whole(Tag("CFAU"), &Status::automatic_party_codes),
        bit_popup(Tag("MODC"), &Status::flags, uint32_t(Flags::keeps_accounts)),
        bit_popup(Tag("CMSK"), &Status::per_company_archives, uint32_t(Sharing::own_accounts)),
        bit_popup(Tag("CMCF"), &Status::per_company_archives, uint32_t(Sharing::own_parties)),
        bit_popup(Tag("CMMG"), &Status::per_company_archives, uint32_t(Sharing::own_articles)),
        // Esportazione
        part(Tag("EXPO"), &Status::change_export_flags, 0x3),
        part(Tag("WHDB"), &Status::change_export_flags, 0xFFFC),
        whole(Tag("WHEB"), &Status::batch_export_archives),
        // Contabilità
        whole(Tag("GIRO"), &Status::post_bill_transfer),
        whole(Tag("GECR"), &Status::use_cost_centres),
        whole(Tag("CHAF"), &Status::post_cash_payment),
        whole(Tag("USBA"), &Status::use_bank_account_for_cash),
        zero_shown_as(Tag("TIGC"), &Status::cost_centre_mode, 1),
        whole(Tag("PACO"), &Status::posting_destination),
        whole(Tag("ADSP"), &Status::add_previous_balance),
        whole(Tag("WRCC"), &Status::warn_cost_centre_allocation),
        // Magazzino
        whole(Tag("BARC"), &Status::barcode_options),
        whole(Tag("PRDA"), &Status::extra_description_options),
        whole(Tag("PRRI"), &Status::use_real_markup),
        bit(Tag("AGLI"), &Status::warehouse_options, 0x1000),
        whole(Tag("AGPA"), &Status::price_update_options),
        whole(Tag("MGAU"), &Status::article_coding_options),
        whole(Tag("CACF"), &Status::alternative_code_from_supplier),
        whole(Tag("ARRO"), &Status::price_rounding_options),
        // Vendite
        whole(Tag("ABBA"), &Status::agent_source),
        whole(Tag("ASAC"), &Status::expenses_vat_rule),
        zero_shown_as(Tag("ASTR"), &Status::transport_charge_mode, 1),
        choice(Tag("CAPO"), &Status::commission_mode),
        whole(Tag("NTMA"), &Status::commission_net_of_surcharge),
        whole(Tag("KITD"), &Status::kit_header_rows),
        whole(Tag("CACP"), &Status::compute_packages_and_weight),
        whole(Tag("PFAK"), &Status::kit_fixed_prices),
        whole(Tag("CSQT"), &Status::quantity_subtotals),
        whole(Tag("FIDO"), &Status::document_options),
        // Ordini
        choice(Tag("WHNR"), &Status::customer_order_recall),
        whole(Tag("CONA"), &Status::confirm_customer_orders_on_save),
        whole(Tag("CTRG"), &Status::check_stock_on_fulfilment),
        whole(Tag("CNSR"), &Status::merge_customer_order_rows),
        whole(Tag("PRRO"), &Status::propose_all_order_rows),
        whole(Tag("RIFO"), &Status::order_reference_options),
        // Acquisti
        choice(Tag("WHNA"), &Status::supplier_order_recall),
        whole(Tag("CNFA"), &Status::confirm_supplier_orders_on_save),
        whole(Tag("CNSA"), &Status::merge_supplier_order_rows),
        choice(Tag("PPNR"), &Status::purchase_price_source),
        // Cassa
        bit(Tag("NORP"), &Status::cash_register_options, 0x1),
        choice(Tag("PCAS"), &Status::cash_register_price_kind),
        choice(Tag("CCAS"), &Status::cash_register_code_kind),
        bit(Tag("UTDE"), &Status::cash_register_options, 0x2),
        bit(Tag("UTCB"), &Status::cash_register_options, 0x4),
        bit(Tag("EMNS"), &Status::cash_register_options, 0x8),
        // Lotti
        zero_shown_as(Tag("MOLO"), &Status::lot_mode, 1),
        whole(Tag("GELO"), &Status::lot_handling),
        whole(Tag("LOCO"), &Status::lot_required_fields),
        whole(Tag("LOSC"), &Status::lot_unload_checks),
        zero_shown_as(Tag("LODF"), &Status::lot_printing, 1),
        whole(Tag("LOFD"), &Status::lot_rows_in_deferred_invoices),
    };
    return table;
}

// Kept apart from the company's table although both describe the same record, so storing one
// window's controls does not touch the fields of the other. A font size of 0 is shown as entry 6.
const std::vector<Binding<Status>>& label_bindings()
{
    static const std::vector<Binding<Status>> table = {
        choice(Tag("FRMT"), &Status::label_format),
        choice(Tag("0004"), &Status::label_barcode_kind),
        zero_shown_as(Tag("1004"), &Status::code39_font_size, 6, popup),
        choice(Tag("0008"), &Status::label_barcode_source),
    };
    return table;
}

template <class R>
ControlValues load(const std::vector<Binding<R>>& table, const R& record)
{
    // Holds an entry for each row, even when the value is 0, so a caller also learns from it which
    // controls exist.
    ControlValues values;
    for (const Binding<R>& b : table)
        values[b.control] = b.load(record);
    return values;
}

// Controls missing from the values keep the record's value.
template <class R>
void store(const std::vector<Binding<R>>& table, const ControlValues& values, R& record)
{
    // Walks the table and not the values, so a tag that no row knows is ignored.
    for (const Binding<R>& b : table)
        if (auto found = values.find(b.control); found != values.end())
            b.store(record, found->second);
}

// A plain search from the top, where the first match wins. Null means that the table has no such
// control.
template <class R>
const Binding<R>* find_binding(const std::vector<Binding<R>>& table, Tag control)
{
    for (const Binding<R>& b : table)
        if (b.control == control)
            return &b;
    return nullptr;
}

} // namespace

ControlValues program_controls(const ProgramConfig& config)
{
    return load(program_bindings(), config);
}

// Fields without a control keep what they held, so the caller should pass a record that is already
// filled and not a fresh one.
void store_program_controls(const ControlValues& values, ProgramConfig& config)
{
    store(program_bindings(), values, config);
}

ControlValues company_controls(const SystemStatus& status)
{
    return load(company_bindings(), status);
}

// The label fields of the same record are left alone; they go through store_label_controls.
void store_company_controls(const ControlValues& values, SystemStatus& status)
{
    store(company_bindings(), values, status);
}

ControlValues label_controls(const SystemStatus& status)
{
    return load(label_bindings(), status);
}

void store_label_controls(const ControlValues& values, SystemStatus& status)
{
    store(label_bindings(), values, status);
}

// Looks through the program's table, then the company's, then the labels'. A tag found in none of
// them counts as buttons.
ControlKind control_kind(Tag control)
{
    if (const auto* b = find_binding(program_bindings(), control))
        return b->kind;
    if (const auto* b = find_binding(company_bindings(), control))
        return b->kind;
    if (const auto* b = find_binding(label_bindings(), control))
        return b->kind;
    return buttons;
}

bool plu_tables_missing(const ControlValues& values)
{
    // Both are looked up without assuming that they are there: the values may come from a form
    // that lacks these controls.
    auto mode = values.find(plu_mode_control), tables = values.find(plu_tables_control);
    // Tables are missing only when the mode is exactly the external one and no table is ticked, or
    // the tables' control has no value at all. Without a mode there is nothing to complain about.
    return mode != values.end() && mode->second == item::program_config::pest_bit &&
           (tables == values.end() || tables->second == 0);
}

} // namespace velto
