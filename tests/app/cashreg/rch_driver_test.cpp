/*
 * Exercises the cash register interface and its RCH driver from the bottom up: first the interface
 * over a stub driver, then the pure frame, journal and option parsers, and last the whole driver
 * against a simulated register. The later tests share a fixture that creates the interface before
 * each test and destroys it afterwards. They queue faults or journal blocks in the simulator, call
 * the public functions, and compare the logged frames with the returned rows. Driver waits run on
 * a simulated clock, so long timeouts cost little real time. Where the driver's engine collects
 * data by itself, the test advances that clock in step with it.
 */
#include "app/cashreg/rch/rch_driver.h"
#include "app/cashreg/simulated_register.h"
#include "app/shell/messages.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace velto::cashreg {
namespace {

using namespace rch;
using testing::description_record;
using testing::end_record;
using testing::item_record;
using testing::Received;
using testing::SimulatedRegister;
using testing::SimulatedTime;

// Copies the code out of the row with its padding, so comparisons must spell out the trailing
// spaces up to 16 characters.
std::string code_of(const ReceiptRow& row)
{
    return std::string(row.code_text());
}

// ---- The interface alone, over a driver that only records what it is sent.

std::vector<uint32_t> commands_seen;

// Stands in for a driver: it logs the command number and reports success both in the block and as
// return value. On creation it hands back a non-null state pointer, the address of a global that
// outlives the interface.
int32_t recording_entry(RegisterCommand* block, int32_t)
{
    commands_seen.push_back(block->command);
    block->result = 0;
    if (block->command == REG_CMD_CREATE)
        block->driver_state = &commands_seen;
    return 0;
}

TEST(RegisterInterface, NamesUpTo63CharactersAreAccepted)
{
    RegisterInterface reg;
    EXPECT_EQ(reg_create_interface(&reg, std::string(64, 'x').c_str(), &rch_entry), GEN_ERR_TOO_LONG);
    EXPECT_EQ(reg_create_interface(&reg, nullptr, &rch_entry), GEN_ERR_NULL_POINTER);
    // The two refused creations leave the same object usable: a third attempt with 63 characters
    // succeeds on it.
    ASSERT_EQ(reg_create_interface(&reg, std::string(63, 'x').c_str(), &rch_entry), 0);
    // 39 is the length of the layout built by plu_record: 16 for the code, 12 for the description,
    // 8 for the price, 1 for the flag and 2 for the department.
    EXPECT_EQ(reg.plu_record_size, 39);
    EXPECT_EQ(reg.plu_key_length, 16);
    // The description has 11 characters, so with its terminator it fills these 12 bytes exactly.
    char text[12];
    EXPECT_EQ(reg_get_description(&reg, text, sizeof text), 0);
    EXPECT_STREQ(text, "RCH modd. G");
    EXPECT_EQ(reg_destroy(&reg), 0);
    // Destroyed: every command but the creation is refused.
    int32_t waiting = 0;
    EXPECT_EQ(reg_get_status(&reg, &waiting), GEN_ERR_NOT_INITIALISED);
}

TEST(RegisterInterface, ExternalTableChangesStayOnThePc)
{
    RegisterInterface reg;
    commands_seen.clear();
    ASSERT_EQ(reg_create_interface(&reg, "PLU_", &recording_entry), 0);
    // Tiny records keep the table readable: in "20bb" the key is "20" and "bb" is the rest.
    reg.plu_record_size = 4;
    reg.plu_key_length = 2;
    reg.flags = REG_FLAG_PLU_EXTERNAL;
    // Drops the creation command from the log, so the final comparison sees only what the updates
    // sent.
    commands_seen.clear();
    // The call itself returns 0 even when the record is present or missing; that outcome comes
    // back only in the update's result field, which the lambda returns.
    auto update = [&](int32_t op, const char* record) {
        PluUpdate change{op, 99, reinterpret_cast<const unsigned char*>(record)};
        EXPECT_EQ(reg_plu_update(&reg, &change), 0);
        return change.result;
    };
    EXPECT_EQ(update(plu_add, "20bb"), 0);
    EXPECT_EQ(update(plu_add, "10aa"), 0);
    EXPECT_EQ(update(plu_add, "10zz"), PLU_ERR_PRESENT);
    EXPECT_EQ(update(plu_replace, "30cc"), PLU_ERR_MISSING);
    EXPECT_EQ(update(plu_replace, "20BB"), 0);
    EXPECT_EQ(update(plu_delete, "40dd"), PLU_ERR_MISSING);
    // The table is kept in key order whatever the order of additions: 20 went in before 10 but
    // stands after it. The replacement changed its record in place, and the refused "10zz" left
    // "10aa" untouched.
    EXPECT_EQ(std::string(reg.plu_table.begin(), reg.plu_table.end()), "10aa20BB");
    EXPECT_EQ(update(plu_delete, "10aa"), 0);
    EXPECT_EQ(reg.plu_count, 1);
    // Only the additions and the deletion moved the table, and only they reached the driver.
    EXPECT_EQ(commands_seen, std::vector<uint32_t>(3, REG_CMD_PLU_TABLE));
}

// ---- Frames and records.

TEST(RchFrames, CommandFrameAndReplyChecks)
{
    RchState state;
    rch_init_frames(state);
    rch_set_command(state, "000");
    EXPECT_EQ(state.command_frame[9], 0x41);

    // The check is the exclusive or of all eight bytes, SOH and ETX included. With the ASCII
    // control values it comes to 0x40, and the complete frame is nine bytes, the length a good
    // check returns.
    std::string good = {char(SOH), '0', '1', '0', '0', char(STX), 'A', char(ETX)};
    unsigned char bcc = 0;
    for (char c : good)
        bcc ^= static_cast<unsigned char>(c);
    // The expected value is either the frame's length or an error code. The short frame and the
    // one starting with X also carry a wrong check byte, yet report their own errors, so the shape
    // of the frame is judged before its check.
    struct Case
    {
        std::string frame;
        int32_t expected;
    } cases[] = {
        {good + char(bcc), 9},
        {good + char(bcc | 0x80), 9}, // the check is masked to seven bits
        {good + char(bcc ^ 1), RCH_ERR_BAD_BCC},
        {std::string{char(SOH), '0', '1', '0', char(ETX), 'x'}, RCH_ERR_SHORT_FRAME},
        {"X0100" + good.substr(5) + char(bcc), RCH_ERR_BAD_FRAME},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            rch_check_frame(reinterpret_cast<const unsigned char*>(c.frame.data()), int(c.frame.size())),
            c.expected);
}

TEST(RchJournal, RecordsBecomeRows)
{
    // State and row are shared by all the turns below, so their order matters: a record may build
    // on what the previous one left behind.
    RchState state;
    ReceiptRow row;
    auto turn = [&](const std::string& record, bool continuing = false) {
        return rch_record_to_row(state, reinterpret_cast<const unsigned char*>(record.data()), &row,
                                 continuing);
    };
    // A description alone does not complete a row; the item record that follows with the
    // continuing flag does. The leading blanks are dropped and the code is padded on the right to
    // 16.
    EXPECT_EQ(turn(description_record(30, "   ABC")), row_described);
    EXPECT_EQ(turn(item_record(2, 0, 0, 250, 150), true), row_complete);
    EXPECT_EQ(code_of(row), "ABC" + std::string(13, ' '));
    EXPECT_EQ(row.kind, 1);
    EXPECT_EQ(row.department, 0);
    EXPECT_EQ(row.quantity, Quantity(150, 2));
    EXPECT_EQ(row.amount, Amount(250, 0));

    // A type 10 record arrives with zeros and takes its contents from the row before: same code
    // and quantity, with the amount 250 turned into -250. It must therefore be decoded straight
    // after the row it reverses.
    EXPECT_EQ(turn(item_record(10, 0, 0, 0, 0)), row_complete);
    EXPECT_EQ(row.kind, 10);
    EXPECT_EQ(row.amount, Amount(-250, 0));
    EXPECT_EQ(row.quantity, Quantity(150, 2));
    EXPECT_EQ(code_of(row), "ABC" + std::string(13, ' '));

    // The earlier description is not carried into this sale: the code is blank although the
    // continuing flag is set, and the department comes from the record.
    EXPECT_EQ(turn(item_record(1, 0, 3, 100, 100), true), row_complete);
    EXPECT_EQ(code_of(row), std::string(16, ' '));
    EXPECT_EQ(row.department, 3);

    struct Kind
    {
        // Type and modifier decide the kind together: modifier 15 gives 5 under type 3 but 8 under
        // type 9. A modifier without a meaning of its own, such as 7 under type 2, gives kind 0
        // and still completes the row.
        int type, modifier, kind;
    } kinds[] = {{2, 12, 4}, {2, 1, 3}, {2, 2, 2}, {2, 14, 6}, {3, 15, 5}, {9, 15, 8}, {9, 11, 7}, {2, 7, 0}};
    for (const Kind& k : kinds) {
        EXPECT_EQ(turn(item_record(k.type, k.modifier, 0, 100, 10000)), row_complete);
        EXPECT_EQ(row.kind, k.kind) << k.type << "/" << k.modifier;
    }
    // Here 10000 is read with three decimals, as 10.000, while the 150 of the first item above was
    // read with two, as 1.50.
    EXPECT_EQ(turn(item_record(2, 12, 0, 100, 10000)), row_complete);
    EXPECT_EQ(row.quantity, Quantity(10000, 3));

    // Day 0 cannot be a date, so the record yields no row at all; the same record with day 31
    // does.
    EXPECT_EQ(turn(end_record(4, 0, 2, 500, 1207, 18)), row_none); // day 00
    EXPECT_EQ(turn(end_record(4, 31, 2, 500, 1207, 18)), row_complete);
    // Row number 0 marks the end of a receipt. The receipt's number, operator, day, hour and
    // payment are in the end part, and the total is in the ordinary amount.
    EXPECT_EQ(row.row_number, 0);
    EXPECT_EQ(row.end.receipt_number, 1207);
    EXPECT_EQ(row.end.operator_number, 4);
    EXPECT_EQ(row.end.day, 31);
    EXPECT_EQ(row.end.hour, 18);
    EXPECT_EQ(row.end.payment_kind, 2);
    EXPECT_EQ(row.amount, Amount(500, 0));
    // A payment in neither list still ends the receipt.
    EXPECT_EQ(turn(end_record(4, 31, 7, -500, 1208, 18)), row_complete);
    // The unlisted payment 7 is stored as kind 1, and the negative total keeps its sign.
    EXPECT_EQ(row.end.payment_kind, 1);
    EXPECT_EQ(row.amount, Amount(-500, 0));

    // In this mode only the first twelve digits of the code are kept and the last four places are
    // blanked, even when the register sent sixteen.
    state.ean_mode = true;
    EXPECT_EQ(turn(description_record(30, "8001234567890123")), row_described);
    EXPECT_EQ(turn(item_record(2, 0, 0, 100, 100), true), row_complete);
    EXPECT_EQ(code_of(row), "800123456789    ");
}

TEST(RchOptions, KeysAndTheirBounds)
{
    // Delay is given in milliseconds and stored in microseconds, so 20 becomes 20000. Numbers
    // outside the bounds (0 or 1001 for the delay, 241 for the character wait) are not errors: the
    // defaults 5000 and 32 stay. An unknown key or model is an error and leaves the settings as
    // they were.
    struct Case
    {
        const char* text;
        Result result;
        int16_t model;
        int32_t delay_us, char_wait;
        int16_t port;
    } cases[] = {
        {"Model=g600;Delay=20", 0, RCH_MODEL_G600, 20000, 32, 'A'},
        {"Mod=G2000", 0, RCH_MODEL_G2000, 5000, 32, 'A'},
        {"Delay=0;Charwait=240", 0, RCH_MODEL_G600, 5000, 240, 'A'},
        {"Delay=1001;Charwait=241", 0, RCH_MODEL_G600, 5000, 32, 'A'},
        {"Model=G400", RCH_ERR_BAD_OPTION, RCH_MODEL_G600, 5000, 32, 'A'},
        {"Comm:S,B", 0, RCH_MODEL_G600, 5000, 32, 'B'},
        {"Comm:U", RCH_ERR_COMM_KIND, RCH_MODEL_G600, 5000, 32, 'A'},
        {"Speed=3", RCH_ERR_BAD_OPTION, RCH_MODEL_G600, 5000, 32, 'A'},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps one option string from affecting the next; the preset
        // port A shows when the port was left alone.
        RchState state;
        state.settings.port_letter = 'A';
        EXPECT_EQ(rch_read_options(state, c.text), c.result) << c.text;
        EXPECT_EQ(state.model, c.model) << c.text;
        EXPECT_EQ(state.delay_us, c.delay_us) << c.text;
        EXPECT_EQ(state.char_wait, c.char_wait) << c.text;
        EXPECT_EQ(state.settings.port_letter, c.port) << c.text;
    }
    // The modem delay is a global and not part of the state, so it is saved and put back to keep
    // the value from leaking into later tests.
    int32_t kept = rch_modem_delay;
    RchState state;
    EXPECT_EQ(rch_read_options(state, "Modem=150"), 0);
    EXPECT_EQ(rch_modem_delay, 150);
    rch_modem_delay = kept;
}

// ---- Against a simulated register.

// A 39-byte PLU record: code, description, price in cents, sale flag, department.
std::string plu_record(int n)
{
    // Record 3, for example, is "0000000080012303", "ART 3" padded to 12, "00000253", a blank flag
    // and "01". The padding lengths are unsigned, so a number of more than eight digits would make
    // the description's padding wrap round.
    std::string code = std::to_string(80012300 + n), price = std::to_string(250 + n);
    std::string description = "ART " + std::to_string(n);
    return std::string(16 - code.size(), '0') + code + description +
           std::string(12 - description.size(), ' ') + std::string(8 - price.size(), '0') + price + " 01";
}

class RchRegister : public ::testing::Test
{
protected:
    // The assertion stops the test body from running on an interface that was never created.
    void SetUp() override { ASSERT_EQ(reg_create_interface(&reg, "PLU_", &rch_entry), 0); }
    void TearDown() override { (void)reg_destroy(&reg); }

