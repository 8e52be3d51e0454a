# The README shows examples/minimal/main.cpp in full, in a block of its own; this fails when the two differ.
file(READ ${README} readme)
file(READ ${HOST} host)
string(FIND "${readme}" "```cpp\n${host}```\n" position)
if(position EQUAL -1)
    message(FATAL_ERROR "${README} does not show ${HOST} as it stands: copy the file into its cpp block")
endif()
