// What the card's requests ask of the server and bring back.

#include "app/cards/card_notes.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_template_file.h"
#include "app/shell/lookups.h"
#include "card_fixture.h"
#include "platform/text/checksum.h"
#include "records/discount_class.h"
#include "records/discount_class_row.h"
#include "records/system_status.h"
#include "resources/shell/messages.h"

namespace velto::testing {
namespace {

// The server's check runs the same rules as a save but stores nothing. The duplicate test depends
// on whether the card is new or shows a stored record: the code B00001 is refused to the first and
// accepted from the second, which owns it.
TEST_F(CardTest, TheServerChecksATypedCardAndWritesNothing)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    recount_card_list(*desc);
    card_message(*desc, *view, card_new_record);
    view->type("B00001", "Doppione");
    EXPECT_EQ(check_card_record(Bank::tag), msg::duplicate_code) << "a new card with a code in use";
    view->type("B00002", "Nuova");
    EXPECT_EQ(check_card_record(Bank::tag), 0);
    EXPECT_FALSE(find_by_code(Bank::by_code, "B00002")) << "a check writes nothing";

    card_message(*desc, *view, card_show_record, stored);
    view->type("B00001", "Cambiata");
    EXPECT_EQ(check_card_record(Bank::tag), 0) << "a stored card keeps its own code";
    // An archive with no card registered gets its own error instead of passing as a successful
    // check.
    EXPECT_EQ(check_card_record(Tag("TBXC")), archive_without_card);
}

TEST_F(CardTest, CodeThatBuildsARecordChecksThenWrites)
{
    Bank bank = blank_record<Bank>();
    bank.apply_defaults();
    bank.code.assign_cut("B00007");
    bank.description.assign_cut("Scritta dal codice");
    // The write takes its record from the card's master buffer, so the finished image is copied
    // there whole, without going through the view.
    std::memcpy(desc->master_buf.data(), &bank, sizeof bank);
    // The last argument decides between checking and writing. With false the result is 0 and no
    // record appears; with true the result is the new record's id.
    EXPECT_EQ(write_card_record(*desc, true, 0, false), 0);
    EXPECT_FALSE(find_by_code(Bank::by_code, "B00007"));
    Result id = write_card_record(*desc, true, 0, true);
    ASSERT_GT(id, 0);
    EXPECT_EQ(get_member(desc->header, &RecordHeader::id), id) << "the new id is kept in the header";
    EXPECT_EQ(find_by_code(Bank::by_code, "B00007")->header.id, id);
    // The buffer now carries the new id in its header, yet the same call is still refused, because
    // it asks again for a new record with a code that is already stored.
    EXPECT_EQ(write_card_record(*desc, true, 0, false), msg::duplicate_code) << "the same code twice";
    // A card with no record id has nothing to write to, and this is reported before any record is
    // touched.
    desc->record_id = 0;
    EXPECT_EQ(write_current_card(*desc, false, true), card_without_record);
}

TEST_F(CardTest, TheStatusRecordIsStoredWithTheChecksumOfWhatIsStored)
{
    ArchiveDesc status;
    status.tag = SystemStatus::tag;
    // The declared master length and the size of the buffer filled below must agree, both being
    // one whole status record.
    status.master_len[0] = sizeof(SystemStatus);
    SystemStatus record = company_state().status;
    status.master_buf.assign(reinterpret_cast<const unsigned char*>(&record),
                             reinterpret_cast<const unsigned char*>(&record) + sizeof record);
    int32_t id = get_member(record, &SystemStatus::header).id;
    ASSERT_EQ(write_record_by_id(status, SystemStatus::tag, id), 0);
    SystemStatus stored{};
    // The record is read back because the server writes its own header on saving. A sum over the
    // local copy would cover a header that differs from the stored one.
    ASSERT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, id, &stored, sizeof stored), 0);
    auto checksum = static_cast<uint32_t>(get_member(stored, &SystemStatus::checksum));
    // The checksum is taken with its own field at zero, so the stored value is set aside and the
    // field cleared before the first 44 bytes are summed again.
    set_member(stored, &SystemStatus::checksum, 0);
    EXPECT_EQ(checksum, UTCrc32(0, &stored, 44)) << "the header as the server wrote it is covered";
}

TEST_F(CardTest, NotesEditedAndNotSavedAreNotReadAgain)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    card_message(*desc, *view, card_show_record, stored);
    desc->notes = "Scritte ora";
    // Assigning the text does not raise the flag, so the test raises it by hand. The flag is what
    // stops read_card_notes from replacing the edited text with the stored notes.
    desc->set(ADF_NOTES_CHANGED);
    read_card_notes(*desc, *view);
    EXPECT_EQ(desc->notes, "Scritte ora");

    write_card_notes(*desc, *view);
    EXPECT_TRUE(view->notes_marked);
    desc->notes.clear();
    // The flag is raised again so that the emptied notes count as an edit. The write must then
    // drop both the mark on the view and the one in the record header.
    desc->set(ADF_NOTES_CHANGED);
    write_card_notes(*desc, *view);
    EXPECT_FALSE(view->notes_marked) << "empty notes clear the mark";
    EXPECT_FALSE(header_marks(*desc) & header_has_notes);
}

