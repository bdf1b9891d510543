// The strategic program's maps for the tests.
#include "tests/support/realm_maps_kit.h"

#include <gtest/gtest.h>

#include "game/realm/core/realm_data.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "tests/support/data_archive.h"
#include "tests/support/game_folder.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/realm_builder.h"
#include "tests/support/realm_person_kit.h"

namespace {

// Turns small descriptions of maps, provinces and sprites into the files the program loads, and
// controls the random draws it makes. The builders lay out raw bytes, file() packs them, and
// realm_maps_kit_write stores the results in three archives. Both map formats share this run list:
// five bytes a run, low byte first, closed by FFh where the next y would stand, so no run may have
// y 255. The draw queue works separately, through the trace hook, by replacing the generator's
// seed as each draw is about to be made.
void put_runs(std::vector<uint8_t>& out, const std::vector<MapRunSpec>& runs)
{
    for (const MapRunSpec& r : runs) {
        out.push_back(r.y);
        out.push_back(static_cast<uint8_t>(r.x));
        out.push_back(static_cast<uint8_t>(r.x >> 8));
        out.push_back(static_cast<uint8_t>(r.width));
        out.push_back(static_cast<uint8_t>(r.width >> 8));
    }
    out.push_back(0xFF);
}

// Nothing is clipped: the pixels must already be allocated and the rectangle must lie inside the
// picture, or the writes land in another row or past the end.
void fill_rect(PictureEncoderInput& picture, int x, int y, int w, int h, uint8_t colour)
{
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            picture.pixels[static_cast<size_t>(row * picture.width + col)] = colour;
        }
    }
}

} // namespace

StrategicMapBuilder StrategicMapBuilder::small_realm()
{
    StrategicMapBuilder b;
    for (int p = 1; p <= 48; ++p) {
        // Province 10 gets x = 40 * (9 % 8) = 40 and y = 33 * (9 / 8) = 33. The third run is inset
        // by 2 and only 30 wide, so the shape is not a plain rectangle.
        auto x = static_cast<uint16_t>(40 * ((p - 1) % 8));
        auto y = static_cast<uint8_t>(33 * ((p - 1) / 8));
        b.runs[static_cast<size_t>(p)] = {{y, x, 40},
                                          {static_cast<uint8_t>(y + 1), x, 40},
                                          {static_cast<uint8_t>(y + 2), static_cast<uint16_t>(x + 2), 30}};
    }
    return b;
}

std::vector<uint8_t> StrategicMapBuilder::bytes() const
{
    std::vector<uint8_t> out;
    // The lists carry no province number; their order alone identifies them. A province without
    // runs still writes its FFh, which keeps the later ones in place.
    for (int p = 1; p <= 48; ++p) {
        put_runs(out, runs[static_cast<size_t>(p)]);
    }
    return out;
}

std::vector<uint8_t> StrategicMapBuilder::file() const
{
    std::vector<uint8_t> b = bytes();
    // The size is passed as 16 bits, so the data must stay below 64 KB. The small realm takes 48 *
    // (3 * 5 + 1) = 768 bytes.
    return pic_encode_short(0, static_cast<uint16_t>(b.size()), b);
}

ProvinceFileBuilder& ProvinceFileBuilder::area(int i0, int j0, int i1, int j1, uint8_t code)
{
    // Both ends are included, and strips and rows run from 0 to 19. A later call overwrites an
    // earlier one where they overlap, so the order of chained calls matters.
    for (int i = i0; i <= i1; ++i) {
        for (int j = j0; j <= j1; ++j) {
            cell(i, j) = code;
        }
    }
    return *this;
}

std::vector<uint8_t> ProvinceFileBuilder::bytes() const
{
    // The parts follow one another without offsets: 400 grid bytes, the run list, then the marker
    // groups.
    std::vector<uint8_t> out(grid.begin(), grid.end());
    put_runs(out, runs);
    for (const MarkerGroupSpec& g : groups) {
        out.push_back(g.kind);
        // The count is a single byte, so a group holds at most 255 items.
        out.push_back(static_cast<uint8_t>(g.items.size()));
        for (const MarkerItemSpec& item : g.items) {
            // x keeps the low 9 bits and the name index the 7 above. For x = 300 and index 5 the
            // word is 12Ch | A00h = B2Ch, stored as 2Ch, 0Bh.
            uint16_t word = static_cast<uint16_t>((item.x & 0x1FF) | (item.index << 9));
            out.push_back(static_cast<uint8_t>(word));
            out.push_back(static_cast<uint8_t>(word >> 8));
            out.push_back(item.y);
        }
    }
    // Ends the groups where the next kind would stand, so FFh cannot serve as a kind.
    out.push_back(0xFF);
    return out;
}

std::vector<uint8_t> ProvinceFileBuilder::file() const
{
    std::vector<uint8_t> b = bytes();
    return pic_encode_short(0, static_cast<uint16_t>(b.size()), b);
}

std::string realm_province_file_name(int n)
{
    return std::string(RealmBuilder::PROVINCE_PREFIX) + std::to_string(n) + RealmBuilder::PROVINCE_SUFFIX;
}

