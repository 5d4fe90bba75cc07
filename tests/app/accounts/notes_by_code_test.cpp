// Cards whose records' notes are keyed by the code: notes saved with a record
// are found again when the record is shown anew, on a page of the record.

#include "accounts_fixture.h"
#include "app/cards/card_notes.h"
#include "app/shell/lookups.h"

namespace velto::testing {
namespace {

class NotesByCodeTest : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        if (HasFatalFailure())
            return;
        open_with({Bank::archive, CompanyBank::archive, Payee::archive, CustomerSupplier::archive}, [] {
            register_cards_of({Bank::tag, CompanyBank::tag, Payee::tag});
        });
    }

    // A record typed and saved with notes, then shown again: the notes the server gives back.
    template <class Record>
    std::string notes_shown_again(std::string_view code, void (*fill)(Record&))
    {
        auto& view = open_view<TypedPageView<Record>>(Record::tag);
        start_new_record(*desc, view);
        view.page.code.assign_cut(code);
        fill(view.page);
        view.changed = true;
        desc->notes = "Referente: Rossi";
        desc->set(ADF_NOTES_CHANGED);
        save_card(*desc, view);

        db::Found<Record> saved = find_by_code(Record::by_code, code);
        EXPECT_TRUE(saved) << "the record was not saved";
        if (!saved)
            return {};
        start_new_record(*desc, view);
        desc->notes.clear();
        show_stored_record(*desc, view, saved->header.id);
        read_card_notes(*desc, view);
        return desc->notes;
    }
};

TEST_F(NotesByCodeTest, ABanksNotesComeBack)
{
    std::string notes = notes_shown_again<Bank>("B00001", [](Bank& bank) {
        bank.description.assign_cut("Banca di Prova");
        bank.iban_country.assign_cut("IT");
    });
    EXPECT_EQ(notes, "Referente: Rossi");
}

TEST_F(NotesByCodeTest, APayeesNotesComeBack)
{
    std::string notes =
        notes_shown_again<Payee>("P00001", [](Payee& payee) { payee.name.assign_cut("Rossi Mario"); });
    EXPECT_EQ(notes, "Referente: Rossi");
}

} // namespace
} // namespace velto::testing
