# The source release: <name>-<version>.tar.gz in the build folder, holding the
# files of the last commit (exactly what is under version control) in a folder
# <name>-<version>/, each with the commit's time. Run by the `dist` target:
#   cmake -DSOURCE_DIR=<dir> -DNAME=<name> -DVERSION=<version> -DOUTPUT_DIR=<dir> -P source_release.cmake
set(release ${NAME}-${VERSION})
execute_process(COMMAND git --git-dir=${SOURCE_DIR}/.git rev-parse --verify --quiet HEAD
                OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${release}.tar.gz is made from a git checkout; ${SOURCE_DIR} is not one")
endif()
execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changes)
if(NOT changes STREQUAL "")
  message(WARNING "changes not yet committed are not in ${release}.tar.gz")
endif()
# git archive is deterministic: the same commit gives the same bytes.
execute_process(COMMAND git -C "${SOURCE_DIR}" archive --format=tar.gz -9 --prefix=${release}/
                        --output=${OUTPUT_DIR}/${release}.tar.gz HEAD
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${OUTPUT_DIR}/${release}.tar.gz")
