/*
 * Checks how dialog values travel: from a map of control tags to the bits and numbers of a
 * configuration record and back, then out to permanent storage and in again. The record tests call
 * the store and read functions on local records and need no environment. Those built on ShellTest
 * use the shared program and company state, with a scripted prompt answering the company
 * questions. The last tests cover the text of the client list and the idle pass that acts when a
 * shutdown countdown ends.
 */
#include "app/shell/clients_window.h"
#include "app/shell/config_form.h"
#include "app/shell/config_values.h"
#include "app/shell/counters.h"
#include "app/shell/idle.h"
#include "app/shell/xopl_window.h"
#include "shell_fixture.h"

namespace velto {
namespace {

using testing::blank_record;
using testing::reports;

// Each control's value lands in its own field and nowhere else, and reads back.
TEST(ProgramControls, EachValueLandsInItsFieldAndComesBack)
{
    struct Case
    {
        Tag control;
        uint32_t value;
        std::function<bool(const ProgramConfig&)> stored;
    };
    // Whole words are compared, default bits included, so a control that disturbs its neighbours
    // fails. Several controls share cash_register_options, and the value shown is not always the
    // stored mask: PLUM 1 leaves 0x14 there, while PLUM 4 leaves 0x14 | 0x400, which is 0x414.
    const Case cases[] = {
        {Tag("FBCK"), 1, [](const ProgramConfig& c) { return c.flags.bits() == (0x2 | 0x4000); }},
        {Tag("FFON"), 4, [](const ProgramConfig& c) { return c.font_choice == 4; }},
        {Tag("MODU"), 0x2,
         [](const ProgramConfig& c) { return c.enabled_modules.bits() == (0x1FFF & ~0x1); }},
        {Tag("0009"), 3, [](const ProgramConfig& c) { return c.print_options.bits() == 3; }},
        {Tag("RIME"), 1, [](const ProgramConfig& c) { return c.print_options.bits() == (0x8000 | 1); }},
        {Tag("PIVS"), 1, [](const ProgramConfig& c) { return c.print_prices_with_vat == 1; }},
        {Tag("OBLI"), 0x11, [](const ProgramConfig& c) { return c.document_options.bits() == 0x11; }},
        {Tag("PLUM"), 0x4,
         [](const ProgramConfig& c) { return c.cash_register_options.bits() == (0x14 | 0x400); }},
        {Tag("PLUM"), 0x1, [](const ProgramConfig& c) { return c.cash_register_options.bits() == 0x14; }},
        {Tag("BUSC"), 0x4,
         [](const ProgramConfig& c) { return c.cash_register_options.bits() == (0x21 | 0x4); }},
        {Tag("PLUE"), 0x1, [](const ProgramConfig& c) { return c.cash_register_options.bits() == (0x13); }},
        {Tag("COLM"), 1,
         [](const ProgramConfig& c) { return c.cash_register_options.bits() == (0x15 | 0x200); }},
        {Tag("PDRI"), 3, [](const ProgramConfig& c) { return c.cash_register_kind == 3; }},
    };
    for (const Case& c : cases) {
        ProgramConfig config;
        // Each case starts from fresh defaults, because the expected words count on them: for RIME
        // only that control is stored, yet 0x8001 is expected, and its low bit comes from the
        // defaults.
        set_default_program_config(config);
        store_program_controls({{c.control, c.value}}, config);
        EXPECT_TRUE(c.stored(config)) << std::string(c.control.text()) << " " << c.value;
        EXPECT_EQ(program_controls(config).at(c.control), c.value) << std::string(c.control.text());
    }
}

TEST(ProgramControls, OldBlocksShowTheirZeroesAsAChoice)
{
    // A blank record, not one with defaults: reading is no plain inverse of storing here, since a
    // zero in the record has to appear as one of the choices on the form.
    ProgramConfig config = blank_record<ProgramConfig>();
    ControlValues values = program_controls(config);
    EXPECT_EQ(values.at(Tag("FFON")), 2u) << "font 0 is the second font";
    EXPECT_EQ(values.at(Tag("PDRI")), 2u) << "kind 0 runs the Fasy driver, and shows as it";
    EXPECT_EQ(values.at(Tag("PLUM")), 1u) << "neither bit is \"Interni\"";
    // This check works on control values, before they are stored. PLUM 2 with PLUE 0 is the
    // missing case, and changing either one, to PLUE 2 or to PLUM 1, clears it.
    EXPECT_TRUE(plu_tables_missing({{Tag("PLUM"), 2}, {Tag("PLUE"), 0}}));
    EXPECT_FALSE(plu_tables_missing({{Tag("PLUM"), 2}, {Tag("PLUE"), 2}}));
    EXPECT_FALSE(plu_tables_missing({{Tag("PLUM"), 1}, {Tag("PLUE"), 0}}));
}

TEST(CompanyControls, ValuesLandInTheStatusAndComeBack)
{
    struct Case
    {
        Tag control;
        uint32_t value;
        std::function<bool(const SystemStatus&)> stored;
    };
    // Some values are converted on the way. NDET is a position one above the number it stands for,
    // so 3 stores 2 decimals; WHDB sits two bits up in its word, so 0x5 becomes 0x14.
    const Case cases[] = {
        {Tag("NDET"), 3, [](const SystemStatus& s) { return s.euro_amount_decimals == 2; }},
        {Tag("MODC"), 2, [](const SystemStatus& s) { return s.flags.bits() == 0x4; }},
        {Tag("CMMG"), 2, [](const SystemStatus& s) { return s.per_company_archives.bits() == 0x4; }},
        {Tag("EXPO"), 0x1, [](const SystemStatus& s) { return s.change_export_flags.bits() == 0x1; }},
        {Tag("WHDB"), 0x5, [](const SystemStatus& s) { return s.change_export_flags.bits() == 0x14; }},
        {Tag("AGLI"), 1, [](const SystemStatus& s) { return s.warehouse_options.bits() == 0x1000; }},
        {Tag("UTCB"), 1, [](const SystemStatus& s) { return s.cash_register_options.bits() == 0x4; }},
        {Tag("GELO"), 0x2, [](const SystemStatus& s) { return s.lot_handling.bits() == 0x2; }},
        {Tag("CAPO"), 4, [](const SystemStatus& s) { return s.commission_mode == 4; }},
    };
    for (const Case& c : cases) {
        SystemStatus status = blank_record<SystemStatus>();
        store_company_controls({{c.control, c.value}}, status);
        EXPECT_TRUE(c.stored(status)) << std::string(c.control.text());
        EXPECT_EQ(company_controls(status).at(c.control), c.value) << std::string(c.control.text());
    }
    // Two controls share one word without stepping on each other.
    SystemStatus status = blank_record<SystemStatus>();
    // EXPO fills the low two bits with 0x3 and WHDB the eleven above them, 0x7FF shifted by two
    // being 0x1FFC; together they make 0x1FFF.
    store_company_controls({{Tag("EXPO"), 0x3}, {Tag("WHDB"), 0x7FF}}, status);
    EXPECT_EQ(status.change_export_flags.bits(), 0x1FFF);
    EXPECT_EQ(company_controls(blank_record<SystemStatus>()).at(Tag("VRIF")), 2u) << "0 is shown as euro";
}

class ConfigSettings : public testing::ShellTest
{};

TEST_F(ConfigSettings, EveryPageOfTheProgramGoesToTheProfileAndComesBackAfterARestart)
{
    ASSERT_EQ(load_start_settings({}), 0);
    ProgramConfig config = program_config();
    const ControlValues changed = {
        {Tag("BKAU"), 0},    {Tag("FIWI"), 0x5}, {Tag("MODU"), 0x1}, // Generale
        {Tag("AUPS"), 0},    {Tag("0009"), 2},   {Tag("RIME"), 1},   // Stampanti
        {Tag("PARS"), 0x1A}, {Tag("0104"), 4},                       // Contabilità
        {Tag("SCOR"), 0x2},  {Tag("CRCA"), 1},                       // Magazzino
        {Tag("FATB"), 1},    {Tag("OBLI"), 0x6},                     // Vendite
        {Tag("GENM"), 0x2},  {Tag("UNIF"), 0},   {Tag("BUSC"), 0x2}, // Cassa
    };
    store_program_controls(changed, config);
    set_member(config, &ProgramConfig::database_rqwt, int16_t{240}); // Amministrazione
    config.print_slots[1].definition_key = 7;
    ProgramTexts texts{"/srv/dati", "Ferramenta Rossi", "Via Roma 1", "Liberation Sans"};
    ASSERT_EQ(save_program_settings(config, texts), 0);

    // Clearing both shared objects plays the restart: the values checked below cannot be leftovers
    // in memory and must come from the saved profile.
    program_config() = blank_record<ProgramConfig>();
    profile_texts() = {};
    ASSERT_EQ(load_start_settings({}), 0);
    ControlValues read = program_controls(program_config());
    for (const auto& [tag, value] : changed)
        EXPECT_EQ(read.at(tag), value) << std::string(tag.text());
    // The unary plus makes a temporary of the member's value, so the macro binds its reference to
    // that and not to the member inside the record.
    EXPECT_EQ(+program_config().database_rqwt, 240);
    EXPECT_EQ(+program_config().print_slots[1].definition_key, 7);
    ProgramTexts back = read_program_texts();
    EXPECT_EQ(back.data_folder, "/srv/dati");
    EXPECT_EQ(back.font_name, "Liberation Sans");
    EXPECT_EQ(profile_texts().receipt_header, "Ferramenta Rossi");
    EXPECT_EQ(profile_texts().receipt_header2, "Via Roma 1");
    EXPECT_TRUE(reports().empty());
}

TEST_F(ConfigSettings, TheDataFolderPlaceholderIsNeverStored)
{
    ASSERT_EQ(load_start_settings({}), 0);
    ProgramTexts texts{std::string(data_folder_placeholder), "", "", ""};
    ASSERT_EQ(save_program_settings(program_config(), texts), 0);
    EXPECT_EQ(read_program_texts().data_folder, data_folder_placeholder);
}

// Opens an archive for each test and replaces the question to the user with a lambda that notes
// the tag of the text and returns answer. The lambda points back to this fixture, so it may be
// called only while the fixture lives.
class CompanyConfig : public testing::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(open(), 0);
        prompts().ask = [this](Tag text, Tag, std::string_view) {
            asked.push_back(text);
            return answer;
        };
    }
    // Reads the status back from the database instead of taking it from company_state(), so a test
    // sees what was really saved. The record id is the company index plus one: index 0 is record
    // 1.
    SystemStatus stored_status()
    {
        SystemStatus status;
        EXPECT_GE(VDXGetRecordFromRecID(SystemStatus::tag, company_state().company_index + 1, &status,
                                        sizeof status),
                  0);
        return status;
    }
    std::vector<Tag> asked;
    int32_t answer = 0;
};

