/*
 * Copies the picture a running libmpv core shows into a ShownPicture through the screenshot-raw
 * command, whose reply is a node map of the picture's width, height, row stride and pixel bytes.
 */
#include "media/MpvScreenshot.h"

#include <string_view>

#include "media/MpvDriver.h"
#include "media/MpvLibrary.h"

namespace tolvane {

std::optional<ShownPicture> TakeScreenshot(const MpvDriver& driver) {
    if (!driver.Running()) return std::nullopt;
    // The argument list ends in nullptr, as command_ret requires; "video" asks for the video
    // picture itself, without subtitles or on-screen display.
    const char* args[] = {"screenshot-raw", "video", nullptr};
    mpv_node result{};
    if (Mpv().command_ret(driver.Core(), args, &result) < 0) return std::nullopt;
    ShownPicture picture;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            const std::string_view key = result.u.list->keys[i];
            const mpv_node& v = result.u.list->values[i];
            if (v.format == MPV_FORMAT_INT64) {
                if (key == "w") picture.width = static_cast<int>(v.u.int64);
                if (key == "h") picture.height = static_cast<int>(v.u.int64);
                if (key == "stride") picture.stride = static_cast<int>(v.u.int64);
            } else if (v.format == MPV_FORMAT_BYTE_ARRAY && key == "data") {
                const auto* data = static_cast<const unsigned char*>(v.u.ba->data);
                picture.bytes.assign(data, data + v.u.ba->size);
            }
        }
    }
    // The reply is freed only after its bytes are copied; a failed command returned earlier,
    // before anything was put in result.
    Mpv().free_node_contents(&result);
    if (picture.bytes.empty()) return std::nullopt;
    return picture;
}

}  // namespace tolvane
