/*
 * Exercises the cash register driver from pure formatting up to a full conversation. The first
 * tests compare fields, command data and checksums with literal strings. The EpsonPrinter tests
 * then open a register through the reg_ functions and talk to a simulated printer, reading back
 * what it received, executed and acknowledged. A worker on the PC side handles messages the
 * printer sends by itself, so those tests wait for a condition before they look at rows or
 * commands. The last test looks customers up by card in a database. Frame counters live in the
 * link that epson_link() returns, and each simulated printer takes up its numbering from there.
 */
#include "app/cashreg/epson/epson_driver.h"
#include "app/cashreg/simulated_epson.h"
#include "platform/files/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

namespace velto::cashreg {
namespace {

using namespace epson;
using testing::EpsonReceived;
using testing::SimulatedEpson;
using testing::SimulatedTime;

// ---- Fields and frames.

TEST(EpsonFields, NumbersAndTextsTakeTheirWidths)
{
    // Each pair is a scaled integer and its count of decimals: 1250 with 2 is 12.50, and 12345
    // with 4 is 1.2345. Amount fields hold nine digits in hundredths and quantity fields seven
    // digits in thousandths, so 7 becomes 700 and 1.2345 becomes 1234, cut again.
    Amount price(1250, 2), cents(1239, 3), whole(7, 0), huge(12345678901, 2);
    Quantity two(2, 0), half(2500, 3), fraction(12345, 4);
    // An overlong amount keeps its last digits, but an overlong department keeps its first two, so
    // 123 gives "12". In the control byte case the literal is split because B and C are hex
    // digits: written together, \x02B would be read as one longer escape.
    struct Case
    {
        std::string field, expected;
    } cases[] = {
        {amount_field(&price), "000001250"},
        {amount_field(&cents), "000000123"}, // the third decimal is cut, not rounded
        {amount_field(&whole), "000000700"},
        {amount_field(&huge), "345678901"}, // the last nine
        {amount_field(nullptr), "000000000"},
        {quantity_field(&two), "0002000"},
        {quantity_field(&half), "0002500"},
        {quantity_field(&fraction), "0001234"},
        {department_field(5), "05"},
        {department_field(12), "12"},
        {department_field(123), "12"},
        {text_field("MELE", 6), "MELE  "},
        {text_field("ARANCE ROSSE", 6), "ARANCE"},
        // A control byte in a description cannot end or start a frame.
        {text_field("A\x02"
                    "B\x03"
                    "C\x7f",
                    6),
         "A.B.C."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.field, c.expected);
}

TEST(EpsonFields, ReceiptCommandData)
{
    // A sale is a 25 character description, seven digits of quantity, nine of unit price, two of
    // department and a closing "1". MELE has 4 letters, hence the 21 spaces.
    Quantity two(2, 0);
    Amount price(120, 2), paid(5000, 2), off(150, 2);
    EXPECT_EQ(sale_data("MELE", &two, &price, 5),
              "MELE" + std::string(21, ' ') + "0002000" + "000000120" + "05" + "1");
    std::string fifty = "000005000";
    // The label is part of the expected string only for kinds that have one. For kinds 9 and 7 the
    // data starts directly with the amount and is 25 characters shorter, with no blank padding in
    // its place.
    struct Case
    {
        std::string data, expected;
    } cases[] = {
        {payment_data(1, &paid), text_field("CONTANTI", 25) + fifty + "0" + "00" + "1"},
        {payment_data(2, &paid), text_field("ASSEGNI", 25) + fifty + "1" + "00" + "1"},
        {payment_data(5, &paid), text_field("CARTA 2", 25) + fifty + "2" + "02" + "1"},
        {payment_data(9, &paid), fifty + "2" + "00" + "1"}, // no label for a kind it does not know
        {discount_data(2, &off), text_field("SCONTO2", 25) + "000000150" + "0" + "01" + "1"},
        {discount_data(4, &off), text_field("SCONTO GLOBALE", 25) + "000000150" + "2" + "01" + "1"},
        {discount_data(7, &off), std::string("000000150") + "0" + "01" + "1"},
        {deduction_data(2, &off), text_field("PROMOZIONE", 25) + "000000150" + "0" + "01" + "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.data, c.expected);
}

TEST(EpsonFields, PluAnswers)
{
    // The price is given as text and comes out as nine digits padded with zeros on the left. "250"
    // here and "250" with trailing spaces below both give 000000250. The control byte in the
    // description turns into a dot, as in any other text field.
    PluReply full = EpsonFPDatiProdotto("80012345", "MELE\x03 GIALLE", "250", 3, false);
    EXPECT_EQ(full.command, "001");
    EXPECT_EQ(full.data,
              text_field("80012345", 40) + text_field("MELE. GIALLE", 20) + "1" + "000000250" + "03");
    // The last argument picks the brief answer, which has another command number and carries
    // neither the code nor the department.
    PluReply brief = EpsonFPDatiProdotto("80012345", "MELE", "250      ", 3, true);
    EXPECT_EQ(brief.command, "057");
    EXPECT_EQ(brief.data, text_field("MELE", 20) + "1" + "000000250");
    EXPECT_EQ(plu_not_found_reply().command, "002");
    EXPECT_EQ(plu_not_found_reply().data, "");
}

TEST(EpsonFrames, ChecksumIsTheSignedSumModulo100)
{
    // "01E1085" sums to 48+49+69+49+48+56+53 = 372.
    EXPECT_EQ(epson_build_frame(1, '1', "085", ""), "\x02"
                                                    "01E108572\x03");
    // A byte of 0x80 or more counts as negative: 372 + "01" (97) - 56 (0xC8) = 413.
    EXPECT_EQ(epson_checksum(std::string("01E1085") + "01" + char(0xC8)), "13");
    // The counter has two digits in the frame, so 100 is written as 00.
    EXPECT_EQ(epson_build_frame(100, '1', "066", "01X").substr(1, 2), "00");
}

// ---- Against the simulated printer.

int32_t next_printer_counter()
{
    // The link outlives a single test, so a new simulated printer has to continue from the last
    // counter the link accepted, or its first reply would be out of turn. After 41 it starts at 42
    // and after 99 at 0; a value of 100 or more means no reply was taken yet, and it starts at 0.
    int32_t last = epson_link().receive_counter;
    return last >= 100 ? 0 : (last + 1) % 100;
}

// Customer lookup with one known card, chosen by the test. A match needs the whole code and fills
// in the name; otherwise the result is 0 and the name is left as it was. The card is static and
// keeps its value after the test that set it.
struct CardHolder
{
    static inline std::string card;
    static Result find(std::string_view code, std::string& name)
    {
        if (code != card)
            return 0;
        name = "ROSSI MARIO";
        return 1;
    }
};

class EpsonPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(setenv("VELTO_HOME", (home.path() + "/").c_str(), 1), 0);
        ASSERT_EQ(reg_create_interface(&reg, "PLU_", &epson_entry), 0);
        // Comes after the interface is created, because state() casts the driver_state pointer
        // held in reg.
        state().find_customer = &CardHolder::find;
    }
    // Results are ignored here since a test may already have closed the register, or its opening
    // may have failed.
    void TearDown() override
    {
        (void)reg_close(&reg);
        (void)reg_destroy(&reg);
        unsetenv("VELTO_HOME");
    }
    Result open(uint32_t flags)
    {
        RegisterOpening opening;
        opening.flags = flags;
        return reg_open(&reg, opening);
    }
    EpsonState& state() { return *static_cast<EpsonState*>(reg.command.driver_state); }
    std::vector<std::string> commands()
    {
        std::vector<std::string> seen;
        for (const EpsonReceived& r : sim.executed())
            seen.push_back(r.command);
        return seen;
    }
    // Real time for the worker to do what it must; the program's time runs in its waits.
    template <typename Done>
    bool wait_for(Done done)
    {
        // The limit is in real time, so a condition that never comes true fails the test after
        // about ten seconds and doesn't hang it. The condition is tried before the first sleep,
        // and one that already holds costs nothing.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::vector<ReceiptRow> rows()
    {
        std::vector<ReceiptRow> taken;
        ReceiptRow row;
        // Reading takes the rows out of the queue: a second call returns only what became ready
        // since the first.
        while (reg_next_row(&reg, &row) == 0)
            taken.push_back(row);
        return taken;
    }
    std::string log_text()
    {
        std::ifstream file(state().link->log.path());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Members are built in this order and destroyed in reverse, so the register goes before the
    // printer and the time it talks to, and the folder goes last.
    velto::testing::TempFolder home;
    SimulatedTime time;
    SimulatedEpson sim{next_printer_counter()};
    RegisterInterface reg;
};

TEST_F(EpsonPrinter, SlaveReceiptIsOneFramePerOperation)
{
    ASSERT_EQ(open(0), 0);
    ASSERT_EQ(commands(), (std::vector<std::string>{"088", "062"}));
    EXPECT_EQ(sim.executed()[1].data, "012" + text_field("EPSON SLAVE", 40) + "01");
    EXPECT_EQ(open(0), EPSON_ERR_ALREADY_OPEN);
    // The acknowledgements of the two opening commands must be in before the log is cleared, or a
    // late one would be counted with the five expected for the receipt.
    ASSERT_TRUE(wait_for([&] { return sim.acks() == 2; }));
    sim.clear_log();

    // The next command uses this counter and each one after it adds one modulo 100: starting from
    // 98, the five frames would carry 98, 99, 0, 1 and 2.
    int32_t first = epson_link().send_counter;
    ASSERT_EQ(reg_open_receipt(&reg), 0);
    SaleLine line;
    line.description = "MELE";
    line.quantity = Quantity(2, 0);
    line.unit_price = Amount(120, 2);
    line.department = 5;
    ASSERT_EQ(reg_sell(&reg, line), 0);
    Amount paid(240, 2);
    ASSERT_EQ(reg_subtotal(&reg, 0), 0);
    ASSERT_EQ(reg_close_receipt(&reg, &paid, 1), 0);
    ASSERT_EQ(reg_print_text(&reg, "GRAZIE"), 0);
    // Only the description is cleared. Quantity and price stay as they were, since the expected
    // data of the sale is built from this same line further down.
    line.description = nullptr;
    EXPECT_EQ(reg_sell(&reg, line), -1); // nothing sent

    auto sent = sim.executed();
    ASSERT_EQ(commands(), (std::vector<std::string>{"085", "080", "086", "084", "066"}));
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].counter, (first + int(i)) % 100);
        EXPECT_EQ(sent[i].type, '1');
        EXPECT_EQ(sent[i].data.substr(0, 2), "01");
    }
    EXPECT_EQ(sent[1].data, "01" + sale_data("MELE", &line.quantity, &line.unit_price, 5));
    EXPECT_EQ(sent[2].data, "01000");
    EXPECT_EQ(sent[4].data, "01" + text_field("GRAZIE", 32));
    EXPECT_TRUE(wait_for([&] { return sim.acks() == 5; })); // every reply acknowledged
    EXPECT_NE(log_text().find("epsonfp_send_receive START"), std::string::npos);
}

TEST_F(EpsonPrinter, TheSendCounterWrapsAndMovesOnAfterAFailure)
{
    ASSERT_EQ(open(0), 0);
    sim.clear_log();
    // Starting at 99 checks two things at once: all attempts of one command share its counter, and
    // the next command moves on to 0 even though the one before it failed.
    epson_link().send_counter = 99;
    sim.set_silent(true);
    EXPECT_EQ(reg_open_receipt(&reg), EPSON_ERR_LINK);
    sim.set_silent(false);
    ASSERT_EQ(reg_open_receipt(&reg), 0);
    auto seen = sim.received();
    ASSERT_EQ(seen.size(), 6u); // five attempts with "99", then the next command
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(seen[size_t(i)].counter, 99);
    EXPECT_EQ(seen[5].counter, 0);

    // A reply out of turn is refused and asked for again; with none received yet, any is taken.
    int32_t expected = epson_link().receive_counter;
    // Half a turn away, the expected counter can't match by chance: if it was 3, the link now
    // waits for 53 while the printer goes on from 3.
    epson_link().receive_counter = (expected + 50) % 100;
    sim.clear_log();
    EXPECT_EQ(reg_open_receipt(&reg), EPSON_ERR_LINK);
    EXPECT_EQ(sim.received().size(), 5u);
    // The printer knows the repeated frames as one command and executes it once. An EPSON_ERR_LINK
    // therefore doesn't prove that nothing was done; here only the reply was refused.
    EXPECT_EQ(sim.executed().size(), 1u);
    epson_link().receive_counter = no_counter;
    EXPECT_EQ(reg_open_receipt(&reg), 0);
    // A value below 100 shows that the counter of the accepted reply replaced no_counter, so the
    // order of replies is checked again from here on.
    EXPECT_LT(epson_link().receive_counter, 100);
}

// Each fault ends in the link's attempts: a fault that passes is mended by the
// next attempt and the command is carried out once; one that lasts through all
// five is reported, in the program's time and without a hang.
TEST_F(EpsonPrinter, FaultsAreRetriedThenReported)
{
    ASSERT_EQ(open(0), 0);
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. Those that need no
        // count ignore the second argument, and their cases give 0 for it.
        void (*script)(SimulatedEpson&, int times);
        int times;
        // A printer error n is returned as -n, so 07 gives -7. Error 00 would turn into 0, which
        // means success, and so has a code of its own. Both are valid answers, not link faults,
        // and are not retried.
        Result expected;
        int attempts;
    } cases[] = {
        {"silent", [](SimulatedEpson& s, int) { s.set_silent(true); }, 0, EPSON_ERR_LINK, 5},
        {"refused once", [](SimulatedEpson& s, int n) { s.refuse_next(n); }, 1, 0, 2},
        {"refused", [](SimulatedEpson& s, int n) { s.refuse_next(n); }, 5, EPSON_ERR_LINK, 5},
        {"damaged once", [](SimulatedEpson& s, int n) { s.damage_next(n); }, 1, 0, 2},
        {"damaged", [](SimulatedEpson& s, int n) { s.damage_next(n); }, 5, EPSON_ERR_LINK, 5},
        {"repeated", [](SimulatedEpson& s, int n) { s.repeat_next(n); }, 1, 0, 1},
        {"error 07", [](SimulatedEpson& s, int) { s.error_next(7); }, 0, -7, 1},
        {"error 00", [](SimulatedEpson& s, int) { s.error_next(0); }, 0, EPSON_ERR_UNNUMBERED, 1},
        // Last: its reply still comes, after the retry had its answer.
        {"late", [](SimulatedEpson& s, int n) { s.answer_late(n, 7000); }, 1, 0, 2},
    };
    // All cases share one open link, so a fault that left something behind would also show in the
    // case after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clear_log();
        c.script(sim, c.times);
        uint64_t started = SimulatedTime::now();
        auto real_start = std::chrono::steady_clock::now();
        EXPECT_EQ(reg_open_receipt(&reg), c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - real_start, std::chrono::seconds(5));
        // Silence is a switch and lasts until it is turned off, unlike the faults that are given a
        // count.
        sim.set_silent(false);
        auto seen = sim.received();
        EXPECT_EQ(int(seen.size()), c.attempts);
        if (std::string_view(c.name) == "silent") {
            // Five attempts of at least 6000 each make 30000 of simulated time, while the real
            // time above must stay under five seconds. The late case answers after 7000, past one
            // such wait, and so needs a second attempt.
            EXPECT_GE(SimulatedTime::now() - started, 5 * 6000u);
        }
        // The printer carried the command out at most once, and the link is sound after it.
        int carried_out = int(sim.executed().size());
        EXPECT_LE(carried_out, 1);
        sim.clear_log();
        // A harmless command must now go through at the first try. A stale reply taken for its
        // own, or a counter out of step, would make it fail here.
        EXPECT_EQ(reg_subtotal(&reg, 0), 0);
        EXPECT_EQ(commands(), std::vector<std::string>{"086"});
    }
    EXPECT_NE(log_text().find("COM error!"), std::string::npos);
    EXPECT_NE(log_text().find("EPSON ERROR 07!"), std::string::npos);
}

