# `cmake --install build --prefix P`: only the programs in bin (the navigator and the device
# simulator as tapmanager-setup and tapmanager-devicesim); the project's libraries, the
# serial-link library among them, in a folder of their own under the library directory, found
# through run paths relative to the files themselves; the database schemas, the default INI file
# and the demo CD in the data directory.
set(installed_programs tapmanager setup devicesim)
set(installed_libraries platform widgets tabulon main_window_interface communication configuration about equipment vaxel9)

set_target_properties(${installed_programs} PROPERTIES
  INSTALL_RPATH "$ORIGIN/${TAPMANAGER_PKGLIBDIR_FROM_BINDIR}")
set_target_properties(${installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The navigator and the device simulator have plain names that other packages use as well
# (/usr/bin/setup): installed, they carry the project's name. install(TARGETS) cannot rename, and
# installing the file by hand would keep the build tree's run path, so the installed file is
# renamed once its run path is set.
foreach(program setup devicesim)
  install(CODE "
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(RENAME \"\${dir}/${program}\" \"\${dir}/tapmanager-${program}\")
    message(STATUS \"Renamed: \${dir}/tapmanager-${program}\")")
endforeach()
install(TARGETS ${installed_libraries} LIBRARY DESTINATION ${TAPMANAGER_INSTALL_PKGLIBDIR})

set(data_dir ${CMAKE_INSTALL_DATADIR}/tapmanager)
install(FILES ${PROJECT_SOURCE_DIR}/tabulon/schema/sqlite.sql
              ${PROJECT_SOURCE_DIR}/tabulon/schema/postgresql.sql
              ${PROJECT_SOURCE_DIR}/tabulon/schema/demo.sql
        DESTINATION ${data_dir}/schema)
install(FILES ${PROJECT_SOURCE_DIR}/app/tapmanager.ini DESTINATION ${data_dir})
get_directory_property(democd_files DIRECTORY ${PROJECT_SOURCE_DIR}/setup DEFINITION demo_files)
list(TRANSFORM democd_files PREPEND ${PROJECT_SOURCE_DIR}/setup/democd/)
install(FILES ${democd_files} DESTINATION ${data_dir}/democd)

# Tools that redraw committed pictures are built when asked for.
set_target_properties(make_artwork make_pictures PROPERTIES EXCLUDE_FROM_ALL ON)

# The serial-link library is bound by name at run time; installed, it is in the project's folder.
target_compile_definitions(communication PRIVATE
  TAPMANAGER_PKGLIBDIR_FROM_BINDIR="${TAPMANAGER_PKGLIBDIR_FROM_BINDIR}")
