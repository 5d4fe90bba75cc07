/*
 * Checks the Fasy cash register driver at two levels. The packet, journal and article-answer
 * functions are first called directly on a bare link or state; then the driver is opened through
 * the general register interface against a simulated register, and the commands and answers that
 * register recorded are compared. Time is simulated: a wait moves the program's clock in small
 * steps while short real sleeps let the driver's worker and the pseudo-terminal catch up. Journal
 * records go in one by one and come out as numbered rows closed by an end row, with nothing
 * readable before that end.
 */
#include "app/cashreg/fasy/fasy_driver.h"
#include "app/cashreg/simulated_fasy_register.h"
#include "app/shell/settings.h"
#include "platform/files/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace velto::cashreg {
namespace {

using namespace fasy;
using testing::SimulatedFasyRegister;
using testing::SimulatedTime;

// Pads on the left up to the width. A longer text is returned whole, because the min keeps the
// unsigned subtraction from wrapping below zero; right("99", 10) gives eight spaces and 99.
std::string right(std::string text, size_t width)
{
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

// Unlike `right`, this gives exactly the width: resize cuts a longer text as well as filling a
// shorter one with spaces.
std::string left(std::string text, size_t width)
{
    text.resize(width, ' ');
    return text;
}

using testing::fasy_closed;
using testing::fasy_opened;
using testing::fasy_paid;
using testing::fasy_sale;
using testing::fasy_total;
using testing::fasy_variation;

std::string code_of(const ReceiptRow& row)
{
    return std::string(row.code_text());
}

// ---- Packets.

TEST(FasyLink, PacketsCarryTheNumberAndChecksum)
{
    FasyLink link;
    // The first packet after start-up carries 0xFF.
    ASSERT_EQ(fasy_prepare_packet(link, {}), 0);
    EXPECT_EQ(link.outgoing[2], 0xFF);

    link.last_number = 0x41;
    ASSERT_EQ(fasy_prepare_packet(link, {}), 0);
    // With no payload the length byte is 0x26 (38). The sum of 0x03, 0x26 and 0x41 is 106, or 1 *
    // 64 + 42; each six-bit half is added to 0x20, giving '!' (0x21) and 'J' (0x4A) ahead of the
    // closing 0x04.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(link.outgoing), size_t(link.outgoing_length)),
              std::string("\x03\x26\x41!J\x04"));
    EXPECT_EQ(testing::fasy_packet(0x41, ""), "\x03\x26\x41!J\x04");

    unsigned char high = 0, low = 0;
    // 0xFC0 and 0xFFF have the upper six bits set, which simply added to 0x20 would give 0x5F;
    // 0x03F has an empty upper half and gives 0x20 in the ordinary way.
    for (int32_t sum : {0xFC0, 0xFFF, 0x03F}) {
        fasy_checksum_characters(sum, &high, &low);
        EXPECT_EQ(high, 0x20) << sum; // six set bits count as none
    }
    // Bytes of 0x80 and more count as negative.
    const unsigned char bytes[] = {0x03, 0x80};
    EXPECT_EQ(fasy_checksum(bytes, 2), 3 - 128);
    // 58 bytes is the longest payload: its length byte is 38 + 58 = 96, and one byte more is
    // refused.
    EXPECT_EQ(fasy_prepare_packet(link, std::string(59, 'x')), GEN_ERR_TOO_LONG);
    ASSERT_EQ(fasy_prepare_packet(link, std::string(58, 'x')), 0);
    EXPECT_EQ(link.outgoing[1], 96);
}

// ---- The journal, record by record.

class FasyJournal : public ::testing::Test
{
protected:
    void record(const std::string& text)
    {
        fasy_journal_record(state, "0000000001S" + std::string("0001") + text);
    }
    std::vector<ReceiptRow> rows()
    {
        std::vector<ReceiptRow> taken;
        ReceiptRow row;
        while (fasy_next_row(state, &row) == 0)
            taken.push_back(row);
        return taken;
    }
    FasyState state;
};

TEST_F(FasyJournal, RecordsBecomeRows)
{
    record(fasy_opened(42, '3'));
    record(fasy_sale("TEA", 'C', 120, 500));
    record(fasy_sale("80012345", 'A', 250, 2000, 'R'));
    // A quantity of -1 passed here ends as a row with quantity 0 and amount 0, though the price is
    // 250.
    record(fasy_sale("BLANK", 'B', 250, -1, 'S'));
    // The CA record holds the code for the E record that follows and is used up by it: the second
    // E record gets sixteen spaces.
    record("CA" + left("8001234567890123", 16));
    // An E record carries a price and a quantity but no code: 99 * 3000 / 1000 is the 297 expected
    // below. The '+' comes out as kind 3, where a space comes out as kind 1.
    record("E+A" + right("99", 10) + right("3000", 7));
    record("E A" + right("10", 10) + right("1000", 7)); // no "CA" before it
    record(fasy_variation('T', -50));
    record(fasy_variation(' ', 30));
    record(fasy_variation('X', 30));
    record(fasy_total(1000));
    record(fasy_paid(1000));
    EXPECT_TRUE(rows().empty()); // nothing before the receipt's end
    record("ZZ unknown");
    record(fasy_closed(42));

    auto taken = rows();
    // Fourteen records go in and nine rows come out: three sales, two E records, three variations
    // and the end. The opening, the CA, the total, the payment and the unknown record yield no
    // row.
    ASSERT_EQ(taken.size(), 9u);
    struct Expected
    {
        std::string code;
        int16_t kind, department;
        // Price times a quantity in thousandths: 120 * 500 / 1000 is 60 and 250 * 2000 / 1000 is
        // 500. No decimals are attached at this stage.
        Amount amount;
        Quantity quantity;
    } expected[] = {
        {left("TEA", 16), 1, 3, Amount(60, 0), Quantity(500, 3)},
        {left("80012345", 16), 2, 1, Amount(500, 0), Quantity(2000, 3)},
        {left("BLANK", 16), 3, 2, Amount(0, 0), Quantity(0, 3)},
        {"8001234567890123", 3, 1, Amount(297, 0), Quantity(3000, 3)},
        {std::string(16, ' '), 1, 1, Amount(10, 0), Quantity(1000, 3)},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(taken[i].row_number, int16_t(i + 1));
        EXPECT_EQ(code_of(taken[i]), expected[i].code) << i;
        EXPECT_EQ(taken[i].kind, expected[i].kind) << i;
        EXPECT_EQ(taken[i].department, expected[i].department) << i;
        EXPECT_EQ(taken[i].amount, expected[i].amount) << i;
        EXPECT_EQ(taken[i].quantity, expected[i].quantity) << i;
    }
    // A variation row drops the sign: -50 arrives as 50, with kind 9 for the 'T'. A letter such as
    // 'X' still makes a row, of kind 0.
    EXPECT_EQ(taken[5].kind, 9);
    EXPECT_EQ(taken[5].amount, Amount(50, 0));
    EXPECT_EQ(taken[6].kind, 5);
    EXPECT_EQ(taken[7].kind, 0);
    const ReceiptRow& end = taken[8];
    EXPECT_EQ(end.row_number, 0);
    EXPECT_EQ(end.amount, Amount(0, 0));
    EXPECT_EQ(end.end.receipt_number, 42);
    EXPECT_EQ(end.end.operator_number, 2);
    EXPECT_EQ(end.end.day, 31);
    EXPECT_EQ(end.end.month, 12);
    EXPECT_EQ(end.end.year, 26);
    EXPECT_EQ(end.end.hour, 18);
    EXPECT_EQ(end.end.minute, 45);
    EXPECT_EQ(end.end.payment_kind, 1);
}

TEST_F(FasyJournal, AVoidedReceiptDeliversNothing)
{
    record(fasy_opened(7));
    record(fasy_sale("A", 'A', 100, 1000));
    record(fasy_sale("B", 'A', 100, 1000));
    record("CV" + std::string(14, ' ') + "   7");
    record(fasy_closed(7)); // its end, without an opening, commits nothing
    EXPECT_TRUE(rows().empty());
    record(fasy_opened(8));
    record(fasy_sale("C", 'A', 100, 1000));
    record(fasy_closed(8));
    auto taken = rows();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].row_number, 1);
    EXPECT_EQ(taken[1].end.receipt_number, 8);
}

