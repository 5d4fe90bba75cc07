/*
 * Plays several clients against one server: how they are listed, sent messages and removed, and
 * how users' passwords are stored and checked. A second client is a second thread with its own
 * login, and promises hold it at a known point while the first one acts. The password tests write
 * a User by a full put, a short put or a card request, then read it back to see that the typed
 * text is gone, and authenticate to see that it still works.
 */
#include "archive_fixture.h"
#include "business/passwords.h"
#include "records/user.h"

#include <future>

namespace velto::testing {
namespace {

class Clients : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<User>()), 0);
    }
    // Request 18's message for this client, or empty.
    static std::string message()
    {
        // The reply has the text's length in two bytes at offset 32, and the text after 34 bytes
        // and 14 for each entry: with two entries it starts at byte 62. It is copied out before
        // the request is destroyed.
        SimpleHeader header;
        VDXFillSimpleHeader(&header, Tag(), 18, 0);
        VDXRequest* request = VDXInitNewReq(&header);
        EXPECT_EQ(VDXProcessReq(request), 0);
        auto raw = static_cast<const char*>(VDXGetRAWDataPtr(request));
        int16_t length = 0;
        std::memcpy(&length, raw + 32, 2);
        std::string text(raw + 34 + 14 * request->header.entries(), static_cast<size_t>(length));
        (void)VDXDestroyReq(request);
        return text;
    }
    static int32_t add_user(std::string_view name, std::string_view password)
    {
        User user;
        user.name.assign_cut(name);
        user.password.assign_cut(password);
        return VDXPutRecordFromRecID(User::tag, 0, &user, sizeof user);
    }
};

TEST_F(Clients, ClientsAreListedByPositionAndIdAndMessagesReachOnlyTheirClient)
{
    int32_t me = 0;
    ASSERT_EQ(VDXClientDataFromNum(nullptr, 1, 0), db::bad_argument);
    db::ClientData data;
    // With 0 as the last argument the number is a position counted from 1; with 1 it is a client
    // id.
    ASSERT_EQ(VDXClientDataFromNum(&data, 1, 0), 0);
    me = data.id;
    int32_t user = add_user("ROSSI", "");
    ASSERT_EQ(VDXClientSetUserID(user), 0);
    ASSERT_EQ(VDXDeclareClientState(Tag("STAM")), 0);

    // The other client logs in at once but asks for its messages after go is set, when both have
    // been sent.
    std::promise<void> go;
    auto other = std::async(std::launch::async, [&] {
        int32_t id = 0;
        EXPECT_GT(VDXInternalLogin(0, 0, 0, &id), 0);
        go.get_future().wait();
        std::string first = message(), second = message();
        return std::tuple{id, first, second};
    });
    // Until the other thread has logged in there is no client at position 2 to look up.
    while (VDXClientNum() < 2)
        std::this_thread::yield();
    ASSERT_EQ(VDXClientDataFromNum(&data, me, 1), 0);
    EXPECT_STREQ(data.name, "ROSSI");
    EXPECT_EQ(data.state & (db::client_connected | db::client_busy), db::client_connected | db::client_busy);
    ASSERT_EQ(VDXClientDataFromNum(&data, 2, 0), 0);
    int32_t other_id = data.id;
    EXPECT_NE(other_id, me);
    EXPECT_EQ(VDXClientDataFromNum(&data, 3, 0), db::no_record);

    ASSERT_EQ(VDXSendMessage("Chiudere il programma", other_id), 0);
    // -1 addresses all clients, the sender too, which finds this message for itself below.
    ASSERT_EQ(VDXSendMessage("Per tutti", -1), 0);
    go.set_value();
    auto [id, first, second] = other.get();
    EXPECT_EQ(id, other_id);
    EXPECT_EQ(first, "Chiudere il programma") << "one at a time";
    EXPECT_EQ(second, "Per tutti");
    EXPECT_EQ(message(), "Per tutti");
    EXPECT_EQ(message(), "");

    // The other thread has ended, but its client stays listed until it is removed.
    ASSERT_EQ(VDXRemoveClient(other_id), 0);
    EXPECT_EQ(VDXClientNum(), 1);
    EXPECT_EQ(VDXRemoveClient(other_id), db::no_record);
}