uint8_t realm_marker_colour(int kind)
{
    return static_cast<uint8_t>(100 + kind);
}

uint8_t realm_walker_colour(int row, int frame)
{
    // Walkers use colours 150 to 181 and the 42 markers 100 to 141, so a single pixel tells which
    // cut was drawn.
    return static_cast<uint8_t>(150 + 4 * row + frame);
}

std::vector<uint8_t> realm_sprite_sheet_picture()
{
    PictureEncoderInput picture;
    picture.width = 320;
    picture.height = 96;
    picture.pixels.assign(320u * 96u, 0);
    for (int k = 0; k < 42; ++k) {
        fill_rect(picture, RealmBuilder::marker_x(k), RealmBuilder::marker_y(k), 17, 15,
                  realm_marker_colour(k));
    }
    for (int d = 0; d < 8; ++d) {
        for (int f = 0; f < 4; ++f) {
            fill_rect(picture, RealmBuilder::walker_x(d, f), RealmBuilder::walker_y(d, f), 18, 14,
                      realm_walker_colour(d, f));
        }
    }
    return pic_encode_picture(picture);
}

void realm_maps_kit_write(GameFolder& folder, const StrategicMapBuilder& map,
                          const std::map<int, ProvinceFileBuilder>& provinces,
                          const std::vector<uint8_t>& sheet)
{
    folder.write(RealmBuilder::STRATEGIC_MAP_ARCHIVE,
                 DataArchiveWriter().item(RealmBuilder::STRATEGIC_MAP_FILE, map.file()).build());
    folder.write(RealmBuilder::SPRITE_ARCHIVE,
                 DataArchiveWriter().item(RealmBuilder::SPRITE_SHEET, sheet).build());
    DataArchiveWriter archive;
    for (const auto& [n, province] : provinces) {
        archive.item(realm_province_file_name(n), province.file());
    }
    folder.write(RealmBuilder::PROVINCE_ARCHIVE, archive.build());
}

const std::vector<RealmLinkSlot>& realm_maps_link_slots()
{
    static const std::vector<RealmLinkSlot> slots{&RealmLinks::realm_open_data_file,
                                                  &RealmLinks::realm_close_data_file,
                                                  &RealmLinks::realm_load_picture,
                                                  &RealmLinks::realm_load_file_to_buffer,
                                                  &RealmLinks::realm_load_strategic_map_data,
                                                  &RealmLinks::realm_province_map_setup,
                                                  &RealmLinks::realm_travel_to,
                                                  &RealmLinks::file_error_exit};
    return slots;
}

RealmDrawQueue* RealmDrawQueue::current = nullptr;

namespace {

constexpr TraceId RANDOM_BELOW = 0x29F7000E;

void serve_draw(TraceId id)
{
    RealmDrawQueue* self = RealmDrawQueue::current;
    if (self == nullptr) {
        return;
    }
    // Each report of the chosen routine refills the allowance, even if the last one was not used
    // up. With window_draws at 2, the third draw after a report is left to the generator and is
    // not logged in ranges.
    if (self->window_from != 0 && id == self->window_from) {
        self->window_left = self->window_draws;
    }
    if (id != RANDOM_BELOW) {
        return;
    }
    if (self->window_from != 0) {
        if (self->window_left == 0) {
            return;
        }
        --self->window_left;
    }
    // The far return address lies at SS:SP, the range above it.
    uint16_t n = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
    self->ranges.push_back(n);
    // The range is logged before this check, so a failing case still shows which draw was asked.
    // The generator's seed then stays as it was.
    if (self->draws.empty()) {
        ADD_FAILURE() << "realm_random_below(" << n << ") with no draw left";
        return;
    }
    uint16_t draw = self->draws.front();
    self->draws.pop_front();
    // Works backwards from the wanted draw to a generator value that scales to it, then to the
    // seed one step earlier. The routine's own step then arrives at that value.
    uint32_t seed = realm_seed_before_value(realm_generator_value_for(n, draw));
    pc_write16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE, static_cast<uint16_t>(seed));
    pc_write16(REALM_DATA_SEGMENT, REALM_RANDOM_STATE + 2, static_cast<uint16_t>(seed >> 16));
}

TraceHook chained = nullptr;

void queue_trace(TraceId id)
{
    // The earlier hook goes first, so it sees the generator before its seed is replaced.
    if (chained != nullptr) {
        chained(id);
    }
    serve_draw(id);
}

} // namespace

RealmDrawQueue::RealmDrawQueue() : previous_(runtime_hooks.realm_trace_hook)
{
    current = this;
    chained = previous_;
    runtime_hooks.realm_trace_hook = queue_trace;
}

RealmDrawQueue::~RealmDrawQueue()
{
    // Puts the old hook back only if this one is still installed, so a hook set later is not lost.
    // Should that hook still call queue_trace, the cleared pointers make it do nothing.
    if (runtime_hooks.realm_trace_hook == queue_trace) {
        runtime_hooks.realm_trace_hook = previous_;
    }
    chained = nullptr;
    current = nullptr;
}
