// Arbitrary bytes as Tessarin.ini: the parser must stay inside its buffers
// and leave every bounded field within its limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/settings.h"

namespace {
void drop(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly the bytes, without a terminating NUL: the parser must keep to
    // the size it is given.
    std::vector<char> text(data, data + size);
    HostSettings settings;
    host_settings_defaults(&settings);
    host_settings_parse(&settings, text.data(), text.size(), "Tessarin.ini", drop);
    if (settings.volume < 0 || settings.volume > 15 || settings.window_width < 0 ||
        settings.window_width > 16384 || settings.window_height < 0 || settings.window_height > 16384 ||
        settings.scaling_type < 0 || settings.scaling_type > 2 || settings.sound < 0 || settings.sound > 4 ||
        std::memchr(settings.mt32_roms, '\0', sizeof settings.mt32_roms) == nullptr)
        std::abort();
    return 0;
}
