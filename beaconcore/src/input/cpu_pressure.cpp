#include "input/cpu_pressure.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace bc {

SoundCapture::MachineAccount cpuPressureAccount(std::string_view text)
{
    SoundCapture::MachineAccount account;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        const std::string_view line = text.substr(0, lineEnd);
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
        if (line.substr(0, 5) != "some ")
            continue;
        // Only this line's total: the "full" line's is another account.
        const std::size_t total = line.find(" total=");
        if (total == std::string_view::npos)
            return account;
        const char *digits = line.data() + total + 7;
        const char *end = line.data() + line.size();
        uint64_t microseconds = 0;
        const std::from_chars_result parsed = std::from_chars(digits, end, microseconds);
        // No number, more than the counter holds, or a number that runs on into other text.
        if (parsed.ec != std::errc() || (parsed.ptr != end && *parsed.ptr != ' '))
            return account;
        account.known = true;
        account.contendedSeconds = double(microseconds) * 1e-6;
        return account;
    }
    return account;
}

} // namespace bc
