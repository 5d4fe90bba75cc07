/*
 * Drives the database server's request layer against bank cards with rows and a linked table of
 * VAT codes, both through hand-built VDX requests and through the typed db:: card functions. Tests
 * compare returned statuses with what is left behind: ids, key lookups, record counts and an
 * archive's change word. Small rules registered under the bank tag write, remove or rearrange
 * records during a request, and two of them refuse only after writing, so a refusal also shows
 * whether the request's writes are taken back together. The server is one shared instance, so
 * rules and callbacks a test registers last until something removes them.
 */
#include "archive_fixture.h"

#include <future>

namespace velto::testing {
namespace {

using BankCard = db::CardOf<Bank, BankRow>;

// Raw image of a 60-byte table record with its code at byte 26. Records cross the VDX calls as
// plain bytes, so the offsets matter more than the member names, and a test below reuses this
// layout for another table.
struct VatCode
{
    static constexpr Tag tag = Tag("TBVA");
    unsigned char header[26]{};
    char code[4]{};
    unsigned char rest[30]{};
};
// The members are all byte arrays, so no padding is added: 26 + 4 + 30 = 60. The size is passed to
// the server with each record.
static_assert(sizeof(VatCode) == 60);

BankRow row(std::string_view text)
{
    BankRow r;
    set_text(r.text, sizeof r.text, text);
    return r;
}

// Builds a card whose code also appears in its description, so "B00001" is described as "Banca
// B00001". The vat text goes into the first four bytes of tail, which the fixture's link treats as
// the name of a VAT code.
BankCard card(std::string_view code, std::vector<BankRow> rows = {}, std::string_view vat = "")
{
    BankCard c{bank(code, "Banca " + std::string(code)), std::move(rows)};
    set_text(reinterpret_cast<char*>(c.master.tail), 4, vat);
    return c;
}

std::string text_of(const char* field, size_t size)
{
    return std::string(field, size);
}

// Derives a VAT code from each bank it adds, and refuses a bank whose
// description says so, after it has derived.
class DerivingRule : public db::Rule
{
public:
    // Takes four bytes from the third character of the bank code, so "B00001" yields "0001" and
    // "B00002" yields "0002". The refusal comes after the write on purpose: a caller that gets
    // -2999 must find the VAT record gone again. The search runs over the whole master record, not
    // just its description.
    Result added(db::RuleStore& store, const db::Card& card) override
    {
        VatCode vat;
        std::memcpy(vat.code, card.master.data() + offsetof(Bank, code) + 2, 4);
        db::Bytes record(reinterpret_cast<const char*>(&vat), sizeof vat);
        TRY(store.write(VatCode::tag, 0, record));
        return card.master.find("RIFIUTA") != db::Bytes::npos ? -2999 : 0;
    }
    Result check(db::RuleStore&, const db::Card& card, const db::Card*, db::Checks checks) override
    {
        // The comparison is used as an index: slot 1 counts full checks, slot 0 any other level.
        ++checked[checks == db::Checks::full];
        return card.master.find("VIETATA") != db::Bytes::npos ? -2998 : 0;
    }
    int checked[2]{};
};

class Requests : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // The bytes after the ABI code name a VAT code.
        db::ArchiveDesc banks = test_archives()[0];
        // Four bytes at offset 196 of a bank must name an existing VAT code. These are the bytes
        // card() fills through tail. Tests that need banks naming other banks replace this
        // description with a six-byte link to Bank::tag.
        banks.links = {{196, 4, VatCode::tag}};
        EXPECT_EQ(db::Server::instance().describe(std::move(banks)), 0);
    }
    void TearDown() override
    {
        // The rule table belongs to the shared server, so a rule left here would run in the next
        // test. This happens for tests that added no rule too.
        db::Server::instance().rules().remove(Bank::tag);
        ArchiveTest::TearDown();
    }
    // Takes the card by value because add_card writes the stored form back into its argument.
    // Tests can then pass a temporary when only the resulting id matters.
    static Result added(BankCard c) { return db::add_card(c); }
    // Id 0 asks for a new record. The fatal assertion needs a void function and leaves only this
    // helper, not the calling test.
    void add_vat(std::string_view code)
    {
        VatCode vat;
        set_text(vat.code, sizeof vat.code, code);
        ASSERT_GT(VDXPutRecordFromRecID(VatCode::tag, 0, &vat, sizeof vat), 0);
    }
    // Request 18: the change word and record count of one archive.
    std::pair<uint32_t, int32_t> listed(Tag tag)
    {
        SimpleHeader header;
        VDXFillSimpleHeader(&header, Tag(), 18, 0);
        VDXRequest* request = VDXInitNewReq(&header);
        EXPECT_EQ(VDXProcessReq(request), 0);
        auto raw = static_cast<const unsigned char*>(VDXGetRAWDataPtr(request));
        // First is the change word, second the record count. The count starts at -1 so that an
        // archive missing from the list differs from one listed with no records.
        std::pair<uint32_t, int32_t> found{0, -1};
        for (int32_t i = 0; i < request->header.entries(); ++i) {
            // Entries are 14 bytes each after a 34-byte prefix, so the third one (i = 2) starts at
            // 34 + 28 = 62. Within an entry the tag is at 0, the count at 4 and the change word at
            // 8. These positions are not aligned for 32-bit reads, hence the memcpy calls.
            const unsigned char* entry = raw + 34 + 14 * i;
            uint32_t listed_tag = 0;
            std::memcpy(&listed_tag, entry, 4);
            if (listed_tag == tag.value) {
                std::memcpy(&found.second, entry + 4, 4);
                std::memcpy(&found.first, entry + 8, 4);
            }
        }
        (void)VDXDestroyReq(request);
        return found;
    }
};

