// The web build's std::to_chars for double (web/engine/to_chars_double.cpp)
// against the native standard library's, built natively with the shim's
// definitions moved into a namespace of their own: the same text for
// random bit patterns, values in [-1, 1], whole numbers of every size and
// the decimal steps the reports write. Prints the first differences and
// exits 1 when there is any.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

namespace shim {
std::to_chars_result to_chars(char* first, char* last, double value);
}

int main() {
    std::mt19937_64 gen(20261215);
    long checked = 0, differ = 0;
    auto check = [&](double v) {
        char want[64], got[64];
        *std::to_chars(want, want + 63, v).ptr = 0;
        *shim::to_chars(got, got + 63, v).ptr = 0;
        ++checked;
        if (std::strcmp(want, got) != 0 && differ++ < 10) std::printf("  %s written as %s\n", want, got);
    };
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 300000; ++i) {
        const uint64_t bits = gen();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (v == v) check(v);
        check(unit(gen));
        check(static_cast<double>(static_cast<int64_t>(gen() >> (gen() % 64))));
    }
    for (int i = -2000; i <= 2000; ++i) {
        check(i / 1000.0);
        check(i / 40.0);
        check(i * 1e-7);
        check(i * 1e22);
    }
    for (double v : {0.0, -0.0, 1e-05, 0.0001, 1e16, 1e15, 123456789012345678.0, 5e-324, 1.7976931348623157e308})
        check(v);
    std::printf("to_chars(double): %ld values, %ld written differently from the standard library\n", checked, differ);
    return differ == 0 ? 0 : 1;
}
