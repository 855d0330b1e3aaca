# The Japanese message file sits beside the program, where the language
# lookup reads it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Japanese.lng ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Japanese.lng COPYONLY)
