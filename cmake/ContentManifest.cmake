# cmake -DROOT=<folder> [-DEXPECTED=<manifest>] -P ContentManifest.cmake
# Writes <folder>/manifest.sha256: every file below the folder (but the manifest)
# with its SHA-256, sorted by path, one "<hash>  <path>" line each. Also makes
# the empty dump/ folder the game writes its screenshots to. With EXPECTED, the
# new manifest must equal that file, or the script fails.
if(NOT ROOT)
  message(FATAL_ERROR "ContentManifest.cmake needs -DROOT=<folder>")
endif()
file(MAKE_DIRECTORY "${ROOT}/dump")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*")
list(REMOVE_ITEM files manifest.sha256)
list(SORT files)
set(manifest "")
foreach(file IN LISTS files)
  file(SHA256 "${ROOT}/${file}" hash)
  string(APPEND manifest "${hash}  ${file}\n")
endforeach()
file(WRITE "${ROOT}/manifest.sha256" "${manifest}")
if(EXPECTED)
  file(READ "${EXPECTED}" expected)
  if(NOT expected STREQUAL manifest)
    message(FATAL_ERROR "The data built in ${ROOT} differs from ${EXPECTED}:\n${manifest}\nexpected:\n${expected}")
  endif()
endif()
