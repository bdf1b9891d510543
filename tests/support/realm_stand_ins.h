// Stand-ins for every slot of the strategic core's table of links (the
// screens', events' and maps' routines): each reports its routine's
// TraceId, records its words and does the little the core relies on. The
// waiting boxes set their words, draw random(27) then random(103) and wait
// for Enter through key gate 91; the menu choice answers the digit of the
// next key (a digit whose flag word is 0 fails the test); drawing only
// records; the plan step sets the dispatch mode to 1, then 0; the
// campaign routines do what the core relies on of them; the save and
// restore answers from a script (0 by default); the travel moves the player
// to the chosen person; files and pictures answer 1; the map data points
// province p at (p, 0), and its shape and drawing fill the overview
// tables' rectangle of p. Any slot can be given
// another routine afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_links.h"

struct RealmStandInCall {
    std::string name;
    TraceId id;
    std::vector<uint16_t> words; // the first eight words above the return address
};

class RealmStandIns {
  public:
    // Fills every slot; the destructor empties the table again.
    RealmStandIns();
    ~RealmStandIns();
    RealmStandIns(const RealmStandIns&) = delete;
    RealmStandIns& operator=(const RealmStandIns&) = delete;
    // Every slot a stand-in again (after the program registered its own).
    void install_all();

    std::vector<RealmStandInCall> calls;
    std::vector<std::string> names() const;
    std::vector<RealmStandInCall> calls_of(const std::string& name) const;
    // The message numbers of the waiting boxes and menus, in order.
    std::vector<uint16_t> messages() const;

    // realm_save_restore(mode): loads a scripted state and answers 1, or
    // answers 0 when empty.
    std::function<uint16_t(uint16_t mode)> save_restore;
    // The items realm_load_file_to_buffer unpacks, by name (any case); an
    // item not given unpacks as a count word of 0. The answer is the
    // item's length.
    std::map<std::string, std::vector<uint8_t>> items;
    // The pictures realm_load_picture paints, by name (any case), with the
    // page index it was given; a picture not named paints nothing.
    std::map<std::string, std::function<void(uint16_t page)>> pictures;
    // Runs when a box or menu has drawn its scroll and is about to wait,
    // with its style.
    std::function<void(uint16_t style)> on_wait;
    // How many option words the menus were given (the rest read as 0).
    int menu_option_words = 2;
    // Runs after each call is recorded, with its name.
    std::function<void(const RealmStandInCall& call)> on_call;

    static RealmStandIns* current;
};

// The message scroll's words a waiting box sets.
constexpr uint16_t REALM_BOX_PERSON = 25368, REALM_BOX_NUMBER = 34108, REALM_BOX_VALUE_B = 25904,
                   REALM_BOX_VALUE_C = 31540, REALM_BOX_SCROLL_DRAW = 34636, REALM_BOX_SOUND_DRAW = 31852;

constexpr uint16_t REALM_WAR_PERCENT = 14928;
constexpr uint16_t REALM_NAME_TEXT = 30906;
