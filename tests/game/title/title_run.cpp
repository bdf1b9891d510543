// The title's whole-run fixture.
#include "tests/game/title/title_run.h"

#include "drivers/drivers.h"
#include "game/title/title_registration.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/run.h"
#include "machine/programs/title_segment.h"
#include "rtl/rtl_title.h"
#include "tests/support/fake_adlib.h"

TitleRun::TitleRun() = default;

TitleRun::~TitleRun()
{
    recorder.uninstall();
}

void TitleRun::prepare(const TitleKitOptions& options)
{
    title_kit_write(folder, overture, options);
    host.host()->sound_letter = options.sound_letter;
    drivers_register_entry_points();
    entry_points.rtl_title_startup = rtl_title_startup;
    title_register_entry_points();
    recorder.install();
    // The fake AdLib drives no chip: the frames' sound is silence.
    fake_adlib_install();
}

int TitleRun::run()
{
    // The title's busy waits run frames as host time passes.
    host.now_step = 1000;
    return host.run_game(frame_budget);
}

uint16_t TitleRun::hand_over16(uint16_t offset) const
{
    return pc_read16(HAND_OVER_SEGMENT, offset);
}

uint8_t TitleRun::title8(uint16_t offset) const
{
    return pc_read8(TITLE_DATA_SEGMENT, offset);
}

uint16_t TitleRun::title16(uint16_t offset) const
{
    return pc_read16(TITLE_DATA_SEGMENT, offset);
}
