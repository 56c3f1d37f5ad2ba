cmake_minimum_required(VERSION 3.25)
# Keeps one Wine server for the whole test run (ACTION start), then ends it
# (ACTION stop); without it every test would start a server of its own.
# Its processes are started with no pipe of ctest's, which they would
# otherwise hold open.
set(quiet INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)

# Only a server that this run started is ended.
if(ACTION STREQUAL "stop")
  if(EXISTS wine_server_kept)
    execute_process(COMMAND ${WINESERVER} -k ${quiet})
    file(REMOVE wine_server_kept)
  endif()
  return()
endif()

if(DEFINED ENV{WINEPREFIX})
  set(prefix "$ENV{WINEPREFIX}")
else()
  set(prefix "$ENV{HOME}/.wine")
endif()
if(NOT EXISTS "${prefix}/system.reg")
  # The first start makes the prefix; the server it runs on ends with the
  # start-up's processes, so it cannot be the one kept.
  execute_process(COMMAND ${EMULATOR} cmd /c exit ${quiet})
  execute_process(COMMAND ${WINESERVER} -w ${quiet} TIMEOUT 120)
endif()
# Exits with 2 when a server is running already; that one is used then.
execute_process(COMMAND ${WINESERVER} -p ${quiet} RESULT_VARIABLE kept)
if(kept EQUAL 0)
  file(WRITE wine_server_kept "")
endif()
execute_process(COMMAND ${EMULATOR} cmd /c exit ${quiet})