    // Opens with defaults for everything but flags, options and progress; tests that need other
    // fields fill in an opening of their own.
    Result open(uint32_t flags, const char* options = "")
    {
        RegisterOpening opening;
        opening.flags = flags;
        opening.options = options;
        opening.progress = &note_progress;
        opening.progress_user = param_of(&progress);
        return reg_open(&reg, opening);
    }
    void load_table(int records)
    {
        // Records are added from the highest code down, so a sorted result proves that the driver
        // sorted them. The interface gets a pointer into this string, which must not be changed or
        // reloaded while the table is in use.
        table.clear();
        for (int i = records; i >= 1; --i)
            table += plu_record(i);
        reg.plu_count = records;
        reg.plu_data = reinterpret_cast<unsigned char*>(table.data());
    }
    // Valid only between creation and destruction, and only with the RCH entry, whose state the
    // pointer refers to.
    RchState& state() { return *static_cast<RchState*>(reg.command.driver_state); }
    // The engine is also in this phase before it has noticed a new call, so tests ask for
    // calls_done() as well. The phase is read under the exchange lock.
    bool engine_idle()
    {
        ExchangeLock lock(state());
        return state().engine.phase == EnginePhase::wait_call;
    }
    // Runs the engine's steps in the program's time until `done` or ten real seconds.
    template <typename Done>
    bool run_engine_until(Done done)
    {
        // Two clocks are at work: the simulated one moves by 10 in each round, while the real one
        // only bounds the test, so a stuck engine gives a failure and not a hang. The condition is
        // tested before the first round, and may have side effects, since the loop ends the first
        // time it holds.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) {
                ADD_FAILURE() << "engine phase " << int(state().engine.phase) << " after "
                              << state().engine.steps << " steps; the register received "
                              << sim.received().size() << " frames";
                for (const Received& r : sim.received()) {
                    std::string shown;
                    // Control bytes are printed as numbers in angle brackets. The cast keeps bytes
                    // above 127 from counting as negative, and so as control bytes, where char is
                    // signed.
                    for (char c : r.text)
                        shown +=
                            (unsigned char)c < 32 ? "<" + std::to_string(int(c)) + ">" : std::string(1, c);
                    std::fprintf(stderr, "%d %s %d\n", int(r.kind), shown.c_str(), int(r.good));
                }
                return false;
            }
            // Waits until the engine has made at least one step before moving the clock; otherwise
            // simulated time would run ahead of the engine thread and its timeouts would expire
            // before it had looked for a reply.
            uint64_t steps = state().engine.steps.load();
            while (state().engine.steps.load() == steps && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            sim.settle();
            SimulatedTime::advance(10);
        }
        return true;
    }