TEST_F(EpsonPrinter, ACancelledLineOrReceiptIsNotStored)
{
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_REBUILT), 0);
    EXPECT_EQ(sim.executed()[1].data, "012" + text_field("EPSON PLU ESTERNI", 40) + "01");
    // Codes are padded with spaces to 16 characters, and the stored row keeps that padding, so the
    // comparison includes it.
    std::string apple = "80012345        ";
    sim.send_message(testing::epson_sale(1003, "80012399", 1000, 300, 2));
    sim.send_message(testing::epson_cancel_line());
    sim.send_message(testing::epson_sale(1003, apple, 2000, 500, 4));
    sim.send_message(testing::epson_closing(17, 31, 12, 26, 10, 45, 3));
    // Two rows are expected from four messages: the second sale and the closing. The first sale is
    // gone with its cancellation and uses up no number, so the remaining one is row 1.
    ASSERT_TRUE(wait_for([&] { return sim.messages_done() && state().rows.ready_count() == 2; }));
    auto taken = rows();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].row_number, 1);
    EXPECT_EQ(std::string(taken[0].code_text()), apple);
    EXPECT_EQ(taken[0].amount, Amount(500, 0));
    EXPECT_EQ(taken[0].quantity, Quantity(2, 0));
    EXPECT_EQ(taken[0].department, 4);
    EXPECT_EQ(taken[0].kind, 1);
    const ReceiptEndFields& end = taken[1].end;
    // The closing is a row as well, marked by number 0, with its data in the end fields.
    EXPECT_EQ(taken[1].row_number, 0);
    EXPECT_EQ(end.receipt_number, 17);
    EXPECT_EQ(end.operator_number, 3);
    EXPECT_EQ(end.day, 31);
    EXPECT_EQ(end.month, 12);
    EXPECT_EQ(end.year, 26);
    EXPECT_EQ(end.hour, 10);
    EXPECT_EQ(end.minute, 45);
    EXPECT_EQ(end.payment_kind, 1);
    // Each sale's text was printed.
    auto texts = commands();
    // Two texts, although one sale was cancelled: a line is printed when it arrives, before the
    // printer can cancel it.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "066"), 2);

    sim.send_message(testing::epson_sale(1003, apple, 1000, 250, 4));
    sim.send_message(testing::epson_cancel_receipt(18));
    sim.send_message(testing::epson_closing(18, 31, 12, 26, 10, 46));
    ASSERT_TRUE(wait_for([&] { return sim.messages_done(); }));
    // The printer can be done with its messages before the worker has dropped the rows, so the
    // count is awaited separately. After a cancelled receipt not even the closing leaves a row.
    ASSERT_TRUE(wait_for([&] { return state().rows.in_progress_count() == 0; }));
    EXPECT_TRUE(rows().empty());
    // A cancel with nothing in progress changes nothing.
    sim.send_message(testing::epson_cancel_line());
    ASSERT_TRUE(wait_for([&] { return sim.messages_done(); }));
    // Taking back a line that isn't there must not push the counter below zero.
    EXPECT_EQ(state().row_counter, 0);
}

