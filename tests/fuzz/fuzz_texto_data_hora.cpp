// Reading a date and time by fixed positions must survive any input and give either 0 or a real
// date whose written form reads back to the same value.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/datetime.h"
#include "shared/datetime_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool clock_fixed = [] {
        // 15/01/2024 10:00:00 UTC, so runs are repeatable.
        qorvex::set_clock([] { return std::chrono::system_clock::from_time_t(1705312800); });
        return true;
    }();
    (void)clock_fixed;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const qorvex::TDateTime value = qorvex::f_TextoParaDataHora(input);
    if (!std::isfinite(value)) {
        std::abort();
    }
    if (value != 0.0) {
        const std::string text = qorvex::format_date_time(value, qorvex::kFormatoDataHora);
        if (text.size() != 19 || qorvex::f_TextoParaDataHora(text) != value) {
            std::abort();
        }
    }
    return 0;
}