TEST_F(Requests, ACardAndItsRowsTravelInOneRequestAsTheBytesSayAndComeBackAsStored)
{
    Bank master = bank("B00001", "Banca di Prova");
    BankRow rows[2] = {row("prima"), row("seconda")};
    // Wrong on purpose: the stored rows must show the real master id and the numbers 1 and 2, not
    // what the sender put here.
    rows[0].master = 99;
    rows[1].number = 7;
    SimpleHeader header;
    VDXFillSimpleHeader(&header, Bank::tag, 8, 0);
    header.set_masters(1);
    header.set_master_length(sizeof master);
    header.set_rows(2);
    header.set_row_length(sizeof(BankRow));
    VDXRequest* request = VDXInitNewReq(&header);
    ASSERT_NE(request, nullptr);
    // The header only announces counts and lengths; the bytes follow in that order, the master
    // first and then the rows as one block.
    ASSERT_EQ(VDXAppendData2Req(request, &master, sizeof master), request);
    ASSERT_EQ(VDXAppendData2Req(request, rows, sizeof rows), request);
    ASSERT_EQ(VDXAsyncReq(request), 0);
    EXPECT_EQ(request->header.completion(), 1);
    // Copied out because the checks below still need the id after the request is destroyed.
    int32_t id = request->header.new_id();
    EXPECT_EQ(id, 1);
    auto stored = static_cast<const Bank*>(VDXGetMasterPtr(request));
    EXPECT_EQ(stored->id, id);
    EXPECT_EQ(stored->revision, 1);
    EXPECT_EQ(VDXDestroyReq(request), 0);

    BankRow second;
    ASSERT_EQ(VDXGetNthDetail(BankRow::tag, id, 2, &second, sizeof second), 0);
    EXPECT_EQ(second.master, id) << "the server writes the master id";
    // The unary plus makes a temporary value, so the macro does not bind a reference to the
    // record's field.
    EXPECT_EQ(+second.number, 2) << "and numbers the rows from 1";
    EXPECT_EQ(text_of(second.text, 7), "seconda");

    auto read = db::read_card<Bank, BankRow>(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(text_of(read.card->master.description, 14), "Banca di Prova");
    ASSERT_EQ(read.card->rows.size(), 2u);
    EXPECT_EQ(read.card->rows[0].number, 1);
}

TEST_F(Requests, AnUpdateReplacesEveryRowAndAReadByKeyFindsTheMaster)
{
    BankCard first = card("B00001", {row("a"), row("b"), row("c")});
    int32_t id = db::add_card(first);
    ASSERT_GT(id, 0);
    EXPECT_EQ(first.master.id, id) << "the card comes back as stored";

    // One row against the three stored ones. If the update merged rows instead of replacing them,
    // the count would stay at three and row 2 would still be found.
    BankCard changed = card("B00001", {row("z")});
    set_text(changed.master.description, sizeof changed.master.description, "Nuova");
    ASSERT_EQ(db::update_card(changed, id), 0);
    EXPECT_EQ(+changed.master.revision, 2);
    EXPECT_EQ(count(BankRow::tag), 1);
    BankRow gone;
    EXPECT_EQ(VDXGetNthDetail(BankRow::tag, id, 2, &gone, sizeof gone), db::no_record);

    SimpleHeader header;
    VDXFillSimpleHeader(&header, Bank::tag, 3, 0);
    header.set_key_number(2);
    VDXRequest* request = VDXInitNewReq(&header);
    // Request 3 reads by key, and key 2 is built on the description. The text is sent in capitals
    // while the card holds "Nuova", so the lookup must ignore case.
    ASSERT_NE(VDXAppendRAWData2Req(request, "NUOVA", 5), nullptr);
    ASSERT_EQ(VDXProcessReq(request), 0);
    EXPECT_EQ(request->header.new_id(), id);
    EXPECT_EQ(text_of(static_cast<const Bank*>(VDXGetMasterPtr(request))->code, 6), "B00001");
    (void)VDXDestroyReq(request);
}

TEST_F(Requests, TheGeneralTestsComeInTheirOrderAndACheckWritesNothing)
{
    add_vat("22");
    ASSERT_GT(added(card("B00001")), 0);
    uint32_t before = listed(Bank::tag).first;

    struct Case
    {
        const char* what;
        BankCard card;
        Result expected;
    };
    // The table now holds one bank, "B00001", and one VAT code, "22". The first case breaks two
    // rules at once, a used code and the unknown "99", so its expected result pins down which test
    // is made first.
    Case cases[] = {
        {"a duplicate comes before a missing code", card("B00001", {}, "99"), msg::duplicate_code},
        {"a blank code", card(""), msg::blank_code},
        {"a code field naming no table record", card("B00002", {}, "99"), msg::table_code_not_found},
        {"a code field naming a record", card("B00002", {}, "22"), 0},
        {"a blank code field", card("B00002"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::check_card(c.card, db::CheckFor::new_card), c.expected) << c.what;
        // The general tests must answer the same when the last argument is false as when it is
        // left at its default; only what a rule sees depends on it.
        EXPECT_EQ(db::check_card(c.card, db::CheckFor::new_card, 0, false), c.expected) << c.what;
    }
    // A new card sent with the id of the record it duplicates is still new.
    for (uint16_t code : {6, 0x8006}) {
        Bank copy = bank("B00001");
        SimpleHeader header;
        // The last argument is a record id, here that of the stored "B00001". 0x8006 is 6 with the
        // top bit set, and in both forms the id must not make the server take the card for an
        // update of that record.
        VDXFillSimpleHeader(&header, Bank::tag, code, 1);
        header.set_masters(1);
        header.set_master_length(sizeof copy);
        VDXRequest* request = VDXAppendData2Req(VDXInitNewReq(&header), &copy, sizeof copy);
        EXPECT_EQ(VDXProcessReq(request), msg::duplicate_code) << code;
        (void)VDXDestroyReq(request);
    }
    BankCard refused = card("B00002", {}, "99");
    EXPECT_EQ(db::add_card(refused), msg::table_code_not_found);
    EXPECT_EQ(count(Bank::tag), 1);
    // The word was read before ten check_card calls, two check requests and one refused add. An
    // increase of exactly one proves that the checks left the archive untouched.
    EXPECT_EQ(listed(Bank::tag).first, before + 1) << "only the refused add's rollback moved it";
    EXPECT_EQ(added(card("B00002")), 2) << "neither the checks nor the refusal used an id";
}

TEST_F(Requests, AStoredCardKeepsAnUnchangedBadCodeButNotAChangedCodeOfARecordInUse)
{
    add_vat("22");
    BankCard stored = card("B00001", {}, "22");
    int32_t id = db::add_card(stored);
    // From here the stored card's "22" names nothing. The update below may pass only because that
    // field is the same as in the stored record; a new card with this code would be refused.
    ASSERT_EQ(VDXKillArchFromRecID(VatCode::tag, 1), 0); // the named code goes behind the server's back

    BankCard edited = stored;
    set_text(edited.master.description, sizeof edited.master.description, "Altra");
    EXPECT_EQ(db::check_card(edited, db::CheckFor::stored_card, id), 0) << "an unchanged code field passes";
    EXPECT_EQ(db::update_card(edited, id), 0);

    // A bank named by another bank's code field.
    db::ArchiveDesc banks = test_archives()[0];
    // The link now covers six bytes, enough for a whole bank code. Writing "B00001" into the
    // second bank's tail therefore puts the first bank in use.
    banks.links = {{196, 6, Bank::tag}};
    EXPECT_EQ(db::Server::instance().describe(std::move(banks)), 0);
    BankCard naming = card("B00002");
    std::memcpy(naming.master.tail, "B00001", 6);
    ASSERT_GT(db::add_card(naming), 0);

    BankCard renamed = edited;
    // Only the code changes here. The "22" in tail names no bank under the new link either, but it
    // is unchanged and so does not decide the result.
    set_text(renamed.master.code, 6, "B00009");
    EXPECT_EQ(db::check_card(renamed, db::CheckFor::stored_card, id), msg::fixed_while_in_use);
    EXPECT_EQ(db::update_card(renamed, id), msg::fixed_while_in_use);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00001", 6), 1);
}

TEST_F(Requests, WhatARuleDerivesGoesWithTheRequestAndTheCheckLevelReachesIt)
{
    auto owned = std::make_unique<DerivingRule>();
    // Ownership moves into the rule table, so this plain pointer is valid only while the rule
    // stays registered, which lasts until TearDown.
    DerivingRule* rule = owned.get();
    db::Server::instance().rules().add(Bank::tag, std::move(owned));

    ASSERT_GT(added(card("B00001")), 0);
    EXPECT_EQ(count(VatCode::tag), 1) << "the derived record is stored with the card";

    BankCard refused = card("B00002");
    set_text(refused.master.description, sizeof refused.master.description, "RIFIUTA");
    // Read after the first add, so a later difference can come only from the refused one.
    uint32_t before = listed(VatCode::tag).first;
    EXPECT_EQ(db::add_card(refused), -2999);
    EXPECT_EQ(count(Bank::tag), 1);
    EXPECT_EQ(count(VatCode::tag), 1) << "the derived write rolled back with the request";
    EXPECT_NE(listed(VatCode::tag).first, before) << "a rollback moves the change word";
    EXPECT_EQ(listed(VatCode::tag).second, 1);

    BankCard forbidden = card("B00003");
    set_text(forbidden.master.description, sizeof forbidden.master.description, "VIETATA");
    // Cleared so that the counts cover just the two check_card calls below: the one with false
    // must land in slot 0, the one with true in slot 1.
    rule->checked[0] = rule->checked[1] = 0;
    EXPECT_EQ(db::check_card(forbidden, db::CheckFor::new_card, 0, false), -2998);
    EXPECT_EQ(db::check_card(forbidden, db::CheckFor::new_card, 0, true), -2998);
    EXPECT_EQ(rule->checked[0], 1);
    EXPECT_EQ(rule->checked[1], 1);
}

TEST_F(Requests, TheListOfArchivesKeepsCountsAndChangeWordsAndTheKeyCountLeavesOutLinkGaps)
{
    int32_t id = added(card("B00001"));
    BankCard with_abi = card("B00002");
    set_text(with_abi.master.abi, 6, "03069");
    ASSERT_GT(db::add_card(with_abi), 0);
    // The word is kept from before the transaction to compare with the one after the rollback: the
    // count has to return to 2, but the word must not return to its old value.
    auto [word, records] = listed(Bank::tag);
    EXPECT_EQ(records, 2);

    ASSERT_EQ(VDXBeginTransaction(), 0);
    ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, id), 0);
    EXPECT_EQ(listed(Bank::tag).second, 1);
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    EXPECT_EQ(listed(Bank::tag).second, 2) << "counts are kept through a rollback";
    EXPECT_NE(listed(Bank::tag).first, word);

    // Both banks have a code, so key 1 lists two. Key 3 is on the ABI code, which only the second
    // bank has, and a number with no key behind it is an error instead of a count of zero.
    EXPECT_EQ(db::count_entries(Bank::tag, 1), 2);
    EXPECT_EQ(db::count_entries(Bank::tag, 3), 1) << "a blank ABI code is not listed";
    EXPECT_EQ(db::count_entries(Bank::tag, 9), db::bad_argument);
}