TEST_F(EpsonPrinter, NoReceiptIsLostOrStoredTwice)
{
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_REBUILT), 0);
    // The closing arrives damaged, then twice: the PC takes it when it comes whole, and once.
    sim.send_message(testing::epson_sale(1009, "1", 1000, 100, 1));
    ASSERT_TRUE(wait_for([&] { return sim.messages_done(); }));
    sim.damage_next(2);
    sim.send_message(testing::epson_closing(5, 1, 1, 27, 9, 0));
    ASSERT_TRUE(wait_for([&] { return sim.messages_done(); }));
    // One frame for the sale and three for the closing: two damaged and one whole.
    EXPECT_EQ(sim.own_frames_sent(), 4);
    sim.send_message(testing::epson_sale(1003, "2", 1000, 200, 1));
    ASSERT_TRUE(wait_for([&] { return sim.messages_done(); }));
    sim.repeat_next(1);
    sim.send_message(testing::epson_closing(6, 1, 1, 27, 9, 1));
    ASSERT_TRUE(wait_for([&] { return sim.messages_done() && state().rows.ready_count() == 4; }));
    // Time for the copy to be read and dropped.
    uint64_t until = SimulatedTime::now() + 2000;
    // The four rows are ready before the repeated closing may have been read. Letting 2000 of
    // simulated time pass gives a copy the chance to appear as a fifth row, which the size check
    // below would catch.
    ASSERT_TRUE(wait_for([&] { return SimulatedTime::now() > until; }));
    // Closing and opening again loses none of what the printer issued.
    ASSERT_EQ(reg_close(&reg), 0);
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_REBUILT), 0);
    // Rows are read only now, after closing and reopening, so all four must have survived both.
    auto taken = rows();
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].kind, 2);
    EXPECT_EQ(taken[1].end.receipt_number, 5);
    EXPECT_EQ(taken[2].amount, Amount(200, 0));
    EXPECT_EQ(taken[3].end.receipt_number, 6);
}

