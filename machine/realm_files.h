// The strategic program's own file layer on the game folder.
#pragma once

// Closes every file of the strategic program's file table.
void dos_realm_close_all_handles();