TEST_F(CompanyConfig, TheCompanyOptionsAreStoredInItsStatus)
{
    SystemStatus status = company_state().status;
    store_company_controls({{Tag("NDVL"), 4}, {Tag("FIDO"), 0x9}, {Tag("LODF"), 0x4}}, status);
    ASSERT_EQ(save_company_status(status), 0);
    ControlValues back = company_controls(stored_status());
    EXPECT_EQ(back.at(Tag("NDVL")), 4u);
    EXPECT_EQ(back.at(Tag("FIDO")), 0x9u);
    EXPECT_EQ(back.at(Tag("LODF")), 0x4u);
}

TEST_F(CompanyConfig, TurningOnLotsAsksFirstAndARefusalKeepsTheOldValue)
{
    answer = 1; // the second button
    // The confirm functions return -1 when the change may go ahead and 0 when the user refused it.
    // Among the answers, 0 agrees and 1 refuses.
    EXPECT_EQ(confirm_company_flag_change(0x1), 0);
    EXPECT_EQ(asked, std::vector<Tag>{Tag("VALO")});
    EXPECT_EQ(company_state().status.lot_handling.bits(), 0);
    EXPECT_EQ(stored_status().load_lots_start_date, DayNumber{});

    answer = 0;
    EXPECT_EQ(confirm_company_flag_change(0x3), -1);
    // A fixed day is compared, not the machine's own, so the fixture's clock has to stand at it.
    // Asking for 0x3 covers both bits, and both start dates are expected.
    DayNumber today = DayNumber::from_date(10, 3, 2026).value();
    EXPECT_EQ(stored_status().load_lots_start_date, today);
    EXPECT_EQ(stored_status().unload_lots_start_date, today);

    // An option already on asks nothing.
    SystemStatus status = company_state().status;
    status.lot_handling.set_bits(0x1);
    ASSERT_EQ(save_company_status(status), 0);
    asked.clear();
    EXPECT_EQ(confirm_company_flag_change(0x1), -1);
    EXPECT_TRUE(asked.empty());
}