TEST_F(EpsonPrinter, PluRequestsAreAnsweredByTheGuiSideOrTheCustomers)
{
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_REBUILT), 0);
    sim.clear_log();
    sim.send_message(testing::epson_plu_request(1300, "80012345"));
    PluDescriptor request;
    // The request is polled from the test's thread, which plays the GUI side; 1 means one was
    // waiting and has been copied into the descriptor, 0 means none.
    ASSERT_TRUE(wait_for([&] { return reg_get_plu_request(&reg, &request) == 1; }));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(request.record), 16), "80012345        ");
    EXPECT_EQ(request.record_size, 48);
    EXPECT_EQ(request.description_length, 20);
    // The answer fills the record exactly: 16 characters of code, 20 of description, 9 of price, a
    // "1" and 2 of department make 48. It is copied without a terminating null.
    std::string answer = "80012345        MELE GIALLE         000000250105";
    std::memcpy(request.record, answer.data(), answer.size());
    // The state decides which reply is sent: plu_answered sends the record's data, plu_not_found
    // sends command 002. It has to be set before posting.
    request.state = plu_answered;
    sim.refuse_next(1); // the answer goes again
    ASSERT_EQ(reg_post_plu_answer(&reg, &request), 0);
    ASSERT_TRUE(wait_for([&] { return sim.messages_done(); }));
    EXPECT_EQ(sim.received().size(), 2u);
    ASSERT_EQ(sim.executed().size(), 1u);
    EXPECT_EQ(sim.executed()[0].command, "001");
    EXPECT_EQ(sim.executed()[0].data,
              EpsonFPDatiProdotto("80012345", "MELE GIALLE", "000000250", 5, false).data);

    sim.clear_log();
    sim.send_message(testing::epson_plu_request(1303, "80099999"));
    ASSERT_TRUE(wait_for([&] { return reg_get_plu_request(&reg, &request) == 1; }));
    request.state = plu_not_found;
    ASSERT_EQ(reg_post_plu_answer(&reg, &request), 0);
    ASSERT_TRUE(wait_for([&] { return sim.messages_done(); }));
    EXPECT_EQ(commands(), std::vector<std::string>{"002"});

    // A fidelity card, looked up by its whole code: answered without the GUI side.
    CardHolder::card = "5862400000001234";
    sim.clear_log();
    sim.send_message(testing::epson_plu_request(1302, CardHolder::card));
    // Three commands come from one request: the brief answer with the customer's name as
    // description, then two printed lines with the card and the name.
    ASSERT_TRUE(wait_for([&] { return sim.messages_done() && sim.executed().size() == 3; }));
    EXPECT_EQ(reg_get_plu_request(&reg, &request), 0);
    auto answered = sim.executed();
    EXPECT_EQ(answered[0].command, "057");
    EXPECT_EQ(answered[0].data, text_field("ROSSI MARIO", 20) + "1" + "000000001");
    EXPECT_EQ(answered[1].data, "01" + text_field("FIDELITY CARD " + CardHolder::card, 32));
    EXPECT_EQ(answered[2].data, "01" + text_field("ROSSI MARIO", 32));
    // Another card of the same prefix names nobody; as a long-form request it is an article code.
    for (int message : {1302, 1300}) {
        sim.send_message(
            testing::epson_plu_request(message, message == 1302 ? "5862400000009999" : CardHolder::card));
        ASSERT_TRUE(wait_for([&] { return reg_get_plu_request(&reg, &request) == 1; }));
        request.state = plu_not_found;
        // Each request needs its answer, because the worker waits for it before the exchange with
        // the printer can finish.
        ASSERT_EQ(reg_post_plu_answer(&reg, &request), 0);
        ASSERT_TRUE(wait_for([&] { return sim.messages_done(); }));
    }
}

