// Reader fixtures: every encoding, the model description's contract, and
// each class of malformed input with the message it must give.
#include <gtest/gtest.h>

#include "xfile/xfile_reader.h"