TEST(FasyPluAnswer, TheRegistersThirtyFourCharacters)
{
    FasyState state;
    // The 47 characters are code 16, description 18, price 10, one flag and department 2. The code
    // is left out of the answer, which is 18 + 10 + 6 = 34 long, with the tab and 0x7F turned into
    // dots.
    std::string record = left("80012345", 16) + left("TE\tVERDE\x7f", 18) + right("2,50", 10) + " " + "00";
    std::memcpy(state.plu_buffer, record.data(), record.size());
    EXPECT_EQ(fasy_plu_answer(state), left("TE.VERDE.", 18) + right("2,50", 10) + "A91000");
    // Department 00 is answered as 'A' and 03 as 'C'; the letter stands at index 18 + 10 = 28 of
    // the answer.
    state.plu_buffer[PluAnswerLayout::department + 1] = '3';
    EXPECT_EQ(fasy_plu_answer(state).substr(28, 1), "C");
}

// ---- Against a simulated register.

class FasyRegister : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are shared by the whole program, so they are reset before and after: a flag
        // left by one test would change how the next one opens.
        program_config() = ProgramConfig{};
        ASSERT_EQ(reg_create_interface(&reg, "PLU_", &fasy_entry), 0);
    }
    void TearDown() override
    {
        (void)reg_destroy(&reg);
        program_config() = ProgramConfig{};
    }

    Result open(uint32_t flags)
    {
        RegisterOpening opening;
        opening.flags = flags;
        return reg_open(&reg, opening);
    }
    FasyState& state() { return *static_cast<FasyState*>(reg.command.driver_state); }
    // Lets the program's time run until `done`, or ten real seconds.
    template <typename Done>
    bool run_until(Done done)
    {
        // The limit is in real time because the loop itself moves the simulated clock: at 10 ms a
        // pass, a simulated limit could run out while the worker had hardly run.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up) {
                for (const auto& reply : sim.replies())
                    std::fprintf(stderr, "[%s] -> [%s] %d %d\n", reply.to.c_str(), reply.payload.c_str(),
                                 int(reply.answers), int(reply.good));
                return false;
            }
            // The simulated register works first, then the clock moves, then a real sleep lets the
            // driver's thread run. Without the sleep the clock would race ahead and the driver
            // could time out.
            sim.settle();
            SimulatedTime::advance(10);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool journal_sent()
    {
        return run_until([&] { return sim.script_done(); });
    }
    std::vector<ReceiptRow> rows()
    {
        std::vector<ReceiptRow> taken;
        ReceiptRow row;
        while (reg_next_row(&reg, &row) == 0)
            taken.push_back(row);
        return taken;
    }
    // The commands the register received from the `first` on, once `count` of them have come: what the PC
    // has just written may still be on its way through the pseudo-terminal.
    std::vector<std::string> commands_since(size_t first, size_t count)
    {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        auto all = sim.commands();
        // Waits for the count but returns whatever has come by then: an extra command fails the
        // comparison too, and a missing one gives a short list after two real seconds.
        while (all.size() < first + count && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sim.settle();
            all = sim.commands();
        }
        // The min keeps the start inside the vector when fewer than `first` commands are there.
        return {all.begin() + std::ptrdiff_t(std::min(first, all.size())), all.end()};
    }

    // Members are destroyed in reverse, so the interface goes before the register it talks to, and
    // the clock goes last.
    SimulatedTime time;
    SimulatedFasyRegister sim;
    RegisterInterface reg;
};