    // Static, because the opening takes a plain function pointer; the fixture's vector comes back
    // through the user parameter.
    static int32_t note_progress(int32_t total, int32_t done, Param user)
    {
        reinterpret_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(total, done);
        return 0;
    }

    // Members are destroyed in reverse order, and TearDown runs before that, so the register is
    // destroyed while the simulator, the clock and the table it points into still exist.
    SimulatedTime time;
    SimulatedRegister sim;
    RegisterInterface reg;
    std::string table;
    std::vector<std::pair<int, int>> progress;
};

TEST_F(RchRegister, OpeningLoadsTheTableAndAReceiptIsCollected)
{
    load_table(13);
    ASSERT_EQ(open(REG_FLAG_PLU_REBUILT | REG_FLAG_EAN13), 0);
    // Sorted at the open; sent six, six and one to a frame, the last marked.
    auto frames = sim.data_frames('t');
    ASSERT_EQ(frames.size(), 5u); // internal mode, clearing, three blocks
    // The string frames are 40 characters long here. Six records make the 240 of a full block, and
    // the thirteenth record alone makes the last frame of 40.
    EXPECT_EQ(frames[0], "2300000000000801101100000000000000000000");
    EXPECT_EQ(frames[2].size(), 240u);
    // After the two leading digits come the last twelve digits of the code, the description, the
    // price 251 and the department at the very end.
    EXPECT_EQ(frames[2].substr(0, 40), "36000080012301ART 1       00000251000001");
    EXPECT_EQ(frames[3].size(), 240u);
    EXPECT_EQ(frames[4].size(), 40u);
    // Progress is reported before each block goes out, so the last call says 12 of 13 and none
    // says 13.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{13, 0}, {13, 6}, {13, 12}}));
    auto shown = sim.data_frames('v');
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "MAC OK - PLU INTERNI");

    sim.add_journal_block({description_record(30, "8001234567890"), item_record(2, 0, 0, 250, 200),
                           end_record(1, 15, 1, 500, 12, 10)});
    ReceiptBatch batch;
    ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
    ASSERT_EQ(batch.count, 2);
    // The thirteenth digit of the EAN code is dropped and the code padded to 16.
    EXPECT_EQ(code_of(batch.rows[0]), "800123456789    ");
    EXPECT_EQ(batch.rows[0].amount, Amount(250, 0));
    EXPECT_EQ(batch.rows[0].quantity, Quantity(200, 2));
    EXPECT_EQ(batch.rows[1].row_number, 0);
    EXPECT_EQ(batch.rows[1].end.receipt_number, 12);
    // Nothing more waits in the register.
    ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
    // An empty register is a success with a count of zero, not an error.
    EXPECT_EQ(batch.count, 0);
}

