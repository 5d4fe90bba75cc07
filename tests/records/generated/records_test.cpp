// The declarations in records/ as the build generates them: the bytes of the
// structs, their descriptors, keys, captions, defaults and exchange columns.
#include "records/accounting_causal.h"
#include "records/article.h"
#include "records/article_change.h"
#include "records/bank.h"
#include "records/common_data.h"
#include "records/customer_offer.h"
#include "records/customer_order.h"
#include "records/customer_supplier.h"
#include "records/fee_causal.h"
#include "records/fiscal_document.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/journal_row_forms.h"
#include "records/kit_component.h"
#include "records/ledger_account.h"
#include "records/open_item.h"
#include "records/payment_terms.h"
#include "records/program_config.h"
#include "records/system_status.h"
#include "records/vat_code.h"
#include "records/vat_return.h"
#include "resources/texts.h"
#include "storage/exchange/exchange_map.h"
#include "storage/layout/field_desc.h"

#include <cstring>
#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(Records, BankFieldsLieAtTheirStoredOffsets)
{
    EXPECT_EQ(sizeof(Bank), 220u);
    Bank bank;
    auto* bytes = reinterpret_cast<const char*>(&bank);
    ASSERT_EQ(bank.town.assign("Roma"), 0);
    ASSERT_EQ(bank.swift.assign("BCITITMM"), 0);
    EXPECT_EQ(std::string_view(bytes + 118, 5), "Roma ");
    EXPECT_EQ(std::string_view(bytes + 208, 12), "BCITITMM    ");

    FieldDesc desc;
    RecordImage image = record_image(bank);
    ASSERT_GT(RLFindField(image, Tag("BALO").value, &desc), 0);
    EXPECT_EQ(desc, (FieldDesc{Tag("BALO"), 0, 40, 118, 1}));
    EXPECT_EQ(Bank::by_abi.parts()[0].offset, 190);
    EXPECT_EQ(Bank::by_code.duplicate, msg::duplicate_code);
    EXPECT_EQ(msg::duplicate_code, -2017);
}

TEST(Records, CaptionsAreWindows1252)
{
    auto caption = [](std::span<const FieldInfo> info, Tag tag) {
        for (const FieldInfo& field : info)
            if (field.tag == tag)
                return field.caption;
        return std::string_view();
    };
    EXPECT_EQ(caption(Bank::info, Tag("BALO")), "Localit\xE0");
    EXPECT_EQ(caption(CustomerSupplier::info, Tag("CFAF")), "Affidabilit\xE0");
    EXPECT_EQ(caption(CustomerSupplier::info, Tag("CFCB")), "Banca");
    EXPECT_EQ(CustomerSupplier::info[std::size(CustomerSupplier::fields) - 1].lookup, Tag("DBDR"));
}

TEST(Records, HeaderFlagsAreNamedBitsInTheStoredWord)
{
    Bank bank;
    bank.header.flags.set(RecordHeader::Flags::marked_for_deletion);
    auto* bytes = reinterpret_cast<const uint8_t*>(&bank);
    EXPECT_EQ(bytes[10], 0x00);
    EXPECT_EQ(bytes[11], 0x40);
    EXPECT_TRUE(bank.header.flags.has(RecordHeader::Flags::marked_for_deletion));
    EXPECT_FALSE(bank.header.flags.has(RecordHeader::Flags::has_notes));
}

TEST(Records, DefaultsOfANewRecord)
{
    CustomerSupplier party;
    party.apply_defaults();
    EXPECT_EQ(party.eu_country, EuCountry::it);
    EXPECT_EQ(static_cast<uint16_t>(party.eu_country), 9);
    EXPECT_EQ(party.group_delivery_notes, YesNo::yes);
    EXPECT_EQ(static_cast<uint16_t>(party.country), 112);
    Bank bank;
    bank.apply_defaults();
    EXPECT_EQ(bank.iban_country.view(), "IT");
    VatCode vat;
    vat.apply_defaults();
    EXPECT_EQ(vat.vat_list_kind, VatCode::VatListKind::out_of_scope);
    // A choice's entries keep their stated values across a gap.
    CustomerOffer offer;
    offer.apply_defaults();
    EXPECT_EQ(offer.revision.stored(), "01              ");
    EXPECT_EQ(offer.latest_revision, 2);
    EXPECT_EQ(offer.offer_status, CustomerOffer::OfferStatus::new_offer);
    EXPECT_EQ(static_cast<uint16_t>(CustomerOffer::OfferStatus::accepted), 3);
}