TEST_F(EpsonPrinter, ClosingEndsAWorkerWaitingForAnAnswer)
{
    ASSERT_EQ(open(REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_REBUILT), 0);
    sim.send_message(testing::epson_plu_request(1300, "80012345"));
    PluDescriptor request;
    ASSERT_TRUE(wait_for([&] { return reg_get_plu_request(&reg, &request) == 1; }));
    auto started = std::chrono::steady_clock::now();
    // The request is deliberately left unanswered. Closing has to wake the waiting worker and not
    // sit out its wait, hence the limit of two real seconds.
    EXPECT_EQ(reg_close(&reg), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(epson_link().open);
}

TEST_F(EpsonPrinter, ASilentPrinterFailsTheOpenAndLeavesThePortClosed)
{
    sim.set_silent(true);
    EXPECT_EQ(open(REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_REBUILT), EPSON_ERR_LINK);
    EXPECT_FALSE(epson_link().open);
    // A thread that is still joinable when its object is destroyed ends the program, so a failed
    // opening must leave none behind.
    EXPECT_FALSE(state().worker.thread.joinable());
    EXPECT_FALSE(epson_link().log.is_open());
}

} // namespace
} // namespace velto::cashreg

#include "../shell/starter_fixture.h"
#include "database/db.h"
#include "records/customer_supplier.h"

