# Compiles the resource script with windres, decompiles the result and checks that the
# assets, the icon groups, the manifest and the version information came through as
# intended.
if(NOT WINDRES OR NOT EXISTS "${WINDRES}")
  message(FATAL_ERROR "windres not found: '${WINDRES}'")
endif()

set(flags)
foreach(dir ${INCLUDES})
  list(APPEND flags -I ${dir})
endforeach()
execute_process(COMMAND ${WINDRES} ${flags} -i ${SCRIPT} -O res -o ${WORK}/tockly.res
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windres could not compile ${SCRIPT}:\n${err}")
endif()
execute_process(COMMAND ${WINDRES} -i ${WORK}/tockly.res -O rc
  RESULT_VARIABLE rc OUTPUT_VARIABLE decompiled ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windres could not read back the compiled resources:\n${err}")
endif()

# Only the language-neutral parts of the decompiled text are compared.
set(expected
  "\"MAINICON\" 14 /* RT_GROUP_ICON */"
  "\"MAINICON_2X\" 14 /* RT_GROUP_ICON */"
  "\"TRAYICON\" 14 /* RT_GROUP_ICON */"
  "\"TRAYICON_SIZES\" 14 /* RT_GROUP_ICON */"
  "\"PNG_TOP_BG\" \"PNG\""
  "\"PNG_TOP_BG_2X\" \"PNG\""
  "\"WAV_TRIPLE_BEEP\" \"WAVE\""
  "1 24 /* RT_MANIFEST */"
  "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\""
  "level=\"\"asInvoker\"\" uiAccess=\"\"false\"\""
  "name=\"\"Tockly.Tockly\"\" version=\"\"1.0.0.0\"\" processorArchitecture=\"\"*\"\""
  "FILEVERSION 3, 0, 0, 0"
  "PRODUCTVERSION 3, 0, 0, 0"
  "FILEOS 0x4\n"
  "FILETYPE 0x1\n"
  "BLOCK \"040904E4\""
  "VALUE \"FileDescription\", \"Software for a reminder about human affairs and rescue of teapots\""
  "VALUE \"FileVersion\", \"3.0.0.0\""
  "VALUE \"ProductName\", \"Tockly\""
  "VALUE \"ProductVersion\", \"3\""
  "VALUE \"Translation\", 0x409, 1252"
)
set(missing)
foreach(fragment IN LISTS expected)
  string(FIND "${decompiled}" "${fragment}" at)
  if(at EQUAL -1)
    list(APPEND missing "${fragment}")
  endif()
endforeach()
# No flags: the fixed part must not mark the file as debug, pre-release or patched.
if(decompiled MATCHES "FILEFLAGS 0x[1-9a-f]")
  list(APPEND missing "FILEFLAGS 0")
endif()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "The compiled resources lack:\n  ${text}")
endif()
message("Resources compiled and checked: assets, icon groups, manifest, version information")