// Repeated groups are described once; a path reaches any repetition.
TEST(Records, CustomerGroupsAreReachedByPath)
{
    EXPECT_EQ(sizeof(CustomerSupplier), 2176u);
    EXPECT_EQ(offsetof(CustomerSupplier, vat_totals), 1600u);
    CustomerSupplier party;
    RecordImage image = record_image(party);
    party.year_totals(1).credit = Amount(12550, 2);

    FieldDesc group;
    Result position = RLFindField(image, Tag("DARE").value, &group);
    ASSERT_GT(position, 1);
    ASSERT_EQ(RLFindField(image, static_cast<uint32_t>(position - 1), &group), position - 1);
    EXPECT_EQ(group.type_word, 0x8004);
    EXPECT_EQ(group.offset, 1464);
    EXPECT_EQ(group.count, 4);

    const uint32_t path[] = {static_cast<uint32_t>(position - 1), 3, Tag("AVER").value};
    FieldDesc credit;
    ASSERT_GT(RLFindFieldPath(image, path, &credit), 0);
    EXPECT_EQ(credit.offset, 1464 + 2 * 26 + 8);
    EXPECT_EQ(std::memcmp(image.data + credit.offset, party.year_totals(1).credit.data(), 8), 0);
}

TEST(Records, KeysOfSeveralFields)
{
    constexpr auto key = CustomerSupplier::by_summary_account;
    EXPECT_TRUE(key.unique);
    ASSERT_EQ(key.parts().size(), 2u);
    EXPECT_EQ(key.parts()[0].offset, 414);
    EXPECT_EQ(key.parts()[1].offset, 26);
    EXPECT_EQ(key.length(), 8);
    EXPECT_EQ(CustomerSupplier::by_name.duplicate, 0);
}

// Numbered archives find a record by its id, which lies in the header.
TEST(Records, KeysOnTheHeaderId)
{
    constexpr auto key = Article::by_id;
    EXPECT_EQ(key.number, 8);
    EXPECT_TRUE(key.unique);
    ASSERT_EQ(key.parts().size(), 1u);
    EXPECT_EQ(key.parts()[0].offset, 0);
    EXPECT_EQ(key.length(), 4);
    EXPECT_EQ(Article::by_category_code_code.length(), 22);

    Article article;
    article.apply_defaults();
    EXPECT_EQ(article.kind, Article::Kind::standard);
    EXPECT_EQ(article.packed, YesNo::no);
    EXPECT_EQ(article.stock_management, YesNo::yes);
}

TEST(Records, ExchangeColumnsResolveInTheRecord)
{
    CustomerSupplier party;
    RecordImage image = record_image(party);
    bool saw_pair = false;
    for (const ExchangeColumn& column : CustomerSupplier::exchange) {
        FieldDesc desc;
        EXPECT_GT(RLFindFieldPath(image, column.path(), &desc), 0) << column.name;
        saw_pair |= column.path().back() == (index_variable_mark | 5);
    }
    EXPECT_TRUE(saw_pair); // a pair is one column, its currency chosen by E
    EXPECT_GT(exchange_map_of<Bank>().size(), exchange_map_header_size);
}

// Where a field is found by a tag, and how many bytes it gives.
struct Found
{
    Tag tag;
    uint16_t offset, size, count;
};

template <class Record>
void expect_found(std::initializer_list<Found> cases)
{
    Record record;
    RecordImage image = record_image(record);
    for (const Found& want : cases) {
        FieldDesc desc;
        ASSERT_GT(RLFindField(image, want.tag.value, &desc), 0) << want.tag.text();
        EXPECT_EQ(desc.offset, want.offset) << want.tag.text();
        EXPECT_EQ(desc.size, want.size) << want.tag.text();
        EXPECT_EQ(desc.count, want.count) << want.tag.text();
    }
    for (const ExchangeColumn& column : Record::exchange) {
        FieldDesc desc;
        EXPECT_GT(RLFindFieldPath(image, column.path(), &desc), 0) << column.name;
    }
}