TEST_F(FasyRegister, TheRegisterAsksForAnArticleAndItsReceiptIsCollected)
{
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL), 0);
    EXPECT_EQ(sim.commands(), std::vector<std::string>{"*D PLU ESTERNI"});

    sim.ask_for_plu("80012345");
    PluDescriptor request;
    ASSERT_TRUE(run_until([&] { return reg_get_plu_request(&reg, &request) == 1; }));
    ASSERT_EQ(request.record_size, 47);
    // The record starts with the 16 characters of the code, here with a leading space; the answer
    // is copied in behind them and fills the other 31 of the 47.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(request.record), 16), " 80012345       ");
    // The collection task answers from the articles.
    std::string answer = left("TE VERDE", 18) + right("2,50", 10) + " " + "01";
    std::memcpy(request.record + 16, answer.data(), answer.size());
    request.state = plu_answered;
    ASSERT_EQ(reg_post_plu_answer(&reg, &request), 0);
    ASSERT_TRUE(run_until([&] { return sim.script_done(); }));
    ASSERT_TRUE(run_until([&] { return sim.answers_to('I').size() == 1; }));
    EXPECT_EQ(sim.answers_to('I')[0], left("TE VERDE", 18) + right("2,50", 10) + "A91000");

    sim.send_journal({fasy_opened(12), fasy_sale("80012345", 'A', 250, 2000), fasy_total(500), fasy_paid(500),
                      fasy_closed(12)});
    ASSERT_TRUE(journal_sent());
    ASSERT_TRUE(run_until([&] { return sim.answers_to('S').size() == 5; }));
    auto taken = rows();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(code_of(taken[0]), left("80012345", 16));
    EXPECT_EQ(taken[0].amount, Amount(500, 0));
    EXPECT_EQ(taken[0].quantity, Quantity(2, 0));
    EXPECT_EQ(taken[1].row_number, 0);
    EXPECT_EQ(taken[1].end.receipt_number, 12);

    // An unknown code gets the empty packet.
    sim.ask_for_plu("99999999");
    ASSERT_TRUE(run_until([&] { return reg_get_plu_request(&reg, &request) == 1; }));
    request.state = plu_not_found;
    ASSERT_EQ(reg_post_plu_answer(&reg, &request), 0);
    ASSERT_TRUE(run_until([&] { return sim.answers_to('I').size() == 2; }));
    EXPECT_EQ(sim.answers_to('I')[1], "");
}

