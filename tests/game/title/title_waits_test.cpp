// The title's timed waits and its text page on the virtual clock, against
// their records: every frame's picture, the frames its keys were read at
// and what it hands on. A change in how the machine waits must keep them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/title/title_data.h"
#include "machine/programs/hand_over.h"
#include "tests/game/title/title_run.h"
#include "tests/support/wait_record.h"

namespace {

class TitleWaits : public TitleRun {};

struct WaitCase {
    const char* name;
    // Each key, the frames after the last read.
    std::vector<ScriptedKey> keys;
};

TEST_F(TitleWaits, TheShowsTimedWaitsAndTheTextPageKeepTheirRecords)
{
    const WaitCase cases[] = {
        {"show_and_text_page", {{TITLE_KEY_QUIT, 2400}}},
        {"key_in_a_wait", {{0x1C0D, 60}, {0x3920, 140}, {TITLE_KEY_QUIT, 90}}},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        machine_test_reset();
        recorder = GateRecorder{};
        host.picture_hashes.clear();
        host.key_read_frames.clear();
        host.frames = 0;
        host.last_key_read_frame = 0;
        host.now = 1000000;
        prepare();
        host.record_pictures = true;
        for (const ScriptedKey& k : c.keys) {
            host.script_key(k.key_word, k.frames);
        }
        int code = run();
        char results[128];
        std::snprintf(results, sizeof results, "exit %d\nhand-over %016llx\nsound commands %zu\n", code,
                      static_cast<unsigned long long>(hand_over_hash()), recorder.sound_commands().size());
        expect_wait_record(host, std::string("tests/game/title/waits/") + c.name + ".txt", results);
        recorder.uninstall();
    }
}

} // namespace
