// The views' scripts, each at document start.
#include "wkg.user_scripts.h"

namespace tovra::shell::gtk {

namespace {

void add_script(WebKitUserContentManager* manager, const char* source, WebKitUserContentInjectedFrames frames,
                const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

void add_top_frame_script(WebKitUserContentManager* manager, const char* source, const char* world) {
  add_script(manager, source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, world);
}

void add_every_frame_script(WebKitUserContentManager* manager, const char* source, const char* world) {
  add_script(manager, source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, world);
}

}  // namespace tovra::shell::gtk