TEST_F(FasyRegister, TheSeventhIdlePollAndEveryTwentySixthAfterItAreAnsweredWithAPluPoll)
{
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL), 0);
    // Forty answers after the open's two take in index 6 and index 32 = 6 + 26; the next one, 58,
    // lies beyond.
    ASSERT_TRUE(run_until([&] { return sim.answers_to(' ').size() >= 2 + 40; }));
    auto answers = sim.answers_to(' ');
    // The open's two answers, then the worker's.
    for (size_t i = 2; i < 42; ++i)
        EXPECT_EQ(answers[i], (i - 2 == 6 || i - 2 == 32) ? "*P" : "") << i - 2;
}

TEST_F(FasyRegister, TheDailyLogTellsWhatPassedOnTheLine)
{
    velto::testing::TempFolder home;
    // Set before the open, because the log begins with the opening, and kept until after the
    // close, whose result is among the lines looked for.
    ASSERT_EQ(setenv("VELTO_HOME", home.path().c_str(), 1), 0);
    program_config().flags.set(ProgramConfig::Flags::register_daily_log);
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL), 0);
    sim.send_journal({fasy_opened(3), fasy_sale("A", 'A', 100, 1000), fasy_closed(3)});
    ASSERT_TRUE(journal_sent());
    (void)reg_close(&reg);
    unsetenv("VELTO_HOME");
    std::vector<std::filesystem::path> logs;
    for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/Logs"))
        logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].filename().string().starts_with("fasy")) << logs[0];
    std::ifstream in(logs[0], std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    for (const char* line : {"fasyecho_open = 0\r\n", "---> Apertura data = 31/12/26 ora = 18:45",
                             "**** Vendita plu = A", "<--- Chiusura", "fasyecho_close = 0\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(FasyRegister, ASilentRegisterFailsTheOpenWithoutHanging)
{
    sim.set_silent(true);
    auto started = std::chrono::steady_clock::now();
    uint64_t clock_started = SimulatedTime::now();
    EXPECT_EQ(open(REG_FLAG_PLU_EXTERNAL), FASY_ERR_NO_PACKET);
    // Six attempts a second apart.
    EXPECT_GE(SimulatedTime::now() - clock_started, 6000u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // One poll goes out for the whole open; the attempts listen for an answer and do not repeat
    // it.
    EXPECT_EQ(sim.polls_received(), 1);
    // The port was closed again: a register that wakes up opens.
    sim.set_silent(false);
    EXPECT_EQ(open(REG_FLAG_PLU_EXTERNAL), 0);
    (void)reg_close(&reg);

    // A late register is waited for within the attempts, and a busy one for as long as it is busy.
    sim.answer_late(1, 4500);
    clock_started = SimulatedTime::now();
    EXPECT_EQ(open(REG_FLAG_PLU_EXTERNAL), 0);
    EXPECT_GE(SimulatedTime::now() - clock_started, 4500u);
    (void)reg_close(&reg);
    sim.busy_next(10);
    EXPECT_EQ(open(REG_FLAG_PLU_EXTERNAL), 0);
    auto replies = sim.replies();
    EXPECT_EQ(std::count_if(replies.begin(), replies.end(),
                            [](const testing::FasyReply& r) { return r.to == "BELL" && r.answers; }),
              10);
}

TEST_F(FasyRegister, ARefusedModeCommandFailsTheOpen)
{
    sim.refuse_next(1);
    EXPECT_EQ(open(0), FASY_ERR_MODE_REFUSED);
    ASSERT_EQ(open(0), 0);
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"*D SLAVE", "*D SLAVE"}));
}

TEST_F(FasyRegister, DamagedPacketsAreSentAgainAndCountedOnce)
{
    // The open's poll is damaged: the register sends it again within the attempts.
    sim.damage_next(1);
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL), 0);
    EXPECT_EQ(sim.packets_sent_again(), 1);

    sim.damage_next(3);
    sim.send_journal({fasy_opened(5), fasy_sale("A", 'A', 100, 1000), fasy_closed(5)});
    ASSERT_TRUE(journal_sent());
    // The counter runs on from the 1 checked above, so this asks for at least one more packet sent
    // again during the journal.
    EXPECT_GE(sim.packets_sent_again(), 2);
    auto taken = rows();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].end.receipt_number, 5);
    (void)reg_close(&reg);

    // A register whose packets all arrive damaged is a failed open.
    sim.damage_next(1000);
    EXPECT_EQ(open(REG_FLAG_PLU_EXTERNAL), FASY_ERR_NO_PACKET);
}

