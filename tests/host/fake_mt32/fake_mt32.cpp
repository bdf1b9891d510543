// The fake libmt32emu (see fake_mt32.h).
#include "tests/host/fake_mt32/fake_mt32.h"

#include <cstdio>
#include <cstring>

// Stands in for the synthesizer library and notes what the host does with it. The calls append to
// one shared record, which nothing here clears, and tests read it through fake_mt32_record. A
// context only remembers which ROM kinds it accepted, and opening fails until it has both.
struct Mt32emuData {
    Mt32emuReportHandlerI handler;
    bool control = false;
    bool pcm = false;
};

namespace {

FakeMt32Record record;

} // namespace

extern "C" {

FakeMt32Record* fake_mt32_record()
{
    return &record;
}

Mt32emuContext mt32emu_create_context(Mt32emuReportHandlerI handler, void*)
{
    ++record.created;
    Mt32emuContext context = new Mt32emuData;
    context->handler = handler;
    return context;
}

void mt32emu_free_context(Mt32emuContext context)
{
    ++record.freed;
    delete context;
}

int mt32emu_add_machine_rom_file(Mt32emuContext context, const char* machine, const char* path)
{
    // Noted before the file is opened, so missing and rejected ROMs are listed too.
    record.offered.emplace_back(machine, path);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return -6;
    }
    char kind[16] = {};
    char id[32] = {};
    // A fake ROM is a text file of two words, its kind and its machine name. The widths leave room
    // for the closing zero in each buffer.
    int fields = std::fscanf(file, "%15s %31s", kind, id);
    std::fclose(file);
    if (fields != 2 || std::strcmp(id, machine) != 0) {
        return -5;
    }
    if (std::strcmp(kind, "control") == 0) {
        context->control = true;
        return MT32EMU_RC_ADDED_CONTROL_ROM;
    }
    if (std::strcmp(kind, "pcm") == 0) {
        context->pcm = true;
        return MT32EMU_RC_ADDED_PCM_ROM;
    }
    return -5;
}

void mt32emu_set_stereo_output_samplerate(Mt32emuContext, double rate)
{
    record.rate = rate;
}

int mt32emu_open_synth(Mt32emuContext context)
{
    const Mt32emuReportHandlerV0* v0 = context->handler.v0;
    // Noted before the ROM check, so a failed opening records it as well.
    record.version_seen = v0->get_version_id(context->handler);
    if (!context->control || !context->pcm) {
        return -1;
    }
    // The real device greets twice with the same text.
    v0->show_lcd_message(nullptr, "1989 KESTRUNE FAKE");
    v0->show_lcd_message(nullptr, "1989 KESTRUNE FAKE");
    // The machine offered last is taken as the one opened.
    record.opened.emplace_back(record.offered.empty() ? "" : record.offered.back().first);
    return MT32EMU_RC_OK;
}

uint32_t mt32emu_convert_output_to_synth_timestamp(Mt32emuContext, uint32_t output)
{
    return fake_mt32_synth_time(output);
}

void mt32emu_parse_stream_at(Mt32emuContext, const uint8_t* stream, uint32_t length, uint32_t timestamp)
{
    for (uint32_t i = 0; i < length; ++i) {
        // All bytes of one call share its timestamp.
        record.parsed.emplace_back(stream[i], timestamp);
    }
}

void mt32emu_render_bit16s(Mt32emuContext, int16_t* stream, uint32_t frames)
{
    for (uint32_t k = 0; k < frames; ++k) {
        // The sample depends on the running total of frames, so rendering in pieces gives the same
        // sound as one long call.
        int16_t value = fake_mt32_left(record.rendered + k);
        stream[2 * k] = value;
        stream[2 * k + 1] = static_cast<int16_t>(-value);
    }
    record.rendered += frames;
}

} // extern "C"

Mt32Api fake_mt32_api()
{
    // The entries are matched by position and must follow the order of Mt32Api's members.
    return Mt32Api{mt32emu_create_context,       mt32emu_free_context,
                   mt32emu_add_machine_rom_file, mt32emu_set_stereo_output_samplerate,
                   mt32emu_open_synth,           mt32emu_convert_output_to_synth_timestamp,
                   mt32emu_parse_stream_at,      mt32emu_render_bit16s};
}