TEST_F(CompanyConfig, CostCentresAskTheirOwnQuestionAndAreDatedToday)
{
    answer = 1;
    EXPECT_EQ(confirm_company_date_flag(0x1), 0);
    EXPECT_EQ(stored_status().cost_centres_start_date, DayNumber{});
    answer = 0;
    EXPECT_EQ(confirm_company_date_flag(0x1), -1);
    EXPECT_EQ(asked, (std::vector<Tag>{Tag("AGCR"), Tag("AGCR")}));
    EXPECT_EQ(stored_status().cost_centres_start_date, DayNumber::from_date(10, 3, 2026).value());
    EXPECT_EQ(confirm_company_date_flag(0), -1) << "switching it off asks nothing";
    EXPECT_EQ(asked.size(), 2u);
}

// An XoplConfig is read as numbered lines of text. A choice or a set of kinds is one character,
// its value added to '0'; a group of check boxes has a line for each bit.
TEST(XoplControls, ChoicesAreOneCharacterAndCheckBoxesALineEach)
{
    XoplConfig config;
    default_xopl_config(config);
    ControlValues values = xopl_controls(config);
    EXPECT_EQ(values.at(Tag("UPDM")), 1u);
    EXPECT_EQ(values.at(Tag("UPIT")), 0x7u) << "lines 3 to 5 are on";
    EXPECT_EQ(values.at(Tag("CREA")), 0x1u) << "line 8 on, line 10 blank";
    EXPECT_EQ(values.at(Tag("RPRO")), 0u) << "a blank line";

    // Only "Carico-Scarico" and "Prima Nota": "0" plus 17.
    store_xopl_controls({{Tag("RECV"), 1 | 16}, {Tag("UPIT"), 0x2}, {Tag("CONN"), 16}}, config);
    EXPECT_EQ(xopl_line(config, 37), "A");
    EXPECT_EQ(xopl_line(config, 3), "0");
    EXPECT_EQ(xopl_line(config, 4), "1");
    EXPECT_EQ(xopl_line(config, 30), "@") << "\"Auto\" is 16";
    EXPECT_EQ(xopl_line(config, 11), "F_") << "a line no control edits stays";
    store_xopl_controls({{Tag("RECV"), 127}}, config);
    // 48 + 127 is 175, beyond the range of a signed char; without the cast it would compare as a
    // negative number where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(xopl_line(config, 37)[0]), 175) << "all seven kinds";
    EXPECT_EQ(xopl_controls(config).at(Tag("RECV")), 127u);
}

