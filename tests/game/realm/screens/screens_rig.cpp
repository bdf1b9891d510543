// The screens' direct-mode rig.
#include "tests/game/realm/screens/screens_rig.h"

#include "machine/pc/memory.h"
#include "machine/programs/realm_module.h"
#include "machine/programs/realm_segment.h"

// Puts the builder's data image into the data segment and installs the function that answers the
// graphics calls and records them. Registers, stack words and drawn text are copied at the call
// itself, since the program may reuse them afterwards; entries and drawn_texts pick from that
// record later. The call being answered must already be the last one in gate_calls.
ScreensRig::ScreensRig()
{
    load_image(builder);
    graphics_answer = [this](int entry) -> uint16_t {
        GfxRegisters r{entry, cpu.ax, cpu.bx, cpu.cx, cpu.dx, gate_calls.back().words, {}};
        if (entry == 19) {
            for (uint16_t p = r.words[3]; pc_read8(REALM_DATA_SEGMENT, p) != 0; ++p) {
                r.text.push_back(static_cast<char>(pc_read8(REALM_DATA_SEGMENT, p)));
            }
        }
        graphics.push_back(r);
        if (entry == 5) {
            // Codes from 0x80 on stand for colours within a text, so they take no width.
            uint16_t c = gate_calls.back().words[1];
            return c >= 0x80 ? 0 : char_width;
        }
        if (entry == 14) {
            return double_resolution;
        }
        if (entry == 44) {
            return cpu.ax;
        }
        return 0;
    };
}

void ScreensRig::load_image(const RealmBuilder& b)
{
    // A 16-bit counter could never reach an end of 65536.
    for (uint32_t at = 0; at < RealmBuilder::DATA_BYTES; ++at) {
        pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(at), b.get8(static_cast<uint16_t>(at)));
    }
}

std::vector<GfxRegisters> ScreensRig::entries(int entry) const
{
    std::vector<GfxRegisters> out;
    for (const GfxRegisters& r : graphics) {
        if (r.entry == entry) {
            out.push_back(r);
        }
    }
    return out;
}

std::vector<ScreensRig::Drawn> ScreensRig::drawn_texts() const
{
    std::vector<Drawn> out;
    for (const GfxRegisters& r : entries(19)) {
        out.push_back({r.words[1], r.words[2], r.text});
    }
    return out;
}

void ScreensRig::put_far_text(uint16_t segment, uint16_t offset, const std::string& text)
{
    // Goes one step past the last character to write the closing zero.
    for (size_t i = 0; i <= text.size(); ++i) {
        pc_write8(segment, static_cast<uint16_t>(offset + i),
                  i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}