TEST_F(Requests, MalformedRequestsAreRefusedAndChangeNothing)
{
    Bank master = bank("B00001");
    // Sends an add request whose header announces one shape while appended says how many bytes are
    // really sent, so header and data can be made to disagree. The status is returned for
    // comparison.
    auto status_of = [&](int16_t masters, int32_t length, int16_t rows, int32_t row_length,
                         int32_t appended) {
        SimpleHeader header;
        VDXFillSimpleHeader(&header, Bank::tag, 8, 0);
        header.set_masters(masters);
        header.set_master_length(length);
        header.set_rows(rows);
        header.set_row_length(row_length);
        VDXRequest* request = VDXInitNewReq(&header);
        EXPECT_EQ(VDXAppendData2Req(request, &master, appended), request);
        Result status = VDXProcessReq(request);
        // Destroying a request gives back the status it ended with, so a failed one does not
        // answer 0 here.
        EXPECT_EQ(VDXDestroyReq(request), status);
        return status;
    };
    EXPECT_EQ(status_of(0, sizeof master, 0, 0, sizeof master), db::bad_argument) << "no master";
    EXPECT_EQ(status_of(1, sizeof master, 1, 16, sizeof master), db::bad_argument) << "a row not sent";
    EXPECT_EQ(status_of(1, 300, 0, 0, sizeof master), db::bad_argument) << "a master shorter than said";
    EXPECT_EQ(count(Bank::tag), 0);

    SimpleHeader header;
    VDXFillSimpleHeader(&header, Bank::tag, 77, 0);
    VDXRequest* request = VDXInitNewReq(&header);
    // A refused append returns null but leaves the request usable: it is still processed and
    // destroyed below.
    EXPECT_EQ(VDXAppendData2Req(request, &master, -1), nullptr);
    EXPECT_EQ(VDXAppendData2Req(nullptr, &master, 4), nullptr);
    EXPECT_EQ(VDXProcessReq(request), db::bad_argument) << "an unknown code";
    (void)VDXDestroyReq(request);

    // Three entries of 84 bytes make 252, so the values 0 to 251 are all different and any shifted
    // or swapped byte shows in the comparison.
    unsigned char entries[3 * 84];
    for (size_t i = 0; i < sizeof entries; ++i)
        entries[i] = static_cast<unsigned char>(i);
    VDXFillSimpleHeader(&header, Bank::tag, 25, 0);
    header.set_entries(3);
    request = VDXInitNewReq(&header);
    ASSERT_NE(VDXAppendRAWData2Req(request, entries, sizeof entries), nullptr);
    ASSERT_EQ(VDXProcessReq(request), 0);
    EXPECT_EQ(std::memcmp(VDXGetRAWDataPtr(request), entries, sizeof entries), 0);
    (void)VDXDestroyReq(request);
}