TEST_F(RchRegister, ASilentRegisterFailsTheOpenWithoutHanging)
{
    sim.set_silent(true);
    auto started = std::chrono::steady_clock::now();
    uint64_t clock_started = SimulatedTime::now();
    EXPECT_EQ(open(0), RCH_ERR_PROGRAM_STATUS);
    // The real time stays short although the simulated clock must have moved past 10 × 530 = 5300.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Ten command frames, each given up after the character wait.
    EXPECT_EQ(sim.count(Received::command), 10);
    EXPECT_GT(SimulatedTime::now() - clock_started, 10 * 530u);
    // The port was closed again: a register that wakes up opens.
    sim.set_silent(false);
    EXPECT_EQ(open(0), 0);
}

TEST_F(RchRegister, AModemIsDialledInTheProgramsTime)
{
    // Filled in by hand because the fixture's open() has no parameters for the modem strings.
    RegisterOpening opening;
    opening.flags = REG_FLAG_MODEM;
    opening.modem_init = "ATZ";
    opening.modem_dial = "ATDT012345";
    uint64_t clock_started = SimulatedTime::now();
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(reg_open(&reg, opening), 0);
    // Six lines a second apart, then the modem's own 25 seconds.
    EXPECT_GT(SimulatedTime::now() - clock_started, 31'000u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(RchRegister, TheModelIsFoundByItsAnswers)
{
    // A register that shows the nine-character probe is a G261/G350, which needs external or slave mode.
    EXPECT_EQ(open(0, "Model=AUTO"), RCH_ERR_MODE);
    // One that refuses it tells its model by the length of its identification.
    sim.statuses("EE");
    // Answers of 120 and then 200 characters lead to the G2000, whereas the single answer of 180
    // further down matches no model and fails the detection.
    sim.identify_with({std::string(120, 'x'), std::string(200, 'y')});
    ASSERT_EQ(open(0, "Model=AUTO"), 0);
    int32_t model = 0;
    ASSERT_EQ(reg_get_model(&reg, &model), 0);
    EXPECT_EQ(model, RCH_MODEL_G2000);
    // The string frames of this model have 50 characters, against 40 in the first opening test.
    EXPECT_EQ(sim.data_frames('t').back().size(), 50u);
    (void)reg_close(&reg);

    sim.statuses("EE");
    sim.identify_with({std::string(180, 'x')});
    EXPECT_EQ(open(0, "Model=AUTO"), RCH_ERR_MODEL_DETECTION);
    // Closed again after the failure: the next open finds the port free.
    EXPECT_EQ(open(0), 0);
}

TEST_F(RchRegister, AFailedLoadSaysWhereItStopped)
{
    load_table(13);
    ASSERT_EQ(open(0), 0);
    // Clearing display, clearing string and its result, sending display, the download, the second block's
    // result.
    sim.statuses("AAAAAAD");
    EXPECT_EQ(reg_plu_load(&reg, 13, nullptr), RCH_ERR_COMMAND_FORMAT);
    // The global error detail starts with the 16-character code of a record, here
    // 0000000080012313, so the caller can tell where the load stopped.
    EXPECT_EQ(std::string(register_error_detail, 16), plu_record(13).substr(0, 16));
    EXPECT_EQ(sim.data_frames('v').back(), "ERRORE DI TRASMISS  ");

    // A register that never shows the sending text ends the load after a few tries.
    sim.clear_log();
    sim.statuses("AAA" + std::string(5 * 10, 'C'));
    EXPECT_EQ(reg_plu_load(&reg, 13, nullptr), RCH_ERR_BUSY);
    // Command 300 goes out once for each display attempt: one for the clearing text, which
    // succeeds, and then the limited number of tries for the sending text.
    int displays = 0;
    for (const Received& r : sim.received())
        displays += r.kind == Received::command && r.text == "300";
    EXPECT_EQ(displays, 1 + sending_text_attempts);
}

TEST_F(RchRegister, RefusedFramesAreRetriedThenReported)
{
    ASSERT_EQ(open(0), 0);
    sim.clear_log();
    sim.refuse_next(3);
    EXPECT_EQ(reg_display_text(&reg, "BUONGIORNO"), 0);
    // Three refused commands and the accepted fourth. Ten refusals in a row, further down, exceed
    // the driver's patience and are reported as busy.
    EXPECT_EQ(sim.count(Received::command), 4);
    EXPECT_EQ(sim.data_frames('v').back(), "BUONGIORNO          ");

    sim.refuse_next(10);
    EXPECT_EQ(reg_display_text(&reg, "ANCORA"), RCH_ERR_BUSY);
    sim.statuses("E");
    // plu_record returns a temporary string, so its 39 bytes are copied into a buffer that lives
    // as long as the update pointing to it.
    unsigned char record[40];
    std::memcpy(record, plu_record(1).data(), 39);
    PluUpdate update{plu_add, 0, record};
    EXPECT_EQ(reg_plu_update(&reg, &update), RCH_ERR_PROGRAM_REFUSED);
    // A refusal by the register appears both as the return value and in the update's result,
    // unlike a duplicate in an external table, where the call returns 0.
    EXPECT_EQ(update.result, RCH_ERR_PROGRAM_REFUSED);
}

TEST_F(RchRegister, DamagedRepliesAreAskedAgain)
{
    ASSERT_EQ(open(0), 0);
    sim.clear_log();
    sim.damage_next(2);
    EXPECT_EQ(reg_display_text(&reg, "PROVA"), 0);
    // Two damaged replies and the good one take three polls.
    EXPECT_EQ(sim.count(Received::poll), 3);
    sim.damage_next(10);
    EXPECT_EQ(reg_display_text(&reg, "PROVA"), RCH_ERR_BUSY);
}

TEST_F(RchRegister, NoReceiptIsLostOrCountedTwice)
{
    ASSERT_EQ(open(0), 0);
    sim.add_journal_block({item_record(1, 0, 2, 300, 100), end_record(1, 15, 1, 300, 40, 9)});
    sim.add_journal_block({item_record(1, 0, 2, 700, 100), end_record(1, 15, 1, 700, 41, 9)});
    ReceiptBatch batch;
    // A journal frame sent twice and one damaged, and late replies: each receipt comes once.
    sim.repeat_next(1);
    ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
    ASSERT_EQ(batch.count, 2);
    EXPECT_EQ(batch.rows[1].end.receipt_number, 40);
    sim.damage_next(1);
    sim.answer_late(1, 3000);
    ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
    ASSERT_EQ(batch.count, 2);
    EXPECT_EQ(batch.rows[1].end.receipt_number, 41);
    // The empty third batch shows that the repeated frame did not turn into an extra receipt.
    ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
    EXPECT_EQ(batch.count, 0);
    // A register that stops answering is a reported error, and what it held stays there.
    sim.add_journal_block({item_record(1, 0, 2, 900, 100), end_record(1, 15, 1, 900, 42, 9)});
    sim.set_silent(true);
    EXPECT_EQ(reg_next_receipt(&reg, &batch), RCH_ERR_NAK);
    sim.set_silent(false);
    ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
    ASSERT_EQ(batch.count, 2);
    EXPECT_EQ(batch.rows[1].end.receipt_number, 42);
}

TEST_F(RchRegister, ClearingThePluTableAndTheModelsOwnKeys)
{
    ASSERT_EQ(open(0), 0);
    sim.clear_log();
    ASSERT_EQ(reg_plu_clear(&reg), 0);
    // Display texts are padded to 20 characters, and the order matters: the first announces the
    // clearing, the second confirms it.
    EXPECT_EQ(sim.data_frames('v'),
              (std::vector<std::string>{"AZZERAMENTO PLU     ", "PLU AZZERATI        "}));
    EXPECT_EQ(sim.data_frames('t'), std::vector<std::string>{"3500000000000000000000000000000000000000"});
    (void)reg_close(&reg);

    // A G1200 works only as a slave, and has keys of its own.
    ASSERT_EQ(open(REG_FLAG_SLAVE, "Model=G1200"), 0);
    EXPECT_EQ(sim.data_frames('t').back(), "35081000001100000000000000000000000000000000000000");
    EXPECT_EQ(sim.data_frames('v').back(), "PC OK - SLAVE       ");
    ASSERT_EQ(reg_subtotal(&reg, 1), 0);
    EXPECT_EQ(sim.data_frames('u').back(), "1035");
    (void)reg_close(&reg);
    // A G600 has no slave mode: nothing is sent without its text.
    EXPECT_EQ(open(REG_FLAG_SLAVE, "Model=G600"), RCH_ERR_MODE);
}

TEST_F(RchRegister, AReceiptLongerThanABatchComesInTwo)
{
    ASSERT_EQ(open(0), 0);
    std::vector<std::string> first, second;
    for (int i = 1; i <= 20; ++i)
        first.push_back(item_record(1, 0, 1, i, 100));
    for (int i = 21; i <= 40; ++i)
        second.push_back(item_record(1, 0, 1, i, 100));
    sim.add_journal_block(first);
    sim.add_journal_block(second);
    // The total 820 is the sum of the item amounts 1 to 40, spread over two blocks with the
    // receipt's end in a third.
    sim.add_journal_block({end_record(1, 15, 1, 820, 50, 12)});
    ReceiptBatch batch;
    // Blocks without the receipt's end: nothing to hand over yet.
    for (int block = 0; block < 2; ++block) {
        ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
        EXPECT_EQ(batch.count, 0);
    }
    ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
    ASSERT_EQ(batch.count, receipt_batch_rows);
    EXPECT_EQ(batch.rows[31].amount, Amount(32, 0));
    // A last row whose number is not 0 tells the caller that the receipt goes on and another call
    // is needed.
    EXPECT_NE(batch.rows[31].row_number, 0);
    ASSERT_EQ(reg_next_receipt(&reg, &batch), 0);
    // Of 41 rows, 40 items and the end, the first batch took 32, which leaves 9.
    ASSERT_EQ(batch.count, 9);
    EXPECT_EQ(batch.rows[0].amount, Amount(33, 0));
    EXPECT_EQ(batch.rows[8].row_number, 0);
    EXPECT_EQ(batch.rows[8].end.receipt_number, 50);
}

TEST_F(RchRegister, ARepeatedReplyIsNotTakenForTheNextOne)
{
    ASSERT_EQ(open(0), 0);
    sim.repeat_next(1);
    EXPECT_EQ(reg_display_text(&reg, "UNO"), 0);
    sim.clear_log();
    EXPECT_EQ(reg_display_text(&reg, "DUE"), 0);
    // One command, one poll and one frame: the leftover was not read as an answer.
    EXPECT_EQ(sim.count(Received::command), 1);
    EXPECT_EQ(sim.count(Received::poll), 1);
    EXPECT_EQ(sim.data_frames('v'), std::vector<std::string>{"DUE                 "});
}

TEST_F(RchRegister, ReceiptKeysReportTheirFailures)
{
    ASSERT_EQ(open(0), 0);
    std::string record = plu_record(5);
    SaleLine line;
    line.plu_record = reinterpret_cast<const unsigned char*>(record.data());
    line.unit_price = Amount(250, 2);
    line.quantity = Quantity(2500, 3);
    sim.clear_log();
    // 2,5 kg at 2,50: one piece at 6,25.
    ASSERT_EQ(reg_sell(&reg, line), 0);
    EXPECT_TRUE(sim.data_frames('u').empty());
    // The frame leaves out the code, so the price starts after the 12 characters of description.
    // The line's own price replaces the 2,55 of the record.
    EXPECT_EQ(sim.data_frames('r').back().substr(12, 8), "00000625");

    sim.clear_log();
    line.quantity = Quantity(3, 0);
    ASSERT_EQ(reg_sell(&reg, line), 0);
    // A whole quantity is keyed in: 1203 is the digit 3, sent before the key 1060.
    EXPECT_EQ(sim.data_frames('u'), (std::vector<std::string>{"1203", "1060"}));

    sim.clear_log();
    Percent discount(75, 1);
    ASSERT_EQ(reg_discount(&reg, &discount, nullptr, 1), 0);
    // The percentage is written back with two decimals: 7.5 becomes 7.50. The keys below then
    // spell 7, 5 and 0, with 1053 standing between the whole part and the decimals.
    EXPECT_EQ(discount, Percent(750, 2));
    EXPECT_EQ(sim.data_frames('u'), (std::vector<std::string>{"1207", "1053", "1205", "1200", "1018"}));

    sim.clear_log();
    Amount paid(1250, 2);
    ASSERT_EQ(reg_close_receipt(&reg, &paid, 1), 0);
    // The amount 12,50 is keyed as the digits 1, 2, 5, 0 without a separator, between an opening
    // and a closing key.
    EXPECT_EQ(sim.data_frames('u'),
              (std::vector<std::string>{"1040", "1201", "1202", "1205", "1200", "1001"}));

    sim.clear_log();
    Amount deduction(-150, 2);
    ASSERT_EQ(reg_deduction(&reg, &deduction, 1), 0);
    // Only the digits of 150 are keyed; no key is sent for the minus sign.
    EXPECT_EQ(sim.data_frames('u'), (std::vector<std::string>{"1073", "1201", "1205", "1200", "1021"}));

    sim.set_silent(true);
    EXPECT_EQ(reg_subtotal(&reg, 1), RCH_ERR_BUSY);
    EXPECT_EQ(reg_close_receipt(&reg, nullptr, 1), RCH_ERR_BUSY);
    EXPECT_EQ(reg_sell(&reg, line), RCH_ERR_BUSY);
}

TEST_F(RchRegister, TheEngineCollectsWhatTheRegisterCalledWith)
{
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_FROM_ARCHIVE), 0);
    EXPECT_EQ(sim.data_frames('v').back(), "MAC OK - PLU ESTERNI");
    // A description in one journal frame, its sale line in the next.
    sim.call_with_journal({description_record(30, "80012345")});
    ASSERT_TRUE(run_engine_until([&] { return sim.calls_done() && engine_idle(); }));
    ReceiptRow row;
    // The description by itself makes no row, so the engine has to keep it until the sale line
    // arrives in a later frame.
    EXPECT_EQ(reg_next_row(&reg, &row), REG_NOTHING_WAITING);
    sim.damage_next(1); // the engine asks again and the register repeats
    sim.call_with_journal({item_record(2, 0, 0, 500, 200), end_record(1, 15, 1, 500, 7, 11)});
    ASSERT_TRUE(run_engine_until([&] { return sim.calls_done() && engine_idle(); }));
    int32_t waiting = 0;
    ASSERT_EQ(reg_get_status(&reg, &waiting), 0);
    EXPECT_EQ(waiting, 2);
    // On success the return value is the number of rows still waiting, so 0 comes with a valid
    // last row. Only REG_NOTHING_WAITING means that no row was delivered.
    ASSERT_EQ(reg_next_row(&reg, &row), 1);
    EXPECT_EQ(code_of(row), "80012345        ");
    EXPECT_EQ(row.amount, Amount(500, 0));
    ASSERT_EQ(reg_next_row(&reg, &row), 0);
    EXPECT_EQ(row.row_number, 0);
    EXPECT_EQ(reg_next_row(&reg, &row), REG_NOTHING_WAITING);

    // A journal frame sent twice is stored once.
    sim.repeat_next(1);
    sim.call_with_journal({item_record(1, 0, 4, 120, 100), end_record(1, 15, 1, 120, 8, 11)});
    ASSERT_TRUE(
        run_engine_until([&] { return sim.calls_done() && engine_idle() && state().ring_count == 2; }));
    // The leftover copy drains away without being taken for a call.
    ASSERT_TRUE(run_engine_until([steps = 0]() mutable { return ++steps > 150; }));
    ASSERT_EQ(reg_get_status(&reg, &waiting), 0);
    EXPECT_EQ(waiting, 2);
    ASSERT_EQ(reg_next_row(&reg, &row), 1);
    ASSERT_EQ(reg_next_row(&reg, &row), 0);

    // A PLU request, answered from the archive by the GUI side.
    sim.call_for_plu("80012345");
    PluDescriptor request;
    // The condition itself takes the request from the driver. Once taken it is not handed out
    // again, as the second call below shows.
    ASSERT_TRUE(run_engine_until([&] { return reg_get_plu_request(&reg, &request) == 1; }));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(request.record), 16), "80012345        ");
    EXPECT_EQ(request.state, plu_taken);
    PluDescriptor again;
    EXPECT_EQ(reg_get_plu_request(&reg, &again), 0);
    // The archive's record overwrites the requested code in the same descriptor, and the state
    // must be set before posting. The register is then sent the record without its 16-character
    // code.
    std::memcpy(request.record, plu_record(7).data(), 39);
    request.state = plu_answered;
    ASSERT_EQ(reg_post_plu_answer(&reg, &request), 0);
    ASSERT_TRUE(run_engine_until([&] { return sim.calls_done() && engine_idle(); }));
    EXPECT_EQ(sim.data_frames('r').back(), plu_record(7).substr(16));

    sim.call_for_plu("99999999");
    ASSERT_TRUE(run_engine_until([&] { return reg_get_plu_request(&reg, &request) == 1; }));
    request.state = plu_not_found;
    ASSERT_EQ(reg_post_plu_answer(&reg, &request), 0);
    ASSERT_TRUE(run_engine_until([&] { return sim.calls_done() && engine_idle(); }));
    EXPECT_EQ(sim.data_frames('G').size(), 1u);
    ReceiptBatch batch;
    // With external PLUs the engine owns the journal, so the batch call is refused and rows are
    // read with reg_next_row.
    EXPECT_EQ(reg_next_receipt(&reg, &batch), RCH_ERR_EXTERNAL_MODE);
}