TEST_F(FasyRegister, RepeatedPacketsAreAnsweredButCountedOnce)
{
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL), 0);
    sim.repeat_next(20);
    sim.send_journal(
        {fasy_opened(6), fasy_sale("A", 'A', 100, 1000), fasy_sale("A", 'A', 100, 1000), fasy_closed(6)});
    ASSERT_TRUE(journal_sent());
    ASSERT_TRUE(run_until([&] { return sim.answers_to('S').size() == 4; }));
    auto taken = rows();
    // The same article twice is two rows; each packet twice is still one.
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[1].row_number, 2);
    EXPECT_EQ(taken[2].end.receipt_number, 6);
}

TEST_F(FasyRegister, ReceiptOperationsAsKeyCommands)
{
    ASSERT_EQ(open(0), 0);
    size_t first = sim.commands().size();
    SaleLine tea;
    tea.description = "TEA";
    // A quantity other than 1 is written ahead of the price, as C2,000A1,50; the single piece
    // further down goes with its price alone, C1,50.
    tea.quantity = Quantity(2000, 3);
    tea.unit_price = Amount(150, 2);
    tea.department = 3;
    ASSERT_EQ(reg_open_receipt(&reg), 0);
    ASSERT_EQ(reg_sell(&reg, tea), 0);
    SaleLine one = tea;
    one.quantity = Quantity(1, 0);
    one.kind = 2;
    // The '$' encloses the description in the command, so one inside the text becomes a dot like
    // the tab and 0x7F; left in, it would end the description early.
    one.description = "TE\tV$C1\x7f";
    ASSERT_EQ(reg_sell(&reg, one), 0);
    Percent ten(1000, 2);
    ASSERT_EQ(reg_discount(&reg, &ten, nullptr, 3), 0);
    ASSERT_EQ(reg_discount(&reg, &ten, nullptr, 5), 0);
    ASSERT_EQ(reg_subtotal(&reg, 3), 0); // nothing to send
    ASSERT_EQ(reg_subtotal(&reg, 1), 0);
    Amount off(-150, 2);
    ASSERT_EQ(reg_deduction(&reg, &off, 2), 0);
    ASSERT_EQ(reg_print_text(&reg, std::string(40, 'x').c_str()), 0);
    ASSERT_EQ(reg_close_receipt(&reg, nullptr, 4), 0);
    Amount cash(2000, 2);
    ASSERT_EQ(reg_close_receipt(&reg, &cash, 1), 0);
    // Eleven calls make ten commands, since the subtotal of kind 3 sends none. The forty
    // characters of text are cut to 27, and closing without an amount leaves the figure out: *SQN
    // against *SQ20,00K.
    EXPECT_EQ(
        commands_since(first, 10),
        (std::vector<std::string>{"*Si", "*SC$TEA$C2,000A1,50@3B", "*SEC$TE.V.C1.$C1,50@3B", "*S10J", "*S10",
                                  "*SQ", "*S-1,50I", "*T " + std::string(27, 'x'), "*SQN", "*SQ20,00K"}));
    (void)reg_close(&reg);

    // The register's option: receipts opened with "n", quantities on a text line of their own.
    program_config().extra_flags.set(ProgramConfig::ExtraFlags(0x40));
    ASSERT_EQ(open(0), 0);
    first = sim.commands().size();
    ASSERT_EQ(reg_open_receipt(&reg), 0);
    ASSERT_EQ(reg_sell(&reg, tea), 0);
    // One sale becomes two commands here: the text line shows 2,000 x 1,50, and the sale itself
    // carries the product, 3,00, as a single price.
    EXPECT_EQ(commands_since(first, 3),
              (std::vector<std::string>{"*Sn", "*TS... 2,000 x 1,50", "*SC$TEA$C3,00@3B"}));
}

