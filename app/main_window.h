// The main window and its two views as they are created: labels, sizes,
// first pages and engine options.
#pragma once

#include <string>
#include <string_view>

#include "tovra/shell/webview.h"
#include "tovra/shell/window.h"

namespace tovra {

inline constexpr std::string_view kMainLabel = "main";         // the window and its content view
inline constexpr std::string_view kTitleBarLabel = "titlebar";  // the title-bar view

// Handed to both views. The Windows engine takes them as they are; other
// backends apply what has a counterpart (media may play without a gesture).
inline constexpr std::string_view kEngineArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--force_high_performance_gpu --autoplay-policy=no-user-gesture-required";

// The pages' own background colours: the title bar page's strip (`--bar`) and
// the connection page's outer colour (`--night-950`). The views show them
// before their pages paint, and the window shows the content view's where no
// view covers it, so that nothing flashes light.
inline constexpr shell::Rgb kTitleBarBackground{0x08, 0x0a, 0x1c};
inline constexpr shell::Rgb kConnectionPageBackground{0x0d, 0x10, 0x26};

// Frameless, 1440 x 900 logical pixels (at least 960 x 600), centred.
shell::WindowOptions main_window_options(std::string_view title);

// The title bar page at 1 x 1 logical pixels in the corner, until the first
// layout; loaded again when its web process ends.
shell::WebViewOptions title_bar_view_options();

// The connection page with the bridge script for the main frame, never
// throttled (but the connection page pauses while nobody can see it), with a browser's reload, history, zoom and print keys, back on
// the connection page when its web process ends; navigation and new-window
// handlers are added by the caller.
shell::WebViewOptions content_view_options(std::string bridge_script);

}  // namespace tovra
