# Runs qmllint over every QML file of the application with the build's QML
# modules, and fails when a type, property or name cannot be resolved: a
# misspelt property fails the tests instead of only warning at run time.
#   -DQMLLINT=<qmllint> -DARGUMENTS=<file of arguments, one a line> -DSOURCE_DIR=<src>

file(STRINGS ${ARGUMENTS} arguments)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.qml)
list(SORT files)
execute_process(
    COMMAND ${QMLLINT} --bare ${arguments} ${files}
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    RESULT_VARIABLE result)
message("${output}")
string(REGEX MATCHALL "Warning: [^\n]*(not found|Unqualified access|not resolved|is not a type)[^\n]*" unresolved
       "${output}")
list(LENGTH files count)
if(unresolved)
    list(LENGTH unresolved failures)
    list(JOIN unresolved "\n" lines)
    message(FATAL_ERROR "qmllint: ${failures} unresolved names in ${count} QML files:\n${lines}")
endif()
message("qmllint: ${count} QML files, no unresolved names")
