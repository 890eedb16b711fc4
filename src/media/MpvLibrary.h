// The loader of libmpv: the functions the player uses, looked up in the library when the first
// player starts rather than linked: libmpv pulls in a few hundred shared libraries, and opening a
// file and asking for its length need none of them.
#pragma once

#include <mpv/client.h>
#include <mpv/stream_cb.h>

namespace tolvane {

struct MpvApi {
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_command_ret) command_ret = nullptr;
    decltype(&mpv_free_node_contents) free_node_contents = nullptr;
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_free) free = nullptr;
    decltype(&mpv_get_property) get_property = nullptr;
    decltype(&mpv_get_property_string) get_property_string = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_set_option_string) set_option_string = nullptr;
    decltype(&mpv_set_property) set_property = nullptr;
    decltype(&mpv_set_property_string) set_property_string = nullptr;
    decltype(&mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&mpv_wait_event) wait_event = nullptr;
    decltype(&mpv_stream_cb_add_ro) stream_cb_add_ro = nullptr;
};

// Loads the library on the first call (safe on any thread); nothing when it or one of the
// functions is missing.
const MpvApi* LoadMpv();

// The functions of a library that LoadMpv() found: only for code that runs once a player exists.
inline const MpvApi& Mpv() { return *LoadMpv(); }

}  // namespace tolvane
