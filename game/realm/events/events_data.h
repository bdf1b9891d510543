// The data-segment places of the strategic program's events, beside the
// core's (realm_data.h): the working words the events leave for the next
// message or for their callers, and the names and texts the fall of a
// person reads.
#pragma once

#include <cstdint>

#include "game/realm/core/realm_data.h"
#include "game/realm/screens/screens_data.h"

// realm_recall_family_member leaves its member count here, the join of a
// march the combined strength of the march.
constexpr uint16_t REALM_EVENT_WORK_WORD = 14922;
// The strength of the force the running event meets.
constexpr uint16_t REALM_EVENT_FORCE_STRENGTH = 14924;
// The kind of the member last given or returned (a text field names it).
// It is the screens' REALM_PLACE_WORD (23496), once REALM_EVENT_MEMBER_KIND.
// Room for one copy of the person area, for a trial that is undone.
constexpr uint16_t REALM_PERSON_AREA_SCRATCH = 27796;
// 1 while a child heir's own fall runs inside its succession.
constexpr uint16_t REALM_SUCCESSION_NESTED = 1208;
// The given name a message names (the fallen person's).
// It is the screens' REALM_CHOSEN_NAME_WORD (34110), once REALM_MESSAGE_GIVEN_NAME.
// The data files of the new person's and the successor's portraits.
constexpr uint16_t REALM_NEW_PERSON_PORTRAIT_FILE = 1233;
constexpr uint16_t REALM_SUCCESSOR_PORTRAIT_FILE = 1241;
// The text the player's four member names become after his succession.
constexpr uint16_t REALM_EMPTY_MEMBER_NAME = 1240;