TEST_F(Requests, ADeleteMarksACardInUseAndOtherwiseTakesItsRows)
{
    db::ArchiveDesc banks = test_archives()[0];
    banks.links = {{196, 6, Bank::tag}};
    EXPECT_EQ(db::Server::instance().describe(std::move(banks)), 0);
    int32_t named = added(card("B00001", {row("a")}));
    BankCard naming = card("B00002", {row("b"), row("c")});
    std::memcpy(naming.master.tail, "B00001", 6);
    int32_t other = db::add_card(naming);

    // 3 means the card is named by another and would only be marked; 0 means it can really be
    // removed. VDXDeleteArc returns 0 in both cases, so the caller has to look at the record or
    // ask first.
    EXPECT_EQ(VDXAskDelete(Bank::tag, named), 3);
    ASSERT_EQ(VDXDeleteArc(Bank::tag, named), 0);
    auto marked = db::find_by_id<Bank>(named);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->flags & 0x4000, 0x4000) << "in use: only marked";

    EXPECT_EQ(VDXAskDelete(Bank::tag, other), 0);
    ASSERT_EQ(VDXDeleteArc(Bank::tag, other), 0);
    EXPECT_FALSE(db::find_by_id<Bank>(other));
    // Three rows were stored: "a" under the marked card, "b" and "c" under the deleted one. Only
    // "a" is left.
    EXPECT_EQ(count(BankRow::tag), 1) << "its rows went with it";
    EXPECT_EQ(VDXDeleteArc(db::status_tag, 1), msg::cannot_duplicate_or_delete);

    // The last warehouse stays; the one before it may go.
    db::ArchiveDesc warehouses{Tag("TBMA"), 60, true};
    // The key covers the two code bytes at offset 26, which is where VatCode keeps its code.
    warehouses.keys = {{{db::KeySegment{26, 2, db::SegmentKind::code}}, true}};
    EXPECT_EQ(db::Server::instance().describe(warehouses), 0);
    VatCode first, second; // any 60 bytes with a code at 26
    set_text(first.code, 2, "01");
    set_text(second.code, 2, "02");
    int32_t one = VDXPutRecordFromRecID(Tag("TBMA"), 0, &first, sizeof first);
    int32_t two = VDXPutRecordFromRecID(Tag("TBMA"), 0, &second, sizeof second);
    // The order matters: with two warehouses the first can go, which makes the second the last
    // one, and that is then refused both when asked and when deleted.
    EXPECT_EQ(VDXDeleteArc(Tag("TBMA"), one), 0);
    EXPECT_EQ(VDXAskDelete(Tag("TBMA"), two), msg::cannot_duplicate_or_delete);
    EXPECT_EQ(VDXDeleteArc(Tag("TBMA"), two), msg::cannot_duplicate_or_delete);
}