TEST(ClientRows, TheRowShowsKindStateAndTimesInColumns)
{
    db::ClientData client;
    client.kind = 2;
    client.state = db::client_connected | db::client_busy;
    client.id = 7;
    client.requests = 1234;
    std::strcpy(client.name, "ROSSI");
    client.last_activity_time = (9 * 3600 + 5 * 60) * 1000;
    client.last_activity_day = 1;
    client.address = 0x7F000001;
    client.port = 5001;
    std::string row = client_row_text(client);
    EXPECT_EQ(row.substr(0, 29), "D!  7  ROSSI                 ");
    EXPECT_NE(row.find("  1234  09:05:00"), std::string::npos) << row;
    EXPECT_NE(row.find("7f000001    5001"), std::string::npos) << row;
    EXPECT_EQ(row.size(), 94u);
    EXPECT_EQ(client_list_heads().find("Nome"), 7u) << "the head stands over its column";
    // The last activity takes the 20 columns from 35 and the login the 20 from 55. A missing time
    // is filled with spaces, so the columns after it do not move and the row stays 94 long.
    EXPECT_EQ(row.substr(55, 20), std::string(20, ' ')) << "not logged in: no day 0 shown as a date";

    client.last_activity_day = 0;
    EXPECT_EQ(client_row_text(client).substr(35, 20), std::string(20, ' ')) << "no request yet";
    EXPECT_EQ(client_row_text(client).size(), 94u);

    client.state = 0;
    EXPECT_EQ(client_row_text(client)[1], '?') << "not connected";
    client.state = db::client_connected | db::client_in_transaction;
    client.kind = 9;
    EXPECT_EQ(client_row_text(client).substr(0, 2), "@%");
}

class ClientsWatch : public testing::ShellTest
{};

TEST_F(ClientsWatch, ACountdownRunOutRemovesTheClientsAndTheArchiveClosesWhenNoneIsLeft)
{
    ASSERT_EQ(open(), 0);
    register_clients_window();
    ASSERT_GT(VDXClientNum(), 0);
    idle_state().no_clients_action = 2;
    // Armed with a timeout of zero, the countdown has already run out when the idle jobs look at
    // it, so one pass is enough and the test need not wait.
    idle_state().shutdown_armed = true;
    (void)TMStartTimeout(&idle_state().shutdown, 0);
    run_idle_jobs();
    EXPECT_EQ(VDXClientNum(), 0);
    EXPECT_FALSE(program_state().archive_open);
    EXPECT_EQ(+idle_state().no_clients_action, 0);
}

TEST(ClientRows, TheCountdownReadsHoursMinutesSeconds)
{
    // The count is in tenths of a second and the part below a second is dropped: 37259 is 3725 s,
    // or 1 h 2 min 5 s. A negative rest reads as zero.
    EXPECT_EQ(countdown_text(3000), "00:05:00");
    EXPECT_EQ(countdown_text(37259), "01:02:05");
    EXPECT_EQ(countdown_text(-5), "00:00:00");
}

} // namespace
} // namespace velto