TEST_F(Clients, ARemovedClientsTransactionIsRolledBackAndItsLocksFreed)
{
    // Two signals fix the order: inside is set once the other client has its transaction and lock,
    // and removed lets it try to commit after it has been taken off the list.
    std::promise<int32_t> inside;
    std::promise<void> removed;
    auto other = std::async(std::launch::async, [&] {
        int32_t id = 0;
        EXPECT_GT(VDXInternalLogin(0, 0, 0, &id), 0);
        EXPECT_EQ(VDXBeginTransaction(), 0);
        Bank b = bank("B00001");
        EXPECT_GT(VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b), 0);
        EXPECT_EQ(VDXLock(Bank::tag, 1), 0);
        inside.set_value(id);
        removed.get_future().wait();
        return VDXCommitTransaction();
    });
    int32_t id = inside.get_future().get();
    db::ClientData data;
    ASSERT_EQ(VDXClientDataFromNum(&data, id, 1), 0);
    EXPECT_TRUE(data.state & db::client_in_transaction);
    ASSERT_EQ(VDXRemoveClient(id), 0);
    removed.set_value();
    // get() also waits for the late commit, so the count that follows would show a bank if that
    // commit had stored one.
    EXPECT_EQ(other.get(), db::bad_argument) << "its client is gone";
    EXPECT_EQ(count(Bank::tag), 0);
    EXPECT_EQ(VDXLock(Bank::tag, 1), 0) << "its lock went with it";
}

TEST_F(Clients, APasswordSentAsTypedIsStoredDerivedAndAuthenticatesTrimmed)
{
    int32_t id = add_user("Bianchi", "segreto");
    ASSERT_GT(id, 0);
    User stored;
    ASSERT_EQ(VDXGetRecordFromRecID(User::tag, id, &stored, sizeof stored), 0);
    EXPECT_TRUE(stored.header.flags.has(RecordHeader::Flags::password_enciphered));
    // Seven characters, the length of the password as typed.
    EXPECT_NE(stored.password.stored().substr(0, 7), "segreto");

    // Sent back as read, it is not enciphered twice.
    ASSERT_EQ(VDXPutRecordFromRecID(User::tag, id, &stored, sizeof stored), id);
    int32_t found = 0;
    // Spaces at the end of the name and the password do not count, as screen fields may send them.
    char name[40] = "Bianchi   ", password[40] = "segreto  ";
    EXPECT_EQ(VDXAuthenticateUser(name, password, &found), 0);
    EXPECT_EQ(found, id);
    char wrong[40] = "segreta";
    char nobody[40] = "Verdi";
    EXPECT_EQ(VDXAuthenticateUser(name, wrong, &found), db::bad_argument);
    // An unknown user gets the same answer as a wrong password.
    EXPECT_EQ(VDXAuthenticateUser(nobody, password, &found), db::bad_argument);
}

// A write that stops after the password still carries it as typed: it is
// never stored in the clear, by a Put or by a card.
TEST_F(Clients, APasswordInAShortWriteIsStoredDerivedToo)
{
    int32_t id = add_user("Rossi", "");
    ASSERT_GT(id, 0);
    // Ends the record right after the password, so the fields behind it are not sent at all.
    constexpr int32_t through_password = offsetof(User, password) + sizeof(User::password);
    auto stored_password = [&] {
        User stored;
        EXPECT_EQ(VDXGetRecordFromRecID(User::tag, id, &stored, sizeof stored), 0);
        return std::pair{std::string(stored.password.stored()),
                         stored.header.flags.has(RecordHeader::Flags::password_enciphered)};
    };
    User typed;
    typed.name.assign_cut("Rossi");
    typed.password.assign_cut("segreto");
    ASSERT_EQ(VDXPutRecordFromRecID(User::tag, id, &typed, through_password), id);
    auto [put, put_flag] = stored_password();
    // Looks through the whole stored form, not just its beginning.
    EXPECT_EQ(put.find("segreto"), std::string::npos) << "a short put";
    EXPECT_TRUE(put_flag);

    typed.password.assign_cut("nuova"); // typed again: the flag says so
    // With the flag on, the text would pass for a password already enciphered, like one sent back
    // as read.
    typed.header.flags.set(RecordHeader::Flags::password_enciphered, false);
    SimpleHeader header;
    VDXFillSimpleHeader(&header, User::tag, 10, id);
    header.set_masters(1);
    header.set_master_length(through_password);
    // The request is taken from what the append returns, and the length matches the master length
    // set in the header.
    VDXRequest* request = VDXAppendData2Req(VDXInitNewReq(&header), &typed, through_password);
    ASSERT_EQ(VDXProcessReq(request), 0);
    (void)VDXDestroyReq(request);
    auto [sent, sent_flag] = stored_password();
    EXPECT_EQ(sent.find("nuova"), std::string::npos) << "a short card";
    EXPECT_TRUE(sent_flag);
    char name[40] = "Rossi", password[40] = "nuova";
    int32_t found = 0;
    // The login shows that the whole new password was derived, and not a part cut off by the short
    // length.
    EXPECT_EQ(VDXAuthenticateUser(name, password, &found), 0);
}

