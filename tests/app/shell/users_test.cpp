/*
 * Checks who may enter an archive and what that user may then do. Rights are tested on users built
 * in memory; passwords and logins mostly on users stored in the archive. The boxes in prompts()
 * are replaced by lambdas that submit a form directly, so the real form logic runs without a
 * window. A first user without a password is taken at opening without being asked, so a test that
 * needs the login box gives him one, closes the archive and opens it again. The current user is
 * company_state().user, which several tests set by hand after open().
 */
#include "app/shell/users.h"
#include "business/passwords.h"
#include "damaged_record.h"
#include "database/vdx.h"
#include "platform/core/text.h"
#include "platform/files/buffer.h"
#include "platform/text/digest.h"
#include "resources/shell/messages.h"
#include "shell_fixture.h"

#include <algorithm>
#include <array>
#include <span>

namespace velto {
namespace {

using namespace velto::literals;

using testing::blank_record;

struct Granted
{
    Tag tag;
    uint16_t right;
};

// Tags and rights are two parallel arrays: slot i of one belongs to slot i of the other. They are
// copied out, filled and written back whole. Slots not filled stay zero, and a zero tag ends the
// list.
User user_with_rights(std::initializer_list<Granted> rights)
{
    User user = blank_record<User>();
    auto tags = get_member(user, &User::right_tags);
    auto words = get_member(user, &User::rights);
    size_t i = 0;
    for (const Granted& granted : rights) {
        tags[i] = static_cast<int32_t>(granted.tag.value);
        words[i++] = granted.right;
    }
    set_member(user, &User::right_tags, tags);
    set_member(user, &User::rights, words);
    return user;
}

// Several windows can share one archive, as 3 and 128 do, and so share its rights. A value that is
// no such window, like 300, is taken as a tag as it stands.
TEST(Rights, WindowsAreTheirArchivesAndOtherValuesAreTags)
{
    EXPECT_EQ(get_window_archive_tag(3), Tag("DBCF"));
    EXPECT_EQ(get_window_archive_tag(128), Tag("DBCF"));
    EXPECT_EQ(get_window_archive_tag(182), Tag("TBPU"));
    EXPECT_EQ(get_window_archive_tag(267), Tag("DBPP"));
    // The rights of an archive that joined later reach its windows too.
    EXPECT_EQ(get_window_archive_tag(244), Tag("DBCA"));
    EXPECT_EQ(get_window_archive_tag(234), Tag("DBDR"));
    EXPECT_EQ(get_window_archive_tag(300), Tag(uint32_t{300}));
}

// The answer is the stored word masked with the rights asked for: 0x2 with 0xF gives 0x2, with 0x4
// gives 0. A tag that is not listed gives -1, which has all bits set and so passes any test of a
// bit. Listing a tag with 0 is therefore the way to refuse it.
TEST(Rights, AnUnlistedTagGrantsEverythingAndTheListEndsAtItsFirstZero)
{
    User user = user_with_rights({{"DBCF", 0x2}, {"STPN", 0}, {Tag(), 0}, {"DBMG", 0x1}});
    EXPECT_EQ(get_user_right(user, Tag("DBCF"), 0xF), 0x2);
    EXPECT_EQ(get_user_right(user, Tag("DBCF"), 0x4), 0);
    EXPECT_EQ(get_user_right(user, Tag("STPN"), 1), 0);
    EXPECT_EQ(get_user_right(user, Tag("DBBA"), 1), -1);
    EXPECT_EQ(get_user_right(user, Tag("DBMG"), 1), -1) << "listed after the first zero tag";
    // The top bit makes the answer negative as a 16-bit number without making it -1, so a negative
    // answer does not by itself mean an unlisted tag.
    User negative = user_with_rights({{"DBCF", 0x8001}});
    EXPECT_EQ(get_user_right(negative, Tag("DBCF"), -1), static_cast<int16_t>(0x8001));
}

class Users : public testing::ShellTest
{
protected:
    // The message prompt is set after the base's SetUp, which resets the prompts. It captures this
    // object, and the base's TearDown resets the prompts again before the object goes.
    void SetUp() override
    {
        ShellTest::SetUp();
        prompts().show_message = [this](Result code) { shown.push_back(code); };
    }
    // The base is filled first so that the administrator stays record 1. The clerk's id is kept,
    // because tests look her up by it and expect it from a login.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        User clerk = blank_record<User>();
        clerk.name.assign_cut("Giulia");
        set_user_password(clerk, "primavera");
        clerk_id = add(clerk);
    }
    std::vector<Result> shown;
    int32_t clerk_id = 0;
};

// Only the refusal of STPN shows a message. Window 128 stands for DBCF, whose 0x2 is granted, so
// that check passes silently and returns the right itself.
TEST_F(Users, ARefusedRightShowsItsMessage)
{
    company_state().user = user_with_rights({{"DBCF", 0x2}, {"STPN", 0}});
    EXPECT_EQ(check_user_right(Tag("STPN"), 1), 0);
    EXPECT_EQ(check_archive_right(128, 0x2), 0x2);
    EXPECT_EQ(shown, std::vector<Result>{msg::right_missing});

    // Saving: a new card needs "add", a stored one "modify".
    shown.clear();
    // The word 0x2 holds neither of the rights that saving needs, so both calls are refused and
    // each shows a message. With 0x4 the stored card may be saved.
    EXPECT_EQ(check_card_save_right(3, true), 0);
    EXPECT_EQ(check_card_save_right(128, false), 0);
    EXPECT_EQ(shown.size(), 2u);
    company_state().user = user_with_rights({{"DBCF", 0x4}});
    EXPECT_EQ(check_card_save_right(128, false), 0x4);
}

// Two users with the same password must have different stored forms, so equal passwords cannot be
// spotted by comparing records. An empty entry matches only a user who has no password.
TEST_F(Users, APasswordIsKeptSaltedAndNeverAsTyped)
{
    User a = blank_record<User>(), b = blank_record<User>();
    set_user_password(a, "primavera");
    set_user_password(b, "primavera");
    EXPECT_EQ(a.password.stored().find("prima"), std::string_view::npos);
    EXPECT_NE(a.password.stored(), b.password.stored()) << "each user has a salt of his own";
    EXPECT_TRUE(a.header.flags.has(RecordHeader::Flags::password_enciphered));
    EXPECT_TRUE(user_password_matches(a, "primavera"));
    EXPECT_TRUE(user_password_matches(b, "primavera"));
    EXPECT_FALSE(user_password_matches(a, "primaver"));
    EXPECT_FALSE(user_password_matches(a, ""));
    User none = blank_record<User>();
    none.password.clear();
    EXPECT_FALSE(has_password(none));
    EXPECT_TRUE(user_password_matches(none, ""));
    EXPECT_FALSE(user_password_matches(none, "x"));
}

// Six bytes of salt, then the first ten of PBKDF2-HMAC-SHA256 at 600,000 rounds.
TEST_F(Users, APasswordIsDerivedWithSixHundredThousandRounds)
{
    User user = blank_record<User>();
    set_user_password(user, "primavera");
    std::string_view stored = user.password.stored();
    // The size is asserted before the bytes are used: 6 of salt and 10 of key make 16, and a
    // shorter form would be read past its end. The view points into the user, who must outlive it.
    ASSERT_EQ(stored.size(), 16u);
    auto bytes = reinterpret_cast<const unsigned char*>(stored.data());
    std::array<unsigned char, 10> key{};
    // The key is worked out again from the salt found in the stored form, since the salt differs
    // at each setting and no fixed result could be expected.
    pbkdf2_sha256("primavera", std::span(bytes, 6), 600000, key);
    EXPECT_TRUE(std::equal(key.begin(), key.end(), bytes + 6));
}

// A password of the older strength still lets its user in, and is then stored
// at today's; a wrong one changes nothing.
TEST_F(Users, APasswordOfTheOlderStrengthIsStrengthenedAtItsNextCorrectEntry)
{
    ASSERT_EQ(open(), 0);
    User older = *db::find_by_id<User>(clerk_id);
    business::set_user_password_of_older_strength(older, "primavera");
    ASSERT_GE(db::put(older, clerk_id), 0);
    // Confirms that the stored form really is of the older strength; otherwise the upgrade checks
    // below would prove nothing.
    ASSERT_EQ(business::check_user_password(older, "primavera"),
              business::PasswordMatch::matches_older_strength);

    // The entry differs only in the case of its last letter, so this also shows that passwords,
    // unlike names, depend on case.
    EXPECT_EQ(authenticate_user("Giulia", "primaverA"), db::bad_argument);
    EXPECT_EQ(db::find_by_id<User>(clerk_id)->password, older.password)
        << "a wrong password upgrades nothing";
    EXPECT_EQ(authenticate_user("Giulia", "primavera"), clerk_id);
    User stored = *db::find_by_id<User>(clerk_id);
    EXPECT_NE(stored.password, older.password);
    EXPECT_EQ(business::check_user_password(stored, "primavera"), business::PasswordMatch::matches);
    // The second login goes through the rewritten form, which shows that the upgrade did not lock
    // the user out.
    EXPECT_EQ(authenticate_user("Giulia", "primavera"), clerk_id);
}

// Every archive is made with its administrator: one without says it is damaged.
TEST_F(Users, AnArchiveWithoutUsersSaysSoAndStaysClosed)
{
    // The change is made in a session of its own and the archive is unloaded again, so open()
    // meets it as it would any closed archive.
    with_archive([] { ASSERT_EQ(VDXKillArchFromRecID(User::tag, 1), 0); });
    EXPECT_LT(open(), 0);
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_EQ(shown, std::vector<Result>{msg::archive_without_users});
}

// submit answers 0 for a right pair, -1 for a wrong one with tries left and 1 at the third wrong
// one. Two mistakes followed by a right pair still let the user in.
TEST_F(Users, TheLoginBoxGivesUpAfterThreeWrongPairs)
{
    ASSERT_EQ(open(), 0);
    LoginForm form(LoginMode::archive_open, "giulia");
    EXPECT_EQ(form.submit("Giulia", "inverno"), -1);
    EXPECT_EQ(form.submit("Nessuno", "primavera"), -1);
    EXPECT_EQ(form.submit("giulia", "primavera"), 0) << "names are found without regard to case";
    EXPECT_EQ(form.user_id(), clerk_id);

    LoginForm locked(LoginMode::current_user, "Giulia");
    // The administrator has no password here, so this pair would be right if the typed name
    // counted. In this mode the form keeps to Giulia, and the attempt is spent.
    EXPECT_EQ(locked.submit("Amministratore", ""), -1) << "the name of a locked field is not the typed one";
    EXPECT_EQ(locked.submit("", "a"), -1);
    EXPECT_EQ(locked.submit("", "b"), 1);
    EXPECT_EQ(locked.alert(), "La combinazione Utente/Parola chiave è stata sbagliata per 3 volte."_w);
}

// The two entries share fifteen characters and differ in the last, so a comparison that stopped
// one short would accept them. After a mismatch the same form can be submitted again.
TEST_F(Users, ANewPasswordMustBeConfirmedToItsSixteenthCharacter)
{
    NewPasswordForm form;
    EXPECT_EQ(form.submit("abcdefghijklmnop", "abcdefghijklmnoX"), msg::passwords_differ);
    EXPECT_EQ(form.submit("abcdefghijklmnop", "abcdefghijklmnop"), 0);
    EXPECT_EQ(form.password(), "abcdefghijklmnop");
}

TEST_F(Users, ChangingThePasswordStoresItsSaltedForm)
{
    ASSERT_EQ(open(), 0);
    // open() took the administrator, who has no password, so the clerk is made the current user by
    // hand.
    company_state().user = *db::find_by_id<User>(clerk_id);
    std::string asked_name;
    prompts().login = [&](LoginForm& form) {
        asked_name = form.name();
        // The name is left empty because the form already holds the current user's; the test notes
        // it to check that the right person is asked.
        return form.submit("", "primavera");
    };
    prompts().new_password = [](NewPasswordForm& form) { return form.submit("autunno", "autunno"); };
    ASSERT_EQ(change_password(), 0);
    EXPECT_EQ(asked_name, "Giulia");
    EXPECT_EQ(authenticate_user("Giulia", "autunno"), clerk_id);
    EXPECT_EQ(authenticate_user("Giulia", "primavera"), db::bad_argument);
    EXPECT_EQ(db::find_by_id<User>(clerk_id)->password.stored().find("autunno"), std::string_view::npos);

    // A wrong current password changes nothing.
    prompts().login = [](LoginForm& form) { return form.submit("", "x") == 0 ? 0 : 1; };
    EXPECT_EQ(change_password(), login_cancelled);
    EXPECT_EQ(authenticate_user("Giulia", "autunno"), clerk_id);
}

// First the administrator has no password and is taken without a question. Once he has one, the
// opening depends on the login prompt. With no box set it ends as cancelled, leaves the archive
// closed and makes no LOUD report, since giving up is not a loading failure.
TEST_F(Users, TheAdministratorsPasswordIsAskedAtArchiveOpen)
{
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(int32_t{company_state().user.header.id}, 1) << "without a password the first user is taken";
    User admin = *db::find_by_id<User>(1);
    set_user_password(admin, "chiave");
    ASSERT_EQ(db::put(admin, 1), 1);
    ASSERT_EQ(close_archive(), 0);

    testing::reports().clear();
    EXPECT_EQ(open(), login_cancelled) << "nobody can give it";
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_FALSE(testing::reported(Tag("LOUD")));

    prompts().login = [](LoginForm& form) { return form.submit("Amministratore", "chiave"); };
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(int32_t{company_state().user.header.id}, 1);
}

// The current user is refused STPN. After the administrator's password is given, the same question
// answers -1, as for an unlisted tag. The mode ends with the archive, and the refusal is back.
TEST_F(Users, TheAdministratorSwitchesTheRightsOff)
{
    ASSERT_EQ(open(), 0);
    company_state().user = user_with_rights({{"STPN", 0}});
    prompts().login = [](LoginForm& form) { return form.submit("", "wrong") == 0 ? 0 : 1; };
    EXPECT_EQ(switch_user_mode(), 1);
    EXPECT_EQ(get_user_right(Tag("STPN"), 1), 0);
    // The administrator is renamed so that the name in the box must come from the first user's
    // record and not from a fixed text.
    User admin = *db::find_by_id<User>(1);
    admin.name.assign_cut("Capo");
    ASSERT_EQ(db::put(admin, 1), 1);
    std::string asked_name;
    prompts().login = [&](LoginForm& form) {
        asked_name = form.name();
        return form.submit("", "");
    };
    EXPECT_EQ(switch_user_mode(), 0);
    EXPECT_EQ(asked_name, "Capo") << "the administrator is the first user";
    EXPECT_EQ(get_user_right(Tag("STPN"), 1), -1);
    ASSERT_EQ(close_archive(), 0);
    EXPECT_EQ(get_user_right(Tag("STPN"), 1), 0) << "only until the archive closes";
}

// Both users receive the same field options, stored as notes. The first opening shows that they
// are read; after the notes are spoilt, the clerk must be kept out, because working without them
// would lift her restrictions.
TEST_F(Users, AUserWhoseFieldOptionsCannotBeReadDoesNotWorkWithoutThem)
{
    ASSERT_EQ(open(), 0);
    User admin = *db::find_by_id<User>(1);
    // Without this password the opening would take the administrator and never ask for the clerk.
    set_user_password(admin, "chiave");
    ASSERT_EQ(db::put(admin, 1), 1);
    std::vector<FieldOption> bound{{Tag("AZIE"), Tag("PAG1"), Tag("AZIE"), 1}}; // bound to this company
    std::string bytes = field_options_notes(bound);
    for (int32_t id : {1, clerk_id}) {
        DDSBuffer notes{};
        ASSERT_EQ(DDSInit(&notes), 0);
        ASSERT_GE(DDSAppendData(&notes, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        ASSERT_TRUE(succeeded(VDXWrite_Notes(User::tag, id, nullptr, 0, 0, 0, &notes)));
        DDSFree(&notes);
    }
    ASSERT_EQ(close_archive(), 0);
    prompts().login = [](LoginForm& form) { return form.submit("Giulia", "primavera"); };
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(company_state().field_options.size(), 1u);
    ASSERT_EQ(close_archive(), 0);

    // The statement has no condition, so the notes of both users become a single zero byte that
    // cannot be read as options. It runs while the archive is closed.
    testing::run_raw(archive_path, "UPDATE notes SET data = x'00'");
    testing::reports().clear();
    EXPECT_NE(open(), 0) << "not a user without restrictions";
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_FALSE(testing::reports().empty());

    // The administrator, who may switch every right off, still opens the archive to rebuild it, told.
    prompts().login = [](LoginForm& form) { return form.submit("Amministratore", "chiave"); };
    testing::reports().clear();
    EXPECT_EQ(open(), 0);
    EXPECT_FALSE(testing::reports().empty());
}

TEST_F(Users, AnAdministratorWhoCannotBeReadIsAskedForUnderNoOtherName)
{
    ASSERT_EQ(open(), 0);
    company_state().user = user_with_rights({{"STPN", 0}});
    // The damage comes after open(), which needs a readable first user itself.
    testing::DamagedRecord damaged(archive_path, User::tag);
    testing::forget_reads_of(User::archive);
    bool asked = false;
    prompts().login = [&](LoginForm& form) {
        asked = true;
        return form.submit("", "");
    };
    testing::reports().clear();
    // The call must fail before showing the box. The lambda would otherwise record that it was
    // asked, perhaps under a name that is not the administrator's. The rights stay in force.
    EXPECT_EQ(switch_user_mode(), 1);
    EXPECT_FALSE(asked) << "not the dictionary's name in the first user's place";
    EXPECT_FALSE(testing::reports().empty());
    EXPECT_EQ(get_user_right(Tag("STPN"), 1), 0);
}

} // namespace
} // namespace velto
