// Test support: WAD images built from bytes, a scratch folder per test, the
// pipe and pseudo-terminal runners for the built program, and the texts it
// is expected to print.
#ifndef LUMPJACK_TESTS_SUPPORT_H
#define LUMPJACK_TESTS_SUPPORT_H

#include "harness/expected.h"
#include "harness/process.h"
#include "harness/scratch.h"
#include "harness/syscalls.h"
#include "harness/terminal.h"
#include "harness/wad_bytes.h"

#endif