TEST_F(Requests, AnotherClientsLockRefusesTheUpdateButNotTheChecks)
{
    int32_t id = added(card("B00001"));
    // Locks belong to a client, so a second thread logs in as another one. It does not log out,
    // and the lock is still held after the thread has finished.
    auto locker = std::async(std::launch::async, [&] {
        EXPECT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        return VDXLock(Bank::tag, id);
    });
    // Waiting here makes sure the lock is in place before the update is tried.
    ASSERT_EQ(locker.get(), 0);
    BankCard edited = card("B00001");
    EXPECT_EQ(db::check_card(edited, db::CheckFor::stored_card, id), 0);
    EXPECT_EQ(db::update_card(edited, id), msg::record_in_use);
    EXPECT_EQ(VDXDeleteArc(Bank::tag, id), msg::record_in_use);
}

TEST_F(Requests, NotesWrittenBeforeTheAddGoToTheCardItAddsAndSurviveARefusedAdd)
{
    DDSBuffer notes{};
    ASSERT_EQ(DDSInit(&notes), 0);
    std::string text = "Telefonare al direttore";
    ASSERT_GE(DDSAppendData(&notes, text.data(), static_cast<int32_t>(text.size())), 0);
    // With record id 0 the notes hang on the code "B00001" alone, before any such card exists.
    EXPECT_EQ(VDXWrite_Notes(Bank::tag, 0, "B00001", 6, 0, 0, &notes), 1);

    BankCard refused = card("B00001", {}, "99");
    // A refused add must neither use up the waiting notes nor drop them; the next add with the
    // same code still has to find them.
    EXPECT_EQ(db::add_card(refused), msg::table_code_not_found);
    BankCard accepted = card("B00001");
    int32_t id = db::add_card(accepted);
    ASSERT_GT(id, 0);
    // The 0x8000 flag marks a card that has notes. It is visible here because add_card writes the
    // stored master back into its argument.
    EXPECT_EQ(accepted.master.flags & 0x8000, 0x8000);
    // Emptied first, as the buffer still holds the text that was written. The read then returns
    // the length of the notes, 23 for this text.
    ASSERT_EQ(DDSClear(&notes), 0);
    EXPECT_EQ(VDXRead_Notes2(Bank::tag, "B00001", 6, &notes), static_cast<Result>(text.size()));

    BankCard next = card("B00002");
    ASSERT_GT(db::add_card(next), 0);
    EXPECT_EQ(next.master.flags & 0x8000, 0) << "the notes went to one card only";
    DDSFree(&notes);
}

