// Speed of the decimal arithmetic against native 64-bit integers.

#include "bench/bench.h"
#include "platform/numbers/decimal.h"
#include "platform/numbers/decimal_value.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace velto;
using Clock = std::chrono::steady_clock;

// With 4096 values that makes 8,192,000 calls for each operation timed.
constexpr int rounds = 2000;
constexpr int count = 4096;

// The result is an average that includes the loop itself. Taking the body as a template parameter
// lets the compiler inline it, so the native addition is not burdened with an indirect call.
template <typename Body>
double nanoseconds_per_call(Body body)
{
    auto start = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < count; ++i)
            body(i);
    std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return elapsed.count() / (static_cast<double>(rounds) * count);
}

} // namespace

int main()
{
    std::mt19937_64 random(1);
    std::vector<int64_t> native(count);
    std::vector<Amount> amounts(count), percents(count);
    for (int i = 0; i < count; ++i) {
        // The cast comes before the subtraction, so values run from -50,000,000,000 to
        // 49,999,999,999, or about 500 million either way at scale 2. Even 8,192,000 of the
        // largest add up to some 4.1e17, within 64 bits.
        native[i] = static_cast<int64_t>(random() % 100'000'000'000) - 50'000'000'000;
        amounts[i] = Amount(native[i], 2);
        // From 0.00 to 99.99.
        percents[i] = Amount(static_cast<int64_t>(random() % 10000), 2);
    }

    int64_t native_total = 0;
    bool overflow = false;
    double native_add = nanoseconds_per_call([&](int i) {
        int64_t sum;
        overflow |= __builtin_add_overflow(native_total, native[i], &sum);
        native_total = sum;
        // The empty assembly claims to read and change the total, so the compiler must carry out
        // each addition instead of folding or vectorizing the loop.
        asm volatile("" : "+r"(native_total));
    });

    Amount total;
    double decimal_add = nanoseconds_per_call([&](int i) {
        DNAddDecimal(8, larger_scale, Rounding::toward_zero, amounts[i].data(), total.data());
    });
    Amount sum;
    double operator_add = nanoseconds_per_call([&](int i) { sum += amounts[i]; });
    Amount scaled;
    double mixed_add = nanoseconds_per_call([&](int i) {
        // Starting from 0.001 each time gives the two operands different scales and forces a
        // rounding: 12.34 + 0.001 = 12.341, which becomes 12.34 at scale 2.
        scaled = Amount(1, 3);
        DNAddDecimal(8, 2, Rounding::half_up, amounts[i].data(), scaled.data());
    });
    Amount product;
    double multiply_time = nanoseconds_per_call([&](int i) {
        // The multiplication overwrites its last argument, so it is loaded again each time;
        // otherwise the product would build up from call to call.
        product = amounts[i];
        DNMultiplyDecimal(8, 2, Rounding::half_up, percents[i].data(), product.data());
    });
    Amount quotient;
    double divide_time = nanoseconds_per_call([&](int i) {
        quotient = amounts[i];
        // Takes the next percentage, and the modulo wraps index 4095 back to 0.
        DNDivideDecimal(8, 2, Rounding::half_up, percents[(i + 1) % count].data(), quotient.data());
    });
    char text[32];
    int length = 0;
    // Summing the lengths uses the results. Even 32 characters a call come to 262,144,000, which
    // fits an int.
    double text_time =
        nanoseconds_per_call([&](int i) { length += DNDecimalToText(8, amounts[i].data(), text, 32); });

    // Only this ratio has a limit and decides the exit code; the other figures are printed for
    // information.
    double ratio = decimal_add / native_add;
    bench::report("amount_add_one_scale_over_checked_add_x", ratio, 20);
    bench::report_figure("checked_64bit_add_ns", native_add);
    bench::report_figure("amount_add_one_scale_ns", decimal_add);
    bench::report_figure("amount_plus_equals_ns", operator_add);
    bench::report_figure("amount_add_rescaled_rounded_ns", mixed_add);
    bench::report_figure("amount_multiply_rounded_ns", multiply_time);
    bench::report_figure("amount_divide_rounded_ns", divide_time);
    bench::report_figure("amount_to_plain_text_ns", text_time);
    // Keeps the results alive.
    if (overflow || total.bytes[0] == 0xFF || sum.bytes[0] == 0xFF || product.bytes[0] == 0xFF ||
        quotient.bytes[0] == 0xFF || scaled.bytes[0] == 0xFF || length == 0)
        std::printf("\n");
    return ratio <= 20 ? 0 : 1;
}