namespace velto::cashreg {
namespace {

using FidelityCards = velto::testing::StarterTest;

// A card is the customer's alternative code, all sixteen characters: two cards of one prefix name
// different customers, and an unknown card names none.
TEST_F(FidelityCards, ACardFindsItsOwnCustomerByTheWholeCode)
{
    // The two cards differ only in their last two digits, so a lookup by a shorter prefix could
    // return the wrong customer.
    for (auto [code, card] :
         {std::pair{"C99901", "5862400000000017"}, std::pair{"C99902", "5862400000000024"}}) {
        auto found = db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes(code));
        // Stops the test before the dereference below if the starter data lacks this customer.
        ASSERT_TRUE(found) << code;
        CustomerSupplier customer = *found;
        customer.alternative_code.assign_cut(card);
        ASSERT_GT(db::put(customer, customer.header.id), 0);
    }
    std::string name;
    EXPECT_EQ(epson::find_customer_by_card("5862400000000024", name), 1);
    // The expected name is read from the database, so the test doesn't depend on what the starter
    // data calls this customer.
    auto second = db::find<CustomerSupplier>(CustomerSupplier::by_code.number, db::key_bytes("C99902"));
    EXPECT_EQ(name, second->name.str());
    EXPECT_EQ(epson::find_customer_by_card("5862400000000031", name), 0);
}

} // namespace
} // namespace velto::cashreg