// Elements and group uses with tags of their own, words under a second tag,
// flags with their own tag, and a header id under the archive's tag.
TEST(Records, EveryTagStandsInTheDescriptors)
{
    expect_found<PaymentTerms>(
        {{Tag("CPI1"), 106, 2, 1}, {Tag("CPIC"), 128, 2, 1}, {Tag("CPQ5"), 146, 4, 1}});
    expect_found<AccountingCausal>({{Tag("CAD1"), 110, 10, 1}, {Tag("CAA0"), 300, 10, 1}});
    expect_found<ProgramConfig>({{Tag("IP01"), 114, 4, 1},
                                 {Tag("IP04"), 114, 4, 1},
                                 {Tag("RIME"), 52, 2, 1},
                                 {Tag("NRWS"), 8, 2, 1},
                                 {Tag("BUSC"), 324, 4, 1}});
    expect_found<CommonData>({{Tag("MGCR"), 48, 4, 1}, {Tag("MGNR"), 48, 4, 1}});
    expect_found<VatReturn>({{Tag("NUMI"), 0, 4, 1}});
    EXPECT_EQ(VatReturn::exchange[0].name, "NumeroInterno");
}

// The advance invoices are one group under two sets of tags; each use must
// find its own bytes, the second element one group further on. A pair is
// described as two amounts.
TEST(Records, OneGroupUnderTheTagsOfEachUse)
{
    expect_found<FiscalDocument>({{Tag("DFN1"), 916, 4, 1},
                                  {Tag("DFX1"), 948, 8, 2},
                                  {Tag("DFN2"), 964, 4, 1},
                                  {Tag("DFT4"), 1052, 8, 2},
                                  {Tag("DFNI"), 0, 4, 1}});
    expect_found<CustomerOrder>({{Tag("ORN1"), 888, 4, 1}, {Tag("ORX2"), 968, 8, 2}});
    FieldDesc desc;
    CustomerOrder order;
    EXPECT_LE(RLFindField(record_image(order), Tag("DFN1").value, &desc), 0);
}

// A row is found by its master's id and its number; the entry's keys put the
// header id after fields of the record.
TEST(Records, JournalKeys)
{
    static_assert(!JournalRow::has_header);
    EXPECT_EQ(JournalRow::by_master_id_row_number.length(), 6);
    EXPECT_EQ(JournalRow::by_master_id_row_number.parts()[1].offset, 4);
    constexpr auto by_date = JournalEntry::by_registration_date_id;
    ASSERT_EQ(by_date.parts().size(), 2u);
    EXPECT_EQ(by_date.parts()[0].offset, 28);
    EXPECT_EQ(by_date.parts()[1].offset, 0);
    EXPECT_EQ(JournalEntry::by_vat_register_code_registration_date_vat_protocol.length(), 8);
}

// The bytes of a key's parts, as the store cuts them from the record.
template <class Record>
std::string stored_key(const Record& record, const RecordKey<Record>& key)
{
    std::string out;
    for (const KeyPart& part : key.parts())
        out.append(reinterpret_cast<const char*>(&record) + part.offset, part.size);
    return out;
}

