// WebKitGTK hands network failures through as they come from GIO (sockets,
// resolver, TLS) rather than as its own network errors; only cancellation and
// a few oddities arrive in WebKit's own domains.
#include "wkg.load_error.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace tovra::shell::gtk {

LoadError classify_load_error(const GError* error) {
  if (!error) return LoadError::other;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
        return LoadError::cannot_connect;
      case G_IO_ERROR_TIMED_OUT:
        return LoadError::timed_out;
      case G_IO_ERROR_CONNECTION_CLOSED:  // also G_IO_ERROR_BROKEN_PIPE: the same code
        return LoadError::connection_reset;
      case G_IO_ERROR_PARTIAL_INPUT:  // the server closed the connection without an answer
        return LoadError::connection_aborted;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return LoadError::server_unreachable;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return LoadError::host_name_not_resolved;
      case G_IO_ERROR_NOT_CONNECTED:
        return LoadError::disconnected;
      case G_IO_ERROR_CANCELLED:
        // The network layer gives up on a connection that has not been made
        // after about ten seconds with this code. A load that WebKit or the
        // program stops ends in WEBKIT_NETWORK_ERROR_CANCELLED instead.
        return LoadError::timed_out;
      default:
        return LoadError::other;
    }
  }
  if (error->domain == G_RESOLVER_ERROR) return LoadError::host_name_not_resolved;
  if (error->domain == G_TLS_ERROR) return LoadError::certificate;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED:
        return LoadError::cancelled;
      case WEBKIT_NETWORK_ERROR_TRANSPORT:
        return LoadError::connection_aborted;
      default:
        return LoadError::other;
    }
  }
  // A navigation the program refused at its response ends here.
  if (error->domain == WEBKIT_POLICY_ERROR && error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
    return LoadError::cancelled;
  return LoadError::other;
}

}  // namespace tovra::shell::gtk