// Derives a VAT code from each bank and takes it away with the bank; refuses
// to delete a bank whose description says so.
class DeletingRule : public DerivingRule
{
public:
    // Looks up the VAT code through key 1 with the same four bytes that added() derived, so the
    // two must change together. The refusal again comes after the removal, so -2997 is only
    // harmless if the server puts the VAT record back.
    Result deleted(db::RuleStore& store, const db::Card& card) override
    {
        db::Bytes vat;
        int32_t id = 0;
        auto code = std::span(
            reinterpret_cast<const unsigned char*>(card.master.data()) + offsetof(Bank, code) + 2, 4);
        TRY(store.find(VatCode::tag, 1, code, vat, &id));
        TRY(store.remove(VatCode::tag, id));
        return card.master.find("TIENI") != db::Bytes::npos ? -2997 : 0;
    }
};

TEST_F(Requests, ADeleteUndoesWhatTheRuleDerivedOrNothingAtAll)
{
    db::Server::instance().rules().add(Bank::tag, std::make_unique<DeletingRule>());
    int32_t gone = added(card("B00001", {row("a")}));
    BankCard kept_card = card("B00002");
    set_text(kept_card.master.description, sizeof kept_card.master.description, "TIENI");
    int32_t kept = db::add_card(kept_card);
    ASSERT_EQ(count(VatCode::tag), 2);

    ASSERT_EQ(VDXDeleteArc(Bank::tag, gone), 0);
    EXPECT_EQ(count(VatCode::tag), 1);
    EXPECT_EQ(VDXDeleteArc(Bank::tag, kept), -2997);
    // The rule had already removed "0002" when it refused, so a count of 0 here would mean that
    // its removal was kept.
    EXPECT_EQ(count(VatCode::tag), 1) << "the refused delete kept what it derived";
    EXPECT_TRUE(db::find_by_id<Bank>(kept));
}