template <class Built>
std::string built_key(const Built& key, size_t parts)
{
    std::span<const unsigned char> bytes = key.first(parts);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A key built by naming its parts is the one the store cuts from the record.
TEST(Records, KeysBuiltByTheirParts)
{
    JournalEntry entry{};
    entry.vat_register_code.assign_cut("02");
    entry.registration_date = DayNumber(45000);
    entry.vat_protocol = 317;
    JournalEntry::keys::by_vat_register_code_registration_date_vat_protocol by_register{
        entry.vat_register_code, entry.registration_date, entry.vat_protocol};
    const auto& declared = JournalEntry::by_vat_register_code_registration_date_vat_protocol;
    EXPECT_EQ(built_key(by_register, 3), stored_key(entry, declared));
    EXPECT_EQ(built_key(by_register, 2), stored_key(entry, declared).substr(0, 4))
        << "a register from a date";

    CustomerSupplier party{};
    party.summary_account_position = 3;
    party.code.assign_cut("C00012");
    CustomerSupplier::keys::by_summary_account by_summary{party.summary_account_position, party.code};
    EXPECT_EQ(built_key(by_summary, 2), stored_key(party, CustomerSupplier::by_summary_account));
}

// A year's slots of an indexed array stand in the order declared.
TEST(Records, YearSlotsOfTheBalances)
{
    LedgerAccount account{};
    for (int year : {0, 1}) {
        EXPECT_EQ(&account.year_totals(year), &account.balances[LedgerAccount::year_totals_slot(year)]);
        EXPECT_EQ(&account.year_start(year), &account.balances[size_t(2 * year + 1)]);
    }
    EXPECT_EQ(LedgerAccount::year_totals_slot(1), 2u);
}

// What the store is told of an archive comes from its declaration: keys by
// the fields' types, sharing by the status record's flag, rows, numbering and
// the per-warehouse part.
TEST(Records, ArchiveLayouts)
{
    constexpr ArchiveLayout bank = Bank::archive;
    static_assert(bank.sharing == Sharing::shared && bank.keys().size() == 4);
    EXPECT_EQ(bank.keys()[0].segments()[0].kind, SegmentKind::code); // its own code
    EXPECT_EQ(bank.keys()[1].segments()[0].kind, SegmentKind::text); // the description
    EXPECT_EQ(bank.keys()[1].segments()[0].length, 40);

    constexpr ArchiveLayout article = Article::archive;
    EXPECT_EQ(article.sharing, Sharing::optional);
    EXPECT_EQ(article.sharing_bit, static_cast<uint32_t>(SystemStatus::PerCompanyArchives::own_articles));
    EXPECT_EQ(article.warehouse_offset, offsetof(Article, stock));
    EXPECT_EQ(article.rows, KitComponent::tag);
    ASSERT_EQ(article.company_parts().size(), 1u); // the company's ordered quantities
    EXPECT_EQ(article.company_parts()[0].offset, offsetof(Article, ordered_by_customers));
    EXPECT_EQ(article.company_parts()[0].length, offsetof(Article, ordered_from_suppliers) +
                                                     sizeof(Article::ordered_from_suppliers) -
                                                     offsetof(Article, ordered_by_customers));
    EXPECT_TRUE(article.keys()[8].omit_empty);
    EXPECT_EQ(article.keys()[7].segments()[0].kind, SegmentKind::integer);

    // Rows are shared as their master is, and keyed by its id and their number.
    constexpr ArchiveLayout kit = KitComponent::archive;
    EXPECT_TRUE(kit.is_rows && !kit.has_header);
    EXPECT_EQ(kit.sharing, Sharing::optional);
    EXPECT_EQ(kit.sharing_bit, article.sharing_bit);

    constexpr ArchiveLayout entry = JournalEntry::archive;
    EXPECT_TRUE(entry.numbered);
    EXPECT_EQ(entry.number_offset, 0);
    EXPECT_EQ(entry.counter_offset, offsetof(SystemStatus, last_journal_number));
    EXPECT_EQ(entry.keys()[1].segments()[0].kind, SegmentKind::day);
    EXPECT_EQ(entry.sharing, Sharing::per_company);

    // Key 2 lists every row twice, by each side's account, the side ending the key.
    constexpr ArchiveLayout rows = JournalRow::archive;
    ASSERT_EQ(rows.keys().size(), 3u);
    constexpr KeyLayout by_account = rows.keys()[1];
    ASSERT_EQ(by_account.listings, 2);
    EXPECT_EQ(by_account.listing(0)[0].offset, offsetof(JournalRow, debit_account));
    EXPECT_EQ(by_account.listing(1)[0].offset, offsetof(JournalRow, credit_account));
    EXPECT_EQ(by_account.listing(1)[4].kind, SegmentKind::constant);
    EXPECT_EQ(by_account.listing(1)[4].offset, 1);
    EXPECT_EQ(JournalRow::by_account.length(), 18) << "the typed key names the first listing's fields";
    // The reports walk the rows by account and by date, reading nothing apart.
    EXPECT_TRUE(by_account.covering && rows.keys()[2].covering);
    EXPECT_FALSE(rows.keys()[0].covering);

    EXPECT_TRUE(OpenItem::archive.keys()[5].omit_empty);
    constexpr KeySegment balance = OpenItem::archive.keys()[3].segments()[0];
    EXPECT_EQ(balance.kind, SegmentKind::decimal);
    EXPECT_EQ(balance.offset, offsetof(OpenItem, balance) + 8) << "a pair is keyed by its euro amount";
    EXPECT_EQ(balance.length, 8);
}

// The cards exchange entries and rows in one layout per kind; the archive keeps one.
TEST(Records, JournalFormsAreVariantsOfTheStoredRecords)
{
    static_assert(GeneralEntryHeader::tag == JournalEntry::tag && GeneralEntryHeader::variant == 1);
    static_assert(DailyTakingsEntry::variant == 5 && JournalEntry::variant == 0);
    static_assert(sizeof(GeneralEntryHeader) == 110 && sizeof(VatEntryHeader) == 490 &&
                  sizeof(EuEntryHeader) == 490 && sizeof(TakingsEntryHeader) == 54 &&
                  sizeof(DailyTakingsEntry) == 80);
    static_assert(sizeof(GeneralEntryRow) == 466 && sizeof(VatEntryRow) == 448 && sizeof(EuEntryRow) == 456 &&
                  sizeof(TakingsEntryRow) == 440);
    static_assert(VatEntryRow::tag == JournalRow::tag && !VatEntryRow::has_header);
    EXPECT_EQ(offsetof(VatEntryHeader, exchange_installments), 320u);
    EXPECT_EQ(offsetof(EuEntryHeader, exchange_installments), 328u);
    // The card copies kind and flags by tag, so every form tags them alike.
    auto tag_at = [](std::span<const FieldDesc> fields, uint16_t offset) {
        for (const FieldDesc& field : fields)
            if (field.offset == offset)
                return field.tag;
        return Tag();
    };
    for (auto fields : {std::span<const FieldDesc>(GeneralEntryHeader::fields),
                        std::span<const FieldDesc>(VatEntryHeader::fields),
                        std::span<const FieldDesc>(DailyTakingsEntry::fields)}) {
        EXPECT_EQ(tag_at(fields, 26), Tag("MOKI"));
        EXPECT_EQ(tag_at(fields, 28), Tag("MOFL"));
    }
}

// A code found by another key than its archive's first takes that key's width.
TEST(Records, ACodeFoundByItsArchivesSecondKey)
{
    EXPECT_EQ(sizeof(LedgerAccount::allocation_rule_code), 10u);
    const FieldInfo* info = nullptr;
    for (const FieldInfo& i : LedgerAccount::info)
        if (i.tag == Tag("PCDR"))
            info = &i;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->lookup, Tag("DBDR"));
    EXPECT_EQ(info->lookup_key, 2);
}