TEST_F(CardTest, ATemplateBelongsToItsKind)
{
    Bank page = blank_record<Bank>();
    page.town.assign_cut("Treviso");
    std::vector<unsigned char> stored = build_card_template({template_page_of(record_image(page))});
    ASSERT_EQ(write_card_template(Bank::tag, 2, stored), 0);
    // The template was stored under kind 2 alone. Asking for kind 1 of the same archive must find
    // nothing, not fall back on another kind, while kind 2 returns the very bytes that were
    // written.
    EXPECT_FALSE(read_card_template(Bank::tag, 1));
    ASSERT_TRUE(read_card_template(Bank::tag, 2));
    EXPECT_EQ(*read_card_template(Bank::tag, 2), stored);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

TEST_F(CardTest, ADeleteAsksTheServerThenTheUser)
{
    int32_t stored = stored_bank("B00001", "Banca di Prova");
    // An answer of 1 refuses and 0 agrees. On refusal the result is -1 and the card receives no
    // event at all, so its procedure cannot have begun to remove anything.
    answer = 1; // the user keeps it
    EXPECT_EQ(ask_delete_card_record(*desc, stored), -1);
    EXPECT_TRUE(events().empty());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, Tag("OKDE"));

    // What the delete would take with it could not be read: it would stay behind, so nothing goes.
    answer = 0;
    bank_card().read_before_delete = db::damaged_record;
    EXPECT_EQ(ask_delete_card_record(*desc, stored), db::damaged_record);
    // The event list holds only the one sent before deleting. Its error ends the delete, so the
    // event that follows a delete is not sent and the bank is still found.
    EXPECT_EQ(events(), (std::vector<CardEvent>{CARD_EV_BEFORE_DELETE}));
    EXPECT_TRUE(find_by_code(Bank::by_code, "B00001"));

    // The events of the failed try are cleared so that the next comparison sees one complete
    // delete, with its two events in order.
    events().clear();
    bank_card().read_before_delete = 0;
    EXPECT_EQ(ask_delete_card_record(*desc, stored), 0);
    EXPECT_EQ(events(), (std::vector<CardEvent>{CARD_EV_BEFORE_DELETE, CARD_EV_AFTER_DELETE}));
    EXPECT_FALSE(find_by_code(Bank::by_code, "B00001"));
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

TEST_F(CardTest, AReadWithMoreRowsThanTheBufferGrowsItToFit)
{
    // Both archives, the masters' and the rows', must be described to the server before add_card
    // can store a record that spans them.
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc(DiscountClass::archive)), 0);
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc(DiscountClassRow::archive)), 0);
    db::CardOf<DiscountClass, DiscountClassRow> written;
    written.master = blank_record<DiscountClass>();
    written.master.kind = DiscountClass::Kind::party;
    // The discounts run from 10+0 to 10+149, so each row can be told apart and the last one shows
    // whether the end of the list arrived.
    for (int i = 0; i < 150; ++i) {
        DiscountClassRow row = blank_record<DiscountClassRow>();
        row.apply_defaults();
        row.discount.assign_cut("10+" + std::to_string(i));
        written.rows.push_back(row);
    }
    Result id = db::add_card(written);
    ASSERT_GT(id, 0);

    ArchiveDesc card;
    card.tag = DiscountClass::tag;
    card.flags = ADF_ROWS;
    card.master_len[0] = sizeof(DiscountClass);
    card.row_len[0] = sizeof(DiscountClassRow);
    card.master_buf.assign(sizeof(DiscountClass), 0);
    // Room for 100 rows meets a record of 150. The read must enlarge the buffer before it copies,
    // and it grows to exactly 150 rows.
    card.rows_buf.assign(100 * sizeof(DiscountClassRow), 0);
    ASSERT_EQ(read_card_record(card, id), 0);
    EXPECT_EQ(card.rows_capacity, 150);
    EXPECT_EQ(card.row_count, 150);
    EXPECT_EQ(card.rows_buf.size(), 150 * sizeof(DiscountClassRow));
    std::vector<DiscountClassRow> rows = card_rows<DiscountClassRow>(card);
    EXPECT_EQ(rows.back().discount, "10+149");
    EXPECT_EQ(card.record_id, id);
}

} // namespace
} // namespace velto::testing
