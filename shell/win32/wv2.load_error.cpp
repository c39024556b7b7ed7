#include "wv2.load_error.h"

namespace tovra::shell::wv2 {

LoadError load_error(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE: return LoadError::server_unreachable;
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT: return LoadError::timed_out;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED: return LoadError::connection_aborted;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET: return LoadError::connection_reset;
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED: return LoadError::disconnected;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT: return LoadError::cannot_connect;
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED: return LoadError::host_name_not_resolved;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID: return LoadError::certificate;
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED: return LoadError::cancelled;
    default: return LoadError::other;
  }
}

}  // namespace tovra::shell::wv2
