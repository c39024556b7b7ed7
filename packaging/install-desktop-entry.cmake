# Install step: writes the desktop entry with the executable's installed path
# and, for a real install (no DESTDIR), refreshes the scheme-handler cache so
# that tovra links open the program at once.

# Exec arguments are quoted when they hold anything but plain path
# characters; inside quotes ", `, $ and \ are escaped with a backslash, and
# every backslash is escaped once more by the desktop entry's string rules.
# A percent sign is a field code unless doubled.
set(exec_path "${CMAKE_INSTALL_PREFIX}/${TOVRA_BINDIR}/tovra")
if(exec_path MATCHES "^[A-Za-z0-9/._+-]+$")
  set(TOVRA_DESKTOP_EXEC "${exec_path}")
else()
  string(REPLACE "\\" "\\\\" quoted "${exec_path}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(TOVRA_DESKTOP_EXEC "\"${quoted}\"")
endif()
string(REPLACE "\\" "\\\\" TOVRA_DESKTOP_TRYEXEC "${exec_path}")

set(entry "${TOVRA_BINARY_DIR}/${TOVRA_APP_ID}.desktop")
configure_file("${TOVRA_SOURCE_DIR}/tovra.desktop.in" "${entry}" @ONLY)
set(applications "${CMAKE_INSTALL_PREFIX}/${TOVRA_DATADIR}/applications")
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${entry}")

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database)
    execute_process(COMMAND "${update_desktop_database}" -q "${applications}")
  endif()
endif()