TEST_F(FasyRegister, ACommandNotTakenInTimeIsWithdrawn)
{
    ASSERT_EQ(open(0), 0);
    SaleLine line;
    line.description = "PANE";
    line.quantity = Quantity(1, 0);
    line.unit_price = Amount(120, 2);
    // A register that stays busy is acknowledged, and takes the command when it polls again.
    sim.busy_next(4);
    size_t first = sim.commands().size();
    ASSERT_EQ(reg_sell(&reg, line), 0);
    EXPECT_EQ(commands_since(first, 1), std::vector<std::string>{"*SC$PANE$C1,20@1B"});

    // One that falls silent: the sale fails after the wait and is never rung up later.
    sim.set_silent(true);
    uint64_t clock_started = SimulatedTime::now();
    line.description = "LATTE";
    EXPECT_EQ(reg_sell(&reg, line), FASY_ERR_TIMEOUT_IN_CMD);
    // The wait is 300 sixtieths of a second, which is 5000 ms.
    EXPECT_GE(SimulatedTime::now() - clock_started, 300u * 1000 / 60);
    // A pending count of 0 shows that the command was taken out of the queue; left there, it would
    // go out when the register next polled.
    EXPECT_EQ(state().pending_count.load(), 0);
    sim.set_silent(false);
    first = sim.commands().size();
    ASSERT_EQ(reg_subtotal(&reg, 1), 0);
    EXPECT_EQ(commands_since(first, 1), std::vector<std::string>{"*SQ"});
    for (const std::string& command : sim.commands())
        EXPECT_EQ(command.find("LATTE"), std::string::npos) << command;

    // A second operation while one waits fails at once.
    ASSERT_EQ(fasy_queue_slave_command(state(), "*SQ"), 0);
    clock_started = SimulatedTime::now();
    EXPECT_EQ(reg_subtotal(&reg, 1), FASY_ERR_NO_PACKET);
    EXPECT_LT(SimulatedTime::now() - clock_started, 100u);
}

} // namespace
} // namespace velto::cashreg