TEST_F(RchRegister, PluRequestsAnsweredFromTheTableOrRefused)
{
    load_table(5);
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_FROM_TABLE), 0);
    // The full 16 digits with their leading zeros are sent, the same form as the codes in the
    // table.
    sim.call_for_plu("0000000080012303");
    ASSERT_TRUE(run_engine_until([&] { return sim.calls_done() && engine_idle(); }));
    EXPECT_EQ(sim.data_frames('r').back(), plu_record(3).substr(16));
    // Neither in the table nor to be asked of the archive: not found at once.
    sim.call_for_plu("0000000080019999");
    ASSERT_TRUE(run_engine_until([&] { return sim.calls_done() && engine_idle(); }));
    EXPECT_EQ(sim.data_frames('G').size(), 1u);
    PluDescriptor request;
    EXPECT_EQ(reg_get_plu_request(&reg, &request), 0);
}

TEST_F(RchRegister, AFullRingCountsWhatItLost)
{
    RegisterOpening opening;
    opening.flags = REG_FLAG_PLU_EXTERNAL;
    opening.journal_capacity = 34;
    ASSERT_EQ(reg_open(&reg, opening), 0);
    // Four calls of nine records make 36 for a ring of 34, so two are lost.
    for (int call = 0; call < 4; ++call)
        sim.call_with_journal(std::vector<std::string>(9, item_record(1, 0, 1, 100, 100)));
    ASSERT_TRUE(run_engine_until([&] { return sim.calls_done() && engine_idle(); }));
    int32_t waiting = 0, lost = 0;
    ASSERT_EQ(reg_get_status(&reg, &waiting), 0);
    EXPECT_EQ(waiting, 34);
    // The loss is written to the archive's log when rows are next taken.
    static std::vector<std::string> logged;
    logged.clear();
    set_error_log([](Tag, Result, std::string_view text) { logged.emplace_back(text); });
    ReceiptRow row;
    ASSERT_EQ(reg_next_row(&reg, &row), 33);
    set_error_log(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    // The blanks around the 2 keep it from matching a digit inside a larger number.
    EXPECT_NE(logged[0].find(" 2 "), std::string::npos) << logged[0];
    // Writing the loss to the log does not reset the counter; reading it here does, so the second
    // reading gives 0.
    ASSERT_EQ(reg_get_lost_records(&reg, &lost), 0);
    EXPECT_EQ(lost, 2);
    ASSERT_EQ(reg_get_lost_records(&reg, &lost), 0);
    EXPECT_EQ(lost, 0);
}

} // namespace
} // namespace velto::cashreg
