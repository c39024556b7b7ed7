// The drag-region service's page script, the same on every engine; it runs
// after the command bridge in views that ask for it.
#pragma once

namespace tovra::shell {

// A primary press on an element marked data-drag-region itself (not on a
// descendant) moves the window, and the second press of a double press
// toggles maximize. The press goes no further: no text selection, no other
// handler of the page. The bridge object is frozen and cannot be replaced.
inline constexpr const char* kDragRegionsScript = R"JS((() => {
  'use strict';
  if (!window.__TOVRA_IPC__) return;
  const { invoke } = window.__TOVRA_IPC__;
  window.addEventListener('mousedown', (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute('data-drag-region')) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    invoke(command).catch(() => {});
  }, true);
})();)JS";

}  // namespace tovra::shell
