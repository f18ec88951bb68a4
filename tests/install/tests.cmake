# The package installer, as a user who may not install.
add_test(NAME install_packages.WithoutRootSaysWhatToRun
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install_packages_test.sh ${PROJECT_SOURCE_DIR}/tools/install-packages.sh)
