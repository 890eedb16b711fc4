/*
 * Opens libmpv under its usual sonames and binds each function the player uses to its symbol, once
 * per process.
 */
#include "media/MpvLibrary.h"

#include <dlfcn.h>

#include <initializer_list>
#include <type_traits>

namespace tolvane {

const MpvApi* LoadMpv() {
    // A function-local static is initialised once even when several threads call together, and a
    // failed load is kept as nullptr, so later calls never try again.
    static const MpvApi* api = []() -> const MpvApi* {
        void* lib = nullptr;
        // The first name that opens wins, newest soname first; the handle is never closed, so the
        // bound pointers stay valid.
        for (const char* name : {"libmpv.so.2", "libmpv.so.1", "libmpv.so"})
            if ((lib = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
        if (!lib) return nullptr;
        static MpvApi loaded;
        bool complete = true;
        // A missing symbol does not stop the rest from being bound, but any single missing one
        // makes the whole result nullptr.
        auto bind = [&](auto& fn, const char* symbol) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, symbol));
            complete = complete && fn != nullptr;
        };
        bind(loaded.command, "mpv_command");
        bind(loaded.command_ret, "mpv_command_ret");
        bind(loaded.free_node_contents, "mpv_free_node_contents");
        bind(loaded.create, "mpv_create");
        bind(loaded.free, "mpv_free");
        bind(loaded.get_property, "mpv_get_property");
        bind(loaded.get_property_string, "mpv_get_property_string");
        bind(loaded.initialize, "mpv_initialize");
        bind(loaded.set_option_string, "mpv_set_option_string");
        bind(loaded.set_property, "mpv_set_property");
        bind(loaded.set_property_string, "mpv_set_property_string");
        bind(loaded.set_wakeup_callback, "mpv_set_wakeup_callback");
        bind(loaded.terminate_destroy, "mpv_terminate_destroy");
        bind(loaded.wait_event, "mpv_wait_event");
        bind(loaded.stream_cb_add_ro, "mpv_stream_cb_add_ro");
        return complete ? &loaded : nullptr;
    }();
    return api;
}

}  // namespace tolvane
