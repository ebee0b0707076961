# Install rules: `cmake --install <build> --prefix P` lays out under P what stage/ holds, so
# the installed programs run from P alone:
#   bin/                  the programs
#   lib/                  the shared libraries (RPATH $ORIGIN/../lib from bin/, $ORIGIN beside)
#   lib/twain/T20.ds/     the data source, where the Data Source Manager looks beside itself
#   lib/Pellora/          the plug-in removal helper
#   share/<Name>/         the programs' bundles (Info.plist, Resources/ with help and images)
#   share/applications/, share/icons/hicolor/, share/metainfo/, share/man/man1/
#   share/udev/rules.d/   the scanner's udev rule, to copy into /etc/udev/rules.d/
# Programs find their bundle, the libraries and the data source relative to themselves, so
# lib/ and share/ sit beside bin/: the library folder stays `lib` (not a multiarch folder).
if(NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR lib CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)
if(NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib" OR NOT CMAKE_INSTALL_BINDIR STREQUAL "bin"
   OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(WARNING "The programs find their libraries, bundles and data source in lib/ and share/ "
                  "beside bin/; other install folders give a tree that does not run.")
endif()

set(KD_INSTALL_TWAIN "${CMAKE_INSTALL_LIBDIR}/twain")

set(KD_INSTALL_PROGRAMS Pellora PerchApp twain-scan virtual-scanner sample-sheets)
set(KD_INSTALL_LIBRARIES KdFoundation KdTwainDsm KdUsb KdCarbon pgkit2 IpvexZQT20)

foreach(program IN LISTS KD_INSTALL_PROGRAMS)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  endif()
endforeach()
foreach(library IN LISTS KD_INSTALL_LIBRARIES)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
  endif()
endforeach()
if(TARGET PelPluginRemover)
  install(TARGETS PelPluginRemover RUNTIME DESTINATION "${CMAKE_INSTALL_LIBDIR}/Pellora")
endif()

# The data source's bundle: the module (its RPATH reaches lib/ two folders up) and what the
# build copies beside it.
if(TARGET T20)
  install(TARGETS T20 LIBRARY DESTINATION "${KD_INSTALL_TWAIN}/T20.ds")
  install(DIRECTORY "${KD_STAGE_TWAIN}/T20.ds/" DESTINATION "${KD_INSTALL_TWAIN}/T20.ds"
          PATTERN "T20.so" EXCLUDE)
endif()

# The programs' bundles, as the build stages them.
foreach(bundle Pellora PerchApp)
  if(TARGET ${bundle})
    install(DIRECTORY "${KD_STAGE_SHARE}/${bundle}" DESTINATION "${CMAKE_INSTALL_DATADIR}")
  endif()
endforeach()
if(TARGET KdUsb)
  install(DIRECTORY "${KD_STAGE_SHARE}/udev" DESTINATION "${CMAKE_INSTALL_DATADIR}")
endif()

# The version the programs' --version prints: the project's.
foreach(program twain-scan virtual-scanner sample-sheets)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE KD_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()
if(TARGET PelloraUtility)
  set_property(SOURCE "${CMAKE_SOURCE_DIR}/Pellora/Sources/Utility/PelProgramStart.cpp"
               DIRECTORY "${CMAKE_SOURCE_DIR}/Pellora"
               APPEND PROPERTY COMPILE_DEFINITIONS KD_VERSION="${PROJECT_VERSION}")
endif()