// Inside a transaction a refused request takes back its keys, its records and
// what its rule derived, before and after it first needed a savepoint (the
// delete's removal of a record), and the transaction goes on.
TEST_F(Requests, InATransactionARefusedRequestTakesBackAllItWroteAndTheRestCommits)
{
    db::Server::instance().rules().add(Bank::tag, std::make_unique<DeletingRule>());
    // Takes the card by value and returns the changed copy, so it can wrap a temporary.
    auto with = [](BankCard c, std::string_view description, std::string_view abi) {
        set_text(c.master.description, sizeof c.master.description, description);
        set_text(c.master.abi, sizeof c.master.abi, abi);
        return c;
    };
    ASSERT_EQ(VDXBeginTransaction(), 0);
    BankCard kept_card = with(card("B00001", {row("uno"), row("due")}), "TIENI", "03069");
    int32_t kept = db::add_card(kept_card);
    ASSERT_GT(kept, 0);
    // The rule refuses this add after deriving "0002". By then the bank, its row and its keys may
    // be written, and all of it must go without ending the open transaction.
    BankCard refused = with(card("B00002", {row("tre")}), "RIFIUTA", "01005");
    EXPECT_EQ(db::add_card(refused), -2999);
    EXPECT_EQ(VDXDeleteArc(Bank::tag, kept), -2997);

    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "RIFIUTA", 7), 0);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 3, "01005", 5), 0);
    // The two VAT lookups cover both directions: "0002" was written by the refused add and must be
    // gone, "0001" was removed by the refused delete and must be back.
    EXPECT_EQ(VDXKeyExists(VatCode::tag, 1, "0002", 4), 0);
    EXPECT_EQ(VDXKeyExists(VatCode::tag, 1, "0001", 4), 1);
    EXPECT_EQ(count(BankRow::tag), 2);
    // Uses the refused card's code again. A leftover key for "B00002" would make this a duplicate.
    ASSERT_GT(added(with(card("B00002", {row("tre")}), "ALTRA", "02008")), 0)
        << "no key of the refused card is left";
    ASSERT_EQ(VDXCommitTransaction(), 0);

    // Unloading and loading again makes the checks below read what the commit stored, not what was
    // in memory. The rows add up to two from the kept card and one from the card added last.
    db::Server::instance().unload();
    load();
    EXPECT_EQ(count(Bank::tag), 2);
    EXPECT_EQ(count(BankRow::tag), 3);
    EXPECT_EQ(count(VatCode::tag), 2);
    BankRow second;
    ASSERT_EQ(VDXGetNthDetail(BankRow::tag, kept, 2, &second, sizeof second), 0);
    EXPECT_EQ(text_of(second.text, 3), "due");
    Bank read;
    // Key 3 runs in ABI order, so "02008" (ALTRA) comes before "03069" (TIENI) although it was
    // added later. A leftover "01005" from the refused card would come first.
    int32_t walk = VDXScanOpen(Bank::tag, 3);
    ASSERT_EQ(VDXScanNext(Bank::tag, walk, &read, sizeof read), 0);
    EXPECT_EQ(text_of(read.description, 5), "ALTRA") << "the covering key lists what was kept";
    ASSERT_EQ(VDXScanNext(Bank::tag, walk, &read, sizeof read), 0);
    EXPECT_EQ(text_of(read.description, 5), "TIENI");
    EXPECT_EQ(VDXScanNext(Bank::tag, walk, &read, sizeof read), db::end_of_scan);
    EXPECT_EQ(VDXScanClose(walk), 0);
}

