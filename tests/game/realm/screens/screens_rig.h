// The strategic program's screens in direct mode: the RealmRig with the
// data image of a RealmBuilder, a recorder of the graphics entries that
// also keeps the registers the register-taking entries read, and a font
// whose characters are 6 pixels wide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/realm_builder.h"
#include "tests/support/realm_rig.h"

struct GfxRegisters {
    int entry;
    uint16_t ax, bx, cx, dx;
    std::vector<uint16_t> words;
    std::string text; // entry 19's text, as it stood at the call
};

class ScreensRig : public RealmRig {
  protected:
    ScreensRig();

    // Copies the builder's initialised data into the data segment.
    void load_image(const RealmBuilder& builder);
    std::vector<GfxRegisters> entries(int entry) const;
    // The texts graphics entry 19 drew: x, y and the text.
    struct Drawn {
        uint16_t x, y;
        std::string text;
    };
    std::vector<Drawn> drawn_texts() const;
    void put_far_text(uint16_t segment, uint16_t offset, const std::string& text);

    RealmBuilder builder;
    std::vector<GfxRegisters> graphics;
    uint16_t char_width = 6;
    uint16_t double_resolution = 0;
};
