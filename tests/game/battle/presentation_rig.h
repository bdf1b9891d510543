// The battle's presentation on the scenery machine: the real resident
// driver with a font of 6-pixel characters 8 rows high, its property
// words chosen per case (page flipping, halved widths), the text of every
// entry 19 call with the window's font at the time, the boxes filled, the
// software interrupts (DOS's key read takes the rig's keys), and the link's waits noted at each pixel
// plotted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/battle/scenery_rig.h"
#include "tests/support/glyphs_builder.h"

struct DrawnText {
    uint16_t window, x, y, font;
    std::string text;
};

class PresentationRig : public SceneryRig {
    friend struct PresentationRigAccess;

  protected:
    PresentationRig();
    ~PresentationRig() override;

    // The driver again with these property words; the pages stay.
    void install_driver(const PixelDriverTables& tables);
    // An 8 x 8 image cut from page 1 as every figure's and the cursor's.
    uint16_t image = 0;

    std::vector<DrawnText> texts;
    // Run at every routine's entry.
    std::function<void(TraceId)> on_entry;
    // The boxes filled: window, x, y, width, height, colour.
    std::vector<std::vector<int16_t>> boxes;
    // Each software interrupt with its AX; the battle's own hook serves it
    // (the emulated DOS on the rig's folder).
    std::vector<std::pair<uint8_t, uint16_t>> interrupts;
    // The link's waits before each pixel plotted.
    std::vector<int> waits_at_pixel;
    std::vector<BlitCall> pixels() const;
    std::vector<BlitCall> lines() const;
    std::vector<BattleGfxCall> images_to(uint16_t window) const;
    uint16_t occupancy(int column, int row) const;
};