TEST(Records, HeaderlessRecordsBeginAtTheirFirstField)
{
    static_assert(!CommonData::has_header && !ProgramConfig::has_header && Bank::has_header);
    EXPECT_EQ(CommonData::tag, Tag("CMMN"));
    EXPECT_EQ(sizeof(CommonData), 70u);
    EXPECT_EQ(offsetof(CommonData, last_backup_date), 12u);
    EXPECT_EQ(offsetof(ProgramConfig, version), 0u);
    EXPECT_EQ(std::size(ArticleChange::fields), 2u);
    EXPECT_EQ(sizeof(ArticleChange::article_image), 696u);
    EXPECT_TRUE(ArticleChange::fields[1].is_binary()); // an image is cleared to zeros, not blanks
}

TEST(Records, DefaultsOfEveryScalarType)
{
    ProgramConfig config;
    config.apply_defaults();
    EXPECT_EQ(+config.database_posz, 307200); // packed members are compared by value
    EXPECT_EQ(config.enabled_modules.bits(), 0x1FFF);
    EXPECT_EQ(PrintSlot::Kind{config.print_slots[3].kind}, PrintSlot::Kind::system_printer);
    EXPECT_EQ(+config.print_slots[3].lines_code, 5);
    EXPECT_EQ(+config.ledger_page_length, 1);
    EXPECT_EQ(config.cash_register_options.bits(), 0x15u);
    EXPECT_EQ(+config.version, 0);
    FeeCausal causal;
    causal.apply_defaults();
    EXPECT_EQ(causal.taxable_percentage, Percent(100, 0));
    EXPECT_EQ(causal.inps_taxable_percentage, Percent(9500, 2));
}

// A part is a small number inside a flags word, beside its one-bit flags.
TEST(Records, APartOfAFlagsWord)
{
    using Options = ProgramConfig::PrintOptions;
    ProgramConfig config;
    config.print_options.set(Options::ask_print_module);
    config.print_options.set_part(Options::screen_print_target, 3);
    EXPECT_EQ(config.print_options.bits(), 0x8003);
    EXPECT_EQ(config.print_options.part(Options::screen_print_target), 3);
    config.print_options.set_part(Options::screen_print_target, 0x1FF); // cut to the mask
    EXPECT_EQ(config.print_options.bits(), 0x80FF);
    EXPECT_TRUE(config.print_options.has(Options::ask_print_module));
}

TEST(Records, DictionaryTexts)
{
    bool found = false;
    for (const MessageText& message : message_texts())
        if (message.code == msg::duplicate_code)
            found = message.text == "Codice gi\xE0 esistente.";
    EXPECT_TRUE(found);
    for (const CodeListText& list : code_list_texts())
        if (list.id == code_list::EuCountry) {
            EXPECT_EQ(list.entries.back().position, 30);
            EXPECT_EQ(list.entries.back().text, "Altro");
            EXPECT_EQ(list.entries[8].text, "IT");
        }
}

} // namespace
} // namespace velto
