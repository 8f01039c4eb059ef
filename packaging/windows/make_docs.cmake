# Makes the documents of the Windows zip in OUTPUT, each with "\r\n" line
# ends: the guide lumpjack.txt, README.txt and LICENSE.txt.
#   cmake -DSOURCE=<source dir> -DOUTPUT=<folder> -DVERSION=<version> -P make_docs.cmake
#
# The guide is the Linux guide, lumpjack.txt, with its section on POSIX
# systems replaced by guide-windows.txt and its POSIX examples and claims
# adapted. Each piece to adapt must be found, so that a change to the
# Linux guide that moves one fails here instead of shipping a claim that
# is false on Windows.

function(write_with_crlf path text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${path}" "${text}")
endfunction()

# Replaces `from` by `to` in the guide; `from` must be there.
function(adapt from to)
    string(FIND "${guide}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "lumpjack.txt no longer holds the text to adapt for Windows:\n${from}\n"
                            "Update packaging/windows/make_docs.cmake.")
    endif()
    string(REPLACE "${from}" "${to}" guide "${guide}")
    set(guide "${guide}" PARENT_SCOPE)
endfunction()

# Replaces the whole section whose heading is `heading`, up to the next
# section's heading, by `text`.
function(replace_section heading text)
    string(FIND "${guide}" "\n${heading}\n" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "lumpjack.txt has no section \"${heading}\" to replace for Windows")
    endif()
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${guide}" 0 ${start} before)
    string(SUBSTRING "${guide}" ${start} -1 rest)
    string(LENGTH "${heading}\n" heading_length)
    string(SUBSTRING "${rest}" ${heading_length} -1 body)
    # The next heading: a numbered title line underlined with dashes.
    string(REGEX MATCH "\n\n+[0-9]+\\. [^\n]*\n--+\n" next "${body}")
    if(next)
        string(FIND "${body}" "${next}" end)
        string(SUBSTRING "${body}" ${end} -1 after)
    else()
        set(after "\n")
    endif()
    string(REGEX REPLACE "\n+$" "" text "${text}")
    set(guide "${before}${text}${after}" PARENT_SCOPE)
endfunction()

file(READ "${SOURCE}/lumpjack.txt" guide)
string(REPLACE "\r\n" "\n" guide "${guide}")
file(READ "${SOURCE}/packaging/windows/guide-windows.txt" windows_section)
string(REPLACE "\r\n" "\n" windows_section "${windows_section}")

replace_section("8. ON POSIX SYSTEMS" "${windows_section}")

# The sessions at cmd's prompt; a cut file and the null device as Windows
# has them.
adapt("    $ head -c 29200 sample.wad > cut.wad\n" "")
adapt("Cut short inside its directory,\nthe sample lists so:"
      "Cut to its first 29200 bytes,\nthe sample lists so:")
adapt("$ lumpjack " "C:\\>lumpjack ")
adapt("-l > /dev/null" "-l > NUL")
adapt("lumpjack doom2.wad -l | grep THINGS" "lumpjack doom2.wad -l | find \"THINGS\"")
adapt("lumpjack doom2.wad -l | less" "lumpjack doom2.wad -l | more")
adapt("and \"lumpjack doom2.wad -l | head\" ends quietly once head has read enough."
      "and a pipe whose reader stops early ends the run quietly (section 8).")
# The console, where the POSIX guide says terminal, and cmd's prompt.
adapt("LumpJack waits at a prompt only when its output is the terminal."
      "LumpJack waits at a prompt only when its output is the console.")
adapt("on a terminal\nLumpJack ends it with one, so that your shell's prompt starts on a line of\nits own."
      "on the console\nLumpJack ends it with one, so that cmd's prompt starts on a line of its\nown.")
adapt("On a terminal, with the two answers typed by the user:"
      "At the console, with the two answers typed by the user:")
adapt("On a terminal (an empty answer to the lump-name question asks again):"
      "At the console (an empty answer to the lump-name question asks again):")
adapt("(it is a pipe or a terminal)" "(it is a pipe or a device)")
# What differs on Windows: names, a closed pipe, the end by Ctrl-C, limits,
# the system's words, the tools at hand.
adapt("See section 8 for how names are found on a case-sensitive file system."
      "See section 8 for names and letter case on Windows.")
adapt("(./, a" "(.\\, a")
adapt("    (a FUSE mirror of its folder, an overlay, a loop device over it).\n"
      "    (a mirror of its folder).\n")
adapt("A pipe whose reader has gone (| head)\n" "A pipe whose reader has gone\n")
adapt("lumpjack: game.wad: Permission denied" "lumpjack: game.wad: Access is denied")
adapt("    full disk, a quota, /dev/full); standard error says why (\"No space\n    left on device\"). The file is incomplete: delete it, make room and run\n    again."
      "    full disk, a quota); standard error says why (\"There is not enough\n    space on the disk\"). The file is incomplete: delete it, make room\n    and run again.")
adapt("(its size of them,\nfrom its offset) with a tool such as dd."
      "(its size of them,\nfrom its offset) with a tool that copies a range of bytes: section 8\nshows how in PowerShell.")
adapt("to copy it with dd from the\n    listing's numbers" "to copy it from the\n    listing's numbers")
# Folders and permissions: Windows gives one reason for both.
adapt("    The input does not exist, is a directory, or you may not read it: the
    line on standard error says which. A file you may read but not write
    (a WAD installed by the system, one marked read-only) opens: LumpJack
    only ever reads its input."
      "    The input does not exist, is a folder, or you may not read it: the
    line on standard error says which, though Windows says \"Access is
    denied\" of a folder as of a file you may not read (section 8). A
    file you may read but not write (a WAD installed by the system, one
    marked read-only) opens: LumpJack only ever reads its input.")
adapt("    The file to create cannot be opened for writing: its folder does not
    exist, you may not write there, or the name is a directory (standard
    error says which). It is also the answer when the system cannot tell
    whether the name leads to the input file (a failing disk), and when
    it is the file that standard output writes to (lumpjack game.wad -e >
    log.txt, answering log.txt: the run's messages would be mixed into
    the lump): standard error then says \"lumpjack: NAME: it is standard
    output\", or nothing when standard error writes to it too. An existing
    file of that name is left as it was."
      "    The file to create cannot be opened for writing: its folder does not
    exist, you may not write there, the name is a folder (Windows says
    \"Access is denied\" of both), or it names a device the machine does
    not have (COM1, LPT1: section 8). It is also the answer when the
    system cannot tell whether the name leads to the input file (a
    failing disk), and when it is the file that standard output writes
    to (lumpjack game.wad -e > log.txt, answering log.txt: the run's
    messages would be mixed into the lump): standard error then says
    \"lumpjack: NAME: it is standard output\", or nothing when standard
    error writes to it too. An existing file of that name is left as it
    was.")
# The questions of section 10, with cmd's and PowerShell's tools.
adapt("messages go. /dev/stdout, or the file that standard output is\n    redirected to, is refused as the file to create (\"Could not create\n    file\", section 6). Extract the lump into a file, then read that:"
      "messages go. The file that standard output is redirected to is\n    refused as the file to create (\"Could not create file\", section\n    6). Extract the lump into a file, then read that:")
adapt("        printf 'dehacked.txt\\nDEHACKED\\n' | lumpjack mymod.wad -e > /dev/null\n        cat dehacked.txt\n"
      "        C:\\>echo dehacked.txt> answers.txt\n        C:\\>echo DEHACKED>> answers.txt\n        C:\\>lumpjack mymod.wad -e < answers.txt > NUL\n        C:\\>type dehacked.txt\n")
adapt("    Or copy its bytes straight out of the WAD with a tool such as dd,\n    from the offset and size its line in the listing gives: dd writes\n    them to standard output when it is given no output file.\n"
      "    Or copy its bytes straight out of the WAD, from the offset and size\n    its line in the listing gives, with PowerShell (section 8).\n")
adapt("        lumpjack doom.wad -l | grep -E 'Entry: (E[1-9]M[1-9]|MAP[0-9][0-9])'"
      "        C:\\>lumpjack doom.wad -l | findstr /R /C:\"Entry: E[1-9]M[1-9]\" /C:\"Entry: MAP[0-9][0-9]\"")
adapt("    from the listing and copy its bytes with dd, one lump at a time."
      "    from the listing and copy its bytes, as section 8 shows in\n    PowerShell, one lump at a time.")
adapt("Give it a real\n    name, never /dev/stdout, where the lump's bytes would be mixed with\n    the dialogue."
      "Give it a real\n    name, never CON, where the lump's bytes would be mixed with the\n    dialogue.")
adapt("Every read and write is checked, and tried again\nwhen a signal interrupts it, so a failing disk is reported, never taken\nfor success. The input file is never changed."
      "Every read and write is checked, so a failing\ndisk is reported, never taken for success. The input file is never\nchanged.")
adapt("ends the run quietly instead, by the signal SIGPIPE, as it ends cat."
      "ends the run quietly instead, with status 255 (see section 8).")
adapt("A run ended by a signal (Ctrl-C, a closed pipe) has no exit status of its\nown; the shell reports the signal, as for any program."
      "A run ended by Ctrl-C has the status that Windows gives a console\nprogram ended so; see section 8.")
adapt("(PATH_MAX - 1 bytes, 4095 on Linux)" "(see section 8)")
adapt("Typed on a terminal, an answer can be edited before Enter is pressed, and
Tab completes it: the raw file name from the names in its folder, the
lump name from the names in the WAD's own directory. See section 8 for
the keys."
      "Typed at the console, an answer can be edited with the console's own
keys before Enter is pressed: see section 8.")

foreach(claim "$ " "/dev/" "head -c" "SIGPIPE" "4095" "grep" "printf" " dd")
    string(FIND "${guide}" "${claim}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "The Windows guide still says \"${claim}\", which is not so on Windows")
    endif()
endforeach()

file(MAKE_DIRECTORY "${OUTPUT}")
write_with_crlf("${OUTPUT}/lumpjack.txt" "${guide}")

file(READ "${SOURCE}/packaging/windows/README.txt" readme)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" readme "${readme}")
write_with_crlf("${OUTPUT}/README.txt" "${readme}")

file(READ "${SOURCE}/LICENSE" licence)
write_with_crlf("${OUTPUT}/LICENSE.txt" "${licence}")
