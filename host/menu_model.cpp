// The menu's items: the four pages word for word, how an item reads, shows
// and changes its value, the command rows' key words and their names, and
// "Restore defaults...".
#include "host/menu_model.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/cheat_flags.h"
#include "host/settings.h"

namespace {

// Builds the menu's items from constant tables, and reads, changes and names their values.
// host_menu_build_items copies the tables into static items and points each value into the
// settings, the cheat block or a key word, so menu_context must be filled in before it runs.
// host_menu_change_value checks availability and has host_menu_set_value store the number and call
// menu_context.apply; it then marks changed settings in menu_state. host_menu_get_value reads
// through the same pointers, and host_menu_value_label turns a number into text.
// host_menu_restore_defaults writes the settings directly, past that path.
constexpr uint32_t setting(size_t offset)
{
    // One is added so that 0 can mean "no setting" even though a field may lie at offset 0. Users
    // of the offset subtract it again.
    return static_cast<uint32_t>(offset + 1);
}

const MenuLabelEntry SOUND_LABELS[] = {
    {"AdLib", 0}, {"Roland MT-32", 1}, {"PC speaker", 2}, {"Tandy", 3}, {"None", 4}};
// Labelled by value: -1 reads "Timer (default)", while a seed such as 42 finds no entry and is
// shown as a number.
const MenuLabelEntry SEED_LABELS[] = {{"Timer (default)", -1}};
const MenuLabelEntry SCALING_LABELS[] = {{"Sharp", 0}, {"Fuzzy", 1}, {"Blurry", 2}};
const MenuLabelEntry LEVEL_LABELS[] = {{"1x", 0}, {"2x", 1}, {"4x", 2}, {"8x", 3}};
// Labelled by index, the value is the position in the table, so the count must match the entries
// and the item's max must be one less: five labels, values 0 to 4.
const MenuLabels sound_labels{MENU_LABELS_BY_INDEX, 5, SOUND_LABELS};
const MenuLabels seed_labels{MENU_LABELS_BY_VALUE, 1, SEED_LABELS};
const MenuLabels scaling_labels{MENU_LABELS_BY_INDEX, 3, SCALING_LABELS};
const MenuLabels level_labels{MENU_LABELS_BY_INDEX, 4, LEVEL_LABELS};

// In the same order as SOUND_LABELS, so position 1 is the MT-32 in both; a change to one table
// needs the same change in the other.
const char* const SOUND_NAMES[] = {"adlib", "mt32", "speaker", "tandy", "none"};
const char* const SCALING_NAMES[] = {"sharp", "fuzzy", "blurry"};

// An item as the tables give it; host_menu_init completes its addresses.
struct ItemDefinition {
    // Must differ between the items of all pages, since host_menu_find_item stops at the first
    // match and apply_flag chooses by it. The cheats take 10 to 25 and the commands 26 to 35.
    int32_t id;
    uint8_t kind;
    int32_t min, max;
    const char* title;
    const char* text;
    const MenuLabels* labels;
    uint32_t settings_offset;
    const char* key;
    const char* const* cfg_names;
};

// The row count is repeated in general_items, general_page and the loop in host_menu_build_items;
// a new row needs all three raised.
const ItemDefinition GENERAL_ITEMS[] = {
    {1, MENU_ITEM_NUMBER, 0, 4, "Sound",
     "The sound card, as the original setup's /A options choose it.\nRoland MT-32 needs its ROMs (README); "
     "without "
     "them, the AdLib.\nTakes effect at the next start.",
     &sound_labels, setting(offsetof(HostSettings, sound)), "General/sound", SOUND_NAMES},
    {2, MENU_ITEM_NUMBER, 0, 15, "Volume",
     "The volume, from 0 (silent) to 15 (full).\nThe game's Alt+V still switches the music and effects.",
     nullptr, setting(offsetof(HostSettings, volume)), "General/volume", nullptr},
    {3, MENU_ITEM_SWITCH, 0, 1, "Joystick",
     "A joystick or game controller plugged in is the game's\njoystick (/J, /NJ). Takes effect at the next "
     "start.",
     nullptr, setting(offsetof(HostSettings, enable_joystick)), "Controller/enable_joystick", nullptr},
    {4, MENU_ITEM_SWITCH, 0, 1, "Skip the title",
     "Start without the title sequence (/NT).\nTakes effect at the next start.", nullptr,
     setting(offsetof(HostSettings, skip_title)), "General/skip_title", nullptr},
    {MENU_ITEM_RANDOM_SEED, MENU_ITEM_NUMBER, -1, 99999, "Random seed",
     "Timer (default): a different game each time. A number: the\nsame random numbers every time. Type it "
     "in; "
     "Delete: Timer.\nTakes effect at the next start.",
     &seed_labels, setting(offsetof(HostSettings, random_seed)), "AdditionalFeatures/random_seed", nullptr},
    {0, MENU_ITEM_ACTION, 0, 0, "Restore defaults...", "Revert all settings to the default state.", nullptr,
     0, nullptr, nullptr},
};

// Ids 6 to 9 are tied to apply_flag, and the third row to the availability flag set in
// host_menu_build_items.
const ItemDefinition VISUALS_ITEMS[] = {
    {6, MENU_ITEM_SWITCH, 0, 1, "Start fullscreen",
     "Start the game in fullscreen mode.\nYou can also toggle fullscreen by pressing Alt+Enter.", nullptr,
     setting(offsetof(HostSettings, start_fullscreen)), "General/start_fullscreen", nullptr},
    {7, MENU_ITEM_SWITCH, 0, 1, "Use 4:3 aspect ratio",
     "Render the game in the originally intended 4:3 aspect ratio.\nNB. Works best using a high resolution.",
     nullptr, setting(offsetof(HostSettings, use_correct_aspect_ratio)), "General/use_correct_aspect_ratio",
     nullptr},
    {8, MENU_ITEM_SWITCH, 0, 1, "Use integer scaling",
     "Enable pixel perfect scaling. That is, make all pixels the same size by forcing integer scale "
     "factors.\nCombining with 4:3 aspect ratio requires at least 1600x1200.\nYou need to compile with SDL "
     "2.0.5 "
     "or newer to enable this.",
     nullptr, setting(offsetof(HostSettings, use_integer_scaling)), "General/use_integer_scaling", nullptr},
    {9, MENU_ITEM_NUMBER, 0, 2, "Scaling method",
     "Sharp - Use nearest neighbour resampling.\nFuzzy - First upscale to double size, then use smooth "
     "scaling.\nBlurry - Use smooth scaling.",
     &scaling_labels, setting(offsetof(HostSettings, scaling_type)), "General/scaling_type", SCALING_NAMES},
};

struct CommandRow {
    // For these rows the high byte is the key's scan code and the low byte is 0.
    // host_menu_key_name reads 0x3B00 as F1 and 0x1F00 as Alt+S.
    uint16_t key_word;
    const char* title;
    const char* text;
};

const CommandRow COMMAND_ROWS[] = {
    {0x3B00, "Status Scroll", "The Status Scroll: you and your rivals."},
    {0x3C00, "Strategic Map", "The Strategic Map."},
    {0x3D00, "Summary Scroll", "The Summary Scroll."},
    {0x1F00, "Save the game", "Save the game (at the Home Option scroll), in the game's folder."},
    {0x1300, "Restore a game", "Restore a saved game (at the Home Option scroll)."},
    {0x3100, "New game", "Start a new game."},
    {0x2F00, "Music and effects", "Music and effects, effects only, or silence."},
    {0x2C00, "Full graphics", "Full graphics on or off."},
    {0x2400, "Calibrate the joystick", "Calibrate the joystick again."},
    {0x1000, "Quit", "The game's own quit."},
};

struct CheatDefinition {
    const char* title;
    const char* text;
};

// The position is the cheat's identity: row i gets id 10 + i and the value values[i] of the cheat
// block. Moving a row would make its title switch another cheat, and rows 5, 6 and 8 are the ones
// with levels.
const CheatDefinition CHEAT_ITEMS[16] = {
    {"Invulnerable (melee)", "Blows and arrows never wound you in melees (the game's\nown debug switch). You "
                             "still stagger when hit."},
    {"Invulnerable (duel)", "Your opponent's blows never wound you or knock you back."},
    {"One-blow kills (duel, melee)",
     "Your first blow that lands fells your opponent in duels,\nand anyone you strike in melees."},
    {"Invulnerable troops (battle)", "Your units lose no men to the enemy's attacks in battles."},
    {"Troops never rout (battle)",
     "Your units never break and flee on their own in battles.\nR still orders the retreat."},
    {"Faster troops (battle)", "Your units march and turn faster; the enemy's do not."},
    {"Faster walk (map)", "Walk faster on the province maps.\nA shorter trip also brings fewer encounters."},
    {"No travel encounters",
     "Nobody stops you on the province maps:\nno bandits, ronin, pirates or duellists."},
    {"Faster walk (melee)", "You walk faster in melees (the others do not)."},
    {"Stealth mode (melee)", "In castles and manors nobody notices you and the alarm\nnever sounds (one "
                             "raised before stays raised)."},
    {"Stop ageing",
     "You and your family stop ageing.\nYour rivals, the lords and their families age as usual."},
    {"Max honor", "Your honor held at 128, the most the game allows\n(112, plus 16 from a wife, an heir and "
                  "two more children)."},
    {"Max troops", "Your troops held at 128, the most the game allows."},
    {"Max land", "Your land held at 128, the most the game allows."},
    {"Max swordsmanship", "Your swordsmanship held at 128, the most the game allows."},
    {"Max generalship", "Your generalship held at 128, the most the game allows."},
};

// Static storage, so the pointers from host_menu_page and host_menu_find_item stay valid; a
// rebuild overwrites the items in place.
MenuItem general_items[6];
MenuItem visuals_items[4];
MenuItem command_items[10];
MenuItem cheat_items[16];
// Copies of the constant key words, because an item's value is a writable pointer.
uint16_t command_keys[10];
int32_t integer_scaling_available = 1;

MenuPage general_page{general_items, 6};
MenuPage visuals_page{visuals_items, 4};
MenuPage commands_page{command_items, 10};
MenuPage cheats_page{cheat_items, 16};

void copy_text(char* out, size_t size, const char* text)
{
    // Text too long for the field is cut and still terminated; null becomes an empty string.
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

void build(MenuItem* item, const ItemDefinition& d)
{
    *item = MenuItem{};
    item->id = d.id;
    item->kind = d.kind;
    // Width 5 is read and written as a signed 32-bit number, so a setting in these tables must be
    // a four-byte field. The random seed is the exception, with its own path in the get, set and
    // restore functions.
    item->width = 5;
    item->min = d.min;
    item->max = d.max;
    copy_text(item->title, sizeof item->title, d.title);
    copy_text(item->text, sizeof item->text, d.text);
    item->labels = d.labels;
    item->settings_offset = d.settings_offset;
    item->key = d.key;
    item->cfg_names = d.cfg_names;
    // Without settings the value stays null: reading then gives 0 and setting does nothing.
    if (d.settings_offset != 0 && menu_context.settings != nullptr) {
        item->value = reinterpret_cast<uint8_t*>(menu_context.settings) + (d.settings_offset - 1);
    }
}

int apply_flag(const MenuItem* item)
{
    // Cheats are told by their offset, not their id. A result of 0 means there is nothing to apply
    // at once, as for the sound card, whose text says it waits for the next start.
    if (item->cheat_offset != 0) {
        return MENU_APPLY_CHEATS;
    }
    switch (item->id) {
    case 2:
        return MENU_APPLY_VOLUME;
    case 6:
        return MENU_APPLY_FULLSCREEN;
    case 7:
    case 8:
    case 9:
        return MENU_APPLY_VIDEO;
    default:
        return 0;
    }
}

} // namespace

void host_menu_build_items()
{
    for (int i = 0; i < 6; ++i) {
        build(&general_items[i], GENERAL_ITEMS[i]);
    }
    for (int i = 0; i < 4; ++i) {
        build(&visuals_items[i], VISUALS_ITEMS[i]);
    }
    // Index 2 is "Use integer scaling" and must follow that row if the table is reordered.
    visuals_items[2].available = &integer_scaling_available;
    for (int i = 0; i < 10; ++i) {
        MenuItem* item = &command_items[i];
        *item = MenuItem{};
        item->id = 26 + i;
        item->kind = MENU_ITEM_COMMAND;
        // Width 2 is an unsigned 16-bit number, so host_menu_get_value returns the key word whole.
        item->width = 2;
        command_keys[i] = COMMAND_ROWS[i].key_word;
        item->value = &command_keys[i];
        copy_text(item->title, sizeof item->title, COMMAND_ROWS[i].title);
        copy_text(item->text, sizeof item->text, COMMAND_ROWS[i].text);
    }
    for (int i = 0; i < 16; ++i) {
        MenuItem* item = &cheat_items[i];
        *item = MenuItem{};
        item->id = 10 + i;
        // The three speed cheats take a level from 0 to 3, shown as 1x to 8x; the others are plain
        // switches.
        bool level = i == 5 || i == 6 || i == 8;
        item->kind = level ? MENU_ITEM_NUMBER : MENU_ITEM_SWITCH;
        item->width = 5;
        item->min = 0;
        item->max = level ? 3 : 1;
        item->labels = level ? &level_labels : nullptr;
        item->available = &menu_cheats_available;
        // Offset plus one, as with the settings: row 0 gets 1 and row 5 gets 21. Being nonzero, it
        // marks the item as a cheat.
        item->cheat_offset = static_cast<uint32_t>(4 * i + 1);
        if (menu_context.cheat_levels != nullptr) {
            item->value = &menu_context.cheat_levels->values[i];
        }
        copy_text(item->title, sizeof item->title, CHEAT_ITEMS[i].title);
        copy_text(item->text, sizeof item->text, CHEAT_ITEMS[i].text);
    }
}

MenuPage* host_menu_page(int id)
{
    switch (id) {
    case MENU_PAGE_GENERAL:
        return &general_page;
    case MENU_PAGE_VISUALS:
        return &visuals_page;
    case MENU_PAGE_COMMANDS:
        return &commands_page;
    case MENU_PAGE_CHEATS:
        return &cheats_page;
    default:
        return nullptr;
    }
}

MenuItem* host_menu_find_item(int32_t id)
{
    for (int page : {MENU_PAGE_GENERAL, MENU_PAGE_VISUALS, MENU_PAGE_COMMANDS, MENU_PAGE_CHEATS}) {
        MenuPage* p = host_menu_page(page);
        for (int i = 0; i < p->count; ++i) {
            if (p->items[i].id == id) {
                return &p->items[i];
            }
        }
    }
    return nullptr;
}

int host_menu_item_available(const MenuItem* item)
{
    // The flag is read through its pointer at each call, so it can change without rebuilding the
    // items. No pointer means no condition.
    return item->available == nullptr || *item->available != 0;
}

int32_t host_menu_get_value(const MenuItem* item)
{
    // Two settings fields make up this one number: -1 when the seed comes from the clock,
    // otherwise the seed. A stored 150000 reads as 99999, the item's max, and is itself left
    // alone.
    if (item->id == MENU_ITEM_RANDOM_SEED && item->settings_offset != 0 && menu_context.settings != nullptr) {
        const HostSettings* s = menu_context.settings;
        if (s->random_seed_from_clock != 0) {
            return -1;
        }
        return static_cast<int32_t>(s->random_seed > 99999 ? 99999 : s->random_seed);
    }
    if (item->value == nullptr) {
        return 0;
    }
    const uint8_t* p = static_cast<const uint8_t*>(item->value);
    // Switches are four bytes whatever their width says, and host_menu_set_value writes them the
    // same way.
    if (item->kind == MENU_ITEM_SWITCH) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // The width is a code, not a size: 1 is a signed byte, 2 unsigned and 3 signed 16 bits, 5
    // signed 32 bits, others an unsigned byte. The byte 0xFF is thus -1 with code 1 and 255 by
    // default.
    switch (item->width) {
    case 1:
        return static_cast<int8_t>(p[0]);
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 5: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return p[0];
    }
}

// Does not compare the number with the item's min and max or check availability; the caller has to
// pass one in range.
void host_menu_set_value(MenuItem* item, int32_t v)
{
    if (item->id == MENU_ITEM_RANDOM_SEED && item->settings_offset != 0 && menu_context.settings != nullptr) {
        // The reverse of the reading above: any negative number selects the clock and stores a
        // seed of 0.
        menu_context.settings->random_seed_from_clock = v < 0 ? 1 : 0;
        menu_context.settings->random_seed = static_cast<uint64_t>(v < 0 ? 0 : v);
    } else if (item->value != nullptr) {
        uint8_t* p = static_cast<uint8_t*>(item->value);
        if (item->kind == MENU_ITEM_SWITCH || item->width == 5) {
            std::memcpy(p, &v, 4);
        } else if (item->width == 2 || item->width == 3) {
            uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(p, &w, 2);
        } else {
            p[0] = static_cast<uint8_t>(v);
        }
    } else {
        return; // nothing to change (no settings or no cheats)
    }
    // Comes after the store, so that the callback finds the new value in place.
    int flag = apply_flag(item);
    if (flag != 0 && menu_context.apply != nullptr) {
        menu_context.apply(flag);
    }
}

void host_menu_change_value(MenuItem* item, int32_t v)
{
    if (!host_menu_item_available(item)) {
        return;
    }
    host_menu_set_value(item, v);
    // Only settings count as changed; cheats and command rows leave the mark alone. It is set even
    // when the new value equals the old one.
    if (item->settings_offset != 0 && item->cheat_offset == 0) {
        menu_state.changed = 1;
    }
}

// The buffer must hold 20 bytes, which is why labels are cut to 19 characters. A value without a
// label is written as a number.
void host_menu_value_label(const MenuItem* item, int32_t v, char* text)
{
    const MenuLabels* labels = item->labels;
    if (labels != nullptr && labels->kind == MENU_LABELS_BY_INDEX && v >= 0 && v < labels->count) {
        std::snprintf(text, 20, "%.19s", labels->entries[v].text);
        return;
    }
    if (labels != nullptr && labels->kind == MENU_LABELS_BY_VALUE) {
        for (int i = 0; i < labels->count; ++i) {
            if (labels->entries[i].value == v) {
                std::snprintf(text, 20, "%.19s", labels->entries[i].text);
                return;
            }
        }
    }
    std::snprintf(text, 20, "%d", static_cast<int>(v));
}

void host_menu_key_name(uint16_t key_word, char* text, int size)
{
    static const char* const ALT_ROWS[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // The scan code of the first letter in each row; the letters after it count up by one. 0x1F00
    // has scan code 0x1F, one past 0x1E, which gives "Alt+S".
    static const int ALT_FIRST[3] = {0x10, 0x1E, 0x2C};
    if (size <= 0) {
        return;
    }
    size_t n = static_cast<size_t>(size);
    // A word of one byte is a character: 'a' is shown as "A", and a capital 'A' as "Shift+A" to
    // tell them apart.
    if (key_word >= 1 && key_word <= 255) {
        int c = key_word;
        if (c >= 'a' && c <= 'z') {
            std::snprintf(text, n, "%c", c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            std::snprintf(text, n, "Shift+%c", c);
        } else {
            std::snprintf(text, n, "%c", c);
        }
        return;
    }
    int scan = key_word >> 8;
    if (key_word >= 0x3B00 && key_word <= 0x44FF) {
        // 0x3B is 59, so F1; the range ends with 0x44, or 68, which is F10.
        std::snprintf(text, n, "F%d", scan - 58);
        return;
    }
    if (key_word >= 0x1000 && key_word <= 0x32FF) {
        for (int row = 0; row < 3; ++row) {
            int index = scan - ALT_FIRST[row];
            // Codes between the rows match none of them: 0x1A is index 10 in a row of ten, and
            // ends up as "0x1A00".
            if (index >= 0 && index < static_cast<int>(std::strlen(ALT_ROWS[row]))) {
                std::snprintf(text, n, "Alt+%c", ALT_ROWS[row][index]);
                return;
            }
        }
    }
    std::snprintf(text, n, "0x%04X", static_cast<unsigned>(key_word));
}

// Resets the settings on the general and visuals pages; cheats stay as they are. It neither calls
// menu_context.apply nor sets menu_state.changed, so both are left to the caller.
void host_menu_restore_defaults()
{
    HostSettings* settings = menu_context.settings;
    if (settings == nullptr) {
        return;
    }
    HostSettings defaults;
    host_settings_defaults(&defaults);
    for (MenuPage* page : {&general_page, &visuals_page}) {
        for (int i = 0; i < page->count; ++i) {
            const MenuItem& item = page->items[i];
            if (item.settings_offset == 0) {
                continue;
            }
            // The seed is spread over two fields, which the single four-byte copy below would not
            // cover.
            if (item.id == MENU_ITEM_RANDOM_SEED) {
                settings->random_seed_from_clock = defaults.random_seed_from_clock;
                settings->random_seed = defaults.random_seed;
                continue;
            }
            // Both structures have the same layout, so one offset finds the field in each.
            size_t offset = item.settings_offset - 1;
            std::memcpy(reinterpret_cast<uint8_t*>(settings) + offset,
                        reinterpret_cast<uint8_t*>(&defaults) + offset, 4);
        }
    }
}
