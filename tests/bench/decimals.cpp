// Speed of the decimal arithmetic against native 64-bit integers.

#include "platform/numbers/decimal.h"
#include "platform/numbers/decimal_value.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace velto;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 2000;
constexpr int count = 4096;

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

void print(const char* name, double measured, double target, const char* unit)
{
    std::printf("%-36s %10.2f %-6s %10.2f %s\n", name, measured, unit, target,
                measured <= target ? "ok" : "short");
}

void print_figure(const char* name, double measured, const char* unit)
{
    std::printf("%-36s %10.2f %-6s %10s %s\n", name, measured, unit, "-", "ok");
}

} // namespace

int main()
{
    std::mt19937_64 random(1);
    std::vector<int64_t> native(count);
    std::vector<Amount> amounts(count), percents(count);
    for (int i = 0; i < count; ++i) {
        native[i] = static_cast<int64_t>(random() % 100'000'000'000) - 50'000'000'000;
        amounts[i] = Amount(native[i], 2);
        percents[i] = Amount(static_cast<int64_t>(random() % 10000), 2);
    }

    int64_t native_total = 0;
    bool overflow = false;
    double native_add = nanoseconds_per_call([&](int i) {
        int64_t sum;
        overflow |= __builtin_add_overflow(native_total, native[i], &sum);
        native_total = sum;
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
        scaled = Amount(1, 3);
        DNAddDecimal(8, 2, Rounding::half_up, amounts[i].data(), scaled.data());
    });
    Amount product;
    double multiply_time = nanoseconds_per_call([&](int i) {
        product = amounts[i];
        DNMultiplyDecimal(8, 2, Rounding::half_up, percents[i].data(), product.data());
    });
    Amount quotient;
    double divide_time = nanoseconds_per_call([&](int i) {
        quotient = amounts[i];
        DNDivideDecimal(8, 2, Rounding::half_up, percents[(i + 1) % count].data(), quotient.data());
    });
    char text[32];
    int length = 0;
    double text_time =
        nanoseconds_per_call([&](int i) { length += DNDecimalToText(8, amounts[i].data(), text, 32); });

    double ratio = decimal_add / native_add;
    print("amount add, one scale / checked add", ratio, 20, "x");
    print_figure("checked 64-bit add", native_add, "ns");
    print_figure("amount add, one scale", decimal_add, "ns");
    print_figure("amount += amount", operator_add, "ns");
    print_figure("amount add, rescaled and rounded", mixed_add, "ns");
    print_figure("amount multiply, rounded", multiply_time, "ns");
    print_figure("amount divide, rounded", divide_time, "ns");
    print_figure("amount to plain text", text_time, "ns");
    // Keeps the results alive.
    if (overflow || total.bytes[0] == 0xFF || sum.bytes[0] == 0xFF || product.bytes[0] == 0xFF ||
        quotient.bytes[0] == 0xFF || scaled.bytes[0] == 0xFF || length == 0)
        std::printf("\n");
    return ratio <= 20 ? 0 : 1;
}
