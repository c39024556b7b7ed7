// How the web processes paint on this machine.
#pragma once

namespace tovra::shell::gtk {

inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// True when the machine offers no GPU render node (/dev/dri/renderD*): every
// GL context is then Mesa's software renderer.
bool software_gl_only();

// Without a GPU, has the web processes rasterize with the CPU (compositing,
// and so every CSS feature that needs it, stays): GPU painting through the
// software renderer costs more time and memory than it saves. A choice in the
// environment is kept. Call it before any other thread and any web process
// starts: the web processes inherit the environment.
void choose_painting();

// True when choose_painting set the variable itself: programs the shell
// launches (the browser) must not inherit a choice made for its own views.
bool painting_chosen_here();

}  // namespace tovra::shell::gtk
