#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"

// A filter graph for tests: it plays nothing, fails the calls a test chooses,
// reports completion after a chosen number of polls and records every call as
// text ("RenderFile(intro.avi)", "put_Volume(-10000)") in order.
namespace dshow::fake {

struct FakeGraphs {
    // Knobs, read when the calls happen.
    bool fail_create = false;
    bool fail_render = false;
    bool fail_run = false;
    std::set<IID> missing;           // interfaces QueryInterface does not give
    int polls_until_complete = 1;    // WaitForCompletion answers EC_COMPLETE at this poll
    int full_screen_lost_at_poll = 0;  // at this poll the video window leaves full screen, as when
                                       // another program comes to the front (0: never)

    // Observations.
    std::vector<std::string> calls;
    int polls = 0;
    int graphs_made = 0;
    int references = 0;  // live references over all graphs made; 0 once all are released

    // The factory to hand to the player.
    GraphFactory factory();
};

}  // namespace dshow::fake