TEST_F(Requests, ASingleRecordIsWrittenByIdWithTheChecksOfWhatChanged)
{
    add_vat("22");
    int32_t id = added(card("B00001", {row("a")}));
    // Request 4 rewrites one master by id. The header and the bytes sent agree for both values of
    // rows, so a refusal with rows = 1 is about the row itself and not about missing data.
    auto send = [&](Bank master, int16_t rows) {
        SimpleHeader header;
        VDXFillSimpleHeader(&header, Bank::tag, 4, id);
        header.set_masters(1);
        header.set_master_length(sizeof master);
        header.set_rows(rows);
        header.set_row_length(rows ? sizeof(BankRow) : 0);
        VDXRequest* request = VDXInitNewReq(&header);
        EXPECT_NE(VDXAppendData2Req(request, &master, sizeof master), nullptr);
        BankRow extra;
        if (rows) {
            EXPECT_NE(VDXAppendData2Req(request, &extra, sizeof extra), nullptr);
        }
        Result status = VDXProcessReq(request);
        // Stays zeroed when the request fails; the master is copied out only on success, and
        // before the request is destroyed.
        Bank answered{};
        if (status == 0)
            std::memcpy(&answered, VDXGetMasterPtr(request), sizeof answered);
        (void)VDXDestroyReq(request);
        return std::pair{status, answered};
    };
    Bank master = bank("B00001", "Nuova");
    // The stored card has a different code field, so this counts as a change and is checked. Since
    // the write is refused, the next one produces revision 2, not 3.
    std::memcpy(master.tail, "99  ", 4);
    EXPECT_EQ(send(master, 0).first, msg::table_code_not_found);
    std::memcpy(master.tail, "22  ", 4);
    auto [status, answered] = send(master, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(+answered.revision, 2) << "the answer is the record as stored";
    EXPECT_EQ(count(BankRow::tag), 1) << "its rows stay";
    EXPECT_EQ(send(master, 1).first, db::bad_argument) << "a single record carries no rows";
}

TEST_F(Requests, AnotherThreadAsksAboutTheCommittedStateWhileATransactionIsOpen)
{
    db::ArchiveDesc banks = test_archives()[0];
    banks.links = {{196, 6, Bank::tag}};
    EXPECT_EQ(db::Server::instance().describe(std::move(banks)), 0);
    int32_t named = added(card("B00001"));
    // Asks from a separate thread with its own login and waits for the answer. The transaction of
    // this thread stays open meanwhile, so a question that waited for it to end would hang the
    // test.
    auto ask = [&] {
        return std::async(std::launch::async,
                          [&] {
                              EXPECT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
                              Result answer = VDXAskDelete(Bank::tag, named);
                              (void)VDXLogout();
                              return answer;
                          })
            .get();
    };
    ASSERT_EQ(VDXBeginTransaction(), 0);
    BankCard naming = card("B00002");
    std::memcpy(naming.master.tail, "B00001", 6);
    ASSERT_GT(db::add_card(naming), 0);
    // The same question gets 0 before the commit and 3 after it: the uncommitted link is seen only
    // by the client that wrote it.
    EXPECT_EQ(ask(), 0) << "the naming card is not committed yet";
    ASSERT_EQ(VDXCommitTransaction(), 0);
    EXPECT_EQ(ask(), 3);
}

// Variant 1 of a bank carries its code where the description would be.
class VariantRule : public db::Rule
{
public:
    Result as_read(db::RuleStore&, db::Card& card) override
    {
        card.variant = 1;
        // The code has to be copied before it is blanked. Both steps replace six bytes with six,
        // so the record keeps its length and later offsets stay valid.
        card.master.replace(offsetof(Bank, description), 6, card.master, offsetof(Bank, code), 6);
        card.master.replace(offsetof(Bank, code), 6, 6, ' ');
        return 0;
    }
    Result to_stored(db::RuleStore&, db::Card& card) override
    {
        // Variant 0 is already the stored form and must pass untouched; moving bytes in it would
        // overwrite a real code with the start of the description.
        if (card.variant != 1)
            return 0;
        card.master.replace(offsetof(Bank, code), 6, card.master, offsetof(Bank, description), 6);
        card.master.replace(offsetof(Bank, description), 6, 6, ' ');
        return 0;
    }
};

TEST_F(Requests, ACardSentInAVariantOfItsOwnIsCheckedAndStoredInTheStoredForm)
{
    db::Server::instance().rules().add(Bank::tag, std::make_unique<VariantRule>());
    // The code is blank and the description carries "B00001", so the same bytes are an invalid
    // card as variant 0 and a valid one as variant 1.
    BankCard sent{bank("", "B00001")};
    EXPECT_EQ(db::check_card(sent, db::CheckFor::new_card), msg::blank_code) << "variant 0 is taken as it is";
    sent.variant = 1;
    EXPECT_EQ(db::check_card(sent, db::CheckFor::new_card), 0);
    int32_t id = db::add_card(sent);
    ASSERT_GT(id, 0);
    EXPECT_EQ(text_of(sent.master.code, 6), "      ") << "a card of another variant is not overwritten";
    // The code is found under key 1, so the keys are built after the rule has turned the card into
    // its stored form.
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00001", 6), id);
    auto read = db::read_card<Bank, BankRow>(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.card->variant, 1) << "a full read answers the variant";
    EXPECT_EQ(text_of(read.card->master.description, 6), "B00001");
}

TEST_F(Requests, ClearingASetCarryForwardFlagRunsWhatTheRulesRegisteredForIt)
{
    int runs = 0;
    // Each run stores a VAT code of its own, "CF1" for the first, so both the counter and the
    // table show how often it ran.
    auto derive_vat = [&](db::RuleStore& store) {
        ++runs;
        VatCode vat;
        set_text(vat.code, sizeof vat.code, "CF" + std::to_string(runs));
        db::Bytes record(reinterpret_cast<const char*>(&vat), sizeof vat);
        return store.write(VatCode::tag, 0, record);
    };
    // What is registered for flag 2 is copied, not just pointed to, because registering derive_vat
    // replaces that entry. It is put back at the end.
    const auto* registered = db::Server::instance().rules().flag_cleared(2);
    db::RuleTable::FlagCleared accounts_work = registered ? *registered : nullptr;
    db::Server::instance().rules().on_flag_cleared(2, derive_vat);
    db::Server::instance().rules().on_flag_cleared(1, derive_vat);
    EXPECT_EQ(VDXClearCommonFlag(2), 0);
    EXPECT_EQ(runs, 0) << "a flag that was not set";
    // derive_vat is registered for flag 1 as well, so a count of 0 shows that the server never
    // calls it for that flag, not that nothing was there to call.
    ASSERT_EQ(VDXSetCommonFlag(1), 0);
    EXPECT_EQ(VDXClearCommonFlag(1), 0);
    EXPECT_EQ(runs, 0) << "only 2 and 8 do anything";
    ASSERT_EQ(VDXSetCommonFlag(2), 0);
    EXPECT_EQ(VDXClearCommonFlag(2), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(count(VatCode::tag), 1);
    // TearDown removes only the bank rule, so these two entries must be reset here. derive_vat
    // holds a reference to runs, which ends with this test.
    db::Server::instance().rules().on_flag_cleared(1, nullptr);
    db::Server::instance().rules().on_flag_cleared(2, accounts_work);
}

} // namespace
} // namespace velto::testing