TEST_F(Clients, ABlankPasswordStaysBlankAndTheShellsFormIsKeptAsSent)
{
    User hashed;
    hashed.name.assign_cut("Neri");
    // Derived here, before it is sent, as opposed to add_user, which sends the text as typed. The
    // server must tell the two apart.
    business::set_user_password(hashed, "segreto");
    int32_t neri = VDXPutRecordFromRecID(User::tag, 0, &hashed, sizeof hashed);
    ASSERT_GT(neri, 0);
    User stored;
    ASSERT_EQ(VDXGetRecordFromRecID(User::tag, neri, &stored, sizeof stored), 0);
    EXPECT_EQ(stored.password.stored(), hashed.password.stored()) << "not derived a second time";
    char neri_name[40] = "Neri", neri_password[40] = "segreto";
    int32_t found_neri = 0;
    EXPECT_EQ(VDXAuthenticateUser(neri_name, neri_password, &found_neri), 0);
    EXPECT_EQ(found_neri, neri);

    // A blank password is no password: it is not derived, and the user logs in by leaving the
    // field empty.
    int32_t id = add_user("ADMIN", "");
    ASSERT_GT(id, 0);
    char name[40] = "ADMIN", password[40] = "";
    int32_t found = 0;
    EXPECT_EQ(VDXAuthenticateUser(name, password, &found), 0);
    EXPECT_EQ(found, id);
}

// A password an earlier version stored with fewer rounds still logs its user
// in, and is stored at today's strength from then on.
TEST_F(Clients, APasswordOfTheOlderStrengthIsStoredAgainAtItsNextCorrectLogin)
{
    User older;
    older.name.assign_cut("Neri");
    business::set_user_password_of_older_strength(older, "segreto");
    int32_t neri = VDXPutRecordFromRecID(User::tag, 0, &older, sizeof older);
    ASSERT_GT(neri, 0);
    char name[40] = "Neri", wrong[40] = "segreta", right[40] = "segreto";
    int32_t found = 0;
    // A wrong password must leave the record alone. Storing it again at this point would replace
    // the user's password with the wrong one.
    EXPECT_LT(VDXAuthenticateUser(name, wrong, &found), 0);
    User stored;
    ASSERT_EQ(VDXGetRecordFromRecID(User::tag, neri, &stored, sizeof stored), 0);
    EXPECT_EQ(stored.password.stored(), older.password.stored());
    EXPECT_EQ(VDXAuthenticateUser(name, right, &found), 0);
    EXPECT_EQ(found, neri);
    // Read afresh, because the login itself rewrote the record and the copy in stored dates from
    // before it.
    ASSERT_EQ(VDXGetRecordFromRecID(User::tag, neri, &stored, sizeof stored), 0);
    EXPECT_EQ(business::check_user_password(stored, "segreto"), business::PasswordMatch::matches);
    EXPECT_TRUE(stored.header.flags.has(RecordHeader::Flags::password_enciphered));
    // The second login runs against the password as stored again, so it fails if the first one
    // spoiled it.
    EXPECT_EQ(VDXAuthenticateUser(name, right, &found), 0);
}

} // namespace
} // namespace velto::testing
